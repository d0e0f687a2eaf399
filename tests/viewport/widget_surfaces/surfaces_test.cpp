// The surface tools, Pull, Turn Profile, the solid commands and the
// visibility commands of the real widget, driven by real input events and
// checked on the document: each result is one undo step of the expected
// geometry, and refusals leave the project as it was.
#include "tests/viewport/widget/viewport_input_support.h"
#include "viewport/widget/viewport_overlay.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_snap_state.h"
#include "viewport/widget/viewport_surface_state.h"
#include "viewport/widget/viewport_tool_state.h"

#include "geometry/exact/entity_shape.h"
#include "model/document/cad_task.h"
#include "model/records/render_light.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/tools/tool_kind.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

using ruvo::Vec3;

using wt::line;

// Holds the single CAD worker busy until released, so a job queued behind it
// can be cancelled or outrun by another change.
class WorkerGate {
public:
    // The job captures its own copy of the shared pointer, so the flag stays alive even if the
    // gate is destroyed before the worker looks at it again. Sleeping a millisecond between looks
    // keeps the wait from using a full core.
    WorkerGate()
    {
        ruvo::cadWorkerPool()->start([open = open_] {
            while (!open->load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    }
    // Releasing here as well means that a failed assertion or an exception cannot leave the worker
    // blocked for the tests that follow. Releasing twice is harmless, since it only stores true
    // again.
    ~WorkerGate() { release(); }
    void release() { open_->store(true); }

private:
    // The initializer runs before the constructor's body, so the job there captures a valid flag
    // that starts closed.
    std::shared_ptr<std::atomic<bool>> open_ = std::make_shared<std::atomic<bool>>(false);
};

// Shared helpers for the tests below. Input goes through the viewport, exact geometry is built on
// a worker, and results come back through the event loop, so a test pumps events with waitFor
// before it reads them. Refusals are collected as text by run, and expectOneUndoStep closes a test
// by undoing its result.
class SurfacesTest : public wt::ViewportInput<> {
protected:
    // Keeps processing events in slices of up to 5 ms until the condition holds or the time is up.
    // Sleeping instead would block this thread, and the worker's results could not be delivered.
    bool waitFor(const std::function<bool()>& done, int milliseconds = 20000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < milliseconds)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The condition is asked once more, so something finished by the last round of events
        // still counts.
        return done();
    }
    // Returns null for an unknown id. The pointer leads into the document's list, so fetch it
    // again after a commit or an undo.
    const ruvo::Entity* object(const QString& id) { return ruvo::findEntity(objects(), id); }
    double volume(const ruvo::Entity& e) { return ruvo::solidVolume(worldShape(e)); }
    // Writes the items unchecked, in the given order, and then announces them as a click would.
    // The order matters to the solid commands, which take the first item as the target.
    void select(const std::vector<ruvo::SelectionItem>& items)
    {
        viewport->selection.items = items;
        viewport->selectionChanged();
    }
    // Turns a refusal into its message. An empty string means that the command returned normally,
    // which is why successful calls are compared with "".
    std::string run(const std::function<void()>& command)
    {
        try {
            command();
        } catch (const std::exception& error) {
            return error.what();
        }
        return {};
    }
    // Checks the step's count and label, then undoes it and compares the whole object list with
    // the earlier one. The document is left undone, so check the result before calling this and do
    // not use pointers or references into the list afterwards.
    void expectOneUndoStep(const std::vector<ruvo::Entity>& before, std::size_t stepsBefore, const QString& label)
    {
        EXPECT_EQ(document->undoIndex(), stepsBefore + 1) << label.toStdString();
        EXPECT_EQ(document->steps().back().label, label);
        document->undo();
        // The undo changes the document directly, so the viewport has to be brought up to date for
        // whatever follows.
        viewport->syncDocument();
        EXPECT_TRUE(objects() == before) << label.toStdString();
    }
};

TEST_F(SurfacesTest, SolidCommandsReplaceTheTargetAndHideTheTool)
{
    struct Case {
        const char* label;
        // Empty means unite, which has its own command and no operation argument.
        std::optional<ruvo::SolidBoolean> operation;
        double volume;
    };
    // The boxes are 100 on a side, the second shifted by 50 in x. Together they span 0 to 150,
    // giving 1,500,000; the overlap and what remains of the target are both 50 wide, giving
    // 500,000 each.
    const Case cases[] = {{"Unite solids", std::nullopt, 150.0 * 100 * 100},
                          {"Subtract solids", ruvo::SolidBoolean::Subtract, 50.0 * 100 * 100},
                          {"Intersect solids", ruvo::SolidBoolean::Intersect, 50.0 * 100 * 100}};
    for (const Case& c : cases) {
        setObjects({wt::box(QStringLiteral("target"), 0, 0, 0), wt::box(QStringLiteral("tool"), 50, 0, 0)});
        const std::vector<ruvo::Entity> before = objects();
        const std::size_t steps = document->undoIndex();
        select({{QStringLiteral("target"), 0, 0}, {QStringLiteral("tool"), 0, 0}});
        const std::string error = run([&] {
            if (c.operation)
                viewport->applySolidBoolean(*c.operation);
            else
                viewport->applySolidEditPlain();
        });
        ASSERT_EQ(error, "") << c.label;
        // The tool stays in the document and is only hidden, so there are still two objects.
        ASSERT_EQ(objects().size(), 2u) << c.label;
        // Looked up after the command, because the commit may have replaced the object. Its id and
        // name must survive the change of shape.
        const ruvo::Entity* target = object(QStringLiteral("target"));
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->name, QStringLiteral("target"));
        EXPECT_NEAR(volume(*target), c.volume, 1e-3) << c.label;
        EXPECT_FALSE(object(QStringLiteral("tool"))->visible) << c.label;
        EXPECT_EQ(viewport->selectedId(), QStringLiteral("target"));
        EXPECT_EQ(lastMessage, QStringLiteral("已完成 · 可撤銷 / Complete · Undo available"));
        expectOneUndoStep(before, steps, QString::fromLatin1(c.label));
    }
}

TEST_F(SurfacesTest, SolidCommandsRefuseWithoutChangingTheProject)
{
    setObjects({wt::box(QStringLiteral("a"), 0, 0, 0), wt::box(QStringLiteral("b"), 50, 0, 0),
                wt::box(QStringLiteral("far"), 1000, 0, 0)});
    const std::vector<ruvo::Entity> before = objects();
    const std::size_t steps = document->undoIndex();
    struct Case {
        std::vector<ruvo::SelectionItem> selection;
        std::optional<ruvo::SolidBoolean> operation;
        const char* message;
    };
    // Kept in a named string because the table below stores only its c_str pointer, which must
    // stay valid through the loop.
    const std::string pickTwo = "依次選取兩件完整實體：先選要改嘅實體，再選工具 / Select two complete solids: the target "
                                "first, then the tool";
    // The first three rows are refused for what is selected: too few solids, or a face where a
    // whole solid is needed. The last three pass that check and fail on geometry, because far
    // starts 1000 away and touches neither a nor b.
    const Case cases[] = {
        {{{"a", 0, 0}}, std::nullopt, "請選取兩件或以上互相接觸嘅實體 / Select at least two touching solids"},
        {{{"a", 0, 0}, {"a", 1, 1}}, ruvo::SolidBoolean::Subtract, pickTwo.c_str()},
        {{{"a", 0, 0}, {"b", 1, 2}}, ruvo::SolidBoolean::Intersect, pickTwo.c_str()},
        {{{"a", 0, 0}, {"far", 0, 0}}, ruvo::SolidBoolean::Intersect, "The solids share no enclosed volume."},
        {{{"a", 0, 0}, {"far", 0, 0}}, ruvo::SolidBoolean::Subtract, "The tool removes no volume from the target."},
        {{{"a", 0, 0}, {"b", 0, 0}, {"far", 0, 0}}, std::nullopt,
         "結果未成為一件實體，請令各件接觸或相交 / Move the parts together before uniting"},
    };
    for (const Case& c : cases) {
        select(c.selection);
        const std::string error = run([&] {
            if (c.operation)
                viewport->applySolidBoolean(*c.operation);
            else
                viewport->applySolidEditPlain();
        });
        EXPECT_EQ(error, c.message);
        // The full object list is compared, so a tool that was hidden before the refusal would
        // show up here too.
        EXPECT_TRUE(objects() == before) << c.message;
        EXPECT_EQ(document->undoIndex(), steps);
    }
}

TEST_F(SurfacesTest, SolidCommandIsRefusedWhenTheProjectMovedOnMeanwhile)
{
    setObjects({wt::box(QStringLiteral("a"), 0, 0, 0), wt::box(QStringLiteral("b"), 50, 0, 0)});
    select({{QStringLiteral("a"), 0, 0}, {QStringLiteral("b"), 0, 0}});
    // Must exist before the solid command starts, so that the command's job queues behind it.
    WorkerGate gate;
    // The task's event loop serves timers: another change lands while the job waits.
    QTimer::singleShot(0, [&] {
        // The change is committed before the gate opens, so the solid job cannot finish first. The
        // expected order is therefore certain and does not depend on timing.
        document->commit(QStringLiteral("Other change"),
                         [](ruvo::ProjectData& p) { p.objects.push_back(wt::box(QStringLiteral("c"), 500, 0, 0)); });
        gate.release();
    });
    // The call waits in its own event loop. That loop runs the timer above, which commits the
    // other change and frees the worker, and only then does the command get its result and refuse
    // it. The locals captured by reference are still alive at that point.
    const std::string error = run([&] { viewport->applySolidEditPlain(); });
    EXPECT_EQ(error, "工程已更改，請重新選取實體 / Reselect the solids after the project change");
    // The newest step is the other change, so the unite left no step of its own.
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Other change"));
    // Still the full 100 by 100 by 100 box.
    EXPECT_NEAR(volume(*object(QStringLiteral("a"))), 1e6, 1e-3);
    EXPECT_TRUE(object(QStringLiteral("b"))->visible);
}

TEST_F(SurfacesTest, VisibilityCommandsAreOneUndoStepEach)
{
    ruvo::Entity group(ruvo::EntityKind::Group);
    group.id = QStringLiteral("g");
    ruvo::Entity child = wt::box(QStringLiteral("child"), 0, 0, 0);
    child.parentId = QStringLiteral("g");
    setObjects({group, child, wt::box(QStringLiteral("a"), 300, 0, 0), wt::box(QStringLiteral("b"), 600, 0, 0)});
    // Reads the object's own flag. A child of a hidden group therefore still reports true, which
    // the first check relies on.
    const auto visible = [&](const char* id) { return object(QString::fromLatin1(id))->visible; };

    // A group and its child selected hide only the group, as one batch.
    select({{QStringLiteral("g"), 0, 0}, {QStringLiteral("child"), 0, 0}});
    viewport->visibilityCommand(QStringLiteral("hideSelected"));
    EXPECT_FALSE(visible("g"));
    EXPECT_TRUE(visible("child"));
    // Hidden objects must not stay selected.
    EXPECT_TRUE(viewport->selection.items.empty());
    EXPECT_EQ(document->steps().back().label, QStringLiteral("hideSelected"));
    EXPECT_EQ(lastMessage, QStringLiteral("顯示狀態已更新；父群組、圖層及隔離狀態可在 Outliner 分別檢查。"));
    select({{QStringLiteral("a"), 0, 0}});
    viewport->visibilityCommand(QStringLiteral("hideSelected"));
    // The newest batch comes back first.
    viewport->visibilityCommand(QStringLiteral("unhideLast"));
    EXPECT_TRUE(visible("a"));
    // Two hide commands made two batches, so one unhideLast restores the box and leaves the group
    // for the next call.
    EXPECT_FALSE(visible("g"));
    viewport->visibilityCommand(QStringLiteral("unhideLast"));
    EXPECT_TRUE(visible("g"));

    // Hide Others keeps the selected child's top-level group.
    select({{QStringLiteral("child"), 0, 0}});
    viewport->visibilityCommand(QStringLiteral("hideOthers"));
    EXPECT_TRUE(visible("g"));
    EXPECT_FALSE(visible("a"));
    EXPECT_FALSE(visible("b"));
    EXPECT_TRUE(viewport->selection.items.empty());
    viewport->visibilityCommand(QStringLiteral("unhideAll"));
    EXPECT_TRUE(visible("a") && visible("b"));
    // Showing everything also forgets the batches, so a later unhideLast has nothing left to
    // restore.
    EXPECT_TRUE(document->data().visibility.hiddenBatches.empty());

    select({{QStringLiteral("b"), 0, 0}});
    viewport->visibilityCommand(QStringLiteral("isolateSelection"));
    // Isolation is stored as a list of ids beside the flags, apart from each object's visible
    // value.
    EXPECT_TRUE(document->data().visibility.isolateActive);
    EXPECT_EQ(document->data().visibility.isolated, QStringList{QStringLiteral("b")});
    viewport->visibilityCommand(QStringLiteral("restoreVisibility"));
    EXPECT_FALSE(document->data().visibility.isolateActive);
    EXPECT_EQ(document->steps().back().label, QStringLiteral("restoreVisibility"));

    // Nothing isolated: the edit changes nothing and records no step.
    const std::size_t steps = document->undoIndex();
    viewport->visibilityCommand(QStringLiteral("restoreVisibility"));
    EXPECT_EQ(document->undoIndex(), steps);

    // With nothing selected, each command that acts on a selection must refuse with the same
    // message and record nothing.
    select({});
    for (const char* command : {"hideSelected", "unhideSelected", "hideOthers", "isolateSelection"})
        EXPECT_EQ(run([&] { viewport->visibilityCommand(QString::fromLatin1(command)); }),
                  "請先選擇物件（隱藏物件可在 Outliner 選擇）。")
            << command;
    EXPECT_EQ(document->undoIndex(), steps);

    // Hidden objects are drawn (and can be picked) only while the preview is on.
    select({{QStringLiteral("a"), 0, 0}});
    viewport->visibilityCommand(QStringLiteral("hideSelected"));
    // The preview is a matter of view only, so switching it on and off must leave this index
    // unchanged.
    const std::size_t hidden = document->undoIndex();
    // Asks the renderer's list instead of the entity's flag, because the preview draws the object
    // while its flag still says hidden.
    const auto drawn = [&](const char* id) {
        for (const ruvo::DisplayObject& each : viewport->sceneRenderer.objects)
            if (each.id == QLatin1String(id))
                return true;
        return false;
    };
    EXPECT_FALSE(drawn("a"));
    viewport->setHiddenPreview(true);
    EXPECT_EQ(lastMessage, QStringLiteral("隱藏物件以透明輪廓顯示；選取後可 Unhide。"));
    EXPECT_TRUE(drawn("a"));
    viewport->setHiddenPreview(false);
    EXPECT_EQ(lastMessage, QStringLiteral("隱藏物件預覽已關閉。"));
    EXPECT_FALSE(drawn("a"));
    EXPECT_EQ(document->undoIndex(), hidden);
}

TEST_F(SurfacesTest, SurfaceToolFillsAnOutlineOfThreeLines)
{
    // The last corner meets within the 0.01 mm merge distance.
    setObjects({line(QStringLiteral("l1"), {0, 0, 0}, {400, 0, 0}), line(QStringLiteral("l2"), {400, 0, 0}, {0, 300, 0}),
                line(QStringLiteral("l3"), {0, 300.005, 0}, {0, 0, 0})});
    const std::vector<ruvo::Entity> before = objects();
    lookTop({200, 150, 0}, 1000);
    // Tool 32 is the surface tool. Hovering finds the outline and starts the calculation; clicking
    // commits it.
    viewport->setTool(32);
    // The middle of l1, away from both corners.
    const QPointF onEdge = screen({200, 0, 0});
    hover(onEdge);
    EXPECT_EQ(lastMessage, QStringLiteral("點一下按輪廓起面 / Click to fill the outline"));
    // The gap between l2 and l3 is 0.005, half the merge distance, so the three lines still count
    // as closed.
    EXPECT_EQ(viewport->surfaceState->directSurface.pickedCurves.size(), 3);
    // The exact fill is computed ahead while the cursor rests.
    ASSERT_TRUE(waitFor([&] { return viewport->surfaceState->directSurface.readyResult.has_value(); }))
        << lastMessage.toStdString();
    EXPECT_FALSE(viewport->surfaceState->directSurface.previewMesh.triangles.empty());
    click(onEdge);
    ASSERT_EQ(objects().size(), 4u) << lastMessage.toStdString();
    const ruvo::Entity& surface = objects().back();
    EXPECT_EQ(surface.name, QStringLiteral("起面 / Make Surface"));
    // A right triangle with legs of 400 and 300 has an area of 60,000.
    EXPECT_NEAR(ruvo::surfaceArea(worldShape(surface)), 400.0 * 300.0 / 2.0, 1.0);
    for (const char* id : {"l1", "l2", "l3"})
        EXPECT_FALSE(object(QString::fromLatin1(id))->visible) << id;
    // The three lines are hidden as one batch, so one unhideLast would bring them back together.
    ASSERT_EQ(document->data().visibility.hiddenBatches.size(), 1u);
    EXPECT_EQ(viewport->selectedId(), surface.id);
    // Loading objects leaves the undo index at 0, so the surface is the first step.
    expectOneUndoStep(before, 0, QStringLiteral("Make surface"));
}

TEST_F(SurfacesTest, OpenOutlinesAndLooseLinesAreNotFilled)
{
    // Here l2 and l3 end 0.02 apart, twice the merge distance, so the outline stays open.
    setObjects({line(QStringLiteral("l1"), {0, 0, 0}, {400, 0, 0}), line(QStringLiteral("l2"), {400, 0, 0}, {0, 300, 0}),
                line(QStringLiteral("l3"), {0, 300.02, 0}, {0, 0, 0}),
                line(QStringLiteral("loose"), {1000, 0, 0}, {1000, 300, 0})});
    lookTop({500, 150, 0}, 1600);
    viewport->setTool(32);
    hover(screen({200, 0, 0}));
    EXPECT_EQ(lastMessage, QStringLiteral("輪廓未收口 · 橙色點顯示開口 / Close the marked gap"));
    // One marker for each of the two ends that fail to meet.
    EXPECT_EQ(viewport->surfaceState->directSurface.gapMarkers.size(), 2u);
    hover(screen({1000, 150, 0}));
    EXPECT_EQ(lastMessage, QStringLiteral("點第一條曲線，再指向另一條 / Pick a curve, then point at another"));
    // Two numbers are not a position. The method is called directly so that its exception can be
    // read as text.
    EXPECT_EQ(run([&] { viewport->applyDirectSurfaceNumbers(QStringLiteral("100,200")); }),
              "請輸入 X, Y, Z 座標 / Enter X, Y, Z coordinates");
    EXPECT_EQ(document->undoIndex(), 0u);
}

TEST_F(SurfacesTest, SharedEdgesAreAmbiguousAndOuterEdgesPickTheShortestLoop)
{
    // Two squares side by side sharing the edge x = 100.
    setObjects({line(QStringLiteral("bottom1"), {0, 0, 0}, {100, 0, 0}), line(QStringLiteral("bottom2"), {100, 0, 0}, {200, 0, 0}),
                line(QStringLiteral("right"), {200, 0, 0}, {200, 100, 0}), line(QStringLiteral("top2"), {200, 100, 0}, {100, 100, 0}),
                line(QStringLiteral("top1"), {100, 100, 0}, {0, 100, 0}), line(QStringLiteral("left"), {0, 100, 0}, {0, 0, 0}),
                line(QStringLiteral("shared"), {100, 0, 0}, {100, 100, 0})});
    lookTop({100, 50, 0}, 600);
    viewport->setTool(32);
    // The shared edge closes a square on either side, so neither is chosen and only the edge
    // itself stays picked.
    hover(screen({100, 50, 0}));
    EXPECT_EQ(lastMessage, QStringLiteral("共用邊有多個輪廓 · 點外圍邊 / Pick a perimeter edge"));
    EXPECT_EQ(viewport->surfaceState->directSurface.pickedCurves.size(), 1);
    // The left edge lies on two loops: its own square of four lines, and the outer rectangle of
    // six that skips the shared edge. The shorter one wins.
    hover(screen({0, 50, 0}));
    EXPECT_EQ(lastMessage, QStringLiteral("點一下按輪廓起面 / Click to fill the outline"));
    QStringList loop;
    for (const ruvo::SelectionItem& item : viewport->surfaceState->directSurface.pickedCurves)
        loop.append(item.objectId);
    // Sorted because the test fixes which lines form the loop, not the order in which they are
    // found.
    loop.sort();
    EXPECT_EQ(loop, (QStringList{"bottom1", "left", "shared", "top1"}));
}

TEST_F(SurfacesTest, TwoOpenCurvesAreJoinedIntoOneSurface)
{
    setObjects({line(QStringLiteral("near"), {0, 0, 0}, {400, 0, 0}), line(QStringLiteral("far"), {0, 300, 0}, {400, 300, 0})});
    const std::vector<ruvo::Entity> before = objects();
    lookTop({200, 150, 0}, 1000);
    viewport->setTool(32);
    click(screen({200, 0, 0}));
    // A line that belongs to no outline is kept as the first profile, and the tool waits for a
    // second curve.
    ASSERT_TRUE(viewport->surfaceState->directSurface.profile.has_value()) << lastMessage.toStdString();
    EXPECT_EQ(lastMessage, QStringLiteral("指向另一條開放曲線睇預覽 / Point at another open curve to preview"));
    hover(screen({200, 300, 0}));
    EXPECT_EQ(lastMessage, QStringLiteral("點一下連成曲面 · Esc 重揀 / Click to join the curves into a surface"));
    // The joined surface is computed while the cursor rests on the second curve, and the click
    // then commits it.
    ASSERT_TRUE(waitFor([&] { return viewport->surfaceState->directSurface.readyResult.has_value(); }))
        << lastMessage.toStdString();
    click(screen({200, 300, 0}));
    ASSERT_EQ(objects().size(), 3u) << lastMessage.toStdString();
    // Two parallel lines of 400, set 300 apart, enclose a flat 120,000.
    EXPECT_NEAR(ruvo::surfaceArea(worldShape(objects().back())), 400.0 * 300.0, 1.0);
    EXPECT_FALSE(object(QStringLiteral("near"))->visible);
    EXPECT_FALSE(object(QStringLiteral("far"))->visible);
    expectOneUndoStep(before, 0, QStringLiteral("Make surface"));
}

TEST_F(SurfacesTest, TypedCornersMakeAPatchAndTheFourthCommits)
{
    lookTop({50, 50, 0}, 600);
    viewport->setTool(32);
    // Corners typed as numbers need no curves in the document, which is empty here.
    for (const char* corner : {"0,0,0", "100,0,0", "100,100,0"})
        type(QString::fromLatin1(corner));
    EXPECT_EQ(viewport->surfaceState->directSurface.corners.size(), 3u);
    type(QStringLiteral("100,100,0")); // a repeated corner is ignored
    EXPECT_EQ(viewport->surfaceState->directSurface.corners.size(), 3u);
    type(QStringLiteral("0,100,20"));
    // The fourth corner commits without a click or a further Enter. The patch may still have to
    // come from the worker, so the test waits for the object.
    ASSERT_TRUE(waitFor([&] { return objects().size() == 1; })) << lastMessage.toStdString();
    const ruvo::Entity& patch = objects().front();
    EXPECT_EQ(patch.name, QStringLiteral("起面 / Make Surface"));
    // A twisted bilinear patch is larger than its flat shadow.
    const double area = ruvo::surfaceArea(worldShape(patch));
    // One corner is raised by 20 over a 100 by 100 square. The slopes reach 0.2 at most and the
    // area comes to about 10,130, which lies between the two limits.
    EXPECT_GT(area, 10000.0);
    EXPECT_LT(area, 10250.0);
    expectOneUndoStep({}, 0, QStringLiteral("Make surface"));
}

TEST_F(SurfacesTest, EscapeCancelsAWaitingCommitAndLeavesTheDocument)
{
    setObjects({line(QStringLiteral("l1"), {0, 0, 0}, {400, 0, 0}), line(QStringLiteral("l2"), {400, 0, 0}, {0, 300, 0}),
                line(QStringLiteral("l3"), {0, 300, 0}, {0, 0, 0})});
    const std::vector<ruvo::Entity> before = objects();
    lookTop({200, 150, 0}, 1000);
    viewport->setTool(32);
    {
        // The gate lives only in this block: the worker is held during the click and the Escape,
        // and freed at the closing brace.
        WorkerGate gate;
        click(screen({200, 0, 0}));
        // The worker is held, so no result is ready and the click can only leave a request to
        // commit once there is one.
        EXPECT_TRUE(viewport->surfaceState->directSurface.commitPending);
        EXPECT_EQ(lastMessage, QStringLiteral("建立幾何中 · Esc 取消 / Building geometry · Esc to cancel"));
        key(Qt::Key_Escape);
        EXPECT_FALSE(viewport->surfaceState->directSurface.commitPending);
    }
    // The worker drains; nothing is committed.
    QElapsedTimer clock;
    // A late result would arrive as an event, so events are processed for 300 ms. Without this the
    // checks below could pass before a wrong commit had the chance to happen.
    clock.start();
    while (clock.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(objects() == before);
    EXPECT_EQ(document->undoIndex(), 0u);
}

TEST_F(SurfacesTest, PullMakesASolidOfAFaceByATypedLength)
{
    // With no height, the box is just a flat rectangle in the plane z = 0.
    ruvo::Entity rectangle = wt::box(QStringLiteral("rect"), 0, 0, 0, 200, 100, 0);
    setObjects({rectangle});
    const std::vector<ruvo::Entity> before = objects();
    lookTop({100, 50, 0}, 800);
    // Tool 33 is Pull: the first click picks the profile, and then a typed length or a second
    // click sets the distance.
    viewport->setTool(33);
    click(screen({100, 50, 0}));
    // Set once a profile is picked, and the anchor from which the distance is measured.
    ASSERT_TRUE(viewport->previewState->firstPoint.has_value()) << lastMessage.toStdString();
    EXPECT_EQ(lastMessage,
              QStringLiteral("移動鼠標 · 點一下，或者輸入長度再按 Enter / Move to pull, click or type a length"));
    // Pull wants a single number. The refusal keeps the picked profile, so the valid length can be
    // typed straight after it.
    EXPECT_EQ(run([&] { viewport->applyDirectSurfaceNumbers(QStringLiteral("1,2")); }),
              "請輸入一個長度 / Enter one length");
    type(QStringLiteral("50"));
    ASSERT_TRUE(waitFor([&] { return document->undoIndex() == 1; })) << lastMessage.toStdString();
    ASSERT_EQ(objects().size(), 1u);
    // The face was the whole object, so the solid replaces it in place.
    EXPECT_EQ(objects().front().id, QStringLiteral("rect"));
    EXPECT_NEAR(volume(objects().front()), 200.0 * 100.0 * 50.0, 1e-2);
    // Only the height is compared, not the side the solid grew to.
    const ruvo::Bounds b = ruvo::shapeBounds(worldShape(objects().front()));
    EXPECT_NEAR(b.max.z - b.min.z, 50.0, 1e-6);
    // The pull is finished, so its anchor is cleared and the next click starts a new one.
    EXPECT_FALSE(viewport->previewState->firstPoint.has_value());
    expectOneUndoStep(before, 0, QStringLiteral("Pull profile"));
}

// With Surface, Pull or Turn profile, and with Revolve once its profile is
// picked, the tool's own hover takes every move, also over a render light: the
// tool prompts for what lies under the light, and the light's marker stays as
// Select's hover left it.
TEST_F(SurfacesTest, TheSurfaceToolsAndTheRevolveAxisHoverBeforeTheRenderLights)
{
    struct Row {
        int tool;
        const char* prompt; // Turn profile prompts only once its axis is picked
    };
    const Row rows[] = {{32, "輪廓已有面 · 點一下揀面 / Click to select the existing face"},
                        {33, "點輪廓，再移動滑鼠拉出 / Pick the profile, then move to pull"},
                        {34, nullptr},
                        {int(ruvo::Tool::Revolve), nullptr}};
    setObjects({wt::box(QStringLiteral("rect"), 0, 0, 0, 200, 100, 0)});
    ruvo::RenderLight lamp;
    lamp.id = lamp.name = QStringLiteral("lamp");
    // Straight above the middle of the rectangle, so in the top view the light and the face lie
    // under the same pixel.
    lamp.position = {100, 50, 500};
    document->commit(QStringLiteral("Add light"),
                     [&lamp](ruvo::ProjectData& project) { project.renderLights.push_back(lamp); });
    lookTop({100, 50, 0}, 800);
    const QPointF centre = screen(lamp.position);
    // The light markers are drawn by the overlay, a separate widget, so the overlay is painted
    // onto the grabbed 3D image before a pixel is read. The pixel lies 3 px left of the centre,
    // away from the positions being hovered.
    const auto marker = [&] {
        QImage image = viewport->grabFramebuffer().convertToFormat(QImage::Format_ARGB32);
        QPainter painter(&image);
        viewport->overlay->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter.end();
        return image.pixelColor((centre - QPointF(3, 0)).toPoint());
    };
    const QColor hovered("#35d7e8");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tool);
        // Each row goes back to Select and hovers the light again, so the marker is known to be
        // highlighted before the tool takes over.
        viewport->setTool(0);
        hover(centre + QPointF(3, 0));
        ASSERT_TRUE(wt::colourNear(marker(), hovered)) << "Select's hover marks the light";
        // Revolve takes its profile from the existing selection when it starts, so the box must be
        // selected before the tool is set.
        if (row.tool == int(ruvo::Tool::Revolve))
            viewport->selectObjects({QStringLiteral("rect")});
        viewport->setTool(row.tool);
        if (row.tool == int(ruvo::Tool::Revolve))
            ASSERT_FALSE(viewport->previewState->pickedElement.id.isEmpty()) << lastMessage.toStdString();
        // Cleared so that the prompt compared below can only come from the next hover.
        lastMessage.clear();
        // Beside the marker's middle, which the tool's point marker would cover.
        hover(centre + QPointF(12, 0));
        // Proves that the cursor is still over the light. Otherwise the tool's prompt would say
        // nothing about which of them takes the move.
        ASSERT_EQ(viewport->renderLightAt(centre + QPointF(12, 0)).id, lamp.id);
        if (row.prompt)
            EXPECT_EQ(lastMessage, QString::fromUtf8(row.prompt));
        EXPECT_TRUE(wt::colourNear(marker(), hovered));
    }
    // Adding the light was the only step; hovering and changing tools record none.
    EXPECT_EQ(document->undoIndex(), 1u);
}

