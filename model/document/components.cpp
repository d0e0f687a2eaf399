#include "model/document/components.h"

#include "model/document/objects_document.h"
#include "model/records/scene_hierarchy.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>

namespace ruvo {
namespace {

using ChildIndex = QHash<QString, std::vector<const Entity*>>;

// Definition members of an instance; `memberIdOf` supplies the member id of
// an entity (and may assign one).
std::vector<Entity> membersOf(const QList<QString>& ids, const QHash<QString, const Entity*>& index,
                              const QString& instanceId, const std::function<QString(const Entity&)>& memberIdOf)
{
    QHash<QString, QString> memberIds;
    for (const QString& id : ids)
        if (const Entity* entity = index.value(id, nullptr))
            memberIds.insert(id, memberIdOf(*entity));
    std::vector<Entity> members;
    members.reserve(static_cast<std::size_t>(ids.size()));
    for (const QString& id : ids) {
        const Entity* entity = index.value(id, nullptr);
        if (!entity)
            continue;
        Entity member = *entity;
        member.id = memberIds.value(id);
        member.parentId = member.parentId == instanceId ? QString() : memberIds.value(member.parentId);
        member.memberId.clear();
        member.revision = 1;
        members.push_back(std::move(member));
    }
    return members;
}

ComponentDefinition* findDefinition(ProjectData& project, const QString& id)
{
    for (ComponentDefinition& definition : project.definitions)
        if (definition.id == id)
            return &definition;
    return nullptr;
}

// The members' JSON text, computed once on demand.
struct MemberText {
    std::vector<Entity> members;
    std::optional<QByteArray> bytes;
    const QByteArray& text()
    {
        if (!bytes)
            bytes = objectsDocumentBytes(members);
        return *bytes;
    }
};

// Equal records write equal JSON; only unequal ones need their text compared.
bool sameMembers(MemberText& a, MemberText& b)
{
    return a.members == b.members || a.text() == b.text();
}

// The three indexes of an entity list that the member listing needs. They
// point into the list, so it must not grow or shrink while they are in use;
// assigning member ids does neither.
struct ListIndexes {
    explicit ListIndexes(std::vector<Entity>& entities)
        : children(childrenByParent(entities))
        , index(indexById(entities))
        , list(entities)
    {
    }
    // The writable entity of an id, the first one as in `index`. Only
    // edited instances need it, so it is built on first use.
    Entity* writable(const QString& id) const
    {
        if (!mutableIndex) {
            mutableIndex.emplace();
            mutableIndex->reserve(static_cast<qsizetype>(list.size()));
            for (Entity& entity : list)
                if (!mutableIndex->contains(entity.id))
                    mutableIndex->insert(entity.id, &entity);
        }
        return mutableIndex->value(id, nullptr);
    }
    ChildIndex children;
    QHash<QString, const Entity*> index;

private:
    std::vector<Entity>& list;
    mutable std::optional<QHash<QString, Entity*>> mutableIndex;
};

// componentDefinitionMembers over indexes built beforehand, for the ids that
// componentChildren lists for the instance.
std::vector<Entity> definitionMembers(const ListIndexes& indexes, const QList<QString>& ids, const QString& instanceId)
{
    for (const QString& id : ids) {
        Entity* entity = indexes.writable(id);
        if (entity && entity->memberId.isEmpty())
            entity->memberId = newId();
    }
    return membersOf(ids, indexes.index, instanceId, [](const Entity& entity) { return entity.memberId; });
}

// True when an instance holds the same entities, record for record, before
// and after the edit, each with a member id: its member lists are then equal
// without being built. Most instances of a commit are untouched.
bool sameContent(const QList<QString>& beforeIds, const QList<QString>& afterIds,
                 const QHash<QString, const Entity*>& beforeIndex, const QHash<QString, const Entity*>& afterIndex)
{
    if (beforeIds != afterIds)
        return false;
    for (const QString& id : afterIds) {
        const Entity* before = beforeIndex.value(id, nullptr);
        const Entity* after = afterIndex.value(id, nullptr);
        if (!before || !after || after->memberId.isEmpty() || !(*before == *after))
            return false;
    }
    return true;
}

// The instances whose members may differ between previous and next, found
// from the entities that differ place by place: an entity is a member of the
// nearest entity above it with a component link, so only those can change.
// An entity without a member id marks its instance too, since its member
// lists are made up afresh. Nothing when the lists do not line up (other
// lengths or ids, repeated ids, a parent loop): every instance is then
// compared in full.
std::optional<QSet<QString>> touchedInstances(const std::vector<Entity>& next, const std::vector<Entity>& previous,
                                              const QHash<QString, const Entity*>& nextIndex)
{
    if (next.size() != previous.size() || std::size_t(nextIndex.size()) != next.size())
        return std::nullopt;
    bool loop = false;
    // Ids line up, so an entity's place in next is its place in previous.
    auto enclosing = [&](const std::vector<Entity>& list, const Entity& entity) -> const Entity* {
        std::size_t steps = 0;
        for (const QString* parentId = &entity.parentId; !parentId->isEmpty();) {
            const Entity* found = nextIndex.value(*parentId, nullptr);
            if (!found)
                return nullptr;
            const Entity& parent = list[std::size_t(found - next.data())];
            if (!parent.componentId.isEmpty())
                return &parent;
            if (++steps > list.size()) {
                loop = true;
                return nullptr;
            }
            parentId = &parent.parentId;
        }
        return nullptr;
    };
    QSet<QString> touched;
    for (std::size_t i = 0; i < next.size(); ++i) {
        if (next[i].id != previous[i].id)
            return std::nullopt;
        const bool differs = !(next[i] == previous[i]);
        if (!differs && !next[i].memberId.isEmpty())
            continue;
        if (const Entity* instance = enclosing(next, next[i]))
            touched.insert(instance->id);
        if (differs)
            if (const Entity* instance = enclosing(previous, previous[i]))
                touched.insert(instance->id);
        if (loop)
            return std::nullopt;
    }
    return touched;
}

} // namespace

// Walks into everything but nested instances, whose members come from their
// own definition. Depth first, as visitDescendants walks, but an entity
// without children is never remembered as entered: entering it would add
// nothing, and most members are leaves.
QList<QString> componentChildren(const ChildIndex& children, const QString& instanceId)
{
    QList<QString> result;
    const auto top = children.constFind(instanceId);
    if (top == children.constEnd())
        return result;
    struct Level {
        const std::vector<const Entity*>* children;
        std::size_t next;
    };
    std::vector<Level> stack{{&*top, 0}};
    QSet<QString> entered{instanceId};
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.children->size()) {
            stack.pop_back();
            continue;
        }
        const Entity& child = *(*level.children)[level.next++];
        result.append(child.id);
        if (!child.componentId.isEmpty())
            continue;
        const auto below = children.constFind(child.id);
        if (below == children.constEnd() || entered.contains(child.id))
            continue;
        entered.insert(child.id);
        stack.push_back({&*below, 0});
    }
    return result;
}

