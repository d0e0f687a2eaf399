#pragma once

#include "model/records/vec3.h"

#include <vector>

namespace ruvo {

struct PolygonMesh;

// Area-weighted unit normal per vertex; zero where the summed face normal
// (twice the area) is 1e-12 or shorter.
std::vector<Vec3> areaWeightedVertexNormals(const PolygonMesh& mesh, const std::vector<Vec3>& positions);

// After the mesh's positions changed (same triangles), turns each authored
// normal by the rotation that carried the surface normal under it.
void carryAuthoredNormals(PolygonMesh& mesh, const std::vector<Vec3>& oldPositions);

} // namespace ruvo
