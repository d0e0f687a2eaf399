/*
 * Checks the geometry, labels and keys of drawing dimensions, and the references made from curve
 * geometry. Each dimension is built from a kind and two points, then adjusted, and its measured
 * value, lines and text position are compared with worked coordinates. The keys link a dimension
 * to the edits stored in a view, which decide whether it is hidden. The last test rebuilds a curve
 * reference by hand from its hashed text.
 */
#include "model/records/drawing_dimension.h"
#include "model/records/drawing_document.h"
#include "model/records/drawing_view.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <cmath>

using namespace ruvo;

namespace {

DrawingDimension dimension(int kind, QPointF p1, QPointF p2)
{
    DrawingDimension d;
    d.kind = kind;
    d.p1 = p1;
    d.p2 = p2;
    return d;
}

void expectPoint(const QPointF& p, double x, double y)
{
    EXPECT_NEAR(p.x(), x, 1e-9);
    EXPECT_NEAR(p.y(), y, 1e-9);
}

} // namespace

TEST(DrawingDimensionGeometry, LinearDimensions)
{
    DrawingDimension h = dimension(DimensionLinear, {0, 0}, {100, 50});
    h.offset = 10;
    EXPECT_DOUBLE_EQ(h.measuredValue(), 100.0);
    // Both ends of the line lie at y = -10 although p2 is at y = 50, so the two extension lines
    // have different lengths, 10 and 60.
    expectPoint(h.dimensionLine().p1(), 0, -10);
    expectPoint(h.dimensionLine().p2(), 100, -10);
    // The text sits 3 along and 15 across from the middle of the line: (50, -10) becomes (53, 5).
    expectPoint(h.textPosition(), 53, 5);
    EXPECT_EQ(h.label(), "100");
    const std::vector<QLineF> strokes = h.strokes();
    // The extension lines come first in the list, each starting at its measured point.
    ASSERT_EQ(strokes.size(), 3u);
    expectPoint(strokes[0].p1(), 0, 0);
    expectPoint(strokes[0].p2(), 0, -10);
    expectPoint(strokes[1].p1(), 100, 50);
    expectPoint(strokes[1].p2(), 100, -10);

    DrawingDimension v = dimension(DimensionLinear, {0, 0}, {30, 80});
    v.horizontal = false;
    v.offset = 5;
    EXPECT_DOUBLE_EQ(v.measuredValue(), 80.0);
    expectPoint(v.offsetDirection(), -1, 0);
    expectPoint(v.dimensionLine().p1(), -5, 0);
    expectPoint(v.dimensionLine().p2(), -5, 80);
    // The text stands across the line, turned with the measuring direction.
    expectPoint(v.textPosition(), -5 - 15, 40 + 3);

    // A rotated one measures along its rotation; kinds 1 and 2 count as linear.
    DrawingDimension r = dimension(2, {0, 0}, {30, 40});
    // The direction is (0.6, 0.8), so the measured value is 30 * 0.6 + 40 * 0.8 = 50, and the
    // offset runs at right angles to it.
    r.rotation = std::atan2(40.0, 30.0) * 180.0 / M_PI;
    EXPECT_NEAR(r.measuredValue(), 50.0, 1e-9);
    expectPoint(r.offsetDirection(), 0.8, -0.6);

    DrawingDimension third = dimension(DimensionLinear, {0, 0}, {1, 0});
    third.p2 = {1.0 / 3.0, 0};
    // Labels keep ten significant digits and drop trailing zeros, as the plain 100 above shows.
    EXPECT_EQ(third.label(), "0.3333333333");
}

