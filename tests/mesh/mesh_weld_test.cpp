// Vertex weld of polygon meshes and the closed box overlap it shares with
// the contact checks.

#include "mesh/core/mesh_parts.h"
#include "mesh/core/mesh_weld.h"
#include "model/records/polygon_mesh.h"
#include "tests/mesh/subd_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

using namespace ruvo;

namespace {

// The unit square as two triangles, each with its own three vertices.
PolygonMesh splitQuad()
{
    PolygonMesh mesh;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh.triangles = {{0, 1, 2}, {3, 4, 5}};
    mesh.uvs = {{0, 0}, {1, 0}, {1, 1}, {0.5, 0.5}, {0.25, 0.75}, {0, 1}};
    return mesh;
}

// The closed cube of the SubD fixtures with four vertices of its own per
// side, optionally with that side's normal on each.
PolygonMesh separatedCube(bool faceNormals)
{
    const PolygonMesh shared = subd_test::cube();
    PolygonMesh mesh;
    for (std::size_t side = 0; side < 6; ++side) {
        const auto& a = shared.triangles[2 * side];
        const auto& b = shared.triangles[2 * side + 1];
        const std::array<std::uint32_t, 4> corners{a[0], a[1], a[2], b[2]};
        const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
        const Vec3 n = cross(shared.vertices[a[1]] - shared.vertices[a[0]], shared.vertices[a[2]] - shared.vertices[a[0]]);
        for (std::uint32_t c : corners) {
            mesh.vertices.push_back(shared.vertices[c]);
            if (faceNormals)
                mesh.normals.push_back(n / length(n));
        }
        mesh.triangles.push_back({base, base + 1, base + 2});
        mesh.triangles.push_back({base, base + 2, base + 3});
    }
    return mesh;
}

} // namespace

TEST(MeshWeld, MergesDuplicatedCornersAndKeepsCornerUvs)
{
    PolygonMesh mesh = splitQuad();
    const auto uvs = mesh.uvs;
    ASSERT_TRUE(weldMeshVertices(mesh));
    EXPECT_EQ(mesh.vertices, (std::vector<Vec3>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
    EXPECT_EQ(mesh.triangles, (std::vector<std::array<std::uint32_t, 3>>{{0, 1, 2}, {0, 2, 3}}));
    EXPECT_EQ(mesh.uvs, uvs);
    EXPECT_NO_THROW(validatePolygonMesh(mesh));

    PolygonMesh cube = separatedCube(false);
    ASSERT_TRUE(weldMeshVertices(cube));
    EXPECT_EQ(cube.vertices.size(), 8u);
    EXPECT_EQ(cube.triangles.size(), 12u);
}

TEST(MeshWeld, EqualNormalsAreKeptWithTheirVertex)
{
    PolygonMesh mesh = splitQuad();
    mesh.normals.assign(6, Vec3{0, 0, 1});
    ASSERT_TRUE(weldMeshVertices(mesh));
    EXPECT_EQ(mesh.normals, std::vector<Vec3>(4, Vec3{0, 0, 1}));
}

// Every case must leave the mesh exactly as it was, bit for bit.
TEST(MeshWeld, RefusedWeldsLeaveTheMeshUntouched)
{
    struct Case {
        const char* name;
        PolygonMesh mesh;
    };
    std::vector<Case> cases;

    PolygonMesh clean = subd_test::cube();
    cases.push_back({"no duplicated vertex", clean});

    PolygonMesh rigged = splitQuad();
    rigged.rig = MeshRig{};
    rigged.rig->bones.push_back({QStringLiteral("root"), -1, {0, 0, 0}, {0, 0, 1}, {}});
    rigged.rig->weights.assign(6, MeshWeights{MeshInfluence{0, 1.0}});
    cases.push_back({"rigged", rigged});

    PolygonMesh hardEdge = splitQuad();
    hardEdge.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    cases.push_back({"shared positions with different normals", hardEdge});

    cases.push_back({"cube with one normal per side", separatedCube(true)});

    // Triangles (0,1,2) and (3,4,5) meet only at 2 = 3; a separate pair of
    // duplicates (6 = 0) could merge on its own but the weld is all or nothing.
    PolygonMesh pinch;
    pinch.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {0, 0, 0}, {0, -1, 0}};
    pinch.triangles = {{0, 1, 2}, {3, 4, 5}, {6, 7, 1}};
    cases.push_back({"two fans at one merged vertex", pinch});

    PolygonMesh doubleSided;
    doubleSided.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    doubleSided.triangles = {{0, 1, 2}, {3, 5, 4}};
    cases.push_back({"double-sided sheet", doubleSided});

    // Three triangles on the edge (0,0,0)-(1,0,0) once the copies merge.
    PolygonMesh fin;
    fin.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 0}, {0, -1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    fin.triangles = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}};
    cases.push_back({"fin of three triangles", fin});

    PolygonMesh collapsed;
    collapsed.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}, {5, 5, 5}, {5, 5, 5}};
    collapsed.triangles = {{0, 1, 2}, {3, 4, 5}};
    cases.push_back({"triangle collapsing to one point", collapsed});

    PolygonMesh sameWay = splitQuad();
    sameWay.triangles = {{0, 1, 2}, {4, 3, 5}};
    cases.push_back({"neighbours running the shared edge the same way", sameWay});

    for (const Case& c : cases) {
        PolygonMesh mesh = c.mesh;
        EXPECT_FALSE(weldMeshVertices(mesh)) << c.name;
        EXPECT_EQ(mesh, c.mesh) << c.name;
    }
}

