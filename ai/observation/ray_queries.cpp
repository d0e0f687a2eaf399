/*
 * Finds the nearest triangle a ray meets by walking the scene's bounds tree. nearestSceneHit sets
 * up a RayQuery that refers to its own local best and hit, so the recursion narrows both in place
 * although the query is const. Each closer hit lowers best, and boxes and triangles beyond it are
 * then skipped.
 */
#include "ai/observation/ray_queries.h"

#include "mesh/core/triangle_tests.h"

#include <cmath>
#include <limits>

namespace ruvo {

Vec3 inverseDirection(const Vec3& direction)
{
    // A component of 0.5 gives 2, and 0 gives 0 rather than infinity, which would become NaN once
    // multiplied by a zero offset.
    auto inverse = [](double c) { return std::abs(c) > 1e-15 ? 1.0 / c : 0.0; };
    return {inverse(direction.x), inverse(direction.y), inverse(direction.z)};
}

double rayBoxEntry(const Vec3& origin, const Vec3& inverse, double tMin, double tMax, const Bounds& box)
{
    return rayBoxEntry(MeshRay{origin, {}, inverse, tMin, tMax}, box);
}

void intersectSceneTriangle(const RayQuery& query, std::int32_t k)
{
    const model_observation::SceneTriangle& tri = query.scene.triangles[static_cast<std::size_t>(k)];
    const std::optional<RayTriangleCrossing> crossing = crossRayTriangle(query.origin, query.direction, tri.a, tri.b, tri.c);
    if (!crossing || crossing->t < query.minimum || crossing->t > query.best)
        return;
    const auto [t, u, v] = *crossing;
    // Equal distances keep the lower triangle index, whatever the visiting order. With no hit yet,
    // a crossing exactly at the far limit is accepted.
    if (t == query.best && query.hit.triangle >= 0 && query.hit.triangle <= k)
        return;
    query.best = t;
    query.hit = {t, u, v, k};
}

void closestRayHit(const RayQuery& query, std::int32_t index, double entry)
{
    // Strictly greater, since a box entered exactly at best may still hold a lower triangle at
    // that distance.
    if (entry > query.best)
        return;
    const BoundsTree& tree = query.scene.tree;
    const BoundsTree::Node& node = tree.nodes[static_cast<std::size_t>(index)];
    if (node.left < 0) {
        for (std::int32_t i = node.first; i < node.first + node.count; ++i)
            intersectSceneTriangle(query, tree.items[static_cast<std::size_t>(i)]);
        return;
    }
    const double left =
        rayBoxEntry(query.origin, query.inverse, query.minimum, query.best, tree.nodes[static_cast<std::size_t>(node.left)].box);
    const double right = rayBoxEntry(query.origin, query.inverse, query.minimum, query.best,
                                     tree.nodes[static_cast<std::size_t>(node.right)].box);
    const bool rightFirst = right < left;
    const std::int32_t first = rightFirst ? node.right : node.left;
    const std::int32_t second = rightFirst ? node.left : node.right;
    closestRayHit(query, first, rightFirst ? right : left);
    const double secondEntry = rightFirst ? left : right;
    // The first child may have lowered best: with entries 3 and 5 and a hit found at 4, the second
    // is skipped.
    if (secondEntry > query.best)
        return;
    closestRayHit(query, second, secondEntry);
}

RayHit nearestSceneHit(const model_observation::Scene& scene, const Vec3& origin, const Vec3& direction,
                       double minimum, double maximum)
{
    RayHit hit;
    hit.t = maximum;
    if (scene.tree.nodes.empty())
        return hit;
    double best = maximum;
    const RayQuery query{scene, origin, direction, inverseDirection(direction), minimum, best, hit};
    closestRayHit(query, 0, rayBoxEntry(origin, query.inverse, minimum, best, scene.tree.nodes.front().box));
    return hit;
}

} // namespace ruvo
