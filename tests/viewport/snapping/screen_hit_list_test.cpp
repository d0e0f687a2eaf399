// Gizmo handle hit test and painting on hand-made screen handles.
#include "viewport/snapping/screen_hit_list.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace ruvo;

namespace {

ScreenHitItem handle(int kind, int axis, QPolygonF shape, Vec3 anchor = {})
{
    ScreenHitItem item;
    item.kind = kind;
    item.axis = axis;
    item.shape = std::move(shape);
    item.anchor = anchor;
    item.handle.kind = static_cast<GizmoHandleKind>(kind);
    item.handle.axis = axis;
    return item;
}

// A horizontal arrow along y = 0 from x = 0 to x = 100.
ScreenHitItem arrow() { return handle(0, 0, QPolygonF({QPointF(0, 0), QPointF(100, 0)})); }

} // namespace

TEST(ScreenHitListTest, NearestHandleFollowsReachAndRank)
{
    EXPECT_FALSE(ScreenHitList{}.nearest({0, 0}));

    struct Case {
        const char* name;
        std::vector<ScreenHitItem> items;
        QPointF point;
        int expectedKind; // -1: nothing
    };
    const std::vector<Case> cases{
        {"grip reaches 14 px", {arrow(), handle(3, 1, QPolygonF({QPointF(50, 21)}))}, {50, 10}, 3},
        {"arrow reaches only 9 px", {arrow()}, {50, 10}, -1},
        {"grip wins within half a pixel", {arrow(), handle(4, 1, QPolygonF({QPointF(50, 6.4)}))}, {50, 3}, 4},
        {"nearer arrow beyond half a pixel", {arrow(), handle(4, 1, QPolygonF({QPointF(50, 6.6)}))}, {50, 3}, 0},
        {"grip 3 before grip 5 before grip 4",
         {handle(4, 0, QPolygonF({QPointF(5, 0)})), handle(5, 0, QPolygonF({QPointF(-5, 0)})),
          handle(3, 0, QPolygonF({QPointF(0, 5.2)}))},
         {0, 0}, 3},
        {"inside a plane patch", {handle(1, 2, QPolygonF({QPointF(0, 0), QPointF(20, 0), QPointF(20, 20), QPointF(0, 20)}))},
         {10, 10}, 1},
        {"outside a plane patch", {handle(1, 2, QPolygonF({QPointF(0, 0), QPointF(20, 0), QPointF(20, 20), QPointF(0, 20)}))},
         {25, 10}, -1},
        {"zero-length segment measured to its point", {handle(2, 0, QPolygonF({QPointF(3, 4), QPointF(3, 4)}))}, {0, 0}, 2},
    };
    for (const Case& c : cases) {
        const auto hit = ScreenHitList{c.items}.nearest(c.point);
        if (c.expectedKind < 0) {
            EXPECT_FALSE(hit) << c.name;
        } else {
            ASSERT_TRUE(hit) << c.name;
            EXPECT_EQ(hit->kind, c.expectedKind) << c.name;
            EXPECT_EQ(static_cast<int>(hit->handle.kind), c.expectedKind) << c.name; // the drag data rides along
        }
    }
    // Equal rank within half a pixel: the earlier handle stays.
    ScreenHitList two{{handle(0, 0, QPolygonF({QPointF(0, 0), QPointF(0, 50)})),
                       handle(0, 1, QPolygonF({QPointF(4.4, 0), QPointF(4.4, 50)}))}};
    EXPECT_EQ(two.nearest({2, 10})->axis, 0);
}

TEST(ScreenHitListTest, PaintColoursHoverAndArrowheads)
{
    QImage image(120, 60, QImage::Format_ARGB32);
    image.fill(Qt::black);
    const ScreenHitList list{{handle(3, 1, QPolygonF({QPointF(20, 30)}), {1, 0, 0}),
                              handle(3, 1, QPolygonF({QPointF(60, 30)}), {2, 0, 0}),
                              handle(5, 0, QPolygonF({QPointF(100, 30)})),
                              handle(0, 2, QPolygonF({QPointF(10, 55), QPointF(10.5, 55)}))}};
    {
        QPainter painter(&image);
        // The same kind and axis, but only the handle at the hovered anchor turns white.
        list.paint(painter, list.items[1]);
    }
    EXPECT_EQ(image.pixelColor(20, 30), QColor(QStringLiteral("#64D993")));
    EXPECT_EQ(image.pixelColor(60, 30), QColor(QStringLiteral("#FFFFFF")));
    EXPECT_EQ(image.pixelColor(100, 30), QColor(QStringLiteral("#F5D886")));
    // The grip is 14 px wide with a dark border.
    EXPECT_TRUE(image.pixelColor(26, 30) == QColor(QStringLiteral("#20252B"))
                || image.pixelColor(27, 30) == QColor(QStringLiteral("#20252B")));
    EXPECT_EQ(image.pixelColor(30, 30), QColor(Qt::black));
    // An arrow shorter than a pixel gets no head: nothing 6 px back along it.
    EXPECT_EQ(image.pixelColor(4, 53), QColor(Qt::black));
}
