/*
 * Drives the viewport's walk mode with synthetic key and mouse events and checks where the eye
 * ends up. Each scene is built from boxes, walk mode is switched on over the camera target, and
 * time is fed in by hand through walkTickBy, so distances follow exactly from speed and
 * milliseconds. Expected positions are world coordinates, with the eye 1600 above the feet. Apart
 * from the eye, the tests watch the camera state, the last message, the held keys and the walk
 * timers.
 */
#include "tests/viewport/widget/viewport_input_support.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_display_state.h"
#include "viewport/widget/viewport_walk_state.h"

#include <cmath>

namespace {

using ruvo::Vec3;
using wt::box;

// A floor slab with its top at z = 0, level with the walk floor. The walker
// enters at the origin facing +x.
class WalkMotionTest : public wt::ViewportInput<wt::CountedViewportTest> {
protected:
    // Adds the floor to the given obstacles and puts the camera target at the origin before
    // switching walk mode on, because the walker is placed from that target. The ASSERT only
    // returns from this helper: after a failed entry the calling test still runs on.
    void enter(std::vector<ruvo::Entity> more = {})
    {
        more.push_back(box("floor", -6000, -6000, -20, 12000, 12000, 20));
        setObjects(std::move(more));
        viewport->cameraState->cameraTarget = {0, 0, 0};
        viewport->cameraState->cameraYaw = -90; // forward is (-sin yaw, cos yaw) = +x
        viewport->setWalkMode(true);
        ASSERT_TRUE(viewport->walkState->walkMode) << lastMessage.toStdString();
    }

    // Holds the keys down and lets `ms` pass in ticks of at most 40 ms.
    void hold(std::initializer_list<int> keys, double ms, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Keys go down in list order, so Shift is already held when W arrives in the running case.
        for (const int code : keys) {
            QKeyEvent press(QEvent::KeyPress, code, modifiers);
            QApplication::sendEvent(viewport.get(), &press);
        }
        // The stop comes after the presses, so that a timer started by one of them is stopped too
        // and no extra tick can add distance.
        viewport->walkState->walkStepTimer.stop(); // ticks come from the test, not the clock
        // The last tick takes what is left: 1000 ms makes 25 ticks of 40, while 500 ms makes 12
        // ticks of 40 and one of 20, 13 in all. The step counts expected in the tests rest on this
        // split.
        for (; ms > 0; ms -= 40)
            viewport->walkTickBy(std::min(ms, 40.0));
        for (const int code : keys) {
            // Releases carry no modifier, even when the presses had Shift, so a run has to end
            // here.
            QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier);
            QApplication::sendEvent(viewport.get(), &release);
        }
    }

    Vec3 eye() const { return viewport->orbitEye(); }
    // The counter sits in a shared log instance and keeps its total across cases, so only the
    // difference between two readings means something.
    double steps() const
    {
        return ruvo::PerformanceLog::instance().countersSnapshot().value(QStringLiteral("walk_camera_steps"));
    }
};

// Compares the pose taken before entering with the one after Escape, then tries an entry that has
// to fail. In both parts the orbit target must come out unchanged.
TEST_F(WalkMotionTest, EnteringStandsTheEyeOnTheGroundOrRefusesAndLeavingRestoresTheOrbitCamera)
{
    // The feet start on the walk floor, inside a low platform, and settle on its top.
    setObjects({box("floor", -6000, -6000, -20, 12000, 12000, 20), box("platform", -500, -500, 0, 1000, 1000, 150)});
    lookTop({0, 0, 0}, 3000);
    const ruvo::CameraPose orbit = viewport->cameraPose();
    // Taken before entering, since walking forces perspective on and leaving has to bring the
    // former projection back.
    const bool orthographic = !viewport->cameraState->perspective;
    viewport->setWalkMode(true);
    ASSERT_TRUE(viewport->walkState->walkMode) << lastMessage.toStdString();
    EXPECT_NEAR(eye().z, 150 + 1600, 0.01) << "the eye stands on what is under it";
    EXPECT_NEAR(viewport->cameraState->cameraPitch, 0, 1e-6);
    EXPECT_TRUE(viewport->cameraState->perspective);

    key(Qt::Key_Escape);
    EXPECT_FALSE(viewport->walkState->walkMode);
    EXPECT_EQ(viewport->cameraPose().target, orbit.target);
    EXPECT_EQ(viewport->cameraPose().distance, orbit.distance);
    EXPECT_EQ(viewport->cameraPose().pitch, orbit.pitch);
    EXPECT_EQ(!viewport->cameraState->perspective, orthographic);

    // Shut in a solid block: no place to stand within reach.
    setObjects({box("block", -6000, -6000, -100, 12000, 12000, 4000)});
    // The block reaches from z = -100 to 3900, so feet at 0 and an eye at 1600 would both be
    // inside solid material. The refusal must leave walk mode off and the camera where it was.
    viewport->setWalkMode(true);
    EXPECT_FALSE(viewport->walkState->walkMode);
    EXPECT_EQ(lastMessage, QStringLiteral("附近沒有可站立位置。請將畫面中心移到空地，或使用自由漫遊。"));
    EXPECT_EQ(viewport->cameraPose().target, orbit.target);
}

