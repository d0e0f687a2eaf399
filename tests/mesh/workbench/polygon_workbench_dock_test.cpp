/*
 * Drives the polygon dock inside a real main window and checks both what it shows and what it
 * commits. Each test opens the dock and selects balls by click or by call, then waits for the dock
 * to take up the new target, because that happens some time after the selection changes. Edits
 * started from a button or by modify() end in a status text, and the tests compare undo index,
 * revision and stored geometry around them. The last test makes the GUI thread commit while a
 * worker computes, so the order of its timer and its edit matters.
 */
#include "workbench_window.h"

#include "model/document/document.h"

#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

using workbench_test::ball;
using workbench_test::waitUntil;

namespace {

class WorkbenchDockTest : public workbench_test::WorkbenchWindowTest {};

// Counts from the blob stored in the document, independent of what the dock displays.
std::size_t triangleCount(const ruvo::Entity& entity)
{
    return ruvo::decodePolygonMeshData(entity.geometryData).triangles.size();
}

TEST_F(WorkbenchDockTest, FollowsTheSelectedMeshAndCommitsOneUndoStep)
{
    ruvo::MainWindow& main = shown({ball("a", {0, 0, 200}), ball("b", {600, 0, 200})});
    main.viewport->fitAll();
    ruvo::PolygonWorkbench& dock = openWorkbench(main);
    EXPECT_EQ(dock.windowTitle(), "Polygon modelling");
    EXPECT_EQ(main.dockWidgetArea(&dock), Qt::RightDockWidgetArea);
    auto* tabs = dock.findChild<QTabWidget*>(QStringLiteral("polygonTabs"));
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->count(), 4);
    EXPECT_EQ(tabs->tabText(0), "Shape");
    EXPECT_EQ(targetText(dock), "Select a mesh or create a base mesh.");

    clickAt(main, {0, 0, 200});
    // A copy, not a reference: the edit below changes the stored entity, and the old geometry and
    // height are needed after the undo.
    const ruvo::Entity before = *main.document.find("a");
    const QString label = QStringLiteral("Polygon Mesh · %1 triangles").arg(triangleCount(before));
    ASSERT_TRUE(waitUntil([&] { return targetText(dock) == label; })) << targetText(dock).toStdString();

    // The menu command finds the dock it made before.
    command(main, "openPolygonWorkbench");
    EXPECT_EQ(main.findChildren<ruvo::PolygonWorkbench*>().size(), 1);

    const std::size_t steps = main.document.undoIndex();
    press(dock, "polygonSubdivide");
    ASSERT_TRUE(waitUntil([&] { return status(dock) == "Subdivide mesh"; })) << status(dock).toStdString();
    const ruvo::Entity& after = *main.document.find("a");
    // Subdividing splits each triangle into four, so 100 triangles would become 400.
    EXPECT_EQ(triangleCount(after), 4 * triangleCount(before));
    EXPECT_EQ(main.document.undoIndex(), steps + 1);
    EXPECT_EQ(main.document.steps().back().label, "Subdivide mesh");
    // The target line catches up with the commit later than the status does, so it needs a wait of
    // its own.
    EXPECT_TRUE(waitUntil([&] { return targetText(dock).endsWith(QStringLiteral("· %1 triangles").arg(triangleCount(after))); }));

    main.undoAction->trigger();
    EXPECT_EQ(main.document.find("a")->geometryData, before.geometryData);
    // The entity's height is stored beside the geometry, and undo has to restore both.
    EXPECT_EQ(main.document.find("a")->height, before.height);
    EXPECT_EQ(main.document.undoIndex(), steps);
}

TEST_F(WorkbenchDockTest, RefusesEditsWithTheirMessagesAndChangesNothing)
{
    // Placed 600 away from the other ball, so that one click can hit only one of them.
    ruvo::Entity locked = ball("locked", {600, 0, 200});
    locked.locked = true;
    ruvo::MainWindow& main = shown({ball("a", {0, 0, 200}), locked});
    main.viewport->fitAll();
    ruvo::PolygonWorkbench& dock = openWorkbench(main);
    const std::size_t revision = main.document.revision();

    // One refusal: how to select, which button to press and the status expected. The select step
    // always starts from an empty selection.
    struct Case {
        const char* what;
        std::function<void()> select;
        const char* button;
        QString message;
    };
    // The second case passes true with its second click to add that ball to the selection, which
    // leaves two meshes selected.
    const Case cases[] = {
        {"nothing selected", [] {}, "polygonApplySubd", "Select one polygon mesh in the viewport."},
        {"two meshes", [&] { clickAt(main, {0, 0, 200}); clickAt(main, {600, 0, 200}, true); }, "polygonSubdivide",
         "Select one polygon mesh in the viewport."},
        {"a locked mesh", [&] { clickAt(main, {600, 0, 200}); }, "polygonSubdivide", "Unlock the mesh before editing."},
        {"no triangle picked", [&] { clickAt(main, {0, 0, 200}); }, "polygonMoveVertex", "Select a mesh triangle first."},
    };
    for (const Case& each : cases) {
        // Clears what the previous case selected; without it the case that selects nothing would
        // inherit a target.
        main.viewport->selectObjects({});
        each.select();
        press(dock, each.button);
        EXPECT_EQ(status(dock), each.message) << each.what;
        // Compared with the one revision read before the loop, so a commit by an earlier case
        // would show here too.
        EXPECT_EQ(main.document.revision(), revision) << each.what;
    }
    // The last case selected one ball, and the refused command must leave it selected.
    EXPECT_EQ(main.viewport->selection.items.size(), 1u);
}

