/*
 * Computes triangle normals, collects a mesh's undirected edges, and groups the triangle corners
 * that meet at a vertex. Corner numbers tie the steps together: recordHalfEdges stores them in
 * each edge, joinCornersAcross uses them as union-find indices, and dividing one by 3 gives the
 * triangle whose normal is tested. The edges, corner count and normals given to the grouping
 * functions must therefore come from the same mesh.
 */
#include "geometry/exact/mesh_normals.h"

#include "model/records/polygon_mesh.h"

#include <algorithm>
#include <cmath>

namespace ruvo {
namespace {

// Points each visited corner at its grandparent on the way up, which shortens later searches. With
// links 3 -> 2 -> 1 -> 0, a search from 3 relinks 3 to 1 and returns 0.
int findRoot(std::vector<int>& parent, int c)
{
    while (parent[static_cast<std::size_t>(c)] != c) {
        int& p = parent[static_cast<std::size_t>(c)];
        p = parent[static_cast<std::size_t>(p)];
        c = p;
    }
    return c;
}

// The root of b goes under the root of a, so a group's representative depends on join order and
// need not be its lowest corner.
void join(std::vector<int>& parent, int a, int b)
{
    const int ra = findRoot(parent, a);
    const int rb = findRoot(parent, b);
    if (ra != rb)
        parent[static_cast<std::size_t>(rb)] = ra;
}

int nextCorner(int c)
{
    // Steps within the same triangle: 4 gives 5, and 5 wraps round to 3.
    return 3 * (c / 3) + (c % 3 + 1) % 3;
}

}  // namespace

Vec3 unitTriangleNormal(const Vec3& p0, const Vec3& p1, const Vec3& p2)
{
    const double ax = p1.x - p0.x, ay = p1.y - p0.y, az = p1.z - p0.z;
    const double bx = p2.x - p0.x, by = p2.y - p0.y, bz = p2.z - p0.z;
    const double nx = ay * bz - az * by;
    const double ny = az * bx - ax * bz;
    const double nz = ax * by - ay * bx;
    // The cross product's length is twice the area: (0,0,0), (2,0,0), (0,3,0) give (0,0,6) for an
    // area of 3. The cutoff thus acts on area, and a NaN length also ends in the zero vector.
    const double len = std::hypot(nx, ny, nz);
    if (len > 1e-12)
        return Vec3{nx / len, ny / len, nz / len};
    return Vec3{0.0, 0.0, 0.0};
}

std::vector<Vec3> triangleNormals(const PolygonMesh& mesh, const std::vector<Vec3>& positions)
{
    std::vector<Vec3> normals;
    normals.reserve(mesh.triangles.size());
    // Degenerate triangles keep their entry, so an index here is the triangle's number.
    for (const auto& tri : mesh.triangles)
        normals.push_back(unitTriangleNormal(positions[tri[0]], positions[tri[1]], positions[tri[2]]));
    return normals;
}

namespace {

// Puts every corner's half-edge a -> b into the edge that edgeFor(lower,
// upper) gives: forward when a < b; a side used twice is non-manifold.
template <class EdgeFor>
void recordHalfEdges(const PolygonMesh& mesh, EdgeFor edgeFor)
{
    for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
        const auto& tri = mesh.triangles[t];
        for (int i = 0; i < 3; ++i) {
            const std::uint32_t a = tri[static_cast<std::size_t>(i)];
            const std::uint32_t b = tri[static_cast<std::size_t>((i + 1) % 3)];
            // Used up before the next edgeFor call, because buildEdgeList may move its edges when
            // it appends.
            MeshEdge& edge = edgeFor(std::min(a, b), std::max(a, b));
            std::int32_t& slot = a < b ? edge.forward : edge.backward;
            if (slot == -1)
                slot = static_cast<std::int32_t>(3 * t + static_cast<std::size_t>(i));
            else
                edge.nonManifold = true;
        }
    }
}

}  // namespace

MeshEdgeMap buildEdgeMap(const PolygonMesh& mesh)
{
    MeshEdgeMap edges;
    edges.max_load_factor(1.0f);
    edges.reserve(mesh.triangles.size());
    recordHalfEdges(mesh, [&edges](std::uint32_t lo, std::uint32_t hi) -> MeshEdge& {
        // The cast comes before the shift because a 32-bit value cannot be shifted by 32. Ends 1
        // and 2 give the key 4294967298.
        auto [it, inserted] = edges.try_emplace((static_cast<std::uint64_t>(lo) << 32) | hi);
        if (inserted) {
            it->second.lower = lo;
            it->second.upper = hi;
        }
        return it->second;
    });
    return edges;
}

