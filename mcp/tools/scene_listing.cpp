/*
 * Builds the JSON reply for one page of a document's objects. The arguments are read and checked
 * before the walk; then a single pass over the object list applies the parent filter, skips the
 * matches before the offset and converts those that fit the page, and a second pass adds the start
 * of the selection. The running match count decides whether the reply points to a further page.
 */
#include "mcp/tools/scene_listing.h"

#include "mcp/tools/tool_arguments.h"
#include "mcp/tools/tool_replies.h"
#include "model/document/document.h"
#include "model/document/selection_manager.h"
#include "model/records/entity_json.h"
#include "model/records/json_point.h"
#include "model/records/scene_hierarchy.h"

#include <QJsonArray>

namespace ruvo {

namespace {

constexpr int selectionLimit = 100;

// A paging number: anything but a whole 32-bit number counts as absent.
std::int32_t pagingNumber(const QJsonObject& arguments, const char* key, std::int32_t fallback)
{
    return wholeNumber(arguments.value(QLatin1String(key))).value_or(fallback);
}

QString partWord(std::int32_t kind)
{
    switch (kind) {
    case 1: return QStringLiteral("face");
    case 2: return QStringLiteral("edge");
    case 3: return QStringLiteral("point");
    default: return QStringLiteral("object");
    }
}

} // namespace

QJsonObject mcpObjectJson(const Entity& entity)
{
    return {{"object_id", entity.id},   {"parent_id", entity.parentId},       {"name", entity.name},
            {"kind", entityKindWord(entity.kind)}, {"layer", entity.layer}, {"locked", entity.locked},
            {"visible", entity.visible}};
}

QJsonObject mcpSceneListing(const Document& document, const SelectionManager& selection,
                            const QJsonObject& arguments)
{
    QJsonObject reply = mcpProjectSummary(document);
    reply.insert("mcp_version", "1.7.0");
    const std::int32_t offset = pagingNumber(arguments, "offset", 0);
    const std::int32_t limit = pagingNumber(arguments, "limit", 24);
    requireTrue(offset >= 0 && limit >= 1 && limit <= 100,
                "Use an offset of zero or more and a page limit from 1 to 100.");
    const std::vector<Entity>& objects = document.data().objects;
    // The presence of the key switches the filter on, whatever its value: anything that is not a
    // string reads as empty and so lists the top level, without a group lookup.
    const bool filtered = arguments.contains("parent_id");
    const QString parentId = arguments.value("parent_id").toString();
    requireTrue(!filtered || parentId.isEmpty() || findEntity(objects, parentId), "The requested group does not exist.");

    QJsonArray page;
    qint64 matches = 0;
    for (const Entity& entity : objects) {
        if (filtered && entity.parentId != parentId)
            continue;
        // The count goes up before the full-page test, so a match that no longer fits is still
        // counted. With 30 matches, offset 0 and limit 24, the 25th raises the count to 25 and
        // ends the loop; 24 < 25 then adds next_offset 24. With exactly 24 matches the key is left
        // out.
        const qint64 number = matches++;
        if (number < offset)
            continue;
        if (page.size() == limit)
            break;
        page.append(mcpObjectJson(entity));
    }
    QJsonArray selected;
    for (const SelectionItem& item : selection.items) {
        if (selected.size() == selectionLimit)
            break;
        selected.append(QJsonObject{{"object_id", item.objectId}, {"part", partWord(item.kind)}, {"index", item.index}});
    }
    reply.insert("objects", page);
    reply.insert("selected", selected);
    reply.insert("edit_context", selection.editContext);
    if (offset + page.size() < matches)
        reply.insert("next_offset", static_cast<qint64>(offset) + page.size());
    return reply;
}

} // namespace ruvo