TEST_F(SurfacesTest, PullingAStraightLineMakesASurfaceInItsPlace)
{
    setObjects({line(QStringLiteral("l"), {0, 0, 0}, {200, 0, 0})});
    lookTop({100, 0, 0}, 600);
    viewport->setTool(33);
    hover(screen({100, 0, 0}));
    EXPECT_EQ(lastMessage, QStringLiteral("點線、圓或面 / Pick a line, circle or face"));
    click(screen({100, 0, 0}));
    ASSERT_TRUE(viewport->previewState->firstPoint.has_value()) << lastMessage.toStdString();
    // A straight profile has no plane: it pulls along the work plane's normal.
    EXPECT_FALSE(viewport->surfaceState->directSurface.pullDirection.has_value());
    // No side is given by the mouse, so the length goes along the positive normal, up to z = 100
    // as checked below.
    type(QStringLiteral("100"));
    ASSERT_TRUE(waitFor([&] { return document->undoIndex() == 1; })) << lastMessage.toStdString();
    ASSERT_EQ(objects().size(), 1u);
    // The line was the whole object, so the surface takes over its id and no second object
    // appears.
    EXPECT_EQ(objects().front().id, QStringLiteral("l"));
    const TopoDS_Shape pulled = worldShape(objects().front());
    // A line of 200 swept over 100 gives 20,000.
    EXPECT_NEAR(ruvo::surfaceArea(pulled), 200.0 * 100.0, 1e-3);
    EXPECT_NEAR(ruvo::shapeBounds(pulled).max.z, 100.0, 1e-6);
}

