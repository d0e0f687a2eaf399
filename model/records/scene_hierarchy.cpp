/*
 * Works out placement, visibility, lock and membership in a tree that is stored as a flat list
 * linked by parentId. Single queries climb the chain with findEntity, while work on many entities
 * first builds hash tables that point into the caller's list, which must not change meanwhile. The
 * climbs remember the ids already met, so loops end. Transforms throw on a broken chain, whereas
 * the visibility and lock checks answer hidden and locked.
 */
#include "model/records/scene_hierarchy.h"

#include <QHash>
#include <QSet>

#include <gp_Quaternion.hxx>
#include <gp_Vec.hxx>

#include <stdexcept>

namespace ruvo {
namespace {

struct Placement {
    gp_Trsf transform;
    bool visible = true;
    bool locked = false;
};

void writePlacement(Entity& entity, const gp_Trsf& transform)
{
    setLocalTransform(entity, transform);
}

// Whether the entity or a group above it passes `test`; a missing entity, a
// missing parent or a loop counts as passing, so a damaged hierarchy reads
// as hidden and locked.
template <class Test>
bool anyUpTheChain(const std::vector<Entity>& entities, const QString& id, Test test)
{
    const Entity* current = findEntity(entities, id);
    QSet<QString> visited;
    while (current) {
        if (visited.contains(current->id))
            return true;
        visited.insert(current->id);
        if (test(*current))
            return true;
        if (current->parentId.isEmpty())
            return false;
        current = findEntity(entities, current->parentId);
    }
    return true;
}

bool isGroup(const Entity& entity)
{
    return entity.kind == EntityKind::Group;
}

} // namespace

QHash<QString, const Entity*> indexById(const std::vector<Entity>& entities)
{
    QHash<QString, const Entity*> index;
    index.reserve(static_cast<qsizetype>(entities.size()));
    // Inserting only new ids keeps the first of two duplicates; a plain insert would keep the last
    // and disagree with findEntity.
    for (const Entity& entity : entities)
        if (!index.contains(entity.id))
            index.insert(entity.id, &entity);
    return index;
}

QHash<QString, std::vector<const Entity*>> childrenByParent(const std::vector<Entity>& entities)
{
    QHash<QString, std::vector<const Entity*>> children;
    // Top-level entities are left out, so looking up an empty id finds no children.
    for (const Entity& entity : entities)
        if (!entity.parentId.isEmpty())
            children[entity.parentId].push_back(&entity);
    return children;
}

const Entity* findEntity(const std::vector<Entity>& entities, const QString& id)
{
    for (const Entity& entity : entities)
        if (entity.id == id)
            return &entity;
    return nullptr;
}

Entity* findEntity(std::vector<Entity>& entities, const QString& id)
{
    for (Entity& entity : entities)
        if (entity.id == id)
            return &entity;
    return nullptr;
}

gp_Trsf localTransform(const Entity& entity)
{
    gp_Quaternion rotation;
    rotation.SetEulerAngles(gp_Extrinsic_XYZ, entity.rotation.x * kRadiansPerDegree,
                            entity.rotation.y * kRadiansPerDegree, entity.rotation.z * kRadiansPerDegree);
    gp_Trsf transform;
    // The rotation must be set first, since SetRotation also resets the translation to zero.
    transform.SetRotation(rotation);
    transform.SetTranslationPart(gp_Vec(entity.position.x, entity.position.y, entity.position.z));
    return transform;
}

void setLocalTransform(Entity& entity, const gp_Trsf& transform)
{
    const gp_XYZ translation = transform.TranslationPart();
    entity.position = {translation.X(), translation.Y(), translation.Z()};
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    transform.GetRotation().GetEulerAngles(gp_Extrinsic_XYZ, a, b, c);
    // Adding +0.0 turns the -0.0 the angle extraction can give into +0.0, so
    // an unrotated entity keeps the bytes (and the geometry signature) it had.
    entity.rotation = {a * kDegreesPerRadian + 0.0, b * kDegreesPerRadian + 0.0, c * kDegreesPerRadian + 0.0};
}

gp_Trsf worldTransform(const std::vector<Entity>& entities, const QString& id)
{
    const Entity* current = findEntity(entities, id);
    if (!current)
        throw std::runtime_error("Missing scene object");
    gp_Trsf transform = localTransform(*current);
    QSet<QString> visited{current->id};
    while (!current->parentId.isEmpty()) {
        const Entity* parent = findEntity(entities, current->parentId);
        if (!parent || visited.contains(parent->id))
            throw std::runtime_error("Invalid scene hierarchy");
        visited.insert(parent->id);
        // The parent goes on the left, so the child's offset is turned by the parent before it is
        // shifted. A child at (10, 0, 0) in a group at (100, 0, 0) turned 90 degrees about Z lands
        // at (100, 10, 0).
        transform = localTransform(*parent).Multiplied(transform);
        current = parent;
    }
    return transform;
}

// Placement, visibility and lock come from the list's entry for this id, the other fields from the
// argument. The copy keeps its parentId although its position and rotation are now in world space,
// so the groups must not be applied to it again.
Entity worldPlacedEntity(const std::vector<Entity>& entities, const Entity& entity)
{
    Entity placed = entity;
    writePlacement(placed, worldTransform(entities, entity.id));
    placed.visible = isEffectivelyVisible(entities, entity.id);
    placed.locked = isEffectivelyLocked(entities, entity.id);
    return placed;
}

std::vector<Entity> flattened(const std::vector<Entity>& entities)
{
    const QHash<QString, const Entity*> index = indexById(entities);
    QHash<QString, Placement> memo;
    memo.reserve(static_cast<qsizetype>(entities.size()));

    // Walks up to the first resolved ancestor (or the top), then composes
    // back down, so every entity is placed once however deep the tree.
    auto resolve = [&](const QString& startId) -> const Placement& {
        // The reference points into the memo and holds only until the next insert, which is why
        // the loop below copies it.
        if (auto found = memo.constFind(startId); found != memo.constEnd())
            return *found;
        const std::vector<const Entity*> chain =
            unresolvedChain(index, startId, [&memo](const QString& id) { return memo.contains(id); });
        Placement parent;
        // The chain holds at least the start entity and ends at the top or below a parent already
        // in the memo, so the lookup cannot miss.
        bool hasParent = !chain.back()->parentId.isEmpty();
        if (hasParent)
            parent = memo.value(chain.back()->parentId);
        // Runs from the outermost entity inwards, so each parent is final before its child uses
        // it. The groups are stored as well, which lets siblings reuse them.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const Entity& entity = **it;
            Placement placement;
            placement.transform = localTransform(entity);
            placement.visible = entity.visible;
            placement.locked = entity.locked;
            if (hasParent) {
                placement.transform = parent.transform.Multiplied(placement.transform);
                placement.visible = entity.visible && parent.visible;
                placement.locked = entity.locked || parent.locked;
            }
            memo.insert(entity.id, placement);
            parent = placement;
            hasParent = true;
        }
        return *memo.constFind(startId);
    };

