/*
 * Splits each triangle into four by adding a vertex on each edge, either flat, which keeps the
 * shape, or smooth with Loop's weights. subdivideMesh first builds an edge table, then walks the
 * fan around each vertex, and only then writes vertices, triangles and their attributes. The
 * table's order fixes the indices of the new vertices, so the output must follow it. Open borders
 * are accepted; edges with three triangles, mixed winding and vertices with several fans throw.
 * The entity is changed last, so a refused mesh leaves it as it was.
 */
#include "mesh/core/mesh_subdivision.h"

#include "mesh/core/edge_split_rebuild.h"
#include "mesh/core/mesh_identity.h"
#include "model/records/entity.h"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <unordered_map>

namespace ruvo {
namespace {

// The first triangle runs from a to b and has `opposite` as its third corner; the second runs from
// b to a. Without a second triangle the edge is a border and secondOpposite is meaningless, so
// test hasSecond first.
struct SubdivisionEdge {
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::uint32_t opposite = 0;
    std::uint32_t secondOpposite = 0;
    std::uint32_t newVertex = 0;
    bool hasSecond = false;
};

// The neighbour sum and count cover each edge at the vertex, the boundary pair only border edges.
// fanStart is the neighbour from which the fan walk begins.
struct SubdivisionVertex {
    Vec3 neighbourSum;
    int neighbourCount = 0;
    Vec3 boundarySum;
    int boundaryCount = 0;
    std::uint32_t fanStart = 0;
};

struct EdgeTable {
    std::unordered_map<std::uint64_t, std::uint32_t> index;
    std::vector<SubdivisionEdge> edges;
};

[[noreturn]] void fanBroken()
{
    throw std::runtime_error("Subdivision needs one continuous face fan at each vertex.");
}

void registerSubdivisionEdge(EdgeTable& table, std::size_t sourceVertices, std::uint32_t a, std::uint32_t b,
                             std::uint32_t c)
{
    const auto [it, added] = table.index.try_emplace(edgeKey(a, b), static_cast<std::uint32_t>(table.edges.size()));
    if (added) {
        // New vertices are numbered after the source vertices in table order: with 4 source
        // vertices, the third edge gets index 6.
        const std::size_t newVertex = sourceVertices + table.edges.size();
        if (newVertex >= maxMeshVertices)
            throw std::runtime_error("Subdivision would exceed the mesh vertex limit.");
        table.edges.push_back({a, b, c, 0, static_cast<std::uint32_t>(newVertex), false});
        return;
    }
    SubdivisionEdge& edge = table.edges[it->second];
    // Refuses a third triangle, a second one running in the same direction, and a second one with
    // the same third corner. After (0,1,2), the triangle (1,0,3) passes, but (0,1,3) and (1,0,2)
    // do not.
    if (edge.hasSecond || edge.b != a || edge.opposite == c)
        throw std::runtime_error("Subdivision needs consistent winding and at most two triangles per edge.");
    edge.secondOpposite = c;
    edge.hasSecond = true;
}

MeshUv mid(const MeshUv& p, const MeshUv& q)
{
    return {(p[0] + q[0]) / 2.0, (p[1] + q[1]) / 2.0};
}

} // namespace

// Both maps use 1-based face numbers, and the four children of a triangle are consecutive. For k =
// 5 the parent is 2 and the key 6, so face 2 hands its colour and material to faces 5 to 8.
void carrySubdividedFaceAttributes(Entity& entity, std::size_t triangleCount)
{
    if (entity.faceColors.isEmpty() && entity.renderFaceMaterials.isEmpty())
        return;
    // The old maps are taken out first because old and new numbers overlap: child 2 of face 1
    // would overwrite face 2 before its own children had read it.
    const QMap<int, QColor> colours = std::move(entity.faceColors);
    const QMap<int, QString> materials = std::move(entity.renderFaceMaterials);
    entity.faceColors.clear();
    entity.renderFaceMaterials.clear();
    for (std::size_t k = 0; k < triangleCount; ++k) {
        const int parent = static_cast<int>(k / 4) + 1;
        const int key = static_cast<int>(k) + 1;
        if (const auto c = colours.constFind(parent); c != colours.cend())
            entity.faceColors.insert(key, c.value());
        if (const auto m = materials.constFind(parent); m != materials.cend())
            entity.renderFaceMaterials.insert(key, m.value());
    }
}

PolygonMesh subdivideMesh(const PolygonMesh& source, bool smooth, Entity* entity)
{
    // Dividing the limit instead of multiplying the count keeps the test free of overflow.
    if (source.triangles.size() > maxMeshTriangles / 4)
        throw std::runtime_error("Subdivision would exceed the mesh triangle limit.");
    const std::size_t V = source.vertices.size();
    EdgeTable table;
    table.index.reserve(3 * source.triangles.size() / 2 + 1);
    table.edges.reserve(3 * source.triangles.size() / 2 + 1);
    for (const auto& t : source.triangles) {
        registerSubdivisionEdge(table, V, t[0], t[1], t[2]);
        registerSubdivisionEdge(table, V, t[1], t[2], t[0]);
        registerSubdivisionEdge(table, V, t[2], t[0], t[1]);
    }

    std::vector<SubdivisionVertex> vertex(V);
    for (const SubdivisionEdge& e : table.edges) {
        // An open fan can be walked to its end only from the border edge that leaves the vertex,
        // so such an edge replaces an earlier start. A border edge that arrives at the vertex is
        // where the walk ends and does not replace it.
        if (vertex[e.a].neighbourCount == 0 || !e.hasSecond)
            vertex[e.a].fanStart = e.b;
        if (vertex[e.b].neighbourCount == 0)
            vertex[e.b].fanStart = e.a;
        for (const auto& [end, other] : {std::pair{e.a, e.b}, std::pair{e.b, e.a}}) {
            vertex[end].neighbourSum += source.vertices[other];
            ++vertex[end].neighbourCount;
            if (!e.hasSecond) {
                vertex[end].boundarySum += source.vertices[other];
                ++vertex[end].boundaryCount;
            }
        }
    }
    for (std::size_t i = 0; i < V; ++i) {
        const int n = vertex[i].neighbourCount;
        // An unused vertex has no fan to check. Flat mode copies it, while smooth mode refuses it
        // further down because n < 3.
        if (n == 0)
            continue;
        const std::uint32_t start = vertex[i].fanStart;
        std::uint32_t v = start;
        bool closed = false;
        // Moves from neighbour v to the next through the triangle that runs i to v, and must meet
        // all n neighbours in one pass. Triangles (i,p,q) and (i,q,r) give n = 3: the walk visits
        // p, q, r and stops at the border on step 3, so it passes. With two fans it stops before
        // step n and is refused.
        for (int steps = 1; steps <= n; ++steps) {
            const SubdivisionEdge& e = table.edges[table.index.at(edgeKey(static_cast<std::uint32_t>(i), v))];
            std::uint32_t next = 0;
            if (e.a == i) {
                next = e.opposite;
            } else if (!e.hasSecond) {
                closed = steps == n;
                break;
            } else {
                next = e.secondOpposite;
            }
            if (next == start) {
                closed = steps == n;
                break;
            }
            v = next;
        }
        if (!closed)
            fanBroken();
    }

    PolygonMesh out;
    out.vertices.reserve(V + table.edges.size());
    for (std::size_t i = 0; i < V; ++i) {
        const Vec3& p = source.vertices[i];
        const SubdivisionVertex& s = vertex[i];
        if (!smooth) {
            out.vertices.push_back(p);
        } else if (s.boundaryCount != 0) {
            if (s.boundaryCount != 2)
                throw std::runtime_error("Subdivision needs a continuous fan of triangles at each vertex.");
            // The weights add up to 1, as 0.75 + 2 * 0.125. Inner neighbours are left out, so the
            // border's new shape depends on the border alone.
            out.vertices.push_back(0.75 * p + 0.125 * s.boundarySum);
        } else {
            const int n = s.neighbourCount;
            if (n < 3)
                throw std::runtime_error("Subdivision needs a continuous fan of triangles at each vertex.");
            // For n = 6 the cosine is 0.5, so c = 0.5 and beta = 0.375 / 6 = 0.0625: the vertex
            // keeps 0.625 of itself and each neighbour adds 1/16.
            const double c = 3.0 / 8.0 + 0.25 * std::cos(2.0 * std::numbers::pi / n);
            const double beta = (5.0 / 8.0 - c * c) / n;
            out.vertices.push_back((1.0 - n * beta) * p + beta * s.neighbourSum);
        }
    }
    if (source.rig) {
        out.rig = source.rig;
        out.rig->weights.reserve(V + table.edges.size());
    }
    // Smooth mode moves the vertices, so the source normals would no longer fit and the result
    // gets none.
    const bool keepNormals = !smooth && !source.normals.empty();
    if (keepNormals) {
        out.normals = source.normals;
        out.normals.reserve(V + table.edges.size());
    }
    // Must run in table order after the V source vertices, because each push has to land at the
    // index stored in newVertex. Weights and kept normals grow in step.
    for (const SubdivisionEdge& e : table.edges) {
        const Vec3& a = source.vertices[e.a];
        const Vec3& b = source.vertices[e.b];
        if (smooth && e.hasSecond)
            out.vertices.push_back(0.375 * (a + b) + 0.125 * (source.vertices[e.opposite] + source.vertices[e.secondOpposite]));
        else
            out.vertices.push_back((a + b) / 2.0);
        if (source.rig)
            out.rig->weights.push_back(blendSkinWeights(source.rig->weights[e.a], source.rig->weights[e.b], 0.5));
        if (keepNormals) {
            const Vec3 n = source.normals[e.a] + source.normals[e.b];
            const double l = length(n);
            // Nearly opposite normals cancel out and leave no usable direction, so the first end's
            // normal is used instead of dividing by almost zero.
            out.normals.push_back(l > 1e-7 ? n / l : source.normals[e.a]);
        }
    }

    out.triangles.reserve(4 * source.triangles.size());
    if (!source.uvs.empty())
        out.uvs.reserve(12 * source.triangles.size());
    // The key ignores direction, so both triangles at an edge find the same new vertex and no
    // crack opens between them.
    const auto edgeVertex = [&](std::uint32_t a, std::uint32_t b) {
        return table.edges[table.index.at(edgeKey(a, b))].newVertex;
    };
    for (std::size_t t = 0; t < source.triangles.size(); ++t) {
        const auto [A, B, C] = source.triangles[t];
        const std::uint32_t ab = edgeVertex(A, B);
        const std::uint32_t bc = edgeVertex(B, C);
        const std::uint32_t ca = edgeVertex(C, A);
        // Three corner triangles, then the middle one, all with the source winding. Their place in
        // groups of four matters, since the face attributes find the parent by k / 4.
        out.triangles.push_back({A, ab, ca});
        out.triangles.push_back({ab, B, bc});
        out.triangles.push_back({ca, bc, C});
        out.triangles.push_back({ab, bc, ca});
        if (!source.uvs.empty()) {
            const MeshUv& uA = source.uvs[3 * t];
            const MeshUv& uB = source.uvs[3 * t + 1];
            const MeshUv& uC = source.uvs[3 * t + 2];
            const MeshUv uAB = mid(uA, uB);
            const MeshUv uBC = mid(uB, uC);
            const MeshUv uAC = mid(uA, uC);
            // Three uvs per child, in the corner order of the triangles pushed above. They are
            // averaged within this triangle only, so neighbours with different uvs along a common
            // edge keep their seam.
            out.uvs.insert(out.uvs.end(), {uA, uAB, uAC, uAB, uB, uBC, uAC, uBC, uC, uAB, uBC, uAC});
        }
    }
    if (entity)
        carrySubdividedFaceAttributes(*entity, out.triangles.size());
    return out;
}

} // namespace ruvo
