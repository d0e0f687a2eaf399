/*
 * Runs the mesh edge and smoothing functions on small hand-made meshes. Triangle normals and an
 * edge map go into groupSmoothCorners, which labels the triangle corners, and the tests count
 * distinct labels to see which corners were joined. Corner c belongs to triangle c / 3, so corner
 * 4 is the second corner of triangle 1. Edges are looked up by a 64-bit key with the smaller
 * vertex index in the high half, so edge 0-2 has key 2. The last test holds the edge list against
 * the edge map.
 */
#include "geometry/exact/mesh_normals.h"
#include "model/records/polygon_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace {

ruvo::PolygonMesh meshOf(std::vector<ruvo::Vec3> vertices, std::vector<std::array<std::uint32_t, 3>> triangles)
{
    ruvo::PolygonMesh mesh;
    mesh.vertices = std::move(vertices);
    mesh.triangles = std::move(triangles);
    return mesh;
}

std::size_t groupCount(const ruvo::PolygonMesh& mesh)
{
    const auto normals = ruvo::triangleNormals(mesh, mesh.vertices);
    const auto groups = ruvo::groupSmoothCorners(ruvo::buildEdgeMap(mesh), mesh.triangles.size() * 3, normals);
    return std::set<int>(groups.begin(), groups.end()).size();
}

// Two triangles on the edge (0,0,0)-(1,0,0), the second folded by `degrees`.
ruvo::PolygonMesh hinge(double degrees)
{
    // At 0 degrees the fourth vertex is (0.5, -1, 0) and both normals point along +z. Folding
    // turns the second normal to (0, sin a, cos a), so the argument is exactly the angle between
    // the normals.
    const double a = degrees * M_PI / 180.0;
    return meshOf({{0, 0, 0}, {1, 0, 0}, {0.5, 1, 0}, {0.5, -std::cos(a), std::sin(a)}}, {{0, 1, 2}, {1, 0, 3}});
}

TEST(ExactMeshNormals, FlatQuadSharesCornersAcrossTheDiagonal)
{
    const auto quad = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}});
    const auto normals = ruvo::triangleNormals(quad, quad.vertices);
    EXPECT_EQ(normals[0].z, 1.0);
    const auto edges = ruvo::buildEdgeMap(quad);
    EXPECT_EQ(edges.size(), 5u);
    const ruvo::MeshEdge& diagonal = edges.at(2);  // vertices 0 and 2
    EXPECT_EQ(diagonal.forward, 3);  // triangle 1 runs 0 -> 2 from its corner 0
    EXPECT_EQ(diagonal.backward, 2);  // triangle 0 runs 2 -> 0 from its corner 2
    const auto groups = ruvo::groupSmoothCorners(edges, 6, normals);
    // Corners 3 and 4 are vertices 0 and 2 seen from triangle 1. Joining each with its twin in
    // triangle 0 leaves 6 - 2 = 4 groups.
    EXPECT_EQ(groups[0], groups[3]);
    EXPECT_EQ(groups[2], groups[4]);
    EXPECT_EQ(std::set<int>(groups.begin(), groups.end()).size(), 4u);
}

TEST(ExactMeshNormals, CreaseAngleDecidesSmoothing)
{
    // The smoothing limit lies between these two folds. Below it the shared edge joins two pairs
    // of corners, 6 - 2 = 4; above it the 6 corners stay separate.
    EXPECT_EQ(groupCount(hinge(47)), 4u);
    EXPECT_EQ(groupCount(hinge(49)), 6u);
}

TEST(ExactMeshNormals, CubeFacesStayApart)
{
    std::vector<ruvo::Vec3> v;
    // The bits of i are the x, y and z coordinates, so vertex 5 (binary 101) is (1, 0, 1). The
    // triangle indices depend on this numbering.
    for (int i = 0; i < 8; ++i)
        v.push_back({double(i & 1), double((i >> 1) & 1), double((i >> 2) & 1)});
    const auto cube = meshOf(v, {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                 {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}});
    const auto edges = ruvo::buildEdgeMap(cube);
    for (const auto& [key, edge] : edges)
        EXPECT_FALSE(edge.nonManifold) << key;
    // Each face is two triangles joined on their diagonal: 4 groups per face.
    EXPECT_EQ(groupCount(cube), 24u);
}

