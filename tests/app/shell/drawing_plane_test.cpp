// The plane a drawing tool's first click picks, and the face that Draw on
// Surface takes, chosen by clicks in the view of the main window.
#include "tests/app/shell/shown_window_support.h"
#include "tests/viewport/widget/widget_test_support.h"

#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_snap_state.h"
#include "viewport/widget/viewport_tool_state.h"

#include <QAction>

#include <cmath>

namespace {

using ruvo::Vec3;

class DrawingPlaneTest : public shell_test::ShownWindowTest {
protected:
    // The box "b" at the origin and the box "in" inside the closed group "g".
    ruvo::MainWindow& scene()
    {
        std::vector<ruvo::Entity> objects = groupedBox(QStringLiteral("g"), QStringLiteral("in"), 400);
        objects.insert(objects.begin(), wt::box(QStringLiteral("b"), 0, 0, 0));
        ruvo::MainWindow& main = shown(objects);
        look(*main.viewport, 5, {250, 50, 50}, 1400);
        return main;
    }
    static void hover(ruvo::Viewport& view, QPointF at) { mouse(view, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton); }
};

TEST_F(DrawingPlaneTest, TheFirstClickOnAFaceDrawsInItsPlane)
{
    ruvo::MainWindow& main = scene();
    ruvo::Viewport& view = *main.viewport;
    const struct {
        const char* tool;
        Vec3 press;
        QString face; // the face's object, empty for the work plane
    } cases[] = {
        {"tool_1", {50, 50, 100}, QStringLiteral("b")},
        {"tool_2", {50, 50, 100}, QStringLiteral("b")},
        {"tool_1", {450, 50, 100}, QString()}, // inside a closed group
        {"tool_28", {450, 50, 100}, QStringLiteral("in")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + std::to_string(c.press.x));
        command(main, c.tool);
        click(view, view.projectToScreen(c.press));
        ASSERT_TRUE(view.previewState->firstPoint.has_value()) << view.toolState->toolMessage.toStdString();
        ASSERT_TRUE(view.snapState->drawingFaceFrame.has_value());
        EXPECT_EQ(view.snapState->drawingPlaneFace.id, c.face);
        EXPECT_NEAR(view.snapState->drawingFaceFrame->origin.z, 100.0, 1e-6);
        if (!c.face.isEmpty()) {
            EXPECT_NEAR(std::abs(view.snapState->drawingFaceFrame->normal.z), 1.0, 1e-9);
            // Off the box, the cursor still finds points in the plane of its top.
            hover(view, view.projectToScreen(c.press + Vec3{0, -250, 0}));
            ASSERT_TRUE(view.previewState->currentPoint.has_value());
            EXPECT_NEAR(view.previewState->currentPoint->z, 100.0, 1e-6);
        }
        key(view, Qt::Key_Escape);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(DrawingPlaneTest, DrawOnSurfaceTakesOnlyAFaceUnderTheCursor)
{
    ruvo::MainWindow& main = shown({wt::box(QStringLiteral("b"), 0, 0, 0)});
    ruvo::Viewport& view = *main.viewport;
    look(view, 0, {50, 50, 50}, 600);
    auto* mode = main.findChild<QAction*>(QStringLiteral("surfaceDrawingMode"));
    ASSERT_TRUE(mode);
    mode->trigger();
    ASSERT_TRUE(view.surfaceDrawingActive());

    // Beside the edge of the top, within reach of the edge but over no face.
    const QPointF edge = view.projectToScreen({50, 0, 100});
    const QPointF outward = edge - view.projectToScreen({50, 50, 100});
    const QPointF beside = edge + outward / std::hypot(outward.x(), outward.y()) * 4.0;
    click(view, beside);
    EXPECT_EQ(view.toolState->toolMessage, QStringLiteral("請點要畫圖嘅曲面 / Click the surface to draw on"));
    EXPECT_FALSE(view.surfaceDrawingPicked());

    click(view, view.projectToScreen({50, 50, 100}));
    EXPECT_TRUE(view.surfaceDrawingPicked()) << view.toolState->toolMessage.toStdString();
}

} // namespace
