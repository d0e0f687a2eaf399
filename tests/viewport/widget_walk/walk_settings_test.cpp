/*
 * Checks how walk settings are validated, stored and announced, and how switching collision or
 * closing doors treats a walker already in the scene. The setters write both the viewport's walk
 * state and QSettings, so the tests read the two side by side. A counter on the state callback
 * shows which calls notified a listener, and the door test places the walker by writing the camera
 * target directly.
 */
#include "../widget/widget_test_support.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_walk_state.h"

#include <gp_Vec.hxx>

#include <limits>

namespace {

using ruvo::Vec3;

class WalkSettingsTest : public wt::ViewportTest {
protected:
    void SetUp() override
    {
        wt::ViewportTest::SetUp();
        // Set after the base SetUp, which has to provide the viewport first.
        viewport->walkStateCallback = [this] { ++stateCalls; };
    }
    int stateCalls = 0;
};

TEST_F(WalkSettingsTest, SettersIgnoreNonFiniteValuesAndClampAndStoreTheRest)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    viewport->setWalkParameters(1500, nan, 0);
    EXPECT_EQ(viewport->walkState->walkHeight, 1600) << "one bad number drops all three";
    // Each value is clamped on its own: the height 20 rises to 100, the speed 20000 drops to 10000
    // and the floor -2e7 stops at -1e7.
    viewport->setWalkParameters(20, 20000, -2e7);
    EXPECT_EQ(viewport->walkState->walkHeight, 100);
    EXPECT_EQ(viewport->walkState->walkSpeed, 10000);
    EXPECT_EQ(viewport->walkState->walkFloorZ, -1e7);
    EXPECT_EQ(QSettings().value("camera/walkHeight").toDouble(), 100);
    EXPECT_EQ(QSettings().value("camera/walkSpeed").toDouble(), 10000);

    // The rows run in order on one viewport. Infinity is refused, so the 220 in the first row is
    // the value already there; 10 and 500 are pulled to the limits 50 and 450.
    const struct { double in, out; } steps[] = {{inf, 220}, {10, 50}, {500, 450}, {300, 300}};
    for (const auto& c : steps) {
        viewport->setWalkStepHeight(c.in);
        EXPECT_EQ(viewport->walkState->walkStepHeight, c.out) << c.in;
    }
    EXPECT_EQ(stateCalls, 3) << "a refused value tells nobody";
    EXPECT_EQ(QSettings().value("camera/walkStepHeight").toDouble(), 300);
}

TEST_F(WalkSettingsTest, CollisionOffDropsTheSceneAndOnPlacesTheWalker)
{
    setObjects({wt::box("floor", -4000, -4000, -20, 8000, 8000, 20)});
    viewport->cameraState->cameraTarget = {0, 0, 0};
    viewport->setWalkMode(true);
    ASSERT_TRUE(viewport->walkState->walkMode);
    ASSERT_TRUE(viewport->walkState->walkScene);
    // Entering walk mode may have notified as well, so counting starts here.
    stateCalls = 0;
    viewport->setWalkCollision(false);
    EXPECT_FALSE(viewport->walkState->walkScene);
    EXPECT_FALSE(QSettings().value("camera/walkCollision").toBool());
    EXPECT_EQ(stateCalls, 1);

    // Flown up with collision off, then back on: the walker lands on the floor.
    viewport->cameraState->cameraTarget[2] += 500;
    viewport->setWalkCollision(true);
    EXPECT_TRUE(viewport->walkState->walkMode);
    EXPECT_NEAR(viewport->orbitEye().z, 1600, 0.01);
    viewport->setWalkCollision(true);
    EXPECT_EQ(stateCalls, 2) << "an unchanged state does nothing";
}

// Puts the walker where one of two open doors would close on them. The second door, at x = 2000,
// is clear of the walker and still has to stay open.
TEST_F(WalkSettingsTest, ClosingDoorsInADoorwayKeepsThemAllOpen)
{
    setObjects({wt::box("floor", -4000, -4000, -20, 8000, 8000, 20),
                wt::box("door", -20, -500, 0, 40, 1000, 2000), wt::box("other", 2000, -500, 0, 40, 1000, 2000)});
    QString message;
    viewport->messageCallback = [&](const QString& text) { message = text; };
    // Enters 3000 to the side, clear of the closed door, which covers y from -500 to 500.
    viewport->cameraState->cameraTarget = {0, 3000, 0};
    viewport->setWalkMode(true);
    ASSERT_TRUE(viewport->walkState->walkMode);
    gp_Trsf away;
    away.SetTranslation(gp_Vec(0, 3000, 0));
    // Both swung aside; the walker now stands in the first one's doorway.
    viewport->walkState->walkDoors.insert("door", away);
    viewport->walkState->walkDoors.insert("other", away);
    ruvo::CameraPose pose = viewport->cameraPose();
    // Shifting the target by the distance the eye still has to go brings the eye to (0, 0, 1600)
    // and leaves the view direction alone.
    pose.target = pose.target + (Vec3{0, 0, 1600} - viewport->orbitEye());
    viewport->cameraState->cameraTarget = {float(pose.target.x), float(pose.target.y), float(pose.target.z)};
    ASSERT_NEAR(viewport->orbitEye().x, 0, 0.01);
    ASSERT_NEAR(viewport->orbitEye().y, 0, 0.01);
    viewport->closeWalkDoors();
    EXPECT_TRUE(viewport->walkState->walkDoors.contains("door"));
    EXPECT_TRUE(viewport->walkState->walkDoors.contains("other")) << "all doors close together or none";
    EXPECT_EQ(message, QStringLiteral("請先離開門口，再關閉門板。"));

    // Stepped out of the doorway: every door closes.
    viewport->cameraState->cameraTarget[1] += 1500;
    message.clear();
    viewport->closeWalkDoors();
    EXPECT_TRUE(viewport->walkState->walkDoors.isEmpty());
    EXPECT_TRUE(message.isEmpty());
}

} // namespace
