#pragma once

#include "geometry/exact/display_mesh.h"
#include "model/records/camera_pose.h"
#include "model/records/polygon_mesh.h"
#include "model/records/project_data.h"
#include "model/records/render_material.h"
#include "unreal_bridge/scene/glb_builder.h"

#include <QColor>
#include <QHash>
#include <QJsonObject>
#include <QString>

#include <gp_Trsf.hxx>

#include <cstddef>
#include <cstdint>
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

// What the material side reads of the entity being exported: its display
// mesh, the decoded polygon mesh (empty unless it is one), whether that
// carries a texture coordinate per triangle corner, and the inverse of the
// entity's own placement for projected coordinates.
struct GlbMeshSource {
    const Mesh& mesh;
    const PolygonMesh& polygonMesh;
    bool hasUv = false;
    gp_Trsf inversePlacement;
};

// The glTF material a face asks for, before it has an index: the key the
// builder keeps it under and what it is made of.
struct GlbMaterialChoice {
    QString key;
    const RenderMaterial* material = nullptr; // null for a plain colour
    QColor colour;
    bool closedGlass = false;
};

// The material of the entity's face (face 0 for a mesh without face ranges).
GlbMaterialChoice glbFaceMaterial(const ProjectData& project, const Entity& entity, int face, bool hasUv, bool solid);

// The choice's index in the builder, made with its textures on first use.
int glbMaterialIndex(GlbBuilder& builder, const ProjectData& project, const GlbMaterialChoice& choice, bool hasUv);

// The vertices [first, first + count) of the mesh appended to `bucket`, in
// glTF metres and axes, with their texture coordinates for the choice.
void appendGlbVertices(GlbPrimitiveBuffers& bucket, const GlbMeshSource& source, std::uint64_t first, std::uint64_t count,
                       const GlbMaterialChoice& choice);

// The triangles and face ranges of a world-placed entity's exact shape as an
// export meshed it, with the entity they were made from.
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
