// Hidden curves drawn over visible ones: what goes, what stays and what is
// cut back, on hand-made curves and on a holed board and a cylinder as the
// hidden-line removal projects them.
#include "drawings/generation/drawing_generation.h"
#include "drawings/generation/hidden_overlaps.h"

#include "generation_support.h"

#include <gtest/gtest.h>

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <gp_Ax2.hxx>

#include <numbers>

using namespace ruvo;
using namespace generation_test;

namespace {

DrawingCurve line(QPointF a, QPointF b, bool hidden = false)
{
    DrawingCurve c;
    c.source = "part";
    c.layer = hidden ? "MODEL_HIDDEN" : "MODEL";
    c.hidden = hidden;
    c.start = a;
    c.end = b;
    return c;
}

DrawingCurve arc(double from, double to, bool hidden = false, double radius = 10)
{
    DrawingCurve c = line({}, {}, hidden);
    c.type = to - from >= 2 * std::numbers::pi ? DrawingCircle : DrawingArc;
    c.radius = radius;
    c.startAngle = from;
    c.endAngle = to;
    c.start = radius * QPointF(std::cos(from), std::sin(from));
    c.end = radius * QPointF(std::cos(to), std::sin(to));
    return c;
}

// A straight spline of degree 1, as a rim seen edge-on comes out.
DrawingCurve straightSpline(QPointF a, QPointF b, bool hidden = false)
{
    DrawingCurve c = line(a, b, hidden);
    c.type = DrawingSpline;
    c.degree = 1;
    c.points = {a, 0.3 * a + 0.7 * b, b};
    c.knots = {0, 0, 0.5, 1, 1};
    c.weights = {1, 1, 1};
    return c;
}

bool near(QPointF a, QPointF b)
{
    return std::abs(a.x() - b.x()) < 1e-9 && std::abs(a.y() - b.y()) < 1e-9;
}

std::vector<DrawingCurve> hiddenOf(const std::vector<DrawingCurve>& curves)
{
    std::vector<DrawingCurve> out;
    for (const DrawingCurve& c : curves)
        if (c.hidden)
            out.push_back(c);
    return out;
}

// Whether q lies on one of the curves (their flattened points within 1e-6 mm).
bool onAny(QPointF q, const std::vector<DrawingCurve>& curves)
{
    for (const DrawingCurve& c : curves) {
        const std::vector<QPointF> points = flattenCurve(c, 1e-6);
        for (std::size_t i = 1; i < points.size(); ++i) {
            const QPointF ab = points[i] - points[i - 1];
            const double t = std::clamp(QPointF::dotProduct(q - points[i - 1], ab) / QPointF::dotProduct(ab, ab), 0.0, 1.0);
            const QPointF d = q - (points[i - 1] + t * ab);
            if (std::hypot(d.x(), d.y()) < 1e-5)
                return true;
        }
    }
    return false;
}

} // namespace

