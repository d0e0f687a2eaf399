#include "features_test_support.h"

#include "geometry/solids/profile_offset.h"
#include "geometry/solids/sweep.h"
#include "tests/support/polyline_gap.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_GTransform.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <BRepBndLib.hxx>
#include <TopExp.hxx>
#include <gp_Circ.hxx>
#include <gp_GTrsf.hxx>
#include <gtest/gtest.h>

#include <cmath>

using namespace features_test;

namespace {

std::vector<TopoDS_Shape> edgesOf(const TopoDS_Shape& shape)
{
    std::vector<TopoDS_Shape> edges;
    for (TopExp_Explorer it(shape, TopAbs_EDGE); it.More(); it.Next())
        edges.push_back(it.Current());
    return edges;
}

// Exact bounds without tolerance enlargement.
Bnd_Box bounds(const TopoDS_Shape& shape)
{
    Bnd_Box box;
    BRepBndLib::AddOptimal(shape, box, false, false);
    return box;
}

TopoDS_Face disc(const gp_Pnt& centre, const gp_Dir& normal, double radius)
{
    const TopoDS_Edge edge = BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(centre, normal), radius)).Edge();
    return BRepBuilderAPI_MakeFace(BRepBuilderAPI_MakeWire(edge).Wire(), true).Face();
}

}  // namespace

TEST(FeaturesPathWire, ChainsScrambledEdgesAndRefusesGapsAndBranches)
{
    const TopoDS_Edge a = segment(gp_Pnt(0, 0, 0), gp_Pnt(10, 0, 0));
    const TopoDS_Edge b = segment(gp_Pnt(10, 0, 0), gp_Pnt(10, 10, 0));
    const TopoDS_Edge c = segment(gp_Pnt(10, 10, 0), gp_Pnt(20, 10, 0));
    const TopoDS_Shape wire = ruvo::buildPathWire({c, a, b}, false);
    ASSERT_EQ(wire.ShapeType(), TopAbs_WIRE);
    EXPECT_EQ(count(wire, TopAbs_EDGE), 3);
    TopoDS_Vertex first, last;
    TopExp::Vertices(TopoDS::Wire(wire), first, last);
    const double ends = BRep_Tool::Pnt(first).Distance(gp_Pnt(0, 0, 0)) + BRep_Tool::Pnt(last).Distance(gp_Pnt(20, 10, 0));
    const double swapped =
        BRep_Tool::Pnt(first).Distance(gp_Pnt(20, 10, 0)) + BRep_Tool::Pnt(last).Distance(gp_Pnt(0, 0, 0));
    EXPECT_LT(std::min(ends, swapped), 1e-9);

    EXPECT_EQ(errorOf([] { ruvo::buildPathWire({}, false); }), "Select path edges");
    EXPECT_EQ(errorOf([&] { ruvo::buildPathWire({a, segment(gp_Pnt(11, 0, 0), gp_Pnt(20, 0, 0))}, false); }),
              "Path edges must form one continuous unbranched wire");
    EXPECT_EQ(errorOf([&] { ruvo::buildPathWire({a, b, segment(gp_Pnt(10, 0, 0), gp_Pnt(20, 0, 0))}, false); }),
              "路徑有分叉：請只選一條連續、沒有分支的路徑。");
}

TEST(FeaturesPathWire, ClosedLoopGivesItsFace)
{
    const TopoDS_Shape square = polyline({gp_Pnt(0, 0, 0), gp_Pnt(40, 0, 0), gp_Pnt(40, 30, 0), gp_Pnt(0, 30, 0)}, true);
    std::vector<TopoDS_Shape> edges = edgesOf(square);
    const TopoDS_Shape face = ruvo::buildPathWire(edges, true);
    ASSERT_EQ(face.ShapeType(), TopAbs_FACE);
    EXPECT_NEAR(area(face), 1200, 1e-9);
    edges.pop_back();
    EXPECT_EQ(errorOf([&] { ruvo::buildPathWire(edges, true); }), "Loop is not closed");
}

TEST(FeaturesPathWire, StartFollowsTheNearestEnd)
{
    TopoDS_Wire path = TopoDS::Wire(ruvo::buildPathWire({segment(gp_Pnt(0, 0, 0), gp_Pnt(100, 0, 0))}, false));
    ruvo::PathStart start = ruvo::pathStart(path, gp_Pnt(50, 5, 0));  // tie: stays
    EXPECT_LT(BRep_Tool::Pnt(start.vertex).Distance(gp_Pnt(0, 0, 0)), 1e-9);
    EXPECT_NEAR(start.tangent.x, 1.0, 1e-12);
    start = ruvo::pathStart(path, gp_Pnt(95, 0, 0));
    EXPECT_LT(BRep_Tool::Pnt(start.vertex).Distance(gp_Pnt(100, 0, 0)), 1e-9);
    EXPECT_NEAR(start.tangent.x, -1.0, 1e-12);
}

