/*
 * Checks surface operations against shapes whose length, area, volume or topology can be worked
 * out by hand. The tests build lines, circles, faces and boxes from the shared fixtures, pass them
 * with a SurfaceOptions value through a thin wrapper to computeSurfaceOperation, and measure the
 * returned shape by its statistics, area, volume, bounds or distance to sample points. Refused
 * input is recognised by the exact text of the thrown error. A further group tests the measuring
 * helpers themselves, because the operation tests lean on them. Tolerances vary from test to test,
 * since planes and lines come out nearly exact while fitted surfaces are approximations.
 */
#include "surface_fixtures.h"
#include "tests/support/error_text.h"
#include "tests/support/spline_shapes.h"
#include "surfaces/operations/curve_surfaces.h"
#include "surfaces/operations/surface_cutting.h"
#include "surfaces/operations/surface_operation.h"
#include "surfaces/operations/surface_sewing.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Tool.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GeomAPI_Interpolate.hxx>
#include <GeomAPI_PointsToBSpline.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BezierCurve.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_HArray1OfPnt.hxx>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace ruvo;
using namespace surfaces_test;
using varno_test::errorOf;

namespace {

constexpr double pi = std::numbers::pi;

// Forwards to computeSurfaceOperation with a default progress range, so nothing is reported and
// nothing can cancel the work. Callers that do not care how many regions a cut made leave
// `regions` null.
TopoDS_Shape run(SurfaceOperation operation, const std::vector<TopoDS_Shape>& inputs, SurfaceOptions options = {},
                 int* regions = nullptr)
{
    return computeSurfaceOperation(operation, inputs, options, regions, Message_ProgressRange());
}

// The explorer follows the connection from vertex to vertex instead of the storage order. The join
// tests rely on this when they read edges[0], edges[1] and edges[2] as first curve, blend and
// second curve. The argument must be a wire.
std::vector<TopoDS_Edge> wireEdges(const TopoDS_Shape& wire)
{
    std::vector<TopoDS_Edge> edges;
    for (BRepTools_WireExplorer it(TopoDS::Wire(wire)); it.More(); it.Next())
        edges.push_back(it.Current());
    return edges;
}

// Integrates the arc length over the edge's own trimmed range, so a line that was cut back reports
// its shortened length and not that of the original curve.
double edgeLength(const TopoDS_Edge& edge)
{
    BRepAdaptor_Curve curve(edge);
    return GCPnts_AbscissaPoint::Length(curve);
}

// Largest distance from points sampled on every face of `from` to `to`.
double sampledDeviation(const TopoDS_Shape& from, const TopoDS_Shape& to)
{
    // The measure is one-sided: it finds points of `from` that stray from `to`, but not parts of
    // `to` that `from` fails to cover. Callers who want to show that two shapes coincide have to
    // call it in both directions.
    double worst = 0.0;
    for (const TopoDS_Shape& shape : faces(from)) {
        const TopoDS_Face face = TopoDS::Face(shape);
        double u0, u1, v0, v1;
        BRepTools::UVBounds(face, u0, u1, v0, v1);
        BRepAdaptor_Surface surface(face);
        for (int i = 0; i <= 4; ++i) {
            for (int j = 0; j <= 4; ++j) {
                // A 5 by 5 grid that includes both ends of the range: with u from 0 to 20, i =
                // 0..4 gives 0, 5, 10, 15 and 20. Points on the boundary classify as ON, not OUT,
                // so the rim of the face is sampled too.
                const gp_Pnt2d uv(u0 + (u1 - u0) * i / 4, v0 + (v1 - v0) * j / 4);
                // Only points of the face itself, not of its surface's box.
                if (BRepClass_FaceClassifier(face, uv, 1e-7).State() == TopAbs_OUT)
                    continue;
                worst = std::max(worst, distance(surface.Value(uv.X(), uv.Y()), to));
            }
        }
    }
    return worst;
}

// With the tangent option left at its default the curves are chained as drawn: two edges, 100 + 50
// = 150 long, with the sharp corner kept.
TEST(SurfaceJoin, SharedCornerWithoutTangentKeepsBothEdges)
{
    const TopoDS_Shape wire =
        run(SurfaceOperation::Join, {line({0, 0, 0}, {100, 0, 0}), line({100, 0, 0}, {100, 50, 0})});
    ASSERT_EQ(wireEdges(wire).size(), 2u);
    EXPECT_NEAR(shapeStatistics(wire).edgeLength, 150.0, 1e-6);
}

// The cut is a tenth of each curve's own length, not a fixed distance: the 100 line keeps 90 and
// the 50 line keeps 45. The blend therefore runs from (90, 0, 0) to (100, 5, 0).
TEST(SurfaceJoin, TangentCornerCutsBackATenthAndBlends)
{
    SurfaceOptions options;
    options.tangent = true;
    const TopoDS_Shape wire =
        run(SurfaceOperation::Join, {line({0, 0, 0}, {100, 0, 0}), line({100, 0, 0}, {100, 50, 0})}, options);
    const std::vector<TopoDS_Edge> edges = wireEdges(wire);
    // An ASSERT and not an EXPECT, because the lines below index the vector and would read past
    // its end if the blend were absent.
    ASSERT_EQ(edges.size(), 3u);
    EXPECT_NEAR(edgeLength(edges[0]), 90.0, 1e-6);
    EXPECT_NEAR(edgeLength(edges[2]), 45.0, 1e-6);
    EXPECT_EQ(BRepAdaptor_Curve(edges[1]).GetType(), GeomAbs_BezierCurve);
}

// The curves do not touch, so the blend fills the gap from x = 100 to x = 110 and neither line has
// to be cut back. The inner poles sit a third of the gap, 10 / 3, from each end, which spaces the
// four poles evenly along this straight gap.
TEST(SurfaceJoin, GapBlendHasPolesAThirdAlongTheTangents)
{
    SurfaceOptions options;
    options.tangent = true;
    const TopoDS_Shape wire =
        run(SurfaceOperation::Join, {line({0, 0, 0}, {100, 0, 0}), line({110, 0, 0}, {200, 0, 0})}, options);
    const std::vector<TopoDS_Edge> edges = wireEdges(wire);
    ASSERT_EQ(edges.size(), 3u);
    double first, last;
    // DownCast gives a null handle when the edge carries some other curve type, so the assertion
    // below doubles as the type check. Poles count from 1, which makes 2 and 3 the inner ones.
    const Handle(Geom_BezierCurve) blend = Handle(Geom_BezierCurve)::DownCast(BRep_Tool::Curve(edges[1], first, last));
    ASSERT_FALSE(blend.IsNull());
    EXPECT_NEAR(blend->Pole(2).X(), 100.0 + 10.0 / 3.0, 1e-9);
    EXPECT_NEAR(blend->Pole(3).X(), 110.0 - 10.0 / 3.0, 1e-9);
}

// The tangents already agree where the lines meet, so asking for a tangent join must add no third
// edge and shorten nothing.
TEST(SurfaceJoin, CollinearTouchingCurvesNeedNoBlend)
{
    SurfaceOptions options;
    options.tangent = true;
    const TopoDS_Shape wire =
        run(SurfaceOperation::Join, {line({0, 0, 0}, {100, 0, 0}), line({100, 0, 0}, {200, 0, 0})}, options);
    EXPECT_EQ(wireEdges(wire).size(), 2u);
}

// Four coplanar lines must come back as a true plane and not as a fitted spline patch that happens
// to be flat; the surface type is checked for that reason, next to the area of 100 x 50 = 5000.
TEST(SurfaceFill, RectangleOfLinesGivesAPlanarFace)
{
    const TopoDS_Shape face = run(SurfaceOperation::Fill,
                                  {line({0, 0, 0}, {100, 0, 0}), line({100, 0, 0}, {100, 50, 0}),
                                   line({100, 50, 0}, {0, 50, 0}), line({0, 50, 0}, {0, 0, 0})});
    EXPECT_EQ(BRepAdaptor_Surface(TopoDS::Face(face)).GetType(), GeomAbs_Plane);
    EXPECT_NEAR(area(face), 5000.0, 1e-6);
}

TEST(SurfaceFill, SaddleLoopIsFittedWithinTolerance)
{
    // The corners alternate between z = 0 and z = 30. The midpoints of the two diagonals lie at 0
    // and 30 above the same spot, so no plane holds the four corners and the operation has to fit
    // a curved surface.
    const std::vector<TopoDS_Shape> outline{line({0, 0, 0}, {100, 0, 30}), line({100, 0, 30}, {100, 100, 0}),
                                            line({100, 100, 0}, {0, 100, 30}), line({0, 100, 30}, {0, 0, 0})};
    const TopoDS_Shape face = run(SurfaceOperation::Fill, outline);
    EXPECT_NE(BRepAdaptor_Surface(TopoDS::Face(face)).GetType(), GeomAbs_Plane);
    // Five points along each outline edge, both ends included, must lie within 0.02 of the face.
    // This catches a patch that meets the corners but sags away from the edges between them.
    for (const TopoDS_Shape& edge : outline) {
        BRepAdaptor_Curve curve(TopoDS::Edge(edge));
        for (int k = 0; k <= 4; ++k)
            EXPECT_LT(distance(curve.Value(curve.FirstParameter() + k * (curve.LastParameter() - curve.FirstParameter()) / 4), face), 0.02);
    }
}

// The first and last points coincide, so a single edge bounds the whole patch. The area has no
// simple closed form here; the floor of 5000 is there to catch a collapsed or folded patch on an
// outline of about 100 by 100.
TEST(SurfaceFill, OneClosedSplineIsSplitIntoFourConstraints)
{
    TColgp_Array1OfPnt points(1, 5);
    points(1) = gp_Pnt(0, 0, 0);
    points(2) = gp_Pnt(100, 0, 20);
    points(3) = gp_Pnt(100, 100, 0);
    points(4) = gp_Pnt(0, 100, 20);
    points(5) = gp_Pnt(0, 0, 0);
    const TopoDS_Edge loop = BRepBuilderAPI_MakeEdge(GeomAPI_PointsToBSpline(points).Curve()).Edge();
    const TopoDS_Shape face = run(SurfaceOperation::Fill, {loop});
    EXPECT_EQ(count(face, TopAbs_FACE), 1);
    EXPECT_GT(area(face), 5000.0);
}

TEST(SurfaceLoft, ThreeCirclesMakeASolidWithTheProfilesAreas)
{
    SurfaceOptions options;
    options.solid = true;
    const double radii[3] = {40.0, 25.0, 35.0};
    const double heights[3] = {0.0, 60.0, 120.0};
    const TopoDS_Shape solid = run(SurfaceOperation::Loft,
                                   {circleWire(radii[0], heights[0]), circleWire(radii[1], heights[1]),
                                    circleWire(radii[2], heights[2])},
                                   options);
    const ShapeStatistics statistics = shapeStatistics(solid);
    EXPECT_TRUE(isClosedSolid(statistics));
    // The end caps are the first and last sections; the middle one is cut.
    for (int k : {0, 2}) {
        // A face belongs to the cap when its lowest and highest z both equal the profile's height,
        // which the curved side cannot satisfy as it runs between heights. Areas are summed, so a
        // cap made of several faces would still be measured in full.
        double cap = 0.0;
        for (const TopoDS_Shape& face : faces(solid)) {
            const Bounds box = shapeBounds(face);
            if (std::abs(box.min.z - heights[k]) < 1e-6 && std::abs(box.max.z - heights[k]) < 1e-6)
                cap += area(face);
        }
        EXPECT_NEAR(cap, pi * radii[k] * radii[k], 1e-6 * pi * radii[k] * radii[k]) << "profile " << k;
    }
    // The middle profile lies on the loft; its section is measured through
    // the kernel's approximated section curves.
    for (int k = 0; k < 8; ++k)
        EXPECT_LT(distance(gp_Pnt(radii[1] * std::cos(k * pi / 4), radii[1] * std::sin(k * pi / 4), heights[1]), solid),
                  1e-5);
    // The tolerance is a thousandth of the area, about 2 on pi x 25 x 25 = 1963.5. That is much
    // looser than for the caps, which are measured directly on their faces.
    EXPECT_NEAR(sectionArea(solid, heights[1]), pi * radii[1] * radii[1], 1e-3 * pi * radii[1] * radii[1]);
}

// Two open lines bound no volume, so without the solid option the result is a sheet: no solids,
// and at least one edge that belongs to a single face.
TEST(SurfaceLoft, OpenProfilesGiveAnOpenSurface)
{
    const TopoDS_Shape surface = run(SurfaceOperation::Loft,
                                     {line({0, 0, 0}, {100, 0, 0}), line({0, 0, 50}, {100, 20, 50})});
    const ShapeStatistics statistics = shapeStatistics(surface);
    EXPECT_EQ(statistics.solids, 0);
    EXPECT_GT(statistics.freeEdges, 0);
}

TEST(SurfaceSweep, AlignedCircleStandsOnTheNearerRailEnd)
{
    SurfaceOptions options;
    options.solid = true;
    options.alignProfile = true;
    // The circle lies in the XY plane far from the rail; the rail's end at
    // z = 200 is nearer, so the sweep runs from there.
    const TopoDS_Shape solid =
        run(SurfaceOperation::Sweep, {line({0, 0, 0}, {0, 0, 200}), circleWire(10, 400, gp_Pnt(300, 0, 0))}, options);
    // The circle has radius 10 and the rail is 200 long, so the cylinder holds pi x 100 x 200. The
    // bounds then show that the profile was moved: its axis is now the rail at x = 0, giving a
    // minimum x of -10, whereas the circle was drawn around x = 300.
    EXPECT_NEAR(volume(solid), pi * 100.0 * 200.0, 1.0);
    const Bounds box = shapeBounds(solid);
    EXPECT_NEAR(box.min.x, -10.0, 1e-4);
    EXPECT_NEAR(box.max.z, 200.0, 1e-4);
}

TEST(SurfaceTwoRail, FollowsBothRails)
{
    TColgp_Array1OfPnt a(1, 3), b(1, 3);
    a(1) = gp_Pnt(0, 0, 0);
    a(2) = gp_Pnt(100, 10, 20);
    a(3) = gp_Pnt(200, 0, 0);
    b(1) = gp_Pnt(0, 80, 0);
    b(2) = gp_Pnt(100, 110, 30);
    b(3) = gp_Pnt(200, 120, 0);
    const TopoDS_Edge railA = BRepBuilderAPI_MakeEdge(GeomAPI_PointsToBSpline(a).Curve()).Edge();
    // Drawn the other way: the surface must still join start to start.
    const TopoDS_Edge railB = TopoDS::Edge(BRepBuilderAPI_MakeEdge(GeomAPI_PointsToBSpline(b).Curve()).Edge().Reversed());
    const TopoDS_Shape face = run(SurfaceOperation::TwoRail, {railA, railB});
    // Eleven points along each rail, ends included, must lie on the face. The adaptor reads the
    // underlying curve and not the edge's orientation, so the reversed rail is sampled over the
    // same points as a forward one.
    for (const TopoDS_Edge& rail : {railA, railB}) {
        BRepAdaptor_Curve curve(rail);
        for (int k = 0; k <= 10; ++k) {
            const double t = curve.FirstParameter() + k * (curve.LastParameter() - curve.FirstParameter()) / 10;
            EXPECT_LT(distance(curve.Value(t), face), 1e-4) << "sample " << k;
        }
    }
}

// The rails are 50 apart at the start (y from 0 to 50) and 100 apart at the end (y from -25 to
// 75). The face is therefore a trapezoid of (50 + 100) / 2 x 100 = 7500, and the middle of its far
// side is (100, 25, 0).
TEST(SurfaceTwoRail, SpreadingRailsScaleTheFarProfile)
{
    const TopoDS_Shape face =
        run(SurfaceOperation::TwoRail, {line({0, 0, 0}, {100, -25, 0}), line({0, 50, 0}, {100, 75, 0})});
    EXPECT_LT(distance(gp_Pnt(100, 25, 0), face), 1e-6);
    EXPECT_NEAR(area(face), 7500.0, 1e-3);
}

// The target comes after the curves in the input list. The circle of radius 20 around (50, 50)
// fits inside the 100 x 100 face, so its whole circumference of 40 pi lands there undistorted, and
// the projected edge lies at z = 0.
TEST(SurfaceProject, CircleOntoAPlaneAlongZ)
{
    SurfaceOptions options;
    options.direction = 2;
    const TopoDS_Shape target = rectangleFace(100, 100);
    const TopoDS_Shape projected =
        run(SurfaceOperation::Project, {circleWire(20, 50, gp_Pnt(50, 50, 0)), target}, options);
    EXPECT_NEAR(shapeStatistics(projected).edgeLength, 2 * pi * 20, 1e-4);
    EXPECT_NEAR(shapeBounds(projected).max.z, 0.0, 1e-7);
}

TEST(SurfaceSplit, CubeByAPlaneGivesTwoHalvesThatAddUp)
{
    SurfaceOptions options;
    // The pair holds a point on the cutting plane and the plane's normal. At z = 50 both halves
    // have the same volume, so the test does not depend on which one comes first.
    options.cutPlane = std::pair{Vec3{0, 0, 50}, Vec3{0, 0, 1}};
    int regions = 0;
    const TopoDS_Shape split = run(SurfaceOperation::Split, {box(100, 100, 100)}, options, &regions);
    EXPECT_EQ(regions, 2);
    const std::vector<TopoDS_Shape> solids = solidsOf(split);
    ASSERT_EQ(solids.size(), 2u);
    EXPECT_NEAR(volume(solids[0]), 500000.0, 1e-3);
    EXPECT_NEAR(volume(solids[1]), 500000.0, 1e-3);

    // Regions count from 1: with region 2 Trim returns just the second piece, as a bare solid.
    // Region 0 is the special value that keeps the pieces together, so both solids are found again
    // in that result.
    options.region = 2;
    const TopoDS_Shape second = run(SurfaceOperation::Trim, {box(100, 100, 100)}, options, &regions);
    EXPECT_EQ(second.ShapeType(), TopAbs_SOLID);
    options.region = 0;
    EXPECT_EQ(solidsOf(run(SurfaceOperation::Trim, {box(100, 100, 100)}, options)).size(), 2u);
}

// With no cutPlane set, the second input acts as the cutter. The circle has radius 10 and lies
// well inside the box, so cutting along its disc alone would leave one body. Two solids show that
// the full plane of the circle was used.
TEST(SurfaceSplit, CircleCutterCutsAlongItsPlane)
{
    const TopoDS_Shape split = run(SurfaceOperation::Split, {box(100, 100, 100), circleWire(10, 30, gp_Pnt(50, 50, 0))});
    const std::vector<TopoDS_Shape> solids = solidsOf(split);
    ASSERT_EQ(solids.size(), 2u);
    EXPECT_NEAR(volume(solids[0]) + volume(solids[1]), 1e6, 1e-3);
}

TEST(SurfaceTrim, OpenBoxPiecesComeBelowFirstAndKeepTheArea)
{
    std::vector<TopoDS_Shape> sides;
    for (const TopoDS_Shape& face : faces(box(100, 100, 100))) {
        // Drops the top face, whose lowest z is 100, and keeps the bottom and the four walls,
        // whose lowest z is 0. The threshold of 99 leaves room for the small enlargement a
        // bounding box may have.
        if (shapeBounds(face).min.z < 99.0)
            sides.push_back(face);
    }
    const TopoDS_Shape open = compound(sides);
    SurfaceOptions options;
    options.cutPlane = std::pair{Vec3{0, 0, 40}, Vec3{0, 0, 1}};
    options.region = 0;
    int regions = 0;
    const std::vector<TopoDS_Shape> pieces =
        cutPieces(run(SurfaceOperation::Trim, {open}, options, &regions));
    // The cut at z = 40 leaves a lower shell of 10000 + 4 x 40 x 100 = 26000 and an upper one of 4
    // x 60 x 100 = 24000, together the 50000 of the open box. The lower piece must come first, on
    // the side the plane's normal points away from.
    ASSERT_EQ(regions, 2);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].ShapeType(), TopAbs_SHELL);
    EXPECT_LT(shapeBounds(pieces[0]).max.z, 40.0 + 1e-6);
    EXPECT_NEAR(area(pieces[0]) + area(pieces[1]), area(open), 1e-6);
}

