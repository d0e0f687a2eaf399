#include "drawings/generation/drawing_generation.h"
#include "drawings/generation/projected_curves.h"

#include "generation_support.h"

#include <gtest/gtest.h>

#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <BRepAdaptor_Curve.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>

#include <numbers>

using namespace ruvo;
using namespace generation_test;

namespace {

// A box of 100 x 50 x 20 whose top front edge is rounded with radius 5.
TopoDS_Shape roundedBox()
{
    const TopoDS_Shape solid = BRepPrimAPI_MakeBox(100, 50, 20).Shape();
    BRepFilletAPI_MakeFillet fillet(solid);
    for (TopExp_Explorer it(solid, TopAbs_EDGE); it.More(); it.Next()) {
        const BRepAdaptor_Curve c(TopoDS::Edge(it.Current()));
        const gp_Pnt m = c.Value(0.5 * (c.FirstParameter() + c.LastParameter()));
        if (std::abs(m.Y()) < 1e-9 && std::abs(m.Z() - 20) < 1e-9)
            fillet.Add(5.0, TopoDS::Edge(it.Current()));
    }
    return fillet.Shape();
}

} // namespace

TEST(ExactProjection, BoxEdgesInPlanFrontAndIso)
{
    ProjectData p = project();
    p.objects = {box("box", 100, 50, 20)};
    const double iso = std::sqrt(2.0 / 3.0);
    struct Case {
        int kind;
        double visible;
        double hidden;
    };
    for (const Case c : {Case{DrawingTop, 300, 0}, Case{DrawingFront, 240, 0}, Case{DrawingRight, 140, 0},
                         Case{DrawingIso, 510 * iso, 170 * iso}}) {
        const DrawingDocument d = generateDrawing(p, view(p, c.kind));
        EXPECT_NEAR(visibleLength(d), c.visible, 1e-6) << c.kind;
        EXPECT_NEAR(hiddenLength(d), c.hidden, 1e-6) << c.kind;
        EXPECT_EQ(d.sourceCount, 1);
        EXPECT_EQ(d.sourceIds, QList<QString>{"box"});
        for (const DrawingCurve& curve : d.curves) {
            EXPECT_EQ(curve.type, DrawingLine);
            EXPECT_EQ(curve.source, "box");
            EXPECT_EQ(curve.layer, curve.hidden ? "MODEL_HIDDEN" : "MODEL");
        }
    }
}

TEST(ExactProjection, CylinderFromAboveAndFromTheFront)
{
    ProjectData p = project();
    p.objects = {cylinder("tube", 50, 100, {200, 0, 0})};

    // From above: one full circle; the bottom circle under it is dropped.
    DrawingDocument d = generateDrawing(p, view(p, DrawingTop));
    ASSERT_EQ(d.curves.size(), 1u);
    const DrawingCurve& circle = d.curves[0];
    EXPECT_EQ(circle.type, DrawingCircle);
    EXPECT_FALSE(circle.hidden);
    EXPECT_NEAR(circle.center.x(), 200, 1e-9);
    EXPECT_NEAR(circle.center.y(), 0, 1e-9);
    EXPECT_NEAR(circle.radius, 50, 1e-9);

    // From the front: the silhouettes and the rims seen edge-on; the seam lies
    // on the right silhouette and is drawn once, as the silhouette. The rims'
    // far halves lie under their near halves and are not drawn.
    d = generateDrawing(p, view(p, DrawingFront));
    EXPECT_NEAR(visibleLength(d), 400, 1e-6);
    EXPECT_NEAR(hiddenLength(d), 0, 1e-6);
    int silhouettes = 0;
    for (const DrawingCurve& c : d.curves)
        silhouettes += c.type == DrawingLine && std::abs(c.start.x() - c.end.x()) < 1e-9
            && (std::abs(c.start.x() - 150) < 1e-9 || std::abs(c.start.x() - 250) < 1e-9);
    EXPECT_EQ(silhouettes, 2);
}

// A clamped B-spline edge in the view plane through `poles`, knots evenly spaced.
TopoDS_Shape splineEdge(const std::vector<gp_Pnt>& poles, int degree)
{
    const int n = static_cast<int>(poles.size());
    TColgp_Array1OfPnt p(1, n);
    for (int i = 0; i < n; ++i)
        p.SetValue(i + 1, poles[static_cast<std::size_t>(i)]);
    const int spans = n - degree;
    TColStd_Array1OfReal knots(1, spans + 1);
    TColStd_Array1OfInteger multiplicities(1, spans + 1);
    for (int i = 0; i <= spans; ++i) {
        knots.SetValue(i + 1, i);
        multiplicities.SetValue(i + 1, i == 0 || i == spans ? degree + 1 : 1);
    }
    return BRepBuilderAPI_MakeEdge(new Geom_BSplineCurve(p, knots, multiplicities, degree)).Edge();
}

