/*
 * Drives cabinet doors by mouse and keyboard during a walk through the viewport. enter() loads a
 * scene and starts the walk; clicks then open and close doors, and walkForward() shows whether the
 * way is free. An open door exists only as a transform in walkDoors, keyed by panel id, while
 * walkDoorOf maps a panel to the door it belongs to. The document therefore stays as it was, and
 * an edit to it clears the open doors at the next step.
 */
#include "tests/viewport/widget/viewport_input_support.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_walk_state.h"

#include <gp_Pnt.hxx>

namespace {

using ruvo::Entity;
using ruvo::Vec3;
using wt::box;

const QString opened = QStringLiteral("櫃門已打開 · 點門板關閉；出圖及儲存保留關門位置。");
const QString closed = QStringLiteral("櫃門已關閉。");

// A door panel across x 0 … 600 at y 1000 … 1020, hinged on its left edge:
// opened by 90° it stands along x −20 … 0, y 1000 … 1600.
Entity hingedPanel(const QString& id)
{
    Entity door = box(id, 0, 1000, 0, 600, 20, 2000);
    // The hinge is two points on the axis and an angle in degrees. The points count from the
    // panel's own corner, so this axis stands at x = 0, y = 1000 in the room.
    door.doorHinge = ruvo::DoorHingeMetadata{{0, 0, 0}, {0, 0, 1}, 90};
    return door;
}

class WalkDoorsTest : public wt::ViewportInput<wt::CountedViewportTest> {
protected:
    // Camera target and yaw are set before walk mode starts, so the walk begins at feet. Yaw 0
    // faces +y and 180 faces -y. The floor is added last, which leaves the caller's scene indices
    // unchanged.
    void enter(std::vector<Entity> scene, Vec3 feet, float yaw)
    {
        scene.push_back(box("floor", -6000, -6000, -20, 12000, 12000, 20));
        setObjects(std::move(scene));
        viewport->cameraState->cameraTarget = {float(feet.x), float(feet.y), 0};
        viewport->cameraState->cameraYaw = yaw;
        viewport->setWalkMode(true);
        ASSERT_TRUE(viewport->walkState->walkMode) << lastMessage.toStdString();
        viewport->grabFramebuffer();
    }

    void walkForward(double mm)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_W, Qt::NoModifier);
        QApplication::sendEvent(viewport.get(), &press);
        // Stopped after the key press, so that real time adds no movement to the ticks below.
        viewport->walkState->walkStepTimer.stop();
        // Splits the time into ticks of at most 40 ms, the last taking the rest. At a speed of
        // 1500, 100 mm needs 66.7 ms: one tick of 40 and one of 26.7.
        for (double ms = mm / viewport->walkState->walkSpeed * 1000; ms > 0; ms -= 40)
            viewport->walkTickBy(std::min(ms, 40.0));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_W, Qt::NoModifier);
        QApplication::sendEvent(viewport.get(), &release);
    }

    double toggles() const
    {
        return ruvo::PerformanceLog::instance().countersSnapshot().value(QStringLiteral("walk_door_toggles"));
    }
};

TEST_F(WalkDoorsTest, AClickOpensTheDoorInTheWalkOnlyAndAnotherClickClosesIt)
{
    enter({hingedPanel("door")}, {300, 0, 0}, 0); // facing +y, the door ahead
    // Objects, undo position and revision are noted before the first click, to show later that the
    // door left them alone.
    const std::vector<Entity> before = objects();
    const std::size_t steps = document->undoIndex();
    const std::size_t revision = document->revision();

    click(QPointF(320, 240));
    EXPECT_EQ(lastMessage, opened);
    ASSERT_TRUE(viewport->walkState->walkDoors.contains("door"));
    // The far corner is 600 along +x from the hinge; a quarter turn puts it 600 along +y, at (0,
    // 1600, 0).
    const gp_Pnt corner = gp_Pnt(600, 1000, 0).Transformed(viewport->walkState->walkDoors.value("door"));
    EXPECT_NEAR(corner.Distance(gp_Pnt(0, 1600, 0)), 0, 1e-6) << "swung about its hinge";

    // The doorway is free now; the walker passes where the door stood.
    walkForward(3000);
    EXPECT_NEAR(viewport->orbitEye().y, 3000, 0.05);
    EXPECT_TRUE(objects() == before);
    EXPECT_EQ(document->undoIndex(), steps);
    EXPECT_EQ(document->revision(), revision) << "opening a door is no edit";

    // Turned round, the open door is clicked where it now stands.
    viewport->walkLook(180, 0);
    viewport->grabFramebuffer();
    // The middle of the panel in its open place. The pixel is worked out after the turn, since it
    // depends on the view.
    click(screen({-10, 1300, 1000}));
    EXPECT_EQ(lastMessage, closed);
    EXPECT_TRUE(viewport->walkState->walkDoors.isEmpty());
    EXPECT_EQ(toggles(), 2);

    // Nothing door-like under the pointer: nothing happens.
    lastMessage.clear();
    // The direct call checks the return value, the click after it checks the whole mouse path;
    // neither may add to the count of 2.
    EXPECT_FALSE(viewport->toggleWalkDoor(screen({300, 2000, 0})));
    click(screen({300, 2000, 0}));
    EXPECT_TRUE(lastMessage.isEmpty());
    EXPECT_EQ(toggles(), 2);
}

