#pragma once

#include "mesh/core/triangle_tests.h"
#include "mesh/editing/mesh_task_result.h"
#include "model/records/polygon_mesh.h"

#include <QJsonObject>
#include <QString>

#include <gp_Trsf.hxx>

#include <atomic>
#include <optional>
#include <vector>

namespace ruvo {

struct Entity;
struct MeshToolJob;
struct RenderMaterial;

// What one mesh tool run builds up between its common steps.
struct MeshToolRun {
    PolygonMesh mesh;
    std::optional<MeshSphereRegion> region;
    std::vector<bool> protectedVertices; // explicit, one bit per vertex or empty
    std::vector<bool> protectedSet;      // those and the protected region's corners
    QJsonObject details;
    std::optional<PolygonTexture> texture;
};

// The new mesh of "create", "ellipsoid" or "human_base".
PolygonMesh createMesh(const QString& operation, const QJsonObject& arguments);

// "loft_cage" from explicit profile loops or from CAD profiles placed in
// world coordinates; the loft's report becomes `details`.
PolygonMesh loftCage(Entity& entity, const QJsonObject& arguments, const std::vector<Entity>& profiles,
                     QJsonObject& details, const std::atomic<bool>* cancel);

// "set_texture": the image in one slot of a copy of the material.
PolygonTexture setMeshTexture(const Entity& entity, const RenderMaterial& material, const QJsonObject& arguments);

// "deform", "set_vertices", "sculpt" and "sculpt_path" on the working mesh.
void brushOrVertexEdit(const QString& operation, PolygonMesh& mesh, Entity& entity, QJsonObject arguments,
                       const QJsonObject& region, QJsonObject& details);

// "subdivide", "subdivide_region" and "refine_surface".
void subdivisionOperation(const QString& operation, PolygonMesh& mesh, Entity& entity, const QJsonObject& arguments,
                          const std::optional<MeshSphereRegion>& region);

// "subd_creases" (read-only) and "set_subd_creases" by control-vertex indices.
QJsonObject subdCreaseOperation(PolygonMesh& mesh, Entity& entity, const QJsonObject& arguments, bool readOnly,
                                const std::atomic<bool>* cancel);

// "edge_ring" and "loop_cut" on the SubD control cage.
QJsonObject cageRingOperation(PolygonMesh& mesh, Entity& entity, const QJsonObject& arguments, bool edgeRing,
                              const std::atomic<bool>* cancel);

// "inspect_cage" with its arguments read; the mesh and entity are not changed.
QJsonObject inspectCageOperation(const PolygonMesh& mesh, const Entity& entity, const QJsonObject& arguments);

// "branch_cage": a branch or pocket grown from a cage patch, in place.
QJsonObject branchCageOperation(PolygonMesh& mesh, Entity& entity, const QJsonObject& arguments,
                                const std::atomic<bool>* cancel);

// "bridge_cages" from the job's donor and patches.
QJsonObject bridgeCageOperation(PolygonMesh& mesh, Entity& entity, const MeshToolJob& job);

// The frame, bones and requested vertex and triangle pages of a read-only run.
void addInspectionPages(QJsonObject& report, const PolygonMesh& mesh, const gp_Trsf& placement,
                        const QJsonObject& arguments);

} // namespace ruvo
