// Profile loft cages, their end caps and the profile-surface check.

#include "mesh/core/mesh_diagnostics.h"
#include "mesh/core/mesh_identity.h"
#include "mesh/core/profile_surface.h"
#include "mesh/subd/profile_loft.h"
#include "mesh/subd/subd_layout.h"
#include "model/records/entity.h"
#include "tests/mesh/mesh_test_shapes.h"
#include "tests/mesh/subd_test_support.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <cmath>
#include <numbers>

using namespace ruvo;
using Sections = std::vector<std::vector<Vec3>>;

namespace {

// A square of side 2 · half about (0, 0, z), counter-clockwise about +z.
std::vector<Vec3> square(double z, double half = 50.0)
{
    return {{-half, -half, z}, {half, -half, z}, {half, half, z}, {-half, half, z}};
}

// The mesh is kept together with the entity the loft wrote into, because readQuadLayout takes both
// and the quad layout is read through the entity.
struct Loft {
    PolygonMesh mesh;
    Entity entity{EntityKind::Mesh};
    QJsonObject report;
};

// The arguments run in a different order from loftProfileCage, which takes rails last, after the
// null pointer. The defaults give an unrefined cage with no seam alignment and no rail caps.
Loft loft(Sections sections, bool caps, int level = 0, bool seam = false, bool rails = false)
{
    Loft result;
    result.mesh = loftProfileCage(std::move(sections), result.entity, caps, level, seam, result.report, nullptr, rails);
    return result;
}

// The lambda moves the sections out of this function's own copy, so it can be run only once. The
// loft result is dropped, as just the error text matters here.
std::string loftError(Sections sections, bool caps = true, int level = 0, bool seam = false, bool rails = false)
{
    return varno_test::errorOf([&] { loft(std::move(sections), caps, level, seam, rails); });
}

} // namespace

TEST(ProfileLoft, TwoSquaresMakeATubeOrABox)
{
    // Two sections of four points give 8 vertices, and four side quads of two triangles each give
    // 8 triangles.
    const Loft tube = loft({square(0), square(100)}, false);
    EXPECT_EQ(tube.mesh.vertices.size(), 8u);
    EXPECT_EQ(tube.mesh.triangles.size(), 8u);
    // The default of -1 keeps a missing key from passing as level 0.
    EXPECT_EQ(tube.report.value("subd_level").toInt(-1), 0);
    EXPECT_FALSE(tube.report.contains("method"));
    EXPECT_EQ(tube.report.value("cage_side_quad_count").toInt(), 4);
    EXPECT_EQ(tube.report.value("profile_count").toInt(), 2);
    EXPECT_EQ(tube.report.value("points_per_profile").toInt(), 4);
    EXPECT_FALSE(tube.report.value("cap_ends").toBool());
    EXPECT_EQ(tube.report.value("cage_vertex_count").toInt(), 8);
    EXPECT_EQ(tube.report.value("cage_triangle_count").toInt(), 8);
    // At level 0 the returned mesh is the cage itself, so its topology id can be recomputed here
    // and compared with the reported one.
    EXPECT_EQ(tube.report.value("cage_topology_id").toString(), meshTopologyId(tube.mesh));
    EXPECT_FALSE(tube.report.contains("cage_end_quad_count"));
    EXPECT_EQ(tube.report.value("cage_bounds").toObject().value("size_mm").toArray(), (QJsonArray{100, 100, 100}));
    // With no caps the tube is open at both ends, which gives two boundary loops.
    EXPECT_EQ(meshDiagnostics(tube.mesh, false, {}, nullptr).value("boundary_loops_global").toInt(), 2);
    EXPECT_EQ(readQuadLayout(tube.entity, tube.mesh).size(), 4u);

    // Each square cap adds two triangles to the 8 of the sides, 12 in all, while the layout still
    // holds just the four side quads.
    const Loft box = loft({square(0), square(100)}, true);
    EXPECT_EQ(box.mesh.triangles.size(), 12u);
    EXPECT_EQ(readQuadLayout(box.entity, box.mesh).size(), 4u) << "triangle caps are no quads";
    const QJsonObject closed = meshDiagnostics(box.mesh, false, {}, nullptr);
    // The volume is 100 · 100 · 100 mm³, and its positive sign shows that sides and caps are wound
    // outwards.
    EXPECT_DOUBLE_EQ(closed.value("signed_volume_mm3").toDouble(), 1e6);

    // Rail caps leave the triangle count at 12, so it can't tell them from plain caps. The
    // difference shows in the layout, where the two end quads join the four side quads to make
    // six.
    const Loft rails = loft({square(0), square(100)}, true, 0, false, true);
    EXPECT_EQ(rails.mesh.triangles.size(), 12u);
    EXPECT_EQ(rails.report.value("cage_end_quad_count").toInt(), 2);
    EXPECT_EQ(readQuadLayout(rails.entity, rails.mesh).size(), 6u);
    EXPECT_DOUBLE_EQ(meshDiagnostics(rails.mesh, false, {}, nullptr).value("signed_volume_mm3").toDouble(), 1e6);
}

