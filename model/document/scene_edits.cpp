/*
 * Builds the work behind dividing edges, welding edges and painting a selection, mostly as
 * closures that a caller runs later on an entity list. Division comes in two steps: the shape is
 * computed first from a placed copy, then a separate edit stores the finished shape, so the
 * computation needs no access to the list. The edits capture their arguments by value and look
 * entities up by id when they run, so they hold no pointer into a list that may have changed
 * meanwhile.
 */
#include "model/document/scene_edits.h"

#include "geometry/solids/divide_weld.h"
#include "geometry/exact/entity_shape.h"
#include "model/document/cad_task.h"
#include "model/records/scene_hierarchy.h"

#include <stdexcept>

namespace ruvo {

TopoDS_Shape computeDividedShape(QWidget* parent, Entity worldPlaced, std::vector<std::int32_t> edges, int parts)
{
    return cadTask(parent, QStringLiteral("平分精確邊線…"),
                   [placed = std::move(worldPlaced), edges = std::move(edges), parts] {
                       return divideEdges(entityWorldShape(placed), edges, parts);
                   });
}

EntityListEdit divideCommitEdit(const QString& id, const TopoDS_Shape& worldShape)
{
    return [id, worldShape](std::vector<Entity>& entities) {
        if (!findEntity(entities, id))
            throw std::runtime_error("Select an object first");
        setWorldShape(entities, id, worldShape);
    };
}

EntityListEdit weldEdit(const QString& id, const std::vector<std::int32_t>& edges)
{
    return [id, edges](std::vector<Entity>& entities) {
        const Entity* entity = findEntity(entities, id);
        if (!entity)
            throw std::runtime_error("Select an object first");
        // Parent placements are applied before welding, because setWorldShape expects a shape in
        // world space.
        const TopoDS_Shape shape = entityWorldShape(worldPlacedEntity(entities, *entity));
        setWorldShape(entities, id, weldEdges(shape, edges));
    };
}

EntityListEdit paintEdit(const std::vector<SelectionItem>& items, const QColor& color)
{
    return [items, color](std::vector<Entity>& entities) {
        for (const SelectionItem& item : items) {
            Entity* entity = findEntity(entities, item.objectId);
            if (!entity)
                throw std::runtime_error("Select an object first");
            if (isEffectivelyLocked(entities, item.objectId))
                throw std::runtime_error("Object or parent group is locked");
            // Painting a whole object drops its per-face colours and materials, which would
            // otherwise outlive the new object colour.
            if (item.kind == 0) {
                entity->color = color;
                entity->faceColors.clear();
                if (!entity->renderMaterial.isNull())
                    entity->renderMaterial = QString();
                entity->renderFaceMaterials.clear();
                continue;
            }
            entity->faceColors.insert(item.index, color);
            // The face gets its own material entry only if the object or that face already has a
            // material; otherwise the map stays as it is.
            if (!entity->renderMaterial.isEmpty() || entity->renderFaceMaterials.contains(item.index))
                entity->renderFaceMaterials.insert(item.index, QStringLiteral(""));
        }
    };
}

} // namespace ruvo
