// The workbench's tool modes in the real window: left input goes to the
// tool, navigation stays with the view, and the mode ends with Esc, a second
// click on its button or another viewport tool.

#include "workbench_window.h"

#include "model/document/document.h"

#include <QTabBar>
#include <QTabWidget>

using workbench_test::ball;
using workbench_test::waitUntil;

namespace {

class ViewportToolsTest : public workbench_test::WorkbenchWindowTest {
protected:
    ruvo::PolygonWorkbench& sculpting(ruvo::MainWindow& main)
    {
        main.viewport->fitAll();
        main.viewport->grabFramebuffer();
        ruvo::PolygonWorkbench& dock = openWorkbench(main);
        clickAt(main, {0, 0, 200});
        EXPECT_TRUE(waitUntil([&] { return dock.target().id == "a"; }));
        auto* tabs = dock.findChild<QTabWidget*>(QStringLiteral("polygonTabs"));
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
        press(dock, "polygonStartSculpt");
        EXPECT_EQ(dock.toolMode(), 2);
        return dock;
    }
};

TEST_F(ViewportToolsTest, LeftInputGoesToTheToolAndNavigationStaysWithTheView)
{
    ruvo::MainWindow& main = shown({ball("a", {0, 0, 200}), ball("b", {700, 0, 200})});
    ruvo::Viewport& view = *main.viewport;
    ruvo::PolygonWorkbench& dock = sculpting(main);
    const std::size_t revision = main.document.revision();

    // Left clicks on empty space or on another object neither select nor sculpt.
    click(view, QPointF(4, 4));
    click(view, view.projectToScreen({700, 0, 200}));
    EXPECT_EQ(view.selectedId(), "a");
    EXPECT_EQ(main.document.revision(), revision);
    EXPECT_FALSE(view.property("meshEditingPreview").toBool());

    // A middle-button drag still orbits the view.
    const double yaw = view.cameraPose().yaw;
    const QPointF from = view.rect().center();
    mouse(view, QEvent::MouseButtonPress, from, Qt::MiddleButton, Qt::MiddleButton);
    mouse(view, QEvent::MouseMove, from + QPointF(60, 0), Qt::NoButton, Qt::MiddleButton);
    mouse(view, QEvent::MouseButtonRelease, from + QPointF(60, 0), Qt::MiddleButton, Qt::NoButton);
    EXPECT_NE(view.cameraPose().yaw, yaw);
    EXPECT_EQ(dock.toolMode(), 2);

    // A second click on the tool's button ends it; Esc ends it too.
    press(dock, "polygonStartSculpt");
    EXPECT_EQ(dock.toolMode(), 0);
    press(dock, "polygonStartSculpt");
    EXPECT_EQ(dock.toolMode(), 2);
    key(view, Qt::Key_Escape);
    EXPECT_EQ(dock.toolMode(), 0);
    EXPECT_FALSE(dock.findChild<QPushButton*>(QStringLiteral("polygonStartSculpt"))->isChecked());
}

TEST_F(ViewportToolsTest, AnotherViewportToolEndsTheMode)
{
    ruvo::MainWindow& main = shown({ball("a", {0, 0, 200})});
    ruvo::Viewport& view = *main.viewport;
    ruvo::PolygonWorkbench& dock = sculpting(main);
    view.setTool(1);
    EXPECT_TRUE(waitUntil([&] { return dock.toolMode() == 0; }));
    EXPECT_FALSE(dock.findChild<QPushButton*>(QStringLiteral("polygonStartSculpt"))->isChecked());
}

} // namespace
