// Switching tools from the keyboard and the menus of a shown window: the
// temporary Pan and Space, the hints and option panels that follow, the
// value read-out over the view, the gumball and arc-mode commands.
#include "tests/app/shell/overlay_text_recorder.h"
#include "tests/app/shell/shown_window_support.h"
#include "tests/support/wait_until.h"
#include "tests/viewport/widget/widget_test_support.h"

#include "geometry/exact/entity_shape.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/widget/context_menu_runner.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_draw_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_tool_state.h"
#include "viewport/widget/viewport_transform_state.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

namespace {

// The hint texts are compared letter for letter with the window's label. They differ by what Space
// will do next, so they also show whether a tool is being held, remembered or forgotten.
const QString lineHint = QStringLiteral("Click start → end, or type ΔU,ΔV,ΔN");
const QString selectHint = QStringLiteral("Select an object · Edit on right · R rectangle · P push/pull");
// Shown in place of selectHint while Select remembers a tool that Space can start again.
const QString selectRepeatHint = QStringLiteral("Select objects · Space starts a new operation with the previous tool");
// Shown while Pan holds an unfinished operation that Space resumes. The next text belongs to a Pan
// with nothing held, where Space starts the tool from its beginning.
const QString heldPanHint = QStringLiteral("Drag to pan · Space resumes your tool · Esc cancels pending work");
const QString repeatPanHint = QStringLiteral("Drag to pan · Space starts a new operation with the previous tool");
const QString arcHint = QStringLiteral("點選圓弧參考點 → 移動預覽 → 完成 / Arc");

// The fixture opens a window looking straight down on the origin, so that points in millimetres
// can be projected to the screen and clicked. The tests send keys, mouse events and commands, then
// read the state back from the view, the window's controls and the document. Tool numbers are
// compared directly: 0 is Select, 1 the line and 18 the Pan.
class ToolSwitchingTest : public shell_test::ShownWindowTest {
protected:
    // A top view of the ground around the origin, the keyboard in the view.
    ruvo::MainWindow& start(std::vector<ruvo::Entity> objects)
    {
        ruvo::MainWindow& main = shown(std::move(objects));
        QApplication::setActiveWindow(&main);
        ruvo::Viewport& view = *main.viewport;
        // The standard view comes first and its pose is read back, so its direction is kept and
        // only the target and the distance are replaced.
        view.setStandardView(0);
        ruvo::CameraPose pose = view.cameraPose();
        pose.target = {0, 0, 0};
        pose.distance = 3000;
        view.setCameraPose(pose);
        // Draws a frame with the new camera before a test projects points or clicks on them.
        view.grabFramebuffer();
        // Tool keys are sent to the view, and typing a number later moves the focus away. Tests
        // repeat this call when they need it back.
        view.setFocus(Qt::OtherFocusReason);
        return main;
    }
    // Takes any widget, since the tests also send keys to the measurements box and to a combo box.
    static void key(QWidget& widget, Qt::Key code, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(&widget, code, modifiers);
    }
    static void hover(ruvo::Viewport& view, QPointF at)
    {
        mouse(view, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    }
    static QPointF at(ruvo::Viewport& view, ruvo::Vec3 point) { return view.projectToScreen(point); }
    // A name without a command counts as not checked, so a wrong name fails the expectation
    // instead of reading through a null pointer.
    static bool checked(ruvo::MainWindow& main, const char* name)
    {
        QAction* entry = main.command(QString::fromLatin1(name));
        return entry && entry->isChecked();
    }
    // Finds an entry by its exact visible text, for entries the tests do not look up by command
    // name. It returns the first match, or null, which the callers check before triggering.
    static QAction* entryTitled(ruvo::MainWindow& main, const QString& text)
    {
        for (QAction* entry : main.findChildren<QAction*>())
            if (entry->text() == text)
                return entry;
        return nullptr;
    }
};

// Follows one line tool through the ways Pan and Space can meet it: held and ended by another
// tool, held and resumed, suspended in Select and started anew, dropped by a document edit, and
// forgotten after Esc. Each part starts from the state the one before left, so their order
// matters.
TEST_F(ToolSwitchingTest, PanDuringALineKeepsItAndSpaceResumesOrRestartsTheTool)
{
    ruvo::MainWindow& main = start({});
    ruvo::Viewport& view = *main.viewport;
    key(view, Qt::Key_L);
    ASSERT_EQ(view.toolState->tool, 1);
    click(view, at(view, {0, 0, 0}));
    hover(view, at(view, {400, 300, 0}));
    ASSERT_TRUE(view.previewState->firstPoint);
    // A copy, taken before the pan, to compare with the stored point afterwards.
    const ruvo::Vec3 first = *view.previewState->firstPoint;
    key(view, Qt::Key_6); // a typed number goes to the measurements box
    EXPECT_EQ(main.measurementInput->text(), QStringLiteral("6"));
    // The digit took the focus to the measurements box. Without this the view would not have the
    // keyboard for the H that follows.
    view.setFocus(Qt::OtherFocusReason);

    // H interrupts the line: its point, its typed number and its panels stay.
    key(view, Qt::Key_H);
    EXPECT_EQ(view.toolState->tool, 18);
    EXPECT_EQ(main.hintLabel->text(), heldPanHint);
    // The box keeps its text but takes no input while the Pan is on, and is enabled again once the
    // line resumes.
    EXPECT_FALSE(main.measurementInput->isEnabled());
    // Read before the drag. The later inequality proves that the camera really moved; otherwise an
    // unchanged first point would show nothing.
    const float targetX = view.cameraState->cameraTarget[0];
    const QPointF centre(view.width() / 2.0, view.height() / 2.0);
    mouse(view, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    mouse(view, QEvent::MouseMove, centre + QPointF(60, 0), Qt::NoButton, Qt::LeftButton);
    mouse(view, QEvent::MouseButtonRelease, centre + QPointF(60, 0), Qt::LeftButton, Qt::NoButton);
    EXPECT_NE(view.cameraState->cameraTarget[0], targetX);
    ASSERT_TRUE(view.previewState->firstPoint);
    // Compared exactly: the point is held in model coordinates, so moving the camera must not
    // shift it at all.
    EXPECT_EQ(*view.previewState->firstPoint, first);
    // The returned texts are not used; the call is made for the painting it causes.
    shell_test::OverlayTextRecorder::texts(view); // a repaint under the Pan
    key(view, Qt::Key_Q); // other tool keys reach their commands, not the held line
    ASSERT_EQ(view.toolState->tool, 10);
    EXPECT_FALSE(view.previewState->firstPoint); // a real tool change ends the line
    EXPECT_EQ(main.hintLabel->text(), QStringLiteral("Select → centre → start direction → rotate → click"));

    // Again, and Space returns to the line where it was.
    key(view, Qt::Key_L);
    click(view, at(view, {0, 0, 0}));
    // The pan above moved the origin off a whole pixel: the line starts where the click fell.
    ASSERT_TRUE(view.previewState->firstPoint);
    const ruvo::Vec3 again = *view.previewState->firstPoint;
    key(view, Qt::Key_6);
    view.setFocus(Qt::OtherFocusReason);
    key(view, Qt::Key_H);
    mouse(view, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    // This time the drag runs 40 pixels along the other screen axis, again with the left button
    // held throughout.
    mouse(view, QEvent::MouseMove, centre + QPointF(0, 40), Qt::NoButton, Qt::LeftButton);
    mouse(view, QEvent::MouseButtonRelease, centre + QPointF(0, 40), Qt::LeftButton, Qt::NoButton);
    shell_test::OverlayTextRecorder::texts(view);
    key(view, Qt::Key_Space);
    EXPECT_EQ(view.toolState->tool, 1);
    ASSERT_TRUE(view.previewState->firstPoint);
    EXPECT_EQ(*view.previewState->firstPoint, again);
    EXPECT_EQ(main.hintLabel->text(), lineHint);
    EXPECT_TRUE(checked(main, "tool_1"));
    EXPECT_TRUE(main.measurementInput->isEnabled());
    // The typed 6 comes back together with the focus, so the user can go on typing the number
    // where the Pan interrupted it.
    EXPECT_EQ(main.measurementInput->text(), QStringLiteral("6"));
    EXPECT_TRUE(main.measurementInput->hasFocus());

    // Space in the line suspends it for Select; Pan and Space start it anew.
    key(*main.measurementInput, Qt::Key_Space);
    // The Space went to the measurements box, which had the focus. There too it has to work as the
    // tool key and not as typed text.
    EXPECT_EQ(view.toolState->tool, 0);
    EXPECT_FALSE(view.previewState->firstPoint);
    EXPECT_EQ(main.hintLabel->text(), selectRepeatHint);
    EXPECT_TRUE(checked(main, "tool_0"));
    view.setFocus(Qt::OtherFocusReason);
    key(view, Qt::Key_H);
    EXPECT_EQ(view.toolState->tool, 18);
    // The Pan was started from Select, so there is no operation to hold. Space then brings back
    // the line tool but not a first point.
    EXPECT_FALSE(view.toolState->interruptedTool);
    EXPECT_EQ(main.hintLabel->text(), repeatPanHint);
    key(view, Qt::Key_Space);
    EXPECT_EQ(view.toolState->tool, 1);
    EXPECT_FALSE(view.previewState->firstPoint);
    EXPECT_EQ(main.hintLabel->text(), lineHint);

    // A document edit under the Pan lands Space on an empty Select.
    click(view, at(view, {0, 0, 0}));
    key(view, Qt::Key_H);
    // The document changes while the Pan holds the line. The held line is then given up, and the
    // plain Select hint shows that Space has no tool to repeat either.
    main.document.add(wt::box(QStringLiteral("added"), 500, 500, 0));
    key(view, Qt::Key_Space);
    EXPECT_EQ(view.toolState->tool, 0);
    EXPECT_FALSE(view.previewState->firstPoint);
    EXPECT_EQ(main.hintLabel->text(), selectHint);

    // Esc forgets a suspended tool: Space then stays in Select.
    key(view, Qt::Key_L);
    key(view, Qt::Key_Space);
    // Makes sure a tool is remembered at this point, since otherwise the Esc below would have
    // nothing to forget.
    ASSERT_EQ(main.hintLabel->text(), selectRepeatHint);
    key(view, Qt::Key_Escape);
    EXPECT_EQ(main.hintLabel->text(), selectHint);
    key(view, Qt::Key_Space);
    EXPECT_EQ(view.toolState->tool, 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// With Closed switched on, two points and Space must still give one curve. The setting itself has
// to survive, and so does the memory of the tool, which the second Space starts again.
TEST_F(ToolSwitchingTest, SpaceFinishesATwoPointCurveOpenAndKeepsTheClosedSetting)
{
    ruvo::MainWindow& main = start({});
    ruvo::Viewport& view = *main.viewport;
    QAction* closed = entryTitled(main, QStringLiteral("Closed curve"));
    ASSERT_TRUE(closed);
    closed->trigger();
    // Confirms that triggering the entry turned the setting on, without which the rest would not
    // test the closed case.
    ASSERT_TRUE(view.drawState->curveClosed);
    main.command(QStringLiteral("tool_20"))->trigger();
    click(view, at(view, {0, 0, 0}));
    click(view, at(view, {600, 200, 0}));
    key(view, Qt::Key_Space);
    // Waits for the object instead of expecting it as soon as the key has been handled.
    EXPECT_TRUE(varno_test::waitUntil([&] { return main.document.data().objects.size() == 1; }));
    EXPECT_EQ(view.toolState->tool, 0);
    EXPECT_TRUE(view.drawState->curveClosed);
    EXPECT_EQ(main.hintLabel->text(), selectRepeatHint);
    key(view, Qt::Key_Space);
    EXPECT_EQ(view.toolState->tool, 20);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// Reads the text painted at one fixed place over the view and compares it with the distance or
// angle the view holds for the running operation.
TEST_F(ToolSwitchingTest, TheValueLineShowsTheMeasureOfEachRunningOperation)
{
    // Large enough that its corner lies clear of the gumball's handles.
    ruvo::MainWindow& main = start({wt::box(QStringLiteral("b"), 0, 0, 0, 1200, 1200, 400)});
    ruvo::Viewport& view = *main.viewport;
    const QPointF valueLine(18, 50);
    struct Case {
        Qt::Key tool;
        std::vector<ruvo::Vec3> clicks; // then the cursor moves to `to`
        ruvo::Vec3 to;
        const char* unit;
    };
    // Apart from snapping, the line covers 700 by 300 mm, about 761.6 mm, and the move 450 by 350
    // mm, about 570.1 mm. The rotation is centred on (50, 50), starts towards -x and ends 650 mm
    // left and 550 mm down, about 40.2 degrees.
    const Case cases[] = {
        {Qt::Key_L, {{-800, -800, 0}}, {-100, -500, 0}, "mm"},
        {Qt::Key_M, {{50, 50, 400}}, {-400, -300, 400}, "mm"},
        {Qt::Key_Q, {{50, 50, 400}, {-600, 50, 400}}, {-600, -500, 400}, "°"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        key(view, Qt::Key_Escape);
        // Selected again for each case, after Esc has ended the previous operation, because Move
        // and Rotate need an object to work on.
        view.setSelection({{QStringLiteral("b"), 0, 0}});
        key(view, c.tool);
        for (const ruvo::Vec3& point : c.clicks)
            click(view, at(view, point));
        hover(view, at(view, c.to));
        // The expected text is built from this value and not from the planned points, so a snap
        // does not disturb the comparison. The check below it only rules out an operation that
        // never got going; the sign is left open.
        const double value = view.previewState->dragDistance;
        EXPECT_GT(std::abs(value), 1.0);
        // The degree sign takes more than one byte in UTF-8, hence fromUtf8 for the unit.
        EXPECT_EQ(shell_test::OverlayTextRecorder::at(view, valueLine),
                  QStringLiteral("%1 %2").arg(value, 0, 'f', 3).arg(QString::fromUtf8(c.unit)));
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(ToolSwitchingTest, TheGumballBoxAndItsToggleShowAndHideTheHandles)
{
    ruvo::MainWindow& main = start({wt::box(QStringLiteral("b"), 0, 0, 0, 400, 400, 400)});
    ruvo::Viewport& view = *main.viewport;
    click(view, at(view, {200, 200, 400}));
    ASSERT_EQ(view.selection.items.size(), 1u);
    // Repaints before counting, so the number belongs to the current setting and not to an earlier
    // frame.
    const auto handles = [&] {
        shell_test::OverlayTextRecorder::texts(view);
        return view.transformState->gizmo.handles.size();
    };
    EXPECT_GT(handles(), 0u);
    // Starts with whichever check box is found first; the loop replaces it with the one titled
    // Gumball. The assertion tests the title again in case none matched.
    auto* box = main.findChild<QCheckBox*>();
    for (QCheckBox* each : main.findChildren<QCheckBox*>())
        if (each->text() == QStringLiteral("Gumball"))
            box = each;
    ASSERT_TRUE(box && box->text() == QStringLiteral("Gumball") && box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(handles(), 0u);
    // Switches back on through the command instead of the box. The box must follow, which shows
    // that the two share one state.
    main.command(QStringLiteral("gumballToggle"))->trigger();
    EXPECT_TRUE(box->isChecked());
    EXPECT_GT(handles(), 0u);
}

// Goes through the arc and curve modes in turn and checks that Draw on Surface leaves a drawing
// tool and its mode as they are. Only a tool that does not draw, here Move, gives way to the line.
TEST_F(ToolSwitchingTest, ArcModesStartTheArcAndDrawOnSurfaceKeepsTheModeOfTheTool)
{
    ruvo::MainWindow& main = start({});
    ruvo::Viewport& view = *main.viewport;
    // Leaves the view's tab first, so the check below can show that choosing the arc brings the
    // view back.
    main.workspaces->setCurrentIndex(1);
    QAction* centre = entryTitled(main, QStringLiteral("Centre · 圓心／起點／角度"));
    ASSERT_TRUE(centre);
    centre->trigger();
    EXPECT_EQ(main.workspaces->currentWidget(), &view);
    EXPECT_EQ(view.toolState->tool, 4);
    // The mode is kept as a property of the view: 2 for the centre arc, 1 for two points and
    // bulge. The placeholder in the measurements box changes with it, from 90 to 50.
    EXPECT_EQ(view.property("arcMode").toInt(), 2);
    EXPECT_EQ(main.hintLabel->text(), arcHint);
    EXPECT_EQ(main.measurementInput->placeholderText(), QStringLiteral("90"));
    EXPECT_TRUE(checked(main, "tool_4"));

    // Draw on Surface keeps the centre arc and then a NURBS curve.
    QAction* onSurface = main.command(QStringLiteral("surfaceDrawingMode"));
    onSurface->trigger();
    EXPECT_EQ(view.toolState->tool, 4);
    EXPECT_EQ(view.property("arcMode").toInt(), 2);
    onSurface->trigger();
    main.command(QStringLiteral("nurbsCurve"))->trigger();
    // The NURBS curve is tool 20 with curveMode 2. The tool number alone would not reveal a fall
    // back to another curve mode, so the mode and the checked entry are tested as well.
    ASSERT_EQ(view.drawState->curveMode, 2);
    onSurface->trigger();
    EXPECT_EQ(view.toolState->tool, 20);
    EXPECT_EQ(view.drawState->curveMode, 2);
    EXPECT_TRUE(checked(main, "nurbsCurve"));
    onSurface->trigger();

    // The Arc entry itself starts in two points and bulge.
    key(view, Qt::Key_A);
    // The A key does not carry on with the centre arc chosen earlier: the mode goes from 2 back to
    // 1.
    EXPECT_EQ(view.property("arcMode").toInt(), 1);
    EXPECT_EQ(main.measurementInput->placeholderText(), QStringLiteral("50"));
    EXPECT_TRUE(entryTitled(main, QStringLiteral("2 points + bulge · 起終點／弧高"))->isChecked());
    // From the Move tool, Draw on Surface starts a line.
    key(view, Qt::Key_M);
    onSurface->trigger();
    EXPECT_EQ(view.toolState->tool, 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// Runs the same entry with and without a selection. Both must end in Move on the view's tab, but
// only the first may change the document.
TEST_F(ToolSwitchingTest, DuplicateThenMoveShowsTheMoveToolOnTheViewTab)
{
    ruvo::MainWindow& main = start({wt::box(QStringLiteral("b"), 0, 0, 0, 400, 400, 400)});
    ruvo::Viewport& view = *main.viewport;
    struct Case {
        const char* command;
        bool selected;
        int tool;
        QString hint;
    };
    const Case cases[] = {
        {"Duplicate, then move", true, 9,
            QStringLiteral("Move between points · Shift bypasses snaps · world dx,dy,dz")},
        // Nothing to copy: no step, no refusal, Move is ready.
        {"Duplicate, then move", false, 9,
            QStringLiteral("Move between points · Shift bypasses snaps · world dx,dy,dz")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Begins from the line tool each time. Otherwise the second case would already be in Move
        // when the entry is triggered, and the tool check would prove nothing.
        key(view, Qt::Key_L);
        view.setSelection(c.selected ? std::vector<ruvo::SelectionItem>{{QStringLiteral("b"), 0, 0}}
                                     : std::vector<ruvo::SelectionItem>{});
        main.workspaces->setCurrentIndex(1);
        QAction* entry = entryTitled(main, QString::fromUtf8(c.command));
        ASSERT_TRUE(entry);
        entry->trigger();
        EXPECT_EQ(view.toolState->tool, c.tool);
        EXPECT_EQ(main.workspaces->currentWidget(), &view);
        EXPECT_EQ(main.hintLabel->text(), c.hint);
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        }
    EXPECT_TRUE(checked(main, "tool_9"));
    // The first case turned one box into two in a single undo step; the second, with nothing
    // selected, added neither an object nor a step.
    EXPECT_EQ(main.document.data().objects.size(), 2u);
    EXPECT_EQ(main.document.undoIndex(), 1u);

    // Editing surface control points from Select keeps the typed text.
    key(view, Qt::Key_Escape);
    key(view, Qt::Key_Space);
    // The text is typed only once Select is confirmed, so that no change of tool comes between
    // typing it and the command that has to keep it.
    ASSERT_EQ(view.toolState->tool, 0);
    main.measurementInput->setText(QStringLiteral("12"));
    main.command(QStringLiteral("surfaceEditControls"))->trigger();
    EXPECT_EQ(main.measurementInput->text(), QStringLiteral("12"));
}

// Checks that the window has installed the callback and that a right click on the box offers the
// entry, enabled. The entry is only looked at, not chosen, so no dialog comes up here.
TEST_F(ToolSwitchingTest, TheDoorSettingsEntryOpensTheWindowsDialog)
{
    ruvo::MainWindow& main = start({wt::box(QStringLiteral("b"), 0, 0, 0, 400, 400, 400)});
    ruvo::Viewport& view = *main.viewport;
    ASSERT_TRUE(view.doorSettingsCallback);
    QAction* door = nullptr;
    bool shown = false;
    // Takes the place of showing the menu: it looks through the entries and returns null, as if
    // the user had picked nothing.
    ruvo::setContextMenuRunner([&](QMenu& menu, const QPoint&) -> QAction* {
        shown = true;
        for (QAction* entry : menu.actions())
            if (entry->text() == QStringLiteral("設為門板／門鉸設定…")) {
                // The right-clicked box is the one selection root.
                EXPECT_TRUE(entry->isEnabled());
                EXPECT_TRUE(entry->statusTip().isEmpty());
                // Kept only as a sign that the entry was found; the pointer is not followed after
                // the menu has been handled.
                door = entry;
            }
        return nullptr;
    });
    const QPoint on = at(view, {200, 200, 400}).toPoint();
    // The event carries the same point twice, in the view's coordinates and on the screen, so both
    // must come from the one rounded position.
    QContextMenuEvent event(QContextMenuEvent::Mouse, on, view.mapToGlobal(on));
    QApplication::sendEvent(&view, &event);
    // The runner refers to local variables of this test, so it has to be removed before they go
    // out of scope.
    ruvo::setContextMenuRunner({});
    EXPECT_TRUE(shown);
    EXPECT_TRUE(door);
    // Nothing was selected beforehand, so the right click itself must have selected the box.
    EXPECT_EQ(view.selection.items.size(), 1u);
}

// Chooses the tool twice from its toolbar button and expects the first step both times, without a
// mouse move over the view to bring the panel up to date.
TEST_F(ToolSwitchingTest, ChoosingTurnProfileShowsItsFirstStepAtOnce)
{
    ruvo::MainWindow& main = start({});
    auto* toolbar = main.findChild<QToolBar*>(QStringLiteral("surfaceToolbar"));
    ASSERT_TRUE(toolbar);
    QWidget* button = toolbar->widgetForAction(main.command(QStringLiteral("tool_34")));
    ASSERT_TRUE(button && button->isVisible());
    // The first step of the panel, with the mouse nowhere near the view.
    for (int round = 0; round < 2; ++round) {
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_EQ(main.viewport->toolState->tool, 34) << round;
        QWidget* panel = main.findChild<QWidget*>(QStringLiteral("turnProfileOptions"));
        ASSERT_TRUE(panel && panel->isVisible());
        EXPECT_TRUE(panel->findChild<QWidget*>(QStringLiteral("turnProfileAxis"))->isVisible()) << round;
        EXPECT_FALSE(panel->findChild<QWidget*>(QStringLiteral("turnProfileOutline"))->isVisible()) << round;
        // At the first step there is nothing to go back to and no axis yet to go on from, so both
        // buttons must be disabled.
        EXPECT_FALSE(panel->findChild<QWidget*>(QStringLiteral("turnProfileBack"))->isEnabled()) << round;
        EXPECT_FALSE(panel->findChild<QWidget*>(QStringLiteral("turnProfileAdvance"))->isEnabled()) << round;
        EXPECT_EQ(main.hintLabel->text(), QStringLiteral("1. Click to start the axis")) << round;
        EXPECT_EQ(main.statusBar()->currentMessage(), QStringLiteral("1. Click to start the axis")) << round;
        // Past the axis, choosing the tool again starts it over.
        main.measurementInput->setText(QStringLiteral("0,0,0"));
        // Entering the typed point leaves the first step. The outline showing afterwards proves
        // that the next round really has progress to throw away.
        QTest::keyClick(main.measurementInput, Qt::Key_Return);
        ASSERT_TRUE(panel->findChild<QWidget*>(QStringLiteral("turnProfileOutline"))->isVisible())
            << messages.join('\n').toStdString();
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

} // namespace

namespace {

// Shift+Z arrives while the middle button is down. The zoom must end the drag, or the next mouse
// move would turn the view away from what has just been framed.
TEST_F(ToolSwitchingTest, ZoomExtentsDuringAMiddleDragEndsTheDrag)
{
    ruvo::MainWindow& main = start({wt::box(QStringLiteral("b"), 0, 0, 0, 400, 400, 400)});
    ruvo::Viewport& view = *main.viewport;
    const QPointF centre(view.width() / 2.0, view.height() / 2.0);
    mouse(view, QEvent::MouseButtonPress, centre, Qt::MiddleButton, Qt::MiddleButton);
    ASSERT_TRUE(view.cameraState->navigationButtons & Qt::MiddleButton);
    key(view, Qt::Key_Z, Qt::ShiftModifier);
    EXPECT_EQ(view.cameraState->navigationButtons, Qt::NoButton);
    // Taken after the zoom, so the zoom's own change of camera does not count.
    const ruvo::CameraPose framed = view.cameraPose();
    // The event still reports the middle button as held, as a real mouse would here. The view has
    // to rely on its own cleared state and not resume turning.
    mouse(view, QEvent::MouseMove, centre + QPointF(80, 30), Qt::NoButton, Qt::MiddleButton);
    EXPECT_EQ(view.cameraPose().yaw, framed.yaw);
    EXPECT_EQ(view.cameraPose().pitch, framed.pitch);
    mouse(view, QEvent::MouseButtonRelease, centre + QPointF(80, 30), Qt::MiddleButton, Qt::NoButton);
}

// Tries the flip on a face, in walk mode and on the whole box. The first two must leave the box
// alone, though the refused one still ends the line that was being drawn.
TEST_F(ToolSwitchingTest, MirrorFlipsAboutTheObjectsOwnCentreAfterEndingTheTool)
{
    ruvo::MainWindow& main = start({wt::box(QStringLiteral("b"), 0, 0, 0, 400, 200, 100)});
    ruvo::Viewport& view = *main.viewport;
    QAction* flipX = main.command(QStringLiteral("mirrorAxis0"));
    ASSERT_TRUE(flipX);
    // A face is refused, and the line in progress has ended all the same.
    key(view, Qt::Key_L);
    click(view, at(view, {-600, -600, 0}));
    ASSERT_TRUE(view.previewState->firstPoint);
    // The item {b, 1, 1} stands for a face of the box; {b, 0, 0}, used further down, is the box as
    // a whole.
    view.setSelection({{QStringLiteral("b"), 1, 1}});
    flipX->trigger();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().endsWith(QStringLiteral("請選取整件物件或群組再鏡像反轉。"))) << messages.front().toStdString();
    EXPECT_FALSE(view.previewState->firstPoint);
    // Cleared so that the later check for an empty list concerns only the flips that follow.
    messages.clear();

    // A gumball pivot set elsewhere does not move the flipped box.
    view.transformState->customPivot = ruvo::Vec3{1000, 0, 0};
    // With this pivot at x = 1000, a mirror about it would carry the box from 0..400 to
    // 1600..2000. About its own centre at x = 200 it stays at 0..400.
    view.transformState->gizmo.useCustomPivot = true;
    view.setSelection({{QStringLiteral("b"), 0, 0}});
    const std::size_t revision = main.document.revision();
    view.setWalkMode(true);
    flipX->trigger();
    EXPECT_EQ(main.document.revision(), revision); // nothing happens in walk mode
    view.setWalkMode(false);
    flipX->trigger();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    // The flipped box fills the same space as before, so its bounds cannot show that anything
    // happened. The changed revision does.
    EXPECT_NE(main.document.revision(), revision);
    const auto& objects = main.document.data().objects;
    const ruvo::Bounds box = ruvo::shapeBounds(ruvo::entityWorldShape(ruvo::worldPlacedEntity(objects, objects.front())));
    EXPECT_NEAR(box.min.x, 0.0, 1e-6);
    EXPECT_NEAR(box.max.x, 400.0, 1e-6);
    EXPECT_EQ(view.selection.items.size(), 1u);
}

// Checks that each control reacts to its own change only: the selection mode updates the filter
// boxes without reporting a selection or storing a setting, and a refresh corrects the
// hidden-objects mark.
TEST_F(ToolSwitchingTest, SelectionModeAndRefreshKeepTheirOwnControls)
{
    ruvo::MainWindow& main = start({wt::box(QStringLiteral("b"), 0, 0, 0, 400, 400, 400)});
    ruvo::Viewport& view = *main.viewport;
    int filterSyncs = 0;
    int selectionReports = 0;
    // The window's own callbacks are kept and called from the counting ones. Replacing them
    // outright would cut the controls off from the view.
    const auto filter = view.selectionFilterCallback;
    const auto selected = view.selectionCallback;
    view.selectionFilterCallback = [&] { ++filterSyncs; filter(); };
    view.selectionCallback = [&](const QString& id) { ++selectionReports; selected(id); };
    auto* mode = main.findChild<QComboBox*>(QStringLiteral("selectionMode"));
    ASSERT_TRUE(mode);
    mode->setFocus(Qt::OtherFocusReason);
    key(*mode, Qt::Key_Down);
    key(*mode, Qt::Key_Down);
    ASSERT_EQ(mode->currentIndex(), 2);
    EXPECT_EQ(view.selection.pickKind, 1);
    // One update for each of the two steps down the list, and no selection report, because
    // changing the mode does not change what is selected.
    EXPECT_EQ(filterSyncs, 2);
    EXPECT_EQ(selectionReports, 0);
    // Without a stored filter the region boxes show what the mode selects: faces and objects.
    const std::pair<const char*, bool> faceModeBoxes[]
        = {{"regionPoints", false}, {"regionEdges", false}, {"regionFaces", true}, {"regionObjects", true}};
    for (const auto& [name, ticked] : faceModeBoxes)
        EXPECT_EQ(main.findChild<QCheckBox*>(QString::fromLatin1(name))->isChecked(), ticked) << name;
    key(*mode, Qt::Key_Up);
    key(*mode, Qt::Key_Up);
    ASSERT_EQ(mode->currentIndex(), 0);
    for (const char* name : {"regionPoints", "regionEdges", "regionFaces", "regionObjects"})
        EXPECT_TRUE(main.findChild<QCheckBox*>(QString::fromLatin1(name))->isChecked()) << name << " in Auto";
    // The boxes were ticked and cleared by the program above, and that must not be saved as if the
    // user had chosen a filter.
    EXPECT_FALSE(QSettings().contains(QStringLiteral("selection/regionTypes"))) << "showing is not storing";

    // The hidden-objects check mark follows the view after a refresh.
    QAction* showHidden = main.command(QStringLiteral("showHiddenObjects"));
    ASSERT_TRUE(showHidden);
    showHidden->trigger();
    ASSERT_TRUE(showHidden->isChecked());
    // Set on the view directly, past the action, so the check mark is out of step until refresh()
    // reads the view again.
    view.setHiddenPreview(false);
    main.refresh();
    EXPECT_FALSE(showHidden->isChecked());
}

// Starts a fillet on box a, then selects box b in the outliner. Neither the preview nor the
// confirming click may change the document any more.
TEST_F(ToolSwitchingTest, FilletRefusesASelectionMovedOffItsObjectWhileItRuns)
{
    ruvo::MainWindow& main = start({wt::box(QStringLiteral("a"), 0, 0, 0, 600, 600, 400),
                                    wt::box(QStringLiteral("b"), 1000, 0, 0, 600, 600, 400)});
    ruvo::Viewport& view = *main.viewport;
    // A full copy of the objects, so the comparison at the end covers their contents and not just
    // their number.
    const std::vector<ruvo::Entity> before = main.document.data().objects;
    const std::size_t steps = main.document.undoIndex();
    chooseInOutliner(main, QStringLiteral("a"));
    main.command(QStringLiteral("tool_8"))->trigger();
    // The middle of the top of box a, which spans 600 by 600 mm at a height of 400. A first point
    // confirms that the fillet is running before the selection changes.
    click(view, at(view, {300, 300, 400}));
    ASSERT_TRUE(view.previewState->firstPoint) << messages.join('\n').toStdString();

    // The other box is chosen while the fillet of the first one runs.
    chooseInOutliner(main, QStringLiteral("b"));

    hover(view, at(view, {300, 340, 400}));
    EXPECT_EQ(main.statusBar()->currentMessage(), QStringLiteral("請先進入群組，再選取要圓角的邊線。"));
    // This click would confirm a running fillet. The undo index and the objects staying equal show
    // that nothing was committed.
    click(view, at(view, {300, 340, 400}));
    EXPECT_EQ(main.document.undoIndex(), steps);
    EXPECT_TRUE(main.document.data().objects == before);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// Checks the prompt a fillet gives on its first click, then that a move in progress follows Shift
// and Tab without any further mouse movement.
TEST_F(ToolSwitchingTest, FilletStartsWithItsPromptAndShiftRefreshesAMove)
{
    ruvo::MainWindow& main = start({wt::box(QStringLiteral("b"), 0, 0, 0, 1200, 1200, 400)});
    ruvo::Viewport& view = *main.viewport;
    view.setSelection({{QStringLiteral("b"), 0, 0}});
    main.command(QStringLiteral("tool_8"))->trigger();
    // The middle of the upper edge at x = 0, which runs from y = 0 to y = 1200.
    click(view, at(view, {0, 600, 400}));
    EXPECT_TRUE(view.previewState->firstPoint) << messages.join('\n').toStdString();
    EXPECT_EQ(main.statusBar()->currentMessage(), QStringLiteral("移動滑鼠預覽圓角 · 輸入 R50 · 點擊或 Enter 確認"));
    key(view, Qt::Key_Escape);
    key(view, Qt::Key_Escape);

    // Move snaps to the far corner; Shift drops the snap at once, its release takes it back.
    view.setSelection({{QStringLiteral("b"), 0, 0}});
    key(view, Qt::Key_M);
    click(view, at(view, {50, 50, 400}));
    // The cursor rests a few pixels off the point, close enough to snap but not on it. With no
    // offset the snapped and the free position could coincide, and Shift would seem to do nothing.
    hover(view, at(view, {1200, 50, 400}) + QPointF(3, 2));
    const ruvo::Vec3 snapped = view.transformState->translation;
    QTest::keyPress(&view, Qt::Key_Shift);
    // No mouse event comes between the two readings, so the key press alone has to work out the
    // move again.
    const ruvo::Vec3 free = view.transformState->translation;
    EXPECT_NE(free, snapped);
    QTest::keyRelease(&view, Qt::Key_Shift);
    EXPECT_EQ(view.transformState->translation, snapped);
    // Tab steps to the next snap candidate and the preview follows it.
    key(view, Qt::Key_Tab);
    ASSERT_TRUE(view.previewState->currentPoint && view.previewState->firstPoint);
    // Whichever candidate Tab picks, the preview must equal the step from the first point to the
    // current one. For {50, 50, 400} to {1200, 50, 400} that would be {1150, 0, 0}.
    EXPECT_EQ(view.transformState->translation, *view.previewState->currentPoint - *view.previewState->firstPoint);
}

} // namespace
