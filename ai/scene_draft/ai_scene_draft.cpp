/*
 * Writes a prepared draft into a project: edited entities replace their originals, new ones are
 * appended, then materials are added. `AiSceneDraft::apply` runs this as one document commit, and
 * a refusal is signalled by throwing out of the edit. Edited entities go first, so the context
 * group's placement is taken after any change the draft made to it.
 */
#include "ai/scene_draft/ai_scene_draft.h"

#include "model/document/document.h"
#include "model/records/project_data.h"
#include "model/records/scene_hierarchy.h"

#include <QSet>

#include <stdexcept>

namespace ruvo {

namespace {

// The context group must exist, be unlocked and lie outside every component
// up to the top (the walk ends at a missing parent).
void checkContextGroup(const std::vector<Entity>& objects, const QString& groupId)
{
    const char* refused = "目前群組已鎖定或屬於共享元件。 / The active group is locked or linked.";
    if (!findEntity(objects, groupId) || isEffectivelyLocked(objects, groupId))
        throw std::runtime_error(refused);
    QSet<QString> walked;
    // The set of walked ids ends the loop if parent links form a cycle.
    for (const Entity* entity = findEntity(objects, groupId); entity && !walked.contains(entity->id);
         entity = entity->parentId.isEmpty() ? nullptr : findEntity(objects, entity->parentId)) {
        walked.insert(entity->id);
        if (!entity->componentId.isEmpty() || !entity->memberId.isEmpty())
            throw std::runtime_error(refused);
    }
}

} // namespace

void applyAiSceneDraftEdit(ProjectData& project, const Document& document, const AiSceneDraft& draft,
                           QList<QString>& ids)
{
    if (document.revision() != draft.documentRevision)
        throw std::runtime_error("工程已經改動，請重新選取物件再生成。 / The project changed. Select the objects again and regenerate.");
    std::vector<Entity>& objects = project.objects;
    for (const Entity& changed : draft.changedEntities) {
        // The pointer stays valid through this loop because nothing is added to the vector until
        // later.
        Entity* current = findEntity(objects, changed.id);
        if (!current || isEffectivelyLocked(objects, changed.id))
            throw std::runtime_error("選取物件已改動或鎖定。 / The target is missing or locked.");
        Entity copy = changed;
        // A parentless copy is in world placement, so it is brought into the parent's frame. Under
        // a parent shifted 1000 along x, a world x of 1200 becomes a local 200. A copy that names
        // a parent keeps its transform.
        if (copy.parentId.isEmpty() && !current->parentId.isEmpty()) {
            const gp_Trsf parent = worldTransform(objects, current->parentId);
            setLocalTransform(copy, parent.Inverted().Multiplied(localTransform(copy)));
        }
        // These links are taken from the project, so an edit cannot move an entity to another
        // parent or component.
        copy.parentId = current->parentId;
        copy.componentId = current->componentId;
        copy.memberId = current->memberId;
        *current = std::move(copy);
        ids.append(changed.id);
    }

    if (!draft.addedEntities.empty() && !draft.contextGroupId.isEmpty())
        checkContextGroup(objects, draft.contextGroupId);
    // With no context group this is the identity, and roots keep their world placement.
    const gp_Trsf toContext =
        draft.contextGroupId.isEmpty() ? gp_Trsf() : worldTransform(objects, draft.contextGroupId).Inverted();
    for (const Entity& added : draft.addedEntities) {
        Entity copy = added;
        // Only roots are converted and reported; children already sit relative to their parent and
        // follow it.
        if (copy.parentId.isEmpty()) {
            setLocalTransform(copy, toContext.Multiplied(localTransform(copy)));
            copy.parentId = draft.contextGroupId;
            ids.append(copy.id);
        }
        objects.push_back(std::move(copy));
    }
    for (auto it = draft.addedMaterials.cbegin(); it != draft.addedMaterials.cend(); ++it)
        project.renderMaterials.insert(it.key(), it.value());
}

QList<QString> AiSceneDraft::apply(Document& document) const
{
    QList<QString> ids;
    document.commit(QStringLiteral("AI model edit"), [&](ProjectData& project) {
        // Starting from an empty list keeps ids from being listed twice if the edit is run again.
        ids.clear();
        applyAiSceneDraftEdit(project, document, *this, ids);
    });
    return ids;
}

} // namespace ruvo
