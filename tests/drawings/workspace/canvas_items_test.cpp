// The canvas's items: pens by hidden flag and colour, hatches behind curves,
// dimension drags that slide only along their offset, and the wheel zoom's bounds.
#include "workspace_support.h"

#include <QGraphicsLineItem>
#include <QGraphicsPathItem>
#include <QPen>
#include <QWheelEvent>

#include <cmath>

namespace {

// Builds a straight curve. The source string doubles as the tag by which the tests find the drawn
// item again, and an empty colour leaves the choice to the hidden flag.
ruvo::DrawingCurve line(QPointF a, QPointF b, bool hidden, const QString& color, const QString& source)
{
    ruvo::DrawingCurve c;
    c.type = ruvo::DrawingLine;
    c.start = a;
    c.end = b;
    c.hidden = hidden;
    c.color = color;
    c.source = source;
    return c;
}

// A shown canvas on its own scene. The scene is declared before the view because the view is
// constructed from its address; members are destroyed in reverse order, so the view also goes
// first.
struct Canvas {
    QGraphicsScene scene;
    ruvo::DrawingCanvas view{&scene};

    Canvas()
    {
        view.resize(800, 600);
        view.show();
        // Pixel mapping and mouse events need a window that is really on screen. An ASSERT cannot
        // be used in a constructor, so a timeout is recorded and the test carries on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // Returns the first scene item that has both the source tag and the requested type, or null.
    // The cast matters because items of different types may carry the same source.
    template <class Item>
    Item* bySource(const QString& source)
    {
        for (QGraphicsItem* item : scene.items())
            if (item->data(ruvo::ItemSource).toString() == source)
                if (auto* found = dynamic_cast<Item*>(item))
                    return found;
        return nullptr;
    }
};

} // namespace

TEST(DrawingCanvasItems, PensFollowTheHiddenFlagAndTheCurvesColour)
{
    ruvo::DrawingDocument drawing;
    struct Case {
        bool hidden;
        const char* color;
        const char* expected;
        double width;
        Qt::PenStyle style;
    };
    // With no colour given, the hidden flag picks the grey or the dark default. A given colour
    // replaces only the colour: width and dash pattern still follow the flag, so the red hidden
    // line stays 1.0 wide and dashed.
    const Case cases[] = {{true, "", "#87939a", 1.0, Qt::DashLine},
                          {false, "", "#26333a", 1.5, Qt::SolidLine},
                          {true, "#aa0000", "#aa0000", 1.0, Qt::DashLine},
                          {false, "#00aa00", "#00aa00", 1.5, Qt::SolidLine}};
    for (int i = 0; i < 4; ++i)
        drawing.curves.push_back(line({0, i * 100.0}, {500, i * 100.0}, cases[i].hidden,
                                      QString::fromLatin1(cases[i].color), QString::number(i)));
    ruvo::DrawingHatch hatch;
    hatch.source = QStringLiteral("hatch");
    // Covers the same area as the four curves, which run from y 0 to 300, so the stacking order
    // decides whether they stay visible.
    hatch.boundaries = {{{0, 0}, {500, 0}, {500, 300}, {0, 300}}};
    drawing.hatches.push_back(hatch);

    Canvas canvas;
    ruvo::DrawingWorkspace::renderDocument(&canvas.scene, &canvas.view, drawing, {}, {});
    for (int i = 0; i < 4; ++i) {
        auto* item = canvas.bySource<QGraphicsLineItem>(QString::number(i));
        ASSERT_NE(item, nullptr) << i;
        EXPECT_EQ(item->pen().color().name(), QString::fromLatin1(cases[i].expected)) << i;
        EXPECT_EQ(item->pen().widthF(), cases[i].width) << i;
        EXPECT_EQ(item->pen().style(), cases[i].style) << i;
        // A cosmetic pen keeps its width in pixels at any zoom, so 1.0 and 1.5 are screen widths
        // and not millimetres.
        EXPECT_TRUE(item->pen().isCosmetic()) << i;
        // Read-only rendering: selectable, fixed.
        EXPECT_TRUE(item->flags() & QGraphicsItem::ItemIsSelectable);
        EXPECT_FALSE(item->flags() & QGraphicsItem::ItemIsMovable);
    }
    auto* fill = canvas.bySource<QGraphicsPathItem>(QStringLiteral("hatch"));
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->brush().color(), QColor(130, 140, 150, 75));
    EXPECT_LT(fill->zValue(), canvas.bySource<QGraphicsLineItem>(QStringLiteral("0"))->zValue());
}

