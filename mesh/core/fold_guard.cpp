/*
 * Checks a proposed vertex motion triangle by triangle and retreats the corners of those that
 * would flip or collapse. A pass first collects the corners of failing triangles and only then
 * moves them towards their previous positions; the next pass tests again, because a moved corner
 * also changes the neighbouring triangles.
 */
#include "mesh/core/fold_guard.h"

#include <algorithm>

namespace ruvo {
namespace {

constexpr int kPasses = 10;
constexpr int kHalvingPasses = 6;

// The smallest value on [0, 1] of N0 . n(t) while the corners move on
// straight lines, n(t) the unnormalised normal, against the pass threshold.
bool keepsOrientation(const MeshTriangle& t, const std::vector<Vec3>& reference, const std::vector<Vec3>& previous,
                      const std::vector<Vec3>& current)
{
    const std::uint32_t a = t[0];
    const std::uint32_t b = t[1];
    const std::uint32_t c = t[2];
    // An unmoved triangle passes even if it was bad before the motion, so retreating further is
    // never asked of it.
    if (current[a] == previous[a] && current[b] == previous[b] && current[c] == previous[c])
        return true;
    const Vec3 n0 = cross(reference[b] - reference[a], reference[c] - reference[a]);
    const Vec3 e1 = previous[b] - previous[a];
    const Vec3 e2 = previous[c] - previous[a];
    const Vec3 d1 = (current[b] - current[a]) - e1;
    const Vec3 d2 = (current[c] - current[a]) - e2;
    // With edges e1 + t * d1 and e2 + t * d2 the tested value is c0 + c1 * t + c2 * t * t.
    const double c0 = dot(n0, cross(e1, e2));
    const double c1 = dot(n0, cross(e1, d2) + cross(d1, e2));
    const double c2 = dot(n0, cross(d1, d2));
    double lowest = std::min(c0, c0 + c1 + c2);
    // Only an upward parabola that turns inside (0, 1) dips below both ends: c0 = 1, c1 = -4, c2 =
    // 4 gives 1 at either end but 0 at t = 0.5.
    if (c2 > 0.0 && c1 < 0.0 && 2.0 * c2 > -c1)
        lowest = std::min(lowest, c0 - c1 * c1 / (4.0 * c2));
    const double size = length(n0);
    // A reference triangle without area makes both sides zero, so it fails as soon as a corner
    // moves.
    return lowest > std::max(1e-12 * size, 0.005 * size * size);
}

void flag(std::vector<bool>& limited, std::size_t count, std::size_t vertex)
{
    if (limited.empty())
        limited.assign(count, false);
    limited[vertex] = true;
}

} // namespace

void limitTriangleFlips(const std::vector<MeshTriangle>& triangles, const std::vector<Vec3>& reference,
                        const std::vector<Vec3>& previous, std::vector<Vec3>& current, std::vector<bool>& limited)
{
    const std::size_t count = current.size();
    std::vector<char> marked(count, 0);
    std::vector<std::uint32_t> marks;
    for (int pass = 1; pass <= kPasses; ++pass) {
        marks.clear();
        for (const MeshTriangle& t : triangles) {
            if (keepsOrientation(t, reference, previous, current))
                continue;
            for (const std::uint32_t v : t) {
                if (!marked[v]) {
                    marked[v] = 1;
                    marks.push_back(v);
                }
            }
        }
        if (marks.empty())
            return;
        for (const std::uint32_t v : marks) {
            marked[v] = 0;
            if (current[v] == previous[v])
                continue;
            flag(limited, count, v);
            current[v] = pass <= kHalvingPasses ? previous[v] + 0.5 * (current[v] - previous[v]) : previous[v];
        }
    }
    // Reached only when the tenth pass still found failing triangles.
    for (std::size_t v = 0; v < count; ++v) {
        if (current[v] != previous[v]) {
            flag(limited, count, v);
            current[v] = previous[v];
        }
    }
}

} // namespace ruvo
