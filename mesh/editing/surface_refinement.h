#pragma once

#include "mesh/editing/mesh_smoothing.h"
#include "model/records/vec3.h"

namespace ruvo {

struct Entity;
struct PolygonMesh;

// Welds coincident vertices and smooths; with densify, then subdivides
// linearly and smooths again with half the passes (at least 2). Face paint
// follows a subdivision when an entity is given.
void refineMeshSurface(PolygonMesh& mesh, const RefineSurfaceOptions& options, Entity* entity);

// Splits at their midpoints the edges within `radius` of `centre` that are
// longer than a tenth of the radius (at least 0.025 mm); returns the
// triangles added, 0 with the mesh untouched when no edge qualified.
int subdivideMeshLocally(PolygonMesh& mesh, const Vec3& centre, double radius, Entity* entity);

} // namespace ruvo
