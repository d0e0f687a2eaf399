/*
 * Exercises ruvo::trimOrExtendEdge, which takes an edge, a boundary, a pick point and a flag:
 * false trims, true extends. In both modes the pick decides which part or end of the edge is
 * meant. Most cases use a line along x from 0 to 100, so parameters, coordinates and expected ends
 * are the same numbers. An arc and a spline check that an extension follows the circle or the end
 * tangent. Refusals are compared by their exact text, some of it Chinese.
 */
#include "features_test_support.h"

#include "geometry/solids/trim_extend.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRep_Tool.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TopExp.hxx>
#include <gp_Circ.hxx>
#include <gtest/gtest.h>

#include <cmath>

using namespace features_test;

namespace {

const TopoDS_Edge kLine = segment(gp_Pnt(0, 0, 0), gp_Pnt(100, 0, 0));

// Crosses the x axis at right angles. For x outside 0 to 100 it misses kLine itself but still
// meets the line's continuation, which is what the extend cases need.
TopoDS_Edge crossingAt(double x)
{
    return segment(gp_Pnt(x, -20, 0), gp_Pnt(x, 20, 0));
}

// End points of the answer in parameter order.
std::pair<gp_Pnt, gp_Pnt> ends(const TopoDS_Shape& edge)
{
    // First and last follow the curve's parameter, whatever the orientation of the edge.
    BRepAdaptor_Curve curve(TopoDS::Edge(edge));
    return {curve.Value(curve.FirstParameter()), curve.Value(curve.LastParameter())};
}

}  // namespace

// With crossings at 30 and 60 and a pick at 50, the crossing at 60 is nearer (10 against 20). The
// pick lies before it, so 0 to 60 goes and 60 to 100 stays, and the crossing at 30 plays no part.
TEST(FeaturesTrim, CutsAtTheCrossingNearestThePickAndDropsThePickedPart)
{
    struct Case {
        const char* name;
        TopoDS_Shape boundary;
        double pickX;
        double from;
        double to;
    } cases[] = {
        {"pick after the crossing", crossingAt(40), 70, 0, 40},
        {"pick before the crossing", crossingAt(40), 10, 40, 100},
        {"two crossings", compound({crossingAt(30), crossingAt(60)}), 50, 60, 100},
    };
    for (const Case& c : cases) {
        const TopoDS_Shape result = ruvo::trimOrExtendEdge(kLine, c.boundary, gp_Pnt(c.pickX, 0, 0), false);
        const auto [a, b] = ends(result);
        // The new end lies exactly on the boundary.
        EXPECT_NEAR(a.X(), c.from, 1e-9) << c.name;
        EXPECT_NEAR(b.X(), c.to, 1e-9) << c.name;
        EXPECT_NEAR(a.Y(), 0, 1e-12) << c.name;
    }
}

TEST(FeaturesTrim, RefusesBoundariesThatDoNotCrossInside)
{
    // A pick beyond the end of the edge has no foot on it.
    EXPECT_EQ(errorOf([] { ruvo::trimOrExtendEdge(kLine, crossingAt(40), gp_Pnt(150, 10, 0), false); }),
              "Cannot locate trim selection");
    // The pole of a sphere is an edge without a curve: refused, not dereferenced.
    TopoDS_Edge pole;
    // Stops at the first degenerated edge, which is enough because the test needs just one pole.
    for (TopExp_Explorer it(BRepPrimAPI_MakeSphere(50).Shape(), TopAbs_EDGE); it.More() && pole.IsNull(); it.Next())
        if (BRep_Tool::Degenerated(TopoDS::Edge(it.Current())))
            pole = TopoDS::Edge(it.Current());
    ASSERT_FALSE(pole.IsNull());
    // Trimming and extending must both turn the pole away with the same message.
    for (bool extend : {false, true})
        EXPECT_EQ(errorOf([&] { ruvo::trimOrExtendEdge(pole, crossingAt(40), gp_Pnt(0, 0, 50), extend); }),
                  "Cannot locate trim selection");
    // A crossing at x = 100 touches the end of the line, not its inside. The message asks for a
    // segment that crosses the boundary.
    EXPECT_EQ(errorOf([] { ruvo::trimOrExtendEdge(kLine, crossingAt(100), gp_Pnt(50, 0, 0), false); }),
              "請選擇與界線相交的線段。");
    EXPECT_EQ(errorOf([] {
                  ruvo::trimOrExtendEdge(kLine, segment(gp_Pnt(0, 5, 0), gp_Pnt(100, 5, 0)), gp_Pnt(50, 0, 0), false);
              }),
              "兩條線在空間中沒有相交。");
}

