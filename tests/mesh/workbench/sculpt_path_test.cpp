// Reliefs along a clicked path and local sculpting detail, from the Sculpt
// page's tools in the real window.

#include "workbench_window.h"

#include "model/document/document.h"

#include <QDoubleSpinBox>
#include <QTabBar>
#include <QTabWidget>

using workbench_test::ball;
using workbench_test::waitUntil;

namespace {

// Each test starts from the same state through sculptPage, then drives the tools with clicks and
// keys alone. A test reads the status text, the tool mode and the document to see what happened:
// here mode 5 is path clicking, 4 is adding detail and 0 is no tool running.
class SculptPathTest : public workbench_test::WorkbenchWindowTest {
protected:
    // Frames "a" alone, so screen offsets in the tests are measured against a ball that fills the
    // view. The mesh reaches the dock some time after the click, hence the wait before the page is
    // changed. The checks are EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    ruvo::PolygonWorkbench& sculptPage(ruvo::MainWindow& main, ruvo::Vec3 centre)
    {
        main.viewport->zoomToObjects({"a"});
        main.viewport->grabFramebuffer();
        ruvo::PolygonWorkbench& dock = openWorkbench(main);
        clickAt(main, centre);
        EXPECT_TRUE(waitUntil([&] { return dock.target().mesh.has_value(); }));
        auto* tabs = dock.findChild<QTabWidget*>(QStringLiteral("polygonTabs"));
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
        return dock;
    }

