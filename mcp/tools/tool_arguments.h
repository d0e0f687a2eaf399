#pragma once

#include "model/records/entity.h"
#include "model/records/reply_numbers.h"
#include "model/records/vec3.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace ruvo {

// The readers of a tool's arguments beyond the top-level check of the bridge.
// Each returns the value or throws std::runtime_error with the agent's message;
// messages that name an argument end with its key.

// Throws `message` unless `condition` holds.
void requireTrue(bool condition, const char* message);
// A present JSON number within [minimum, maximum].
double requiredNumber(const QJsonObject& arguments, const QString& key, double minimum, double maximum);
// The same, and whole.
std::int32_t mcpWholeNumber(const QJsonObject& arguments, const QString& key, std::int32_t minimum,
                            std::int32_t maximum);
// true or false; the fallback when absent.
bool optionalBool(const QJsonObject& arguments, const QString& key, bool fallback);
// The index of the chosen word in `choices`; the fallback when absent.
int mcpChoice(const QJsonObject& arguments, const QString& key, const QStringList& choices, int fallback);
// [x, y, z] within ±100,000,000 mm.
Vec3 mcpWorldPoint(const QJsonObject& arguments, const QString& key);
// Up to 24 distinct ids of existing objects, at least `minimumCount`, in the order given.
QList<QString> readObjectIds(const QJsonValue& value, const std::vector<Entity>& objects, int minimumCount);
// Throws for the first key that is not one of `allowed`.
void rejectUnknownParameters(const QJsonObject& arguments, const QStringList& allowed);

// A whole number that may be left out: the fallback (unchecked) when absent,
// else as mcpWholeNumber. Bounds in the order maximum, fallback, minimum.
std::int32_t optionalWholeNumber(const QJsonObject& arguments, const QString& key, std::int32_t maximum,
                                 std::int32_t fallback, std::int32_t minimum);

} // namespace ruvo
