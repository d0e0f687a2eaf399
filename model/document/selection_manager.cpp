/*
 * Keeps an ordered list of selected objects and sub-shapes and turns it into a reduced list for
 * commands to act on. Items refer to entities by id and to faces, edges and vertices by index, so
 * they can go stale when the scene changes; removeMissing drops those whose entity is gone, and
 * resolving checks the indices against the current shape. Resolving also drops items covered by
 * others and replaces a fully selected shape with one whole-object item.
 */
#include "model/document/selection_manager.h"

#include "geometry/exact/entity_shape.h"
#include "model/records/scene_hierarchy.h"

#include <QHash>
#include <QSet>

#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>

#include <algorithm>
#include <stdexcept>

namespace ruvo {

TopoDS_Shape selectionWorldShape(const std::vector<Entity>& entities, const Entity& entity)
{
    return entityWorldShape(worldPlacedEntity(entities, entity));
}

QList<QString> SelectionManager::selectedIds() const
{
    // Each id appears once, at the place of its first item: items on A, B and A again give A, B.
    QList<QString> ids;
    QSet<QString> seen;
    for (const SelectionItem& item : items) {
        if (seen.contains(item.objectId))
            continue;
        seen.insert(item.objectId);
        ids.append(item.objectId);
    }
    return ids;
}

void SelectionManager::select(SelectionItem item, bool toggle)
{
    // Without toggle the new item replaces the selection, so an empty id clears it. With toggle an
    // empty id changes nothing, and an item already present is removed; it must match in kind and
    // index as well as id.
    if (!toggle)
        items.clear();
    if (item.objectId.isEmpty())
        return;
    const auto found = std::find(items.begin(), items.end(), item);
    if (found == items.end())
        items.push_back(std::move(item));
    else if (toggle)
        items.erase(found);
}

bool SelectionManager::contains(const QString& objectId) const
{
    return std::any_of(items.begin(), items.end(),
                       [&](const SelectionItem& item) { return item.objectId == objectId; });
}

void SelectionManager::removeMissing(const std::vector<Entity>& entities)
{
    removeMissing([&entities](const QString& id) { return findEntity(entities, id); });
}

void SelectionManager::removeMissing(const EntityOfId& entityOf)
{
    // The context is cleared first because the test below compares against it. If group G was the
    // context and is gone, a face item survives only if its entity now has no parent; whole-object
    // items need only exist.
    if (!editContext.isEmpty() && !entityOf(editContext))
        editContext.clear();
    items.erase(std::remove_if(items.begin(), items.end(),
                               [&](const SelectionItem& item) {
                                   const Entity* entity = entityOf(item.objectId);
                                   if (!entity)
                                       return true;
                                   if (item.kind == 0)
                                       return false;
                                   return entity->parentId != editContext;
                               }),
                items.end());
}

std::vector<SelectionItem> SelectionManager::resolved(const std::vector<Entity>& entities) const
{
    return resolveItems(entities, false);
}

std::vector<SelectionItem> SelectionManager::resolvedForErase(const std::vector<Entity>& entities) const
{
    return resolveItems(entities, true);
}

std::vector<SelectionItem> SelectionManager::resolveItems(const std::vector<Entity>& entities, bool forErase) const
{
    QHash<QString, std::vector<SelectionItem>> byObject;
    for (const SelectionItem& item : items)
        byObject[item.objectId].push_back(item);

    std::vector<SelectionItem> result;
    for (const QString& id : selectedIds()) {
        const Entity* entity = findEntity(entities, id);
        if (!entity)
            continue;
        const std::vector<SelectionItem>& group = byObject[id];
        // A whole-object item covers any sub-shape items of the same object, so no shape has to be
        // built for it.
        if (std::any_of(group.begin(), group.end(), [](const SelectionItem& item) { return item.kind == 0; })) {
            result.push_back({id, 0, 0});
            continue;
        }

        const TopoDS_Shape shape = selectionWorldShape(entities, *entity);
        TopTools_IndexedMapOfShape edges;
        TopTools_IndexedMapOfShape faces;
        TopTools_IndexedMapOfShape vertices;
        // These maps number sub-shapes from 1 in the order the item indices refer to, so the shape
        // must be built the same way as when the item was picked.
        TopExp::MapShapes(shape, TopAbs_EDGE, edges);
        TopExp::MapShapes(shape, TopAbs_FACE, faces);
        TopExp::MapShapes(shape, TopAbs_VERTEX, vertices);

        QSet<int> selectedFaces;
        QSet<int> selectedEdges;
        QSet<int> selectedVertices;
        TopTools_IndexedMapOfShape edgesOfFaces;
        TopTools_IndexedMapOfShape verticesOfFacesAndEdges;
        for (const SelectionItem& item : group) {
            const TopTools_IndexedMapOfShape& map = item.kind == 1 ? faces : item.kind == 2 ? edges : vertices;
            // An index outside the map means the shape has changed since the selection, and the
            // whole call is refused rather than returning a partial list.
            if (item.index < 1 || item.index > map.Extent())
                throw std::runtime_error("Selected geometry reference is no longer valid");
            const TopoDS_Shape& sub = map.FindKey(item.index);
            if (item.kind == 1) {
                selectedFaces.insert(item.index);
                TopExp::MapShapes(sub, TopAbs_EDGE, edgesOfFaces);
            } else if (item.kind == 2) {
                selectedEdges.insert(item.index);
            } else if (item.kind == 3) {
                selectedVertices.insert(item.index);
            }
            if (item.kind == 1 || item.kind == 2)
                TopExp::MapShapes(sub, TopAbs_VERTEX, verticesOfFacesAndEdges);
        }

        // All faces and all edges must be selected, and each vertex must be selected or lie on a
        // selected face or edge. For a box, 6 faces and 12 edges make it whole, while the 6 faces
        // alone do not. A shape with edges but no faces is not collapsed here.
        bool whole = (edges.Extent() == 0 || faces.Extent() > 0) && selectedFaces.size() == faces.Extent()
                     && selectedEdges.size() == edges.Extent();
        for (int i = 1; whole && i <= vertices.Extent(); ++i)
            whole = selectedVertices.contains(i) || verticesOfFacesAndEdges.Contains(vertices.FindKey(i));
        if (whole) {
            result.push_back({id, 0, 0});
            continue;
        }
        for (const SelectionItem& item : group) {
            // An edge bounding a selected face is dropped as already covered, except for erasing,
            // where it stays an item of its own. Vertices on selected faces or edges are dropped
            // in both cases.
            if (item.kind == 2 && !forErase && edgesOfFaces.Contains(edges.FindKey(item.index)))
                continue;
            if (item.kind == 3 && verticesOfFacesAndEdges.Contains(vertices.FindKey(item.index)))
                continue;
            result.push_back(item);
        }
    }
    return result;
}

} // namespace ruvo