TEST(ExactMeshNormals, NonManifoldAndDegenerateEdgesJoinNothing)
{
    // A third triangle on edge 0-1, and a flipped neighbour using 0 -> 1 twice.
    auto fan = meshOf({{0, 0, 0}, {1, 0, 0}, {0.5, 1, 0}, {0.5, -1, 0}, {0.5, 0, 1}},
                      {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}});
    auto edges = ruvo::buildEdgeMap(fan);
    EXPECT_TRUE(edges.at(1).nonManifold);
    EXPECT_EQ(edges.at(1).forward, 0);
    // The first two triangles are coplanar and would smooth on their own, but the third use of
    // their edge keeps all 9 corners apart.
    EXPECT_EQ(groupCount(fan), 9u);

    const auto flipped = meshOf({{0, 0, 0}, {1, 0, 0}, {0.5, 1, 0}, {0.5, -1, 0}}, {{0, 1, 2}, {0, 1, 3}});
    EXPECT_TRUE(ruvo::buildEdgeMap(flipped).at(1).nonManifold);
    EXPECT_EQ(groupCount(flipped), 6u);

    const auto degenerate = meshOf({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, {{0, 1, 2}});
    // Coincident points span no area, so the normal has to be exactly zero; a NaN from dividing by
    // a zero length would fail these comparisons.
    const auto normals = ruvo::triangleNormals(degenerate, degenerate.vertices);
    EXPECT_EQ(normals[0].x, 0.0);
    EXPECT_EQ(normals[0].y, 0.0);
    EXPECT_EQ(normals[0].z, 0.0);
}

// The edge list holds the map's edges field for field, in order of first
// appearance, and its fans are the map's: a cube, a non-manifold fan, a
// flipped pair and two sheets pinched at one vertex.
TEST(ExactMeshNormals, EdgeListMatchesEdgeMap)
{
    std::vector<ruvo::Vec3> v;
    for (int i = 0; i < 8; ++i)
        v.push_back({double(i & 1), double((i >> 1) & 1), double((i >> 2) & 1)});
    const std::vector<ruvo::PolygonMesh> meshes{
        meshOf(v, {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                   {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}}),
        meshOf({{0, 0, 0}, {1, 0, 0}, {0.5, 1, 0}, {0.5, -1, 0}, {0.5, 0, 1}}, {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}}),
        meshOf({{0, 0, 0}, {1, 0, 0}, {0.5, 1, 0}, {0.5, -1, 0}}, {{0, 1, 2}, {0, 1, 3}}),
        meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}}, {{0, 1, 2}, {0, 3, 4}}),
    };
    for (const ruvo::PolygonMesh& mesh : meshes) {
        const auto map = ruvo::buildEdgeMap(mesh);
        const auto list = ruvo::buildEdgeList(mesh);
        // Stops on a size mismatch, because list[next++] below relies on one list entry for each
        // distinct key.
        ASSERT_EQ(list.size(), map.size());
        std::set<std::uint64_t> seen;
        std::size_t next = 0;
        for (const auto& tri : mesh.triangles) {
            for (int i = 0; i < 3; ++i) {
                const std::uint32_t a = tri[static_cast<std::size_t>(i)];
                const std::uint32_t b = tri[static_cast<std::size_t>((i + 1) % 3)];
                const std::uint64_t key = (std::uint64_t{std::min(a, b)} << 32) | std::max(a, b);
                if (!seen.insert(key).second)
                    continue;
                const ruvo::MeshEdge& fromMap = map.at(key);
                const ruvo::MeshEdge& fromList = list[next++];
                EXPECT_EQ(fromList.lower, fromMap.lower);
                EXPECT_EQ(fromList.upper, fromMap.upper);
                EXPECT_EQ(fromList.forward, fromMap.forward);
                EXPECT_EQ(fromList.backward, fromMap.backward);
                EXPECT_EQ(fromList.nonManifold, fromMap.nonManifold);
            }
        }
        // The two overloads may number the same fan differently, so corners are collected per
        // label and the labels dropped: {0, 0, 1} and {5, 5, 2} both become {{0, 1}, {2}}.
        const auto fansOf = [](const std::vector<int>& groups) {
            std::set<std::set<int>> fans;
            std::map<int, std::set<int>> members;
            for (std::size_t c = 0; c < groups.size(); ++c)
                members[groups[c]].insert(static_cast<int>(c));
            for (const auto& [root, corners] : members)
                fans.insert(corners);
            return fans;
        };
        const std::size_t corners = 3 * mesh.triangles.size();
        EXPECT_EQ(fansOf(ruvo::cornerFans(list, corners)), fansOf(ruvo::cornerFans(map, corners)));
    }
}

}  // namespace
