#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace ruvo {

// Readers of the JSON arguments that agents and the mesh tools pass; the
// arguments are untrusted, so each returns the value or throws
// std::runtime_error with the agent's message. Messages that name an
// argument end with its key.

// Throws `message` unless `condition` holds.
void requireTrue(bool condition, const char* message);
// A present JSON number within [minimum, maximum].
double requiredNumber(const QJsonObject& arguments, const QString& key, double minimum, double maximum);
// The same, and whole.
std::int32_t mcpWholeNumber(const QJsonObject& arguments, const QString& key, std::int32_t minimum,
                            std::int32_t maximum);
// A whole number that may be left out: the fallback (unchecked) when absent,
// else as mcpWholeNumber. Bounds in the order maximum, fallback, minimum.
std::int32_t optionalWholeNumber(const QJsonObject& arguments, const QString& key, std::int32_t maximum,
                                 std::int32_t fallback, std::int32_t minimum);
// true or false; the fallback when absent.
bool optionalBool(const QJsonObject& arguments, const QString& key, bool fallback);
// The index of the chosen word in `choices`; the fallback when absent.
int mcpChoice(const QJsonObject& arguments, const QString& key, const QStringList& choices, int fallback);
// Throws for the first key that is not one of `allowed`.
void rejectUnknownParameters(const QJsonObject& arguments, const QStringList& allowed);

} // namespace ruvo
