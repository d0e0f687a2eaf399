#include "widget_test_support.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_walk_state.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_snap_state.h"
#include "viewport/widget/viewport_tool_state.h"
#include "viewport/widget/viewport_transform_state.h"
#include "viewport/widget/viewport_copy_state.h"
#include "viewport/widget/viewport_dimension_state.h"
#include "viewport/widget/viewport_selection_state.h"

#include "viewport/widget/context_menu_runner.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QShortcut>
#include <QWheelEvent>
#include <QKeyEvent>

#include "geometry/exact/entity_shape.h"
#include "model/document/dimension_anchors.h"
#include "model/records/render_light.h"
#include "model/records/scene_hierarchy.h"

#include <BRepBndLib.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRep_Tool.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <Bnd_Box.hxx>

#include <cmath>

// Qt's own key simulation offers a key press to the shortcut map first through
// this exported function; the tests do the same without the QtTest module.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

namespace {

using ruvo::Vec3;

class InputTest : public wt::ViewportTest {
protected:
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMouseEvent event(type, QPointF(at), viewport->mapToGlobal(QPointF(at)), button, buttons, modifiers);
        QApplication::sendEvent(viewport.get(), &event);
    }
    // Press, a few moves and a release, as a hand would drag.
    void drag(QPoint from, QPoint to, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        mouse(QEvent::MouseButtonPress, from, button, button, modifiers);
        for (int step = 1; step <= 4; ++step)
            mouse(QEvent::MouseMove, from + (to - from) * step / 4, Qt::NoButton, button, modifiers);
        mouse(QEvent::MouseButtonRelease, to, button, Qt::NoButton, modifiers);
    }
    void wheel(QPoint at, int angle)
    {
        QWheelEvent event(QPointF(at), viewport->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, angle), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport.get(), &event);
    }
    // The point under a widget pixel on the plane through the target facing the view.
    Vec3 underCursor(QPoint at)
    {
        ruvo::FaceFrame plane;
        plane.origin = viewport->cameraPose().target;
        plane.normal = viewport->pickRay(QPointF(320, 240)).direction;
        return *viewport->pointOnPlane(QPointF(at), plane);
    }
    // Keys go the whole way a typed key goes: shortcut override, shortcuts, the widget.
    void key(QEvent::Type type, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier, QString text = {})
    {
        if (text.isEmpty() && code >= 0x20 && code < 0x7f)
            text = QString(QChar(code)).toLower();
        if (type == QEvent::KeyPress && qt_sendShortcutOverrideEvent(viewport.get(), 0, code, modifiers, text, false, 1))
            return; // an application shortcut took it
        QKeyEvent event(type, code, modifiers, text);
        QApplication::sendEvent(viewport.get(), &event);
    }
    void keyClick(int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        key(QEvent::KeyPress, code, modifiers);
        key(QEvent::KeyRelease, code, modifiers);
    }
    void click(QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        mouse(QEvent::MouseButtonPress, at, button, button);
        mouse(QEvent::MouseButtonRelease, at, button, Qt::NoButton);
    }
    static double apart(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }
    // A point light at `at`, added as one undo step.
    ruvo::RenderLight addLight(const Vec3& at)
    {
        ruvo::RenderLight light;
        light.id = QStringLiteral("lamp");
        light.name = light.id;
        light.position = at;
        document->commit(QStringLiteral("Add light"),
                         [&light](ruvo::ProjectData& project) { project.renderLights.push_back(light); });
        return light;
    }
};

TEST_F(InputTest, MiddleDragOrbitsAndShiftPansWithTheGrabbedPointUnderTheCursor)
{
    drag({300, 200}, {310, 205}, Qt::MiddleButton);
    EXPECT_FLOAT_EQ(viewport->cameraState->cameraYaw, 36.0f); // 10 px right lowers the yaw by 4°
    EXPECT_FLOAT_EQ(viewport->cameraState->cameraPitch, 37.0f);
    EXPECT_EQ(viewport->cameraState->navigationButtons, Qt::NoButton);

    const Vec3 grabbed = underCursor({200, 150});
    const float yaw = viewport->cameraState->cameraYaw;
    drag({200, 150}, {260, 190}, Qt::MiddleButton, Qt::ShiftModifier);
    EXPECT_FLOAT_EQ(viewport->cameraState->cameraYaw, yaw);
    EXPECT_LT(apart(viewport->projectToScreen(grabbed), {260, 190}), 0.5);
}

