#pragma once

#include "model/records/polygon_mesh.h"

#include <gp_Mat.hxx>

namespace ruvo {

struct Entity;

// Applies a linear map to a mesh entity's mesh and writes the new blob; a
// SubD surface carries its record along, so its cage stays editable: the
// cage is mapped too and the hash refreshed, and under a mirror (which turns
// every triangle) the surface is evaluated again from the mirrored cage.
// A mirrored surface painted apart from its cage, or with its own mask or
// face sets, keeps the plain mirror and its record goes stale as before.
// Returns the entity's new mesh; throws before changing anything.
PolygonMesh transformMeshEntity(Entity& entity, const gp_Mat& linear);

} // namespace ruvo
