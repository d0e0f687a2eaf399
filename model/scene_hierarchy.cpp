/*
 * Answers questions about a scene kept as a flat list, in which each entity names its parent by id
 * and the top level has an empty parentId. Single-entity queries climb the parent links with
 * linear lookups, while flattened, selectionRoots and the subtree searches build a hash first.
 * Stored positions and rotations are relative to the parent; worldTransform and flattened compose
 * them into world placements. Walks remember visited ids so that loops end; for a loop or a
 * missing parent, placement throws, while the flag queries answer hidden or locked.
 */
#include "model/scene_hierarchy.h"

#include <QHash>
#include <QSet>

#include <gp_Quaternion.hxx>
#include <gp_Vec.hxx>

#include <functional>
#include <stdexcept>

namespace ruvo {
namespace {

// First occurrence of every id, as the linear lookups would find it.
QHash<QString, const Entity*> indexById(const std::vector<Entity>& entities)
{
    QHash<QString, const Entity*> index;
    index.reserve(static_cast<qsizetype>(entities.size()));
    for (const Entity& entity : entities)
        if (!index.contains(entity.id))
            index.insert(entity.id, &entity);
    return index;
}

// An entity's state after its ancestors are applied: world transform, visible only if the whole
// chain is, locked if any link is.
struct Placement {
    gp_Trsf transform;
    bool visible = true;
    bool locked = false;
};

void writePlacement(Entity& entity, const gp_Trsf& transform)
{
    setLocalTransform(entity, transform);
}

} // namespace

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
    // The angle order must match the one setLocalTransform reads back, or a round trip would
    // change the rotation.
    rotation.SetEulerAngles(gp_Extrinsic_XYZ, entity.rotation.x * kRadiansPerDegree,
                            entity.rotation.y * kRadiansPerDegree, entity.rotation.z * kRadiansPerDegree);
    gp_Trsf transform;
    // SetRotation clears the translation, so the translation has to be set after it.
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
    // Starts with the entity's own id, so an entity that is its own parent is caught on the first
    // step.
    QSet<QString> visited{current->id};
    while (!current->parentId.isEmpty()) {
        const Entity* parent = findEntity(entities, current->parentId);
        if (!parent || visited.contains(parent->id))
            throw std::runtime_error("Invalid scene hierarchy");
        visited.insert(parent->id);
        // The parent goes on the left: a child at (5, 0, 0) under a parent at (10, 0, 0) turned 90
        // degrees about Z lands at (10, 5, 0).
        transform = localTransform(*parent).Multiplied(transform);
        current = parent;
    }
    return transform;
}