// A checkable tool button starts its mode and ends it on the second click;
// selecting another mesh or hiding the dock ends it too.
TEST_F(WorkbenchDockTest, ToolButtonsEndTheirToolWithTheTargetOrTheDock)
{
    ruvo::MainWindow& main = shown({ball("a", {0, 0, 200}), ball("b", {600, 0, 200})});
    main.viewport->fitAll();
    ruvo::PolygonWorkbench& dock = openWorkbench(main);
    // The view property follows the dock: on while it is open, off again after the close at the
    // end of this test.
    EXPECT_TRUE(main.viewport->property("showPolygonAppearance").toBool());
    auto* pick = dock.findChild<QPushButton*>(QStringLiteral("polygonPickFace"));
    ASSERT_TRUE(pick);
    auto* face = dock.findChild<QSpinBox*>(QStringLiteral("polygonFace"));

    clickAt(main, {0, 0, 200});
    ASSERT_TRUE(waitUntil([&] { return dock.target().id == "a"; }));
    // The maximum is the count itself, not count minus one, so triangles are numbered from 1 and 0
    // is left for no choice.
    EXPECT_EQ(face->maximum(), int(triangleCount(*main.document.find("a"))));
    QTest::mouseClick(pick, Qt::LeftButton);
    EXPECT_TRUE(pick->isChecked());
    EXPECT_EQ(dock.toolMode(), 1);
    QTest::mouseClick(pick, Qt::LeftButton);
    EXPECT_FALSE(pick->isChecked());
    EXPECT_EQ(dock.toolMode(), 0);

    // A value other than 0, so the reset to 0 after the change of target can be seen.
    type<QSpinBox>(dock, "polygonFace", "3");
    QTest::mouseClick(pick, Qt::LeftButton);
    // The pick tool takes the view's clicks: the selection changes elsewhere (the outliner, an agent).
    main.viewport->selectObject("b");
    ASSERT_TRUE(waitUntil([&] { return dock.target().id == "b"; }));
    EXPECT_EQ(dock.toolMode(), 0);
    EXPECT_FALSE(pick->isChecked());
    EXPECT_EQ(face->value(), 0);

    QTest::mouseClick(pick, Qt::LeftButton);
    // Closes with the tool running, to show that the dock ends it and releases the button.
    dock.close();
    EXPECT_EQ(dock.toolMode(), 0);
    EXPECT_FALSE(pick->isChecked());
    EXPECT_FALSE(main.viewport->property("showPolygonAppearance").toBool());
}

// A commit that reaches the document while the edit computes wins: the edit
// is refused and the other change stays.
TEST_F(WorkbenchDockTest, RefusesAnEditWhenTheDocumentChangedMeanwhile)
{
    ruvo::MainWindow& main = shown({ball("a", {0, 0, 200}), ball("b", {600, 0, 200})});
    main.viewport->fitAll();
    ruvo::PolygonWorkbench& dock = openWorkbench(main);
    clickAt(main, {0, 0, 200});
    const QByteArray before = main.document.find("a")->geometryData;

    // Written on the GUI thread and read on the worker, hence atomic.
    std::atomic<bool> otherCommitted{false};
    // Only queued here. It fires when the event loop next runs, which is while the edit below is
    // being computed, so the rename lands between the edit's start and its commit.
    QTimer::singleShot(0, &dock, [&] {
        main.document.edit("b", [](ruvo::Entity& other) { other.name = QStringLiteral("Moved"); }, "Rename");
        otherCommitted = true;
    });
    // The refusal surfaces as the dock's status text, which is checked below.
    dock.runGuarded([&] {
        dock.modify("Slow edit", [&](ruvo::PolygonMesh& mesh, ruvo::Entity&) {
            // On the worker: wait for the GUI thread's commit, not for a fixed time.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            // The deadline keeps a commit that never comes from hanging the test; the check on
            // otherCommitted then fails instead.
            while (!otherCommitted && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            // A real change to the mesh, so the geometry comparison below would notice if the edit
            // were committed after all.
            mesh.vertices[0].z += 5.0;
        });
    });
    EXPECT_TRUE(otherCommitted);
    EXPECT_EQ(status(dock), "The document changed.");
    EXPECT_EQ(main.document.find("a")->geometryData, before);
    EXPECT_EQ(main.document.find("b")->name, "Moved");
    // The newest step is still the rename: the refused edit adds none.
    EXPECT_EQ(main.document.steps().back().label, "Rename");
}

} // namespace
