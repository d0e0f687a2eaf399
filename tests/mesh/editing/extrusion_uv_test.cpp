// Triangle extrusion, corner UV edits and UV projections.
#include "mesh/editing/mesh_uv_editing.h"
#include "mesh/editing/triangle_extrusion.h"

#include "editing_shapes.h"
#include "model/records/entity.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <numbers>

using ruvo::MeshUv;
using ruvo::PolygonMesh;
using ruvo::Vec3;
using varno_test::errorOf;

namespace {

// Not normalised: the length is twice the area. The tests use its sign, or unit right triangles
// where the length is 1.
Vec3 faceNormal(const PolygonMesh& m, std::size_t t)
{
    const auto& tri = m.triangles[t];
    return ruvo::cross(m.vertices[tri[1]] - m.vertices[tri[0]], m.vertices[tri[2]] - m.vertices[tri[0]]);
}

Vec3 centroid(const PolygonMesh& m, std::size_t t)
{
    const auto& tri = m.triangles[t];
    return (m.vertices[tri[0]] + m.vertices[tri[1]] + m.vertices[tri[2]]) / 3.0;
}

} // namespace

TEST(TriangleExtrusion, LiftsACapAndWallsThatFaceOutward)
{
    for (const double distance : {10.0, -10.0}) {
        PolygonMesh mesh = editing_test::grid(1, 100.0);
        mesh.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
        ruvo::Entity entity(ruvo::EntityKind::Mesh);
        // Keys are the triangle index plus one: 1 is the picked triangle, and 9 lies past the 8
        // triangles the extrusion ends with.
        entity.faceColors = {{1, Qt::red}, {9, Qt::blue}};
        ruvo::extrudeTriangle(mesh, 0, distance, &entity);
        // Three new vertices form the cap, which replaces the picked triangle in place, and each
        // of its three sides gets a wall of two triangles: 2 + 3 * 2 = 8.
        ASSERT_EQ(mesh.vertices.size(), 7u);
        ASSERT_EQ(mesh.triangles.size(), 8u);
        ruvo::validatePolygonMesh(mesh);
        // The cap keeps index 0 and its UVs and sits `distance` above the grid.
        EXPECT_EQ(mesh.triangles[0], (std::array<std::uint32_t, 3>{4, 5, 6}));
        for (std::uint32_t v : {4u, 5u, 6u})
            EXPECT_EQ(mesh.vertices[v].z, distance);
        EXPECT_EQ(mesh.uvs[0], (MeshUv{0, 0}));
        // Walls face away from the prism's axis for a positive distance, towards it otherwise.
        const Vec3 axis{200.0 / 3.0, 100.0 / 3.0, 0.0};
        // The axis passes through the centroid of the picked triangle (0, 0), (100, 0), (100,
        // 100). The walls are upright, so dropping z leaves the direction away from it.
        for (std::size_t t = 2; t < 8; ++t) {
            Vec3 out = centroid(mesh, t) - axis;
            out.z = 0.0;
            EXPECT_EQ(ruvo::dot(faceNormal(mesh, t), out) > 0.0, distance > 0.0) << t;
        }
        // The old ring of a wall lies 0.03 below the cap's copy in v.
        EXPECT_NEAR(mesh.uvs[6][1], -0.03, 1e-15);
        // Triangle 2 is the first wall and owns UV entries 6 to 8. Entry 8 is a cap corner and
        // keeps the UV (1, 0) of the picked triangle's second corner.
        EXPECT_EQ(mesh.uvs[8], (MeshUv{1, 0}));
        // The walls take the picked triangle's colour; a key past the new count goes.
        for (int key = 3; key <= 8; ++key)
            EXPECT_EQ(entity.faceColors.value(key), QColor(Qt::red)) << key;
        EXPECT_FALSE(entity.faceColors.contains(9));
        EXPECT_EQ(entity.faceColors.value(1), QColor(Qt::red));
    }
}