// Placement and flags come from the list entry with this id, the remaining fields from the
// argument. The copy keeps its parentId although its position is now in world space, so composing
// it with its parents again would apply them twice.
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
        if (auto found = memo.constFind(startId); found != memo.constEnd())
            return *found;
        std::vector<const Entity*> chain;
        QSet<QString> inProgress;
        QString id = startId;
        const Placement* base = nullptr;
        // Collects from the entity upwards. For a part in group A in group B, with B already
        // placed, chain becomes part, A and base is B; the loop below then places A before the
        // part.
        for (;;) {
            const Entity* entity = index.value(id, nullptr);
            if (!entity || inProgress.contains(id))
                throw std::runtime_error("Invalid scene hierarchy");
            inProgress.insert(id);
            chain.push_back(entity);
            if (entity->parentId.isEmpty())
                break;
            if (auto found = memo.constFind(entity->parentId); found != memo.constEnd()) {
                base = &*found;
                break;
            }
            id = entity->parentId;
        }
        // base points into memo, whose entries can move when the inserts below make it grow, so
        // the value is copied first.
        Placement parent;
        bool hasParent = base != nullptr;
        if (base)
            parent = *base;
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
            // Groups passed on the way are stored too, so their next child stops climbing here.
            memo.insert(entity.id, placement);
            parent = placement;
            hasParent = true;
        }
        return *memo.constFind(startId);
    };

    std::vector<Entity> result;
    result.reserve(entities.size());
    for (const Entity& entity : entities) {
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

// Hidden is the answer for an unknown id, a missing parent and a loop, so an entity counts as
// visible only when its whole chain is intact up to the top level.
bool isEffectivelyVisible(const std::vector<Entity>& entities, const QString& id)
{
    const Entity* current = findEntity(entities, id);
    if (!current)
        return false;
    QSet<QString> visited;
    for (;;) {
        if (visited.contains(current->id))
            return false;
        visited.insert(current->id);
        if (!current->visible)
            return false;
        if (current->parentId.isEmpty())
            return true;
        current = findEntity(entities, current->parentId);
        if (!current)
            return false;
    }
}

// Mirrors isEffectivelyVisible with the opposite outcome for broken input: a chain that cannot be
// followed to the top level counts as locked.
bool isEffectivelyLocked(const std::vector<Entity>& entities, const QString& id)
{
    const Entity* current = findEntity(entities, id);
    if (!current)
        return true;
    QSet<QString> visited;
    for (;;) {
        if (visited.contains(current->id))
            return true;
        visited.insert(current->id);
        if (current->locked)
            return true;
        if (current->parentId.isEmpty())
            return false;
        current = findEntity(entities, current->parentId);
        if (!current)
            return true;
    }
}

// Climbs to the ancestor, or the entity itself, that sits directly in the context group. With a
// part in H and H in G at the top level, context G gives H, context H gives the part, and an empty
// context gives G. The result is empty when the chain does not pass through the context.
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
    QHash<QString, std::vector<const Entity*>> children;
    for (const Entity& entity : entities)
        if (!entity.parentId.isEmpty())
            children[entity.parentId].push_back(&entity);

    // Each group is entered once, which ends the recursion when groups contain one another.
    QSet<QString> entered{groupId};
    std::function<void(const QString&)> visit = [&](const QString& parent) {
        const auto found = children.constFind(parent);
        if (found == children.constEnd())
            return;
        for (const Entity* child : *found) {
            result.append(child->id);
            if (child->kind == EntityKind::Group && !entered.contains(child->id)) {
                entered.insert(child->id);
                visit(child->id);
            }
        }
    };
    visit(groupId);
    return result;
}

QSet<QString> subtreeIds(const std::vector<Entity>& entities, const QList<QString>& roots)
{
    QHash<QString, std::vector<const Entity*>> children;
    for (const Entity& entity : entities)
        if (!entity.parentId.isEmpty())
            children[entity.parentId].push_back(&entity);
    QSet<QString> result;
    // Shared by all roots: groups already expanded below one root are not pushed again below the
    // next.
    QSet<QString> entered;
    std::vector<QString> pending;
    for (const QString& root : roots) {
        result.insert(root);
        pending.push_back(root);
        entered.insert(root);
        while (!pending.empty()) {
            const QString parent = pending.back();
            pending.pop_back();
            const auto found = children.constFind(parent);
            if (found == children.constEnd())
                continue;
            for (const Entity* child : *found) {
                result.insert(child->id);
                if (child->kind == EntityKind::Group && !entered.contains(child->id)) {
                    entered.insert(child->id);
                    pending.push_back(child->id);
                }
            }
        }
    }
    return result;
}

// Keeps the ids that have no listed ancestor, in the order given: a group selected together with a
// part inside it yields just the group. Unknown ids are left out.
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
            // A missing parent or a loop ends the walk without dropping the id, where
            // worldTransform would throw.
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

// Direct children only. The check climbs the full chain, so a hidden group, or a hidden ancestor
// of it, gives an empty list.
QList<QString> visibleChildren(const std::vector<Entity>& entities, const QString& groupId)
{
    QList<QString> result;
    for (const Entity& entity : entities)
        if (entity.parentId == groupId && isEffectivelyVisible(entities, entity.id))
            result.append(entity.id);
    return result;
}

} // namespace ruvo