TEST_F(WalkDoorsTest, AHingedGroupIsOneDoorAndAHiddenPanelStaysPut)
{
    Entity cabinet(ruvo::EntityKind::Group);
    cabinet.id = cabinet.name = "cabinet";
    cabinet.doorHinge = ruvo::DoorHingeMetadata{{0, 1000, 0}, {0, 1000, 1}, 90};
    std::vector<Entity> scene{cabinet};
    for (const char* id : {"left", "middle", "right", "hidden"}) {
        // The cabinet is already in the list, so size() - 1 counts panels: they start at x = 0,
        // 200, 400 and 600, and scene[2] is the middle one.
        Entity panel = box(id, 200 * (scene.size() - 1), 1000, 0, 200, 20, 2000);
        panel.parentId = "cabinet";
        scene.push_back(panel);
    }
    scene[2].doorHinge = ruvo::DoorHingeMetadata{{0, 0, 0}, {0, 0, 1}, -45}; // the outer hinge wins
    scene[4].visible = false;
    enter(scene, {300, 0, 0}, 0);
    ASSERT_EQ(viewport->walkState->walkDoorOf.size(), 3) << "the hidden panel is no door part";

    click(screen({500, 1000, 1000})); // the right panel
    EXPECT_EQ(lastMessage, opened);
    EXPECT_EQ(QSet<QString>(viewport->walkState->walkDoors.keyBegin(), viewport->walkState->walkDoors.keyEnd()),
              (QSet<QString>{"left", "middle", "right"}));
    for (const QString& id : {"left", "middle", "right"})
        EXPECT_EQ(viewport->walkState->walkDoorOf.value(id), "cabinet");
    // 300 from the group's axis becomes 300 along +y, so (0, 1300, 0). The panel's own -45° hinge
    // at x = 200 would have given about (271, 929).
    const gp_Pnt middle = gp_Pnt(300, 1000, 0).Transformed(viewport->walkState->walkDoors.value("middle"));
    EXPECT_NEAR(middle.Distance(gp_Pnt(0, 1300, 0)), 0, 1e-6) << "about the group's hinge by its angle";

    // Clicking any open panel closes the whole door.
    click(screen({-10, 1300, 1000}));
    EXPECT_EQ(lastMessage, closed);
    EXPECT_TRUE(viewport->walkState->walkDoors.isEmpty());
}

TEST_F(WalkDoorsTest, ADoorThatWouldSwingIntoTheWalkerStaysShutUntilCollisionIsOff)
{
    // Standing where the door swings to, facing it (-y).
    enter({hingedPanel("door")}, {-150, 1300, 0}, 180);
    const QPointF door = screen({20, 1020, 1500});
    click(door);
    EXPECT_EQ(lastMessage, QStringLiteral("請先退開，再開關門板。"));
    EXPECT_TRUE(viewport->walkState->walkDoors.isEmpty());
    EXPECT_EQ(toggles(), 0);

    viewport->setWalkCollision(false);
    // The refused click moved nothing, so the same pixel still hits the shut door.
    click(door);
    EXPECT_EQ(lastMessage, opened);
    EXPECT_TRUE(viewport->walkState->walkDoors.contains("door"));
}

TEST_F(WalkDoorsTest, AnEditDuringTheWalkClosesTheDoorsAtTheNextStep)
{
    enter({hingedPanel("door")}, {300, 0, 0}, 0);
    click(QPointF(320, 240));
    ASSERT_TRUE(viewport->walkState->walkDoors.contains("door"));

    std::vector<Entity> edited = objects();
    edited.push_back(box("chair", 3000, 3000, 0, 500, 500, 900));
    // The reset stands for an edit made elsewhere; the walk must survive the sync, and the first
    // short walk gives the viewport a step in which to drop the doors.
    document->reset(std::move(edited));
    viewport->syncDocument();
    ASSERT_TRUE(viewport->walkState->walkMode);
    walkForward(100);
    EXPECT_TRUE(viewport->walkState->walkDoors.isEmpty());
    // From y = 100 a free way would lead to 2100; the shut panel at y = 1000 halts the walker at
    // 831.5.
    walkForward(2000);
    EXPECT_NEAR(viewport->orbitEye().y, 1000 - 168 - 0.5, 0.05) << "the closed door stops the walker again";
}

} // namespace