QList<QString> componentChildren(const std::vector<Entity>& entities, const QString& instanceId)
{
    return componentChildren(childrenByParent(entities), instanceId);
}

std::vector<Entity> componentDefinitionMembers(std::vector<Entity>& entities, const QString& instanceId)
{
    const ListIndexes indexes(entities);
    return definitionMembers(indexes, componentChildren(indexes.children, instanceId), instanceId);
}

void makeComponent(ProjectData& project, const QString& groupId)
{
    Entity* group = findEntity(project.objects, groupId);
    if (!group || group->kind != EntityKind::Group)
        throw std::runtime_error("Make a group first");
    if (!group->componentId.isEmpty())
        return;
    const QString definitionId = newId();
    group->componentId = definitionId;
    group->name = QStringLiteral("Component");
    ComponentDefinition definition;
    definition.id = definitionId;
    definition.name = group->name;
    definition.members = componentDefinitionMembers(project.objects, groupId);
    project.definitions.push_back(std::move(definition));
}

void makeComponentUnique(ProjectData& project, const QString& instanceId)
{
    Entity* instance = findEntity(project.objects, instanceId);
    if (!instance || instance->componentId.isEmpty())
        throw std::runtime_error("Select a component instance");
    const ComponentDefinition* definition = findDefinition(project, instance->componentId);
    if (!definition)
        throw std::runtime_error("Missing component definition");
    ComponentDefinition copy = *definition;
    copy.id = newId();
    instance->componentId = copy.id;
    project.definitions.push_back(std::move(copy));
}

