// Drawing-point inference on boxes with a known camera: projection onto the
// work plane, axis inference from the anchor, the horizontal-line mode, the
// axis lock and Move's drag plane.
#include "tests/viewport/widget/widget_test_support.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_snap_state.h"
#include "viewport/widget/viewport_draw_state.h"

#include <cmath>
#include <stdexcept>

using namespace ruvo;

namespace {

class InferenceTest : public wt::ViewportTest {
protected:
    void SetUp() override
    {
        wt::ViewportTest::SetUp();
        if (HasFatalFailure())
            return;
        setObjects({wt::box("b", 0, 0, 0), wt::box("high", 200, -50, 300, 50, 50, 50)});
        corner();
        viewport->snapState->snapSettings.restoreDefaults();
    }

    void corner()
    {
        viewport->setStandardView(5);
        CameraPose pose = viewport->cameraPose();
        pose.target = {100, 0, 100};
        pose.distance = 1200;
        viewport->setCameraPose(pose);
    }

    void top()
    {
        viewport->setStandardView(0);
        CameraPose pose = viewport->cameraPose();
        pose.target = {0, 0, 0};
        pose.distance = 1200;
        viewport->setCameraPose(pose);
    }

    // The tool with an anchor, as after its first click.
    void start(int tool, const Vec3& anchor)
    {
        viewport->setTool(tool);
        viewport->previewState->firstPoint = anchor;
    }

    QPointF screen(const Vec3& p) { return viewport->projectToScreen(p); }
};

void expectPoint(const std::optional<Vec3>& actual, const Vec3& expected, double tolerance = 1e-9)
{
    ASSERT_TRUE(actual);
    EXPECT_NEAR(actual->x, expected.x, tolerance);
    EXPECT_NEAR(actual->y, expected.y, tolerance);
    EXPECT_NEAR(actual->z, expected.z, tolerance);
}

} // namespace

TEST_F(InferenceTest, LockedWorkPlaneProjectsPlanarToolsOnly)
{
    viewport->drawState->free3dDrawing = false;
    const QPointF topCorner = screen({100, 100, 100});
    start(2, {-200, -200, 0}); // Rectangle
    expectPoint(viewport->inferPoint(topCorner, true), {100, 100, 0});
    EXPECT_EQ(viewport->snapState->snapLabel, "Endpoint · 投影至工作平面");
    ASSERT_TRUE(viewport->snapState->currentSnapUnprojected);
    EXPECT_NEAR(viewport->snapState->currentSnapUnprojected->z, 100.0, 1e-9);

    start(1, {-200, -200, 0}); // Line keeps the real point
    expectPoint(viewport->inferPoint(topCorner, true), {100, 100, 100});
    EXPECT_EQ(viewport->snapState->snapLabel, "Endpoint");
    expectPoint(viewport->previewState->currentPoint, {100, 100, 100});
}

TEST_F(InferenceTest, AxisInferenceFromTheAnchor)
{
    const Vec3 anchor{-300, -300, 0};
    start(1, anchor);
    // Near the screen image of the X axis through the anchor, away from any geometry.
    const QPointF nearAxis = screen({-150, -300, 0}) + QPointF(0, 3);
    const auto point = viewport->inferPoint(nearAxis, true);
    ASSERT_TRUE(point);
    EXPECT_EQ(viewport->snapState->snapLabel, "Axis Inference · X");
    EXPECT_NEAR(point->y, -300.0, 1e-9);
    EXPECT_NEAR(point->z, 0.0, 1e-9);
    EXPECT_NEAR(point->x, -150.0, 5.0);
    EXPECT_TRUE(viewport->snapState->currentSnapObjectId.isEmpty());

    viewport->snapState->snapSettings.kinds["Axis Inference"] = false;
    viewport->snapState->snapSettings.kinds["Parallel"] = false; // the box's X edges would give the same line
    const auto free = viewport->inferPoint(nearAxis, true);
    ASSERT_TRUE(free);
    EXPECT_FALSE(viewport->snapState->snapLabel.startsWith("Axis Inference"))
        << viewport->snapState->snapLabel.toStdString();
    EXPECT_GT(std::abs(free->y + 300.0), 1e-3);
}

TEST_F(InferenceTest, HorizontalLinesAxisLockAndTheLookingAlongError)
{
    viewport->drawState->horizontalLineDrawing = true;
    start(1, {0, -200, 0});
    const auto level = viewport->inferPoint(screen({200, -50, 350}), true); // a corner 350 mm up
    expectPoint(level, {200, -50, 0});
    EXPECT_EQ(viewport->snapState->snapLabel, "Endpoint · 水平投影");
    ASSERT_TRUE(viewport->snapState->currentSnapUnprojected);
    EXPECT_NEAR(viewport->snapState->currentSnapUnprojected->z, 350.0, 1e-9);
    viewport->drawState->horizontalLineDrawing = false;

    // A locked axis keeps the point on the line through the anchor.
    viewport->snapState->axisLock = 1;
    const auto locked = viewport->inferPoint(screen({100, 100, 100}), true);
    ASSERT_TRUE(locked);
    EXPECT_NEAR(locked->y, -200.0, 1e-9);
    EXPECT_NEAR(locked->z, 0.0, 1e-9);
    EXPECT_EQ(viewport->snapState->snapLabel, "Axis constraint");

    top();
    viewport->snapState->axisLock = 3;
    try {
        viewport->inferPoint(screen({50, 50, 0}) + QPointF(30, 0), true);
        ADD_FAILURE() << "no error looking along the locked axis";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Orbit the view to see this axis");
    }
}

TEST_F(InferenceTest, MoveDragPlaneAndShift)
{
    viewport->selectObjects({"b"});
    start(9, {50, 50, 0});
    // Shift: no snap and no face; the point comes from the drag plane alone.
    viewport->inputState->heldModifiers = Qt::ShiftModifier;
    const QPointF onCorner = screen({100, 100, 100});
    const auto plain = viewport->inferPoint(onCorner, true);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(viewport->snapState->snapped);
    EXPECT_NEAR(plain->z, 0.0, 1e-6);
    viewport->inputState->heldModifiers = Qt::NoModifier;

    // Seen nearly edge-on, the drag plane turns to face the camera through the base point.
    viewport->setStandardView(1);
    CameraPose pose = viewport->cameraPose();
    pose.target = {50, 50, 0};
    pose.distance = 1200;
    viewport->setCameraPose(pose);
    viewport->inputState->heldModifiers = Qt::ShiftModifier;
    const auto facing = viewport->inferPoint(screen({50, 50, 0}) + QPointF(40, -30), true);
    viewport->inputState->heldModifiers = Qt::NoModifier;
    ASSERT_TRUE(facing);
    EXPECT_NEAR(dot(*facing - Vec3{50, 50, 0}, viewport->viewDirection()), 0.0, 1e-3);
    EXPECT_GT(facing->z, 1.0);
}