TEST(ProfileLoft, ClockwiseSectionsAreTurnedKeepingTheirFirstPoint)
{
    // Reversing all but the first point gives (-50, -50), (-50, 50), (50, 50), (50, -50): the same
    // square run clockwise from the same start.
    std::vector<Vec3> clockwise = square(100);
    std::reverse(clockwise.begin() + 1, clockwise.end());
    const Loft box = loft({square(0), clockwise}, true);
    // The second section's points follow the first's four, so they are vertices 4 to 7. Comparing
    // them one by one catches a section that was turned but now starts at another corner.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(box.mesh.vertices[4 + k], square(100)[k]) << k;
    const QJsonObject report = meshDiagnostics(box.mesh, false, {}, nullptr);
    EXPECT_EQ(report.value("inward_wound_closed_components").toInt(), 0);
    EXPECT_GT(report.value("signed_volume_mm3").toDouble(), 0.0);

    // Lofted downwards, every section is turned and the shell still faces out.
    const Loft down = loft({square(100), square(0), square(-100)}, true, 2);
    // At level 2 the surface is smoothed and no longer has the cage's volume, so just the sign is
    // checked.
    EXPECT_GT(meshDiagnostics(down.mesh, false, {}, nullptr).value("signed_volume_mm3").toDouble(), 0.0);
}

TEST(ProfileLoft, SeamAlignmentTurnsEachSectionToItsPredecessor)
{
    // After the rotation by two the section starts at (50, 50), diagonally opposite the first
    // section's start. Joined point by point as it stands, the tube would twist by half a turn.
    // Alignment must bring (-50, -50) back to vertex 4, above vertex 0.
    std::vector<Vec3> shifted = square(100);
    std::rotate(shifted.begin(), shifted.begin() + 2, shifted.end());
    const Loft aligned = loft({square(0), shifted}, true, 0, true);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(aligned.mesh.vertices[4 + k], square(100)[k]) << k;
}

