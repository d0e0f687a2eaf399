// varno_walk: an agent starts, steps, looks around and sets up the
// walkthrough of the 3D view.
#include "tests/mcp/desktop_fixture.h"
#include "tests/mcp/window/window_support.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_walk_state.h"

#include <QSettings>

#include <cmath>

namespace {

// Runs varno_walk calls against a shown main window and checks both the JSON replies and the
// viewport's own walk state. Each test first builds the same scene, a floor with a wall ahead and
// a camera heading of 0, so distances and angles can be given as plain numbers. Project-bound
// calls pass through current(), which adds the project ID and revision the tool asks for before it
// acts. The walk itself lives in the viewport, so the steps of a test build on each other and
// their order matters.
class WalkTool : public mcp_test::WindowToolTest {
protected:
    // A floor slab with a wall 1 m ahead of the view centre.
    ruvo::MainWindow& floorAndWall()
    {
        // The floor is centred on the origin. The wall spans x from -3000 to 3000 and y from 1000
        // to 1200, wide enough that a step straight ahead cannot slip past its ends.
        ruvo::Entity floor = mcp_test::box("Floor", {-5000, -5000, -100});
        floor.width = floor.depth = 10000;
        ruvo::Entity wall = mcp_test::box("Wall", {-3000, 1000, 0});
        wall.width = 6000;
        wall.depth = 200;
        wall.height = 2600;
        ruvo::MainWindow& main = shownWith({floor, wall});
        ruvo::CameraPose pose = main.viewport->cameraPose();
        pose.target = {0, 0, 0};
        pose.yaw = 0; // the heading looks along +y, at the wall
        main.viewport->setCameraPose(pose);
        return main;
    }

    QJsonObject walk(const QJsonObject& arguments) { return call("varno_walk", arguments); }

    // The axes are 0 for x, 1 for y and 2 for z. A reply without moved_mm, such as an error, reads
    // as 0, so a check that something stayed still needs a companion check that something moved.
    static double movedBy(const QJsonObject& reply, int axis)
    {
        return reply.value("moved_mm").toArray().at(axis).toDouble();
    }

    // The eye points of two replies agree within single-precision rounding.
    static void expectSameEye(const QJsonObject& reply, const QJsonValue& eye)
    {
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(reply.value("eye_mm").toArray().at(axis).toDouble(), eye.toArray().at(axis).toDouble(), 0.01);
    }
};

} // namespace

TEST_F(WalkTool, InspectAndTheRefusalsBeforeAWalk)
{
    ruvo::MainWindow& main = floorAndWall();
    // Inspect names no project and is still answered, whatever revision it is given.
    const QJsonObject inspected = walk({{"operation", "inspect"}, {"revision", 1}});
    EXPECT_EQ(inspected.value("active"), QJsonValue(false));
    EXPECT_EQ(inspected.value("collision"), QJsonValue(true));
    EXPECT_EQ(inspected.value("eye_height_mm"), QJsonValue(main.viewport->walkState->walkHeight));
    EXPECT_EQ(inspected.value("project_id"), QJsonValue(main.document.data().projectId));
    // The first two cases lack a project ID. An unknown operation then gets the project error, and
    // its own error only once the project is named, so the project check comes first.
    const struct {
        QJsonObject arguments;
        const char* error;
    } refusals[] = {
        {{{"operation", "start"}, {"revision", QString::number(main.document.revision())}},
         "The open project or revision changed. Read varno_scene again."},
        {{{"operation", "dance"}}, "The open project or revision changed. Read varno_scene again."},
        {current({{"operation", "dance"}}), "Choose a varno_walk operation from its schema."},
        {current({{"operation", "move"}, {"direction", "forward"}, {"distance_mm", 100}}),
         "Start varno_walk in the 3D viewport before moving."},
        {current({{"operation", "look"}, {"turn_deg", 10}}), "Start varno_walk in the 3D viewport before looking around."},
    };
    for (const auto& each : refusals)
        EXPECT_EQ(errorOf("varno_walk", each.arguments), each.error);

    // Setting the first point by hand puts the view in the state of an unfinished drawing, without
    // any mouse input.
    main.viewport->previewState->firstPoint = ruvo::Vec3{};
    EXPECT_EQ(errorOf("varno_walk", current({{"operation", "start"}})),
              "Finish the active drawing or drag in varno before starting walkthrough.");
    main.viewport->previewState->firstPoint.reset();
    EXPECT_FALSE(main.viewport->walkState->walkMode);
}

