#include "mesh/core/mesh_weld.h"

#include "mesh/core/corner_fans.h"
#include "model/records/polygon_mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace ruvo {
namespace {

using WeldKey = std::array<double, 6>;

WeldKey weldKey(const PolygonMesh& mesh, std::size_t v)
{
    const Vec3& p = mesh.vertices[v];
    const Vec3 n = mesh.normals.empty() ? Vec3{} : mesh.normals[v];
    return {p.x, p.y, p.z, n.x, n.y, n.z};
}

// New index per old vertex: first occurrences of a key in index order get
// the next number. A sort by (key, index) gives the same numbering as an
// ordered map from key to first index, with one allocation.
std::vector<std::uint32_t> weldMap(const PolygonMesh& mesh, std::vector<std::uint32_t>& kept)
{
    const std::size_t count = mesh.vertices.size();
    std::vector<std::uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&mesh](std::uint32_t a, std::uint32_t b) {
        const WeldKey ka = weldKey(mesh, a);
        const WeldKey kb = weldKey(mesh, b);
        if (ka < kb)
            return true;
        if (kb < ka)
            return false;
        return a < b;
    });
    std::vector<std::uint32_t> first(count);
    for (std::size_t i = 0; i < count; ++i) {
        const bool sameAsPrevious = i > 0 && !(weldKey(mesh, order[i - 1]) < weldKey(mesh, order[i]));
        first[order[i]] = sameAsPrevious ? first[order[i - 1]] : order[i];
    }
    std::vector<std::uint32_t> map(count);
    for (std::size_t v = 0; v < count; ++v) {
        if (first[v] == v) {
            map[v] = static_cast<std::uint32_t>(kept.size());
            kept.push_back(static_cast<std::uint32_t>(v));
        } else {
            map[v] = map[first[v]];
        }
    }
    return map;
}

bool cleanTriangles(const PolygonMesh& candidate)
{
    std::vector<std::array<std::uint32_t, 3>> sorted;
    sorted.reserve(candidate.triangles.size());
    for (const auto& t : candidate.triangles) {
        if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2])
            return false;
        auto s = t;
        std::sort(s.begin(), s.end());
        sorted.push_back(s);
    }
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
}

} // namespace

bool weldMeshVertices(PolygonMesh& mesh)
{
    if (mesh.rig)
        return false;
    const std::size_t count = mesh.vertices.size();
    if (!mesh.normals.empty() && mesh.normals.size() != count)
        return false;
    for (const auto& t : mesh.triangles)
        for (std::uint32_t v : t)
            if (v >= count)
                return false;
    // A NaN key has no place in the exact order; such a mesh fails validation anyway.
    for (std::size_t v = 0; v < count; ++v)
        for (double d : weldKey(mesh, v))
            if (std::isnan(d))
                return false;

    std::vector<std::uint32_t> kept;
    const std::vector<std::uint32_t> map = weldMap(mesh, kept);
    if (kept.size() == count)
        return false;

    PolygonMesh candidate;
    candidate.vertices.reserve(kept.size());
    for (std::uint32_t v : kept)
        candidate.vertices.push_back(mesh.vertices[v]);
    if (!mesh.normals.empty()) {
        candidate.normals.reserve(kept.size());
        for (std::uint32_t v : kept)
            candidate.normals.push_back(mesh.normals[v]);
    }
    candidate.triangles = mesh.triangles;
    for (auto& t : candidate.triangles)
        for (std::uint32_t& v : t)
            v = map[v];
    candidate.uvs = mesh.uvs;

    if (!cleanTriangles(candidate))
        return false;
    const MeshEdgeMap edges = buildEdgeMap(candidate);
    for (const auto& [key, edge] : edges) {
        (void)key;
        if (edge.nonManifold)
            return false;
    }
    if (hasPinchedFans(candidate, edges))
        return false;
    mesh = std::move(candidate);
    return true;
}

} // namespace ruvo
