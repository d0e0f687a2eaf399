#pragma once

#include "model/records/entity.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <gp_Trsf.hxx>

#include <functional>
#include <stdexcept>
#include <vector>

namespace ruvo {

// Degrees to radians and back, as every placement uses them.
inline constexpr double kRadiansPerDegree = 0.017453292519943295;
inline constexpr double kDegreesPerRadian = 57.29577951308232;

const Entity* findEntity(const std::vector<Entity>& entities, const QString& id);
Entity* findEntity(std::vector<Entity>& entities, const QString& id);
// An entity by id, null when there is none: a search of a list, or a table.
using EntityOfId = std::function<const Entity*(const QString& id)>;

// The first entity of every id, as findEntity would find it.
QHash<QString, const Entity*> indexById(const std::vector<Entity>& entities);
// The children of every parent id, each in list order.
QHash<QString, std::vector<const Entity*>> childrenByParent(const std::vector<Entity>& entities);

// Calls `visit` for everything below `parent`, depth first: each child in
// list order, followed at once by its own descendants when `descend` accepts
// it. `entered` holds the ids already walked into, so a damaged (cyclic)
// list cannot loop; the walk keeps its own stack, so deep trees need no
// recursion.
template <class Descend, class Visit>
void visitDescendants(const QHash<QString, std::vector<const Entity*>>& children, const QString& parent,
                      QSet<QString>& entered, Descend&& descend, Visit&& visit)
{
    struct Level {
        const std::vector<const Entity*>* children;
        std::size_t next;
    };
    std::vector<Level> stack;
    auto enter = [&](const QString& id) {
        if (const auto found = children.constFind(id); found != children.constEnd())
            stack.push_back({&*found, 0});
    };
    enter(parent);
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.children->size()) {
            stack.pop_back();
            continue;
        }
        const Entity& child = *(*level.children)[level.next++];
        visit(child);
        if (descend(child) && !entered.contains(child.id)) {
            entered.insert(child.id);
            enter(child.id);
        }
    }
}

// The entity of `id` and the groups above it, innermost first, up to the top
// or to the first entity whose parent `resolved` accepts; for walks that
// memoise what they computed for a parent. Throws "Invalid scene hierarchy"
// at a missing parent or a loop.
template <class Resolved>
std::vector<const Entity*> unresolvedChain(const QHash<QString, const Entity*>& index, const QString& id,
                                           Resolved&& resolved)
{
    std::vector<const Entity*> chain;
    QSet<QString> inProgress;
    QString current = id;
    for (;;) {
        const Entity* entity = index.value(current, nullptr);
        if (!entity || inProgress.contains(current))
            throw std::runtime_error("Invalid scene hierarchy");
        inProgress.insert(current);
        chain.push_back(entity);
        if (entity->parentId.isEmpty() || resolved(entity->parentId))
            return chain;
        current = entity->parentId;
    }
}

// Rotation by extrinsic X, Y, Z angles (Rz*Ry*Rx), then the position.
gp_Trsf localTransform(const Entity& entity);
// Keeps the translation and the rotation; a scale or mirror is dropped.
void setLocalTransform(Entity& entity, const gp_Trsf& transform);

gp_Trsf worldTransform(const std::vector<Entity>& entities, const QString& id);
Entity worldPlacedEntity(const std::vector<Entity>& entities, const Entity& entity);
std::vector<Entity> flattened(const std::vector<Entity>& entities);

bool isEffectivelyVisible(const std::vector<Entity>& entities, const QString& id);
bool isEffectivelyLocked(const std::vector<Entity>& entities, const QString& id);

QString contextChild(const std::vector<Entity>& entities, const QString& id, const QString& contextGroupId);
QList<QString> descendantIds(const std::vector<Entity>& entities, const QString& groupId, bool includeSelf);
QList<QString> selectionRoots(const std::vector<Entity>& entities, const QList<QString>& ids);
QList<QString> visibleChildren(const std::vector<Entity>& entities, const QString& groupId);

// Every listed root together with everything below it (as descendantIds with
// the root itself), built with one pass over the list however many roots.
QSet<QString> subtreeIds(const std::vector<Entity>& entities, const QList<QString>& roots);

} // namespace ruvo
