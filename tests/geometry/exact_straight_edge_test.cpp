/*
 * Checks the three straightness queries against one another: a yes or no for an edge, the same for
 * a curve adaptor, and the line itself when there is one. A table of hand-built edges, straight
 * and not, goes through all three, and a returned line must also lie on the curve and point the
 * right way. A second test takes edges from solids stretched by unequal factors, where straight
 * edges are stored as B-splines and so cannot be told by curve type. The spline builder supplies
 * the table with control over degree and pole order.
 */
#include "geometry/exact/straight_edge.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepBuilderAPI_GTransform.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRep_Tool.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BezierCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <gp_GTrsf.hxx>
#include <gp_Lin.hxx>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A clamped B-spline of the given degree through uniform knots on [0, 1].
Handle(Geom_BSplineCurve) spline(const std::vector<gp_Pnt>& points, int degree)
{
    // There must be more points than the degree, otherwise spans is zero or less and the knot
    // values below cannot be formed.
    const int n = static_cast<int>(points.size());
    TColgp_Array1OfPnt poles(1, n);
    for (int i = 0; i < n; ++i)
        poles.SetValue(i + 1, points[static_cast<size_t>(i)]);
    // The end knots repeat degree + 1 times and inner ones once, so the multiplicities add up to n
    // + degree + 1, as a non-periodic B-spline requires. Four points at degree 1 give 3 spans,
    // knots 0, 1/3, 2/3, 1 and multiplicities 2, 1, 1, 2, which is 6.
    const int spans = n - degree;
    TColStd_Array1OfReal knots(1, spans + 1);
    TColStd_Array1OfInteger multiplicities(1, spans + 1);
    for (int k = 1; k <= spans + 1; ++k) {
        knots.SetValue(k, double(k - 1) / spans);
        multiplicities.SetValue(k, k == 1 || k == spans + 1 ? degree + 1 : 1);
    }
    return new Geom_BSplineCurve(poles, knots, multiplicities, degree);
}

TopoDS_Edge edgeOn(const Handle(Geom_Curve)& curve) { return BRepBuilderAPI_MakeEdge(curve).Edge(); }

TEST(ExactStraightEdge, LinesAndCurvesWhosePolesRunAlongTheChord)
{
    const gp_Pnt a(0, 0, 0);
    const gp_Pnt b(300, 120, -40);
    const gp_Pnt third(100, 40, -40.0 / 3.0);
    const gp_Pnt twoThirds(200, 80, -80.0 / 3.0);
    TColgp_Array1OfPnt bezierPoles(1, 3);
    bezierPoles.SetValue(1, a);
    bezierPoles.SetValue(2, third);
    bezierPoles.SetValue(3, b);
    // The array copy has its own storage, so moving its middle pole leaves bezierPoles straight.
    TColgp_Array1OfPnt bentPoles = bezierPoles;
    bentPoles.SetValue(2, third.Translated(gp_Vec(0, 0, 1e-5)));
    // The 1e-9 and 1e-5 offsets bracket the tolerance: the first must still count as straight, the
    // second must not.
    const struct {
        const char* what;
        TopoDS_Edge edge;
        bool straight;
    } cases[] = {
        {"line", BRepBuilderAPI_MakeEdge(a, b).Edge(), true},
        {"degree 1, two poles", edgeOn(spline({a, b}, 1)), true},
        {"cubic with poles in order on the chord", edgeOn(spline({a, third, twoThirds, b}, 3)), true},
        {"pole a hair off the chord", edgeOn(spline({a, third.Translated(gp_Vec(0, 1e-9, 0)), b}, 2)), true},
        {"Bezier on the chord", edgeOn(new Geom_BezierCurve(bezierPoles)), true},
        {"part of a longer straight spline", BRepBuilderAPI_MakeEdge(spline({a, b}, 1), 0.25, 0.75).Edge(), true},
        // On the line, but running back over itself.
        {"poles out of order", edgeOn(spline({a, twoThirds, third, b}, 2)), false},
        {"Bezier bent by 0.01 um", edgeOn(new Geom_BezierCurve(bentPoles)), false},
        {"arc", edgeOn(GC_MakeArcOfCircle(a, gp_Pnt(150, 200, 0), gp_Pnt(300, 0, 0)).Value()), false},
        {"closed spline", edgeOn(spline({a, b, gp_Pnt(300, 0, 0), a}, 1)), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ruvo::isStraightEdge(c.edge), c.straight) << c.what;
        const BRepAdaptor_Curve curve(c.edge);
        EXPECT_EQ(ruvo::isStraightCurve(curve), c.straight) << c.what;
        const std::optional<gp_Lin> line = ruvo::straightEdgeLine(curve);
        // A fatal check, because the line is dereferenced below.
        ASSERT_EQ(line.has_value(), c.straight) << c.what;
        if (!line)
            continue;
        // The line holds both ends and runs from the first to the last.
        const gp_Pnt first = curve.Value(curve.FirstParameter());
        // For the trimmed spline these ends are (75, 30, -10) and (225, 90, -30), not the ends of
        // the underlying curve.
        const gp_Pnt last = curve.Value(curve.LastParameter());
        EXPECT_LT(line->Distance(first), 1e-7) << c.what;
        EXPECT_LT(line->Distance(last), 1e-7) << c.what;
        // Distance is the same for a line and its reverse, so the sign of this product is what
        // pins the direction.
        EXPECT_GT(gp_Vec(first, last).Dot(gp_Vec(line->Direction())), 0.0) << c.what;
    }
}

// A non-uniform scale leaves every edge of a box a degree-1 B-spline; each is
// still straight, while the seam and the degenerated poles of a scaled sphere are not.
TEST(ExactStraightEdge, EdgesAfterANonUniformScale)
{
    gp_GTrsf stretch;
    // The diagonal 2, 1, 0.5 turns the 100 cube into a 200 x 100 x 50 box.
    stretch.SetVectorialPart(gp_Mat(2, 0, 0, 0, 1, 0, 0, 0, 0.5));
    const TopoDS_Shape box = BRepBuilderAPI_GTransform(BRepPrimAPI_MakeBox(100, 100, 100).Shape(), stretch, true).Shape();
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(box, TopAbs_EDGE, edges);
    ASSERT_EQ(edges.Extent(), 12);
    for (int i = 1; i <= edges.Extent(); ++i) {
        const TopoDS_Edge& edge = TopoDS::Edge(edges(i));
        // Without this the loop could pass on plain line edges and prove nothing about B-splines.
        ASSERT_EQ(BRepAdaptor_Curve(edge).GetType(), GeomAbs_BSplineCurve) << i;
        EXPECT_TRUE(ruvo::isStraightEdge(edge)) << i;
    }

    const TopoDS_Shape egg = BRepBuilderAPI_GTransform(BRepPrimAPI_MakeSphere(50).Shape(), stretch, true).Shape();
    int edgesSeen = 0;
    for (TopExp_Explorer it(egg, TopAbs_EDGE); it.More(); it.Next(), ++edgesSeen)
        EXPECT_FALSE(ruvo::isStraightEdge(TopoDS::Edge(it.Current()))) << edgesSeen;
    // Guards against an explorer that finds no edges, in which case the loop above would pass
    // without checking anything.
    EXPECT_GT(edgesSeen, 0);
}

} // namespace