void makeInstancesUnique(ProjectData& project, const QList<QString>& ids)
{
    QHash<QString, int> carriers;
    for (const Entity& entity : project.objects)
        if (!entity.componentId.isEmpty())
            ++carriers[entity.componentId];
    const QHash<QString, const Entity*> index = indexById(project.objects);

    struct Taken {
        QString id;
        int depth = 0;
    };
    std::vector<Taken> taken;
    QSet<QString> takenIds;
    for (const QString& id : ids) {
        std::vector<const Entity*> chain; // innermost first
        QSet<QString> visited;
        for (const Entity* current = index.value(id, nullptr); current && !visited.contains(current->id);
             current = current->parentId.isEmpty() ? nullptr : index.value(current->parentId, nullptr)) {
            visited.insert(current->id);
            if (!current->componentId.isEmpty())
                chain.push_back(current);
        }
        const int count = static_cast<int>(chain.size());
        for (int i = 0; i < count; ++i) {
            const Entity* instance = chain[static_cast<std::size_t>(i)];
            if (carriers.value(instance->componentId) >= 2 && !takenIds.contains(instance->id)) {
                takenIds.insert(instance->id);
                taken.push_back({instance->id, count - 1 - i});
            }
        }
    }
    std::stable_sort(taken.begin(), taken.end(), [](const Taken& a, const Taken& b) { return a.depth > b.depth; });
    for (const Taken& instance : taken) {
        makeComponentUnique(project, instance.id);
        const QString definitionId = findEntity(project.objects, instance.id)->componentId;
        std::vector<Entity> members = componentDefinitionMembers(project.objects, instance.id);
        findDefinition(project, definitionId)->members = std::move(members);
    }
}

void validateComponentGraph(const ProjectData& project)
{
    QHash<QString, const ComponentDefinition*> definitions;
    for (const ComponentDefinition& definition : project.definitions)
        definitions.insert(definition.id, &definition);
    QHash<QString, int> state;
    std::function<void(const QString&)> visit = [&](const QString& id) {
        const ComponentDefinition* definition = definitions.value(id, nullptr);
        if (!definition)
            throw std::runtime_error("Missing nested component definition");
        const int current = state.value(id, 0);
        if (current == 1)
            throw std::runtime_error("A component cannot contain itself recursively");
        if (current == 2)
            return;
        state.insert(id, 1);
        for (const Entity& member : definition->members)
            if (!member.componentId.isEmpty())
                visit(member.componentId);
        state.insert(id, 2);
    };
    for (const ComponentDefinition& definition : project.definitions)
        visit(definition.id);
}

