#pragma once

#include <QJsonObject>

namespace ruvo {

struct Entity;
struct PolygonMesh;

// Moves an unrigged mesh to a multiresolution level from 0 to 3 through
// its saved layers ("multires"): up subdivides smoothly and re-applies the
// saved finer details on top of the coarser edit, down restores the saved
// coarser layer. Level by level in place: callers pass copies.
void setSubdivisionLevel(PolygonMesh& mesh, Entity& entity, int level);

// Replaces the cage of a SubD surface at level 2 or 3 by the cage refined
// once, a level lower, so that the surface stays exactly the same; only
// the entity's "subd" record changes, after every check has passed.
// Returns {"control_count", "subd_level", "cage_topology_id",
// "max_reevaluation_delta_mm"}.
QJsonObject refineSubdCage(const PolygonMesh& mesh, Entity& entity);

} // namespace ruvo
