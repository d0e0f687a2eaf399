// Tool prompts and tool messages reach the status bar; the tool hint label of
// Push/Pull and Follow Me keeps the hint of the tool, also while a face is pulled.
// A step that commits, or a tool started anew, takes the refusal or prompt it
// leaves behind off the status bar.
#include "tests/app/shell/shown_window_support.h"
#include "tests/support/modal_steps.h"
#include "tests/viewport/widget/widget_test_support.h"

#include "geometry/exact/entity_shape.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_copy_state.h"
#include "viewport/widget/viewport_preview_state.h"

#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

// These tests drive the shown window through its commands, clicks and keys, then compare the
// status bar, the hint label and the document with exact values. They end by expecting `messages`
// to be empty, so a prompt must reach the status bar without also landing in that list.
class ToolPromptRoutesTest : public shell_test::ShownWindowTest {
protected:
    // Two boxes with the camera aimed at x = 200, midway between their tops' centres at x = 50 and
    // x = 350. One box sits inside a group, the other stands free, so a test can click either
    // without moving the view.
    ruvo::MainWindow& scene()
    {
        std::vector<ruvo::Entity> objects = groupedBox(QStringLiteral("g"), QStringLiteral("in"), 300);
        objects.push_back(wt::box(QStringLiteral("loose"), 0, 0, 0));
        ruvo::MainWindow& main = shown(objects);
        look(*main.viewport, 0, {200, 50, 0}, 1000);
        return main;
    }
    // The screen point at the centre of a box's top face, for a 100 mm box whose corner lies at
    // `x`: for 300 that is {350, 50, 100}.
    static QPointF topOf(ruvo::Viewport& view, double x) { return view.projectToScreen({x + 50, 50, 100}); }
};