TEST(HiddenOverlaps, HiddenPiecesOnVisibleOnesGoAndTheRestStays)
{
    const QPointF o(0, 0);
    struct Case {
        const char* name;
        std::vector<DrawingCurve> visible;
        DrawingCurve hidden;
        // The hidden lines expected, or the hidden curve itself when `same`.
        std::vector<std::pair<QPointF, QPointF>> pieces;
        bool same = false;
    };
    const Case cases[] = {
        {"inside a visible line", {line(o, {100, 0})}, line({20, 0}, {80, 0}, true), {}},
        {"beyond both ends", {line(o, {100, 0})}, line({-50, 0}, {150, 0}, true), {{{-50, 0}, {0, 0}}, {{100, 0}, {150, 0}}}},
        {"reversed, beyond one end", {line(o, {100, 0})}, line({150, 0}, {50, 0}, true), {{{150, 0}, {100, 0}}}},
        {"on two visible lines that meet", {line(o, {50, 0}), line({100, 0}, {50, 0})}, line({10, 0}, {90, 0}, true), {}},
        {"across a gap", {line(o, {40, 0}), line({60, 0}, {100, 0})}, line(o, {100, 0}, true), {{{40, 0}, {60, 0}}}},
        {"parallel 1 mm off", {line(o, {100, 0})}, line({0, 1}, {100, 1}, true), {}, true},
        {"crossing", {line(o, {100, 0})}, line({50, -10}, {50, 10}, true), {}, true},
        {"a straight spline on a line", {line({-20, 5}, {100, 5})}, straightSpline({0, 5}, {40, 5}, true), {}},
        {"a line on a straight spline", {straightSpline({-20, 5}, {100, 5})}, line({0, 5}, {40, 5}, true), {}},
        {"an arc on a circle", {arc(0, 2 * std::numbers::pi)}, arc(1, 2, true), {}},
        {"an arc on two arcs", {arc(0, 1.5), arc(1.5, 3)}, arc(1, 2, true), {}},
        {"an arc half on an arc", {arc(0, 1.5)}, arc(1, 2, true), {}, true},
        {"an arc of another radius", {arc(0, 2 * std::numbers::pi)}, arc(1, 2, true, 10.01), {}, true},
        {"a circle across a line", {line({-20, 0}, {20, 0})}, arc(0, 2 * std::numbers::pi, true), {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DrawingCurve> curves = c.visible;
        curves.insert(curves.begin(), c.hidden);
        removeHiddenOverlaps(curves);
        const std::vector<DrawingCurve> hidden = hiddenOf(curves);
        EXPECT_EQ(curves.size() - hidden.size(), c.visible.size());
        if (c.same) {
            ASSERT_EQ(hidden.size(), 1u);
            EXPECT_EQ(hidden.front(), c.hidden);
            continue;
        }
        ASSERT_EQ(hidden.size(), c.pieces.size());
        for (std::size_t i = 0; i < hidden.size(); ++i) {
            EXPECT_EQ(hidden[i].type, DrawingLine);
            EXPECT_EQ(hidden[i].layer, "MODEL_HIDDEN");
            EXPECT_EQ(hidden[i].source, "part");
            EXPECT_TRUE(near(hidden[i].start, c.pieces[i].first) && near(hidden[i].end, c.pieces[i].second))
                << i << ": " << hidden[i].start.x() << "," << hidden[i].start.y() << " - " << hidden[i].end.x() << ","
                << hidden[i].end.y();
        }
        // The hidden pieces come first, where the hidden curve stood.
        if (!hidden.empty())
            EXPECT_TRUE(curves.front().hidden);
    }
}

// A board of 200 x 100 x 50 with a hole of radius 20 through it, and a
// cylinder standing on the board's top: from every side the hidden lines are
// exactly the hole's two walls seen side-on, none lies on a visible line,
// and no seam is drawn.
TEST(HiddenOverlaps, HoledBoardAndCylinderShowOnlyTheLinesAJoinerDraws)
{
    const TopoDS_Shape holed = BRepAlgoAPI_Cut(BRepPrimAPI_MakeBox(200, 100, 50).Shape(),
                                               BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(60, 50, -10), gp_Dir(0, 0, 1)), 20, 70).Shape())
                                   .Shape();
    ProjectData p = project();
    p.objects = {brep("holed", holed), cylinder("peg", 15, 40, {150, 50, 50})};
    struct Case {
        int kind;
        // Hidden lengths: the hole's walls as seen from this side.
        double hidden;
        // Visible straight lines: the board's outline and the peg's.
        int visibleLines;
    };
    // From the front and the side the hole shows its two walls, 50 high each.
    // The peg adds its two silhouettes and its top rim seen edge-on, a line
    // (from the side in two, parted where the rim's seam faces the viewer);
    // its foot rim lies on the board's top edge and is not drawn. From above
    // the hole is a circle and its floor circle under it goes.
    for (const Case c : {Case{DrawingFront, 2 * 50, 4 + 2 + 1}, Case{DrawingRight, 2 * 50, 4 + 2 + 2},
                         Case{DrawingTop, 0, 4}}) {
        SCOPED_TRACE(c.kind);
        DrawingView v = view(p, c.kind);
        v.hiddenLines = true;
        const DrawingDocument d = generateDrawing(p, v);
        EXPECT_NEAR(hiddenLength(d), c.hidden, 1e-6);
        EXPECT_EQ(countOf(d.curves, DrawingLine, false), c.visibleLines);
        std::vector<DrawingCurve> visible;
        for (const DrawingCurve& curve : d.curves)
            if (!curve.hidden)
                visible.push_back(curve);
        for (const DrawingCurve& curve : d.curves) {
            if (!curve.hidden)
                continue;
            EXPECT_FALSE(onAny(curvePoint(curve, 0.5), visible));
        }
    }

    // In the isometric view the peg shows its two silhouettes and its rims,
    // no seam, and the hole in the board none either.
    DrawingView v = view(p, DrawingIso);
    v.hiddenLines = true;
    const DrawingDocument d = generateDrawing(p, v);
    int pegLines = 0;
    for (const DrawingCurve& curve : d.curves)
        pegLines += curve.source == "peg" && curve.type == DrawingLine;
    EXPECT_EQ(pegLines, 2);
    // Upright hidden lines: the hole's two walls and the board's far corner;
    // a seam of the hole would be one more.
    int holeWalls = 0;
    for (const DrawingCurve& curve : d.curves)
        holeWalls += curve.source == "holed" && curve.type == DrawingLine && curve.hidden
            && std::abs(curve.start.x() - curve.end.x()) < 1e-9;
    EXPECT_EQ(holeWalls, 2 + 1);
}
