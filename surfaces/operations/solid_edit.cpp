/*
 * Runs the unite, subtract and intersect commands on selected solids. runSolidEdit checks the
 * selection, copies the needed data into a request, computes from that copy in a task and commits
 * if the document revision has not moved. The first selected id is the target throughout: it
 * receives the result, and the other ids are listed for hiding. An operation without a value means
 * unite.
 */
#include "surfaces/operations/solid_edit.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/solids/solid_boolean.h"
#include "model/document/cad_task.h"
#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"

#include <stdexcept>

namespace ruvo {
namespace {

// Keeps the order of first appearance, since the first id becomes the target: picks A, B, A give
// A, B.
QList<QString> distinctIds(const QList<SelectionItem>& items)
{
    QList<QString> ids;
    for (const SelectionItem& item : items) {
        if (!ids.contains(item.objectId))
            ids.append(item.objectId);
    }
    return ids;
}

} // namespace

QString solidEditUndoLabel(std::optional<SolidBoolean> operation)
{
    if (!operation)
        return QStringLiteral("Unite solids");
    return *operation == SolidBoolean::Subtract ? QStringLiteral("Subtract solids")
                                                : QStringLiteral("Intersect solids");
}

QString solidEditProgressTitle(std::optional<SolidBoolean> operation)
{
    if (!operation)
        return QStringLiteral("合併實體 / Uniting solids");
    return *operation == SolidBoolean::Subtract ? QStringLiteral("挖去重疊 / Subtracting solids")
                                                : QStringLiteral("保留相交 / Intersecting solids");
}

// Subtract and intersect need exactly two items of kind 0 on different objects. Unite counts
// objects instead, so three items on two objects pass here for unite but not for subtract.
void checkSolidEditSelection(const QList<SelectionItem>& items, std::optional<SolidBoolean> operation)
{
    const QList<QString> ids = distinctIds(items);
    if (operation) {
        // The size test guards the two index reads after it.
        const bool wholeObjects = items.size() == 2 && items[0].kind == 0 && items[1].kind == 0;
        if (ids.size() != 2 || !wholeObjects)
            throw std::runtime_error("依次選取兩件完整實體：先選要改嘅實體，再選工具 / Select two complete solids: the "
                                     "target first, then the tool");
    } else if (ids.size() < 2) {
        throw std::runtime_error("請選取兩件或以上互相接觸嘅實體 / Select at least two touching solids");
    }
}

DirectSurfaceResult computeSolidEdit(const SolidEditRequest& request)
{
    // A working copy, because the result is written into the target's record below while the
    // request stays const.
    std::vector<Entity> entities = request.entities;
    std::vector<TopoDS_Shape> shapes;
    for (const QString& id : request.selectedIds) {
        const Entity* entity = findEntity(entities, id);
        // An entity with a memberId is refused for subtract and intersect but accepted for unite;
        // a componentId is refused for both.
        if (entity == nullptr || entity->parentId != request.editContext || isEffectivelyLocked(entities, id)
            || !entity->componentId.isEmpty() || (request.operation && !entity->memberId.isEmpty()))
            throw std::runtime_error("請喺同一編輯範圍選未鎖定嘅實體 / Select unlocked solids in the same editing "
                                     "context");
        // Shapes are taken in world placement so that differently placed entities meet where they
        // stand.
        shapes.push_back(entityWorldShape(worldPlacedEntity(entities, *entity)));
    }
    TopoDS_Shape result;
    if (request.operation && shapes.size() != 2)
        throw std::runtime_error("依次選取兩件完整實體：先選要改嘅實體，再選工具 / Select two complete solids: the "
                                 "target first, then the tool");
    if (request.operation)
        result = solidBoolean(shapes.at(0), shapes.at(1), *request.operation == SolidBoolean::Intersect);
    else
        result = uniteSolids(shapes);

    // Both branches above throw on fewer than two shapes, so the id list is not empty here.
    const QString targetId = request.selectedIds.front();
    setWorldShape(entities, targetId, result);
    DirectSurfaceResult out;
    // Looked up again after setWorldShape so that the returned record carries the new shape.
    out.entity = *findEntity(entities, targetId);
    // Ids A, B, C leave A as the target and list B and C.
    out.hiddenIds = request.selectedIds.mid(1);
    out.display = prepareDisplayObject(worldPlacedEntity(entities, out.entity), nullptr);
    out.replacesObject = true;
    out.undoLabel = solidEditUndoLabel(request.operation);
    return out;
}

DirectSurfaceResult runSolidEdit(QWidget* parent, Document& document, const QList<SelectionItem>& selection,
                                 const QString& editContext, std::optional<SolidBoolean> operation)
{
    checkSolidEditSelection(selection, operation);
    SolidEditRequest request;
    request.entities = document.data().objects;
    request.selectedIds = distinctIds(selection);
    request.editContext = editContext;
    request.operation = operation;
    // Read before the task starts; a different value afterwards means the result came from
    // outdated entities, and the throw happens before anything is committed.
    const std::size_t revision = document.revision();
    // The request is captured by value, so the job works on its own data.
    DirectSurfaceResult result =
        cadTask(parent, solidEditProgressTitle(operation), [request] { return computeSolidEdit(request); });
    if (document.revision() != revision)
        throw std::runtime_error("工程已更改，請重新選取實體 / Reselect the solids after the project change");
    commitDirectSurface(document, result);
    return result;
}

} // namespace ruvo