TEST(TriangleExtrusion, RefusesZeroDistancesSizeLimitsAndPosedRigs)
{
    PolygonMesh mesh = editing_test::grid(1);
    const std::string pick = "Select a mesh triangle and enter a nonzero extrusion distance.";
    EXPECT_EQ(errorOf([&] { ruvo::extrudeTriangle(mesh, 0, 0.0, nullptr); }), pick);
    // 5e-8 is small enough to count as zero, and index 2 below is past the grid's two triangles;
    // all three cases give the same message.
    EXPECT_EQ(errorOf([&] { ruvo::extrudeTriangle(mesh, 0, 5e-8, nullptr); }), pick);
    EXPECT_EQ(errorOf([&] { ruvo::extrudeTriangle(mesh, 2, 1.0, nullptr); }), pick);
    PolygonMesh big = mesh;
    // An extrusion adds three vertices: 524,286 would end at 524,289, over the limit, while
    // 524,285 ends at exactly 524,288.
    big.vertices.resize(524'286);
    EXPECT_EQ(errorOf([&] { ruvo::extrudeTriangle(big, 0, 1.0, nullptr); }), "The extrusion exceeds the mesh size limits.");
    big.vertices.resize(524'285);
    EXPECT_EQ(errorOf([&] { ruvo::extrudeTriangle(big, 0, 1.0, nullptr); }), "");

    mesh.rig = ruvo::MeshRig{{{QStringLiteral("b"), -1, {0, 0, 0}, {1, 0, 0}, {}}},
                             std::vector<ruvo::MeshWeights>(4, ruvo::MeshWeights{{{0, 1.0}}})};
    mesh.rig->weights[3] = ruvo::MeshWeights{{{0, 0.75}, {0, 0.25}}};
    PolygonMesh rest = mesh;
    ruvo::extrudeTriangle(rest, 0, 1.0, nullptr);
    EXPECT_EQ(rest.rig->weights[6], mesh.rig->weights[3]); // corner 2 of triangle 0 is vertex 3
    EXPECT_EQ(rest.rig->weights.size(), 7u);
    // The pose changes only after the copy was extruded, so the same rig is first accepted at rest
    // and then refused.
    mesh.rig->bones[0].rotation.y = 1.0;
    EXPECT_EQ(errorOf([&] { ruvo::extrudeTriangle(mesh, 0, 1.0, nullptr); }), "Reset the pose before extruding.");
}

TEST(UvEditing, WeldMovesSharedCornersButNotAcrossASeam)
{
    PolygonMesh mesh = editing_test::grid(1); // vertex 0 is corner 0 of both triangles
    mesh.vertices.push_back({-1, 0, 0});
    mesh.triangles.push_back({0, 2, 4});
    // Entries 0, 3 and 6 all belong to vertex 0. The first two hold the same UV; the third is
    // (0.5, 0.5), which puts a seam between the last triangle and the others.
    mesh.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}, {0.5, 0.5}, {0, 1}, {-1, 0}};
    PolygonMesh welded = mesh;
    // Corner 0 of triangle 1 is entry 3 * 1 + 0 = 3. Welding also moves corners of the same vertex
    // that held the same UV before, so entry 0 follows and entry 6 does not.
    ruvo::setUvCorner(welded, 1, 0, {0.2, 0.3}, true);
    EXPECT_EQ(welded.uvs[0], (MeshUv{0.2, 0.3}));
    EXPECT_EQ(welded.uvs[3], (MeshUv{0.2, 0.3}));
    EXPECT_EQ(welded.uvs[6], (MeshUv{0.5, 0.5})); // across the seam
    PolygonMesh single = mesh;
    ruvo::setUvCorner(single, 1, 0, {0.2, 0.3}, false);
    EXPECT_EQ(single.uvs[0], (MeshUv{0, 0}));
    EXPECT_EQ(single.uvs[3], (MeshUv{0.2, 0.3}));
    PolygonMesh bare = editing_test::grid(1);
    EXPECT_EQ(errorOf([&] { ruvo::setUvCorner(bare, 0, 0, {0, 0}, true); }), "Select a mapped triangle corner.");
    EXPECT_EQ(errorOf([&] { ruvo::setUvCorner(mesh, 0, 3, {0, 0}, true); }), "Select a mapped triangle corner.");
    EXPECT_EQ(errorOf([&] { ruvo::setUvCorner(mesh, 3, 0, {0, 0}, true); }), "Select a mapped triangle corner.");
}

TEST(UvEditing, PlanarProjectionsMapTheBoxAxes)
{
    PolygonMesh mesh = editing_test::box({0, 0, 0}, {10, 20, 40});
    ruvo::projectMeshUvs(mesh, static_cast<int>(ruvo::UvProjection::PlanarY));
    ASSERT_EQ(mesh.uvs.size(), 36u);
    // Planar Y maps z to u and x to v: vertex 5 = (10, 0, 40).
    for (std::size_t c = 0; c < 36; ++c) {
        const Vec3 p = mesh.vertices[mesh.triangles[c / 3][c % 3]];
        // Each coordinate is divided by the box's extent on its axis, so vertex 5 gets (1, 1). The
        // box starts at the origin and needs no offset.
        EXPECT_EQ(mesh.uvs[c], (MeshUv{p.z / 40.0, p.x / 10.0}));
    }
    // The grid has no height, so v has no extent to divide by and takes the middle, 0.5.
    PolygonMesh flat = editing_test::grid(2, 5.0);
    ruvo::projectMeshUvs(flat, static_cast<int>(ruvo::UvProjection::PlanarX));
    for (const MeshUv& uv : flat.uvs)
        EXPECT_EQ(uv[1], 0.5);
}