TEST(FeaturesSweep, CircleAlongAnLPathIsAValidSolidOfTheExpectedVolume)
{
    // A circle of radius 5 in the plane x = 0, swept along 0→100 in x then 100 in y.
    const double r = 5;
    const TopoDS_Face profile = disc(gp_Pnt(0, 0, 0), gp_Dir(1, 0, 0), r);
    const std::vector<TopoDS_Shape> path{segment(gp_Pnt(0, 0, 0), gp_Pnt(100, 0, 0)),
                                         segment(gp_Pnt(100, 0, 0), gp_Pnt(100, 100, 0))};
    const TopoDS_Shape solid = ruvo::sweepAlongPath(profile, path);
    EXPECT_EQ(count(solid, TopAbs_SOLID), 1);
    EXPECT_TRUE(BRepCheck_Analyzer(solid).IsValid());
    // A mitred corner adds exactly what the inner corner loses: two straight tubes.
    EXPECT_NEAR(volume(solid), M_PI * r * r * 200, 1e-6 * M_PI * r * r * 200);
}

TEST(FeaturesSweep, ProfileIsStoodUpOnTheNearestEndAndHolesBecomeATube)
{
    // Square profile with a square hole, lying in z = 0 near the far end of a path along z.
    const TopoDS_Face profile = rectangleWithHole(-10, -10, 10, 10, -5, -5, 5, 5);
    const std::vector<TopoDS_Shape> path{segment(gp_Pnt(200, 0, 300), gp_Pnt(200, 0, 100))};
    const TopoDS_Shape tube = ruvo::sweepAlongPath(profile, path);
    EXPECT_NEAR(volume(tube), (400 - 100) * 200, 1e-6);
    const Bnd_Box box = bounds(tube);
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    EXPECT_NEAR(z0, 100, 1e-6);
    EXPECT_NEAR(z1, 300, 1e-6);
    EXPECT_NEAR(x0 + x1, 400, 1e-6);  // centred on the path
}

TEST(FeaturesSweep, ProfileAlreadySquareToThePathStaysWhereItIs)
{
    // Disc in the plane x = 0, 50 mm beside a path that starts at the origin along x.
    const TopoDS_Face profile = disc(gp_Pnt(0, 50, 0), gp_Dir(1, 0, 0), 5);
    const TopoDS_Shape rod = ruvo::sweepAlongPath(profile, {segment(gp_Pnt(0, 0, 0), gp_Pnt(80, 0, 0))});
    double x0, y0, z0, x1, y1, z1;
    bounds(rod).Get(x0, y0, z0, x1, y1, z1);
    EXPECT_NEAR(y0, 45, 1e-6);
    EXPECT_NEAR(y1, 55, 1e-6);
    EXPECT_EQ(errorOf([] { ruvo::sweepAlongPath(segment(gp_Pnt(0, 0, 0), gp_Pnt(1, 0, 0)), {}); }),
              "Subgeometry no longer exists");
}

TEST(FeaturesOffset, RectangleAreaFollowsTheSignedDistance)
{
    const TopoDS_Face face = rectangle(0, 0, 100, 50);
    struct Case {
        double distance;
        double area;
        double tolerance;
    } cases[] = {{10, 80 * 30, 1e-6}, {-10, 120 * 70, 1e-6}, {1e-7, 5000, 1e-4}};
    for (const Case& c : cases) {
        const TopoDS_Shape result = ruvo::offsetProfile(face, 1, c.distance);
        ASSERT_EQ(result.ShapeType(), TopAbs_FACE);
        EXPECT_NEAR(area(result), c.area, c.tolerance) << c.distance;
        // Sharp corners: still four straight edges.
        EXPECT_EQ(count(result, TopAbs_EDGE), 4) << c.distance;
    }
    EXPECT_EQ(errorOf([&] { ruvo::offsetProfile(face, 1, 5e-8); }), "Offset must be nonzero");
    EXPECT_EQ(errorOf([&] { ruvo::offsetProfile(face, 1, -5e-8); }), "Offset must be nonzero");
    EXPECT_EQ(errorOf([&] { ruvo::offsetProfile(face, 2, 5); }), "Subgeometry no longer exists");
    const std::string collapsed = errorOf([&] { ruvo::offsetProfile(face, 1, 30); });
    EXPECT_TRUE(collapsed == "Offset collapsed the profile" || collapsed == "Offset failed") << collapsed;
}

