// A render light picked in the view of the main window: the properties dock
// and the status line tell it, Duplicate copies it beside itself, and a click
// beside it picks what lies there instead.
#include "tests/app/shell/shown_window_support.h"
#include "tests/viewport/widget/widget_test_support.h"

#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_selection_state.h"
#include "viewport/widget/viewport_tool_state.h"

#include "model/document/project_file.h"

#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Each test builds its window through scene() and then works with real clicks and keys. The view's
// selection state holds the picked light by its id, apart from the selected objects, so the tests
// check both.
class RenderLightTest : public shell_test::ShownWindowTest {
protected:
    // A box at the origin and the light "lamp" above the floor beside it.
    ruvo::MainWindow& scene()
    {
        ruvo::MainWindow& main = shown({wt::box(QStringLiteral("b"), 0, 0, 0)});
        // The project is copied, given its light and put back whole by a reset; the refresh comes
        // after it, so that the window shows the new project before the camera is set.
        ruvo::ProjectData project = main.document.data();
        ruvo::RenderLight lamp;
        lamp.id = QStringLiteral("lamp");
        lamp.name = QStringLiteral("Pendant");
        lamp.position = {400, 0, 1200};
        project.renderLights = {lamp};
        main.document.reset(project);
        main.refresh();
        // Seen from above and centred on x = 200, between the box at the origin and the lamp at x
        // = 400, so that a test can click either one.
        look(*main.viewport, 0, {200, 0, 0}, 1500);
        return main;
    }
    // Finds the label again on each call, so the text is what the dock shows at that moment.
    static QString info(ruvo::MainWindow& main) { return main.findChild<QLabel*>(QStringLiteral("entityInfo"))->text(); }
    // Matches the shown text exactly, so it depends on the language of the interface. Returns the
    // first match or null, which the caller has to check.
    static QAction* actionNamed(ruvo::MainWindow& main, const QString& text)
    {
        for (QAction* action : main.findChildren<QAction*>())
            if (action->text() == text)
                return action;
        return nullptr;
    }
};

