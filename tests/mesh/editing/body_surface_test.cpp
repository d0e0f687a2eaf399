// The procedural body's distance field, grid sampling, head refinement and face relief.
#include "mesh/editing/body_surface.h"

#include "editing_shapes.h"
#include "geometry/exact/mesh_normals.h"
#include "model/records/polygon_mesh.h"

#include <gtest/gtest.h>

#include <cmath>

using ruvo::Vec3;

TEST(BodySurface, DistanceFieldBlendsItsPrimitives)
{
    const ruvo::BodyShape empty;
    EXPECT_EQ(ruvo::bodyDistance(empty, {1, 2, 3}), 1e9);

    ruvo::BodyShape one;
    one.ellipsoids = {{{0, 0, 100}, 30, 20, 50}};
    EXPECT_EQ(ruvo::bodyDistance(one, {0, 0, 100}), -20.0);
    EXPECT_NEAR(ruvo::bodyDistance(one, {0, 0, 150}), 0.0, 1e-12);

    // A point on both of two sphere surfaces: the smooth union dips by 9 / 4.
    ruvo::BodyShape two;
    two.ellipsoids = {{{-5, 0, 0}, 10, 10, 10}, {{5, 0, 0}, 10, 10, 10}};
    EXPECT_NEAR(ruvo::bodyDistance(two, {0, std::sqrt(75.0), 0}), -2.25, 1e-12);

    // A tapered capsule: radius 10 at a, 4 at b, exact at its ends.
    ruvo::BodyShape capsule;
    capsule.capsules = {{{0, 0, 0}, {0, 0, 100}, 10, 4, 5}};
    EXPECT_EQ(ruvo::bodyDistance(capsule, {0, 0, -3}), 3.0 - 10.0);
    EXPECT_NEAR(ruvo::bodyDistance(capsule, {7, 0, 50}), 0.0, 1e-12);
    EXPECT_EQ(ruvo::bodyDistance(capsule, {0, 0, 104}), 0.0);
}

TEST(BodySurface, AxisSamplesAndEdgeCrossings)
{
    std::vector<double> axis{0};
    ruvo::appendAxisSamples(axis, 10, 3);
    EXPECT_EQ(axis, (std::vector<double>{0, 2.5, 5, 7.5, 10}));
    ruvo::appendAxisSamples(axis, 10, 3);
    ruvo::appendAxisSamples(axis, 4, 3);
    EXPECT_EQ(axis.size(), 5u);

    // A sphere of radius 10 on a 3 x 1 x 1 grid along x from 0 to 20: the
    // crossing on the edge 0-1 lies within 1/128 of the edge from the surface.
    ruvo::BodyShape sphere;
    sphere.ellipsoids = {{{0, 0, 0}, 10, 10, 10}};
    ruvo::BodyGrid grid{{0, 16, 32}, {0}, {0}, {}};
    for (double x : grid.x)
        grid.distance.push_back(ruvo::bodyDistance(sphere, {x, 0, 0}));
    ruvo::PolygonMesh mesh;
    ruvo::BodyCrossingContext context{sphere, grid, mesh, {}};
    const std::uint32_t v = ruvo::bodyEdgeCrossing(context, 0, 1);
    EXPECT_EQ(ruvo::bodyEdgeCrossing(context, 1, 0), v);
    ASSERT_EQ(mesh.vertices.size(), 1u);
    EXPECT_NEAR(mesh.vertices[v].x, 10.0, 16.0 / 128.0);
    EXPECT_EQ(mesh.vertices[v].y, 0.0);
}

TEST(BodySurface, HeadRefinementConformsAndStaysAboveTheNeck)
{
    // A closed ellipsoid reaching from z = 800 to 1000: only the edges whose
    // middle is above z = 854 split, the mesh stays closed and keeps its winding.
    ruvo::PolygonMesh head = editing_test::sphere(100.0, 16, 8);
    for (Vec3& p : head.vertices)
        p.z += 900.0;
    const std::size_t before = head.vertices.size();
    const double volume = editing_test::volume(head);
    ruvo::refineHeadTriangles(head, 3.2, false);
    EXPECT_GT(head.vertices.size(), before);
    for (std::size_t v = before; v < head.vertices.size(); ++v)
        EXPECT_GE(head.vertices[v].z, 854.0);
    for (const auto& [key, edge] : ruvo::buildEdgeMap(head))
        EXPECT_TRUE(edge.forward >= 0 && edge.backward >= 0 && !edge.nonManifold) << key;
    // Midpoints on the edges leave the surface where it was.
    EXPECT_NEAR(editing_test::volume(head), volume, 1e-9 * volume);

    // Face only: nothing outside the face box splits.
    ruvo::PolygonMesh face = editing_test::sphere(100.0, 16, 8);
    for (Vec3& p : face.vertices)
        p.z += 900.0;
    ruvo::refineHeadTriangles(face, 1.0, true);
    EXPECT_GT(face.vertices.size(), before);
    for (std::size_t v = before; v < face.vertices.size(); ++v) {
        EXPECT_LE(face.vertices[v].y, -18.0);
        EXPECT_LE(std::abs(face.vertices[v].x), 44.0);
    }
}

TEST(BodySurface, FaceReliefIsSymmetricAndFadesBehindTheFace)
{
    EXPECT_EQ(ruvo::faceRelief({10, -20, 915}), 0.0);
    EXPECT_EQ(ruvo::faceRelief({10, -40, 860}), 0.0);
    EXPECT_EQ(ruvo::faceRelief({60, -40, 915}), 0.0);
    for (const double x : {0.0, 7.5, 20.0, 40.0})
        EXPECT_EQ(ruvo::faceRelief({x, -40, 915}), ruvo::faceRelief({-x, -40, 915}));
    // The nose bridge at the centre line, full strength from y = -35 on.
    const double nose = ruvo::faceRelief({0, -40, 915});
    EXPECT_GT(nose, 10.0);
    EXPECT_EQ(ruvo::faceRelief({0, -35, 915}), nose);
    EXPECT_NEAR(ruvo::faceRelief({0, -29, 915}), nose * 0.5, 1e-12);
}