TEST_F(InputTest, WheelZoomsTowardsTheCursor)
{
    // Over empty space the anchor is the target plane under the cursor.
    const Vec3 anchor = underCursor({500, 120});
    const float distance = viewport->cameraState->cameraDistance;
    wheel({500, 120}, 120);
    EXPECT_NEAR(viewport->cameraState->cameraDistance, distance * 0.88f, 0.01);
    EXPECT_LT(apart(viewport->projectToScreen(anchor), {500, 120}), 0.5);

    // Over an object the anchor is the hit point on its face.
    setObjects({wt::box("a", -100, -100, -100, 200, 200, 200)});
    lookFront({0, 0, 0}, 1200);
    const Vec3 face{50, -100, 30};
    const QPointF at = viewport->projectToScreen(face);
    wheel(at.toPoint(), -240); // two notches towards the user
    EXPECT_NEAR(viewport->cameraState->cameraDistance, 1200.0 / (0.88 * 0.88), 0.05);
    EXPECT_LT(apart(viewport->projectToScreen(face), at.toPoint()), 1.0);

    viewport->cameraState->zoomToCursor = false;
    const Vec3 target = viewport->cameraPose().target;
    wheel({600, 50}, 120);
    EXPECT_EQ(viewport->cameraPose().target, target);
}

TEST_F(InputTest, ZoomToolDragAndDistanceLimits)
{
    viewport->setTool(19);
    const float distance = viewport->cameraState->cameraDistance;
    drag({320, 100}, {320, 200}, Qt::LeftButton);
    EXPECT_NEAR(viewport->cameraState->cameraDistance, distance * std::exp(1.0), 0.5);
    viewport->zoomAt({320, 240}, 1e12);
    EXPECT_EQ(viewport->cameraState->cameraDistance, 1e7f);
    viewport->zoomAt({320, 240}, 1e-12);
    EXPECT_EQ(viewport->cameraState->cameraDistance, 1.0f);
}