TEST(ProfileLoft, BadSectionsAreRefused)
{
    // The last point repeats the first, which sections must leave out because the loop closes by
    // itself.
    const std::vector<Vec3> repeated{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 0, 0}};
    const std::vector<Vec3> collinear{{0, 0, 0}, {10, 0, 0}, {20, 0, 0}};
    // Lobes of different size: the loop crosses itself but keeps an area.
    const std::vector<Vec3> bowTie{{0, 0, 0}, {20, 10, 0}, {20, 0, 0}, {0, 5, 0}};
    // The two lobes run in opposite directions and are equally large, so their signed areas cancel
    // to zero. The expected message is therefore the one about area, although this loop crosses
    // itself too.
    const std::vector<Vec3> symmetricBowTie{{0, 0, 0}, {10, 10, 0}, {10, 0, 0}, {0, 10, 0}};
    // The corners alternate between z = 0 and z = 1, so no plane holds all four.
    const std::vector<Vec3> twisted{{0, 0, 0}, {10, 0, 1}, {10, 10, 0}, {0, 10, 1}};
    // Moves the second section to its own station, so that a case fails for its shape and not for
    // two sections lying at the same place.
    auto lifted = [](std::vector<Vec3> s, double dz) {
        for (Vec3& p : s)
            p.z += dz;
        return s;
    };
    struct Case {
        const char* name;
        Sections sections;
        std::string message;
    };
    // Some cases break several rules at once and so fix the order of the checks. The 25 equal
    // squares also share one station, and the 129 equal points also coincide, yet the messages
    // about the counts must come first.
    const Case cases[] = {
        {"one section", {square(0)}, "Use 2–24 ordered SubD profiles."},
        {"25 sections", Sections(25, square(0)), "Use 2–24 ordered SubD profiles."},
        {"129 points", {std::vector<Vec3>(129), std::vector<Vec3>(129)},
         "Use 3–128 points per section and omit the repeated closing point."},
        {"unequal counts", {square(0), {{0, 0, 9}, {1, 0, 9}, {0, 1, 9}}},
         "Every SubD section must have the same number of points."},
        {"not finite", {square(0), {{0, 0, 9}, {1, 0, 9}, {0, 1, 9}, {0, std::nan(""), 9}}},
         "Section coordinates must be finite millimetre values."},
        {"repeated closing point", {repeated, lifted(repeated, 10)}, "Remove repeated or coincident points in the section."},
        {"collinear", {collinear, lifted(collinear, 10)}, "A profile has no discernible planar area."},
        {"same station", {square(0), square(0, 20)}, "Place successive profiles on separate stations along the loft direction."},
        {"bow-tie", {bowTie, lifted(bowTie, 10)}, "A SubD section intersects itself. Check the point order."},
        {"symmetric bow-tie", {symmetricBowTie, lifted(symmetricBowTie, 10)}, "A profile has no discernible planar area."},
        {"twisted", {twisted, lifted(twisted, 10)}, "Use a planar loop for each SubD section."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(loftError(c.sections), c.message) << c.name;

    // One message covers three separate causes below: five points can't be split into two equal
    // rails, seam alignment may renumber points that rails need as given, and rails without caps
    // have nothing to fill.
    const std::string rails = "Quad rail caps need two equal-length point rails in explicit, capped profiles.";
    std::vector<Vec3> pentagon;
    for (int k = 0; k < 5; ++k)
        pentagon.push_back({10 * std::cos(2 * std::numbers::pi * k / 5), 10 * std::sin(2 * std::numbers::pi * k / 5), 0});
    EXPECT_EQ(loftError({pentagon, lifted(pentagon, 10)}, true, 0, false, true), rails);
    EXPECT_EQ(loftError({square(0), square(10)}, true, 0, true, true), rails);
    EXPECT_EQ(loftError({square(0), square(10)}, false, 0, false, true), rails);
}

TEST(ProfileLoft, ConcaveEndSectionsAreCappedWithoutOverlap)
{
    // An L of area 3 · 10 · 10 = 300.
    const std::vector<Vec3> ell{{0, 0, 0}, {20, 0, 0}, {20, 10, 0}, {10, 10, 0}, {10, 20, 0}, {0, 20, 0}};
    std::vector<SectionPoint> flat;
    for (const Vec3& p : ell)
        flat.push_back({p.x, p.y});
    // A simple polygon of n points splits into n - 2 triangles, so the six points of the L give
    // four.
    const auto triangles = triangulateSectionCap(flat, 0, false, 1e-9);
    ASSERT_EQ(triangles.size(), 4u);
    double area = 0.0;
    for (const auto& t : triangles) {
        const double a = ((flat[t[1]][0] - flat[t[0]][0]) * (flat[t[2]][1] - flat[t[0]][1])
                          - (flat[t[1]][1] - flat[t[0]][1]) * (flat[t[2]][0] - flat[t[0]][0])) / 2;
        // The total alone would not reveal an overlap. A plain fan from (0, 20) gives 200, 100,
        // -50 and 50, which also add up to 300, though one triangle is flipped across the notch.
        // The sign of each triangle has to be checked as well.
        EXPECT_GT(a, 0.0);
        area += a;
    }
    EXPECT_DOUBLE_EQ(area, 300.0);

    std::vector<Vec3> top = ell;
    for (Vec3& p : top)
        p.z = 50;
    const Loft prism = loft({ell, top}, true);
    EXPECT_DOUBLE_EQ(meshDiagnostics(prism.mesh, false, {}, nullptr).value("signed_volume_mm3").toDouble(), 300.0 * 50);
}

TEST(ProfileLoft, SubdLevelsEvaluateTheCage)
{
    // Eight points on a circle of radius 40, repeated at three heights, make the 24 cage vertices
    // expected below.
    std::vector<Vec3> ring;
    for (int k = 0; k < 8; ++k)
        ring.push_back({40 * std::cos(std::numbers::pi * k / 4), 40 * std::sin(std::numbers::pi * k / 4), 0});
    Sections sections;
    for (double z : {0.0, 60.0, 120.0}) {
        std::vector<Vec3> s = ring;
        for (Vec3& p : s)
            p.z = z;
        sections.push_back(s);
    }
    const Loft smooth = loft(sections, true, 2);
    EXPECT_EQ(smooth.report.value("subd_level").toInt(), 2);
    EXPECT_EQ(smooth.report.value("method").toString(), "Catmull-Clark");
    // The report goes on describing the cage after refinement, so this count stays at 24 while the
    // returned mesh has more vertices.
    EXPECT_EQ(smooth.report.value("cage_vertex_count").toInt(), 24);
    EXPECT_GT(smooth.mesh.vertices.size(), 24u);
    EXPECT_TRUE(smooth.entity.meshEditing.contains("subd"));

    // Level 4 passes the cage checks and is refused by the SubD step, after
    // the cage's layout was written.
    Loft refused;
    // This calls loftProfileCage directly, since the helper's local entity would be lost with the
    // exception. The entity declared outside can still be inspected afterwards.
    EXPECT_EQ(varno_test::errorOf([&] {
                  loftProfileCage(sections, refused.entity, true, 4, false, refused.report, nullptr, false);
              }),
              "Choose a SubD level from 0 to 3.");
    // A refused loft doesn't undo what it has already written, so a caller can't assume the entity
    // is unchanged after an error.
    EXPECT_TRUE(refused.entity.meshEditing.contains("quad_layout"));
}

TEST(ProfileLoft, SurfaceCheckNamesWhereItFolds)
{
    PolygonMesh cubes = subd_test::cube();
    mesh_test::append(cubes, subd_test::cube(), {1, 1, 1});
    const std::string folded = varno_test::errorOf([&] { validateProfileSurface(cubes, 0, nullptr, 2); });
    // Finding the text at position 0 makes this a prefix test; the coordinates and triangle
    // numbers that follow are left open.
    EXPECT_EQ(folded.rfind("The profile surface folds into itself near local (", 0), 0u) << folded;
    EXPECT_NE(folded.find(" mm, triangles "), std::string::npos) << folded;

    // The midpoint of the centroids (2/3, 2/3, 0) and (0.6, 0.5, -1/3).
    EXPECT_EQ(varno_test::errorOf([&] { validateProfileSurface(mesh_test::crossingTriangles(), 2, nullptr, 2); }),
              "The profile surface folds into itself near local (0.63, 0.58, -0.17) mm, triangles 0 and 1. Change the "
              "section positions or SubD level.");

    // Removing one triangle leaves a hole of three edges. The intact cube passes below with the
    // same other arguments, so the hole alone causes the refusal.
    EXPECT_EQ(varno_test::errorOf([&] { validateProfileSurface(mesh_test::withoutTriangles(subd_test::cube(), {0}), 0, nullptr, 1); }),
              "The profiles create an invalid shell. Check the section order, direction and spacing.");
    EXPECT_NO_THROW(validateProfileSurface(subd_test::cube(), 0, nullptr, 1));
}

TEST(ProfileLoft, PlanPointsAreReadWithinTheirLimits)
{
    // A value that is no array is reported as a wrong point count, not as a separate type error.
    EXPECT_EQ(varno_test::errorOf([] { readPlanPoints(QJsonValue(5), 3, 32); }),
              "The generated point count is outside the draft limit.");
    // Three entries satisfy the count, so the short first point is what gets refused.
    EXPECT_EQ(varno_test::errorOf([] { readPlanPoints(QJsonArray{QJsonArray{1, 2}, QJsonArray{1, 2, 3}, QJsonArray{1, 2, 3}}, 3, 32); }),
              "A generated point must have three coordinates.");
    EXPECT_EQ(varno_test::errorOf([] { readPlanPoints(QJsonArray{QJsonArray{1, 2, 100001}, QJsonArray{1, 2, 3}, QJsonArray{1, 2, 3}}, 3, 32); }),
              "A generated size, coordinate or angle is outside the supported range.");
    // Three points are accepted with 3 passed as the lower limit, and they come back in order with
    // their negative coordinates kept.
    const auto points = readPlanPoints(QJsonArray{QJsonArray{1, 2, 3}, QJsonArray{-4, 5, 6}, QJsonArray{7, 8, -9}}, 3, 32);
    EXPECT_EQ(points, (std::vector<Vec3>{{1, 2, 3}, {-4, 5, 6}, {7, 8, -9}}));
}
