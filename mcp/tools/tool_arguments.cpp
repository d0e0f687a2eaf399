#include "mcp/tools/tool_arguments.h"

#include "model/records/scene_hierarchy.h"

#include <QJsonArray>

#include <cmath>
#include <stdexcept>
#include <string>

namespace ruvo {

namespace {

[[noreturn]] void failWithKey(const char* message, const QString& key)
{
    throw std::runtime_error(std::string(message) + key.toStdString());
}

} // namespace

void requireTrue(bool condition, const char* message)
{
    if (!condition)
        throw std::runtime_error(message);
}

double requiredNumber(const QJsonObject& arguments, const QString& key, double minimum, double maximum)
{
    if (!arguments.value(key).isDouble())
        failWithKey("Missing or invalid number: ", key);
    return boundedNumber(arguments, key, 0.0, minimum, maximum);
}

std::int32_t mcpWholeNumber(const QJsonObject& arguments, const QString& key, std::int32_t minimum,
                            std::int32_t maximum)
{
    const double value = requiredNumber(arguments, key, minimum, maximum);
    requireTrue(value == std::floor(value), "Use a whole number for topology indices, degrees of curves and regions.");
    return static_cast<std::int32_t>(value);
}

std::int32_t optionalWholeNumber(const QJsonObject& arguments, const QString& key, std::int32_t maximum,
                                 std::int32_t fallback, std::int32_t minimum)
{
    if (!arguments.contains(key))
        return fallback;
    return mcpWholeNumber(arguments, key, minimum, maximum);
}

bool optionalBool(const QJsonObject& arguments, const QString& key, bool fallback)
{
    if (!arguments.contains(key))
        return fallback;
    const QJsonValue value = arguments.value(key);
    requireTrue(value.isBool(), "Use true or false for boolean parameters.");
    return value.toBool();
}

int mcpChoice(const QJsonObject& arguments, const QString& key, const QStringList& choices, int fallback)
{
    if (!arguments.contains(key))
        return fallback;
    const int index = static_cast<int>(choices.indexOf(arguments.value(key).toString()));
    if (index < 0)
        failWithKey("Unknown choice for ", key);
    return index;
}

Vec3 mcpWorldPoint(const QJsonObject& arguments, const QString& key)
{
    const QJsonValue value = arguments.value(key);
    if (!value.isArray())
        failWithKey("Expected world XYZ coordinates for ", key);
    return jsonVec3(value, -100000000.0, 100000000.0);
}

QList<QString> readObjectIds(const QJsonValue& value, const std::vector<Entity>& objects, int minimumCount)
{
    const QJsonArray array = value.toArray();
    requireTrue(value.isArray() && array.size() >= minimumCount && array.size() <= 24,
                "Supply up to 24 existing object IDs.");
    QList<QString> ids;
    for (const QJsonValue& element : array) {
        const QString id = element.toString();
        requireTrue(!id.isEmpty() && !ids.contains(id) && findEntity(objects, id),
                    "Object IDs must be distinct and present in varno_scene.");
        ids.append(id);
    }
    return ids;
}

void rejectUnknownParameters(const QJsonObject& arguments, const QStringList& allowed)
{
    for (auto it = arguments.begin(); it != arguments.end(); ++it) {
        if (!allowed.contains(it.key()))
            failWithKey("Unexpected surface parameter: ", it.key());
    }
}

} // namespace ruvo
