/*
 * Checks how a list of stations, each a position along an axis with a diameter, becomes a turned
 * solid, a flat half section or a revolved surface, and how flat faces are revolved and solids
 * fused. Small shapes are built in memory and compared with volumes, areas and bounds worked out
 * by hand. Bad input goes through errorOf, which yields the refusal's text for comparison with the
 * full bilingual message, so rewording a message means changing it here too. No test leaves state
 * for another.
 */
#include "surface_fixtures.h"
#include "tests/support/error_text.h"
#include "surfaces/operations/revolve_profile.h"
#include "surfaces/operations/solid_union.h"
#include "surfaces/operations/surface_sewing.h"
#include "surfaces/operations/turn_profile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace ruvo;
using namespace surfaces_test;
using varno_test::errorOf;

namespace {

constexpr double pi = std::numbers::pi;

// The segment and its radius describe the run that arrives at this station from the one before, so
// on the first station they shape nothing. The enum is cast because TurnStation holds the segment
// as an int.
TurnStation station(double position, double diameter, TurnSegment segment = TurnSegment::Straight,
                    double radius = 10.0)
{
    return TurnStation{position, diameter, static_cast<int>(segment), radius};
}

// Axis along world Y, outline towards +X.
FaceFrame yAxisFrame()
{
    FaceFrame frame;
    frame.origin = {10, 20, 30};
    frame.xAxis = {0, 1, 0};
    frame.yAxis = {1, 0, 0};
    // The cross product of xAxis and yAxis: (0, 1, 0) × (1, 0, 0) = (0, 0, -1). Changing either
    // axis means changing this too, to keep the frame right-handed.
    frame.normal = {0, 0, -1};
    return frame;
}

TEST(TurnProfile, CylinderSolidAndSectionPlacedByTheFrame)
{
    // Starting and ending at diameter 0 draws both end caps. Diameter 40 is radius 20, so the
    // volume is π · 20² · 100.
    const std::vector<TurnStation> stations{station(0, 0), station(0, 40), station(100, 40), station(100, 0)};
    const TopoDS_Shape solid = turnProfileShape(stations, static_cast<int>(TurnResult::RevolvedSolid), yAxisFrame());
    EXPECT_NEAR(volume(solid), pi * 400.0 * 100.0, 1e-3);
    // The frame's origin shifts the result: along the axis y runs from 20 to 20 + 100, and across
    // it x reaches 10 + 20 = 30.
    const Bounds box = shapeBounds(solid);
    EXPECT_NEAR(box.min.y, 20.0, 1e-6);
    EXPECT_NEAR(box.max.y, 120.0, 1e-6);
    EXPECT_NEAR(box.max.x, 30.0, 1e-6);

    // The section is only the half above the axis, 100 long and 20 high, and stays in the plane z
    // = 0 of a default frame.
    const TopoDS_Shape section = turnProfileShape(stations, static_cast<int>(TurnResult::SectionOnly), FaceFrame{});
    EXPECT_NEAR(area(section), 100.0 * 20.0, 1e-6);
    EXPECT_NEAR(shapeBounds(section).max.z, 0.0, 1e-9);
    // The surface counts the side, 2π · 20 · 100, and the two end discs, 2 · π · 20², because the
    // outline runs down to the axis at both ends.
    const TopoDS_Shape surface = turnProfileShape(stations, static_cast<int>(TurnResult::RevolvedSurface), FaceFrame{});
    EXPECT_NEAR(area(surface), 2 * pi * 20.0 * 100.0 + 2 * pi * 400.0, 1e-3);
}

TEST(TurnProfile, SmoothRunFlattensAtTheExtremeAndEnds)
{
    const std::vector<TurnStation> stations{station(0, 20), station(50, 40, TurnSegment::Smooth),
                                            station(100, 20, TurnSegment::Smooth)};
    const TopoDS_Shape outline = turnProfileWire(stations);
    // A slope of zero at the middle station keeps the bulge at radius 20.
    EXPECT_NEAR(shapeBounds(outline).max.y, 20.0, 1e-6);
    // The bare wire stops at radius 10 and never reaches the axis. The same stations still give a
    // closed solid below, so the ends are closed when the shape is made, not in the wire.
    EXPECT_NEAR(shapeBounds(outline).min.y, 10.0, 1e-6);
    EXPECT_TRUE(isClosedSolid(shapeStatistics(turnProfileShape(stations, 0, FaceFrame{}))));
}

TEST(TurnProfile, PointedEndsCloseOnTheAxis)
{
    // Each arc spans 50 along the axis and 30 in radius, a chord of about 58.3. Radius 40 is above
    // half of that, so both arcs can be drawn.
    const std::vector<TurnStation> stations{station(0, 0), station(50, 60, TurnSegment::OutwardArc, 40),
                                            station(100, 0, TurnSegment::OutwardArc, 40)};
    const TopoDS_Shape solid = turnProfileShape(stations, 0, FaceFrame{});
    EXPECT_TRUE(isClosedSolid(shapeStatistics(solid)));
}

// One refused input. The name becomes part of the test's name, so it must be unique in the table
// and hold only letters and digits.
struct TurnRefusal {
    const char* name;
    std::vector<TurnStation> stations;
    const char* message;
};

class TurnProfileRefusal : public ::testing::TestWithParam<TurnRefusal> {};

TEST_P(TurnProfileRefusal, GivesItsMessage)
{
    EXPECT_EQ(errorOf([] { turnProfileShape(GetParam().stations, 0, FaceFrame{}); }), GetParam().message);
}

// Each row should break one rule only, or another message could come first. In ArcTooSmall the
// chord runs from radius 0 to 25 over 50, about 55.9 long, so R 25 is under its half of 27.95. In
// DipsBelowAxis the chord is 100 and R 50 is exactly half, which is allowed, but the half circle
// sinks 50 from radius 2 and crosses the axis.
INSTANTIATE_TEST_SUITE_P(
    Table, TurnProfileRefusal,
    ::testing::Values(
        TurnRefusal{"One", {station(0, 10)}, "最少輸入兩行截面尺寸 / Enter at least two profile stations"},
        TurnRefusal{"NoLength", {station(0, 10), station(0, 20)}, "截面需要有軸向長度 / The profile needs axial length"},
        TurnRefusal{"Negative", {station(0, -1), station(10, 20)},
                    "請檢查軸向尺寸同直徑 / Enter finite stations and non-negative diameters"},
        TurnRefusal{"NotFinite", {station(0, 10), station(std::nan(""), 20), station(20, 5)},
                    "請檢查軸向尺寸同直徑 / Enter finite stations and non-negative diameters"},
        TurnRefusal{"ArcShoulder", {station(0, 10), station(0, 20, TurnSegment::OutwardArc), station(10, 20)},
                    "由左至右填尺寸，同位置只可用直線做台階 / Enter stations in order; equal stations must form a "
                    "straight shoulder"},
        TurnRefusal{"Backwards", {station(0, 10), station(20, 20), station(10, 20), station(30, 5)},
                    "由左至右填尺寸，同位置只可用直線做台階 / Enter stations in order; equal stations must form a "
                    "straight shoulder"},
        TurnRefusal{"ArcTooSmall", {station(0, 0), station(50, 50, TurnSegment::OutwardArc, 25)},
                    "圓弧 R 太細，至少要有兩點距離嘅一半 / Arc radius must be at least half the chord"},
        TurnRefusal{"DipsBelowAxis", {station(0, 4), station(100, 4, TurnSegment::InwardArc, 50)},
                    "有一段曲線越過中心軸 / A curve crosses the centre axis"}),
    [](const ::testing::TestParamInfo<TurnRefusal>& info) { return info.param.name; });

TEST(TurnProfile, MirrorRepeatsTheEarlierStationsBackwards)
{
    const std::vector<TurnStation> mirrored = mirrorTurnProfile(
        {station(0, 10), station(30, 40, TurnSegment::OutwardArc, 50), station(60, 20, TurnSegment::Smooth)});
    // The last station is the mirror plane and is not doubled, so n stations give 2n - 1.
    ASSERT_EQ(mirrored.size(), 5u);
    // Positions reflect about 60: 30 becomes 90 and 0 becomes 120. Segments move by one station,
    // since each belongs to the run arriving there: the smooth run 30 to 60 returns as 60 to 90,
    // and the arc 0 to 30 as 90 to 120 with its radius.
    EXPECT_EQ(mirrored[3], station(90, 40, TurnSegment::Smooth));
    EXPECT_EQ(mirrored[4], station(120, 10, TurnSegment::OutwardArc, 50));
    EXPECT_EQ(mirrorTurnProfile({station(0, 1)}).size(), 1u);
}

TEST(RevolveProfile, StraddlingProfileUnitesBothSides)
{
    // A 40 × 20 rectangle centred on the axis: a full turn is a cylinder of
    // radius 10, not two overlapping sweeps.
    const TopoDS_Face face = BRepBuilderAPI_MakeFace(polygon({{0, -10, 0}, {40, -10, 0}, {40, 10, 0}, {0, 10, 0}}));
    EXPECT_NEAR(volume(revolveProfile(face, {0, 0, 0}, {100, 0, 0}, 360.0)), pi * 100.0 * 40.0, 1e-3);
    // Half a turn already fills the whole cylinder, because each half of the rectangle sweeps its
    // own 180°. The absolute value leaves the solid's orientation out of the check.
    EXPECT_NEAR(std::abs(volume(revolveProfile(face, {0, 0, 0}, {100, 0, 0}, 180.0))), pi * 100.0 * 40.0, 1e-3);
}

TEST(RevolveProfile, AngleAndAxisRefusals)
{
    const TopoDS_Face face = rectangleFace(10, 10);
    // NaN is in the list because it compares false with every limit, so a plain range test can let
    // it through.
    for (double angle : {0.0, 400.0, -361.0, std::nan("")})
        EXPECT_EQ(errorOf([&] { revolveProfile(face, {0, 0, 0}, {1, 0, 0}, angle); }),
                  "請輸入非零角度，最多正負 360° / Enter a nonzero angle up to 360° in either direction");
    // The second point lies 5 above the face's plane, so the axis leaves that plane.
    EXPECT_EQ(errorOf([&] { revolveProfile(face, {0, 0, 0}, {1, 0, 5}, 90); }),
              "旋轉軸需要喺截面平面上 / The axis must lie in the profile plane");
    EXPECT_EQ(errorOf([&] { revolveProfile(face, {3, 0, 0}, {3, 0, 0}, 90); }),
              "旋轉軸需要有長度 / The rotation axis needs two distinct points");
    // The 10 × 10 square has a side on the axis and sweeps a quarter of a cylinder of radius 10
    // and length 10. A negative angle is valid and gives the same size.
    const double quarter = pi * 100.0 * 10.0 / 4.0;
    EXPECT_NEAR(std::abs(volume(revolveProfile(face, {0, 0, 0}, {1, 0, 0}, -90))), quarter, 1e-3);
}

TEST(SolidUnion, FuseAndListHelpers)
{
    // An empty list gives a null shape rather than an error, and a single shape comes back as
    // itself, not as a rebuilt copy.
    EXPECT_TRUE(fuseShapes({}).IsNull());
    const TopoDS_Shape single = box(1, 1, 1);
    EXPECT_TRUE(fuseShapes({single}).IsEqual(single));
    EXPECT_EQ(listSubshapes(box(1, 1, 1), TopAbs_FACE).size(), 6u);
    // The boxes overlap by 5, so the union is 15 × 10 × 10 = 1500.
    const TopoDS_Shape united = uniteSolids({box(10, 10, 10), box(10, 10, 10, gp_Pnt(5, 0, 0))});
    EXPECT_EQ(united.ShapeType(), TopAbs_SOLID);
    EXPECT_NEAR(volume(united), 1500.0, 1e-6);
    EXPECT_EQ(count(united, TopAbs_FACE), 6); // simplified into one box
    EXPECT_EQ(errorOf([] { uniteSolids({box(1, 1, 1), box(1, 1, 1, gp_Pnt(5, 5, 5))}); }),
              "結果未成為一件實體，請令各件接觸或相交 / Move the parts together before uniting");
    // These boxes overlap, but the second is wrapped in a compound and does not count as a solid,
    // so the refusal is about the selection, not about contact.
    EXPECT_EQ(errorOf([] { uniteSolids({box(1, 1, 1), compound({box(1, 1, 1, gp_Pnt(0.5, 0, 0))})}); }),
              "請選兩件或以上封閉實體 / Select at least two closed solids");
}

} // namespace
