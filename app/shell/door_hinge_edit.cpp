/*
 * Sets or removes the hinge of one entity while keeping at most one hinged level along a door's
 * hierarchy. Every refusal is thrown before the first change, so a refused call leaves the
 * entities as they were.
 */
#include "app/shell/door_hinge_edit.h"

#include "model/records/scene_hierarchy.h"

#include <QSet>

#include <stdexcept>

namespace ruvo {

void setDoorHinge(std::vector<Entity>& entities, const QString& targetId, const std::optional<DoorHingeMetadata>& hinge)
{
    Entity* target = findEntity(entities, targetId);
    if (!target)
        throw std::runtime_error("門板已移除，請重新選取。");
    if (isEffectivelyLocked(entities, targetId))
        throw std::runtime_error("門板或父群組已鎖定，請先解鎖。");
    // Removing a hinge cannot create a second level, so only setting one needs the checks above
    // and below.
    if (hinge) {
        // A looping parent chain must not hang the walk up.
        QSet<QString> seen{targetId};
        for (const Entity* up = findEntity(std::as_const(entities), target->parentId); up && !seen.contains(up->id);
             up = findEntity(std::as_const(entities), up->parentId)) {
            seen.insert(up->id);
            if (up->doorHinge)
                throw std::runtime_error("此板已屬另一道門；請選取該門群組修改，或先取消其門板設定。");
        }
        const QList<QString> below = descendantIds(entities, targetId, false);
        // All descendants are checked before any is cleared; one combined loop could clear some
        // hinges and then throw at a locked one.
        for (const QString& id : below) {
            const Entity* child = findEntity(std::as_const(entities), id);
            if (child && child->doorHinge && child->locked)
                throw std::runtime_error("門群組內有已鎖定的門板，請先解鎖。");
        }
        for (const QString& id : below) {
            if (Entity* child = findEntity(entities, id))
                child->doorHinge.reset();
        }
    }
    findEntity(entities, targetId)->doorHinge = hinge;
}

} // namespace ruvo