// A grid of quads, each with four vertices of its own, in a shuffled quad
// order: the copies of one point lie in different parts of the split range,
// and a point's first copy is often not in the first part that holds one.
TEST(MeshWeld, LargeMeshNumbersMergedVerticesByFirstCopyOnAnyThreads)
{
    constexpr std::uint32_t side = 220; // 193,600 vertices before the weld
    std::vector<std::uint32_t> order(side * side);
    for (std::uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::uint32_t state = 12345;
    for (std::size_t i = order.size() - 1; i > 0; --i) {
        state = state * 1664525u + 1013904223u;
        std::swap(order[i], order[state % (i + 1)]);
    }
    PolygonMesh split;
    for (const std::uint32_t quad : order) {
        const double x = quad % side, y = quad / side;
        const auto base = static_cast<std::uint32_t>(split.vertices.size());
        split.vertices.insert(split.vertices.end(), {{x, y, 0}, {x + 1, y, 0}, {x + 1, y + 1, 0}, {x, y + 1, 0}});
        split.triangles.push_back({base, base + 1, base + 2});
        split.triangles.push_back({base, base + 2, base + 3});
    }
    // The truth: each point numbered at its first copy, in vertex order.
    std::map<std::pair<double, double>, std::uint32_t> number;
    std::vector<Vec3> vertices;
    std::vector<std::uint32_t> renumber;
    for (const Vec3& v : split.vertices) {
        const auto [at, added] = number.try_emplace({v.x, v.y}, static_cast<std::uint32_t>(vertices.size()));
        if (added)
            vertices.push_back(v);
        renumber.push_back(at->second);
    }
    std::vector<std::array<std::uint32_t, 3>> triangles;
    for (const auto& t : split.triangles)
        triangles.push_back({renumber[t[0]], renumber[t[1]], renumber[t[2]]});

    const int kept = meshWorkerLimit();
    for (const int threads : {1, 8}) {
        setMeshWorkerLimit(threads);
        PolygonMesh mesh = split;
        EXPECT_TRUE(weldMeshVertices(mesh)) << threads;
        EXPECT_EQ(mesh.vertices, vertices) << threads;
        EXPECT_EQ(mesh.triangles, triangles) << threads;
    }
    setMeshWorkerLimit(kept);
}

TEST(MeshWeld, BoxesOverlapOnClosedIntervalsOnly)
{
    const Bounds unit{{0, 0, 0}, {1, 1, 1}};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        Bounds other;
        bool overlaps;
    };
    const Case cases[] = {
        {"shared face", {{1, 0, 0}, {2, 1, 1}}, true},
        {"shared edge", {{1, 1, 0}, {2, 2, 1}}, true},
        {"shared corner", {{1, 1, 1}, {2, 2, 2}}, true},
        {"inside", {{0.25, 0.25, 0.25}, {0.5, 0.5, 0.5}}, true},
        {"gap in x", {{1 + 1e-12, 0, 0}, {2, 1, 1}}, false},
        {"gap in y", {{0, -2, 0}, {1, -1e-12, 1}}, false},
        {"gap in z", {{0, 0, 1 + 1e-12}, {1, 1, 2}}, false},
        {"NaN minimum", {{nan, 0, 0}, {1, 1, 1}}, false},
        {"NaN maximum", {{0, 0, 0}, {1, 1, nan}}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(unit.intersects(c.other), c.overlaps) << c.name;
        EXPECT_EQ(c.other.intersects(unit), c.overlaps) << c.name << " (reversed)";
    }
    EXPECT_EQ(triangleBounds({Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{2, 0, 0}}), (Bounds{{0, 0, 0}, {2, 0, 0}}));
}
