/*
 * Tests the overlay that lets a user pick a walking start in the viewport. Presses and keys are
 * sent straight to the picker, which reports through a callback once: a start when picking
 * succeeds, nothing when it is cancelled. The fixture counts those calls and keeps the last
 * result. Clicks are given as world points and projected through the camera, so the pose set in
 * SetUp decides what they hit.
 */
#include "../widget/widget_test_support.h"
#include "viewport/widget/viewport_camera_state.h"

#include "viewport/widget/walk_start_picker.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

namespace {

using ruvo::Vec3;
using ruvo::Viewport;
using ruvo::WalkStartPicker;

class WalkStartPickerTest : public wt::ViewportTest {
protected:
    void SetUp() override
    {
        wt::ViewportTest::SetUp();
        setObjects({wt::box("floor", -4000, -4000, -20, 8000, 8000, 20),
                    wt::box("cupboard", 1000, -300, 0, 600, 600, 2000)});
        ruvo::CameraPose pose = viewport->cameraPose();
        pose.target = {0, 0, 0};
        pose.distance = 6000;
        pose.yaw = 0;
        pose.pitch = 60;
        pose.perspective = true;
        pose.fieldOfView = 50;
        // The pose is set before any click, because click projects its world point through the
        // current camera.
        viewport->setCameraPose(pose);
        picker = new WalkStartPicker(viewport.get(), true, [this](const auto& result) {
            ++calls;
            picked = result;
        });
    }

    // The viewport's screen position can serve as the picker's local one because the overlay
    // covers the viewport exactly. Only a press is sent, so the picker has to act without a
    // release.
    void click(const Vec3& world, Qt::MouseButton button = Qt::LeftButton)
    {
        const QPointF at = viewport->projectToScreen(world);
        QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), button, button, Qt::NoModifier);
        QCoreApplication::sendEvent(picker, &press);
    }

    void key(int code)
    {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
        QCoreApplication::sendEvent(picker, &press);
    }

    // Turns null when the picker is destroyed, which lets a test see that it removed itself.
    QPointer<WalkStartPicker> picker;
    int calls = 0;
    std::optional<Viewport::WalkStart> picked;
};

TEST_F(WalkStartPickerTest, TwoClicksGiveTheStartAndTheHeadingTowardsTheSecond)
{
    EXPECT_EQ(picker->objectName(), "walkStartPicker");
    EXPECT_EQ(picker->geometry(), viewport->rect());
    key(Qt::Key_Return);
    EXPECT_EQ(calls, 0) << "Enter in the first step does nothing";

    click({0, 0, 0});
    ASSERT_TRUE(picker->start);
    EXPECT_NEAR(picker->start->z, 0, 1e-2);
    EXPECT_TRUE(picker->hint.isEmpty());

    // On the start itself the picker asks for a point farther away.
    click(*picker->start);
    EXPECT_EQ(picker->hint, "Click farther away or press Enter to keep the heading");
    EXPECT_EQ(calls, 0);

    // Forward is (-sin yaw, cos yaw), so the direction (-1, 0) from the start to this point gives
    // a heading of 90.
    click({-1000, 0, 0});
    ASSERT_EQ(calls, 1);
    ASSERT_TRUE(picked);
    EXPECT_NEAR(picked->x, 0, 5);
    EXPECT_NEAR(picked->y, 0, 5);
    EXPECT_NEAR(picked->heading, 90, 0.5) << "facing -X";
    // Deferred deletion waits for an event loop; sending those events here lets the picker go
    // within the test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(picker.isNull());
}

TEST_F(WalkStartPickerTest, RefusedFloorsHintAndEnterKeepsTheHeading)
{
    // Inside the cupboard's footprint the top is 2 m up; its front face is no floor.
    click({1300, -300, 1000});
    EXPECT_FALSE(picker->start);
    EXPECT_EQ(picker->hint, "Pick a clear floor with room to stand");

    click({0, 500, 0});
    ASSERT_TRUE(picker->start);
    EXPECT_TRUE(picker->hint.isEmpty()) << "the next click clears the hint";
    // Changed after the start was picked, so the heading has to be read when Enter arrives.
    viewport->cameraState->cameraYaw = 33;
    key(Qt::Key_Enter);
    ASSERT_EQ(calls, 1);
    ASSERT_TRUE(picked);
    EXPECT_DOUBLE_EQ(picked->heading, 33);
}

TEST_F(WalkStartPickerTest, EscapeRightClickAndHidingCancel)
{
    viewport->resize(500, 400);
    // Delivers pending events, so the overlay can take the new size before it is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(picker->geometry(), viewport->rect()) << "the overlay follows the viewport";
    key(Qt::Key_Escape);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(picked);

    const struct { const char* what; std::function<void()> cancel; } cases[] = {
        {"right click", [this] { click({0, 0, 0}, Qt::RightButton); }},
        {"hidden viewport", [this] { viewport->hide(); }},
    };
    for (const auto& c : cases) {
        viewport->show();
        calls = 0;
        // Preset to a value, so the case passes only if cancelling really hands over an empty
        // result.
        picked = Viewport::WalkStart{};
        picker = new WalkStartPicker(viewport.get(), false, [this](const auto& result) {
            ++calls;
            picked = result;
        });
        c.cancel();
        EXPECT_EQ(calls, 1) << c.what;
        EXPECT_FALSE(picked) << c.what;
    }
}

TEST_F(WalkStartPickerTest, TheSavedStartIsShownWhilePickingTheFloor)
{
    viewport->storeWalkStart(Viewport::WalkStart{100, 200, 0, 0});
    // Lives on the stack and goes before its parent viewport does. The callback is empty, so this
    // picker must not be brought to a result.
    WalkStartPicker second(viewport.get(), false, {});
    ASSERT_TRUE(second.savedStart);
    EXPECT_EQ(*second.savedStart, (Vec3{100, 200, 0}));
    EXPECT_FALSE(second.start);
    EXPECT_FALSE(picker->savedStart) << "made before the start was stored";
}

} // namespace
