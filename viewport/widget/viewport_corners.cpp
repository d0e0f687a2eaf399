// Restoring the sharp corners of filleted objects, and moving the end points
// of one straight sketch edge. Both rebuild exact geometry in place as one
// undo step; corners are computed on the CAD worker.
#include "viewport/widget/viewport.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/straight_edge.h"
#include "geometry/exact/subshape_lookup.h"
#include "geometry/solids/sharpen_corners.h"
#include "geometry/solids/sketch_boundary.h"
#include "geometry/topology/sketch_integration.h"
#include "model/document/cad_task.h"
#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/snapping/subshape_matching.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <TopoDS.hxx>

#include <QMap>
#include <QSet>

#include <stdexcept>

namespace ruvo {

// Rebuilds the exact shapes of selected objects and writes them back through a document
// transaction. Restoring corners sorts the picks by object, computes on a copy of the object list
// in a CAD task, and commits that list only if the document revision has not moved meanwhile. The
// end point edit does its geometry inside the transaction and then finds the new edge again by
// shape. Both replace the selection after the commit, because the stored face and edge numbers
// refer to the shapes before the rebuild.
void Viewport::sharpenSelectedCorners()
{
    if (selection.items.empty())
        throw std::runtime_error("請先選圓角弧、圓角曲面或整件圓角物件。");
    const std::vector<Entity>& objects = document->data().objects;
    const std::vector<SelectionItem> items = selection.resolved(objects);
    QList<QString> ids;
    QMap<QString, std::vector<int>> edges;
    QMap<QString, std::vector<int>> faces;
    QSet<QString> whole;
    for (const SelectionItem& item : items) {
        const Entity* entity = findEntity(objects, item.objectId);
        if (!entity || entity->kind == EntityKind::Group
            || contextChild(objects, item.objectId, selection.editContext) != item.objectId)
            throw std::runtime_error("請先雙擊進入群組，再選要還原的圓角或物件。");
        if (isEffectivelyLocked(objects, item.objectId))
            throw std::runtime_error("選取物件已鎖定，請先解鎖。");
        // Each object is listed once, so several picked arcs of one object go to sharpenCorners in
        // a single call. Separate calls would apply later numbers to a shape the first call had
        // already rebuilt.
        if (!ids.contains(item.objectId))
            ids.append(item.objectId);
        if (item.kind == 0)
            whole.insert(item.objectId);
        else if (item.kind == 1)
            faces[item.objectId].push_back(item.index);
        else if (item.kind == 2)
            edges[item.objectId].push_back(item.index);
    }
    // An object picked only by a point is in ids but in none of the three collections. It must
    // stop here, because it would otherwise pass two empty lists, which is how a whole object is
    // requested below.
    for (const QString& id : ids)
        if (!whole.contains(id) && !edges.contains(id) && !faces.contains(id))
            throw std::runtime_error("還原圓角需要選線、面或整件物件，不能只選單點。");

    resetToolState();
    const std::uint64_t revision = document->revision();
    std::vector<Entity> snapshot = document->data().objects;
    // The task owns copies of the list and the sorted picks, so it does not read the live document
    // while it runs.
    std::vector<Entity> result = cadTask(this, QStringLiteral("還原圓角，重建精確幾何…"),
                                         [list = std::move(snapshot), ids, edges, faces, whole]() mutable {
                                             for (const QString& id : ids) {
                                                 const Entity* entity = findEntity(list, id);
                                                 const TopoDS_Shape shape =
                                                     entityWorldShape(worldPlacedEntity(list, *entity));
                                                 // A whole-object pick wins over single picks on the
                                                 // same object: with edge 5 also selected, both lists
                                                 // are still passed empty.
                                                 const bool all = whole.contains(id);
                                                 setWorldShape(list, id,
                                                               sharpenCorners(shape, all ? std::vector<int>{} : edges.value(id),
                                                                              all ? std::vector<int>{} : faces.value(id)));
                                             }
                                             return list;
                                         });
    // The result replaces the complete object list, so committing it over a newer revision would
    // discard whatever changed in between.
    if (document->revision() != revision)
        throw std::runtime_error("模型已改變，請重新選取圓角。");
    document->transact(QStringLiteral("Restore sharp corners"),
                       [&result](std::vector<Entity>& entities) { entities = result; });
    QList<QString> kept;
    for (const QString& id : ids)
        if (whole.contains(id))
            kept.append(id);
    syncDocument();
    selection.items.clear();
    selectObjects(kept);
    if (modelEditedCallback)
        modelEditedCallback();
    if (toolPromptChanged)
        toolPromptChanged(QStringLiteral("已還原角位；圓孔保持不變。可 Undo 還原。"));
    setFocus();
}

void Viewport::editEdgeEndpoints(Vec3 start, Vec3 end)
{
    if (selection.items.size() != 1 || selection.items.front().kind != 2)
        throw std::runtime_error("Select one sketch edge in Edge selection mode");
    const SelectionItem item = selection.items.front();
    // The points are in world coordinates, like the shape edited below. Making the edge first
    // means that coinciding points raise an error before the transaction starts.
    const TopoDS_Edge edge = BRepBuilderAPI_MakeEdge(gp_Pnt(start.x, start.y, start.z), gp_Pnt(end.x, end.y, end.z));
    QString resultId = item.objectId;
    document->transact(QStringLiteral("Edit edge endpoints"), [&](std::vector<Entity>& entities) {
        const Entity* entity = findEntity(entities, item.objectId);
        if (!entity)
            throw std::runtime_error("Subgeometry no longer exists");
        const TopoDS_Shape shape = entityWorldShape(worldPlacedEntity(entities, *entity));
        const TopoDS_Shape selected = subShape(shape, TopAbs_EDGE, item.index);
        if (!isStraightEdge(TopoDS::Edge(selected)))
            throw std::runtime_error("Use control-point editing for curved edges");
        setWorldShape(entities, item.objectId, editSketchBoundary(shape, {item.index}, edge));
        // The integration may leave the sketch in another object, so the id it returns is the one
        // searched for the new edge.
        resultId = integrateLooseSketch(entities, item.objectId, {});
    });
    selection.items.clear();
    syncDocument();
    const std::vector<Entity>& objects = document->data().objects;
    if (const Entity* holder = findEntity(objects, resultId)) {
        const TopoDS_Shape now = entityWorldShape(worldPlacedEntity(objects, *holder));
        // The old index is not reused; edges are matched against the new geometry. If none
        // matches, the selection stays empty.
        for (int index : correspondingEdges(now, edge))
            selection.items.push_back(SelectionItem{resultId, 2, index});
    }
    selectionChanged();
    if (modelEditedCallback)
        modelEditedCallback();
}

} // namespace ruvo