// The cutter floats at z = 10 above the face and is carried onto it along Z. It overshoots both
// borders, from y = -10 to y = 110, and so splits the face at x = 50 into two halves of 5000.
TEST(SurfaceTrim, CurveCutOfAFaceGivesPiecesThatAddUp)
{
    SurfaceOptions options;
    options.direction = 2;
    options.region = 0;
    int regions = 0;
    const TopoDS_Shape face = rectangleFace(100, 100);
    const TopoDS_Shape kept =
        run(SurfaceOperation::Trim, {face, line({50, -10, 10}, {50, 110, 10})}, options, &regions);
    EXPECT_EQ(regions, 2);
    EXPECT_NEAR(area(kept), 10000.0, 1e-6);
    // Same cut, but now one region is kept: the area falls from 10000 to 5000. The setting stays
    // in `options` for the refused cutter below, which fails because both of its ends lie inside
    // the face.
    options.region = 1;
    EXPECT_NEAR(area(run(SurfaceOperation::Trim, {face, line({50, -10, 10}, {50, 110, 10})}, options)), 5000.0,
                1e-6);
    // A cutter that neither crosses nor closes leaves one face.
    EXPECT_EQ(errorOf([&] { run(SurfaceOperation::Split, {face, line({40, 40, 10}, {60, 40, 10})}, options); }),
              "切割線需跨越邊界或形成閉合輪廓 / Cutters must span the face or form a closed loop");
}