TEST_F(SurfacesTest, APlainTypedLengthPullsToTheSideTheMouseIsOn)
{
    // bottom and top are the expected z limits of the pulled solid; the profile itself lies at z =
    // 0.
    struct Case {
        const char* typed;
        double bottom;
        double top;
    };
    // The mouse rests below the profile: a plain number goes down, a signed one decides itself.
    const Case cases[] = {{"30", -30, 0}, {"+30", 0, 30}, {"-30", -30, 0}};
    for (const Case& c : cases) {
        // Reloading the objects also resets the undo index, so each case can wait for index 1.
        setObjects({wt::box(QStringLiteral("rect"), 0, 0, 0, 200, 100, 0)});
        lookFront({100, 50, 0}, 800);
        viewport->grabFramebuffer();
        viewport->setTool(33);
        click(screen({100, 50, 0}));
        ASSERT_TRUE(viewport->previewState->firstPoint.has_value()) << lastMessage.toStdString();
        hover(screen({100, 50, -40}));
        // The distance is signed along the pull direction, so it is negative with the mouse below
        // the profile. The loose limit only needs the side to be clear.
        EXPECT_LT(viewport->previewState->dragDistance, -1.0) << c.typed;
        type(QString::fromLatin1(c.typed));
        ASSERT_TRUE(waitFor([&] { return document->undoIndex() == 1; })) << lastMessage.toStdString();
        const ruvo::Bounds b = ruvo::shapeBounds(worldShape(objects().front()));
        EXPECT_NEAR(b.min.z, c.bottom, 1e-6) << c.typed;
        EXPECT_NEAR(b.max.z, c.top, 1e-6) << c.typed;
    }
}