    std::vector<Entity> result;
    result.reserve(entities.size());
    for (const Entity& entity : entities) {
        // Groups leave the result, their effect being already in the members. They are resolved
        // only through a member, so a broken chain of groups with nothing else below it raises no
        // error.
        if (entity.kind == EntityKind::Group)
            continue;
        const Placement placement = resolve(entity.id);
        Entity placed = entity;
        writePlacement(placed, placement.transform);
        placed.visible = placement.visible;
        placed.locked = placement.locked;
        result.push_back(std::move(placed));
    }
    return result;
}

bool isEffectivelyVisible(const std::vector<Entity>& entities, const QString& id)
{
    return !anyUpTheChain(entities, id, [](const Entity& entity) { return !entity.visible; });
}

bool isEffectivelyLocked(const std::vector<Entity>& entities, const QString& id)
{
    return anyUpTheChain(entities, id, [](const Entity& entity) { return entity.locked; });
}

// Finds the entity itself or the ancestor that lies directly in the context group. For an object
// in B, with B in A, context A gives B, context B gives the object, and an empty context gives A.
QString contextChild(const std::vector<Entity>& entities, const QString& id, const QString& contextGroupId)
{
    const Entity* current = findEntity(entities, id);
    QSet<QString> visited;
    while (current && !visited.contains(current->id)) {
        visited.insert(current->id);
        if (current->parentId == contextGroupId)
            return current->id;
        if (current->parentId.isEmpty())
            return {};
        current = findEntity(entities, current->parentId);
    }
    return {};
}

QList<QString> descendantIds(const std::vector<Entity>& entities, const QString& groupId, bool includeSelf)
{
    QList<QString> result;
    if (includeSelf)
        result.append(groupId);
    // Children per parent in list order: the same depth-first order as one
    // pass over the list per group, without the quadratic cost.
    const QHash<QString, std::vector<const Entity*>> children = childrenByParent(entities);

    // Seeding the start id stops a loop that leads back to it from being walked a second time. The
    // start is walked whatever its kind, but below it only groups are entered.
    QSet<QString> entered{groupId};
    visitDescendants(children, groupId, entered, isGroup, [&result](const Entity& child) { result.append(child.id); });
    return result;
}

QSet<QString> subtreeIds(const std::vector<Entity>& entities, const QList<QString>& roots)
{
    const QHash<QString, std::vector<const Entity*>> children = childrenByParent(entities);
    QSet<QString> result;
    // Shared by the roots, so a group walked under an earlier root is not entered again from below
    // a later one; its members are already in the result.
    QSet<QString> entered;
    for (const QString& root : roots) {
        result.insert(root);
        entered.insert(root);
        visitDescendants(children, root, entered, isGroup, [&result](const Entity& child) { result.insert(child.id); });
    }
    return result;
}

// Keeps the ids that have no listed ancestor, in the order given: a group, its nested child and an
// unrelated object give the group and the object. Unknown ids are skipped and a repeated id is
// emitted once.
QList<QString> selectionRoots(const std::vector<Entity>& entities, const QList<QString>& ids)
{
    const QHash<QString, const Entity*> index = indexById(entities);
    const QSet<QString> listed(ids.begin(), ids.end());
    QList<QString> result;
    QSet<QString> emitted;
    for (const QString& id : ids) {
        const Entity* current = index.value(id, nullptr);
        if (!current)
            continue;
        bool dropped = false;
        QSet<QString> visited{current->id};
        while (!current->parentId.isEmpty()) {
            if (listed.contains(current->parentId)) {
                dropped = true;
                break;
            }
            const Entity* parent = index.value(current->parentId, nullptr);
            // A missing parent or a loop among unlisted groups only ends the climb, so the id
            // stays a root.
            if (!parent || visited.contains(parent->id))
                break;
            visited.insert(parent->id);
            current = parent;
        }
        if (!dropped && !emitted.contains(id)) {
            emitted.insert(id);
            result.append(id);
        }
    }
    return result;
}

QList<QString> visibleChildren(const std::vector<Entity>& entities, const QString& groupId)
{
    QList<QString> result;
    // The test covers the whole chain, so a hidden group, or one inside a hidden group, yields no
    // children even when they are visible themselves.
    for (const Entity& entity : entities)
        if (entity.parentId == groupId && isEffectivelyVisible(entities, entity.id))
            result.append(entity.id);
    return result;
}

} // namespace ruvo