TEST(FeaturesExtend, LineReachesTheBoundaryExactly)
{
    // 90 is nearer the end at x = 100. 50 is a tie between the ends, and the tie must extend the
    // last end.
    for (double pick : {90.0, 50.0}) {
        const TopoDS_Shape result = ruvo::trimOrExtendEdge(kLine, crossingAt(250), gp_Pnt(pick, 0, 0), true);
        const auto [a, b] = ends(result);
        EXPECT_NEAR(a.X(), 0, 1e-9) << pick;
        EXPECT_NEAR(b.X(), 250, 1e-9) << pick;
    }
    // A pick at x = 10 chooses the start, which then runs backwards to x = -30.
    const TopoDS_Shape back = ruvo::trimOrExtendEdge(kLine, crossingAt(-30), gp_Pnt(10, 0, 0), true);
    EXPECT_NEAR(ends(back).first.X(), -30, 1e-9);
    // The chosen end already stands on the boundary, so there is nothing to add. The message says
    // so and suggests the other end.
    EXPECT_EQ(errorOf([] { ruvo::trimOrExtendEdge(kLine, crossingAt(100), gp_Pnt(90, 0, 0), true); }),
              "這一端已到達界線，請選另一端。");
    // The pick chooses the start, which extends towards negative x and can never meet a boundary
    // at x = 250.
    EXPECT_EQ(errorOf([] { ruvo::trimOrExtendEdge(kLine, crossingAt(250), gp_Pnt(10, 0, 0), true); }),
              "這一端碰不到界線，請點另一端或重新選擇界線。");
}

TEST(FeaturesExtend, ArcRunsOnAlongItsCircle)
{
    const gp_Circ circle(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), 50);
    const TopoDS_Edge quarter = BRepBuilderAPI_MakeEdge(circle, 0, M_PI / 2).Edge();
    // The boundary meets the circle only at 3π/2, at (0, -50).
    const TopoDS_Edge boundary = segment(gp_Pnt(-10, -50, 0), gp_Pnt(10, -50, 0));
    // The pick is next to the arc's end at (0, 50), so the arc runs on past π to 3π/2 and its
    // first parameter stays 0.
    const TopoDS_Shape result = ruvo::trimOrExtendEdge(quarter, boundary, gp_Pnt(0, 49, 0), true);
    BRepAdaptor_Curve curve(TopoDS::Edge(result));
    EXPECT_NEAR(curve.FirstParameter(), 0, 1e-9);
    EXPECT_NEAR(curve.LastParameter(), 3 * M_PI / 2, 1e-7);
    EXPECT_LT(curve.Value(curve.LastParameter()).Distance(gp_Pnt(0, -50, 0)), 1e-6);

    // A full circle closes on itself and has no free end to extend.
    const TopoDS_Edge full = BRepBuilderAPI_MakeEdge(circle).Edge();
    EXPECT_EQ(errorOf([&] { ruvo::trimOrExtendEdge(full, boundary, gp_Pnt(50, 0, 0), true); }),
              "完整圓形沒有可延伸的端點。");
}

TEST(FeaturesExtend, SplineContinuesAlongItsEndTangent)
{
    TColgp_Array1OfPnt poles(1, 4);
    poles(1) = gp_Pnt(0, 0, 0);
    poles(2) = gp_Pnt(30, 20, 0);
    poles(3) = gp_Pnt(60, -20, 0);
    poles(4) = gp_Pnt(100, 0, 0);
    TColStd_Array1OfReal knots(1, 2);
    knots(1) = 0;
    knots(2) = 1;
    TColStd_Array1OfInteger mults(1, 2);
    // Multiplicity 4 at both ends of a cubic makes the curve start at the first pole and end at
    // the last one, (100, 0, 0).
    mults(1) = 4;
    mults(2) = 4;
    Handle(Geom_BSplineCurve) spline = new Geom_BSplineCurve(poles, knots, mults, 3);
    const TopoDS_Edge edge = BRepBuilderAPI_MakeEdge(spline).Edge();
    gp_Pnt p;
    gp_Vec tangent;
    // The end tangent is three times the last pole step: 3 * (40, 20, 0) = (120, 60, 0). The
    // target 50 mm ahead is therefore about (144.7, 22.4, 0).
    spline->D1(1, p, tangent);
    // A plane across the tangent ray, 50 mm ahead of the end.
    const gp_Pnt ahead = p.Translated(gp_Vec(tangent).Normalized() * 50);
    const TopoDS_Shape plane = BRepBuilderAPI_MakeFace(gp_Pln(ahead, gp_Dir(tangent)), -200, 200, -200, 200).Face();
    const TopoDS_Shape result = ruvo::trimOrExtendEdge(edge, plane, gp_Pnt(95, 0, 0), true);
    BRepAdaptor_Curve curve(TopoDS::Edge(result));
    // The answer stays a single B-spline that includes the added stretch, and its start must not
    // move.
    EXPECT_EQ(curve.GetType(), GeomAbs_BSplineCurve);
    EXPECT_LT(curve.Value(curve.LastParameter()).Distance(ahead), 1e-6);
    EXPECT_LT(curve.Value(curve.FirstParameter()).Distance(gp_Pnt(0, 0, 0)), 1e-9);

    // This plane lies 300 mm behind the end, so the ray running forward along the tangent cannot
    // meet it. At 40 mm square it stays clear of the spline too.
    const TopoDS_Shape behind = BRepBuilderAPI_MakeFace(gp_Pln(p.Translated(gp_Vec(tangent).Normalized() * -300),
                                                               gp_Dir(tangent)),
                                                        -20, 20, -20, 20)
                                    .Face();
    EXPECT_EQ(errorOf([&] { ruvo::trimOrExtendEdge(edge, behind, gp_Pnt(95, 0, 0), true); }),
              "Boundary does not intersect the curve endpoint tangent; move a control point or choose another boundary");
}