TEST_F(InputTest, KeysReachTheToolsAndShortcutsOnlyOutsideWalkMode)
{
    QStringList commands;
    viewport->commandCallback = [&](const QString& text) { commands << text; };
    int shortcutFired = 0;
    QShortcut shortcut(QKeySequence(Qt::Key_L), viewport.get());
    QObject::connect(&shortcut, &QShortcut::activated, [&] { ++shortcutFired; });
    // Window shortcuts need the window active, which takes a round trip to the display.
    // Other test programs may share the display, so ask again until it holds.
    QElapsedTimer waited;
    waited.start();
    while (!viewport->isActiveWindow() && waited.elapsed() < 5000) {
        viewport->activateWindow();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    ASSERT_TRUE(viewport->isActiveWindow());
    viewport->setFocus();

    keyClick(Qt::Key_5);
    keyClick(Qt::Key_X);
    EXPECT_EQ(commands, QStringList{"5"}); // "x" only after a copy that can become an array
    viewport->copyState->lastCopyRevision = document->revision();
    keyClick(Qt::Key_X);
    EXPECT_EQ(commands, (QStringList{"5", "x"}));

    keyClick(Qt::Key_L);
    EXPECT_EQ(shortcutFired, 1);

    viewport->walkState->walkCollision = false; // no standing test needed
    viewport->setWalkMode(true);
    ASSERT_TRUE(viewport->walkState->walkMode);
    keyClick(Qt::Key_L);
    EXPECT_EQ(shortcutFired, 1); // walking keeps every key in the view
    key(QEvent::KeyPress, Qt::Key_W);
    EXPECT_TRUE(viewport->walkState->walkKeys.contains(Qt::Key_W));
    EXPECT_TRUE(viewport->walkState->walkStepTimer.isActive());
    key(QEvent::KeyRelease, Qt::Key_W);
    EXPECT_FALSE(viewport->walkState->walkStepTimer.isActive());
    wheel({320, 240}, 120);
    EXPECT_DOUBLE_EQ(viewport->walkState->walkFieldOfView, 57.0);
    // A 5-pixel wiggle does not turn the head; a longer drag does, about the eye.
    const Vec3 eye = viewport->orbitEye();
    const float yaw = viewport->cameraState->cameraYaw;
    mouse(QEvent::MouseButtonPress, {300, 200}, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, {305, 200}, Qt::NoButton, Qt::LeftButton);
    EXPECT_FLOAT_EQ(viewport->cameraState->cameraYaw, yaw);
    mouse(QEvent::MouseMove, {355, 200}, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, {355, 200}, Qt::LeftButton, Qt::NoButton);
    EXPECT_NEAR(viewport->cameraState->cameraYaw, yaw - 10.0f, 1e-4); // 50 px at 0.2° each, turning right
    EXPECT_LT(ruvo::length(viewport->orbitEye() - eye), 0.5);
    keyClick(Qt::Key_Escape);
    EXPECT_FALSE(viewport->walkState->walkMode);

    // Tab drives the candidate cycling and keeps the focus in the view.
    keyClick(Qt::Key_Tab);
    EXPECT_TRUE(viewport->hasFocus());
    EXPECT_EQ(viewport->inputState->pickCycleIndex, 1);
}

TEST_F(InputTest, CtrlTapTogglesCopyModeUnlessAnotherKeySpoilsIt)
{
    QStringList prompts;
    viewport->toolPromptChanged = [&](const QString& text) { prompts << text; };
    viewport->setTool(9);
    prompts.clear();
    key(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    key(QEvent::KeyRelease, Qt::Key_Control);
    EXPECT_TRUE(viewport->transformState->copyMode);
    EXPECT_EQ(prompts, QStringList{"Copy mode · Ctrl toggles Move · pick start / destination"});

    key(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    key(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, "c");
    key(QEvent::KeyRelease, Qt::Key_C, Qt::ControlModifier, "c");
    key(QEvent::KeyRelease, Qt::Key_Control);
    EXPECT_TRUE(viewport->transformState->copyMode);
    EXPECT_EQ(prompts.size(), 1);

    // Shift alone shows in the held modifiers before the key handler runs.
    key(QEvent::KeyPress, Qt::Key_Shift);
    EXPECT_TRUE(viewport->inputState->heldModifiers & Qt::ShiftModifier);
    key(QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_FALSE(viewport->inputState->heldModifiers & Qt::ShiftModifier);
}

TEST_F(InputTest, SmallMovesKeepThePickCycleAndDoubleClickSwallowsItsRelease)
{
    ruvo::Entity group(ruvo::EntityKind::Group);
    group.id = "g";
    ruvo::Entity inner = wt::box("a", -100, -100, -100, 200, 200, 200);
    inner.parentId = "g";
    setObjects({group, inner});
    lookFront({0, 0, 0}, 600);

    mouse(QEvent::MouseMove, {320, 240}, Qt::NoButton, Qt::NoButton);
    viewport->inputState->pickCycleIndex = 2;
    mouse(QEvent::MouseMove, {322, 241}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(viewport->inputState->pickCycleIndex, 2);
    mouse(QEvent::MouseMove, {324, 243}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(viewport->inputState->pickCycleIndex, 0);
    EXPECT_EQ(viewport->inputState->hoverPick.id, "a");

    // A double click on the group enters it; the release after it is ignored.
    click({320, 240});
    EXPECT_EQ(viewport->selectedId(), "g");
    mouse(QEvent::MouseButtonDblClick, {320, 240}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(viewport->selection.editContext, "g");
    mouse(QEvent::MouseButtonRelease, {320, 240}, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(viewport->selection.items.empty());

    // Inside, a double click on the face takes the face with its edges.
    mouse(QEvent::MouseButtonPress, {320, 240}, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, {320, 240}, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(viewport->selection.items.size(), 1u);
    EXPECT_EQ(viewport->selection.items[0].kind, 1);
    mouse(QEvent::MouseButtonDblClick, {320, 240}, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, {320, 240}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(viewport->selection.items.size(), 5u); // the face and its four edges
}

// A light drawn in front of geometry takes the double click: neither the
// faces behind it are selected nor the group behind it entered.
TEST_F(InputTest, DoubleClickOnALightSelectsTheLightNotWhatLiesBehindIt)
{
    ruvo::Entity group(ruvo::EntityKind::Group);
    group.id = "g";
    ruvo::Entity inner = wt::box("a", -100, -100, -100, 200, 200, 200);
    inner.parentId = "g";
    const struct {
        const char* behind;
        std::vector<ruvo::Entity> objects;
    } cases[] = {{"a box", {wt::box("b", -100, -100, -100, 200, 200, 200)}}, {"a group", {group, inner}}};
    for (const auto& c : cases) {
        setObjects(c.objects);
        lookFront({0, 0, 0}, 600);
        const QPoint at = viewport->projectToScreen(addLight({0, -150, 0}).position).toPoint();
        ASSERT_EQ(viewport->pickCycled(at).id, c.objects.back().id) << c.behind;
        click(at);
        mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(viewport->selectionState->selectedLightId, "lamp") << c.behind;
        EXPECT_TRUE(viewport->selection.items.empty()) << c.behind;
        EXPECT_TRUE(viewport->selection.editContext.isEmpty()) << c.behind;
        viewport->selectRenderLight(QString());
    }
}

// Escape while a light is dragged drops the drag as any running operation:
// the light stays where it was and selected, and the view reports its selection.
TEST_F(InputTest, EscapeDuringALightDragDropsItAndReportsTheSelection)
{
    lookFront({0, 0, 0}, 600);
    const ruvo::RenderLight lamp = addLight({0, 0, 0});
    const QPoint at = viewport->projectToScreen(lamp.position).toPoint();
    QStringList reports;
    viewport->selectionCallback = [&](const QString& id) { reports << id; };
    mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, at + QPoint(20, 0), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, at + QPoint(40, 0), Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(viewport->selectionState->lightDrag.has_value());
    const std::size_t steps = document->undoIndex();
    reports.clear();
    keyClick(Qt::Key_Escape);
    EXPECT_FALSE(viewport->selectionState->lightDrag.has_value());
    EXPECT_EQ(reports, QStringList{QString()});
    EXPECT_EQ(viewport->selectionState->selectedLightId, "lamp");
    mouse(QEvent::MouseButtonRelease, at + QPoint(40, 0), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(document->undoIndex(), steps);
    EXPECT_EQ(document->data().renderLights.front().position, lamp.position);
}

// Of the direct surface tools only Turn profile takes Backspace back a point;
// with Surface and Pull the key goes on to the window like any unused key.
TEST_F(InputTest, BackspaceIsLeftToTheWindowExceptByTurnProfile)
{
    for (const int tool : {32, 33, 34}) {
        viewport->setTool(tool);
        ASSERT_EQ(viewport->toolState->tool, tool);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
        QApplication::sendEvent(viewport.get(), &press);
        EXPECT_EQ(press.isAccepted(), tool == 34) << tool;
    }
}

TEST_F(InputTest, HoverFindsEdgesAndVerticesNearTheCursorAndTabCyclesToTheFace)
{
    setObjects({wt::box("a", -100, -100, -100, 200, 200, 200)});
    lookFront({0, 0, 0}, 600);
    const QPoint edge = viewport->projectToScreen({0, -100, -100}).toPoint() + QPoint(0, -3);
    const QPoint corner = viewport->projectToScreen({-100, -100, -100}).toPoint() + QPoint(3, -3);
    mouse(QEvent::MouseMove, {320, 240}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(viewport->inputState->hoverPick.kind, 1);
    mouse(QEvent::MouseMove, edge, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(viewport->inputState->hoverPick.kind, 2);
    EXPECT_EQ(viewport->inputState->pickCandidateCount, 2); // the edge and the face behind the cursor
    mouse(QEvent::MouseMove, corner, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(viewport->inputState->hoverPick.kind, 3);
    // The back corner hides behind the front face: one vertex only.
    const auto candidates = viewport->pickCandidates(QPointF(corner));
    EXPECT_EQ(std::count_if(candidates.begin(), candidates.end(), [](const auto& c) { return c.kind == 3; }), 1);

    mouse(QEvent::MouseMove, edge, Qt::NoButton, Qt::NoButton);
    viewport->setFocus();
    keyClick(Qt::Key_Tab);
    EXPECT_EQ(viewport->inputState->hoverPick.kind, 1);
    click(edge);
    ASSERT_EQ(viewport->selection.items.size(), 1u);
    EXPECT_EQ(viewport->selection.items[0].kind, 1); // the click takes the candidate Tab chose
}

TEST_F(InputTest, GizmoPivotDotSwitchesToSetPivotAndAnArrowClickChangesNothing)
{
    setObjects({wt::box("a", -100, -100, -100, 200, 200, 200)});
    viewport->selectObject("a");
    viewport->updateGizmo();
    QPoint pivot;
    QPoint arrowTip;
    for (const ruvo::GizmoHandle& handle : viewport->transformState->gizmo.handles) {
        if (handle.kind == ruvo::GizmoHandleKind::pivot)
            pivot = handle.screenPoints.front().toPoint();
        if (handle.kind == ruvo::GizmoHandleKind::axisArrow && handle.axis == 0)
            arrowTip = handle.screenPoints.back().toPoint();
    }
    ASSERT_FALSE(pivot.isNull());
    // A click on an arrow starts a drag that the release within 3 px drops.
    const std::vector<ruvo::Entity> before = document->data().objects;
    click(arrowTip);
    EXPECT_TRUE(viewport->toolState->toolMessage.isEmpty());
    EXPECT_FALSE(viewport->transformState->activeGizmoHandle.has_value());
    EXPECT_TRUE(document->data().objects == before);
    click(pivot);
    EXPECT_EQ(viewport->toolState->tool, 16);
    // The next click sets the custom pivot and returns to Select.
    click({600, 60});
    EXPECT_EQ(viewport->toolState->tool, 0);
    ASSERT_TRUE(viewport->transformState->customPivot.has_value());

    // With Scale, hovering a box handle keeps it as the handle a press would grab.
    viewport->setTool(11);
    viewport->updateGizmo();
    const ruvo::GizmoHandle box = viewport->transformState->gizmo.handles.front();
    mouse(QEvent::MouseMove, box.screenPoints.front().toPoint(), Qt::NoButton, Qt::NoButton);
    ASSERT_TRUE(viewport->transformState->secondGizmoHandle.has_value());
    EXPECT_EQ(viewport->transformState->secondGizmoHandle->kind, box.kind);
    EXPECT_TRUE(viewport->inputState->hoverPick.id.isEmpty());
}

// A release ends what its own press started: a gizmo drag let go while a typed
// value is pending waits for that value, and the press on a dimension after it
// is still a dimension drag that its release commits as one undo step.
TEST_F(InputTest, AReleaseFinishesTheDimensionDragItsPressStarted)
{
    ruvo::ProjectData project;
    project.objects = {wt::box("a", 0, 0, 0)};
    ruvo::ModelDimension dimension;
    dimension.id = QStringLiteral("dim");
    dimension.anchors = {ruvo::makeDimensionAnchor(project.objects, "a", {0, 0, 0}),
                         ruvo::makeDimensionAnchor(project.objects, "a", {100, 0, 0})};
    dimension.placement = {0, -50, 0};
    dimension.textOffset = {0, -150, 0};
    project.dimensions = {dimension};
    document->reset(project);
    viewport->syncDocument();
    viewport->setStandardView(0);
    ruvo::CameraPose pose = viewport->cameraPose();
    pose.target = {50, -50, 0};
    pose.distance = 600;
    viewport->setCameraPose(pose);
    viewport->snapState->snapSettings.active = false;
    QStringList typed;
    viewport->commandCallback = [&](const QString& text) { typed << text; };

    viewport->selectObject("a");
    viewport->updateGizmo();
    QPoint arrow;
    for (const ruvo::GizmoHandle& handle : viewport->transformState->gizmo.handles)
        if (handle.kind == ruvo::GizmoHandleKind::axisArrow && handle.axis == 0)
            arrow = handle.screenPoints.back().toPoint();
    ASSERT_FALSE(arrow.isNull());
    mouse(QEvent::MouseButtonPress, arrow, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, arrow + QPoint(30, 0), Qt::NoButton, Qt::LeftButton);
    keyClick(Qt::Key_5);
    mouse(QEvent::MouseButtonRelease, arrow + QPoint(30, 0), Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(typed, QStringList{QStringLiteral("5")});
    ASSERT_TRUE(viewport->transformState->activeGizmoHandle);

    const std::size_t steps = document->undoIndex();
    const QPoint text = (viewport->projectToScreen(dimension.placement + dimension.textOffset) + QPointF(8, -8)).toPoint();
    const QPoint to = text + QPoint(0, 40);
    mouse(QEvent::MouseButtonPress, text, Qt::LeftButton, Qt::LeftButton);
    ASSERT_TRUE(viewport->dimensionState->dimensionDragging);
    mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(viewport->dimensionState->dimensionDragging);
    ASSERT_EQ(document->undoIndex(), steps + 1);
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Move dimension"));
    const ruvo::ModelDimension& moved = document->data().dimensions.front();
    EXPECT_LT(moved.textOffset.y, dimension.textOffset.y - 10.0); // down the screen is -y from the top
    EXPECT_EQ(moved.placement, dimension.placement);
    // The hover after it drags nothing on.
    const ruvo::Vec3 offset = moved.textOffset;
    mouse(QEvent::MouseMove, to + QPoint(0, 40), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(document->data().dimensions.front().textOffset, offset);
    EXPECT_FALSE(viewport->dimensionState->dimensionDragging);
}

TEST_F(InputTest, TapeMeasureLeavesAGuideAndDimensionToolCommitsADimension)
{
    QStringList messages;
    viewport->messageCallback = [&](const QString& text) { messages << text; };
    int edits = 0;
    viewport->modelEditedCallback = [&] { ++edits; };

    // The default camera looks down on the ground plane, where the points land.
    viewport->setTool(12);
    click({300, 300});
    ASSERT_TRUE(viewport->previewState->firstPoint.has_value());
    mouse(QEvent::MouseMove, {400, 300}, Qt::NoButton, Qt::NoButton);
    EXPECT_GT(viewport->previewState->dragDistance, 0.0);
    click({400, 300});
    ASSERT_EQ(document->data().objects.size(), 1u);
    EXPECT_EQ(document->data().objects[0].name, "Measurement guide");
    EXPECT_TRUE(document->data().objects[0].guide);
    EXPECT_TRUE(messages.back().contains(" mm · ΔX "));
    EXPECT_FALSE(viewport->previewState->firstPoint.has_value());
    // Two clicks on one spot measure nothing and leave no guide.
    click({200, 200});
    click({200, 200});
    EXPECT_EQ(document->data().objects.size(), 1u);

    viewport->setTool(13);
    click({250, 300});
    click({450, 300});
    EXPECT_EQ(viewport->dimensionState->dimensionAnchors.size(), 2u);
    click({350, 250});
    ASSERT_EQ(document->data().dimensions.size(), 1u);
    EXPECT_EQ(document->steps().back().label, "Dimension");
    EXPECT_EQ(document->data().dimensions[0].anchors.size(), 2u);
    EXPECT_TRUE(viewport->dimensionState->dimensionAnchors.empty());
    EXPECT_EQ(edits, 2);

    // A tool left half way leaves nothing behind for the next one.
    click({250, 300});
    ASSERT_EQ(viewport->dimensionState->dimensionAnchors.size(), 1u);
    viewport->setTool(0);
    viewport->setTool(13);
    click({260, 300});
    EXPECT_EQ(viewport->dimensionState->dimensionAnchors.size(), 1u);
    viewport->setTool(0);
    mouse(QEvent::MouseMove, {100, 100}, Qt::NoButton, Qt::NoButton);
    EXPECT_FALSE(viewport->previewState->currentPoint.has_value());
}

TEST_F(InputTest, TrimCutsTheEdgeAtTheBoundaryOnThePickedSide)
{
    ruvo::Entity a(ruvo::EntityKind::Line);
    a.id = "a";
    a.end = {200, 0, 0};
    ruvo::Entity b(ruvo::EntityKind::Line);
    b.id = "b";
    b.position = {100, -100, 0};
    b.end = {0, 200, 0};
    setObjects({a, b});
    ruvo::CameraPose top{{100, 0, 0}, 600, 0, 89.99, 42, false};
    viewport->setCameraPose(top);
    QStringList messages;
    viewport->messageCallback = [&](const QString& text) { messages << text; };

    viewport->setTool(21);
    const QPoint onBoundary = viewport->projectToScreen({100, 50, 0}).toPoint();
    click(onBoundary);
    EXPECT_EQ(viewport->snapState->referencePick.id, "b");
    EXPECT_EQ(messages.value(0), "已選界線 · 點要剪走的一段");
    click(onBoundary);
    EXPECT_EQ(viewport->toolState->toolMessage, "這是已選界線，請點另一條線。按 Esc 可重選界線。");

    click(viewport->projectToScreen({160, 0, 0}).toPoint());
    EXPECT_EQ(document->steps().back().label, "Trim / extend edge");
    EXPECT_TRUE(viewport->snapState->referencePick.id.isEmpty());
    EXPECT_EQ(messages.back(), "已完成 · 點下一條界線，或按空白鍵返回選取");
    // Whatever the sketch merged into, nothing reaches beyond the boundary now.
    Bnd_Box box;
    for (const ruvo::Entity& e : document->data().objects)
        BRepBndLib::Add(ruvo::entityWorldShape(ruvo::worldPlacedEntity(document->data().objects, e)), box);
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    EXPECT_NEAR(x1, 100.0, 1e-3);
    EXPECT_NEAR(x0, 0.0, 1e-3);
}

TEST_F(InputTest, RestoreFilletsTakesRoundFacesAndRefusesFlatOnes)
{
    // A box whose vertical edges are rounded with 50 mm.
    const TopoDS_Shape solid = BRepPrimAPI_MakeBox(gp_Pnt(-100, -100, -100), 200, 200, 200).Shape();
    BRepFilletAPI_MakeFillet rounding(solid);
    for (TopExp_Explorer e(solid, TopAbs_EDGE); e.More(); e.Next()) {
        gp_Pnt a = BRep_Tool::Pnt(TopExp::FirstVertex(TopoDS::Edge(e.Current())));
        gp_Pnt b = BRep_Tool::Pnt(TopExp::LastVertex(TopoDS::Edge(e.Current())));
        if (std::abs(a.X() - b.X()) < 1e-9 && std::abs(a.Y() - b.Y()) < 1e-9)
            rounding.Add(50.0, TopoDS::Edge(e.Current()));
    }
    ruvo::Entity rounded = ruvo::makeBrepEntity(rounding.Shape(), "rounded", {}, {});
    rounded.id = "r";
    setObjects({rounded});
    lookFront({0, 0, 0}, 600);
    viewport->setTool(35);
    click({320, 240}); // the flat front face
    EXPECT_EQ(viewport->toolState->toolMessage, "請點圓弧或圓角曲面，避免還原整個平面。");
    EXPECT_TRUE(viewport->selection.items.empty());
    const QPoint round = viewport->projectToScreen({-90, -100, 0}).toPoint(); // on the left rounding
    click(round);
    ASSERT_EQ(viewport->selection.items.size(), 1u);
    EXPECT_EQ(viewport->selection.items[0].kind, 1);
    click(round);
    EXPECT_TRUE(viewport->selection.items.empty()); // a second click takes it off again
}

TEST_F(InputTest, FilletAndEraserPickEdgesBeforeTheirEditRefuses)
{
    setObjects({wt::box("a", -100, -100, -100, 200, 200, 200)});
    lookFront({0, 0, 0}, 600);
    QStringList messages;
    viewport->messageCallback = [&](const QString& text) { messages << text; };
    const QPoint bottom = viewport->projectToScreen({0, -100, -100}).toPoint() + QPoint(0, -2);
    const QPoint left = viewport->projectToScreen({-100, -100, 0}).toPoint() + QPoint(2, 0);

    viewport->setTool(8);
    click({320, 240});
    EXPECT_EQ(viewport->toolState->toolMessage, "Fillet needs an Edge, not a Face · 請選擇有效邊線");
    click(bottom); // an edge of the solid starts the fillet at once
    ASSERT_EQ(viewport->selection.items.size(), 1u);
    EXPECT_EQ(viewport->selection.items[0].kind, 2);
    EXPECT_TRUE(viewport->transaction.active); // the fillet preview follows the cursor
    mouse(QEvent::MouseButtonPress, left, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    mouse(QEvent::MouseButtonRelease, left, Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
    EXPECT_EQ(viewport->selection.items.size(), 2u);
    EXPECT_EQ(messages.back(), "已選 2 條邊 · Shift 增減 · 點已選邊預覽，或輸入 R20 按 Enter");

    viewport->setTool(15);
    click({320, 240});
    EXPECT_EQ(messages.back(), "請指向要刪除的線條；共面分割邊會合併，外輪廓刪除會打開相關面。");
    EXPECT_EQ(document->undoIndex(), 0u);
    // An edge under the eraser is erased at once, as one undo step.
    click(bottom);
    EXPECT_EQ(document->undoIndex(), 1u);
    EXPECT_TRUE(viewport->selection.items.empty());
}

TEST_F(InputTest, EscapeCancelsThenClearsTheSelectionThenLeavesTheGroup)
{
    ruvo::Entity group(ruvo::EntityKind::Group);
    group.id = "g";
    group.name = "Cabinet";
    ruvo::Entity inner = wt::box("a", 0, 0, 0);
    inner.parentId = "g";
    setObjects({group, inner});
    viewport->enterGroup("g");
    viewport->selectObject("a");
    viewport->inputState->boxSelecting = true;
    viewport->activateWindow();
    viewport->setFocus();

    keyClick(Qt::Key_Escape);
    EXPECT_FALSE(viewport->inputState->boxSelecting);
    EXPECT_EQ(viewport->selection.items.size(), 1u);
    keyClick(Qt::Key_Escape);
    EXPECT_TRUE(viewport->selection.items.empty());
    EXPECT_EQ(viewport->selection.editContext, "g");
    keyClick(Qt::Key_Escape);
    EXPECT_TRUE(viewport->selection.editContext.isEmpty());
}

TEST_F(InputTest, ClickSelectsAndAClickOnNothingClears)
{
    setObjects({wt::box("a", -100, -100, -100, 200, 200, 200)});
    lookFront({0, 0, 0}, 600);
    QStringList selected;
    viewport->selectionCallback = [&](const QString& id) { selected << id; };
    click({320, 240});
    EXPECT_EQ(viewport->selectedId(), "a");
    click({20, 20});
    EXPECT_TRUE(viewport->selection.items.empty());
    EXPECT_EQ(selected, (QStringList{"a", ""}));
    EXPECT_TRUE(document->data().objects.size() == 1); // nothing was changed
}

TEST_F(InputTest, RightClickSelectsWhatIsUnderTheCursorAndLocksIt)
{
    setObjects({wt::box("a", -100, -100, -100, 200, 200, 200), wt::box("b", 500, 0, 0)});
    lookFront({0, 0, 0}, 600);
    QMap<QString, bool> enabled;
    QString choose = "鎖定 / Lock";
    ruvo::setContextMenuRunner([&](QMenu& menu, const QPoint&) -> QAction* {
        EXPECT_EQ(menu.objectName(), "geometryContextMenu");
        QAction* chosen = nullptr;
        for (QAction* action : menu.actions()) {
            if (action->isSeparator())
                continue;
            enabled[action->text()] = action->isEnabled();
            if (action->text() == choose)
                chosen = action;
        }
        if (chosen)
            chosen->trigger();
        return chosen;
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, {320, 240}, viewport->mapToGlobal(QPoint(320, 240)));
    QApplication::sendEvent(viewport.get(), &event);
    ruvo::setContextMenuRunner({});

    EXPECT_EQ(viewport->selectedId(), "a");
    EXPECT_EQ(enabled.size(), 23);
    EXPECT_TRUE(enabled["建立群組 / Make Group"]);
    EXPECT_FALSE(enabled["解散一層 / Explode"]);
    EXPECT_FALSE(enabled["Divide / 平分"]);
    EXPECT_FALSE(enabled["設為門板／門鉸設定…"]); // no door dialog in this build
    EXPECT_TRUE(document->find("a")->locked);
    EXPECT_FALSE(document->find("b")->locked);

    // On empty space the selection stays: two edges enable the edge commands,
    // an edge with a face disables them but not Delete.
    auto open = [&] {
        enabled.clear();
        choose.clear();
        ruvo::setContextMenuRunner([&](QMenu& menu, const QPoint&) -> QAction* {
            for (QAction* action : menu.actions())
                if (!action->isSeparator())
                    enabled[action->text()] = action->isEnabled();
            return nullptr;
        });
        QContextMenuEvent empty(QContextMenuEvent::Mouse, {10, 10}, viewport->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(viewport.get(), &empty);
        ruvo::setContextMenuRunner({});
    };
    viewport->selection.items = {{"a", 2, 1}, {"a", 2, 2}};
    open();
    EXPECT_EQ(viewport->selection.items.size(), 2u);
    EXPECT_TRUE(enabled["Divide / 平分"]);
    EXPECT_TRUE(enabled["Weld / 焊接連續線"]);
    EXPECT_TRUE(enabled["合併共面分割邊 / Dissolve edges"]);
    viewport->selection.items = {{"a", 2, 1}, {"a", 1, 1}};
    open();
    EXPECT_FALSE(enabled["Divide / 平分"]);
    EXPECT_FALSE(enabled["合併共面分割邊 / Dissolve edges"]);
    EXPECT_TRUE(enabled["刪除所選點／線／面 / Delete selection"]);
    viewport->selection.items = {{"a", 0, 0}, {"b", 0, 0}};
    open();
    EXPECT_FALSE(enabled["設為門板／門鉸設定…"]); // two unrelated objects
    viewport->selection.items.clear();
    open();
    for (auto it = enabled.cbegin(); it != enabled.cend(); ++it)
        EXPECT_FALSE(it.value()) << it.key().toStdString();
}

} // namespace