TEST(FeaturesOffset, FaceWithHoleIsBuiltOnItsOutlineAndKeepsTheHole)
{
    // 100 x 60 with a 20 x 20 hole, offset outwards by 5: 110 x 70 minus 10 x 10.
    const TopoDS_Face listed = rectangleWithHole(0, 0, 100, 60, 40, 20, 60, 40);
    // The same region with the hole stored first: the kernel then answers the hole's
    // offset first, which must not become the new face.
    TopoDS_Face holeFirst;
    BRep_Builder builder;
    builder.MakeFace(holeFirst, BRep_Tool::Surface(listed), 1e-7);
    const TopoDS_Wire outer = BRepTools::OuterWire(listed);
    for (TopExp_Explorer it(listed, TopAbs_WIRE); it.More(); it.Next())
        if (!it.Current().IsSame(outer))
            builder.Add(holeFirst, it.Current());
    builder.Add(holeFirst, outer);
    ASSERT_TRUE(BRepCheck_Analyzer(holeFirst).IsValid());

    for (const TopoDS_Face& face : {listed, holeFirst}) {
        const TopoDS_Shape result = ruvo::offsetProfile(face, 1, -5);
        EXPECT_EQ(count(result, TopAbs_WIRE), 2);
        EXPECT_NEAR(area(result), 110 * 70 - 10 * 10, 1e-5);
        EXPECT_TRUE(BRepCheck_Analyzer(result).IsValid());
    }
}

// A lone straight line defines no plane by itself: it is offset within the plane
// that holds it and faces world Z (or the axis most nearly square to it).
TEST(FeaturesOffset, SingleStraightEdgeGoesToEitherSide)
{
    struct Case {
        gp_Pnt a, b;
        double distance;
        gp_Pnt expectedA, expectedB;
    } cases[] = {
        {gp_Pnt(0, 0, 0), gp_Pnt(100, 0, 0), 20, gp_Pnt(0, 20, 0), gp_Pnt(100, 20, 0)},
        {gp_Pnt(0, 0, 0), gp_Pnt(100, 0, 0), -20, gp_Pnt(0, -20, 0), gp_Pnt(100, -20, 0)},
        {gp_Pnt(10, 10, 5), gp_Pnt(10, 60, 5), 20, gp_Pnt(-10, 10, 5), gp_Pnt(-10, 60, 5)},
        // Vertical: offset within a vertical plane, 20 away on one side, -20 on the other.
        {gp_Pnt(0, 0, 0), gp_Pnt(0, 0, 100), 20, gp_Pnt(20, 0, 0), gp_Pnt(20, 0, 100)},
        {gp_Pnt(0, 0, 0), gp_Pnt(0, 0, 100), -20, gp_Pnt(-20, 0, 0), gp_Pnt(-20, 0, 100)},
    };
    for (const Case& c : cases) {
        const TopoDS_Shape result = ruvo::offsetProfile(segment(c.a, c.b), 1, c.distance);
        ASSERT_EQ(count(result, TopAbs_EDGE), 1) << c.distance;
        EXPECT_EQ(count(result, TopAbs_FACE), 0);
        EXPECT_NEAR(length(result), c.a.Distance(c.b), 1e-6);
        TopTools_IndexedMapOfShape vertices;
        TopExp::MapShapes(result, TopAbs_VERTEX, vertices);
        ASSERT_EQ(vertices.Extent(), 2);
        const gp_Pnt p = BRep_Tool::Pnt(TopoDS::Vertex(vertices(1)));
        const gp_Pnt q = BRep_Tool::Pnt(TopoDS::Vertex(vertices(2)));
        const double direct = p.Distance(c.expectedA) + q.Distance(c.expectedB);
        const double swapped = p.Distance(c.expectedB) + q.Distance(c.expectedA);
        EXPECT_LT(std::min(direct, swapped), 1e-6) << c.distance;
    }
    // Two collinear edges chained into one straight wire behave as the single line.
    const TopoDS_Shape straight = ruvo::offsetProfile(
        polyline({gp_Pnt(0, 0, 0), gp_Pnt(40, 0, 0), gp_Pnt(100, 0, 0)}, false), 1, 20);
    EXPECT_NEAR(length(straight), 100, 1e-6);
    double x0, y0, z0, x1, y1, z1;
    bounds(straight).Get(x0, y0, z0, x1, y1, z1);
    EXPECT_NEAR(y0, 20, 1e-6);
    EXPECT_NEAR(y1, 20, 1e-6);
    // A wire that is neither planar nor straight is still refused.
    EXPECT_EQ(errorOf([] {
                  ruvo::offsetProfile(polyline({gp_Pnt(0, 0, 0), gp_Pnt(100, 0, 0), gp_Pnt(100, 50, 0),
                                                gp_Pnt(100, 50, 80)},
                                               false),
                                      1, 5);
              }),
              "Open-wire offset failed");
}