TEST(UvEditing, BoxAtlasPutsEachFacingInItsTile)
{
    PolygonMesh mesh = editing_test::box({0, 0, 0}, {1, 1, 1});
    ruvo::projectMeshUvs(mesh, static_cast<int>(ruvo::UvProjection::Box));
    for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
        const Vec3 n = faceNormal(mesh, t);
        // The atlas is three columns (X, Y, Z) by two rows, with negative facings in the upper
        // row. On the unit box one normal component has size 1 and the others are 0, so 0.5
        // separates them and the sum gives the sign.
        const int column = std::abs(n.z) > 0.5 ? 2 : std::abs(n.x) > 0.5 ? 0 : 1;
        const bool negative = n.x + n.y + n.z < 0.0;
        for (std::size_t k = 0; k < 3; ++k) {
            const MeshUv uv = mesh.uvs[3 * t + k];
            EXPECT_GE(uv[0], (column + 0.025) / 3.0 - 1e-12) << t;
            EXPECT_LE(uv[0], (column + 0.975) / 3.0 + 1e-12) << t;
            EXPECT_EQ(uv[1] >= 0.5, negative) << t;
        }
    }
    // Facing -X, u is mirrored: the corner at y = 0 lands on the tile's right side.
    const std::size_t left = 8; // triangle (0, 4, 6) on x = 0
    // Mirroring turns y = 0 into 1, which the tile margin brings to 0.975 of column 0, or 0.325. z
    // = 0 in the upper row gives 1.025 / 2 = 0.5125.
    EXPECT_NEAR(mesh.uvs[3 * left][0], (1.0 * 0.95 + 0.025) / 3.0, 1e-15);
    EXPECT_NEAR(mesh.uvs[3 * left][1], (0.0 * 0.95 + 1.025) / 2.0, 1e-15);

    // Equal x and z components go to the X column, never to Z.
    PolygonMesh tilted;
    // The cross product of the edges is (1, 0, 1), an exact tie between X and Z.
    tilted.vertices = {{0, 0, 0}, {0, 1, 0}, {-1, 0, 1}};
    tilted.triangles = {{0, 1, 2}};
    ruvo::projectMeshUvs(tilted, static_cast<int>(ruvo::UvProjection::Box));
    EXPECT_LT(tilted.uvs[0][0], 1.0 / 3.0);
}

TEST(UvEditing, CylinderSeamDoesNotWrapThroughATriangle)
{
    // A ring of eight quads around z; the triangles next to -X straddle the seam.
    PolygonMesh mesh;
    const int segments = 8;
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < segments; ++i) {
            // Starting half a segment off zero puts corners at 157.5 and 202.5 degrees, so one
            // quad lies across -X, not beside it.
            const double a = std::numbers::pi / segments + 2.0 * std::numbers::pi * i / segments;
            mesh.vertices.push_back({std::cos(a), std::sin(a), static_cast<double>(k)});
        }
    for (std::uint32_t i = 0; i < segments; ++i) {
        const std::uint32_t j = (i + 1) % segments;
        mesh.triangles.push_back({i, j, j + segments});
        mesh.triangles.push_back({i, j + segments, i + segments});
    }
    ruvo::projectMeshUvs(mesh, static_cast<int>(ruvo::UvProjection::Cylinder));
    bool aboveOne = false;
    for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
        double low = 10, high = -10;
        for (std::size_t k = 0; k < 3; ++k) {
            low = std::min(low, mesh.uvs[3 * t + k][0]);
            high = std::max(high, mesh.uvs[3 * t + k][0]);
            aboveOne = aboveOne || mesh.uvs[3 * t + k][0] > 1.0;
            EXPECT_EQ(mesh.uvs[3 * t + k][1], mesh.vertices[mesh.triangles[t][k]].z);
        }
        // A segment is 1/8 of a turn. Across the seam the plain values are 0.0625 and 0.9375;
        // moving the low one up to 1.0625 gives a span of 0.125 instead of 0.875, which is why
        // some U must exceed 1.
        EXPECT_LE(high - low, 1.0 / segments + 1e-12) << t;
    }
    EXPECT_TRUE(aboveOne);

    // A sphere's pole sits on the axis and takes the mean U of its triangle.
    PolygonMesh ball = editing_test::sphere(1.0, 8, 4);
    ruvo::projectMeshUvs(ball, static_cast<int>(ruvo::UvProjection::Sphere));
    // x and y are 0 at the pole, so it has no angle of its own to turn into a U.
    EXPECT_NEAR(ball.uvs[0][0], 0.5 * (ball.uvs[1][0] + ball.uvs[2][0]), 1e-12);
    EXPECT_NEAR(ball.uvs[0][1], 1.0, 1e-12);
}
