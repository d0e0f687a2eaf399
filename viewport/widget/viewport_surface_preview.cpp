// Surface results shown as the live preview in place of their sources; the
// surface tool that computed them commits or discards the preview itself.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_tool_state.h"

#include "model/records/scene_hierarchy.h"

namespace ruvo {

void Viewport::previewSurfaceResults(std::span<const Entity> results, const QList<QString>& sourceIds)
{
    if (!transaction.active)
        takeSelectedObjects();
    std::vector<Entity> shown(results.begin(), results.end());
    for (Entity& entity : shown) {
        entity.color = QColor(QStringLiteral("#32B5F1"));
        entity.renderMaterial.clear();
        entity.faceColors.clear();
        entity.renderFaceMaterials.clear();
    }
    transaction.preview([&](std::vector<Entity>& entities) {
        for (const QString& id : sourceIds)
            if (Entity* source = findEntity(entities, id))
                source->visible = false;
        entities.insert(entities.end(), shown.begin(), shown.end());
    });
    toolState->toolStage = 4;
    refreshScene();
    update();
}

} // namespace ruvo