TEST(DrawingDimensionGeometry, RadiusDiameterAndAngle)
{
    const DrawingDimension radius = dimension(DimensionRadius, {0, 0}, {10, 0});
    EXPECT_EQ(radius.label(), "R 10");
    ASSERT_EQ(radius.strokes().size(), 2u); // the line and a leader to the text

    // The same two points now give twice the distance, and the line runs through p1 to the
    // opposite side of the circle.
    const DrawingDimension diameter = dimension(DimensionDiameter, {0, 0}, {10, 0});
    EXPECT_EQ(diameter.label(), QString::fromUtf8("Ø 20"));
    expectPoint(diameter.dimensionLine().p1(), -10, 0);
    expectPoint(diameter.dimensionLine().p2(), 10, 0);
    expectPoint(diameter.textPosition(), 3, 15);

    DrawingDimension angle = dimension(DimensionAngle, {0, 0}, {10, 0});
    // The angle has its corner at p1, with rays towards p2 and p3; arcPoint only sets how far out
    // the arc is drawn.
    angle.p3 = {0, 10};
    angle.arcPoint = {5, 5};
    EXPECT_EQ(angle.label(), QString::fromUtf8("90°"));
    const std::vector<QLineF> strokes = angle.strokes();
    // Two strokes come before the 48 pieces of the arc, so the arc starts at index 2.
    ASSERT_EQ(strokes.size(), 2u + 48u);
    // The arc turns from the first ray to the second at |arcPoint - p1|.
    expectPoint(strokes[2].p1(), std::hypot(5.0, 5.0), 0);
    expectPoint(strokes.back().p2(), 0, std::hypot(5.0, 5.0));
    // The arc point is only 0.1 from the corner, and the radius is raised to its minimum of 1.
    angle.arcPoint = {0.1, 0};
    expectPoint(angle.strokes()[2].p1(), 1, 0);
}

TEST(DrawingDimensionGeometry, KeysAndPresentations)
{
    DrawingDimension d = dimension(DimensionLinear, {0, 0}, {1, 0});
    d.id = "panel";
    // Without a source the key is the id plus the measuring axis, so horizontal and vertical
    // dimensions of one object stay apart. A source replaces both parts.
    EXPECT_EQ(dimensionKey(d), "panel:X");
    d.horizontal = false;
    EXPECT_EQ(dimensionKey(d), "panel:Y");
    d.source = "edge:panel:abc";
    EXPECT_EQ(dimensionKey(d), "edge:panel:abc");

    DrawingView view;
    // An unknown key gives the default presentation, so a dimension without an edit is shown.
    EXPECT_EQ(view.dimensionPresentation("anything"), DimensionPresentation{});
    EXPECT_EQ(view.dimensionPresentation("anything").offset, 40.0);
    EXPECT_FALSE(view.isDimensionHidden(d));
    DimensionPresentation deleted;
    deleted.deleted = true;
    view.dimensionEdits.insert("edge:panel:abc", deleted);
    EXPECT_TRUE(view.isDimensionHidden(d));
    // Clearing the source changes the key back to panel:Y, so the deletion stored under the edge
    // key no longer applies. An edit under the new key hides the dimension again, this time
    // through its visible flag.
    d.source.clear();
    EXPECT_FALSE(view.isDimensionHidden(d));
    DimensionPresentation off;
    off.visible = false;
    view.dimensionEdits.insert("panel:Y", off);
    EXPECT_TRUE(view.isDimensionHidden(d));

    // Unset rotations compare equal, so documents compare as values.
    EXPECT_EQ(d, d);
    DrawingDimension rotated = d;
    // A rotation of zero is a set value and must differ from one that was left unset.
    rotated.rotation = 0.0;
    EXPECT_NE(d, rotated);
}

TEST(DrawingCurveReference, SameGeometrySameReference)
{
    DrawingCurve line;
    line.source = "box";
    line.start = {0, 0};
    line.end = {100, 0};
    // The reference is the source, a colon and the first 24 hex digits of a SHA-256 hash. The
    // points are taken at each quarter of the line, hence 0, 25, 50, 75 and 100 in x.
    const QString reference = curveReference(line);

    // The hashed text is Qt's compact array of the five rounded points.
    const QByteArray text = "[0,0,25,0,50,0,75,0,100,0]";
    EXPECT_EQ(reference, "box:" + QString::fromLatin1(
        QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex().left(24)));

    // The layer changes too, and as the reference stays equal it depends on the geometry and
    // source but not on the layer.
    DrawingCurve copy = line;
    copy.layer = "OTHER";
    copy.end = {100.0000004, 0}; // rounds to the same six decimals
    EXPECT_EQ(curveReference(copy), reference);
    // A shift of 0.000002 survives rounding to six decimals, so the hash changes while the source
    // prefix and the length stay as they were.
    copy.end = {100.000002, 0};
    const QString moved = curveReference(copy);
    EXPECT_NE(moved, reference);
    EXPECT_EQ(moved.left(4), "box:");
    EXPECT_EQ(moved.size(), reference.size());
}
