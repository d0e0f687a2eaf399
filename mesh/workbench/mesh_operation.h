#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>

namespace ruvo {

struct Entity;
struct PolygonMesh;

// Runs a whole-object mesh operation by name on the mesh and its entity, in
// place, and returns its report: "bake_subd" (no arguments) keeps the
// evaluated SubD surface as the plain mesh; "mesh_boolean" rebuilds the
// mesh as the voxel-sampled Boolean with `tool` (same frame) from
// "cell_mm", "boolean_mode", "rebuild_attributes" and "require_connected".
// `cancel` is polled while sampling. Refusals are thrown before anything
// changes.
QJsonObject runMeshOperation(const QString& operation, PolygonMesh& mesh, Entity& entity, const QJsonObject& arguments,
                             const PolygonMesh* tool, const std::function<bool()>& cancel);

} // namespace ruvo
