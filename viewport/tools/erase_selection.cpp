/*
 * Sorts the requested items by kind and object, then edits the objects in a fixed order: connected
 * partitions, faces, edges and finally points. Each stage reads the current shape, writes back
 * what remains, and puts the object on a removal list when no vertex is left; later stages skip
 * listed objects. Since an edit can renumber sub-shapes, indexes still needed after one are first
 * turned into shapes and looked up again. Listed objects are erased together at the end.
 */
#include "viewport/tools/erase_selection.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/subshape_lookup.h"
#include "geometry/topology/delete_edges.h"
#include "geometry/topology/dissolve_merge.h"
#include "geometry/topology/face_removal.h"
#include "model/records/groups.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/snapping/subshape_matching.h"

#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>

#include <map>
#include <stdexcept>

namespace ruvo {

namespace {

bool holds(const TopoDS_Shape& shape, TopAbs_ShapeEnum type)
{
    return !shape.IsNull() && TopExp_Explorer(shape, type).More();
}

// What is left is worth keeping only when it still has a point.
bool keeps(const TopoDS_Shape& shape)
{
    return holds(shape, TopAbs_VERTEX);
}

TopoDS_Shape worldShapeOf(const std::vector<Entity>& entities, const QString& id)
{
    const Entity* entity = findEntity(entities, id);
    if (!entity)
        throw std::runtime_error("Subgeometry no longer exists");
    return entityWorldShape(worldPlacedEntity(entities, *entity));
}

void dropPanel(std::vector<Entity>& entities, const QString& id)
{
    if (Entity* entity = findEntity(entities, id))
        entity->panel.reset();
}

} // namespace

EraseResult eraseSelectionGeometry(const EraseRequest& request, std::vector<Entity> entities)
{
    QList<QString> removal;
    std::map<QString, std::vector<int>> edges;
    std::map<QString, std::vector<int>> faces;
    // Points are stored as shapes and not as indexes, because the face and edge stages may
    // renumber the vertices before these are used.
    std::map<QString, std::vector<TopoDS_Shape>> vertices;
    bool openedSurface = false;

    for (const SelectionItem& item : request.items) {
        switch (item.kind) {
        case 0:
            // Dissolving accepts edges only; any other kind of item throws before an object has
            // been changed.
            if (request.dissolve)
                throw std::runtime_error("Dissolve requires edges, not entire objects");
            removal.append(item.objectId);
            break;
        case 2:
            edges[item.objectId].push_back(item.index);
            break;
        case 3:
            if (request.dissolve)
                throw std::runtime_error("Dissolve 只適用於線；刪除點請按 Delete。");
            vertices[item.objectId].push_back(subShape(worldShapeOf(entities, item.objectId), TopAbs_VERTEX, item.index));
            break;
        default:
            if (request.dissolve)
                throw std::runtime_error("Eraser dissolves edges; use Delete to remove selected faces");
            faces[item.objectId].push_back(item.index);
            break;
        }
    }

    // When deleting, an object with a connected partition is replaced by the partition's second
    // shape, the part that remains.
    if (!request.dissolve) {
        for (const QString& id : request.selection.selectedIds()) {
            if (removal.contains(id))
                continue;
            const auto partition = request.selection.connectedPartition(entities, id);
            if (!partition)
                continue;
            if (keeps(partition->second))
                setWorldShape(entities, id, partition->second);
            else
                removal.append(id);
            // The partition has already dealt with this object, and its stored indexes refer to
            // the replaced shape, so the later stages must not see them.
            edges.erase(id);
            faces.erase(id);
            vertices.erase(id);
        }
    }

    for (const auto& [id, indexes] : faces) {
        if (removal.contains(id))
            continue;
        const TopoDS_Shape shape = worldShapeOf(entities, id);
        // Edges picked on the same object are resolved to shapes before the faces go, while their
        // indexes still fit. Their map entry is erased so that the edge stage does not apply old
        // indexes to the new shape.
        std::vector<TopoDS_Shape> takenEdges;
        if (const auto found = edges.find(id); found != edges.end()) {
            for (int index : found->second)
                takenEdges.push_back(subShape(shape, TopAbs_EDGE, index));
            edges.erase(found);
        }
        TopoDS_Shape result = removeFaces(shape, indexes);
        if (!takenEdges.empty() && !result.IsNull()) {
            TopTools_IndexedMapOfShape left;
            TopExp::MapShapes(result, TopAbs_EDGE, left);
            std::vector<int> still;
            // FindIndex gives 0 for an edge that disappeared with its face. If edges 2 and 5 were
            // picked and 5 is gone, only the new index of edge 2 is deleted.
            for (const TopoDS_Shape& edge : takenEdges)
                if (const int index = left.FindIndex(edge); index > 0)
                    still.push_back(index);
            if (!still.empty())
                result = deleteEdges(result, still);
        }
        if (keeps(result)) {
            setWorldShape(entities, id, result);
            dropPanel(entities, id);
        } else {
            removal.append(id);
        }
        openedSurface = true;
    }

    for (const auto& [id, indexes] : edges) {
        if (removal.contains(id))
            continue;
        const TopoDS_Shape shape = worldShapeOf(entities, id);
        TopTools_IndexedMapOfShape all;
        TopExp::MapShapes(shape, TopAbs_EDGE, all);
        // An object without faces whose edges are all picked, such as a four-edge outline with
        // four indexes, is removed whole without calling the edge operations.
        if (!holds(shape, TopAbs_FACE) && int(indexes.size()) == all.Extent()) {
            removal.append(id);
            continue;
        }
        const TopoDS_Shape result = request.dissolve ? mergeAcrossEdges(shape, indexes) : deleteEdges(shape, indexes);
        if (keeps(result)) {
            setWorldShape(entities, id, result);
            // The panel data is dropped whenever no solid remains, but the surface counts as
            // opened only if there was a solid before.
            if (!holds(result, TopAbs_SOLID)) {
                dropPanel(entities, id);
                if (holds(shape, TopAbs_SOLID))
                    openedSurface = true;
            }
        } else {
            removal.append(id);
        }
    }

    for (const auto& [id, stored] : vertices) {
        if (removal.contains(id))
            continue;
        const TopoDS_Shape shape = worldShapeOf(entities, id);
        std::vector<int> indexes;
        // Each stored point is searched for in the object's present shape; points that went with
        // an earlier edit are skipped, and with none left the object stays as it is.
        for (const TopoDS_Shape& vertex : stored)
            if (const int index = matchingSubshapeIndex(shape, vertex, TopAbs_VERTEX); index > 0)
                indexes.push_back(index);
        if (indexes.empty())
            continue;
        const TopoDS_Shape result = deleteVertex(shape, indexes);
        if (keeps(result)) {
            setWorldShape(entities, id, result);
            if (!holds(result, TopAbs_SOLID))
                dropPanel(entities, id);
            // Here the flag depends on the shape before the edit having a face, even if the result
            // is still a solid.
            if (holds(shape, TopAbs_FACE))
                openedSurface = true;
        } else {
            removal.append(id);
        }
    }

    // Erasing waits until all stages are done, so the removal list can be consulted throughout.
    if (!removal.isEmpty())
        eraseEntities(entities, removal);
    return EraseResult{std::move(entities), openedSurface};
}

} // namespace ruvo