// Sides 0 and 1 lengthen the 100 direction, giving 120 x 50 = 6000; sides 2 and 3 lengthen the 50
// direction, giving 100 x 70 = 7000. The two areas differ, so growth in the wrong direction is
// noticed. The surface must also stay a plane.
TEST(SurfaceExtend, PlanarRectangleGrowsOnTheChosenSide)
{
    SurfaceOptions options;
    options.distance = 20.0;
    for (int side : {0, 1, 2, 3}) {
        options.side = side;
        const TopoDS_Face extended =
            TopoDS::Face(run(SurfaceOperation::Extend, {rectangleFace(100, 50)}, options));
        EXPECT_NEAR(area(extended), side < 2 ? 120.0 * 50.0 : 100.0 * 70.0, 1e-6) << "side " << side;
        EXPECT_EQ(BRepAdaptor_Surface(extended).GetType(), GeomAbs_Plane);
    }
}

TEST(SurfaceSewAndCap, BoxFacesSewAndAnOpenBoxCapsToItsVolume)
{
    const std::vector<TopoDS_Shape> all = faces(box(100, 100, 100));
    const ShapeStatistics shell = shapeStatistics(run(SurfaceOperation::Sew, all));
    EXPECT_EQ(shell.shells, 1);
    EXPECT_EQ(shell.freeEdges, 0);

    // Leaves out the last face, whichever that is. All six are equal squares, so closing the hole
    // restores the volume of 1e6 in any case. The five faces go in loose, which means Cap has to
    // join them before it can find the opening.
    const std::vector<TopoDS_Shape> five(all.begin(), all.end() - 1);
    const ShapeStatistics solid = shapeStatistics(run(SurfaceOperation::Cap, five));
    EXPECT_EQ(solid.solids, 1);
    EXPECT_EQ(solid.freeEdges, 0);
    EXPECT_NEAR(solid.volume, 1e6, 1e-3);
}

