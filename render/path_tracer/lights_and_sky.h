#pragma once

#include "render/path_tracer/vector_math.h"

namespace varno::render {

// A direction at angle acos(cosTheta) from `axis`, turned by phi about it.
Vec3 coneDirection(Vec3 axis, float cosTheta, float phi);

// The Henyey-Greenstein phase function of fog.
float henyeyGreenstein(float g, float cosAngle);

// Light from one local light chosen at a shading point, and the direction
// towards the point of the light that was aimed at.
struct LocalLightSample {
    Vec3 radiance;
    Vec3 direction;
};

}  // namespace varno::render
