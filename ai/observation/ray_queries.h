#pragma once

#include "ai/observation/observation_scene.h"

#include <cstdint>

namespace ruvo {

// The nearest triangle a ray meets: distance t in multiples of the direction,
// barycentric weights u, v of corners b and c, the triangle (-1: none).
struct RayHit {
    double t = 0.0;
    double u = 0.0;
    double v = 0.0;
    std::int32_t triangle = -1;
};

// One nearest-hit search over a scene's tree. `inverse` holds 1 / component,
// or 0 on an axis the ray runs parallel to; `best` starts at the far limit.
struct RayQuery {
    const model_observation::Scene& scene;
    Vec3 origin;
    Vec3 direction;
    Vec3 inverse;
    double minimum = 0.0;
    double& best;
    RayHit& hit;
};

// 1 / component, or 0 when its magnitude is at most 1e-15.
Vec3 inverseDirection(const Vec3& direction);

// Slab test: the distance at which the ray enters the box within [tMin, tMax]
// (at least tMin), +infinity on a miss.
double rayBoxEntry(const Vec3& origin, const Vec3& inverse, double tMin, double tMax, const Bounds& box);

// Nearest-first descent from `node`, whose entry distance is `entry`; narrows
// best and hit. Among hits at one distance the lowest triangle wins.
void closestRayHit(const RayQuery& query, std::int32_t node, double entry);

// Moller-Trumbore test of one triangle against the query.
void intersectSceneTriangle(const RayQuery& query, std::int32_t triangle);

// The whole search from the root: the nearest hit within [minimum, maximum],
// `triangle` -1 when there is none.
RayHit nearestSceneHit(const model_observation::Scene& scene, const Vec3& origin, const Vec3& direction,
                       double minimum, double maximum);

} // namespace ruvo