TEST(SurfaceSewAndCap, CylinderTubeGetsTwoCircularCaps)
{
    TopoDS_Shape tube;
    for (const TopoDS_Shape& face : faces(BRepPrimAPI_MakeCylinder(20, 50).Shape())) {
        if (BRepAdaptor_Surface(TopoDS::Face(face)).GetType() == GeomAbs_Cylinder)
            tube = face;
    }
    // The free edges are the two end circles. The seam line along the tube does not count, since
    // the one face uses it on both sides. Capping both circles gives pi x 20 x 20 x 50.
    EXPECT_EQ(shapeStatistics(tube).freeEdges, 2);
    EXPECT_NEAR(volume(run(SurfaceOperation::Cap, {tube})), pi * 400.0 * 50.0, 1e-3);
}

TEST(SurfaceOffsetAndThicken, PlateHasAreaTimesThickness)
{
    SurfaceOptions options;
    options.distance = 5.0;
    const TopoDS_Shape plate = run(SurfaceOperation::Thicken, {rectangleFace(100, 50)}, options);
    EXPECT_NEAR(volume(plate), 100.0 * 50.0 * 5.0, 1e-6);

    // A negative distance moves the face to the other side of its normal. The test takes the
    // absolute height, so it holds for either orientation of the fixture face, and the area must
    // not change.
    options.distance = -5.0;
    const TopoDS_Shape moved = run(SurfaceOperation::Offset, {rectangleFace(100, 50)}, options);
    const Bounds box = shapeBounds(moved);
    EXPECT_NEAR(std::abs(box.min.z), 5.0, 1e-6);
    EXPECT_NEAR(area(moved), 5000.0, 1e-6);
}

