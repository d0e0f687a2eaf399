#pragma once

#include <QJsonObject>
#include <QString>

namespace ruvo {

// The desktop's check of a forwarded call against the published tool list,
// top level only: the tool must exist, every required argument be present and
// every argument be declared with a matching JSON type ("integer" a whole
// number in the 32-bit signed range, "number" a finite one). Throws
// std::runtime_error with one of three fixed messages that name no argument.
void checkToolArguments(const QString& tool, const QJsonObject& arguments);
inline void validateMcpArguments(const QString& tool, const QJsonObject& arguments)
{
    checkToolArguments(tool, arguments);
}

} // namespace ruvo
