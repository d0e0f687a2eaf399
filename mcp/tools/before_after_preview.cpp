/*
 * Renders an entity as gray PNGs, before and after a change, so that the two can be compared
 * directly. Each state becomes a scene of its own, the bounds of both are merged, and a single
 * camera frame made from the merged scene draws them. Without an earlier state there is just the
 * "after" image.
 */
#include "mcp/tools/before_after_preview.h"

#include "ai/observation/observation_scene.h"
#include "ai/observation/view_frame.h"
#include "mcp/observation/observation_camera.h"
#include "mcp/observation/observation_render.h"
#include "mcp/tools/tool_replies.h"
#include "model/document/cad_task.h"
#include "model/records/project_data.h"
#include "model/records/scene_hierarchy.h"

#include <QElapsedTimer>

#include <algorithm>

namespace ruvo {

namespace {

// The entity alone, detached from its groups and placed by `placement`.
model_observation::Scene entityObservationScene(Entity entity, const gp_Trsf& placement, const CadTaskProgress& progress)
{
    // The temporary project holds this entity alone, so a parent id would point at nothing. The
    // entity is a by-value copy; the caller's stays grouped and hidden as it was.
    entity.parentId.clear();
    entity.visible = true;
    setLocalTransform(entity, placement);
    ProjectData project;
    project.objects.push_back(entity);
    // The gray image draws only edges that bound no surface, so surface edges are left out.
    model_observation::SceneOptions options;
    options.normals = true;
    options.triangleBudget = 1'500'000;
    return model_observation::buildScene(project, {}, QString(), false, progress.cancelled, options);
}

// Grows into to the box around both: x from 0 to 10 widened by -5 to 8 becomes -5 to 10.
void widen(Bounds& into, const Bounds& other)
{
    into.min = {std::min(into.min.x, other.min.x), std::min(into.min.y, other.min.y), std::min(into.min.z, other.min.z)};
    into.max = {std::max(into.max.x, other.max.x), std::max(into.max.y, other.max.y), std::max(into.max.z, other.max.z)};
}

} // namespace

std::pair<QJsonObject, QJsonArray> renderBeforeAfterPreview(const NamedView& view, const std::optional<Entity>& before,
                                                            const Entity& after, const gp_Trsf& placement,
                                                            const std::shared_ptr<CadTaskProgress>& progress)
{
    QElapsedTimer clock;
    clock.start();
    model_observation::Scene afterScene = entityObservationScene(after, placement, *progress);
    std::optional<model_observation::Scene> beforeScene;
    if (before) {
        beforeScene = entityObservationScene(*before, placement, *progress);
        // Must come before viewFrame, which sees afterScene alone. If a cut shortens a part from
        // 100 to 60, the merged box still spans 100 and the earlier shape fits in the picture.
        widen(afterScene.bounds, beforeScene->bounds);
        widen(afterScene.focusBounds, beforeScene->focusBounds);
        beforeScene->bounds = afterScene.bounds;
    }
    // Both images share this frame, so a difference between them comes from the shape and not from
    // a moved camera.
    const model_observation::ViewFrame frame = model_observation::viewFrame(
        afterScene, 480, 360, view.yawDeg, view.pitchDeg, view.usePerspective, 42.0, 0.0, 0.0, std::nullopt);
    QJsonArray order;
    QJsonArray images;
    if (beforeScene) {
        // images and order are appended in step: entry i of image_order names image i.
        images.append(encodeObservationPng(renderObservationImage(*beforeScene, frame, ObservationImageMode::Gray, *progress)));
        order.append("before");
    }
    images.append(encodeObservationPng(renderObservationImage(afterScene, frame, ObservationImageMode::Gray, *progress)));
    order.append("after");
    // The clock is read here, after rendering and encoding, so elapsed_ms covers the scene
    // building and all images.
    const QJsonObject preview{
        {"view", view.name},
        {"camera", observationCameraJson(frame)},
        {"image_order", order},
        {"elapsed_ms", static_cast<qint64>(clock.elapsed())},
    };
    return {preview, images};
}

} // namespace ruvo
