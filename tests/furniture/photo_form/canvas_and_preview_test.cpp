// The section canvas driven by the mouse on the widget, and the preview's
// software picture of a mesh.
#include "form_fixtures.h"

#include "furniture/photo_form/form_preview.h"
#include "furniture/photo_form/photo_form_mesh.h"
#include "furniture/photo_form/section_canvas.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWheelEvent>

namespace {

using ruvo::SectionCanvas;

// A 400 × 300 canvas showing a 400 × 300 photo at one widget pixel per image pixel.
struct Canvas {
    SectionCanvas canvas{true};
    // Counts calls of the canvas's changed callback.
    int changes = 0;

    Canvas()
    {
        // Widget and photo have the same size, so the view scale is 1 and mouse positions in the
        // tests can be read directly as image pixels.
        canvas.resize(400, 300);
        // The callback holds this, so a Canvas has to stay where it was built.
        canvas.changed = [this] { ++changes; };
        QImage photo(400, 300, QImage::Format_RGB32);
        photo.fill(Qt::gray);
        canvas.setImage(photo);
    }

    // Sends the whole gesture, including a move before the release, so code that follows the
    // pointer during a drag runs too.
    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(&canvas, Qt::LeftButton, {}, from);
        QTest::mouseMove(&canvas, to);
        QTest::mouseRelease(&canvas, Qt::LeftButton, {}, to);
    }

    void click(QPoint at) { QTest::mouseClick(&canvas, Qt::LeftButton, {}, at); }
};

void wheel(QWidget& widget, QPoint at, int delta)
{
    // The turn is given as an angle in y, with no pixel distance; 120 is one notch of an ordinary
    // wheel. sendEvent delivers it before returning, so the result can be checked at once.
    QWheelEvent event(at, widget.mapToGlobal(at), {}, {0, delta}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &event);
}

TEST(SectionCanvas, WidthsAreDraggedTipsClickedAndEndsPicked)
{
    Canvas c;
    EXPECT_EQ(c.canvas.anchor, QPointF(200, 150));
    EXPECT_DOUBLE_EQ(c.canvas.viewScale(), 1.0);
    c.click({200, 250});
    EXPECT_FALSE(c.canvas.tipSet) << "no tip before two widths";
    c.drag({150, 100}, {250, 100});
    // Drawn from right to left, yet stored with its start at x = 150 like the width before it.
    // Otherwise the outline between the two would cross over.
    c.drag({250, 140}, {150, 140}); // from the other side
    ASSERT_EQ(c.canvas.sections.size(), 2u);
    EXPECT_EQ(c.canvas.sections[1].start, QPointF(150, 140)) << "ends ordered against the previous width";
    EXPECT_EQ(c.canvas.selectedSection, 1);
    c.drag({200, 200}, {201, 200}); // one pixel is a click
    ASSERT_EQ(c.canvas.sections.size(), 2u);
    EXPECT_TRUE(c.canvas.tipSet);
    EXPECT_EQ(c.canvas.tip, QPointF(201, 200));
    // The offset from the end at (150, 100) is 3 across and 4 down, a distance of 5, so this
    // selects that width and does not move the tip.
    c.click({153, 104}); // within 7 pixels of the first width's start
    EXPECT_EQ(c.canvas.selectedSection, 0);
    EXPECT_EQ(c.canvas.sections.size(), 2u);
    // Pressing on an existing end moves that end; the number of widths stays the same.
    c.drag({150, 100}, {140, 90}); // drags that end
    EXPECT_EQ(c.canvas.sections[0].start, QPointF(140, 90));
    c.drag({150, 180}, {250, 180});
    EXPECT_EQ(c.canvas.sections.size(), 3u);
    EXPECT_FALSE(c.canvas.tipSet) << "a new width removes the tip";
    EXPECT_GT(c.changes, 0);
}

TEST(SectionCanvas, NothingHappensWithoutAPhotoAndLimitsHold)
{
    SectionCanvas empty(true);
    empty.resize(400, 300);
    QTest::mousePress(&empty, Qt::LeftButton, {}, {100, 100});
    QTest::mouseRelease(&empty, Qt::LeftButton, {}, {200, 100});
    wheel(empty, {200, 150}, 120);
    EXPECT_TRUE(empty.sections.empty());
    EXPECT_DOUBLE_EQ(empty.zoom, 1.0);

    Canvas c;
    // Fills the list to its limit directly. The ends lie near (10, 10) and (20, 10), far from the
    // drag below, so that drag could do nothing but draw a new width.
    c.canvas.sections.assign(256, ruvo::FormSection{{10, 10}, {20, 10}, 0, 1});
    c.drag({100, 200}, {200, 200});
    c.click({100, 250});
    EXPECT_EQ(c.canvas.sections.size(), 256u);
    EXPECT_FALSE(c.canvas.tipSet) << "no drawing begins, so no tip either";

    c.canvas.reliefMode = true;
    c.canvas.reliefs.assign(64, ruvo::FormRelief{{10, 10}, 5, 5, 2});
    c.click({300, 250});
    EXPECT_EQ(c.canvas.reliefs.size(), 64u);

    // Taken before zooming, to be compared with the image point under the same widget position
    // afterwards.
    const QPointF under = c.canvas.toImage({100, 80});
    // More notches than needed, so the zoom runs into its upper limit and can be compared exactly.
    // The way down takes 80 because it starts at 64 and must pass 1 to reach 0.25.
    for (int i = 0; i < 40; ++i)
        wheel(c.canvas, {100, 80}, 120);
    EXPECT_DOUBLE_EQ(c.canvas.zoom, 64.0);
    EXPECT_NEAR(c.canvas.toImage({100, 80}).x(), under.x(), 1e-9) << "the point under the pointer stays";
    for (int i = 0; i < 80; ++i)
        wheel(c.canvas, {100, 80}, -120);
    EXPECT_DOUBLE_EQ(c.canvas.zoom, 0.25);
}

