#pragma once

#include "render/path_tracer/surface_evaluation.h"
#include "render/path_tracer/vector_math.h"

namespace varno::render {

// How far a ray leaving a hit starts off the surface, per unit of the larger
// of the hit's and its triangle's coordinates: the hit test's rounding grows
// with both, and a shadow ray that starts inside it meets its own triangle.
inline constexpr float kSurfaceOffsetPerUnit = 1.0e-6f;
float surfaceOffset(Vec3 p, const CpuSurface& surface);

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
