/*
 * Checks how drawing curves are evaluated at a parameter from 0 to 1 and how they are flattened
 * into points. The helpers build polylines and one fixed cubic, and the tests fill the other curve
 * kinds field by field. Evaluation and flattening are tried on good data with known results and on
 * data they must refuse, where the exact error text is compared.
 */
#include "model/records/drawing_document.h"

#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace ruvo;

namespace {

constexpr double pi = std::numbers::pi;

DrawingCurve polyline(std::vector<QPointF> points, bool closed)
{
    DrawingCurve c;
    c.type = DrawingPolyline;
    c.points = std::move(points);
    c.closed = closed;
    return c;
}

// The four control points and degree 3 stay fixed, so only knots and weights vary. A valid knot
// list needs 4 + 3 + 1 = 8 values; leaving the weights empty gives a spline without weights.
DrawingCurve bezier(std::vector<double> knots, std::vector<double> weights = {})
{
    DrawingCurve c;
    c.type = DrawingSpline;
    c.points = {{0, 0}, {1, 2}, {3, 2}, {4, 0}};
    c.degree = 3;
    c.knots = std::move(knots);
    c.weights = std::move(weights);
    return c;
}

void expectPoint(const QPointF& p, double x, double y)
{
    EXPECT_NEAR(p.x(), x, 1e-12);
    EXPECT_NEAR(p.y(), y, 1e-12);
}

} // namespace

TEST(DrawingCurvePoint, FollowsEachCurveKind)
{
    const DrawingCurve open = polyline({{0, 0}, {10, 0}, {10, 10}}, false);
    expectPoint(curvePoint(open, 0.5), 10, 0);
    expectPoint(curvePoint(open, 1.0), 10, 10);
    // Closed: 1.5 of three segments, and t = 1 comes back to the start.
    const DrawingCurve closed = polyline({{0, 0}, {10, 0}, {10, 10}}, true);
    // Each segment gets an equal share of the parameter, whatever its length. Measuring along the
    // length instead would give about (10, 7.07), since the closing segment is longer than the
    // others.
    expectPoint(curvePoint(closed, 0.5), 10, 5);
    expectPoint(curvePoint(closed, 1.0), 0, 0);
    expectPoint(curvePoint(closed, 7.0), 0, 0);

    DrawingCurve circle;
    circle.type = DrawingCircle;
    circle.center = {1, 1};
    circle.radius = 2;
    circle.startAngle = 1.0; // ignored by a circle
    expectPoint(curvePoint(circle, 0.0), 3, 1);
    expectPoint(curvePoint(circle, 1.0), 3, 1);

    // A sweep that is not positive gains a full turn: 3π/2 to π/2 runs through 0.
    DrawingCurve arc;
    arc.type = DrawingArc;
    arc.radius = 1;
    arc.startAngle = 3 * pi / 2;
    arc.endAngle = pi / 2;
    // The end becomes 5π/2, so the middle of the sweep is 2π, which is the point (1, 0).
    expectPoint(curvePoint(arc, 0.5), 1, 0);

    DrawingCurve ellipse;
    ellipse.type = DrawingEllipse;
    ellipse.majorAxis = {4, 0};
    ellipse.ratio = 0.5;
    ellipse.endAngle = 2 * pi;
    // A quarter of the full turn lands on the minor axis, whose length is the major axis times the
    // ratio: 4 * 0.5 = 2.
    expectPoint(curvePoint(ellipse, 0.25), 0, 2);

    const DrawingCurve cubic = bezier({0, 0, 0, 0, 1, 1, 1, 1});
    expectPoint(curvePoint(cubic, 0.0), 0, 0);
    expectPoint(curvePoint(cubic, 1.0), 4, 0);
    // At the middle the four points weigh 1/8, 3/8, 3/8 and 1/8, so x = 3/8 + 9/8 + 4/8 = 2 and y
    // = 6/8 + 6/8 = 1.5.
    expectPoint(curvePoint(cubic, 0.5), 2, 1.5);
}

TEST(DrawingCurvePoint, RefusesBadData)
{
    EXPECT_EQ(varno_test::errorOf([] { curvePoint(polyline({}, false), 0.5); }), "Empty polyline");
    // Seven knots are one too few; the next check has the right number, but they fall from 1 back
    // to 0.
    EXPECT_EQ(varno_test::errorOf([] { curvePoint(bezier({0, 0, 0, 0, 1, 1, 1}), 0.5); }),
              "Invalid spline control data");
    EXPECT_EQ(varno_test::errorOf([] { curvePoint(bezier({0, 0, 0, 1, 0, 1, 1, 1}), 0.5); }),
              "Invalid spline control data");
    // Only the first control point has weight. At t = 1 the last one alone counts, so the divisor
    // is zero, while at t = 0 it is 1 and the call succeeds.
    const DrawingCurve weighted = bezier({0, 0, 0, 0, 1, 1, 1, 1}, {1, 0, 0, 0});
    EXPECT_EQ(varno_test::errorOf([&] { curvePoint(weighted, 1.0); }), "Zero spline weight");
    EXPECT_EQ(varno_test::errorOf([&] { curvePoint(weighted, 0.0); }), "");
}

TEST(DrawingCurveFlatten, StaysWithinToleranceOrRefuses)
{
    // A closed polyline repeats its first corner at the end, so three corners give four points.
    // Without any corners the result is empty, unlike curvePoint, which throws.
    const std::vector<QPointF> abca = flattenCurve(polyline({{0, 0}, {1, 0}, {1, 1}}, true), 0.1);
    ASSERT_EQ(abca.size(), 4u);
    EXPECT_EQ(abca.back(), abca.front());
    EXPECT_TRUE(flattenCurve(polyline({}, false), 0.1).empty());

    DrawingCurve circle;
    circle.type = DrawingCircle;
    circle.radius = 100;
    const std::vector<QPointF> ring = flattenCurve(circle, 0.01);
    ASSERT_GT(ring.size(), 8u);
    EXPECT_NEAR(ring.front().x(), ring.back().x(), 1e-9);
    EXPECT_NEAR(ring.front().y(), ring.back().y(), 1e-9);
    // Every chord's middle lies within the tolerance of the circle.
    for (std::size_t i = 1; i < ring.size(); ++i) {
        // A chord lies farthest from the circle at its middle. For radius 100 and tolerance 0.01
        // this takes about 222 equal chords; the extra 1e-9 allows for rounding.
        const QPointF mid = 0.5 * (ring[i - 1] + ring[i]);
        EXPECT_LE(100.0 - std::hypot(mid.x(), mid.y()), 0.01 + 1e-9);
    }

    // No finite number of chords meets a zero tolerance, and with a NaN radius no deviation
    // compares as small enough, so both must end in the error.
    EXPECT_EQ(varno_test::errorOf([&] { flattenCurve(circle, 0.0); }),
              "Curve sampling exceeds geometric tolerance budget");
    DrawingCurve broken = circle;
    broken.radius = std::nan("");
    EXPECT_EQ(varno_test::errorOf([&] { flattenCurve(broken, 0.01); }),
              "Curve sampling exceeds geometric tolerance budget");
}