TEST(SectionCanvas, ReliefsAreSizedFromTheirCentreAndMovedByIt)
{
    Canvas c;
    c.canvas.reliefMode = true;
    // New reliefs take their height from this field; a negative value must be kept as it is.
    c.canvas.reliefHeight = -3;
    c.drag({200, 150}, {230, 160});
    ASSERT_EQ(c.canvas.reliefs.size(), 1u);
    EXPECT_EQ(c.canvas.reliefs[0].centre, QPointF(200, 150));
    // The radii are the drag's distances along each axis: 230 − 200 = 30 and 160 − 150 = 10.
    EXPECT_DOUBLE_EQ(c.canvas.reliefs[0].radiusX, 30);
    EXPECT_DOUBLE_EQ(c.canvas.reliefs[0].radiusY, 10);
    EXPECT_DOUBLE_EQ(c.canvas.reliefs[0].height, -3);
    // The press is about 2 pixels off the centre, which still grabs it. The centre then lands on
    // the pointer itself, at (120, 90) and not at (118, 89).
    c.drag({202, 151}, {120, 90});
    ASSERT_EQ(c.canvas.reliefs.size(), 1u);
    EXPECT_EQ(c.canvas.reliefs[0].centre, QPointF(120, 90));
}

TEST(FormPreview, DrawsTheFacesTowardsTheViewerOnly)
{
    ruvo::FormPreview preview;
    preview.resize(160, 120);
    // With no mesh set, the centre pixel has the background colour that the later checks compare
    // against.
    EXPECT_EQ(preview.render({160, 120}, 1).pixel(80, 60), QColor(QStringLiteral("#242B32")).rgb());
    preview.yaw = 0;
    preview.pitch = 0;
    preview.frame = form_test::frontFrame();
    ruvo::PolygonMesh sheet;
    sheet.vertices = {{-50, 0, -50}, {50, 0, -50}, {0, 0, 50}};
    // This order gives a normal along −Y, towards the eye of the front frame. Swapping two corners
    // below turns the same triangle away.
    sheet.triangles = {{0, 1, 2}};
    preview.setMesh(sheet);
    const QRgb facing = preview.render({160, 120}, 1).pixel(80, 60);
    EXPECT_NE(facing, QColor(QStringLiteral("#242B32")).rgb());
    EXPECT_GT(qRed(facing), qBlue(facing)) << "shaded part colour";
    sheet.triangles = {{0, 2, 1}};
    preview.setMesh(sheet);
    EXPECT_EQ(preview.render({160, 120}, 1).pixel(80, 60), QColor(QStringLiteral("#242B32")).rgb())
        << "seen from behind";
}

TEST(FormPreview, DraggingOrbitsWithinItsPitchAndADoubleClickResetsTheView)
{
    ruvo::FormPreview preview;
    preview.resize(160, 120);
    QTest::mousePress(&preview, Qt::LeftButton, {}, {80, 60});
    // Built by hand so that the event states the left button as held during the move.
    QMouseEvent move(QEvent::MouseMove, QPointF(90, 260), preview.mapToGlobal(QPointF(90, 260)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(&preview, &move);
    // Ten pixels to the right add 0.12 to the starting yaw of −0.4.
    EXPECT_NEAR(preview.yaw, -0.4 + 0.12, 1e-12);
    EXPECT_DOUBLE_EQ(preview.pitch, 1.5) << "200 pixels down would pass the limit";
    for (int i = 0; i < 30; ++i)
        wheel(preview, {40, 30}, 120);
    EXPECT_DOUBLE_EQ(preview.zoom, 32.0);
    // The wheel was turned away from the centre, so the reset has to restore the pan as well as
    // the zoom and the angles.
    QTest::mouseDClick(&preview, Qt::LeftButton, {}, {80, 60});
    EXPECT_DOUBLE_EQ(preview.yaw, -0.4);
    EXPECT_DOUBLE_EQ(preview.pitch, 0.16);
    EXPECT_DOUBLE_EQ(preview.zoom, 1.0);
    EXPECT_EQ(preview.pan, QPointF());
}

} // namespace
