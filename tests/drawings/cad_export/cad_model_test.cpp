/*
 * Tests how CadModel takes in geometry. addCurve checks a curve together with its placement, scale
 * and rotation, then counts it as visible and widens the bounds by the placed shape; includePoint
 * widens the bounds by a single point. The tests cover the refusals and which of them comes first,
 * the bounds after a transform, and the state of a model that has been moved from.
 */
#include "drawings/cad_export/cad_model.h"

#include "model/records/drawing_document.h"
#include "tests/support/error_text.h"

#include "qt_print.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ruvo;
using varno_test::errorOf;

namespace {

DrawingCurve line(QPointF a, QPointF b)
{
    DrawingCurve c;
    c.type = DrawingLine;
    c.start = a;
    c.end = b;
    return c;
}

// The type argument lets the same helper make an arc, or the start of an ellipse whose axis and
// ratio the caller fills in.
DrawingCurve circle(QPointF centre, double radius, int type = DrawingCircle)
{
    DrawingCurve c;
    c.type = type;
    c.center = centre;
    c.radius = radius;
    c.endAngle = 1.0;
    return c;
}

} // namespace

// The limit of 1e9 is inclusive and applies to the placed point: 6e8 is fine by itself but fails
// at scale 2. A circle of radius 0 at scale 0 reports the transform, so that check runs before the
// radius check. The shortest length allowed lies between 5e-8 and 2e-7.
TEST(CadModel, CurveChecksRefuseInTheirOrder)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The next double above 1e9, the smallest value that has to be refused.
    const double pastLimit = std::nextafter(1e9, 2e9);
    struct Case {
        const char* name;
        DrawingCurve curve;
        double scale;
        double rotation;
        std::string error;
    } cases[] = {
        {"limit itself", line({0, 0}, {1e9, -1e9}), 1, 0, ""},
        {"one ulp past", line({0, 0}, {pastLimit, 0}), 1, 0, "Invalid/out-of-range CAD coordinate"},
        {"infinite", line({0, 0}, {0, inf}), 1, 0, "Invalid/out-of-range CAD coordinate"},
        {"nan", line({nan, 0}, {1, 0}), 1, 0, "Invalid/out-of-range CAD coordinate"},
        {"scaled past the limit", line({0, 0}, {6e8, 0}), 2, 0, "Invalid/out-of-range CAD coordinate"},
        {"zero scale before radius", circle({0, 0}, 0), 0, 0, "Invalid CAD block transform"},
        {"negative scale", line({0, 0}, {1, 0}), -1, 0, "Invalid CAD block transform"},
        {"infinite rotation", line({0, 0}, {1, 0}), 1, inf, "Invalid CAD block transform"},
        {"circle radius 0", circle({0, 0}, 0), 1, 0, "Invalid CAD radius"},
        {"arc radius -1", circle({0, 0}, -1, DrawingArc), 1, 0, "Invalid CAD radius"},
        {"5e-8 long", line({0, 0}, {5e-8, 0}), 1, 0, "Zero length CAD curve"},
        {"2e-7 long", line({0, 0}, {2e-7, 0}), 1, 0, ""},
    };
    for (const Case& c : cases) {
        CadModel model;
        EXPECT_EQ(errorOf([&] { model.addCurve(c.curve, {0, 0}, c.scale, c.rotation); }), c.error) << c.name;
        // A refused curve must not be counted.
        EXPECT_EQ(model.visibleGeometryCount, c.error.empty() ? 1 : 0) << c.name;
    }

    DrawingCurve empty;
    empty.type = DrawingPolyline;
    CadModel model;
    EXPECT_EQ(errorOf([&] { model.addCurve(empty, {0, 0}, 1, 0); }), "CAD curve has no geometry");
    // The radius stays 0 to show that the radius check doesn't apply to ellipses, which take their
    // size from the major axis and ratio.
    DrawingCurve ellipse = circle({0, 0}, 0, DrawingEllipse);
    ellipse.majorAxis = {10, 0};
    ellipse.ratio = 0.5;
    ellipse.endAngle = 6.283185307179586;
    EXPECT_EQ(errorOf([&] { model.addCurve(ellipse, {0, 0}, 1, 0); }), "");
}

TEST(CadModel, BoundsStartAtTheFirstPointAndFollowTheTransform)
{
    CadModel model;
    // The first point replaces the default rectangle. Were it merged instead, the origin would be
    // drawn into the bounds.
    model.includePoint({3, 4});
    EXPECT_TRUE(model.boundsValid);
    EXPECT_EQ(model.drawingBounds, QRectF(3, 4, 0, 0));

    // A line (0,0)-(10,0) placed at (100,0), turned 90 degrees and doubled.
    CadModel placed;
    // The end point (10, 0) doubles to (20, 0), turns to (0, 20) and moves to (100, 20), so the
    // bounds have no width and a height of 20.
    placed.addCurve(line({0, 0}, {10, 0}), {100, 0}, 2, 90);
    EXPECT_NEAR(placed.drawingBounds.left(), 100, 1e-9);
    EXPECT_NEAR(placed.drawingBounds.top(), 0, 1e-9);
    EXPECT_NEAR(placed.drawingBounds.width(), 0, 1e-9);
    EXPECT_NEAR(placed.drawingBounds.height(), 20, 1e-9);
    placed.addCurve(circle({0, 0}, 5), {0, 0}, 1, 0);
    EXPECT_EQ(placed.visibleGeometryCount, 2);
    EXPECT_NEAR(placed.drawingBounds.left(), -5, 1e-9);
    EXPECT_NEAR(placed.drawingBounds.top(), -5, 1e-9);
    EXPECT_NEAR(placed.drawingBounds.right(), 100, 1e-9);
    EXPECT_NEAR(placed.drawingBounds.bottom(), 20, 1e-9);
}

TEST(CadModel, MovedFromModelIsEmptyAndMapsIterateInKeyOrder)
{
    CadModel a;
    a.addCurve(line({0, 0}, {1, 0}), {0, 0}, 1, 0);
    a.units = 6;
    a.layerVisibility[QStringLiteral("b")] = true;
    a.layerVisibility[QStringLiteral("A")] = false;
    a.entityTypes[QStringLiteral("LINE")] = 1;
    // Taken before the move, as the reference for what the target must receive.
    const CadModel copy = a;
    CadModel b = std::move(a);
    EXPECT_EQ(b, copy);
    // A plain memberwise move would leave numbers such as units at 6, so the model has to reset
    // itself; its default for units is 4.
    EXPECT_EQ(a, CadModel());
    EXPECT_EQ(a.units, 4);
    CadModel c;
    c = std::move(b);
    EXPECT_EQ(c, copy);
    EXPECT_EQ(b, CadModel());

    // Filled in the opposite order to the first model, so equal keys show that insertion order has
    // no effect.
    CadModel other;
    other.layerVisibility[QStringLiteral("A")] = false;
    other.layerVisibility[QStringLiteral("b")] = true;
    EXPECT_EQ(other.layerVisibility.keys(), copy.layerVisibility.keys());
    EXPECT_EQ(other.layerVisibility.keys(), (QStringList{"A", "b"}));
}