// Runs a table of key combinations on one walk without entering again. Each case measures from its
// own starting eye position, and the drift adds up to roughly (2770, -2050), well inside the
// slab's 6000 on each side. A new case has to keep the walker on the slab too.
TEST_F(WalkMotionTest, HeldKeysMoveAtTheWalkingSpeedInAnyDirection)
{
    enter();
    const double s = viewport->walkState->walkSpeed;
    ASSERT_EQ(s, 1200);
    // Two keys share the speed instead of adding up: 1200 * sqrt(0.5) is about 848.5 on each axis,
    // which is 1200 along the diagonal.
    const double diagonal = s * std::sqrt(0.5);
    const struct {
        const char* what;
        std::initializer_list<int> keys;
        double ms;
        Qt::KeyboardModifiers modifiers;
        Vec3 moved;
        // Number of camera steps the log must gain. Cancelling keys and the ignored PageUp expect
        // 0, so a tick without movement must not count as a step.
        double ticks;
    } cases[] = {
        {"W for a second", {Qt::Key_W}, 1000, Qt::NoModifier, {s, 0, 0}, 25},
        {"Up arrow", {Qt::Key_Up}, 500, Qt::NoModifier, {s / 2, 0, 0}, 13},
        {"S backwards", {Qt::Key_S}, 500, Qt::NoModifier, {-s / 2, 0, 0}, 13},
        {"D to the right", {Qt::Key_D}, 1000, Qt::NoModifier, {0, -s, 0}, 25},
        {"W and D diagonally", {Qt::Key_W, Qt::Key_D}, 1000, Qt::NoModifier, {diagonal, -diagonal, 0}, 25},
        {"W and S cancel", {Qt::Key_W, Qt::Key_S}, 1000, Qt::NoModifier, {0, 0, 0}, 0},
        {"Shift runs", {Qt::Key_Shift, Qt::Key_W}, 200, Qt::ShiftModifier, {3 * s * 0.2, 0, 0}, 5},
        {"PageUp ignored with collision", {Qt::Key_PageUp}, 400, Qt::NoModifier, {0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        const Vec3 before = eye();
        const double stepsBefore = steps();
        hold(c.keys, c.ms, c.modifiers);
        const Vec3 moved = eye() - before;
        EXPECT_NEAR(moved.x, c.moved.x, 0.05) << c.what;
        EXPECT_NEAR(moved.y, c.moved.y, 0.05) << c.what;
        EXPECT_NEAR(moved.z, c.moved.z, 0.05) << c.what;
        EXPECT_EQ(steps() - stepsBefore, c.ticks) << c.what;
        // Checked after the release, so running must not outlast the Shift key.
        EXPECT_FALSE(viewport->walkState->walkRun) << c.what;
    }

    // A stalled tick moves 50 ms worth, never more.
    const Vec3 before = eye();
    // Sent by hand because hold would cut the time into ticks of 40 ms and never reach the limit.
    // No release follows, which leaves W held for the focus check below.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_W, Qt::NoModifier);
    QApplication::sendEvent(viewport.get(), &press);
    viewport->walkTickBy(200);
    // 200 ms at 1200 per second would be 240; the limit of 50 ms makes it 60.
    EXPECT_NEAR((eye() - before).x, s * 0.05, 0.05);

    // Without focus the next tick lets go of the keys.
    viewport->clearFocus();
    ASSERT_FALSE(viewport->hasFocus());
    viewport->walkTick();
    EXPECT_TRUE(viewport->walkState->walkKeys.isEmpty());
    EXPECT_FALSE(viewport->walkState->walkStepTimer.isActive());
}

// Walks 2000 towards an obstacle whose face is at x = 1000. With a step height of 220 the 150 step
// is climbed, so the full way is covered with the feet at 150. The 300 step stops the walker like
// a wall, 168.5 before the face at x = 831.5.
TEST_F(WalkMotionTest, WallsStopTheWalkerAndStepsAreClimbedUpToTheStepHeight)
{
    viewport->setWalkStepHeight(220);
    const struct {
        const char* what;
        ruvo::Entity obstacle;
        double stopX, feetZ;
    } cases[] = {
        {"a wall", box("wall", 1000, -2000, 0, 100, 4000, 2500), 1000 - 168 - 0.5, 0},
        {"a 150 mm step", box("step", 1000, -2000, 0, 3000, 4000, 150), 2000, 150},
        {"a 300 mm step", box("step", 1000, -2000, 0, 3000, 4000, 300), 1000 - 168 - 0.5, 0},
    };
    for (const auto& c : cases) {
        // Leaving first makes enter switch walk mode on anew, so each case starts at the origin
        // instead of where the last one stopped.
        viewport->setWalkMode(false);
        enter({c.obstacle});
        // Milliseconds needed for 2000 units: at 1200 per second about 1667 ms, that is 41 full
        // ticks and a shorter last one.
        hold({Qt::Key_W}, 2000 * 1000 / viewport->walkState->walkSpeed);
        EXPECT_NEAR(eye().x, c.stopX, 0.05) << c.what;
        EXPECT_NEAR(eye().z - 1600, c.feetZ, 0.05) << c.what;
    }
}

TEST_F(WalkMotionTest, FlyingWithoutCollisionAndLookingAboutTheEye)
{
    enter({box("wall", 1000, -2000, 0, 100, 4000, 2500)});
    viewport->setWalkCollision(false);
    hold({Qt::Key_W}, 2000 * 1000 / viewport->walkState->walkSpeed);
    EXPECT_NEAR(eye().x, 2000, 0.05) << "through the wall";
    hold({Qt::Key_PageUp}, 500);
    // Half a second of climbing is half the speed, so the eye goes from 1600 to 2200.
    EXPECT_NEAR(eye().z, 1600 + viewport->walkState->walkSpeed / 2, 0.05);

    // A drag turns the view; the eye stays put and the click opens nothing.
    const Vec3 at = eye();
    const QPointF centre(320, 240);
    mouse(QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, centre + QPointF(10, 0), Qt::NoButton, Qt::LeftButton);
    // Positions are measured from the press, so both moves together make 50 px. At 0.2 degrees per
    // pixel the yaw goes from -90 to -100.
    mouse(QEvent::MouseMove, centre + QPointF(50, 0), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, centre + QPointF(50, 0), Qt::LeftButton, Qt::NoButton);
    EXPECT_NEAR(viewport->cameraState->cameraYaw, -100, 1e-3) << "50 px right turns 10 degrees right";
    EXPECT_NEAR(length(eye() - at), 0, 0.01);
    hover(centre + QPointF(150, 40));
    EXPECT_NEAR(viewport->cameraState->cameraYaw, -100, 1e-3) << "the drag ended with the release";

    // Unlike the drag, walkLook takes degrees, with the sign reversed: -200 would raise the pitch
    // by 200 and is held at 85, then 400 lowers it as far as -85.
    viewport->walkLook(0, -200);
    EXPECT_NEAR(viewport->cameraState->cameraPitch, 85, 1e-4);
    viewport->walkLook(0, 400);
    EXPECT_NEAR(viewport->cameraState->cameraPitch, -85, 1e-4);
    EXPECT_NEAR(length(eye() - at), 0, 0.05);
    // Set next to the wrap: turning by 20 gives 190, which must come back as -170 without moving
    // the eye.
    viewport->cameraState->cameraYaw = 170;
    const Vec3 turned = eye();
    viewport->walkLook(-20, 0);
    EXPECT_NEAR(viewport->cameraState->cameraYaw, -170, 1e-4);
    EXPECT_NEAR(length(eye() - turned), 0, 0.05);

    const ruvo::PickRay ray = viewport->pickRay(centre);
    // The eye is cameraDistance away from the target, so the division gives a unit vector that can
    // be compared with the ray's direction.
    const Vec3 forward = (ruvo::Vec3{viewport->cameraState->cameraTarget[0], viewport->cameraState->cameraTarget[1],
                                     viewport->cameraState->cameraTarget[2]}
                          - viewport->orbitEye())
        / viewport->cameraState->cameraDistance;
    EXPECT_NEAR(length(ray.direction - forward), 0, 1e-5) << "the centre ray looks forward";
}

// Moves the camera from outside while walking, so the next step has to look for ground before it
// moves. The first change leaves the slab within reach; the second puts the walker where there is
// none.
TEST_F(WalkMotionTest, AStepAfterAnOutsideCameraChangeFirstFindsGround)
{
    enter({box("block", 14000, -6000, -6000, 12000, 12000, 10000)});
    ruvo::CameraPose pose = viewport->cameraPose();
    pose.target = pose.target + Vec3{0, 0, 700};
    viewport->setCameraPose(pose);
    hold({Qt::Key_W}, 40);
    EXPECT_NEAR(eye().z, 1600, 0.05) << "back on the slab";
    // One 40 ms tick at 1200 per second is 48, so the step is still taken after the walker has
    // been put back on the ground.
    EXPECT_NEAR(eye().x, 48, 0.05);

    pose = viewport->cameraPose();
    // The eye goes to about x = 20048, between the block's sides at 14000 and 26000, and the feet
    // are 4000 below its top.
    pose.target = pose.target + Vec3{20000, 0, 0}; // deep inside the block, floor level included
    viewport->setCameraPose(pose);
    // Read after the pose change, so the check shows that the failed step keeps the new camera
    // rather than going back to the old one.
    const Vec3 before = eye();
    hold({Qt::Key_W}, 40);
    EXPECT_TRUE(viewport->walkState->walkMode);
    EXPECT_EQ(lastMessage, QStringLiteral("此視角附近沒有可站立位置。請試另一個視角。"));
    EXPECT_NEAR(length(eye() - before), 0, 1e-6);
    EXPECT_TRUE(viewport->walkState->walkKeys.isEmpty());
}

// Builds the same floor with 23 and then 24 lights and looks for the motion timer after one small
// turn. Walk mode is left before each reset, so the second scene is entered afresh.
TEST_F(WalkMotionTest, MovingInAHeavyPresentationSceneMarksTheCameraAsMoving)
{
    // More than 23 render lights make a scene heavy; 23 do not.
    for (const int lights : {23, 24}) {
        ruvo::ProjectData project;
        project.objects = {box("floor", -6000, -6000, -20, 12000, 12000, 20)};
        for (int i = 0; i < lights; ++i)
            project.renderLights.push_back(ruvo::RenderLight{QStringLiteral("light-%1").arg(i)});
        viewport->setWalkMode(false);
        document->reset(project);
        viewport->syncDocument();
        viewport->displayState->presentationMode = true;
        viewport->cameraState->cameraTarget = {0, 0, 0};
        viewport->setWalkMode(true);
        ASSERT_TRUE(viewport->walkState->walkMode);
        viewport->walkLook(5, 0);
        const auto* motion = viewport->findChild<QTimer*>(QStringLiteral("walkRenderMotion"));
        // The timer may not exist in the light scene; a null pointer counts as not moving.
        EXPECT_EQ(motion && motion->isActive(), lights == 24) << lights;
        if (motion) {
            EXPECT_TRUE(motion->isSingleShot());
            EXPECT_EQ(motion->interval(), 220);
        }
    }
}

} // namespace
