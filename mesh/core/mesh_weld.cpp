#include "mesh/core/mesh_weld.h"

#include "mesh/core/corner_fans.h"
#include "mesh/core/mesh_parts.h"
#include "model/records/polygon_mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace ruvo {
namespace {

using WeldKey = std::array<double, 6>;

// Checks and hashes run in parts on worker threads: each answer is per item.
constexpr std::size_t partSize = std::size_t{1} << 16;

// Whether bad(i) holds for any i in [0, size).
template <class Bad>
bool anyInParts(std::size_t size, Bad bad)
{
    std::vector<char> found(meshPartCount(size, partSize), 0);
    forEachMeshPart(size, partSize, [&](std::size_t part, std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end && !found[part]; ++i)
            found[part] = bad(i) ? 1 : 0;
    });
    return std::find(found.begin(), found.end(), 1) != found.end();
}

WeldKey weldKey(const PolygonMesh& mesh, std::size_t v)
{
    const Vec3& p = mesh.vertices[v];
    const Vec3 n = mesh.normals.empty() ? Vec3{} : mesh.normals[v];
    return {p.x, p.y, p.z, n.x, n.y, n.z};
}

std::uint64_t bitsOf(double d)
{
    d += 0.0; // -0 and +0 are one key, as they compare equal
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

std::uint64_t hashKey(const WeldKey& key)
{
    std::uint64_t h = 0x9e3779b97f4a7c15ull;
    for (double d : key) {
        h ^= bitsOf(d);
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 33;
    }
    return h;
}

// New index per old vertex: first occurrences of a key in index order get
// the next number. An open-addressed table from key to first index keeps that
// numbering in one pass (a sort of millions of six-number keys was the cost).
std::vector<std::uint32_t> weldMap(const PolygonMesh& mesh, std::vector<std::uint32_t>& kept)
{
    const std::size_t count = mesh.vertices.size();
    std::size_t capacity = 16;
    while (capacity < count * 2)
        capacity *= 2;
    // Each slot holds the key's upper hash bits beside the vertex index, so a
    // probe reads another vertex only when those bits match.
    constexpr std::uint64_t unused = ~std::uint64_t(0);
    std::vector<std::uint64_t> table(capacity, unused);
    std::vector<std::uint64_t> hashes(count);
    forEachMeshPart(count, partSize, [&](std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t v = begin; v < end; ++v)
            hashes[v] = hashKey(weldKey(mesh, v));
    });
    std::vector<std::uint32_t> map(count);
    // The table is larger than the caches: fetch a few probes ahead.
    constexpr std::size_t ahead = 16;
    for (std::size_t v = 0; v < count; ++v) {
        if (v + ahead < count)
            __builtin_prefetch(&table[hashes[v + ahead] & (capacity - 1)]);
        const std::uint64_t tag = hashes[v] & 0xffffffff00000000ull;
        std::size_t at = hashes[v] & (capacity - 1);
        while (true) {
            const std::uint64_t slot = table[at];
            if (slot == unused) {
                table[at] = tag | v;
                map[v] = static_cast<std::uint32_t>(kept.size());
                kept.push_back(static_cast<std::uint32_t>(v));
                break;
            }
            const auto other = static_cast<std::uint32_t>(slot);
            if ((slot & 0xffffffff00000000ull) == tag && weldKey(mesh, other) == weldKey(mesh, v)) {
                map[v] = map[other];
                break;
            }
            at = (at + 1) & (capacity - 1);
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
    if (anyInParts(mesh.triangles.size(), [&](std::size_t i) {
            const auto& t = mesh.triangles[i];
            return t[0] >= count || t[1] >= count || t[2] >= count;
        }))
        return false;
    // A NaN key has no place in the exact order; such a mesh fails validation anyway.
    if (anyInParts(count, [&](std::size_t v) {
            const WeldKey key = weldKey(mesh, v);
            return std::any_of(key.begin(), key.end(), [](double d) { return std::isnan(d); });
        }))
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