TEST(SurfaceCornerPatch, ThreeCornersTriangleFourRaisedCornersBilinear)
{
    SurfaceOptions options;
    options.corners = {{0, 0, 0}, {100, 0, 0}, {0, 50, 0}};
    EXPECT_NEAR(area(run(SurfaceOperation::CornerPatch, {}, options)), 2500.0, 1e-6);
    // One corner is raised by 5, so the four are not coplanar and the result is a Bezier patch.
    // Two sides keep the length 100 and the two that meet at the raised corner measure hypot(100,
    // 5), about 100.125.
    options.corners = {{0, 0, 0}, {100, 0, 0}, {100, 100, 5}, {0, 100, 0}};
    const TopoDS_Shape patch = run(SurfaceOperation::CornerPatch, {}, options);
    EXPECT_EQ(BRepAdaptor_Surface(TopoDS::Face(patch)).GetType(), GeomAbs_BezierSurface);
    EXPECT_EQ(shapeStatistics(patch).edges, 4);
    EXPECT_NEAR(shapeStatistics(patch).edgeLength, 200.0 + 2.0 * std::hypot(100.0, 5.0), 1e-6);
}

// Solid and wall results from the same outline: the solid holds 100 x 50 x 30 = 150000, while the
// walls are four faces without top or bottom.
TEST(SurfaceExtrude, RectangleSolidAndWalls)
{
    const std::vector<TopoDS_Shape> outline{line({0, 0, 0}, {100, 0, 0}), line({100, 0, 0}, {100, 50, 0}),
                                            line({100, 50, 0}, {0, 50, 0}), line({0, 50, 0}, {0, 0, 0})};
    SurfaceOptions options;
    options.distance = 30.0;
    options.solid = true;
    EXPECT_NEAR(volume(run(SurfaceOperation::Extrude, outline, options)), 150000.0, 1e-6);
    options.solid = false;
    const ShapeStatistics walls = shapeStatistics(run(SurfaceOperation::Extrude, outline, options));
    EXPECT_EQ(walls.faces, 4);
    EXPECT_EQ(walls.solids, 0);

    // The vector sets the height as well as the direction: the line of 100 swept by 100 gives
    // 10000. The distance is still 30 here and would give 3000 if it took part.
    options.extrudeDirection = Vec3{0, 0, 100};
    EXPECT_NEAR(area(run(SurfaceOperation::Extrude, {line({0, 0, 0}, {100, 0, 0})}, options)), 10000.0, 1e-6);
}

TEST(SurfaceToNurbs, CylinderAndBoxKeepTheirShape)
{
    const TopoDS_Shape cylinder = BRepPrimAPI_MakeCylinder(20, 50).Shape();
    // The face type shows that the conversion took place, and the deviation measured both ways
    // shows that neither shape has a part the other lacks. Splines can match a cylinder this
    // closely because rational weights represent circles exactly.
    const TopoDS_Shape converted = run(SurfaceOperation::ToNurbs, {cylinder});
    for (const TopoDS_Shape& face : faces(converted))
        EXPECT_EQ(BRepAdaptor_Surface(TopoDS::Face(face)).GetType(), GeomAbs_BSplineSurface);
    EXPECT_LT(sampledDeviation(converted, cylinder), 1e-6);
    EXPECT_LT(sampledDeviation(cylinder, converted), 1e-6);
    EXPECT_EQ(count(run(SurfaceOperation::ToNurbs, {box(10, 10, 10)}), TopAbs_FACE), 6);
}