void synchronizeComponents(ProjectData& next, const ProjectData& previous)
{
    // Indexes of both lists are built once per commit, not per instance. The
    // ones of next stay valid to the end: nothing below adds or removes an
    // entity before the list is rebuilt, and moving the list keeps its
    // entities where they are.
    std::optional<ListIndexes> indexesOfNext;
    auto nextIndexesOnce = [&]() -> const ListIndexes& {
        if (!indexesOfNext)
            indexesOfNext.emplace(next.objects);
        return *indexesOfNext;
    };

    // Member listings of next taken in step 1; the rebuild lists the same
    // instances again over the same index, and step 1 changes no id, parent
    // or component link, only member ids.
    QHash<QString, QList<QString>> listings;

    // 1. Edits made inside an existing instance become the definition.
    if (!next.definitions.empty()) {
        const ListIndexes& nextIndexes = nextIndexesOnce();
        const std::optional<QSet<QString>> touched = touchedInstances(next.objects, previous.objects, nextIndexes.index);
        // Indexes of previous, needed only for instances compared in full.
        std::optional<QHash<QString, const Entity*>> previousIndexStore;
        std::optional<ChildIndex> previousChildrenStore;
        auto previousIndexOnce = [&]() -> const QHash<QString, const Entity*>& {
            if (!previousIndexStore)
                previousIndexStore.emplace(indexById(previous.objects));
            return *previousIndexStore;
        };
        QHash<QString, std::vector<std::size_t>> instancesByDefinition;
        for (std::size_t i = 0; i < next.objects.size(); ++i) {
            const Entity& entity = next.objects[i];
            if (entity.kind == EntityKind::Group && !entity.componentId.isEmpty())
                instancesByDefinition[entity.componentId].push_back(i);
        }
        for (ComponentDefinition& definition : next.definitions) {
            std::optional<MemberText> winner;
            const auto found = instancesByDefinition.constFind(definition.id);
            if (found == instancesByDefinition.constEnd())
                continue;
            for (const std::size_t i : *found) {
                const Entity& instance = next.objects[i];
                const Entity* old = touched ? &previous.objects[i] : previousIndexOnce().value(instance.id, nullptr);
                if (!old || old->componentId != instance.componentId)
                    continue;
                if (touched && !touched->contains(instance.id))
                    continue;
                const QString instanceId = instance.id;
                const QHash<QString, const Entity*>& previousIndex = previousIndexOnce();
                if (!previousChildrenStore)
                    previousChildrenStore.emplace(childrenByParent(previous.objects));
                const QList<QString> beforeIds = componentChildren(*previousChildrenStore, instanceId);
                const QList<QString> afterIds = componentChildren(nextIndexes.children, instanceId);
                listings.insert(instanceId, afterIds);
                if (sameContent(beforeIds, afterIds, previousIndex, nextIndexes.index))
                    continue;
                // Before: previous stays untouched, so missing member ids are
                // made up locally, as on a copy of it.
                QHash<QString, QString> madeUp;
                MemberText before{membersOf(beforeIds, previousIndex, instanceId,
                                            [&madeUp](const Entity& entity) {
                                                if (!entity.memberId.isEmpty())
                                                    return entity.memberId;
                                                return madeUp.insert(entity.id, newId()).value();
                                            }),
                                  {}};
                MemberText after{definitionMembers(nextIndexes, afterIds, instanceId), {}};
                if (sameMembers(before, after))
                    continue;
                if (winner && !sameMembers(after, *winner))
                    throw std::runtime_error("Conflicting edits to shared component instances");
                winner = std::move(after);
            }
            if (winner)
                definition.members = std::move(winner->members);
        }
    }

    // 2. The definitions must form a graph without cycles.
    validateComponentGraph(next);

    // 3.-4. Outermost instances; most projects have none.
    if (std::none_of(next.objects.begin(), next.objects.end(),
                     [](const Entity& entity) { return !entity.componentId.isEmpty(); }))
        return;
    const QHash<QString, const Entity*>& nextIndex = nextIndexesOnce().index;
    QList<QString> outermost;
    for (const Entity& entity : next.objects) {
        if (entity.componentId.isEmpty())
            continue;
        bool nested = false;
        QSet<QString> visited{entity.id};
        for (const Entity* parent = nextIndex.value(entity.parentId, nullptr); parent && !visited.contains(parent->id);
             parent = nextIndex.value(parent->parentId, nullptr)) {
            visited.insert(parent->id);
            if (!parent->componentId.isEmpty()) {
                nested = true;
                break;
            }
        }
        if (!nested)
            outermost.append(entity.id);
    }
    if (outermost.isEmpty())
        return;

    // The snapshot takes over next's entities (moving a vector keeps their
    // addresses, so nextIndex now points into it); next keeps a copy of only
    // what stays outside the instances.
    const std::vector<Entity> snapshot = std::move(next.objects);
    next.objects.clear();
    const QHash<QString, const Entity*>& snapshotIndex = nextIndex;
    const ChildIndex& snapshotChildren = nextIndexesOnce().children;
    QHash<QString, const ComponentDefinition*> definitions;
    for (const ComponentDefinition& definition : next.definitions)
        definitions.insert(definition.id, &definition);

    // 5. Take out everything below the outermost instances. With unique ids
    // an entity's place in the snapshot stands for its id, which spares a
    // set of thousands of ids.
    const bool uniqueIds = std::size_t(snapshotIndex.size()) == snapshot.size();
    QSet<QString> below;
    std::vector<char> belowAt(uniqueIds ? snapshot.size() : 0, 0);
    {
        QSet<QString> entered;
        for (const QString& root : outermost) {
            entered.insert(root);
            visitDescendants(
                snapshotChildren, root, entered, [](const Entity& child) { return child.kind == EntityKind::Group; },
                [&](const Entity& child) {
                    if (uniqueIds)
                        belowAt[std::size_t(&child - snapshot.data())] = 1;
                    else
                        below.insert(child.id);
                });
        }
    }
    for (const QString& id : outermost) {
        if (uniqueIds)
            belowAt[std::size_t(snapshotIndex.value(id) - snapshot.data())] = 0;
        else
            below.remove(id);
    }
    next.objects.reserve(snapshot.size());
    for (std::size_t i = 0; i < snapshot.size(); ++i)
        if (uniqueIds ? !belowAt[i] : !below.contains(snapshot[i].id))
            next.objects.push_back(snapshot[i]);

    // 6.-7. Rebuild each instance from its definition, nested ones after
    // every member of their level.
    std::function<void(const QString&, const QString&)> rebuild = [&](const QString& instanceId,
                                                                      const QString& definitionId) {
        const ComponentDefinition* definition = definitions.value(definitionId, nullptr);
        if (!definition)
            throw std::runtime_error("Missing component definition");
        QHash<QString, QString> entityIds;
        const auto listed = listings.constFind(instanceId);
        const QList<QString> children =
            listed != listings.constEnd() ? *listed : componentChildren(snapshotChildren, instanceId);
        for (const QString& id : children) {
            const Entity* entity = snapshotIndex.value(id, nullptr);
            if (entity && !entity->memberId.isEmpty())
                entityIds.insert(entity->memberId, entity->id);
        }
        for (const Entity& member : definition->members)
            if (!entityIds.contains(member.id))
                entityIds.insert(member.id, newId());
        std::vector<std::pair<QString, QString>> nestedInstances;
        for (const Entity& member : definition->members) {
            Entity& copy = next.objects.emplace_back(member);
            copy.id = entityIds.value(member.id);
            copy.memberId = member.id;
            copy.parentId = member.parentId.isEmpty() ? instanceId : entityIds.value(member.parentId);
            if (const Entity* existing = snapshotIndex.value(copy.id, nullptr))
                copy.revision = existing->revision;
            if (!copy.componentId.isEmpty())
                nestedInstances.emplace_back(copy.id, copy.componentId);
        }
        for (const auto& [nestedId, nestedDefinition] : nestedInstances)
            rebuild(nestedId, nestedDefinition);
    };
    for (const QString& id : outermost)
        rebuild(id, snapshotIndex.value(id)->componentId);
}

} // namespace ruvo
