// Render lights dragged in the view with real mouse events: their handles and
// the picking radius, the upward arm taken beside the centre in a top view, a
// centre drag and a typed move as one undo step each that undo takes back
// exactly, the beam rim widening a spot, a click that only selects, a drag
// that outlived a change of the project, and the live copy the frame's
// emitters show while the button is held.
#include "tests/viewport/widget_tools/tool_input_support.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_selection_state.h"
#include "viewport/widget/viewport_transform_state.h"

#include "model/records/render_light.h"

#include <cmath>

namespace {

using ruvo::RenderLight;
using ruvo::Vec3;

class LightDragTest : public wt::ToolInputTest {
protected:
    RenderLight addLight(const QString& id, Vec3 at, bool spot = false)
    {
        RenderLight light;
        light.id = id;
        light.name = id;
        light.position = at;
        light.spot = spot;
        document->commit(QStringLiteral("Add light"),
                         [&light](ruvo::ProjectData& project) { project.renderLights.push_back(light); });
        return light;
    }
    RenderLight stored(const QString& id)
    {
        for (const RenderLight& l : document->data().renderLights)
            if (l.id == id)
                return l;
        ADD_FAILURE() << id.toStdString();
        return {};
    }
    QPointF handle(const RenderLight& light, int kind) { return wt::lightHandleAt(*viewport, light, kind); }
};

TEST_F(LightDragTest, HandlesScaleWithTheCameraDistanceWithinBounds)
{
    RenderLight spot;
    spot.spot = true;
    spot.position = {0, 0, 1000};
    const struct { float distance; double size; } cases[] = {{5000, 800}, {300, 100}, {50000, 2000}};
    for (const auto& c : cases) {
        viewport->cameraState->cameraDistance = c.distance;
        const auto handles = viewport->lightHandles(spot);
        ASSERT_EQ(handles.size(), 6u);
        EXPECT_EQ(handles[1].world, (Vec3{0.55 * c.size, 0, 1000})) << c.distance;
        EXPECT_EQ(handles[3].world, (Vec3{0, 0, 1000 + 0.55 * c.size})) << c.distance;
        EXPECT_NEAR(handles[4].world.z, 1000 - c.size, 1e-9) << "aimed straight down";
        // A beam aimed down takes Y as its reference: the rim lies along X.
        EXPECT_NEAR(handles[5].world.x, c.size * std::tan(M_PI / 6), 1e-9) << c.distance;
        EXPECT_NEAR(handles[5].world.y, 0, 1e-9);
    }
    spot.spot = false;
    EXPECT_EQ(viewport->lightHandles(spot).size(), 4u);
}

TEST_F(LightDragTest, APickHitsTheNearestHandleWithinFourteenPixels)
{
    look(0, {0, 0, 0}, 3000);
    const RenderLight lamp = addLight(QStringLiteral("lamp"), {0, 0, 1000});
    const QPointF centre = screen(lamp.position);
    EXPECT_TRUE(viewport->renderLightAt(centre + QPointF(14, 0)).id.isEmpty());
    const ruvo::LightHandleHit hit = viewport->renderLightAt(centre + QPointF(13.9, 0));
    EXPECT_EQ(hit.id, QStringLiteral("lamp"));
    EXPECT_EQ(hit.handle, ruvo::LightCentre);
    // Only the selected light offers its arms.
    const QPointF arm = handle(lamp, ruvo::LightArmX);
    EXPECT_TRUE(viewport->renderLightAt(arm).id.isEmpty());
    viewport->selectRenderLight(QStringLiteral("lamp"));
    EXPECT_EQ(viewport->renderLightAt(arm).handle, ruvo::LightArmX);
    viewport->selectionState->showRenderLightHandles = false;
    EXPECT_TRUE(viewport->renderLightAt(centre).id.isEmpty());
}

TEST_F(LightDragTest, InATopViewAPressOnTheZArmBesideTheCentreTakesTheArm)
{
    // Seen from above the upward arm shows a few pixels outside the centre off
    // the middle of a perspective view, and a hair outside it in the parallel
    // view, which tilts by 0.01 degrees. A press on the arm takes the arm, one
    // on the centre the centre. Moving the arm away from the middle of the
    // perspective view raises the light; the arm seen end on gives no measure
    // along it, so the light stays where it is rather than leave along the line
    // of sight.
    const struct { const char* name; bool perspective; Vec3 at; QPointF move; bool rises; } cases[] = {
        {"perspective", true, {200, 0, 1000}, {6, 0}, true}, {"parallel", false, {0, 0, 1000}, {0, -6}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        look(0, {0, 0, 0}, 4000);
        ruvo::CameraPose pose = viewport->cameraPose();
        pose.perspective = c.perspective;
        viewport->setCameraPose(pose);
        viewport->grabFramebuffer();
        viewport->setSnappingEnabled(false);
        viewport->setTool(0);
        const RenderLight lamp = addLight(QStringLiteral("lamp"), c.at);
        const QPointF centre = screen(lamp.position);
        click(centre);
        ASSERT_EQ(viewport->selectionState->selectedLightId, QStringLiteral("lamp"));
        const QPointF arm = handle(lamp, ruvo::LightArmZ);
        const double apart = std::hypot(arm.x() - centre.x(), arm.y() - centre.y());
        ASSERT_GT(apart, 0.0);
        ASSERT_LT(apart, 7.0);
        EXPECT_EQ(viewport->renderLightAt(centre).handle, ruvo::LightCentre);

        const std::size_t steps = document->undoIndex();
        drag(arm, arm + c.move);
        const RenderLight moved = stored(QStringLiteral("lamp"));
        EXPECT_EQ(moved.position.x, lamp.position.x);
        EXPECT_EQ(moved.position.y, lamp.position.y);
        if (c.rises) {
            EXPECT_EQ(document->undoIndex(), steps + 1);
            EXPECT_GT(moved.position.z, lamp.position.z + 50);
            document->undo();
        } else {
            EXPECT_EQ(document->undoIndex(), steps);
            EXPECT_EQ(moved.position.z, lamp.position.z);
        }
        document->commit(QStringLiteral("Remove light"), [](ruvo::ProjectData& p) { p.renderLights.clear(); });
        viewport->selectRenderLight(QString());
    }
}

TEST_F(LightDragTest, ACentreDragIsOneUndoStepAndUndoRestoresTheLight)
{
    look(0, {0, 0, 0}, 4000);
    viewport->setSnappingEnabled(false);
    viewport->setTool(0);
    const RenderLight before = addLight(QStringLiteral("lamp"), {0, 0, 1000});
    const QPointF from = screen(before.position);

    // A press and release 3 pixels away only selects the light.
    std::size_t steps = document->undoIndex();
    drag(from, from + QPointF(2, 1));
    EXPECT_EQ(viewport->selectionState->selectedLightId, QStringLiteral("lamp"));
    EXPECT_EQ(document->undoIndex(), steps);
    EXPECT_FALSE(viewport->selectionState->lightDrag);

    // While the button is held the emitters show the live copy, the project the stored light.
    const QPointF to = from + QPointF(120, -60);
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(viewport->selectionState->lightDrag);
    EXPECT_EQ(stored(QStringLiteral("lamp")), before);
    const auto emitters = viewport->renderLightEmitters();
    ASSERT_EQ(emitters.size(), 1u);
    EXPECT_NE(emitters[0].position, before.position);
    mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);

    EXPECT_EQ(document->undoIndex(), steps + 1);
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Edit light control"));
    const RenderLight moved = stored(QStringLiteral("lamp"));
    EXPECT_EQ(moved.position, emitters[0].position);
    // Looking down (the top view tilts a hair), the light keeps its height and lands under the cursor.
    EXPECT_NEAR(moved.position.z, 1000, 0.5);
    const QPointF landed = screen(moved.position);
    EXPECT_NEAR(landed.x(), to.x(), 0.5);
    EXPECT_NEAR(landed.y(), to.y(), 0.5);
    EXPECT_EQ(viewport->selectionState->selectedLightId, QStringLiteral("lamp"));

    document->undo();
    EXPECT_EQ(stored(QStringLiteral("lamp")), before);
}

// Looking straight down in perspective, the view ray through the middle of the
// view runs along Z. The Z arm dragged there has no distance along its axis:
// the view says so and the light stays where the last move left it, which is
// where the release puts it.
TEST_F(LightDragTest, TheZArmDraggedWhereTheViewLooksAlongItAsksToOrbit)
{
    const QPointF middle = lookDownInPerspective({0, 0, 0}, 4000);
    ASSERT_GT(std::abs(viewport->pickRay(middle).direction.z), 1.0 - 1e-7);
    viewport->setTool(0);
    const RenderLight lamp = addLight(QStringLiteral("lamp"), {900, 600, 1000});
    viewport->selectRenderLight(lamp.id);
    const QPointF arm = handle(lamp, ruvo::LightArmZ);
    ASSERT_EQ(viewport->renderLightAt(arm).handle, ruvo::LightArmZ);

    const std::size_t steps = document->undoIndex();
    mouse(QEvent::MouseMove, arm, Qt::NoButton, Qt::NoButton);
    mouse(QEvent::MouseButtonPress, arm, Qt::LeftButton, Qt::LeftButton);
    const QPointF outward = arm + (arm - middle) / std::hypot(arm.x() - middle.x(), arm.y() - middle.y()) * 30.0;
    mouse(QEvent::MouseMove, outward, Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(viewport->selectionState->lightDrag);
    const Vec3 raised = viewport->selectionState->lightDrag->live.position;
    ASSERT_GT(raised.z, lamp.position.z + 1.0) << "the first move lifts the light";
    EXPECT_NE(lastMessage, QStringLiteral("Orbit the view to see this axis"));

    mouse(QEvent::MouseMove, middle, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(lastMessage, QStringLiteral("Orbit the view to see this axis"));
    EXPECT_EQ(viewport->selectionState->lightDrag->live.position, raised);
    mouse(QEvent::MouseButtonRelease, middle, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(document->undoIndex(), steps + 1);
    EXPECT_EQ(stored(lamp.id).position, raised);
}

TEST_F(LightDragTest, TheBeamRimWidensAndNarrowsASpotWithinItsLimits)
{
    look(0, {0, 0, 0}, 4000);
    viewport->setTool(0);
    const RenderLight spot = addLight(QStringLiteral("spot"), {0, 0, 1000}, true);
    viewport->selectRenderLight(QStringLiteral("spot"));
    const QPointF centre = screen(spot.position);
    const QPointF rim = handle(spot, ruvo::LightBeamRim);
    const struct { QPointF to; double outer, inner; } cases[] = {
        {centre + 3 * (rim - centre), 120, 60}, {centre, 2, 1}, {centre + 400 * (rim - centre), 175, 87.5}};
    for (const auto& c : cases) {
        drag(rim, c.to);
        const RenderLight now = stored(QStringLiteral("spot"));
        EXPECT_NEAR(now.outerAngle, c.outer, 0.05);
        EXPECT_NEAR(now.innerAngle, c.inner, 0.05);
        EXPECT_EQ(now.position, spot.position);
        document->undo();
        EXPECT_EQ(stored(QStringLiteral("spot")), spot);
    }
}

TEST_F(LightDragTest, TheAimPointTurnsASpotTowardsTheCursor)
{
    look(0, {0, 0, 0}, 4000);
    viewport->setSnappingEnabled(false);
    viewport->setTool(0);
    RenderLight spot = addLight(QStringLiteral("spot"), {0, 0, 1000}, true);
    document->commit(QStringLiteral("Tilt"), [](ruvo::ProjectData& p) { p.renderLights[0].elevation = -45; });
    spot = stored(QStringLiteral("spot"));
    viewport->selectRenderLight(QStringLiteral("spot"));
    const auto handles = viewport->lightHandles(spot);
    const Vec3 aim = handles[4].world;
    // Held at the aim point's height and swung round to +Y, the beam keeps its tilt.
    const double reach = std::hypot(aim.x - spot.position.x, aim.y - spot.position.y);
    const std::size_t steps = document->undoIndex();
    drag(handles[4].screen, screen({spot.position.x, spot.position.y + reach, aim.z}));
    EXPECT_EQ(document->undoIndex(), steps + 1);
    const RenderLight aimed = stored(QStringLiteral("spot"));
    EXPECT_NEAR(aimed.azimuth, 90, 0.5);
    EXPECT_NEAR(aimed.elevation, -45, 0.5);
    EXPECT_EQ(aimed.position, spot.position);
    document->undo();
    EXPECT_EQ(stored(QStringLiteral("spot")), spot);
}

TEST_F(LightDragTest, ADragThatOutlivedAChangeCommitsNothing)
{
    look(0, {0, 0, 0}, 4000);
    viewport->setTool(0);
    const RenderLight lamp = addLight(QStringLiteral("lamp"), {0, 0, 1000});
    const QPointF from = screen(lamp.position);
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, from + QPointF(50, 0), Qt::NoButton, Qt::LeftButton);
    addLight(QStringLiteral("other"), {3000, 0, 1000});
    const std::size_t steps = document->undoIndex();
    viewport->commitLightDrag();
    EXPECT_EQ(document->undoIndex(), steps);
    EXPECT_EQ(stored(QStringLiteral("lamp")), lamp);
    EXPECT_EQ(lastMessage, QStringLiteral("工程已改變；已取消舊燈光預覽，請重新拖動。"));
    mouse(QEvent::MouseButtonRelease, from + QPointF(50, 0), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(document->undoIndex(), steps);
}

TEST_F(LightDragTest, TypedDistanceFollowsTheMoveToolsDragAndCopyModeAddsACopy)
{
    look(0, {0, 0, 0}, 4000);
    viewport->setSnappingEnabled(false);
    const RenderLight lamp = addLight(QStringLiteral("lamp"), {0, 0, 1000});
    viewport->selectRenderLight(QStringLiteral("lamp"));
    viewport->setTool(9);
    viewport->selectionState->selectedLightId = QStringLiteral("lamp");
    // A click starts the move; moving up the screen (+Y in the top view), then 500 typed.
    const QPointF from = screen(lamp.position);
    click(from);
    ASSERT_TRUE(viewport->selectionState->lightDrag);
    hover(from + QPointF(0, -80));
    const std::size_t steps = document->undoIndex();
    type(QStringLiteral("500"));
    EXPECT_EQ(document->undoIndex(), steps + 1);
    // Exactly 500 mm along the drag so far, which ran up the screen.
    const RenderLight moved = stored(QStringLiteral("lamp"));
    EXPECT_NEAR(ruvo::length(moved.position - lamp.position), 500, 1e-9);
    EXPECT_NEAR(moved.position.x, 0, 0.5);
    EXPECT_NEAR(moved.position.y, 500, 0.5);
    EXPECT_NEAR(moved.position.z, 1000, 0.5);
    document->undo();
    EXPECT_EQ(stored(QStringLiteral("lamp")), lamp);

    // A drag in copy mode leaves the light and adds a selected copy where it ends.
    viewport->setTool(0);
    viewport->selectRenderLight(QStringLiteral("lamp"));
    viewport->transformState->copyMode = true;
    drag(from, from + QPointF(90, 0));
    ASSERT_EQ(document->data().renderLights.size(), 2u);
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Copy light"));
    EXPECT_EQ(stored(QStringLiteral("lamp")), lamp);
    const RenderLight copy = document->data().renderLights.back();
    EXPECT_EQ(copy.name, QStringLiteral("lamp 副本 / Copy"));
    EXPECT_EQ(viewport->selectionState->selectedLightId, copy.id);
    EXPECT_GT(copy.position.x, 100);
}

} // namespace
