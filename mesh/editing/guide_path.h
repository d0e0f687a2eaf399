#pragma once

#include "model/records/vec3.h"

#include <vector>

namespace ruvo {

// A relief sculpted along a polyline on the surface: its ordered points in
// the mesh's frame, the triangle it starts on, its radius and signed height.
struct GuidePath {
    std::vector<Vec3> points;
    int startFace = 0;
    double radius = 0.0;
    double height = 0.0;
};

} // namespace ruvo
