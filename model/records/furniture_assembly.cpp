/*
 * Finds the groups marked as furniture, works out which of them a selection touches, and marks new
 * ones. The queries build on each other: the list of top-level assemblies feeds the containment
 * test, which in turn decides which selected groups count as furniture in their own right. Marking
 * runs its checks first and only then writes to the entity list, creating a group through
 * groupEntities when the selection is not already a single group.
 */
#include "model/records/furniture_assembly.h"

#include "model/records/groups.h"
#include "model/records/scene_hierarchy.h"

#include <stdexcept>

namespace ruvo {

namespace {

bool isAssembly(const Entity& entity)
{
    return entity.kind == EntityKind::Group && entity.furniture;
}

} // namespace

QList<QString> furnitureAssemblyIds(const std::vector<Entity>& entities)
{
    QList<QString> ids;
    for (const Entity& entity : entities)
        if (isAssembly(entity))
            ids.append(entity.id);
    return selectionRoots(entities, ids);
}

QList<QString> furnitureAssembliesContaining(const std::vector<Entity>& entities, const QList<QString>& ids)
{
    QList<QString> result;
    for (const QString& assembly : furnitureAssemblyIds(entities)) {
        const QList<QString> inside = descendantIds(entities, assembly, true);
        for (const QString& id : ids) {
            // Looks both ways along the tree: the id is the assembly or lies in it, or the
            // assembly lies under the id. One hit is enough, so the break keeps an assembly from
            // being listed twice.
            if (inside.contains(id) || descendantIds(entities, id, true).contains(assembly)) {
                result.append(assembly);
                break;
            }
        }
    }
    return result;
}

QList<QString> selectedFurnitureAssemblies(const std::vector<Entity>& entities, const QList<QString>& ids)
{
    QList<QString> result = furnitureAssembliesContaining(entities, ids);
    for (const QString& root : selectionRoots(entities, ids)) {
        const Entity* entity = findEntity(entities, root);
        // Loose objects that are not groups are dropped here, and a group that touches an assembly
        // is already represented by that assembly.
        if (entity && entity->kind == EntityKind::Group && furnitureAssembliesContaining(entities, {root}).isEmpty())
            result.append(root);
    }
    return result;
}

QString makeFurnitureAssembly(std::vector<Entity>& entities, const QList<QString>& ids, const QString& name,
                              const QString& editContext)
{
    const QList<QString> roots = selectionRoots(entities, ids);
    if (roots.isEmpty())
        throw std::runtime_error("請先選取組成一件傢俬的群組／物件。");
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > 160)
        throw std::runtime_error("傢俬名稱須為 1–160 個字元。");
    // All roots pass these tests before the first write, so a refusal leaves the list as it was.
    for (const QString& root : roots) {
        const Entity* entity = findEntity(entities, root);
        if (!entity || entity->parentId != editContext || isEffectivelyLocked(entities, root))
            throw std::runtime_error("請在同一編輯層選取未鎖定的群組／物件。");
        // The lock test above fails on a broken or cyclic chain, so this walk ends.
        for (const Entity* up = findEntity(entities, entity->parentId); up; up = findEntity(entities, up->parentId))
            if (up->furniture)
                throw std::runtime_error("目前已在一件傢俬內；請退出群組後設定整件傢俬。");
        for (const QString& below : descendantIds(entities, root, false))
            if (const Entity* inner = findEntity(entities, below); inner && inner->furniture)
                throw std::runtime_error("選取的群組已有傢俬組件；請先取消內層傢俬標記，或分別出圖。");
        // A single root that is already furniture passes, which lets the call rename it; merging
        // it with others would nest one assembly in another.
        if (roots.size() > 1 && entity->furniture)
            throw std::runtime_error("選取已包含獨立傢俬；請先取消其傢俬標記再合併。");
    }
    const Entity* single = roots.size() == 1 ? findEntity(entities, roots.front()) : nullptr;
    const QString id =
        single && single->kind == EntityKind::Group ? single->id : groupEntities(entities, roots, editContext);
    // Looked up again by id, because groupEntities appends to the vector and may move its
    // elements, leaving earlier pointers dangling.
    Entity* assembly = findEntity(entities, id);
    assembly->furniture = true;
    assembly->name = trimmed;
    return id;
}

} // namespace ruvo