    static void clickScreen(ruvo::Viewport& view, QPointF at) { click(view, at); }
};

TEST_F(SculptPathTest, ClickedPathRaisesABandAsOneUndoStep)
{
    const ruvo::Vec3 centre{0, 0, 200};
    ruvo::MainWindow& main = shown({ball("a", centre, 300.0), ball("b", {2000, 0, 200})});
    ruvo::Viewport& view = *main.viewport;
    ruvo::PolygonWorkbench& dock = sculptPage(main, centre);
    press(dock, "polygonStartGuide");
    ASSERT_EQ(status(dock), "Click along the mesh. Enter applies, Backspace removes a point, Esc cancels.");
    const QPointF middle = view.projectToScreen(centre);

    // One point, then the same spot again: Enter still has too few.
    clickScreen(view, middle);
    // A repeat of the last spot must not count as the second position, or the Enter below would
    // apply a path of no length.
    clickScreen(view, middle);
    key(view, Qt::Key_Return);
    EXPECT_EQ(status(dock), "Pick at least two positions on the mesh.");
    // A refused Enter leaves the tool running, so the path can be continued without pressing the
    // button again.
    EXPECT_EQ(dock.toolMode(), 5);
    // Backspace takes the point away; Backspace on no points does nothing.
    key(view, Qt::Key_Backspace);
    key(view, Qt::Key_Backspace);
    key(view, Qt::Key_Enter);
    EXPECT_EQ(status(dock), "Pick at least two positions on the mesh.");

    const QByteArray before = main.document.find("a")->geometryData;
    const std::size_t steps = main.document.undoIndex();
    // Five points from (-50, -8) to (50, 8) pixels around the middle, about 25 pixels apart, so
    // all are distinct.
    for (int i = -2; i <= 2; ++i)
        clickScreen(view, middle + QPointF(25.0 * i, 4.0 * i));
    key(view, Qt::Key_Return);
    // The result arrives after the key press returns, so the document is read only once the status
    // names the finished step.
    ASSERT_TRUE(waitUntil([&] { return status(dock) == "Sculpt along path"; })) << status(dock).toStdString();
    EXPECT_EQ(dock.toolMode(), 0);
    EXPECT_FALSE(dock.findChild<QPushButton*>(QStringLiteral("polygonStartGuide"))->isChecked());
    EXPECT_NE(main.document.find("a")->geometryData, before);
    EXPECT_EQ(main.document.undoIndex(), steps + 1);
    EXPECT_EQ(main.document.steps().back().label, "Sculpt along path");
    main.undoAction->trigger();
    // Undo has to give back the stored bytes exactly, not just an equal shape.
    EXPECT_EQ(main.document.find("a")->geometryData, before);
}

TEST_F(SculptPathTest, PathAndDetailRefusalsChangeNothing)
{
    const ruvo::Vec3 centre{0, 0, 200};
    ruvo::MainWindow& main = shown({ball("a", centre, 300.0), ball("b", {700, 0, 200})});
    ruvo::Viewport& view = *main.viewport;
    ruvo::PolygonWorkbench& dock = sculptPage(main, centre);
    const std::size_t revision = main.document.revision();
    press(dock, "polygonStartGuide");
    clickScreen(view, view.projectToScreen(centre));
    // Another object, then the selection moved away.
    const QPointF other = view.projectToScreen({700, 0, 200});
    // The view was framed on "a" only, so "b" may not be pickable at its projected place; the
    // refusal is checked only when a surface is hit there.
    if (view.pickSurfaceHit(other)) {
        clickScreen(view, other);
        EXPECT_EQ(status(dock), "Pick the same mesh where the guide began.");
    }
    view.selectObject("b");
    // This click is still aimed at "a", 20 pixels from the first point; it is refused because the
    // selection is now "b".
    clickScreen(view, view.projectToScreen(centre) + QPointF(20, 0));
    EXPECT_EQ(status(dock), "Pick the same mesh where the guide began.");
    EXPECT_EQ(main.document.revision(), revision);

    // Detail where the edges are already shorter than asked.
    key(view, Qt::Key_Escape);
    EXPECT_EQ(dock.toolMode(), 0);
    clickAt(main, centre);
    ASSERT_TRUE(waitUntil([&] { return dock.target().id == "a"; }));
    // No edge of a ball of radius 300 can be longer than 600, so a length of 20000 leaves nothing
    // to split.
    dock.findChild<QDoubleSpinBox*>(QStringLiteral("polygonDetailEdge"))->setValue(20000.0);
    press(dock, "polygonStartDetail");
    ASSERT_EQ(status(dock), "Click the area where you need more sculpting detail. Esc exits.");
    clickScreen(view, view.projectToScreen(centre));
    EXPECT_TRUE(waitUntil([&] {
        return status(dock) == "The picked surface already meets the detail length or is masked.";
    })) << status(dock).toStdString();
    EXPECT_EQ(main.document.revision(), revision);

    // With a short edge length the same click adds triangles as one step.
    dock.findChild<QDoubleSpinBox*>(QStringLiteral("polygonDetailEdge"))->setValue(20.0);
    // Counted before the click, since the target's mesh may be replaced once the step is
    // committed.
    const std::size_t triangles = dock.target().mesh->triangles.size();
    clickScreen(view, view.projectToScreen(centre));
    EXPECT_TRUE(waitUntil([&] { return status(dock) == "Add local sculpting detail"; })) << status(dock).toStdString();
    EXPECT_GT(ruvo::decodePolygonMeshData(main.document.find("a")->geometryData).triangles.size(), triangles);
    EXPECT_EQ(main.document.steps().back().label, "Add local sculpting detail");
    // Unlike a path, which ends its tool when applied, detail stays on for further clicks.
    EXPECT_EQ(dock.toolMode(), 4);
}

TEST_F(SculptPathTest, APathHoldsAtMost128Points)
{
    const ruvo::Vec3 centre{0, 0, 200};
    ruvo::MainWindow& main = shown({ball("a", centre, 300.0)});
    ruvo::Viewport& view = *main.viewport;
    ruvo::PolygonWorkbench& dock = sculptPage(main, centre);
    press(dock, "polygonStartGuide");
    const QPointF middle = view.projectToScreen(centre);
    // Fills a grid of 16 columns and 8 rows, 3 pixels apart, from (-24, -12) to (21, 9). The
    // whole-number division i / 16 gives the row, and no point repeats the one before it.
    for (int i = 0; i < 128; ++i)
        clickScreen(view, middle + QPointF(3.0 * (i % 16) - 24.0, 3.0 * (i / 16) - 12.0));
    EXPECT_EQ(status(dock), "Click along the mesh. Enter applies, Backspace removes a point, Esc cancels.");
    // The 129th point lies outside the grid, so it is refused for the limit and not as a repeat.
    clickScreen(view, middle + QPointF(30.0, 30.0));
    EXPECT_EQ(status(dock), "Apply this path before adding another.");
    EXPECT_EQ(dock.toolMode(), 5);
}

} // namespace
