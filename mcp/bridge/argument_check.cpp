/*
 * Checks a tool call against the descriptor that mcpToolList() publishes under the same name. The
 * checks run in a fixed order: the tool is found, then required names are looked up, then each
 * given argument is matched to its declared type. The first failure throws, so later checks can
 * rely on the earlier ones.
 */
#include "mcp/bridge/argument_check.h"

#include "mcp/schemas/tool_list.h"

#include <QJsonArray>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace ruvo {

namespace {

bool matchesType(const QJsonValue& value, const QString& type)
{
    if (type == QLatin1String("string"))
        return value.isString();
    if (type == QLatin1String("array"))
        return value.isArray();
    if (type == QLatin1String("object"))
        return value.isObject();
    if (type == QLatin1String("boolean"))
        return value.isBool();
    // The remaining known type names are numeric, so a value that is no JSON number cannot match.
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    if (type == QLatin1String("number"))
        return std::isfinite(number);
    // JSON has a single number type: 3.0 passes as an integer, while 3.5 and 2147483648 do not.
    if (type == QLatin1String("integer"))
        return std::isfinite(number) && number == std::floor(number)
            && number >= std::numeric_limits<std::int32_t>::min() && number <= std::numeric_limits<std::int32_t>::max();
    // A type name not handled above matches nothing, so its argument is refused.
    return false;
}

} // namespace

void checkToolArguments(const QString& tool, const QJsonObject& arguments)
{
    QJsonObject schema;
    bool found = false;
    for (const QJsonValue& descriptor : mcpToolList()) {
        if (descriptor.toObject().value("name") == QJsonValue(tool)) {
            schema = descriptor.toObject().value("inputSchema").toObject();
            found = true;
            break;
        }
    }
    if (!found)
        throw std::runtime_error("Unknown varno tool. Refresh the MCP connection and check tools/list.");
    const QJsonObject properties = schema.value("properties").toObject();
    // Only presence counts here. An explicit null passes this loop but fails the next one, since
    // matchesType accepts null for no type.
    for (const QJsonValue& name : schema.value("required").toArray()) {
        if (!arguments.contains(name.toString()))
            throw std::runtime_error("A required tool argument is missing.");
    }
    for (auto it = arguments.begin(); it != arguments.end(); ++it) {
        // An undeclared argument yields an undefined type here, which the isString() test refuses.
        const QJsonValue type = properties.value(it.key()).toObject().value("type");
        if (!type.isString() || !matchesType(it.value(), type.toString()))
            throw std::runtime_error("Unknown tool argument or invalid argument type.");
    }
}

} // namespace ruvo
