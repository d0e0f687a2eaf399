#pragma once

#include "geometry/exact/display_mesh.h"
#include "model/records/camera_pose.h"
#include "model/records/polygon_mesh.h"
#include "model/records/project_data.h"
#include "unreal_bridge/scene/glb_builder.h"

#include <QJsonObject>
#include <QString>

#include <gp_Trsf.hxx>

#include <QHash>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace ruvo {

struct GlbSceneOptions {
    std::uint32_t updateIndex = 0; // 0 for a full scene, else the update's number
    bool geometry = true;
    bool environment = true;
};

// One primitive's attributes, already in glTF metres and axes.
struct GlbPrimitiveBuffers {
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> texcoords;
};

// What the material side needs of the entity being exported.
struct GlbEntityContext {
    const ProjectData& project;
    const Entity& entity;
    std::map<int, GlbPrimitiveBuffers>& buckets;
    GlbBuilder& builder;
    bool hasUv = false;
    bool solid = false;
    const Mesh& mesh;
    const PolygonMesh& polygonMesh;
    gp_Trsf inversePlacement;

    // The face's triangles into the bucket of its glTF material, made on first use.
    void appendFaceTriangles(int face, std::uint64_t firstVertex, std::uint64_t vertexCount);
};

// The triangles and face ranges of a world-placed entity's exact shape at the
// export's own quality (the 3D view's display meshes are made the same way),
// with the entity they were made from.
struct GlbTessellation {
    Entity entity;
    std::shared_ptr<const Mesh> mesh;
    bool solid = false; // the exact shape is a single solid
};

// By entity id.
using GlbTessellations = QHash<QString, GlbTessellation>;

// What an export may lean on besides the project.
struct GlbExportAids {
    // Taken for an entity whose geometry and placement are those it was made
    // from; any other entity is meshed afresh.
    std::shared_ptr<const GlbTessellations> tessellations;
    // Receives the tessellation of every exact entity written, for the next export.
    GlbTessellations* written = nullptr;
    // Entities written so far of those to write, from the exporting thread.
    std::function<void(std::size_t done, std::size_t total)> progress;
};

// Writes a copy of the project as the render scene GLB; returns the summary
// ("meshes", "triangles", "materials", "textures", "lights", "cameras").
// Throws the user-facing text; the destination changes only on success.
// Entities are meshed on Qt's thread pool; the bytes do not depend on it.
QJsonObject exportRenderSceneGlb(const ProjectData& project, const QString& path, const QString& source,
                                 const std::optional<CameraPose>& activeCamera, GlbSceneOptions options,
                                 const GlbExportAids& aids = {});

// One camera and node per view.
void addGlbCameras(GlbBuilder& builder, const std::vector<SavedView>& views);

// The flat slab a bucket's triangles lie in ("center", "axis", "halfThickness",
// "radius", glTF metres), or an empty object when they are not flat.
QJsonObject fitMirrorPlane(const std::vector<float>& positions);

} // namespace ruvo
