#pragma once

#include "model/records/vec3.h"

#include <cstdint>
#include <vector>

class gp_Lin;

namespace ruvo {

struct DisplayTopology;

struct DisplayRayHit {
    // 1-based exact face number, or ~triangle index for a polygon mesh.
    std::int32_t face = 0;
    Vec3 point;
    double distance = 0.0; // ray parameter, millimetres along a unit ray
};

// Every hit in [0, 1e12), in candidate order (not sorted by distance).
std::vector<DisplayRayHit> displayRayHits(DisplayTopology& topology, const gp_Lin& ray);

// Whether the ray hits the object at a distance from 0 up to `maximum`.
bool displayRayHitWithin(DisplayTopology& topology, const gp_Lin& ray, double maximum);

} // namespace ruvo