TEST(ExactProjection, ASplineThatRunsStraightIsALine)
{
    Entity source = box("part", 1, 1, 1);
    struct Case {
        const char* name;
        std::vector<gp_Pnt> poles;
        int degree;
        int type;
    };
    const Case cases[] = {
        {"a rim seen edge-on", {{150, 0, 0}, {160, 0, 0}, {190, 0, 0}, {240, 0, 0}, {250, 0, 0}}, 1, DrawingLine},
        {"a cubic along a slope", {{0, 0, 0}, {10, 5, 0}, {60, 30, 0}, {100, 50, 0}}, 3, DrawingLine},
        {"a line that doubles back", {{0, 0, 0}, {40, 0, 0}, {10, 0, 0}, {50, 0, 0}}, 1, DrawingSpline},
        {"a bow 0.01 mm deep", {{0, 0, 0}, {50, 0.01, 0}, {100, 0, 0}}, 2, DrawingSpline},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DrawingCurve> curves;
        appendProjectedCurves(splineEdge(c.poles, c.degree), source, false, curves);
        ASSERT_EQ(curves.size(), 1u);
        EXPECT_EQ(curves[0].type, c.type);
        EXPECT_EQ(curves[0].start, QPointF(c.poles.front().X(), c.poles.front().Y()));
        EXPECT_EQ(curves[0].end, QPointF(c.poles.back().X(), c.poles.back().Y()));
        if (c.type == DrawingLine)
            EXPECT_TRUE(curves[0].points.empty());
        else
            EXPECT_EQ(curves[0].points.size(), c.poles.size());
    }
}

TEST(ExactProjection, CircleSeenAtAnAngleIsAnEllipse)
{
    ProjectData p = project();
    p.objects = {cylinder("tube", 50, 100)};
    const DrawingDocument d = generateDrawing(p, view(p, DrawingIso));
    // Rims become elliptical arcs whose minor axis is shortened by the sine
    // of the elevation: the top one whole, the bottom one half visible and
    // half hidden behind the tube.
    DrawingCurve whole;
    whole.type = DrawingEllipse;
    whole.majorAxis = {50, 0};
    whole.ratio = 1 / std::sqrt(3.0);
    whole.endAngle = 2 * std::numbers::pi;
    const double perimeter = curveLength(whole);
    for (const DrawingCurve& c : d.curves) {
        if (c.type != DrawingEllipse)
            continue;
        EXPECT_NEAR(std::hypot(c.majorAxis.x(), c.majorAxis.y()), 50, 1e-9);
        EXPECT_NEAR(c.ratio, 1 / std::sqrt(3.0), 1e-9);
        EXPECT_NEAR((curvePoint(c, 0) - c.start).manhattanLength(), 0, 1e-9);
        EXPECT_NEAR((curvePoint(c, 1) - c.end).manhattanLength(), 0, 1e-9);
    }
    auto ellipses = [&](bool hidden) {
        return totalLength(d.curves, [&](const DrawingCurve& c) { return c.type == DrawingEllipse && c.hidden == hidden; });
    };
    EXPECT_NEAR(ellipses(false), 1.5 * perimeter, 1e-3);
    EXPECT_NEAR(ellipses(true), 0.5 * perimeter, 1e-3);
    // The two silhouettes; the seam, which only closes the side, is no line.
    EXPECT_EQ(countOf(d.curves, DrawingLine, false), 2);
    EXPECT_EQ(countOf(d.curves, DrawingLine, true), 0);
}

TEST(ExactProjection, FilletSeenAlongItsEdgeAndAcrossIt)
{
    ProjectData p = project();
    p.objects = {brep("rounded", roundedBox())};

    // Along the rounded edge: a quarter arc of radius 5 joins the front and
    // the top, running counter-clockwise; the far end's arc lies under it and
    // is not drawn.
    DrawingDocument d = generateDrawing(p, view(p, DrawingRight));
    EXPECT_NEAR(visibleLength(d), 50 + 20 + 45 + 15 + 2.5 * std::numbers::pi, 1e-4);
    ASSERT_EQ(countOf(d.curves, DrawingArc, false), 1);
    EXPECT_EQ(countOf(d.curves, DrawingArc, true), 0);
    EXPECT_NEAR(hiddenLength(d), 0, 1e-9);
    for (const DrawingCurve& c : d.curves) {
        if (c.type != DrawingArc)
            continue;
        EXPECT_NEAR(c.radius, 5, 1e-9);
        EXPECT_NEAR(c.center.x(), 5, 1e-9);
        EXPECT_NEAR(c.center.y(), 15, 1e-9);
        EXPECT_NEAR(c.startAngle, std::numbers::pi / 2, 1e-9);
        EXPECT_NEAR(c.endAngle, std::numbers::pi, 1e-9);
        EXPECT_NEAR(c.start.x(), 5, 1e-9);
        EXPECT_NEAR(c.start.y(), 20, 1e-9);
    }

    // Across it: the fillet's tangent line with the front face is drawn.
    d = generateDrawing(p, view(p, DrawingFront));
    int tangents = 0;
    for (const DrawingCurve& c : d.curves)
        tangents += c.type == DrawingLine && !c.hidden && std::abs(c.start.y() - 15) < 1e-9
            && std::abs(c.end.y() - 15) < 1e-9 && std::abs(std::abs(c.end.x() - c.start.x()) - 100) < 1e-9;
    EXPECT_EQ(tangents, 1);
    EXPECT_NEAR(visibleLength(d), 100 + 100 + 100 + 2 * 20, 1e-6);
}