TEST_F(WalkTool, StepsStopAtWallsAndLookingStaysWithinItsLimits)
{
    ruvo::MainWindow& main = floorAndWall();
    // Puts another tab in front, so that the check below shows that starting a walk brings the 3D
    // view back.
    showDrawingTab();
    const QJsonObject started = walk(current({{"operation", "start"}}));
    ASSERT_EQ(started.value("active"), QJsonValue(true));
    EXPECT_TRUE(viewportTabShown());
    EXPECT_NE(main.findChild<QWidget*>("walkDock"), nullptr);

    // Collision stops the step short of the wall 1 m ahead.
    const QJsonObject blocked = walk(current({{"operation", "move"}, {"direction", "forward"}, {"distance_mm", 3000}}));
    // The lower bound proves that the step was shortened and not dropped; the upper bound is the
    // distance from the origin to the wall's near face.
    EXPECT_GT(movedBy(blocked, 1), 100.0);
    EXPECT_LT(movedBy(blocked, 1), 1000.0);
    // Only while the 3D tab shows.
    showDrawingTab();
    EXPECT_EQ(errorOf("varno_walk", current({{"operation", "move"}, {"direction", "left"}, {"distance_mm", 10}})),
              "Start varno_walk in the 3D viewport before moving.");
    // Going back to the 3D tab is enough to carry on: the look calls below work without a second
    // start.
    main.workspaces->setCurrentWidget(main.viewport);
    // A distance of 3000 was accepted above and 3001 is refused, so 3000 is the inclusive limit.
    // The direction "sideways" gets the range error when the distance is 0.05 but the direction
    // error when it is 100, so the distance is checked before the direction.
    const struct {
        QJsonObject arguments;
        const char* error;
    } refusals[] = {
        {current({{"operation", "move"}, {"direction", "up"}, {"distance_mm", 100}}),
         "Use free walkthrough for vertical movement."},
        {current({{"operation", "move"}, {"direction", "sideways"}, {"distance_mm", 100}}),
         "Choose forward, backward, left, right, up or down."},
        {current({{"operation", "move"}, {"direction", "sideways"}, {"distance_mm", 0.05}}),
         "AI 回覆的設定超出範圍。 / An AI setting is out of range."},
        {current({{"operation", "move"}, {"direction", "left"}, {"distance_mm", 3001}}),
         "AI 回覆的設定超出範圍。 / An AI setting is out of range."},
        {current({{"operation", "move"}, {"direction", "left"}}), "Missing or invalid number: distance_mm"},
        {current({{"operation", "look"}}), "Specify turn_deg or tilt_deg."},
        {current({{"operation", "look"}, {"turn_deg", 181}}), "AI 回覆的設定超出範圍。 / An AI setting is out of range."},
    };
    // Read before the refused calls, so that comparing it afterwards shows that none of them moved
    // the eye.
    const QJsonValue eye = walk({{"operation", "inspect"}}).value("eye_mm");
    for (const auto& each : refusals)
        EXPECT_EQ(errorOf("varno_walk", each.arguments), each.error);
    EXPECT_EQ(walk({{"operation", "inspect"}}).value("eye_mm"), eye);

    // A tilt of 100 is accepted, but the pitch is held at -85. Positive angles lower the reported
    // values: turning by 90 from the heading of 0 gives a yaw of -90.
    const QJsonObject looked = walk(current({{"operation", "look"}, {"tilt_deg", 100}}));
    EXPECT_EQ(looked.value("pitch_deg"), QJsonValue(-85.0));
    expectSameEye(looked, eye);
    const QJsonObject turned = walk(current({{"operation", "look"}, {"turn_deg", 90}}));
    EXPECT_EQ(turned.value("yaw_deg"), QJsonValue(-90.0));

    // Without collision the eye may rise.
    walk(current({{"operation", "configure"}, {"collision", false}}));
    const QJsonObject risen = walk(current({{"operation", "move"}, {"direction", "up"}, {"distance_mm", 500}}));
    // The view still looks steeply along its pitch of -85, so zero movement in x and y shows that
    // "up" follows the world's z axis and not the view direction.
    EXPECT_NEAR(movedBy(risen, 0), 0.0, 1e-3);
    EXPECT_NEAR(movedBy(risen, 1), 0.0, 1e-3);
    EXPECT_NEAR(movedBy(risen, 2), 500.0, 1e-3);

    EXPECT_EQ(walk(current({{"operation", "stop"}})).value("active"), QJsonValue(false));
    // Stopping a walk that has already stopped is answered normally, not refused.
    EXPECT_EQ(walk(current({{"operation", "stop"}})).value("active"), QJsonValue(false));
}

TEST_F(WalkTool, ConfigureChangesOnlyWhatItIsGivenAndNothingOnARefusal)
{
    ruvo::MainWindow& main = floorAndWall();
    EXPECT_EQ(errorOf("varno_walk", current({{"operation", "configure"}})),
              "Specify a collision, maximum step height or field of view setting.");
    // No walk has been started here: configure works without one. These two values are kept to
    // show that the refusals below leave them alone.
    const double step = main.viewport->walkState->walkStepHeight;
    const double fieldOfView = main.viewport->walkState->walkFieldOfView;
    EXPECT_EQ(errorOf("varno_walk", current({{"operation", "configure"}, {"max_step_mm", 120.5}})),
              "Specify the maximum step height in whole millimetres.");
    // The step of 120 is valid on its own. It must still not be applied when another setting in
    // the same call is refused, so the settings have to be checked together before the first is
    // stored.
    EXPECT_EQ(errorOf("varno_walk", current({{"operation", "configure"}, {"max_step_mm", 120}, {"field_of_view_deg", 200}})),
              "AI 回覆的設定超出範圍。 / An AI setting is out of range.");
    EXPECT_EQ(errorOf("varno_walk", current({{"operation", "configure"}, {"collision", "off"}, {"max_step_mm", 120}})),
              "Use true or false for boolean parameters.");
    EXPECT_EQ(main.viewport->walkState->walkStepHeight, step);
    EXPECT_EQ(main.viewport->walkState->walkFieldOfView, fieldOfView);

    const QJsonObject set = walk(current({{"operation", "configure"}, {"max_step_mm", 120}, {"field_of_view_deg", 80}}));
    EXPECT_EQ(set.value("max_step_mm"), QJsonValue(120.0));
    EXPECT_EQ(set.value("field_of_view_deg"), QJsonValue(80.0));
    // Collision was not named in the call, so it keeps its earlier value.
    EXPECT_EQ(set.value("collision"), QJsonValue(true));
    // The step height also goes to the application settings, while the undo index stays at 0
    // because walk settings are not edits of the document.
    EXPECT_EQ(QSettings().value("camera/walkStepHeight").toDouble(), 120.0);
    EXPECT_EQ(main.document.undoIndex(), 0u);
}