TEST(ShapeStatisticsTest, CurvedLengthsAndAreasComeOutAtTheirTrueValues)
{
    // Spline patches and edges of known size: a free spline edge, and the
    // sphere, the cylinder and the torus converted to B-splines, which trace
    // the same surfaces.
    const double pi = std::numbers::pi;
    struct Row {
        const char* name;
        TopoDS_Shape shape;
        double length; // 0: not checked
        double area;
    };
    // An arch interpolated through three points, measured as 100,000 chords.
    Handle(TColgp_HArray1OfPnt) through = new TColgp_HArray1OfPnt(1, 3);
    through->SetValue(1, gp_Pnt(0, 8000, 0));
    through->SetValue(2, gp_Pnt(100, 8200, 0));
    through->SetValue(3, gp_Pnt(200, 8000, 0));
    GeomAPI_Interpolate interpolate(through, Standard_False, 1e-7);
    interpolate.Perform();
    const Handle(Geom_BSplineCurve) arch = interpolate.Curve();
    // Adds up straight chords as a reference that does not use the arc length code under test. The
    // shortfall of chords against a smooth curve shrinks with the square of their number, so at
    // 100,000 it lies far below the relative tolerance of 1e-6.
    double chords = 0.0;
    for (int k = 0; k < 100000; ++k) {
        const double t0 = arch->FirstParameter() + (arch->LastParameter() - arch->FirstParameter()) * k / 100000.0;
        const double t1 = arch->FirstParameter() + (arch->LastParameter() - arch->FirstParameter()) * (k + 1) / 100000.0;
        chords += arch->Value(t0).Distance(arch->Value(t1));
    }
    // The expected edge lengths count a seam once. The cylinder has two circles of 2 pi x 20 and
    // one seam of 50. The torus has its outer circle of radius 120 and one tube circle of radius
    // 20.
    const Row rows[] = {
        {"arch", BRepBuilderAPI_MakeEdge(arch).Edge(), chords, 0},
        {"sphere", run(SurfaceOperation::ToNurbs, {BRepPrimAPI_MakeSphere(10).Shape()}), 0, 4 * pi * 100},
        {"cylinder", run(SurfaceOperation::ToNurbs, {BRepPrimAPI_MakeCylinder(20, 50).Shape()}), 2 * 2 * pi * 20 + 50,
         2 * pi * 20 * 50 + 2 * pi * 400},
        {"torus", run(SurfaceOperation::ToNurbs, {BRepPrimAPI_MakeTorus(100, 20).Shape()}), 2 * pi * 120 + 2 * pi * 20,
         4 * pi * pi * 100 * 20},
    };
    for (const Row& row : rows) {
        const ShapeStatistics statistics = shapeStatistics(row.shape);
        if (row.length > 0)
            EXPECT_NEAR(statistics.edgeLength, row.length, 1e-6 * row.length) << row.name;
        // The small constant keeps the tolerance above zero for the arch, a lone edge whose area
        // is 0.
        EXPECT_NEAR(statistics.surfaceArea, row.area, 1e-6 * row.area + 1e-9) << row.name;
    }
}

TEST(ShapeStatisticsTest, SplineAreasHoldUpAgainstQuadratureOfTheirOwn)
{
    // A lofted patch whose area element swings hard within its knot spans,
    // against the Gauss rule refined over each span until it settles; and a
    // plate with a round hole on a spline plane, trimmed by spline curves.
    const TopoDS_Face loft = varno_test::splineLoftFace();
    const double loftArea = varno_test::wholePatchArea(loft);
    // The tolerance further down is relative to the expected area. With a reference of zero it
    // would be zero as well, and a patch without area would pass.
    ASSERT_GT(loftArea, 0.0);
    TopoDS_Shape plate = rectangleFace(300, 200);
    // The cylinder runs from z = -10 to z = 10 and so passes right through the plate, leaving a
    // round hole of radius 40. What remains is 60000 - 1600 pi, about 54973.5.
    plate = BRepAlgoAPI_Cut(plate, BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(150, 100, -10), gp_Dir(0, 0, 1)), 40, 20).Shape())
                .Shape();
    const TopoDS_Shape splinePlate = BRepBuilderAPI_NurbsConvert(plate, true).Shape();
    const struct {
        const char* name;
        TopoDS_Shape shape;
        double area;
    } rows[] = {
        {"lofted patch", loft, loftArea},
        {"plate with a hole", splinePlate, 300.0 * 200.0 - pi * 40.0 * 40.0},
    };
    for (const auto& row : rows) {
        // Guards the premise of the test: if the face were still a plain plane, the area would
        // come from an easier path and the spline code would go unmeasured.
        EXPECT_EQ(BRepAdaptor_Surface(TopoDS::Face(faces(row.shape).front())).GetType(), GeomAbs_BSplineSurface)
            << row.name;
        EXPECT_NEAR(shapeStatistics(row.shape).surfaceArea, row.area, 1e-9 * row.area) << row.name;
    }
}

TEST(ShapeStatisticsTest, SquareCubeAndNull)
{
    // A null shape is accepted and yields the default statistics, where the cut helper below
    // throws on the same input.
    EXPECT_EQ(shapeStatistics(TopoDS_Shape()), ShapeStatistics{});
    const ShapeStatistics square = shapeStatistics(rectangleFace(10, 10));
    EXPECT_EQ(square.vertices, 4);
    EXPECT_EQ(square.freeEdges, 4);
    EXPECT_NEAR(square.edgeLength, 40.0, 1e-9);
    EXPECT_NEAR(square.surfaceArea, 100.0, 1e-9);
    // Shared edges and corners count once: the six squares have 24 sides between them, but the
    // cube reports 12 edges with a total length of 1200.
    const ShapeStatistics cube = shapeStatistics(box(100, 100, 100));
    EXPECT_EQ(cube.vertices, 8);
    EXPECT_EQ(cube.edges, 12);
    EXPECT_EQ(cube.faces, 6);
    EXPECT_EQ(cube.shells, 1);
    EXPECT_EQ(cube.solids, 1);
    EXPECT_EQ(cube.freeEdges, 0);
    EXPECT_EQ(cube.nonManifoldEdges, 0);
    EXPECT_NEAR(cube.edgeLength, 1200.0, 1e-9);
    EXPECT_NEAR(cube.surfaceArea, 60000.0, 1e-6);
    EXPECT_NEAR(cube.volume, 1e6, 1e-3);
    EXPECT_TRUE(cube.valid);
}

