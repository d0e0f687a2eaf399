#include "mesh/core/mesh_weld.h"

#include "mesh/core/corner_fans.h"
#include "mesh/core/mesh_parts.h"
#include "model/records/polygon_mesh.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>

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
    // Each part writes its flag once: flags of parts share cache lines.
    forEachMeshPart(size, partSize, [&](std::size_t part, std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            if (bad(i)) {
                found[part] = 1;
                return;
            }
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
// the next number. An open-addressed table from key to its smallest vertex
// index is filled from all threads (a sort of millions of six-number keys was
// the cost, then the one-thread fill); `kept` lists the first occurrences in
// order and stays empty when every vertex is its key's first.
std::vector<std::uint32_t> weldMap(const PolygonMesh& mesh, std::vector<std::uint32_t>& kept)
{
    const std::size_t count = mesh.vertices.size();
    std::size_t capacity = 16;
    while (capacity < count * 2)
        capacity *= 2;
    // Each slot holds the key's upper hash bits beside the vertex index, so a
    // probe reads another vertex only when those bits match. A key's slot,
    // once taken, never changes key, so every thread finds that one slot.
    constexpr std::uint64_t unused = ~std::uint64_t(0);
    constexpr std::uint64_t tagBits = 0xffffffff00000000ull;
    // Left unfilled here, so the pages are first touched on all threads.
    const auto table = std::make_unique_for_overwrite<std::uint64_t[]>(capacity);
    forEachMeshPart(capacity, partSize, [&](std::size_t, std::size_t begin, std::size_t end) {
        std::fill(table.get() + begin, table.get() + end, unused);
    });
    const auto slotOf = std::make_unique_for_overwrite<std::uint32_t[]>(count);
    // The table is larger than the caches: each thread fetches a few probes ahead.
    constexpr std::size_t ahead = 16;
    forEachMeshPart(count, partSize, [&](std::size_t, std::size_t begin, std::size_t end) {
        std::array<std::uint64_t, ahead> hashes{};
        for (std::size_t v = begin; v < std::min(end, begin + ahead); ++v) {
            hashes[v % ahead] = hashKey(weldKey(mesh, v));
            __builtin_prefetch(&table[hashes[v % ahead] & (capacity - 1)]);
        }
        for (std::size_t v = begin; v < end; ++v) {
            const WeldKey key = weldKey(mesh, v);
            const std::uint64_t hash = hashes[v % ahead];
            if (v + ahead < end) {
                hashes[v % ahead] = hashKey(weldKey(mesh, v + ahead));
                __builtin_prefetch(&table[hashes[v % ahead] & (capacity - 1)]);
            }
            const std::uint64_t mine = (hash & tagBits) | v;
            std::size_t at = hash & (capacity - 1);
            while (true) {
                std::atomic_ref<std::uint64_t> slot(table[at]);
                std::uint64_t held = slot.load(std::memory_order_relaxed);
                if (held == unused && slot.compare_exchange_strong(held, mine, std::memory_order_relaxed))
                    break;
                if (held != unused && (held & tagBits) == (hash & tagBits)
                    && weldKey(mesh, static_cast<std::uint32_t>(held)) == key) {
                    // The same key: keep the smaller index.
                    while (static_cast<std::uint32_t>(held) > v
                           && !slot.compare_exchange_weak(held, mine, std::memory_order_relaxed)) {
                    }
                    break;
                }
                if (held != unused)
                    at = (at + 1) & (capacity - 1);
            }
            slotOf[v] = static_cast<std::uint32_t>(at);
        }
    });
    // Per part, the count of first occurrences; their numbers follow in order.
    const auto firstOf = [&](std::size_t v) { return static_cast<std::uint32_t>(table[slotOf[v]]); };
    std::vector<std::size_t> partStart(meshPartCount(count, partSize) + 1, 0);
    forEachMeshPart(count, partSize, [&](std::size_t part, std::size_t begin, std::size_t end) {
        std::size_t firsts = 0;
        for (std::size_t v = begin; v < end; ++v)
            firsts += firstOf(v) == v;
        partStart[part + 1] = firsts;
    });
    for (std::size_t part = 1; part < partStart.size(); ++part)
        partStart[part] += partStart[part - 1];
    if (partStart.back() == count)
        return {};
    std::vector<std::uint32_t> map(count);
    kept.resize(partStart.back());
    forEachMeshPart(count, partSize, [&](std::size_t part, std::size_t begin, std::size_t end) {
        std::size_t next = partStart[part];
        for (std::size_t v = begin; v < end; ++v)
            if (firstOf(v) == v) {
                map[v] = static_cast<std::uint32_t>(next);
                kept[next++] = static_cast<std::uint32_t>(v);
            }
    });
    forEachMeshPart(count, partSize, [&](std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t v = begin; v < end; ++v)
            map[v] = map[firstOf(v)];
    });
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
    if (kept.empty())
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