TEST(DrawingCanvasItems, TheWheelZoomsByNotchesAndIgnoresOneThatCrossesABound)
{
    Canvas canvas;
    canvas.scene.addRect(0, 0, 100, 100);
    // Sends one wheel event to the viewport and returns the horizontal scale after it. An angle
    // delta of 120 is one standard notch.
    const auto notch = [&](int delta) {
        const QPointF at(400, 300);
        QWheelEvent wheel(at, canvas.view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas.view.viewport(), &wheel);
        return canvas.view.transform().m11();
    };
    // A new view starts at scale 1, so one notch gives e^0.2, about 1.221.
    EXPECT_NEAR(notch(120), std::exp(0.2), 1e-9);
    double scale = canvas.view.transform().m11();
    // Far more notches than needed. The 34th in all reaches e^6.8, about 898; the 35th would give
    // e^7, about 1097, and is ignored, so the scale stays at 898.
    for (int i = 0; i < 60; ++i)
        scale = notch(120);
    EXPECT_LE(scale, 1000.0);
    EXPECT_GT(scale * std::exp(0.2), 1000.0) << "stopped before it had to";
    // Going down from e^6.8 takes 68 notches to e^-6.8, about 0.00111. One more would give about
    // 0.00091, below the bound, so the rest change nothing.
    for (int i = 0; i < 120; ++i)
        scale = notch(-120);
    EXPECT_GE(scale, 0.001);
    EXPECT_LT(scale / std::exp(0.2), 0.001);
}

TEST(DrawingCanvasItems, ADimensionSlidesOnlyAlongItsOffsetAndAReturnedDragReportsNothing)
{
    ruvo::DrawingDocument drawing;
    drawing.curves.push_back(line({0, 0}, {1000, 0}, false, {}, QStringLiteral("board")));
    drawing.curves.push_back(line({0, 0}, {0, 600}, false, {}, QStringLiteral("board")));
    ruvo::DrawingDimension d;
    d.source = QStringLiteral("board");
    d.horizontal = true;
    d.p1 = {0, 0};
    d.p2 = {1000, 0};
    d.offset = 150;
    drawing.dimensions.push_back(d);

    Canvas canvas;
    // Shared by both renderings below, so the final count also shows that the second drag added no
    // report.
    std::vector<std::pair<QString, ruvo::DimensionPresentation>> reports;
    ruvo::DrawingWorkspace::renderDocument(
        &canvas.scene, &canvas.view, drawing,
        [&](const QString& key, const ruvo::DimensionPresentation& p) { reports.emplace_back(key, p); }, {});
    const QLineF dimensionLine = d.dimensionLine();
    // Drawing y points up and scene y points down, so y is negated before mapping to pixels.
    const auto pixel = [&](QPointF p) { return canvas.view.mapFromScene(QPointF(p.x(), -p.y())); };
    const QPoint grip = pixel(dimensionLine.pointAt(0.3));
    QGraphicsItem* under = canvas.view.itemAt(grip);
    ASSERT_NE(under, nullptr) << grip.x() << "," << grip.y();
    // The item under the pointer may be a child of the dimension; the key is stored on the
    // top-level item.
    ASSERT_EQ(under->topLevelItem()->data(ruvo::ItemDimensionKey).toString(), ruvo::dimensionKey(d));
    // Moves in five steps between press and release. Multiplying before dividing makes the last
    // step land exactly on the target.
    const auto drag = [&](QPoint from, QPoint to) {
        QTest::mousePress(canvas.view.viewport(), Qt::LeftButton, {}, from);
        for (int step = 1; step <= 5; ++step)
            QTest::mouseMove(canvas.view.viewport(), from + (to - from) * step / 5);
        QTest::mouseRelease(canvas.view.viewport(), Qt::LeftButton, {}, to);
    };

    // Diagonally: only the part along the offset moves the dimension.
    const QPointF motion(200, 100);
    // The projection of the motion onto the offset direction. For a unit direction of (0, 1), the
    // motion (200, 100) leaves (0, 100), and the offset goes from 150 to 250.
    const QPointF along = d.offsetDirection() * QPointF::dotProduct(motion, d.offsetDirection());
    drag(grip, pixel(dimensionLine.pointAt(0.3) + motion));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, ruvo::dimensionKey(d));
    // Mouse positions are whole pixels, each covering several drawing units at this zoom, so the
    // offset can only be matched within a tolerance.
    EXPECT_NEAR(reports[0].second.offset, d.offset + QPointF::dotProduct(motion, d.offsetDirection()), 8.0);
    EXPECT_EQ(reports[0].second.textHeight, d.textHeight);
    QGraphicsItem* moved = canvas.view.itemAt(pixel(dimensionLine.pointAt(0.3) + along));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->topLevelItem()->data(ruvo::ItemDimensionKey).toString(), ruvo::dimensionKey(d));

    // There and back again reports nothing.
    ruvo::DrawingWorkspace::renderDocument(
        &canvas.scene, &canvas.view, drawing,
        [&](const QString& key, const ruvo::DimensionPresentation& p) { reports.emplace_back(key, p); }, {});
    // Reuses the first grip, which relies on the new rendering putting the dimension back at the
    // offset that drawing still holds.
    QTest::mousePress(canvas.view.viewport(), Qt::LeftButton, {}, grip);
    QTest::mouseMove(canvas.view.viewport(), grip + QPoint(0, -40));
    QTest::mouseMove(canvas.view.viewport(), grip);
    QTest::mouseRelease(canvas.view.viewport(), Qt::LeftButton, {}, grip);
    EXPECT_EQ(reports.size(), 1u);
}
