#pragma once

#include "model/records/polygon_mesh.h"

namespace ruvo {

// Closed, outward-wound ellipsoid about the local origin: a vertex at each
// pole and rings - 1 rings of `segments` vertices between. Segments 8-128
// and divisible by four, rings 4-128 and even, radii positive; throws
// std::runtime_error otherwise.
PolygonMesh makeEllipsoidMesh(const Vec3& radii, int segments, int rings);

} // namespace ruvo
