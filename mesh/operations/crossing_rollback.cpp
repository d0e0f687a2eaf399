/*
 * Finds triangles that cross after an edit and shortens the moves of their vertices until no
 * crossing can be improved further. Each round builds a bounds tree over the current positions,
 * tests candidate triangles against it in parallel and gathers the vertices of the crossing pairs.
 * Those vertices step back toward their earlier place, and the triangles around them become the
 * candidates of the next round. The exact pair test sits apart from this loop and depends on how
 * many corners two triangles share.
 */
#include "mesh/operations/crossing_rollback.h"

#include "mesh/core/leaf_walk.h"
#include "mesh/core/triangle_tests.h"
#include "model/document/parallel_chunks.h"
#include "model/records/polygon_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace ruvo {

namespace {

// A caught vertex keeps 1/2, 1/4 and so on down to 1/128 of its move; the eighth time it returns
// exactly to its previous place.
constexpr int kRounds = 8;
// Below this distance a vertex counts as lying in another triangle's plane.
constexpr double kPlaneTolerance = 1e-7;

std::array<Vec3, 3> corners(const std::vector<Vec3>& p, const MeshTriangle& t)
{
    return {p[t[0]], p[t[1]], p[t[2]]};
}

// Treats the segment as a triangle with a repeated corner, so the one contact test serves both
// shapes.
bool segmentTouches(const Vec3& a, const Vec3& b, const std::array<Vec3, 3>& triangle)
{
    return trianglesTouch({a, b, b}, triangle);
}

// Whether two triangles of one mesh meet anywhere but where they share
// corners: apart, any contact; at one corner, the far edge of either
// reaching into the other; along an edge, one folded flat onto the other.
bool trianglesCross(const std::vector<Vec3>& p, const MeshTriangle& s, const MeshTriangle& t)
{
    int shared = 0;
    // For each corner of s, its position in t, or -1 when it is not shared.
    std::array<int, 3> inT{-1, -1, -1};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (s[i] == t[j]) {
                inT[i] = j;
                ++shared;
            }
    if (shared == 0)
        return trianglesTouch(corners(p, s), corners(p, t));
    // Two triangles on the same three vertices cover each other completely.
    if (shared == 3)
        return true;
    if (shared == 1) {
        const int i = static_cast<int>(std::find_if(inT.begin(), inT.end(), [](int k) { return k >= 0; }) - inT.begin());
        // The far edges follow from the shared corner. If corner 1 of s is corner 2 of t, they
        // join corners 2 and 0 of s, and 0 and 1 of t.
        const int j = inT[static_cast<std::size_t>(i)];
        const Vec3& s1 = p[s[(i + 1) % 3]];
        const Vec3& s2 = p[s[(i + 2) % 3]];
        const Vec3& t1 = p[t[(j + 1) % 3]];
        const Vec3& t2 = p[t[(j + 2) % 3]];
        return segmentTouches(s1, s2, corners(p, t)) || segmentTouches(t1, t2, corners(p, s));
    }
    // Shared edge a-b; c and d are the corners off it.
    const int i = static_cast<int>(std::find(inT.begin(), inT.end(), -1) - inT.begin());
    const Vec3& c = p[s[static_cast<std::size_t>(i)]];
    const Vec3& a = p[s[(i + 1) % 3]];
    const Vec3& b = p[s[(i + 2) % 3]];
    std::uint32_t dIndex = t[0];
    for (const std::uint32_t v : t)
        if (v != s[(i + 1) % 3] && v != s[(i + 2) % 3])
            dIndex = v;
    const Vec3& d = p[dIndex];
    const Vec3 n = cross(b - a, c - a);
    const double area = length(n);
    // Without an area there is no plane to measure against, so the pair counts as crossing.
    if (area == 0.0)
        return true;
    // The length of n cancels out, leaving the distance of d from the plane. Off the plane,
    // triangles on a common edge meet only along it.
    if (std::abs(dot(d - a, n)) / area > kPlaneTolerance)
        return false;
    // In one plane: folded when c and d lie on the same side of the edge.
    return dot(cross(b - a, d - a), n) > 0.0;
}

} // namespace