// Compounds are opened at every depth, so the box and the two faces nested one level down give
// three pieces in their stored order. An empty compound is a valid empty result, while a null
// shape is an error.
TEST(CutPiecesTest, OpensCompoundsInChildOrder)
{
    const TopoDS_Shape nested = compound({box(1, 1, 1), compound({rectangleFace(1, 1), rectangleFace(2, 2)})});
    const std::vector<TopoDS_Shape> pieces = cutPieces(nested);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].ShapeType(), TopAbs_SOLID);
    EXPECT_TRUE(cutPieces(compound({})).empty());
    EXPECT_EQ(errorOf([] { cutPieces(TopoDS_Shape()); }), "裁切冇產生有效幾何 / The cut produced no usable pieces");
}

} // namespace

namespace {

// Returns the curved face of a cylinder of the given angle in radians. Below a full turn the solid
// has flat side faces besides its ends, and the type test skips those too. The face is null if no
// cylindrical one is found.
TopoDS_Face cylinderSide(double radius, double height, double angle)
{
    for (const TopoDS_Shape& face : faces(BRepPrimAPI_MakeCylinder(radius, height, angle).Shape())) {
        if (BRepAdaptor_Surface(TopoDS::Face(face)).GetType() == GeomAbs_Cylinder)
            return TopoDS::Face(face);
    }
    return {};
}

TEST(SurfaceExtend, HalfCylinderGrowsAlongItsAxis)
{
    SurfaceOptions options;
    options.distance = 20.0;
    options.side = 2;
    const TopoDS_Shape extended = run(SurfaceOperation::Extend, {cylinderSide(20, 50, pi)}, options);
    const Bounds box = shapeBounds(extended);
    EXPECT_NEAR(box.max.z - box.min.z, 70.0, 1e-6);
    EXPECT_NEAR(area(extended), pi * 20.0 * 70.0, 1e-3);
    // Same settings, but the cylinder now makes a full turn and closes on itself at a seam. It no
    // longer has four separate sides to extend, so the operation must refuse it.
    EXPECT_EQ(errorOf([&] {
                  SurfaceOptions full = options;
                  run(SurfaceOperation::Extend, {cylinderSide(20, 50, 2 * pi)}, full);
              }),
              "延伸需要無孔嘅四邊參數面 / Extend requires a four-sided unperforated patch");
}

TEST(SurfaceProject, AlongAPlanarTargetsNormalAndOntoACylinder)
{
    SurfaceOptions options;
    options.direction = 3;
    const TopoDS_Shape tilted = BRepBuilderAPI_MakeFace(gp_Pln(gp_Pnt(0, 0, 0), gp_Dir(0, 1, 1)), -100, 100, -100, 100);
    const TopoDS_Shape onPlane =
        run(SurfaceOperation::Project, {circleWire(10, 50), tilted}, options);
    EXPECT_LT(distance(onPlane, tilted), 1e-6);

    // The line lies at x = 50 and is carried along X onto a cylinder of radius 20. A line along X
    // at y = 5 meets that cylinder twice, at about x = 19.4 and x = -19.4, which is why the test
    // asks for at least one wire and not for exactly one.
    options.direction = 0;
    const TopoDS_Shape onCylinder =
        run(SurfaceOperation::Project, {line({50, -5, 25}, {50, 5, 25}), cylinderSide(20, 50, 2 * pi)}, options);
    EXPECT_GE(count(onCylinder, TopAbs_WIRE), 1);
    EXPECT_LT(distance(onCylinder, cylinderSide(20, 50, 2 * pi)), 1e-6);
}

TEST(SurfaceTwoRail, StartProfileIsCarriedToTheFarEnd)
{
    // A half circle of radius 25 in the plane x = 0, from the start of one rail to the start of
    // the other. The rails are parallel, so the profile must reappear unscaled at x = 100, which
    // the shifted samples check.
    const TopoDS_Edge arc = BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(gp_Pnt(0, 25, 0), gp::DX()), 25), gp_Pnt(0, 0, 0),
                                                    gp_Pnt(0, 50, 0))
                                .Edge();
    const TopoDS_Shape face =
        run(SurfaceOperation::TwoRail, {line({0, 0, 0}, {100, 0, 0}), line({0, 50, 0}, {100, 50, 0}), arc});
    BRepAdaptor_Curve curve(arc);
    for (int k = 0; k <= 4; ++k) {
        const gp_Pnt p = curve.Value(curve.FirstParameter() + k * (curve.LastParameter() - curve.FirstParameter()) / 4);
        EXPECT_LT(distance(p, face), 1e-5);
        EXPECT_LT(distance(p.Translated(gp_Vec(100, 0, 0)), face), 1e-5);
    }
}

// Alignment stays switched on, yet the surface must still pass through both circles where they
// were drawn: radius 10 at z = 0 and radius 20 at z = 100. Hence the maximum x of 20 and the
// minimum z of 0.
TEST(SurfaceSweep, TwoProfilesIgnoreTheAlignOption)
{
    SurfaceOptions options;
    options.alignProfile = true;
    const TopoDS_Shape surface = run(SurfaceOperation::Sweep,
                                     {line({0, 0, 0}, {0, 0, 100}), circleWire(10, 0), circleWire(20, 100)}, options);
    const Bounds box = shapeBounds(surface);
    EXPECT_NEAR(box.max.x, 20.0, 1e-3);
    EXPECT_NEAR(box.min.z, 0.0, 1e-6);
}

// A straight line lies in infinitely many planes and so has no normal of its own to align by. The
// rail has to supply it, giving a strip 20 wide and 100 high even though the line was drawn 500
// away.
TEST(SurfaceSweep, StraightProfileTakesItsNormalFromTheRail)
{
    SurfaceOptions options;
    options.alignProfile = true;
    const TopoDS_Shape strip =
        run(SurfaceOperation::Sweep, {line({0, 0, 0}, {0, 0, 100}), line({500, 0, 0}, {520, 0, 0})}, options);
    EXPECT_NEAR(area(strip), 20.0 * 100.0, 1e-6);
    EXPECT_NEAR(shapeBounds(strip).max.z - shapeBounds(strip).min.z, 100.0, 1e-6);
}