TEST_F(SurfacesTest, ASnappedVertexSetsThePullDistanceAlongTheAxis)
{
    // The post is 50 high and stands apart from the rectangle, so its corner can set a distance
    // without lying on the pull axis.
    setObjects({wt::box(QStringLiteral("rect"), 0, 0, 0, 200, 100, 0), wt::box(QStringLiteral("post"), 300, 0, 0, 20, 20, 50)});
    lookFront({150, 50, 25}, 800);
    viewport->grabFramebuffer();
    viewport->setTool(33);
    click(screen({100, 50, 0}));
    ASSERT_TRUE(viewport->previewState->firstPoint.has_value()) << lastMessage.toStdString();
    // The post's top corner lies 50 mm above the profile plane, off the pull axis.
    const QPointF corner = screen({300, 0, 50});
    // One pixel off the corner in both directions. The tight tolerance below is met only if the
    // snapped vertex is used and not the raw cursor position.
    hover(corner + QPointF(1, 1));
    EXPECT_NEAR(viewport->previewState->dragDistance, 50.0, 1e-9) << lastMessage.toStdString();
    click(corner + QPointF(1, 1));
    ASSERT_TRUE(waitFor([&] { return document->undoIndex() == 1; })) << lastMessage.toStdString();
    // The pulled solid measures 200 by 100 by 50, so its volume is 1,000,000.
    EXPECT_NEAR(volume(*object(QStringLiteral("rect"))), 200.0 * 100.0 * 50.0, 1e-2);
}

