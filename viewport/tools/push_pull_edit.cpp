/*
 * Applies a push or pull to one object in the list, either by setting the height of a flat
 * rectangle or circle or by replacing its world shape with pushPullFace's result.
 */
#include "viewport/tools/push_pull_edit.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/solids/push_pull.h"
#include "model/records/scene_hierarchy.h"

#include <stdexcept>

namespace ruvo {

bool flatProfileStaysParametric(const Entity& entity, double distance)
{
    return (entity.kind == EntityKind::Rectangle || entity.kind == EntityKind::Circle) && entity.height == 0.0
        && distance > 0.0 && !entity.curve;
}

void pushPullEdit(std::vector<Entity>& entities, const QString& id, int faceIndex, double distance, bool keepSeams)
{
    Entity* target = findEntity(entities, id);
    if (!target)
        throw std::runtime_error("Select a face first");
    if (flatProfileStaysParametric(*target, distance)) {
        // This branch writes the height directly, so it checks the lock itself before changing
        // anything.
        if (isEffectivelyLocked(entities, id))
            throw std::runtime_error("Object is locked");
        target->height = distance;
        return;
    }
    // The face is moved in world coordinates, and setWorldShape stores the result from there.
    const TopoDS_Shape placed = entityWorldShape(worldPlacedEntity(entities, *target));
    const TopoDS_Shape result = pushPullFace(placed, faceIndex, distance, keepSeams);
    setWorldShape(entities, id, result);
}

} // namespace ruvo
