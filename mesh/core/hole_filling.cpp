/*
 * Finds the open boundary loops of a mesh and closes those that are small and flat enough. Edges
 * with a triangle on one side only are chained into a successor map, the map is walked loop by
 * loop, and each loop that closes is handed to the ear clipper. The new triangles, and UVs if the
 * mesh has them, are appended; no vertices are added.
 */
#include "mesh/core/hole_filling.h"

#include "geometry/exact/mesh_normals.h"
#include "model/records/polygon_mesh.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>

namespace ruvo {
namespace {

constexpr std::size_t kLongestLoop = 512;

} // namespace

std::vector<MeshTriangle> fillPlanarHole(const PolygonMesh& mesh, const std::vector<std::uint32_t>& loop,
                                         double maxHoleMm, bool allowCurved)
{
    if (loop.size() < 3 || loop.size() > kLongestLoop)
        return {};
    const auto& p = mesh.vertices;
    const Vec3 p0 = p[loop[0]];
    Vec3 sum;
    double diameter = 0.0;
    for (std::size_t i = 0; i < loop.size(); ++i) {
        const std::size_t j = (i + 1) % loop.size();
        // Summing the cross products gives a vector along the loop's mean normal whose length is
        // twice the enclosed area, also for concave loops. Measuring from p0 keeps the numbers
        // small when the mesh lies far from the origin.
        sum += cross(p[loop[i]] - p0, p[loop[j]] - p0);
        for (std::size_t k = i + 1; k < loop.size(); ++k)
            diameter = std::max(diameter, length(p[loop[i]] - p[loop[k]]));
    }
    const double size = length(sum);
    if (diameter > maxHoleMm || size <= 1e-12)
        return {};
    const Vec3 n = sum / size;
    // For a loop 10 mm wide the allowed distance from the plane through p0 is 0.0001 mm, or 0.8 mm
    // with allowCurved; the floor of 1e-7 leaves room for rounding on tiny loops.
    const double tolerance = std::max((allowCurved ? 0.08 : 0.00001) * diameter, 1e-7);
    for (const std::uint32_t v : loop)
        if (std::abs(dot(p[v] - p0, n)) > tolerance)
            return {};

    std::vector<std::uint32_t> w = loop;
    std::vector<MeshTriangle> out;
    out.reserve(loop.size() - 2);
    // Each round cuts off one ear and drops its middle vertex, so a loop of n vertices ends as n -
    // 2 triangles.
    while (w.size() > 3) {
        const std::size_t m = w.size();
        bool found = false;
        for (std::size_t i = 0; i < m && !found; ++i) {
            const std::uint32_t ia = w[(i + m - 1) % m];
            const std::uint32_t ib = w[i];
            const std::uint32_t ic = w[(i + 1) % m];
            const Vec3& a = p[ia];
            const Vec3& b = p[ib];
            const Vec3& c = p[ic];
            // Only a corner that is convex as seen along n can be an ear; reflex and straight
            // corners are passed over.
            if (!(dot(cross(b - a, c - a), n) > 1e-12))
                continue;
            bool blocked = false;
            for (const std::uint32_t iq : w) {
                if (iq == ia || iq == ib || iq == ic)
                    continue;
                const Vec3& q = p[iq];
                // The slightly negative limits also count a vertex lying on the ear's border as
                // inside, so no triangle edge is laid across another loop vertex.
                if (dot(cross(b - a, q - a), n) >= -1e-12 && dot(cross(c - b, q - b), n) >= -1e-12
                    && dot(cross(a - c, q - c), n) >= -1e-12) {
                    blocked = true;
                    break;
                }
            }
            if (blocked)
                continue;
            out.push_back({ia, ib, ic});
            w.erase(w.begin() + static_cast<std::ptrdiff_t>(i));
            found = true;
        }
        // Without an ear the partial result is dropped, so a hole is closed completely or left
        // alone.
        if (!found)
            return {};
    }
    out.push_back({w[0], w[1], w[2]});
    return out;
}

int fillMeshHoles(PolygonMesh& mesh, double maxHoleMm, bool allowCurved)
{
    const MeshEdgeMap edges = buildEdgeMap(mesh);
    std::map<std::uint32_t, std::uint32_t> next;
    std::set<std::uint32_t> branching;
    std::unordered_map<std::uint32_t, int> incoming;
    for (const auto& [key, edge] : edges) {
        (void)key;
        // Edges with triangles on both sides are interior and do not border a hole.
        if (edge.nonManifold || (edge.forward >= 0) == (edge.backward >= 0))
            continue;
        // The loop runs against the triangle beside it.
        const std::uint32_t s = edge.forward >= 0 ? edge.upper : edge.lower;
        const std::uint32_t e = edge.forward >= 0 ? edge.lower : edge.upper;
        // A second outgoing edge means that several boundaries meet at s; the map keeps the first
        // and the walk stops at such a vertex.
        if (!next.try_emplace(s, e).second)
            branching.insert(s);
        ++incoming[e];
    }

    int filled = 0;
    std::set<std::uint32_t> visited;
    for (const auto& [start, first] : next) {
        (void)first;
        if (visited.contains(start))
            continue;
        std::vector<std::uint32_t> loop;
        std::uint32_t c = start;
        while (true) {
            const auto it = next.find(c);
            // The walk gives up at chain ends and at vertices where boundaries meet. Marking its
            // vertices as visited costs no other loop: a vertex with one way in and one way out
            // belongs to a single chain.
            if (it == next.end() || incoming[c] != 1 || branching.contains(c) || visited.contains(c))
                break;
            visited.insert(c);
            loop.push_back(c);
            c = it->second;
            if (c != start)
                continue;
            const std::vector<MeshTriangle> fill = fillPlanarHole(mesh, loop, maxHoleMm, allowCurved);
            if (!fill.empty()) {
                // Tested before the insert, so the limit is never exceeded; holes filled earlier
                // in the call stay in the mesh.
                if (mesh.triangles.size() + fill.size() > maxMeshTriangles)
                    throw std::runtime_error("Hole repair exceeds the triangle budget.");
                mesh.triangles.insert(mesh.triangles.end(), fill.begin(), fill.end());
                if (!mesh.uvs.empty()) {
                    const Vec3 o = mesh.vertices[loop[0]];
                    const Vec3& c0 = mesh.vertices[fill[0][0]];
                    const Vec3& c1 = mesh.vertices[fill[0][1]];
                    const Vec3& c2 = mesh.vertices[fill[0][2]];
                    // The first triangle has area, since it passed the ear test or is the whole
                    // three-vertex loop, so neither division is by zero.
                    const Vec3 u = (c1 - c0) / length(c1 - c0);
                    const Vec3 normal = cross(c1 - c0, c2 - c0);
                    const Vec3 v = cross(normal / length(normal), u);
                    for (const MeshTriangle& t : fill)
                        for (const std::uint32_t corner : t) {
                            const Vec3 d = mesh.vertices[corner] - o;
                            // No corner is further than maxHoleMm from o, so the UVs stay within 0
                            // to 1: with a limit of 10 mm, an offset of 4 mm along u gives 0.7.
                            mesh.uvs.push_back({dot(d, u) * 0.5 / maxHoleMm + 0.5, dot(d, v) * 0.5 / maxHoleMm + 0.5});
                        }
                }
                ++filled;
            }
            break;
        }
    }
    return filled;
}

} // namespace ruvo
