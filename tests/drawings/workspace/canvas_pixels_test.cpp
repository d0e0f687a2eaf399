// What the canvas puts on screen: a plan of two boxes drawn where the model
// has them, read back from the canvas's own pixels.
#include "workspace_support.h"

#include <QImage>

using namespace workspace_test;

namespace {

// Whether a pixel within `reach` of p differs clearly from the paper colour.
bool inkNear(const QImage& image, QPoint p, int reach)
{
    const QColor paper(QStringLiteral("#f5f3ed"));
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            const QPoint q = p + QPoint(dx, dy);
            if (!image.rect().contains(q))
                continue;
            const QColor c = image.pixelColor(q);
            if (std::abs(c.red() - paper.red()) + std::abs(c.green() - paper.green()) + std::abs(c.blue() - paper.blue()) > 60)
                return true;
        }
    return false;
}

} // namespace

TEST_F(WorkspaceTest, ThePlanOutlineIsDrawnWhereTheModelIs)
{
    ruvo::DrawingWorkspace& tab = open({box("Table", 1000, 500, 700), box("Stool", 200, 200, 450, {1500, 100, 0})});
    tab.createView(ruvo::DrawingTop, {});
    ASSERT_TRUE(tab.currentDocument);
    QApplication::processEvents();
    const QImage image = tab.canvas->viewport()->grab().toImage();
    const auto pixel = [&](double x, double y) { return tab.canvas->mapFromScene(QPointF(x, -y)); };

    struct Spot {
        double x, y;
        bool ink;
        const char* what;
    };
    const Spot spots[] = {
        {0, 250, true, "table, left edge"},       {1000, 250, true, "table, right edge"},
        {500, 0, true, "table, front edge"},      {500, 500, true, "table, back edge"},
        {1500, 200, true, "stool, left edge"},    {1700, 200, true, "stool, right edge"},
        {1600, 100, true, "stool, front edge"},   {1600, 300, true, "stool, back edge"},
        {250, 150, false, "inside the table"},    {750, 350, false, "inside the table"},
        {1250, 250, false, "between the two"},    {1600, 200, false, "inside the stool"},
        {500, -100, false, "in front of the table"}, {500, 600, false, "behind the table"},
    };
    for (const Spot& s : spots) {
        const QPoint p = pixel(s.x, s.y);
        ASSERT_TRUE(image.rect().contains(p)) << s.what << " at " << p.x() << "," << p.y() << " of " << image.width() << "x" << image.height();
        EXPECT_EQ(inkNear(image, p, s.ink ? 2 : 6), s.ink) << s.what << " at " << p.x() << "," << p.y();
    }
    // The whole plan fits the canvas: its 1700 mm span is at least half the width.
    EXPECT_GT(pixel(1700, 0).x() - pixel(0, 0).x(), image.width() / 2);
}
