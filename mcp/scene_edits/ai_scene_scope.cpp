/*
 * Copies the selected parts out of the document and numbers the selected items as targets a plan
 * can refer to. Parts follow the document's order and targets the selection's order. Editability
 * is judged on the document's own entities, since the copies have lost their component links and
 * the parents above their roots.
 */
#include "mcp/scene_edits/ai_scene_scope.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/subshape_lookup.h"
#include "model/document/document.h"
#include "model/document/selection_manager.h"
#include "model/document/selection_transforms.h"
#include "model/records/project_data.h"
#include "model/records/scene_hierarchy.h"

#include <QSet>

#include <stdexcept>

namespace ruvo {

namespace {

constexpr int kMaxParts = 240;
constexpr std::size_t kMaxItems = 48;

bool linked(const Entity& entity)
{
    return !entity.componentId.isEmpty() || !entity.memberId.isEmpty();
}

// Locked, inside a component, or (for a whole group) holding anything locked
// or linked: the plan may look at it but not change it.
bool editable(const std::vector<Entity>& objects, const Entity& entity, std::int32_t kind)
{
    if (isEffectivelyLocked(objects, entity.id))
        return false;
    QSet<QString> walked;
    // Walks up through the parents, because a link on an ancestor also rules the entity out; the
    // walked set ends the loop if parent ids form a cycle.
    for (const Entity* at = &entity; at && !walked.contains(at->id);
         at = at->parentId.isEmpty() ? nullptr : findEntity(objects, at->parentId)) {
        walked.insert(at->id);
        if (linked(*at))
            return false;
    }
    if (kind == 0 && entity.kind == EntityKind::Group) {
        for (const QString& id : descendantIds(objects, entity.id, false)) {
            const Entity* below = findEntity(objects, id);
            // Checking each entity's own lock is enough here: the groups between it and the top
            // entity are in the same list.
            if (below && (below->locked || linked(*below)))
                return false;
        }
    }
    return true;
}

} // namespace

AiSceneScope aiSceneScope(const Document& document, const SelectionManager& selection)
{
    const std::vector<Entity>& objects = document.data().objects;
    AiSceneScope scope;
    scope.editGroupId = selection.editContext;
    scope.revision = document.revision();

    const QList<QString> roots = selectionRoots(objects, selection.selectedIds());
    const QSet<QString> partIds = subtreeIds(objects, roots);
    if (partIds.size() > kMaxParts || selection.items.size() > kMaxItems)
        throw std::runtime_error("請先揀想改嗰部分物件。AI 一次最多處理 240 個選取部件。 / Select a smaller part of the "
                                 "model. AI supports up to 240 selected parts per draft.");

    const QSet<QString> rootIds(roots.cbegin(), roots.cend());
    for (const Entity& entity : objects) {
        if (!partIds.contains(entity.id))
            continue;
        Entity copy = entity;
        if (rootIds.contains(entity.id)) {
            // With the parent cleared, the local transform has to carry the whole world placement
            // or the copy would jump.
            setLocalTransform(copy, worldTransform(objects, entity.id));
            copy.parentId.clear();
        }
        copy.componentId.clear();
        copy.memberId.clear();
        scope.parts.push_back(std::move(copy));
    }

    for (const SelectionItem& item : selection.items) {
        const Entity* entity = findEntity(objects, item.objectId);
        if (!entity)
            continue;
        const bool mayEdit = editable(objects, *entity, item.kind);
        // Called for its exception: the bounds are discarded, and an item without visible geometry
        // stops the scope here.
        selectionBounds(scope.parts, {item.objectId});
        if (item.kind == 1) {
            const Entity* part = findEntity(scope.parts, item.objectId);
            // Likewise a lookup whose only purpose is to fail on a face index the shape does not
            // have.
            subShape(entityWorldShape(worldPlacedEntity(scope.parts, *part)), TopAbs_FACE, item.index);
        }
        scope.targets.push_back({item.objectId, item.kind, item.index, mayEdit});
    }
    return scope;
}

} // namespace ruvo
