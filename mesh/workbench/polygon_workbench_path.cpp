/*
 * Collects points picked on a mesh into a guide path, then sculpts the mesh along it.
 * addGuidePoint stores each pick in the mesh's own coordinates, and commitGuide runs the sculpt on
 * a copy in a task and writes the result back. Both compare the document with guideSnapshot_ and
 * the mesh with guideMeshId_, so a path is valid only for the project, revision and mesh it was
 * begun on.
 */
#include "mesh/workbench/polygon_workbench.h"

#include "mesh/editing/guide_relief.h"
#include "mesh/core/mesh_entity_store.h"
#include "mesh/workbench/mesh_frame.h"
#include "mesh/workbench/polygon_viewport_overlay.h"
#include "model/document/cad_task.h"
#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/widget/viewport.h"

#include <QDoubleSpinBox>

#include <stdexcept>

namespace ruvo {
namespace {

constexpr std::size_t maximumGuidePoints = 128;

} // namespace

void PolygonWorkbench::addGuidePoint(const SurfaceHit& hit)
{
    const Document& document = this->document();
    if (document.revision() != guideSnapshot_.revision || document.data().projectId != guideSnapshot_.projectId
        || hit.id != guideMeshId_ || viewport_.data()->selectedId() != guideMeshId_)
        throw std::runtime_error("Pick the same mesh where the guide began.");
    const Vec3 local = transformPoint(worldTransform(document.data().objects, hit.id).Inverted(), hit.point);
    // The first pick fixes the starting face. A later pick closer than 0.00001 to the previous
    // point is dropped, which keeps zero-length segments out of the path.
    if (guidePath_.points.empty())
        guidePath_.startFace = hit.triangle;
    else if (length(local - guidePath_.points.back()) < 0.00001)
        return;
    // Tested after the duplicate check, so repeating the last point on a full path of 128 returns
    // quietly, while a new point throws.
    if (guidePath_.points.size() >= maximumGuidePoints)
        throw std::runtime_error("Apply this path before adding another.");
    guidePath_.points.push_back(local);
    if (overlay_)
        overlay_->update();
}

void PolygonWorkbench::commitGuide()
{
    if (toolMode_ != 5 || guidePath_.points.size() < 2)
        throw std::runtime_error("Pick at least two positions on the mesh.");
    Entity entity = targetMesh();
    checkEditable(entity.id);
    const Document& document = this->document();
    const ToolSnapshot snapshot = guideSnapshot_;
    if (guideMeshId_ != entity.id || document.revision() != snapshot.revision
        || document.data().projectId != snapshot.projectId)
        throw std::runtime_error("The selected mesh changed. Start a fresh path.");
    // Radius and height are read now rather than at picking time, so changes made in the boxes
    // after the last pick still count.
    GuidePath path = guidePath_;
    path.radius = brushRadiusBox_->value();
    path.height = guideHeightBox_->value();
    const QString label = bilingual("沿線雕刻", "Sculpt along path");
    Entity result = cadTask(this, label, [entity, path]() mutable {
        PolygonMesh mesh = decodePolygonMeshData(entity.geometryData);
        sculptAlongPath(entity, mesh, path, {});
        storeMeshInEntity(entity, mesh);
        return entity;
    });
    // Copied because result is moved from inside the callback.
    const QString id = result.id;
    this->document().edit(
        id,
        [this, snapshot, &result, id](Entity& current) {
            // Repeats the earlier check, since the document or the selection may have changed
            // while the task ran. Throwing here leaves the entity unassigned and the tool running,
            // because stopTool comes after the edit.
            const Document& now = this->document();
            if (now.data().projectId != snapshot.projectId || now.revision() != snapshot.revision
                || !viewport_.data() || viewport_.data()->selectedId() != id)
                throw std::runtime_error("The selected mesh changed before the sculpt was applied.");
            current = std::move(result);
        },
        label);
    stopTool();
    if (host_.refresh)
        host_.refresh();
    syncTarget();
    showStatus(label);
}

} // namespace ruvo
