// Surface refinement (weld, smooth, densify) and local subdivision near a point.
#include "mesh/editing/surface_refinement.h"

#include "editing_shapes.h"
#include "mesh/core/mesh_subdivision.h"
#include "mesh/core/mesh_weld.h"
#include "model/records/entity.h"
#include "model/records/polygon_mesh.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <cmath>

using ruvo::PolygonMesh;
using ruvo::Vec3;
using varno_test::errorOf;

TEST(SurfaceRefinement, DensifyingSmoothsAgainWithHalfThePassesAndAtLeastTwo)
{
    // A sphere with a bump: passes 5 smooth 5 times, then 2 after the
    // subdivision; passes 8 give 8 and 4.
    for (const auto& [passes, second] : {std::pair{5, 2}, std::pair{8, 4}, std::pair{1, 2}}) {
        PolygonMesh mesh = editing_test::sphere(50.0, 16, 8);
        mesh.vertices[5] = mesh.vertices[5] * 1.2;
        PolygonMesh expected = mesh;
        ruvo::weldMeshVertices(expected);
        ruvo::smoothMeshVertices(expected, {passes, true, true});
        expected = ruvo::subdivideMesh(expected, false);
        ruvo::smoothMeshVertices(expected, {second, true, false});

        ruvo::refineMeshSurface(mesh, {passes, true, true}, nullptr);
        EXPECT_EQ(mesh, expected) << passes;
        EXPECT_EQ(mesh.triangles.size(), 4u * editing_test::sphere(50.0, 16, 8).triangles.size());
    }
    // Without densify the triangles stay.
    PolygonMesh plain = editing_test::sphere(50.0, 16, 8);
    const std::size_t triangles = plain.triangles.size();
    ruvo::refineMeshSurface(plain, {3, false, false}, nullptr);
    EXPECT_EQ(plain.triangles.size(), triangles);
}

TEST(SurfaceRefinement, LocalSubdivisionSplitsOnlyLongEdgesNearThePoint)
{
    // Two triangles sharing the diagonal of a 10 mm square: a point beside the
    // diagonal's middle, 1 mm off, with radius 1 reaches only the diagonal
    // (exactly at the radius), which splits both triangles in two.
    PolygonMesh square = editing_test::grid(1, 10.0);
    ruvo::Entity entity;
    entity.faceColors = {{1, Qt::red}, {2, Qt::blue}};
    const Vec3 beside = Vec3{5, 5, 0} + (1.0 / std::sqrt(2.0)) * Vec3{1, -1, 0};
    // 1 / sqrt(2) rounds, so reach a hair past it.
    EXPECT_EQ(ruvo::subdivideMeshLocally(square, beside, 1.0 + 1e-12, &entity), 2);
    ASSERT_EQ(square.vertices.size(), 5u);
    EXPECT_EQ(square.vertices[4], (Vec3{5, 5, 0}));
    ASSERT_EQ(square.triangles.size(), 4u);
    // Each piece keeps its source triangle's colour.
    EXPECT_EQ(entity.faceColors.value(1), QColor(Qt::red));
    EXPECT_EQ(entity.faceColors.value(2), QColor(Qt::red));
    EXPECT_EQ(entity.faceColors.value(3), QColor(Qt::blue));
    EXPECT_EQ(entity.faceColors.value(4), QColor(Qt::blue));

    // Edges no longer than max(radius / 10, 0.025) stay: nothing to do.
    PolygonMesh fine = editing_test::grid(4, 0.015);
    const PolygonMesh before = fine;
    EXPECT_EQ(ruvo::subdivideMeshLocally(fine, {0.03, 0.03, 0}, 0.1, nullptr), 0);
    EXPECT_EQ(fine, before);

    // On a grid, only the edges within the radius split; far corners stay whole.
    PolygonMesh grid = editing_test::grid(10);
    const std::size_t added = static_cast<std::size_t>(ruvo::subdivideMeshLocally(grid, {5, 5, 0}, 1.0, nullptr));
    EXPECT_GT(added, 0u);
    EXPECT_EQ(grid.triangles.size(), 200u + added);
    for (std::size_t v = 121; v < grid.vertices.size(); ++v)
        EXPECT_LE(ruvo::length(grid.vertices[v] - Vec3{5, 5, 0}), 1.0 + 0.75) << v; // a midpoint lies within half an edge of its closest point
}

TEST(SurfaceRefinement, LocalSubdivisionRefusals)
{
    PolygonMesh mesh = editing_test::grid(2);
    for (const auto& place : {std::pair{Vec3{0, 0, 0}, 1e-7}, std::pair{Vec3{2e7, 0, 0}, 1.0},
                              std::pair{Vec3{0, std::nan(""), 0}, 1.0}, std::pair{Vec3{}, double(INFINITY)}})
        EXPECT_EQ(errorOf([&] { ruvo::subdivideMeshLocally(mesh, place.first, place.second, nullptr); }),
                  "Enter a positive detail radius.");
    mesh.rig = ruvo::MeshRig{};
    mesh.rig->bones = {{QStringLiteral("a"), -1, {0, 0, 0}, {0, 0, 1}, {0, 0, 3}}};
    mesh.rig->weights.assign(mesh.vertices.size(), ruvo::MeshWeights{{{0, 1.0}, {}, {}, {}}});
    EXPECT_EQ(errorOf([&] { ruvo::subdivideMeshLocally(mesh, {1, 1, 0}, 1.0, nullptr); }), "Reset the pose before subdividing.");
}