// Runs each act under a freshly started tool and checks both places at once: the status bar must
// show the act's text while the hint label keeps what the tool put there.
TEST_F(ToolPromptRoutesTest, PromptsGoToTheStatusBarAndLeaveTheToolHint)
{
    ruvo::MainWindow& main = scene();
    ruvo::Viewport& view = *main.viewport;
    struct Case {
        const char* name;
        const char* tool;
        std::function<void()> act;
        // A function rather than a string, because the Push/Pull text contains the distance
        // reached, which is known only once the act has run.
        std::function<QString()> status; // read after the act
    };
    // Wraps a fixed text as such a function. The string is captured by value, so it outlives the
    // call.
    const auto text = [](const QString& status) { return [status] { return status; }; };
    // The top face of the loose box pressed with Push/Pull and pulled 60 mm up.
    const auto pullTopFace = [&] {
        // The pull is vertical, so it needs a view in which z = 100 and z = 160 fall on different
        // screen points. From straight above the cursor would hardly move.
        look(view, 5, {50, 50, 100}, 1000);
        const QPointF face = view.projectToScreen({50, 50, 100});
        mouse(view, QEvent::MouseMove, face, Qt::NoButton, Qt::NoButton);
        mouse(view, QEvent::MouseButtonPress, face, Qt::LeftButton, Qt::LeftButton);
        // The button is up again before the cursor moves, so the pull has to follow a free cursor
        // and is still uncommitted when the lambda returns.
        mouse(view, QEvent::MouseButtonRelease, face, Qt::LeftButton, Qt::NoButton);
        mouse(view, QEvent::MouseMove, view.projectToScreen({50, 50, 160}), Qt::NoButton, Qt::NoButton);
        EXPECT_NEAR(view.previewState->dragDistance, 60.0, 2.0); // within a pixel or so
    };
    // The cases share one window and run in this order. The view that pullTopFace sets and the box
    // clicked in the first case are not put back between them.
    const Case cases[] = {
        {"free 3D switched off under Push/Pull", "tool_6",
         [&] { QTest::mouseClick(main.findChild<QCheckBox*>("freeDrawingToggle"), Qt::LeftButton); },
         text(QStringLiteral("工作平面鎖定：平面工具會投影到目前工作平面。"))},
        {"Follow Me takes a path edge and asks for more", "tool_14",
         [&] { click(view, view.projectToScreen({50, 0, 100})); },
         text(QStringLiteral("已揀 1 段路線 · 可繼續點線，或點平面截面。 / 1 path picks · Add an edge or pick a "
                             "planar section."))},
        {"Follow Me refuses a face inside a closed group", "tool_14", [&] { click(view, topOf(view, 300)); },
         text(QStringLiteral("雙擊進入群組後再揀路線同截面。 / Enter the group to pick the path and section."))},
        {"Push/Pull drags the top face up", "tool_6", pullTopFace,
         [&] {
             // Built from the distance the view itself holds, with three decimals, since the
             // cursor reaches 60 mm only approximately.
             return QStringLiteral("Push/Pull · 結果 / Result: 向外 / Outward %1 mm · 正數基準 / Positive basis: 向外 / "
                                   "Outward；- 向內，+ 向外 / - inward, + outward · 無新增分件線 / Merge seam · Ctrl 切換")
                 .arg(view.previewState->dragDistance, 0, 'f', 3);
         }},
        {"Ctrl keeps the starting seam of the pulled face", "tool_6",
         [&] {
             // Ctrl has a seam to keep only while a face is being pulled, so the pull comes first
             // and is left running.
             pullTopFace();
             QTest::keyPress(&view, Qt::Key_Control);
             QTest::keyRelease(&view, Qt::Key_Control);
         },
         text(QStringLiteral("推拉：保留分件線 · 再按 Ctrl 取消 / Keep starting seam"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The items are cleared directly, so selectionChanged() has to be called by hand to pass
        // the change on.
        view.selection.items.clear();
        view.selectionChanged();
        // Going through tool_0 ends what the case before left running. Neighbouring cases use the
        // same tool, and choosing it directly would not be a change of tool.
        command(main, "tool_0");
        command(main, c.tool);
        const QString hint = main.hintLabel->text();
        ASSERT_FALSE(hint.isEmpty());
        // Emptied after the tool has started, so that a text found below can come only from the
        // act and not from the start of the tool.
        main.statusBar()->clearMessage();
        c.act();
        EXPECT_EQ(main.statusBar()->currentMessage(), c.status());
        EXPECT_EQ(main.hintLabel->text(), hint);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// The extent of an object's exact shape along x and y, in mm.
std::pair<double, double> planSize(const ruvo::MainWindow& main, const ruvo::Entity& entity)
{
    Bnd_Box box;
    // Both flags are false: neither a triangulation nor the shape tolerance enters the box. The
    // sizes can therefore be compared to within 1e-6 mm.
    BRepBndLib::AddOptimal(ruvo::entityWorldShape(ruvo::worldPlacedEntity(main.document.data().objects, entity)), box,
                           false, false);
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    return {x1 - x0, y1 - y0};
}

// Provokes the same refusal three times and leaves it by a commit, by Esc and by another tool. The
// status bar must be empty after each one.
TEST_F(ToolPromptRoutesTest, ACommitOrAToolStartedAnewTakesTheRefusalItLeavesOffTheStatusBar)
{
    ruvo::MainWindow& main = shown({});
    ruvo::Viewport& view = *main.viewport;
    const QString refusal = QStringLiteral("Rectangle has zero area");
    // A rectangle's first corner clicked, and the cursor back on it.
    const auto refusedRectangle = [&](const ruvo::Vec3& corner) {
        // With the cursor back on the first corner both sides are zero, which is what brings up
        // the refusal. The rectangle stays unfinished for the next step to deal with.
        look(view, 0, corner, 12000);
        command(main, "tool_2");
        click(view, view.projectToScreen(corner));
        mouse(view, QEvent::MouseMove, view.projectToScreen(corner), Qt::NoButton, Qt::NoButton);
        ASSERT_EQ(main.statusBar()->currentMessage(), refusal);
    };
    struct Case {
        const char* name;
        ruvo::Vec3 corner;
        std::function<void()> next; // what the user does after the refusal
        std::size_t made;           // rectangles committed by it
    };
    // The corners lie 8000 mm apart in y, so the 4000 by 3000 rectangle committed by the first
    // case ends well short of the next corner.
    const Case cases[] = {
        {"4000,3000 typed and entered", {0, 0, 0},
         [&] {
             // The first digit typed in the view moves on to the measurements box.
             QTest::keyClicks(&view, QStringLiteral("4"));
             ASSERT_EQ(main.measurementInput->text(), QStringLiteral("4"));
             // Only the rest is typed here: the 4 is already in the box, and together they read
             // 4000,3000.
             QTest::keyClicks(main.measurementInput, QStringLiteral("000,3000"));
             QTest::keyClick(main.measurementInput, Qt::Key_Return);
         },
         1},
        {"Esc pressed", {0, 8000, 0}, [&] { key(view, Qt::Key_Escape); }, 0},
        {"another tool chosen", {0, 16000, 0}, [&] { command(main, "tool_1"); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counted anew for each case, because the rectangle of the first one stays in the
        // document.
        const std::size_t before = main.document.data().objects.size();
        refusedRectangle(c.corner);
        c.next();
        ASSERT_EQ(main.document.data().objects.size(), before + c.made) << messages.join('\n').toStdString();
        // Only a case that commits has something to measure, and its rectangle is then the last
        // object.
        if (c.made) {
            const auto [width, depth] = planSize(main, main.document.data().objects.back());
            EXPECT_NEAR(width, 4000, 1e-6);
            EXPECT_NEAR(depth, 3000, 1e-6);
        }
        EXPECT_EQ(main.statusBar()->currentMessage(), QString());
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// Two commits with opposite outcomes: placing the cabinet must clear the prompt that led to it,
// while the copy must leave the prompt that its own commit has just set.
TEST_F(ToolPromptRoutesTest, APlacedQuickCabinetTakesThePastePromptOffAndACopyKeepsTheArrayPromptItsCommitGives)
{
    ruvo::MainWindow& main = shown({});
    ruvo::Viewport& view = *main.viewport;
    look(view, 0, {1000, 1000, 0}, 6000);
    varno_test::ModalSteps steps;
    // Queued before the toolbar click that opens the dialog. done() is asserted right after that
    // click, so the dialog must be answered while the click is still being handled.
    steps.then(QStringLiteral("quickCabinetDialog"), [](QWidget& dialog) {
        // A step that stops early closes the dialog rather than leaving the test waiting on it.
        const auto closing = qScopeGuard([&dialog] {
            // Runs on each way out, a failed ASSERT included. After a successful placement the
            // dialog is already hidden and nothing is rejected; the queued call waits until this
            // step has returned.
            if (dialog.isVisible())
                QMetaObject::invokeMethod(&dialog, "reject", Qt::QueuedConnection);
        });
        QTest::mouseClick(dialog.findChild<QToolButton*>(QStringLiteral("cabinetPreset0")), Qt::LeftButton);
        QPushButton* place = dialog.findChild<QPushButton*>(QStringLiteral("placeCabinet"));
        // The button is not enabled at once after the preset is chosen, so the wait keeps the
        // event loop running until it is. A click on a disabled button would do nothing.
        ASSERT_TRUE(QTest::qWaitFor([&] { return place->isEnabled(); }, 10000));
        QTest::mouseClick(place, Qt::LeftButton);
    });
    auto* toolbar = main.findChild<QToolBar*>(QStringLiteral("modellingToolbar"));
    ASSERT_NE(toolbar, nullptr);
    QTest::mouseClick(toolbar->widgetForAction(main.command(QStringLiteral("quickCabinet"))), Qt::LeftButton);
    ASSERT_TRUE(steps.done()) << steps.waitingFor().toStdString();
    ASSERT_TRUE(view.copyState->pastePlacement) << messages.join('\n').toStdString();
    ASSERT_EQ(main.statusBar()->currentMessage(),
              QStringLiteral("Paste preview · click a snapped point to place · Enter accepts · Esc cancels"));
    // Taken while the paste is still a preview, so the difference of one counts the placing click
    // alone.
    const std::size_t steps0 = main.document.undoIndex();
    click(view, view.projectToScreen({1000, 1500, 0}));
    ASSERT_EQ(main.document.undoIndex(), steps0 + 1);
    EXPECT_EQ(main.document.steps().back().label, QStringLiteral("Paste geometry"));
    EXPECT_EQ(main.statusBar()->currentMessage(), QString());

    // The placed cabinet, selected, moved aside as a copy: the commit's own
    // prompt for a copy array stays.
    const std::size_t count = main.document.data().objects.size();
    // The scene began empty, so the objects counted just before this are the cabinet's own, and a
    // full copy brings the total to exactly twice that.
    command(main, "tool_9");
    const QPointF from = view.projectToScreen({1000, 1500, 0});
    click(view, from);
    // Ctrl between the two clicks turns the move into a copy. The copy lands 3000 mm along x, from
    // 1000 to 4000.
    key(view, Qt::Key_Control);
    const QPointF to = view.projectToScreen({4000, 1500, 0});
    mouse(view, QEvent::MouseMove, to, Qt::NoButton, Qt::NoButton);
    click(view, to);
    ASSERT_EQ(main.document.data().objects.size(), 2 * count) << messages.join('\n').toStdString();
    EXPECT_EQ(main.statusBar()->currentMessage(),
              QStringLiteral("複製完成 · 輸入 *4 等距複製，或 /4 將距離分成 4 份 · Esc 結束陣列輸入"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

} // namespace
