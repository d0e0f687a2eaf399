#pragma once

#include "mesh/core/triangle_tests.h"

#include <vector>

namespace ruvo {

// Closes every simple boundary loop of 3-512 vertices no wider than
// maxHoleMm and flat within 0.001 % of its width (8 % with allowCurved) by
// ear clipping, wound like its neighbours, with planar UVs when the mesh
// has UVs. Returns the holes filled; loops that do not qualify stay open.
// Throws "Hole repair exceeds the triangle budget." at the triangle limit.
int fillMeshHoles(PolygonMesh& mesh, double maxHoleMm, bool allowCurved);

// The triangles that close one loop (in loop order), or none when it does
// not qualify or cannot be clipped.
std::vector<MeshTriangle> fillPlanarHole(const PolygonMesh& mesh, const std::vector<std::uint32_t>& loop,
                                         double maxHoleMm, bool allowCurved);

} // namespace ruvo
