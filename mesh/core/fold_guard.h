#pragma once

#include "mesh/core/triangle_tests.h"

#include <vector>

namespace ruvo {

// Pulls back the vertices of every triangle that the motion from `previous`
// to `current` would turn against its orientation in `reference` (anywhere
// along the straight path) or squeeze below 0.5 % of its reference area:
// half-way in passes 1 to 6, fully in 7 to 10; after ten failing passes the
// whole motion is withdrawn. Sets (never clears) the limited flag of every
// vertex it pulled back; an empty flag list is sized on first use.
void limitTriangleFlips(const std::vector<MeshTriangle>& triangles, const std::vector<Vec3>& reference,
                        const std::vector<Vec3>& previous, std::vector<Vec3>& current, std::vector<bool>& limited);

} // namespace ruvo