TEST_F(SurfacesTest, PullingAWallSnapsToAVertexLevelWithTheAnchor)
{
    // A wall in the XZ plane pulls along Y; the post's top corner lies level with the anchor.
    ruvo::Entity wall = wt::box(QStringLiteral("wall"), 0, 0, 0, 200, 100, 0);
    // Turning the flat rectangle by 90 degrees about x stands it up in the XZ plane.
    wall.rotation = {90, 0, 0};
    setObjects({wall});
    look(5, {150, -40, 50}, 900);
    viewport->setTool(33);
    const QPointF onWall = screen({100, 0, 50});
    click(onWall);
    ASSERT_TRUE(viewport->previewState->firstPoint.has_value()) << lastMessage.toStdString();
    // Copied, because the Escape below drops the pick. The post's height must equal this anchor's
    // z, so one pull is started just to learn it and a second one is used for the test.
    const Vec3 anchor = *viewport->previewState->firstPoint;
    key(Qt::Key_Escape);
    setObjects({wall, wt::box(QStringLiteral("post"), 300, -80, 0, 20, 20, anchor.z)});
    viewport->setTool(33);
    click(onWall);
    ASSERT_TRUE(viewport->previewState->firstPoint.has_value()) << lastMessage.toStdString();
    // The same click must give the same anchor after the scene is rebuilt, or the post's top would
    // no longer be level with it.
    ASSERT_EQ(*viewport->previewState->firstPoint, anchor);
    const Vec3 d = viewport->lockedAxisDirection();
    // Only the axis is fixed, not its sign; the final check multiplies by this direction and so
    // works for either.
    ASSERT_NEAR(std::fabs(d.y), 1.0, 1e-12);

    // The top corner on the post's outline farthest from its centre on screen, approached from outside.
    const QPointF centre = screen({310, -70, anchor.z / 2});
    Vec3 corner;
    // Starts below any real distance, so the first candidate is taken and corner is certainly set.
    double far = -1.0;
    for (const Vec3 c : {Vec3{300, -80, anchor.z}, Vec3{320, -80, anchor.z}, Vec3{300, -60, anchor.z},
                         Vec3{320, -60, anchor.z}}) {
        const QPointF at = screen(c) - centre;
        if (std::hypot(at.x(), at.y()) > far) {
            far = std::hypot(at.x(), at.y());
            corner = c;
        }
    }
    const QPointF out = screen(corner) - centre;
    // out divided by its length is one pixel long, so the cursor rests 3 px beyond the corner,
    // away from the post's own faces.
    hover(screen(corner) + 3.0 * out / std::hypot(out.x(), out.y()));
    EXPECT_EQ(viewport->snapState->snapLabel, QStringLiteral("Endpoint")) << lastMessage.toStdString();
    // The distance is the part of the step from the anchor to the corner that runs along the pull
    // axis. The post's near and far sides lie at y = -80 and -60, so its size is about 80 or 60,
    // depending on the corner chosen.
    EXPECT_NEAR(viewport->previewState->dragDistance, ruvo::dot(corner - anchor, d), 1e-9);
}

