/*
 * Vets a selected object and adds one control row to a NURBS face at a percentage of its parameter
 * range. refineNurbsControls does not repeat the lock and component checks, so
 * checkNurbsRefinementTarget has to run first.
 */
#include "surfaces/operations/nurbs_refinement.h"

#include "model/records/scene_hierarchy.h"
#include "surfaces/operations/nurbs_face_grid.h"

#include <stdexcept>

namespace ruvo {

QString nurbsAxisLetter(NurbsAxis axis)
{
    return axis == NurbsAxis::U ? QStringLiteral("U") : QStringLiteral("V");
}

void checkNurbsRefinementTarget(const std::vector<Entity>& entities, const SelectionItem& item)
{
    const char* refusal = "Select an unlocked NURBS face outside a shared component.";
    const Entity* entity = findEntity(entities, item.objectId);
    if (entity == nullptr || entity->kind != EntityKind::Brep || isEffectivelyLocked(entities, item.objectId))
        throw std::runtime_error(refusal);
    // Neither the object nor any group above it may belong to a component.
    QString id = item.objectId;
    // The depth limit ends the walk even if parent links form a loop. A parent id that matches no
    // entity ends it too, without a refusal.
    for (int depth = 0; !id.isEmpty() && depth <= static_cast<int>(entities.size()); ++depth) {
        const Entity* current = findEntity(entities, id);
        if (current == nullptr)
            break;
        if (!current->componentId.isEmpty() || !current->memberId.isEmpty())
            throw std::runtime_error(refusal);
        id = current->parentId;
    }
}

Entity refineNurbsControls(const Entity& entity, int faceIndex, NurbsAxis axis, double percent)
{
    const NurbsFaceGrid grid = findNurbsFaceGrid(entity, faceIndex);
    // 25 percent becomes the fraction 0.25; 0 and 100 are refused by insertNurbsKnot.
    return insertNurbsKnot(grid, entity, axis != NurbsAxis::U, percent / 100.0);
}

} // namespace ruvo