std::vector<MeshEdge> buildEdgeList(const PolygonMesh& mesh)
{
    std::uint32_t vertexEnd = 0;
    for (const auto& tri : mesh.triangles)
        vertexEnd = std::max({vertexEnd, tri[0] + 1, tri[1] + 1, tri[2] + 1});
    // Each edge sits in the bucket of its lower end, which has room for
    // every corner whose edge starts or ends there.
    std::vector<std::uint32_t> bucketStart(static_cast<std::size_t>(vertexEnd) + 1, 0);
    for (const auto& tri : mesh.triangles)
        for (int i = 0; i < 3; ++i)
            ++bucketStart[std::min(tri[static_cast<std::size_t>(i)], tri[static_cast<std::size_t>((i + 1) % 3)]) + 1];
    // Counts were stored one place up, so running sums turn them into start offsets. A single
    // triangle (0, 1, 2) has counts 0, 2, 1, 0, which become 0, 2, 3, 3.
    for (std::size_t v = 0; v < vertexEnd; ++v)
        bucketStart[v + 1] += bucketStart[v];
    std::vector<std::uint32_t> bucketSize(vertexEnd, 0);
    struct BucketEntry {
        std::uint32_t upper;
        std::uint32_t edge;
    };
    std::vector<BucketEntry> buckets(3 * mesh.triangles.size());

    std::vector<MeshEdge> edges;
    edges.reserve(3 * mesh.triangles.size() / 2 + 1);
    recordHalfEdges(mesh, [&](std::uint32_t lo, std::uint32_t hi) -> MeshEdge& {
        BucketEntry* entry = buckets.data() + bucketStart[lo];
        BucketEntry* end = entry + bucketSize[lo];
        while (entry != end && entry->upper != hi)
            ++entry;
        // The scan stopped on the first free entry, so filling it also makes entry valid for the
        // return below. The space suffices because the counting pass used the same lower ends.
        if (entry == end) {
            *end = {hi, static_cast<std::uint32_t>(edges.size())};
            ++bucketSize[lo];
            MeshEdge edge;
            edge.lower = lo;
            edge.upper = hi;
            edges.push_back(edge);
        }
        return edges[entry->edge];
    });
    return edges;
}

namespace {

// These overloads let joinCornersAcross walk either the edge list or the map.
const MeshEdge& edgeOf(const MeshEdge& edge) { return edge; }
const MeshEdge& edgeOf(const std::pair<const std::uint64_t, MeshEdge>& entry) { return entry.second; }

// Joins the two corners at each end of every manifold edge that passes the
// test; returns each corner's group representative.
template <class Edges, class Accept>
std::vector<int> joinCornersAcross(const Edges& edges, std::size_t cornerCount, Accept accept)
{
    std::vector<int> parent(cornerCount);
    for (std::size_t c = 0; c < cornerCount; ++c)
        parent[c] = static_cast<int>(c);
    for (const auto& entry : edges) {
        const MeshEdge& edge = edgeOf(entry);
        // Boundary edges lack one side. Two triangles running the same way along an edge compete
        // for one slot and mark it non-manifold, so neighbours of opposed winding are not joined
        // either.
        if (edge.forward < 0 || edge.backward < 0 || edge.nonManifold || !accept(edge))
            continue;
        // The forward corner sits at the lower end and the backward one at the upper, so each
        // pairs with the corner after the other. For triangles (0, 1, 2) and (2, 1, 3), edge 1-2
        // has forward 1 and backward 3, which joins corners 1 and 4 at vertex 1, then 2 and 3 at
        // vertex 2.
        join(parent, edge.forward, nextCorner(edge.backward));
        join(parent, nextCorner(edge.forward), edge.backward);
    }
    // Flattened after the last join, so equal values mean the same group without a further search.
    for (std::size_t c = 0; c < cornerCount; ++c)
        parent[c] = findRoot(parent, static_cast<int>(c));
    return parent;
}

}  // namespace

std::vector<int> groupSmoothCorners(const MeshEdgeMap& edges, std::size_t cornerCount,
                                    const std::vector<Vec3>& normals)
{
    // Links chain: three triangles in a row, each turned 30 degrees from the last, share a group
    // although the outer two are 60 degrees apart.
    return joinCornersAcross(edges, cornerCount, [&normals](const MeshEdge& edge) {
        const Vec3& nf = normals[static_cast<std::size_t>(edge.forward / 3)];
        const Vec3& ng = normals[static_cast<std::size_t>(edge.backward / 3)];
        // A degenerate triangle's zero normal gives 0, below the limit, so it is not joined to its
        // neighbours.
        return nf.x * ng.x + nf.y * ng.y + nf.z * ng.z >= smoothShadingCosine;
    });
}

// Creases do not split a fan, but two triangles that touch only at a vertex stay in separate
// groups.
std::vector<int> cornerFans(const MeshEdgeMap& edges, std::size_t cornerCount)
{
    return joinCornersAcross(edges, cornerCount, [](const MeshEdge&) { return true; });
}

std::vector<int> cornerFans(const std::vector<MeshEdge>& edges, std::size_t cornerCount)
{
    // Groups match those from the map for the same mesh, but representatives may differ, as the
    // edges are walked in another order.
    return joinCornersAcross(edges, cornerCount, [](const MeshEdge&) { return true; });
}

}  // namespace ruvo