TEST(SurfaceFill, ClosedLoopWithAStrayLineIsNotOneOutline)
{
    // The first four lines would make a perfect square by themselves. The fifth hangs off the
    // corner (100, 100, 0), where three edges then meet, and Fill must report it instead of
    // quietly leaving it out.
    const std::vector<TopoDS_Shape> outline{line({0, 0, 0}, {100, 0, 0}), line({100, 0, 0}, {100, 100, 0}),
                                            line({100, 100, 0}, {0, 100, 0}), line({0, 100, 0}, {0, 0, 0}),
                                            line({100, 100, 0}, {150, 150, 0})};
    // The connected edges do not form one closed loop.
    EXPECT_EQ(errorOf([&] { run(SurfaceOperation::Fill, outline); }),
              "輪廓未收口。畫線時開啟端點吸附，再接實每個交位 / Close the outline with endpoint snapping");
}

// The sewn box has no opening, so Cap has nothing to cover and must still turn the shell into a
// solid, here of 10 x 20 x 30 = 6000.
TEST(SurfaceCap, ClosedShellBecomesAnOrientedSolid)
{
    const TopoDS_Shape shell = run(SurfaceOperation::Sew, faces(box(10, 20, 30)));
    const TopoDS_Shape solid = run(SurfaceOperation::Cap, {shell});
    EXPECT_EQ(solid.ShapeType(), TopAbs_SOLID);
    EXPECT_NEAR(volume(solid), 6000.0, 1e-6);
}

TEST(SurfaceExtrude, FaceWithHoleGivesTheWallsOfBothOutlines)
{
    BRepBuilderAPI_MakeFace maker(rectangleFace(100, 100));
    TopoDS_Wire hole = circleWire(10, 0, gp_Pnt(50, 50, 0));
    // An inner wire has to run against the outer one; otherwise it would not bound a hole in the
    // face.
    hole.Reverse();
    maker.Add(hole);
    SurfaceOptions options;
    options.distance = 10.0;
    const TopoDS_Shape walls = run(SurfaceOperation::Extrude, {maker.Face()}, options);
    EXPECT_EQ(walls.ShapeType(), TopAbs_COMPOUND);
    // The outer outline gives 400 x 10 = 4000 and the hole 2 pi x 10 x 10, about 628. The two sets
    // of walls do not touch, so they come back in a compound.
    EXPECT_NEAR(area(walls), 400.0 * 10.0 + 2 * pi * 10.0 * 10.0, 1e-3);
}

} // namespace

namespace {

TEST(SurfaceSplit, StraightCutterAcrossTheViewCutsASolid)
{
    SurfaceOptions options;
    options.viewDirection = Vec3{0, 1, 0};
    // Drawn along the view it would be refused; seen from the front it is a plane x = 30.
    const std::vector<TopoDS_Shape> solids =
        solidsOf(run(SurfaceOperation::Split, {box(100, 100, 100), line({30, 0, -10}, {30, 0, 110})}, options));
    ASSERT_EQ(solids.size(), 2u);
    // The plane x = 30 leaves pieces of 300000 and 700000. Taking the smaller one avoids relying
    // on the order in which they are returned.
    EXPECT_NEAR(std::min(volume(solids[0]), volume(solids[1])), 300000.0, 1e-3);
}

TEST(SurfaceSplit, SplitOfAFaceWithALooseEdgeDropsTheEdge)
{
    SurfaceOptions options;
    options.cutPlane = std::pair{Vec3{50, 0, 0}, Vec3{1, 0, 0}};
    int regions = 0;
    const TopoDS_Shape cut = run(SurfaceOperation::Split,
                                 {compound({rectangleFace(100, 100), line({0, 0, 50}, {10, 0, 50})})}, options, &regions);
    // The loose edge lies at z = 50, away from the cutting plane x = 50, and must neither count as
    // a third region nor survive into the result. The check on the highest z would expose it if it
    // did.
    EXPECT_EQ(regions, 2);
    EXPECT_EQ(count(cut, TopAbs_FACE), 2);
    EXPECT_NEAR(area(cut), 10000.0, 1e-6);
    EXPECT_LT(shapeBounds(cut).max.z, 1e-6);
}

} // namespace

namespace {

TEST(ShapeStatisticsTest, ClosedSolidTestAgreesWithTheFullStatistics)
{
    std::vector<TopoDS_Shape> open;
    for (const TopoDS_Shape& face : faces(box(10, 10, 10))) {
        if (shapeBounds(face).min.z < 9.0)
            open.push_back(face);
    }
    // Covers the cases where a quick test and the full statistics could disagree: an ordinary and
    // a tiny box, one turned inside out, a box without its top, a single face, and two separate
    // boxes in one compound. The loop asks for agreement, not for a particular answer.
    const std::vector<TopoDS_Shape> shapes{box(10, 10, 10), box(1e-3, 1e-3, 1e-3), box(10, 10, 10).Reversed(),
                                           compound(open), rectangleFace(5, 5),
                                           compound({box(1, 1, 1), box(1, 1, 1, gp_Pnt(5, 0, 0))})};
    for (size_t i = 0; i < shapes.size(); ++i)
        EXPECT_EQ(isClosedSolid(shapes[i]), isClosedSolid(shapeStatistics(shapes[i]))) << "shape " << i;
    // Below the estimate's margin the fine measure decides: 1e-6 mm³ is a solid, 1e-9 mm³ is not.
    EXPECT_TRUE(isClosedSolid(box(0.01, 0.01, 0.01)));
    EXPECT_FALSE(isClosedSolid(box(1e-3, 1e-3, 1e-3)));
}

} // namespace