TEST_F(SurfacesTest, PullAxisLocksAndOutOfPlaneRefusal)
{
    setObjects({wt::box(QStringLiteral("rect"), 0, 0, 0, 200, 100, 0)});
    lookTop({100, 50, 0}, 800);
    viewport->setTool(33);
    click(screen({100, 50, 0}));
    ASSERT_TRUE(viewport->previewState->firstPoint.has_value()) << lastMessage.toStdString();
    key(Qt::Key_Right);
    EXPECT_EQ(viewport->snapState->axisLock, 1);
    EXPECT_EQ(viewport->lockedAxisDirection(), (Vec3{1, 0, 0}));
    // The x axis lies in the plane of the rectangle, so pulling along it would enclose no volume.
    EXPECT_EQ(run([&] { viewport->applyDirectSurfaceNumbers(QStringLiteral("30")); }),
              "揀離開輪廓平面嘅方向 / Pull out of the profile plane");
    key(Qt::Key_Right); // the same key again releases the lock
    EXPECT_EQ(viewport->snapState->axisLock, 0);
    EXPECT_EQ(viewport->lockedAxisDirection(), (Vec3{0, 0, 1}));
    // Zero is answered with a prompt and not an exception: nothing is committed and the user can
    // go on.
    EXPECT_EQ(run([&] { viewport->applyDirectSurfaceNumbers(QStringLiteral("0")); }), "");
    EXPECT_EQ(lastMessage, QStringLiteral("移動鼠標揀距離，或打入長度 / Move to set a distance or enter a length"));
    EXPECT_EQ(document->undoIndex(), 0u);
}

