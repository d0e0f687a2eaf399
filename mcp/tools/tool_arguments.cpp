/*
 * Reads world points and object id lists from JSON tool arguments, and throws a message for the
 * caller when a value is unusable.
 */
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

Vec3 mcpWorldPoint(const QJsonObject& arguments, const QString& key)
{
    const QJsonValue value = arguments.value(key);
    // Checked first so that the message can name the key at fault; the reader below then limits
    // coordinates to 100 million either way.
    if (!value.isArray())
        failWithKey("Expected world XYZ coordinates for ", key);
    return jsonVec3(value, -100000000.0, 100000000.0);
}

QList<QString> readObjectIds(const QJsonValue& value, const std::vector<Entity>& objects, int minimumCount)
{
    const QJsonArray array = value.toArray();
    // A non-array value converts to an empty array, so the type is tested too; otherwise a minimum
    // of 0 would accept a missing value.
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

} // namespace ruvo
