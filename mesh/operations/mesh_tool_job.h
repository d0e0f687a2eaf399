#pragma once

#include "mesh/editing/mesh_task_result.h"
#include "model/records/entity.h"
#include "model/records/render_material.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <gp_Trsf.hxx>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ruvo {

struct CadTaskProgress;
struct PolygonMesh;

// One patch of a cage bridge: a picked face of the evaluated mesh, or
// explicit control triangles with the cage topology id they were read on.
struct BridgePatch {
    std::vector<std::int32_t> controlTriangles;
    std::int32_t face = 0;
    bool hasFace = false;
    QString topologyId;
};

// Reads "face", "cage_triangles" and "topology_id"; other keys were refused by the caller.
BridgePatch readBridgePatch(const QJsonObject& arguments);

// "cage_triangles": 1 to 512 whole control-triangle indices, empty when absent.
std::vector<std::int32_t> readControlTriangles(const QJsonObject& arguments);

// The classes of the mesh tool's operation names; `known` is false for a
// name of none of them.
struct MeshOperationClass {
    bool known = false;
    bool readOnly = false;
    bool creation = false;
    bool shared = false;
    bool cage = false;
    bool creases = false;
    bool controlQuery = false;
    bool separation = false;
};
MeshOperationClass classifyMeshOperation(const QString& operation);

// Everything one general mesh tool call hands to the background: copies only.
struct MeshToolJob {
    QString operation;
    QJsonObject arguments;
    Entity entity;
    gp_Trsf placement;
    bool readOnly = false;
    bool creation = false;
    bool deepDiagnostics = false;
    bool shared = false;
    QJsonObject region;
    QJsonObject protectRegion;
    QJsonObject protectVertices;
    RenderMaterial material;
    bool controlCage = false;
    bool creases = false;
    QByteArray toolMesh;
    gp_Trsf toolTransform;
    std::shared_ptr<CadTaskProgress> progress;
    bool avoidIntersections = false;
    std::vector<Entity> profiles; // CAD profiles of a loft, placed in world coordinates
    bool bridge = false;
    Entity donor;
    gp_Trsf donorTransform;
    BridgePatch receiverPatch;
    BridgePatch donorPatch;
    std::optional<int> level;
    // Builds an "image_form" part from the new entity, filling the texture
    // when the photo colours it; given by the caller, which knows the photo.
    std::function<PolygonMesh(const Entity&, std::optional<PolygonTexture>&)> imageForm;
};

struct MeshToolResult {
    Entity entity;
    QJsonObject report;
    std::optional<PolygonTexture> texture;
    QJsonObject preview;
    QJsonArray previewImages;
};

// The background executor of a general mesh tool call: runs the operation
// on the job's copies with the common steps around it (local region,
// protection, encoding, stale editing states, summary, diagnostics, change
// report, timings). Throws the agent's message on every refusal.
MeshToolResult runMeshToolJob(MeshToolJob job);

// One bit per vertex from a "protect_vertices" object; empty for an empty object.
std::vector<bool> readProtectedVertices(const QJsonObject& protect, const PolygonMesh& mesh);

} // namespace ruvo