TEST_F(SurfacesTest, TurnProfileBuildsTheRevolvedSolidOfTypedStations)
{
    lookTop({50, 0, 0}, 600);
    // Tool 34 is Turn Profile: first the axis, then stations typed as distance along the axis and
    // diameter.
    viewport->setTool(34);
    std::vector<ruvo::TurnStage> stages;
    viewport->turnStageCallback = [&](ruvo::TurnStage stage, bool) { stages.push_back(stage); };
    type(QStringLiteral("0,0,0"));                 // axis start on the work plane's x axis
    ASSERT_TRUE(viewport->surfaceState->turnProfile.axis.has_value());
    type(QStringLiteral("0,40"));                  // replaces the start station: radius 20 at the start
    type(QStringLiteral("100,40"));
    // The first typed pair replaced the start station instead of adding one, so two pairs leave
    // two stations.
    EXPECT_EQ(viewport->surfaceState->turnProfile.stations.size(), 2u);
    // Distance 50 lies behind the last station at 100, and the outline may only run forward.
    EXPECT_EQ(run([&] { viewport->applyDirectSurfaceNumbers(QStringLiteral("50,40")); }),
              "請沿軸向前畫及輸入非負直徑；圓弧 R 最少係兩點距離嘅一半 / Draw forward with a non-negative diameter; "
              "arc R must reach both points");
    key(Qt::Key_Return);                           // preview
    ASSERT_TRUE(waitFor([&] { return viewport->surfaceState->directSurface.readyResult.has_value(); }))
        << lastMessage.toStdString();
    EXPECT_EQ(stages.back(), ruvo::TurnStage::InspectResult);
    // The first Enter only builds and shows the result; the document stays untouched until the
    // second.
    EXPECT_EQ(document->undoIndex(), 0u);
    key(Qt::Key_Return);                           // finish
    // The result was ready before the second Enter, so the object is there without waiting.
    ASSERT_EQ(objects().size(), 1u) << lastMessage.toStdString();
    EXPECT_EQ(objects().front().name, QStringLiteral("旋轉實體 / Revolved solid"));
    // A cylinder of radius 20 and length 100, about 125,664.
    EXPECT_NEAR(volume(objects().front()), M_PI * 20.0 * 20.0 * 100.0, 1e-2);
    const ruvo::Bounds b = ruvo::shapeBounds(worldShape(objects().front()));
    EXPECT_NEAR(b.max.x - b.min.x, 100.0, 1e-6);
    expectOneUndoStep({}, 0, QStringLiteral("旋轉實體 / Revolved solid"));
}