TEST_F(RenderLightTest, APickedLightIsDescribedAndDuplicatedBesideItself)
{
    ruvo::MainWindow& main = scene();
    ruvo::Viewport& view = *main.viewport;
    command(main, "tool_0");
    // The click lands 5 px right of the lamp's centre and 4 px above it, about 6.4 px away: a
    // light is picked by a near hit too.
    click(view, view.projectToScreen({400, 0, 1200}) + QPointF(5, -4));
    ASSERT_EQ(view.selectionState->selectedLightId, QStringLiteral("lamp"));
    // A picked light does not count among the selected objects.
    EXPECT_TRUE(view.selection.items.empty());
    EXPECT_EQ(view.describeSelection(), QStringLiteral("Selected: Light / 燈光 · Pendant"));
    EXPECT_EQ(info(main), QStringLiteral("Selection Type: Light\nPendant\nX 400 · Y 0 · Z 1200 mm"));

    QAction* duplicate = actionNamed(main, QStringLiteral("Duplicate, then move"));
    ASSERT_TRUE(duplicate && duplicate->isEnabled());
    duplicate->trigger();
    const auto& lights = main.document.data().renderLights;
    ASSERT_EQ(lights.size(), 2u) << messages.join('\n').toStdString();
    EXPECT_EQ(main.document.steps().back().label, QStringLiteral("Copy light"));
    EXPECT_EQ(lights.back().name, QStringLiteral("Pendant 副本 / Copy"));
    // The copy stands 300 mm along x from its original, 400 + 300 = 700, at the same y and z.
    EXPECT_EQ(lights.back().position, (ruvo::Vec3{700, 0, 1200}));
    EXPECT_EQ(main.document.data().objects.size(), 1u) << "only the light is copied";
    // The copy is now the picked light in place of its original, so a move that follows acts on
    // the copy.
    EXPECT_EQ(view.selectionState->selectedLightId, lights.back().id);
    // The command also changes the tool that tool_0 had set.
    EXPECT_EQ(view.toolState->tool, 9);

    // Escape lets go of the light before anything else.
    key(view, Qt::Key_Escape);
    EXPECT_TRUE(view.selectionState->selectedLightId.isEmpty());
    EXPECT_EQ(info(main), QStringLiteral("Select an entity. All dimensions are stored in mm."));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(RenderLightTest, AClickAwayFromTheLightSelectsWhatIsThere)
{
    ruvo::MainWindow& main = scene();
    ruvo::Viewport& view = *main.viewport;
    command(main, "tool_0");
    click(view, view.projectToScreen({400, 0, 1200}));
    ASSERT_EQ(view.selectionState->selectedLightId, QStringLiteral("lamp"));
    // The middle of the box's top face, well away from the lamp as seen from above.
    click(view, view.projectToScreen({50, 50, 100}));
    EXPECT_TRUE(view.selectionState->selectedLightId.isEmpty());
    EXPECT_EQ(view.selectedId(), QStringLiteral("b"));
    // "Selection Type: Light" and its line break are 22 characters, so the whole first line is
    // compared, and a longer type that begins with "Light" would not match.
    EXPECT_NE(info(main).left(22), QStringLiteral("Selection Type: Light\n"));
}

TEST_F(RenderLightTest, APickedLightBringsTheInteriorLightsPanelForward)
{
    ruvo::MainWindow& main = scene();
    ruvo::Viewport& view = *main.viewport;
    command(main, "tool_0");
    // The dock does not exist until it is first needed; here the pick itself creates it.
    EXPECT_FALSE(main.findChild<QDockWidget*>(QStringLiteral("renderLightsDock")));
    click(view, view.projectToScreen({400, 0, 1200}));
    ASSERT_EQ(view.selectionState->selectedLightId, QStringLiteral("lamp"));
    auto* dock = main.findChild<QDockWidget*>(QStringLiteral("renderLightsDock"));
    ASSERT_TRUE(dock);
    EXPECT_TRUE(dock->isVisible());
    // Tabbed beside the properties, with its own tab in front.
    auto* properties = main.findChild<QDockWidget*>(QStringLiteral("propertiesDock"));
    // Qt lists the other docks of the tab group, not the one asked about, so the properties alone
    // are expected.
    EXPECT_EQ(main.tabifiedDockWidgets(dock), (QList<QDockWidget*>{properties}));
    // Which tab is in front shows in the visible region: a dock covered by another tab has an
    // empty one.
    EXPECT_FALSE(dock->visibleRegion().isEmpty());
    EXPECT_TRUE(properties->visibleRegion().isEmpty()) << "the lights tab lies in front of the properties";
    auto* list = dock->findChild<QListWidget*>(QStringLiteral("renderLightList"));
    // The pick in the view also makes the light current in the dock's list.
    ASSERT_TRUE(list && list->currentItem());
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("Pendant"));
    EXPECT_EQ(info(main), QStringLiteral("Selection Type: Light\nPendant\nX 400 · Y 0 · Z 1200 mm"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(RenderLightTest, OpeningAProjectLetsGoOfThePickedLight)
{
    ruvo::MainWindow& main = scene();
    ruvo::Viewport& view = *main.viewport;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("lamp.ruvo"));
    // Saved from the scene itself, so the file holds a light with the id "lamp". A selection kept
    // by id alone would still find a light after the opening.
    ruvo::saveProjectFile(path, main.document.data(), false);
    command(main, "tool_0");
    click(view, view.projectToScreen({400, 0, 1200}));
    ASSERT_EQ(view.selectionState->selectedLightId, QStringLiteral("lamp"));

    // The same light id is in the opened project, yet nothing was picked there.
    main.runGuarded([&] { main.openPath(path); });
    ASSERT_EQ(main.currentPath, path) << messages.join('\n').toStdString();
    EXPECT_TRUE(view.selectionState->selectedLightId.isEmpty());
    EXPECT_EQ(info(main), QStringLiteral("Select an entity. All dimensions are stored in mm."));
    QApplication::setActiveWindow(&main);
    // The view takes the focus first, so that Delete reaches it as it would from a user. A light
    // still held would be deleted here.
    view.setFocus(Qt::OtherFocusReason);
    QTest::keyClick(&view, Qt::Key_Delete);
    EXPECT_EQ(main.document.data().renderLights.size(), 1u) << "Delete has nothing to act on";
    // Not even an empty undo step may come from the key.
    EXPECT_EQ(main.document.undoIndex(), 0u);
}

} // namespace