std::size_t rollBackCrossings(PolygonMesh& mesh, const std::vector<Vec3>& previous)
{
    // Positions are paired by index, so both lists must match in length.
    if (previous.size() != mesh.vertices.size())
        throw std::logic_error("rollBackCrossings needs a previous placement of every vertex");
    const std::vector<Vec3> moved = mesh.vertices;
    const std::size_t triangleCount = mesh.triangles.size();
    // Triangles around each vertex, used to pick the next round's candidates.
    std::vector<std::vector<std::uint32_t>> around(mesh.vertices.size());
    for (std::uint32_t t = 0; t < triangleCount; ++t)
        for (const std::uint32_t v : mesh.triangles[t])
            around[v].push_back(t);

    std::vector<std::uint8_t> level(mesh.vertices.size(), 0);
    // The first round tests every triangle.
    std::vector<std::uint8_t> candidate(triangleCount, 1);
    std::vector<std::uint32_t> candidates(triangleCount);
    for (std::uint32_t t = 0; t < triangleCount; ++t)
        candidates[t] = t;
    std::size_t takenBack = 0;
    BoundsTree tree;
    for (;;) {
        // Rebuilt in each round, since the vertices have moved. It covers all triangles, as a
        // candidate may run into one that did not move.
        const std::vector<Bounds> boxes = paddedTriangleBounds(mesh.vertices, mesh.triangles);
        tree.build(boxes);
        std::vector<std::uint32_t> caught;
        std::mutex joining;
        forEachChunk(candidates.size(), 2048, [&](std::size_t begin, std::size_t end) {
            std::vector<std::int32_t> stack;
            // Each chunk collects privately and takes the lock once, to join its finds.
            std::vector<std::uint32_t> found;
            for (std::size_t k = begin; k < end; ++k) {
                const std::uint32_t c = candidates[k];
                const MeshTriangle& tc = mesh.triangles[c];
                forEachLeafItem(tree, boxes[c], stack, [&](std::int32_t item) {
                    const auto a = static_cast<std::uint32_t>(item);
                    // Each pair once: from its lower triangle when both are candidates.
                    if (a == c || (candidate[a] && a < c) || !boxes[c].intersects(boxes[a]))
                        return;
                    if (!trianglesCross(mesh.vertices, tc, mesh.triangles[a]))
                        return;
                    found.insert(found.end(), tc.begin(), tc.end());
                    found.insert(found.end(), mesh.triangles[a].begin(), mesh.triangles[a].end());
                });
            }
            const std::lock_guard lock(joining);
            caught.insert(caught.end(), found.begin(), found.end());
        });
        // Sorting and removing duplicates makes the result independent of the order in which
        // chunks finish, and lowers each vertex only once per round.
        std::sort(caught.begin(), caught.end());
        caught.erase(std::unique(caught.begin(), caught.end()), caught.end());
        // A vertex already back where it was can go no further.
        std::erase_if(caught, [&](std::uint32_t v) { return level[v] >= kRounds; });
        // Every further round raises the level of at least one vertex, and no level passes eight,
        // so the loop ends.
        if (caught.empty())
            return takenBack;
        std::fill(candidate.begin(), candidate.end(), 0);
        candidates.clear();
        for (const std::uint32_t v : caught) {
            if (level[v]++ == 0)
                ++takenBack;
            // Always computed from the full move rather than from the current place, so at level 3
            // exactly 1/8 of it remains.
            mesh.vertices[v] = level[v] >= kRounds
                ? previous[v]
                : previous[v] + std::ldexp(1.0, -level[v]) * (moved[v] - previous[v]);
            // Pairs in which no vertex moved were already tested, so only triangles around moved
            // vertices need another look.
            for (const std::uint32_t t : around[v])
                if (!candidate[t]) {
                    candidate[t] = 1;
                    candidates.push_back(t);
                }
        }
    }
}

} // namespace ruvo