TEST_F(SurfacesTest, TurnProfilePreviewDrawsEachArcEvenWhenTheOutlineIsRefused)
{
    lookTop({600, 0, 0}, 2000);
    viewport->setTool(34);
    // Returns a copy of the preview lines as they are at each call, so the checks follow every new
    // hover and station.
    const auto lines = [&] { return viewport->surfaceState->directSurface.previewMesh.lines; };
    // An empty preview leaves the starting value of 1e100, which fails the comparisons instead of
    // passing as a real height.
    const auto lowest = [&] {
        double y = 1e100;
        for (const ruvo::MeshVertex& v : lines())
            y = std::min(y, double(v.position[1]));
        return y;
    };
    const auto highest = [&] {
        double y = -1e100;
        for (const ruvo::MeshVertex& v : lines())
            y = std::max(y, double(v.position[1]));
        return y;
    };
    // Some pixel near the point differs from the view before anything was drawn.
    const QImage before = frame();
    // Searches 5 by 5 pixels around the point, because a thin line may fall a pixel or two beside
    // its exact position. The tolerance of 30 ignores slight differences in shade.
    const auto drawnNear = [&](const Vec3& p) {
        const QImage image = frame();
        const QPoint at = screen(p).toPoint();
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -2; dy <= 2; ++dy)
                if (!wt::near(image.pixelColor(at + QPoint(dx, dy)), before.pixelColor(at + QPoint(dx, dy)), 30))
                    return true;
        return false;
    };
    type(QStringLiteral("0,0,0"));
    type(QStringLiteral("0,400"));
    type(QStringLiteral("600,400,300")); // an outward half circle of R 300 over the chord at radius 200
    hover(screen({0, -600, 0}));         // behind the last station: no hover station joins
    // The arc is drawn as 24 segments, each stored as two end points: 48 vertices.
    EXPECT_EQ(lines().size(), 2u * 24u);
    // The chord is 600 long, so R 300 gives an exact half circle, and its top lies at 200 + 300 =
    // 500.
    EXPECT_NEAR(highest(), 500.0, 0.5);
    EXPECT_TRUE(drawnNear({300, 500, 0}));

    // An inward arc of R 310 down to radius 50 dips below the axis: the outline is refused
    // as a whole, yet both arcs are still drawn as they are.
    type(QStringLiteral("1200,100,-310"));
    hover(screen({0, -600, 0}));
    // Two arcs of 24 segments with two ends each: 96 vertices.
    EXPECT_EQ(lines().size(), 2u * 2u * 24u);
    EXPECT_NEAR(highest(), 500.0, 0.5);
    // The chord from radius 200 to radius 50 is about 618 long, so R 310 is nearly a half circle.
    // It dips to about -164, well across the axis.
    EXPECT_LT(lowest(), -100.0);
    EXPECT_TRUE(drawnNear({300, 500, 0}));
    key(Qt::Key_Return);
    // A refused outline leaves no result to wait for, so the test waits until the job itself has
    // ended.
    ASSERT_TRUE(waitFor([&] { return !viewport->surfaceState->directSurface.pendingJob; }));
    EXPECT_EQ(viewport->toolState->toolMessage,
              QStringLiteral("有一段曲線越過中心軸 / A curve crosses the centre axis"));
}

TEST_F(SurfacesTest, TurnProfileTwoPointAxisNeedsTwoDistinctPoints)
{
    lookTop({50, 0, 0}, 600);
    viewport->setTool(34);
    // The value 2 makes the axis run between two given points. It is set before the first point is
    // typed, because that point would otherwise complete the axis by itself.
    viewport->setProperty("turnProfileAxis", 2);
    type(QStringLiteral("0,0,0"));
    EXPECT_FALSE(viewport->surfaceState->turnProfile.axis.has_value());
    EXPECT_EQ(run([&] { viewport->applyDirectSurfaceNumbers(QStringLiteral("0,0,0")); }),
              "軸線需要兩個不同位置 / The axis needs two distinct points");
    // The refused second point does not discard the first one.
    EXPECT_TRUE(viewport->previewState->firstPoint.has_value());
    // A pair of numbers describes a station, which has no meaning until there is an axis.
    EXPECT_EQ(run([&] { viewport->applyDirectSurfaceNumbers(QStringLiteral("10,20")); }),
              "呢一步請點軸點，或輸入 X,Y,Z / Pick an axis point or type X,Y,Z");
    type(QStringLiteral("0,100,0"));
    ASSERT_TRUE(viewport->surfaceState->turnProfile.axis.has_value());
    // The direction from the first point to the second, scaled from length 100 to 1.
    EXPECT_EQ(viewport->surfaceState->turnProfile.axis->xAxis, (Vec3{0, 1, 0}));
    EXPECT_TRUE(viewport->surfaceState->turnProfile.stations.empty());
    // Back returns to the second axis point, then to the start.
    key(Qt::Key_Backspace);
    EXPECT_FALSE(viewport->surfaceState->turnProfile.axis.has_value());
    EXPECT_TRUE(viewport->previewState->firstPoint.has_value());
    key(Qt::Key_Backspace);
    EXPECT_FALSE(viewport->previewState->firstPoint.has_value());
}

TEST_F(SurfacesTest, TurnProfileBackAndMirror)
{
    lookTop({50, 0, 0}, 600);
    viewport->setTool(34);
    // Set before the outline is built, since it changes the solid that comes out.
    viewport->setProperty("turnProfileMirror", true);
    type(QStringLiteral("0,0,0"));
    // The start station from the first point keeps radius 0, so this second one, of diameter 40,
    // completes a cone 60 long.
    type(QStringLiteral("60,40"));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return viewport->surfaceState->directSurface.readyResult.has_value(); }))
        << lastMessage.toStdString();
    // Back while the result is shown returns to the outline with every station kept.
    key(Qt::Key_Backspace);
    EXPECT_FALSE(viewport->surfaceState->directSurface.readyResult.has_value());
    EXPECT_EQ(viewport->surfaceState->turnProfile.stations.size(), 2u);
    // Called directly, this does the same as Enter: the first call builds the result and the
    // second commits it.
    viewport->advanceTurnProfile();
    ASSERT_TRUE(waitFor([&] { return viewport->surfaceState->directSurface.readyResult.has_value(); }))
        << lastMessage.toStdString();
    viewport->advanceTurnProfile();
    ASSERT_EQ(objects().size(), 1u) << lastMessage.toStdString();
    // Two cones of radius 20 and length 60 base to base.
    EXPECT_NEAR(volume(objects().front()), 2.0 * M_PI * 20.0 * 20.0 * 60.0 / 3.0, 1e-2);
    const ruvo::Bounds b = ruvo::shapeBounds(worldShape(objects().front()));
    // The mirrored half doubles the length of 60.
    EXPECT_NEAR(b.max.x - b.min.x, 120.0, 1e-6);
}

} // namespace
