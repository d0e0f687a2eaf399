#pragma once

#include <QJsonObject>

namespace ruvo {

struct Entity;
struct PolygonMesh;

// Removes duplicate triangles, optionally welds coincident vertices, makes
// the winding consistent in every orientable piece (majority wins) and
// outward on a single closed shell, optionally separates face fans and
// closes holes up to maxHoleMm; face appearance follows the triangles.
// Returns the repair report. Works in place: callers pass copies.
QJsonObject repairPolygonMesh(PolygonMesh& mesh, Entity& entity, bool weld, double maxHoleMm, bool splitNonManifold,
                              bool fillCurvedHoles);

// Gives every further face fan around a vertex a vertex of its own;
// returns the vertices added.
int repairTopology(PolygonMesh& mesh);

} // namespace ruvo
