// The objects worth drawing while walking: frustum culling plus a coarse
// software occlusion test against simple box-like objects (walls).
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_walk_state.h"

#include "model/document/document.h"
#include "model/records/scoped_timer.h"
#include "viewport/presentation/occluder_grid.h"
#include "viewport/presentation/presentation_resources.h"

namespace ruvo {

// Works in two passes: the first collects candidates and draws the occluders into the grid, the
// second tests candidates against the finished grid, so object order does not matter. The returned
// pointers refer into sceneRenderer.objects and hold only while that list is unchanged.
std::vector<const DisplayObject*> Viewport::walkVisibility()
{
    ScopedTimer timer("walk_visibility");
    const QMatrix4x4& viewProjection = cameraState->viewProjectionMatrix;
    const auto& materials = document->data().renderMaterials;
    OccluderGrid grid;
    std::vector<const DisplayObject*> listed;
    std::vector<bool> alwaysKept;
    for (const DisplayObject& object : sceneRenderer.objects) {
        if (object.hidden || object.guide || object.infiniteGuide || object.mesh.vertices.empty())
            continue;
        // An opened door no longer stands where its stored bounds say, and an object without
        // topology has no bounds to test, so both skip culling.
        if (walkState->walkDoors.contains(object.id) || !object.topology) {
            listed.push_back(&object);
            alwaysKept.push_back(true);
            continue;
        }
        if (!object.intersectsFrustum(viewProjection))
            continue;
        listed.push_back(&object);
        alwaysKept.push_back(false);
        // Objects that may be seen through, or that carry materials per face, stay listed but must
        // not hide others. The vertex limit of 144, or 48 triangles, keeps the occluders cheap; a
        // plain box needs 36.
        const auto material = materials.constFind(object.renderMaterial);
        const bool optical = material != materials.cend() && (material->mirror || material->transmission > 0.0);
        if (!object.renderFaceMaterials.isEmpty() || object.mesh.vertices.size() > 144 || optical)
            continue;
        for (const MeshRange& range : object.mesh.faceRanges) {
            // Six vertices are two triangles, the form of a simple four-sided face. Other faces
            // are left out, which can only make the object hide less.
            if (range.count != 6 || range.first + range.count > object.mesh.vertices.size())
                continue;
            std::array<QVector3D, 6> face;
            for (std::size_t i = 0; i < 6; ++i) {
                const auto& position = object.mesh.vertices[range.first + i].position;
                face[i] = QVector3D(position[0], position[1], position[2]);
            }
            rasterizeOccluder(grid, face, viewProjection);
        }
    }
    std::vector<const DisplayObject*> visible;
    visible.reserve(listed.size());
    // The alwaysKept test must come first, because those entries can have a null topology.
    for (std::size_t i = 0; i < listed.size(); ++i)
        if (alwaysKept[i] || !occludedByGrid(grid, listed[i]->topology->bounds, viewProjection))
            visible.push_back(listed[i]);
    countPresentation("walk_occluded", static_cast<double>(listed.size() - visible.size()));
    countPresentation("walk_visible", static_cast<double>(visible.size()));
    return visible;
}

} // namespace ruvo
