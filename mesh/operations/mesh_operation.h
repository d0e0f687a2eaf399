#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>
#include <vector>

namespace ruvo {

struct Entity;
struct PolygonMesh;

// Whether the runner below carries out the named operation (exact,
// case-sensitive names).
bool isSharedMeshOperation(const QString& operation);

// The one runner of the named whole-mesh operations, shared by the polygon
// workbench and the MCP mesh tool. Works on the mesh and its entity in
// place and returns the operation's report; the caller encodes the mesh.
// `region` is a region selector (empty for none), `tool` the second operand
// of "mesh_boolean" in the mesh's frame, `cancel` is polled by the long
// steps and `protectedVertices` (one bit per vertex, or empty) names
// vertices the operation must leave in place. Refusals are thrown before
// anything changes; callers pass copies.
QJsonObject runMeshOperation(const QString& operation, PolygonMesh& mesh, Entity& entity, const QJsonObject& arguments,
                             const QJsonObject& region, const PolygonMesh* tool, const std::function<bool()>& cancel,
                             const std::vector<bool>& protectedVertices);

} // namespace ruvo
