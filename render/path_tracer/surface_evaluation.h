#pragma once

#include "render/path_tracer/vector_math.h"

namespace varno::render {

// The shading inputs of one hit point.
struct CpuSurface {
    Vec3 albedo;           // linear RGB
    Vec3 geometricNormal;  // facing the incoming ray
    Vec3 shadingNormal;    // on the ray's side
    float dielectric = 1.0f;
    float roughness = 0.5f;  // 0.08 to 1
    float specularF0 = 0.04f;
    float transmission = 0.0f;
    float ior = 1.52f;
    float mirror = 0.0f;
    // The largest coordinate of the hit triangle's corners: how far the
    // computed hit may stray from the surface.
    float offsetScale = 0.0f;
    bool frontFace = false;
};

}  // namespace varno::render
