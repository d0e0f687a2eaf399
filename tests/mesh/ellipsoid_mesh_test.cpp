// The base ellipsoid: counts, refusals, the axis points it must reach and
// a closed, outward-wound shell.

#include "mesh/core/ellipsoid_mesh.h"
#include "mesh/core/mesh_diagnostics.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace ruvo;

// With rings rows from pole to pole there are rings - 1 rows of vertices plus the two poles, and
// two triangles per segment for each row. For 8 x 4 that gives 2 + 3 * 8 = 26 vertices and 2 * 8 *
// 3 = 48 triangles.
TEST(EllipsoidMesh, CountsFollowSegmentsAndRings)
{
    struct Case {
        int segments, rings;
        std::size_t vertices, triangles;
    };
    for (const Case c : {Case{8, 4, 26, 48}, Case{48, 24, 1106, 2208}, Case{32, 16, 482, 960}, Case{12, 6, 62, 120}}) {
        const PolygonMesh mesh = makeEllipsoidMesh({1, 2, 3}, c.segments, c.rings);
        EXPECT_EQ(mesh.vertices.size(), c.vertices) << c.segments << " x " << c.rings;
        EXPECT_EQ(mesh.triangles.size(), c.triangles) << c.segments << " x " << c.rings;
        EXPECT_TRUE(mesh.uvs.empty() && mesh.normals.empty() && !mesh.rig);
        EXPECT_NO_THROW(validatePolygonMesh(mesh));
    }
}

TEST(EllipsoidMesh, RefusesBadSettingsWithOneMessage)
{
    const std::string message =
        "Use positive radii, segments divisible by four (8–128), and an even ring count (4–128).";
    struct Case {
        Vec3 radii;
        int segments, rings;
    };
    // Most rows break a single rule while keeping the others. For the segments, 10 is not
    // divisible by four, 4 is too few and 132 is too many; 130 breaks both rules. For the rings, 5
    // is odd, 2 is too few and 130 is too many. The last three hold a zero, a negative and a NaN
    // radius.
    const Case cases[] = {{{1, 1, 1}, 10, 8}, {{1, 1, 1}, 4, 8},   {{1, 1, 1}, 132, 8}, {{1, 1, 1}, 130, 8},
                          {{1, 1, 1}, 16, 5}, {{1, 1, 1}, 16, 2},  {{1, 1, 1}, 16, 130}, {{0, 1, 1}, 16, 8},
                          {{1, -1, 1}, 16, 8}, {{1, 1, std::nan("")}, 16, 8}};
    for (const Case& c : cases)
        EXPECT_EQ(varno_test::errorOf([&] { makeEllipsoidMesh(c.radii, c.segments, c.rings); }), message)
            << c.segments << " x " << c.rings;
    // Both upper limits are themselves allowed.
    EXPECT_NO_THROW(makeEllipsoidMesh({1, 1, 1}, 128, 128));
}

TEST(EllipsoidMesh, ReachesItsRadiiAndIsAClosedOutwardShell)
{
    const int S = 48, R = 24;
    const PolygonMesh sphere = makeEllipsoidMesh({50, 50, 50}, S, R);
    // Vertex 0 is the +z pole and the rows of S vertices follow it. The equator is row R / 2, so
    // its first vertex is 1 + 11 * 48 = 529, which lies on the +x axis.
    const Vec3 equator = sphere.vertices[1 + (R / 2 - 1) * S];
    EXPECT_NEAR(equator.x, 50.0, 1e-12);
    EXPECT_NEAR(equator.y, 0.0, 1e-12);
    EXPECT_NEAR(equator.z, 0.0, 1e-12);

    const PolygonMesh mesh = makeEllipsoidMesh({30, 20, 10}, S, R);
    const Vec3 first = mesh.vertices[1 + (R / 2 - 1) * S];
    // A quarter turn is S / 4 = 12 steps along the equator, which lands on the y axis only because
    // S is divisible by four.
    const Vec3 quarter = mesh.vertices[1 + (R / 2 - 1) * S + S / 4];
    EXPECT_NEAR(first.x, 30.0, 1e-12);
    EXPECT_NEAR(quarter.y, 20.0, 1e-12);
    // The poles are compared exactly, without the tolerance that the equator points get from their
    // trigonometry.
    EXPECT_EQ(mesh.vertices.front(), (Vec3{0, 0, 10}));
    EXPECT_EQ(mesh.vertices.back(), (Vec3{0, 0, -10}));

    const QJsonObject report = meshDiagnostics(mesh, true, {}, nullptr);
    // The default of -1 makes a missing or null entry fail instead of passing as a 0.
    EXPECT_EQ(report.value("boundary_edges").toInt(-1), 0);
    EXPECT_EQ(report.value("winding_conflict_edges").toInt(-1), 0);
    EXPECT_EQ(report.value("nonmanifold_edges").toInt(-1), 0);
    EXPECT_EQ(report.value("inward_wound_closed_components").toInt(-1), 0);
    EXPECT_EQ(report.value("genus_global").toInt(-1), 0);
    const double exact = 4.0 / 3.0 * std::numbers::pi * 30 * 20 * 10;
    // Flat facets between points of a convex surface cut inside it, so the volume must stay below
    // the exact 25,133 mm³, yet within 5 % of it. A positive value also confirms the outward
    // winding.
    EXPECT_GT(report.value("signed_volume_mm3").toDouble(), 0.95 * exact);
    EXPECT_LT(report.value("signed_volume_mm3").toDouble(), exact);
}
