/*
 * Restructures the entity tree held as a flat list, where each entity names its parent by id.
 * Every operation first reduces the given ids to their roots, so a child selected along with its
 * group is not handled twice. Moving and exploding rewrite local transforms so that world
 * placement stays the same, while duplicating works from a snapshot and gives the copies fresh
 * ids. Entity pointers are valid only until the list grows or shrinks, so code that changes its
 * size goes back to ids afterwards.
 */
#include "model/records/groups.h"

#include "model/records/scene_hierarchy.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <stdexcept>

namespace ruvo {

QString groupEntities(std::vector<Entity>& entities, const QList<QString>& ids, const QString& editContext)
{
    const QList<QString> roots = selectionRoots(entities, ids);
    if (roots.isEmpty())
        throw std::runtime_error("Select objects to group");
    for (const QString& root : roots) {
        const Entity* entity = findEntity(entities, root);
        if (isEffectivelyLocked(entities, root) || entity->parentId != editContext)
            throw std::runtime_error("Group selection must be unlocked and in one edit context");
    }
    Entity group(EntityKind::Group);
    group.name = QStringLiteral("Group");
    group.parentId = editContext;
    // Taken before the move below, which may leave the entity's strings empty.
    const QString groupId = group.id;
    entities.push_back(std::move(group));
    // The children keep their local transforms, so their world placement holds only while a newly
    // made group has an identity transform. Each is looked up afresh because the push_back may
    // have moved the elements.
    for (const QString& root : roots)
        findEntity(entities, root)->parentId = groupId;
    return groupId;
}

void moveIntoGroup(std::vector<Entity>& entities, const QList<QString>& ids, const QString& destination)
{
    const QList<QString> roots = selectionRoots(entities, ids);
    // Starts as the identity, so an empty destination means the top level, where local and world
    // placement are the same.
    gp_Trsf destinationTransform;
    if (!destination.isEmpty()) {
        const Entity* target = findEntity(entities, destination);
        if (!target || target->kind != EntityKind::Group || isEffectivelyLocked(entities, destination))
            throw std::runtime_error("Choose an unlocked destination group.");
        const QSet<QString> rootSet(roots.begin(), roots.end());
        QSet<QString> visited;
        // Walks from the destination up to the top; meeting a moved root on the way would close a
        // loop in the tree. The visited set ends the walk even if the parent links already form a
        // cycle.
        for (const Entity* current = target; current && !visited.contains(current->id);
             current = current->parentId.isEmpty() ? nullptr : findEntity(entities, current->parentId)) {
            visited.insert(current->id);
            if (rootSet.contains(current->id))
                throw std::runtime_error("A group cannot be moved into itself or one of its descendants.");
        }
        destinationTransform = worldTransform(entities, destination);
    }
    // Locks are tested for all roots before the first one is moved, so a refusal changes nothing.
    for (const QString& root : roots)
        if (isEffectivelyLocked(entities, root))
            throw std::runtime_error("The object or a parent group is locked.");
    const gp_Trsf inverse = destinationTransform.Inverted();
    for (const QString& root : roots) {
        Entity* entity = findEntity(entities, root);
        // Entities already in the destination are left untouched, including their memberId.
        if (entity->parentId == destination)
            continue;
        const gp_Trsf world = worldTransform(entities, root);
        // World placement is destination times local, so the new local is the inverse of the
        // destination times the old world. With the destination at x = 100 and an object at world
        // x = 130, the local offset becomes 30.
        setLocalTransform(*entity, inverse.Multiplied(world));
        entity->parentId = destination;
        entity->memberId.clear();
    }
}

QList<QString> explodeGroups(std::vector<Entity>& entities, const QList<QString>& ids)
{
    const QList<QString> roots = selectionRoots(entities, ids);
    QList<QString> released;
    bool anyGroup = false;
    for (const QString& root : roots) {
        const Entity* group = findEntity(entities, root);
        // Roots that are not groups are passed over; the call fails for lack of a group only if
        // none of the roots is one.
        if (!group || group->kind != EntityKind::Group)
            continue;
        anyGroup = true;
        if (isEffectivelyLocked(entities, root))
            throw std::runtime_error("Group is locked");
        const gp_Trsf groupTransform = localTransform(*group);
        const QString newParent = group->parentId;
        for (Entity& child : entities) {
            if (child.parentId != root)
                continue;
            // Folds the group's transform into the child, since the group's own parent takes over:
            // a child at x = 30 in a group at x = 100 ends at x = 130.
            setLocalTransform(child, groupTransform.Multiplied(localTransform(child)));
            child.parentId = newParent;
            child.memberId.clear();
            released.append(child.id);
        }
        const auto found = std::find_if(entities.begin(), entities.end(),
                                        [&](const Entity& entity) { return entity.id == root; });
        // Removal waits until the children have left, and it shifts later elements, so the group
        // pointer must not be used after it.
        entities.erase(found);
    }
    if (!anyGroup)
        throw std::runtime_error("Select a group to explode");
    return released;
}

QList<QString> duplicateEntities(std::vector<Entity>& entities, const QList<QString>& ids)
{
    // The index holds pointers into this snapshot, which stay valid while the push_backs below
    // grow the real list.
    const std::vector<Entity> snapshot = entities;
    const QHash<QString, const Entity*> index = indexById(snapshot);

    QList<QString> result;
    for (const QString& root : selectionRoots(snapshot, ids)) {
        const bool instance = !index.value(root)->componentId.isEmpty();
        const QList<QString> copied = descendantIds(snapshot, root, true);
        QHash<QString, QString> newIds;
        // The whole subtree gets its new ids before any copy is made, so a parent link can be
        // translated whatever order the entities come in.
        for (const QString& id : copied)
            newIds.insert(id, newId());
        for (const QString& id : copied) {
            const Entity* source = index.value(id, nullptr);
            if (!source)
                continue;
            Entity copy = *source;
            copy.id = newIds.value(id);
            // The parent of the root is not in the map, so the root's copy stays beside its
            // original, while inner links point to the copied parents.
            if (const auto parent = newIds.constFind(copy.parentId); parent != newIds.constEnd())
                copy.parentId = *parent;
            copy.revision = 1;
            // Copies of a component instance keep their component and member ids; elsewhere those
            // links are cleared.
            if (!instance) {
                copy.componentId.clear();
                copy.memberId.clear();
            }
            if (id == root) {
                copy.name += QStringLiteral(" copy");
                copy.memberId.clear();
                copy.locked = false;
                result.append(copy.id);
            }
            entities.push_back(std::move(copy));
        }
    }
    return result;
}

void eraseEntities(std::vector<Entity>& entities, const QList<QString>& ids)
{
    const QList<QString> roots = selectionRoots(entities, ids);
    for (const QString& root : roots)
        if (isEffectivelyLocked(entities, root))
            throw std::runtime_error("Selection is locked");
    // Gathers the subtrees before anything is removed, because finding them needs the parent links
    // intact.
    const QSet<QString> doomed = subtreeIds(entities, roots);
    entities.erase(std::remove_if(entities.begin(), entities.end(),
                                  [&](const Entity& entity) { return doomed.contains(entity.id); }),
                   entities.end());
}

} // namespace ruvo
