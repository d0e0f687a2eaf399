// Moves that make triangles cross are taken back until none do, and only those.
#include "tests/mesh/cgal_reference.h"

#include "mesh/operations/crossing_rollback.h"

#include <gtest/gtest.h>

namespace {

using ruvo::Vec3;

struct Fold {
    const char* name;
    std::vector<Vec3> previous;
    std::vector<Vec3> moved;
    std::vector<std::array<std::uint32_t, 3>> triangles;
};

} // namespace

TEST(CrossingRollback, TakesBackOnlyTheMovesThatCross)
{
    const Fold folds[] = {
        // Two triangles apart; one vertex is pushed through the other triangle.
        {"apart",
         {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {2, 2, 1}, {2, 2, 5}, {5, 5, 3}, {30, 0, 0}},
         {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {2, 2, -4}, {2, 2, 5}, {5, 5, 3}, {31, 0, 0}},
         {{0, 1, 2}, {3, 4, 5}}},
        // A fan about vertex 0: the far edge of one triangle reaches through the other.
        {"one corner",
         {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {6, 6, 2}, {6, 6, 8}, {30, 0, 0}},
         {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {3, 3, -6}, {3, 3, 6}, {31, 0, 0}},
         {{0, 1, 2}, {0, 3, 4}}},
        // Two triangles on one edge, the second folded flat onto the first.
        {"one edge",
         {{0, 0, 0}, {10, 0, 0}, {5, 5, 0}, {5, -5, 0}, {30, 0, 0}},
         {{0, 0, 0}, {10, 0, 0}, {5, 5, 0}, {5, 3, 0}, {31, 0, 0}},
         {{0, 1, 2}, {1, 0, 3}}},
    };
    for (const Fold& f : folds) {
        SCOPED_TRACE(f.name);
        ruvo::PolygonMesh mesh;
        mesh.vertices = f.moved;
        mesh.triangles = f.triangles;
        ASSERT_TRUE(cgal_reference::selfIntersects(cgal_reference::surfaceMesh(mesh)));
        EXPECT_GE(ruvo::rollBackCrossings(mesh, f.previous), 1u);
        EXPECT_FALSE(cgal_reference::selfIntersects(cgal_reference::surfaceMesh(mesh)));
        // A vertex on no crossing keeps its move.
        EXPECT_EQ(mesh.vertices.back(), f.moved.back());
        for (std::size_t v = 0; v < mesh.vertices.size(); ++v)
            if (f.moved[v] == f.previous[v])
                EXPECT_EQ(mesh.vertices[v], f.previous[v]);
    }
}

TEST(CrossingRollback, LeavesACleanMeshAsItIs)
{
    ruvo::PolygonMesh mesh;
    mesh.vertices = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}};
    mesh.triangles = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    std::vector<Vec3> previous = mesh.vertices;
    mesh.vertices[3] = {1, 1, 12};
    const std::vector<Vec3> moved = mesh.vertices;
    EXPECT_EQ(ruvo::rollBackCrossings(mesh, previous), 0u);
    EXPECT_EQ(mesh.vertices, moved);
}