TEST(FeaturesOffset, OpenPolylineGoesToOneSide)
{
    // L of 100 along x then 50 along y: the inner parallel is 80 + 30 long, the outer 120 + 70.
    const TopoDS_Shape path = polyline({gp_Pnt(0, 0, 0), gp_Pnt(100, 0, 0), gp_Pnt(100, 50, 0)}, false);
    const TopoDS_Shape inner = ruvo::offsetProfile(path, 1, 20);
    const TopoDS_Shape outer = ruvo::offsetProfile(path, 1, -20);
    EXPECT_NEAR(length(inner), 110, 1e-6);
    EXPECT_NEAR(length(outer), 190, 1e-6);
    EXPECT_EQ(count(inner, TopAbs_FACE), 0);
    EXPECT_EQ(errorOf([] {
                  ruvo::offsetProfile(compound({segment(gp_Pnt(0, 0, 0), gp_Pnt(1, 0, 0)),
                                                segment(gp_Pnt(5, 0, 0), gp_Pnt(6, 0, 0))}),
                                      1, 2);
              }),
              "Path edges must form one continuous unbranched wire");
}

// Profiles of objects that stand where their placement puts them: the
// offset runs beside the profile as the world sees it, on the same side as
// the unplaced profile's offset, whatever the placement.
TEST(FeaturesOffset, PlacedProfilesOffsetBesideThemselves)
{
    gp_Trsf moved;
    moved.SetTranslation(gp_Vec(1000, 12000, 250));
    gp_Trsf rotated;
    rotated.SetRotation(gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), 35.0 * M_PI / 180.0);
    rotated.SetTranslationPart(gp_Vec(4200, -1704.8, 0));
    const struct {
        const char* what;
        gp_Trsf placement;
    } placements[] = {{"unplaced", gp_Trsf()}, {"moved", moved}, {"rotated", rotated}};

    // Each profile and its offset, drawn at the origin.
    const TopoDS_Shape line = segment(gp_Pnt(0, 0, 0), gp_Pnt(400, 0, 0));
    const TopoDS_Shape run = polyline({gp_Pnt(0, 0, 0), gp_Pnt(150, 0, 0), gp_Pnt(400, 0, 0)}, false);
    const TopoDS_Shape path = polyline({gp_Pnt(0, 0, 0), gp_Pnt(400, 0, 0), gp_Pnt(400, 300, 0)}, false);
    // Stretched to twice its length, the segment runs along a straight spline.
    gp_GTrsf stretch;
    stretch.SetValue(1, 1, 2.0);
    const TopoDS_Shape stretched =
        BRepBuilderAPI_GTransform(segment(gp_Pnt(0, 0, 0), gp_Pnt(200, 0, 0)), stretch, true).Shape();
    ASSERT_EQ(BRepAdaptor_Curve(TopoDS::Edge(stretched)).GetType(), GeomAbs_BSplineCurve);
    const struct {
        const char* what;
        TopoDS_Shape profile;
        double distance;
        std::vector<gp_Pnt> truth;
        bool closed;
    } profiles[] = {
        {"segment", line, 30, {gp_Pnt(0, 30, 0), gp_Pnt(400, 30, 0)}, false},
        {"segment, other side", line, -30, {gp_Pnt(0, -30, 0), gp_Pnt(400, -30, 0)}, false},
        {"stretched segment", stretched, 30, {gp_Pnt(0, 30, 0), gp_Pnt(400, 30, 0)}, false},
        {"collinear run", run, 30, {gp_Pnt(0, 30, 0), gp_Pnt(400, 30, 0)}, false},
        {"L path", path, 30, {gp_Pnt(0, 30, 0), gp_Pnt(370, 30, 0), gp_Pnt(370, 300, 0)}, false},
        {"face",
         rectangle(0, 0, 400, 300),
         30,
         {gp_Pnt(30, 30, 0), gp_Pnt(370, 30, 0), gp_Pnt(370, 270, 0), gp_Pnt(30, 270, 0)},
         true},
    };
    for (const auto& placement : placements) {
        for (const auto& c : profiles) {
            SCOPED_TRACE(std::string(c.what) + ", " + placement.what);
            // Placed as the document places an object's shape.
            const TopoDS_Shape placed = BRepBuilderAPI_Transform(c.profile, placement.placement, false).Shape();
            std::vector<gp_Pnt> truth;
            for (const gp_Pnt& p : c.truth)
                truth.push_back(p.Transformed(placement.placement));
            TopoDS_Shape result;
            const std::string error = errorOf([&] { result = ruvo::offsetProfile(placed, 1, c.distance); });
            EXPECT_EQ(error, "");
            if (!error.empty())
                continue;
            EXPECT_EQ(count(result, TopAbs_FACE), c.closed ? 1 : 0);
            EXPECT_LT(varno_test::polylineGap(result, truth, c.closed), 1e-6);
            if (c.closed)
                EXPECT_NEAR(area(result), 340.0 * 240.0, 1e-6);
        }
    }
}
