/*
 * Pins the tool palette: which commands get buttons, how they are grouped, searched and laid out,
 * and how the visibility dialog stores choices. Most tests call createToolPalette() on the
 * fixture's window, find the dock by object name and compare shown buttons with expected ids.
 * Stored choices live under "tools/" keys in QSettings and reach the widgets when a layout or
 * apply function runs, so tests write the key first and call that function next.
 */
#include "settings_fixture.h"

#include "app/settings/tool_palette.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QTabWidget>
#include <QCoreApplication>
#include <QEvent>
#include <QSet>
#include <QTabWidget>
#include <QToolButton>

using namespace ruvo;

namespace {

// Lists the ids of palette buttons that are not hidden, in child order, so the expected lists
// depend on order as well. Buttons without a paletteId are skipped. The dock must exist, since it
// is used unchecked.
QStringList shownButtons(QMainWindow& window)
{
    QStringList ids;
    for (QToolButton* b : window.findChild<QDockWidget*>("toolPalette")->findChildren<QToolButton*>())
        if (!b->property("paletteId").toString().isEmpty() && !b->isHidden())
            ids.append(b->property("paletteId").toString());
    return ids;
}

} // namespace

class ToolPalette : public ::testing::Test {
protected:
    void SetUp() override { clearSettings(); }
    void TearDown() override { clearSettings(); }
    SettingsFixture f;
};

TEST_F(ToolPalette, CategoriesAndPopupMenuGroupPanels)
{
    // The order is relied on later: "common" is row 0 and "all" is row 9 in the visibility dialog.
    QStringList ids;
    for (const auto& [id, title] : toolCategories(f.host))
        ids.append(id);
    EXPECT_EQ(ids, (QStringList{"common", "draw", "surface", "edit", "view", "furniture", "render", "file", "settings", "all"}));

    auto dock = [&](const char* name) {
        auto* d = new QDockWidget(QString::fromUtf8(name), f.window.get());
        d->setObjectName(QString::fromUtf8(name));
        f.window->addDockWidget(Qt::RightDockWidgetArea, d);
        return d;
    };
    dock("renderSettingsDock");
    dock("measurementsDock");
    dock("polygonWorkbench");
    // A dock without an object name is left out of the panel list below.
    dock("");
    auto* plane = f.window->addToolBar("plane");
    plane->setObjectName("planeToolbar");
    auto* nested = new QToolBar("nested", f.drawing); // not a direct child of the window
    nested->setObjectName("cameraViewsToolbar");

    const QList<WorkspacePanel> panels = workspacePanels(f.host);
    QStringList names;
    for (const WorkspacePanel& p : panels)
        names.append(p.widget->objectName() + "=" + p.category);
    // Toolbars come before docks. "polygonWorkbench" lands under "settings", and the toolbar
    // nested in the drawing widget is missing.
    EXPECT_EQ(names, (QStringList{"modellingToolbar=edit", "planeToolbar=draw", "renderSettingsDock=render",
                         "measurementsDock=draw", "polygonWorkbench=settings"}));

    // The test deletes the returned menu itself. Only categories that have panels get a submenu,
    // in category order, so five panels give four submenus with two of them under "Drawing".
    QMenu* menu = regroupWorkspaceMenu(f.host, f.window->createPopupMenu());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), "workspaceContextMenu");
    QStringList subs;
    for (QAction* a : menu->actions())
        subs.append(a->menu()->objectName() + ":" + a->text());
    EXPECT_EQ(subs, (QStringList{"workspaceCategory_draw:Drawing", "workspaceCategory_edit:Modelling and editing",
                        "workspaceCategory_render:Rendering and materials", "workspaceCategory_settings:Settings and other"}));
    delete menu;
    EXPECT_EQ(regroupWorkspaceMenu(f.host, nullptr), nullptr);
}

TEST_F(ToolPalette, DefaultButtonsSearchAndOneButtonPerCommand)
{
    // A second action with an id already in use, added to show that the palette makes one button
    // per id rather than per action.
    QAction* twin = new QAction("Move again", f.window.get());
    twin->setProperty("commandId", "Move  M");
    createToolPalette(f.host);
    auto* dock = f.window->findChild<QDockWidget*>("toolPalette");
    ASSERT_NE(dock, nullptr);
    EXPECT_TRUE(f.modelling->isHidden()); // first start: the palette replaces the toolbar

    const QStringList shown = shownButtons(*f.window);
    EXPECT_EQ(shown, (QStringList{"Select", "Line  L", "Rectangle  R", "Push/Pull  P", "Move  M", "Board  W",
                         "Restore Sharp Corners", "Quick Cabinet…", "Oddly named"}));
    // Button names use the action's object name when it has one, as here, and otherwise the
    // command id, as in "palette_Save".
    auto* move = dock->findChild<QToolButton*>("palette_tool_9");
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->defaultAction(), f.command("Move  M")); // the toolbar's action wins
    // A set counts the twin's id once, so a duplicate button would make the sizes differ.
    QSet<QString> ids;
    for (QAction* a : f.window->findChildren<QAction*>())
        if (!a->property("commandId").toString().isEmpty())
            ids.insert(a->property("commandId").toString());
    EXPECT_EQ(dock->findChildren<QToolButton*>().size(), ids.size());
    // The category comes from the menu that holds the command. The "Drawings" menu sets none,
    // which puts "Auto Dimension" under "settings".
    EXPECT_EQ(dock->findChild<QToolButton*>("palette_Save")->property("paletteCategory"), "file");
    EXPECT_EQ(dock->findChild<QToolButton*>("palette_Auto Dimension")->property("paletteCategory"), "settings");
    EXPECT_FALSE(f.command("Save")->icon().isNull());

    auto* search = dock->findChild<QLineEdit*>("toolPaletteSearch");
    // A search covers commands that are hidden by default too: neither match is among the buttons
    // shown before. Blank text counts as no search and brings the earlier set back.
    search->setText("save");
    EXPECT_EQ(shownButtons(*f.window), (QStringList{"Save", "Save as…"}));
    search->setText("   ");
    EXPECT_EQ(shownButtons(*f.window), shown);
    search->setText("nothing matches this");
    EXPECT_TRUE(shownButtons(*f.window).isEmpty());
    EXPECT_FALSE(dock->findChild<QLabel*>("paletteNoTools")->isHidden());
    search->clear();

    // A stored value overrides the default either way: Save appears and Select disappears once the
    // layout runs.
    QSettings().setValue("tools/visible/Save", true);
    QSettings().setValue("tools/visible/Select", false);
    layoutToolPalette(f.host);
    EXPECT_TRUE(shownButtons(*f.window).contains("Save"));
    EXPECT_FALSE(shownButtons(*f.window).contains("Select"));
    EXPECT_EQ(toolCommandId(f.host, 20), "");
}

TEST_F(ToolPalette, ColumnsFollowTheViewportWidthAndTextMode)
{
    int toggles = 0;
    auto* toggle = new QAction(f.window.get());
    toggle->setObjectName("textToolsToggle");
    toggle->setCheckable(true);
    QObject::connect(toggle, &QAction::toggled, [&] { ++toggles; });
    createToolPalette(f.host);
    auto* dock = f.window->findChild<QDockWidget*>("toolPalette");
    auto* scroll = dock->findChild<QScrollArea*>("toolPaletteScroll");
    struct Case {
        bool text;
        int width;
        int columns;
    };
    // 99 is the first icon-mode width with two columns, one pixel above a width that gives one.
    // Buttons with text need far more room, so 179 still gives a single column.
    for (const Case& c : {Case{false, 98, 1}, Case{false, 99, 2}, Case{false, 150, 3}, Case{true, 179, 1}, Case{true, 363, 2}}) {
        QSettings().setValue("tools/showText", c.text);
        // The viewport is resized directly, so the column count does not depend on how the window
        // was laid out.
        scroll->viewport()->resize(c.width, 400);
        applyToolTextSetting(f.host);
        EXPECT_EQ(dock->property("paletteColumns").toInt(), c.columns) << c.width;
        EXPECT_EQ(toggle->isChecked(), c.text);
        EXPECT_EQ(f.modelling->toolButtonStyle(), c.text ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    }
    // The check mark changed during the loop, yet no toggled signal was sent. Otherwise, syncing
    // the mark with the setting would run whatever is connected to it.
    EXPECT_EQ(toggles, 0);
    auto* customise = dock->findChild<QPushButton*>("paletteCustomize");
    EXPECT_EQ(customise->text(), "Choose visible tools…");
    // The last case left text mode on. Without text the button must show an icon instead, or it
    // would be blank.
    QSettings().setValue("tools/showText", false);
    applyToolTextSetting(f.host);
    EXPECT_TRUE(customise->text().isEmpty());
    EXPECT_FALSE(customise->icon().isNull());

    // Resizes are coalesced into one layout on the next event-loop turn.
    QEvent resize(QEvent::Resize);
    handleToolPaletteEvent(f.host, scroll->viewport(), &resize);
    EXPECT_TRUE(f.window->property("paletteReflowPending").toBool());
    // The second event arrives while a layout is still pending. One turn of the event loop is
    // enough to clear the flag.
    handleToolPaletteEvent(f.host, scroll->viewport(), &resize);
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.window->property("paletteReflowPending").toBool());
}

TEST_F(ToolPalette, VisibilityDialogFiltersAndStoresOnlyChangedRows)
{
    createToolPalette(f.host);
    auto* dock = f.window->findChild<QDockWidget*>("toolPalette");
    f.onDialog([&](QDialog& d) {
        auto* categories = child<QListWidget>(d, "visibilityCategories");
        EXPECT_EQ(categories->currentItem()->data(Qt::UserRole).toString(), "common");
        QStringList listed;
        for (QCheckBox* box : d.findChildren<QCheckBox*>())
            if (box->objectName().startsWith("visible_palette_") && !box->isHidden())
                listed.append(box->objectName());
        // The same nine commands the palette shows by default.
        EXPECT_EQ(listed.size(), 9);
        categories->setCurrentRow(9); // all tools
        // Each comparison adds 0 or 1, which counts the rows that are not hidden.
        int all = 0;
        for (QCheckBox* box : d.findChildren<QCheckBox*>())
            all += box->objectName().startsWith("visible_palette_") && !box->isHidden();
        EXPECT_EQ(all, dock->findChildren<QToolButton*>().size());
        child<QLineEdit>(d, "visibilitySearch")->setText("Settings and other"); // a category title
        EXPECT_FALSE(child<QCheckBox>(d, "visible_palette_Auto Dimension")->isHidden());
        EXPECT_TRUE(child<QCheckBox>(d, "visible_palette_Save")->isHidden());
        child<QLineEdit>(d, "visibilitySearch")->clear();
        categories->setCurrentRow(0);
        // With this filter on, a row disappears as soon as it is unchecked.
        child<QCheckBox>(d, "visibilityCheckedOnly")->setChecked(true);
        child<QCheckBox>(d, "visible_palette_tool_0")->setChecked(false);
        EXPECT_TRUE(child<QCheckBox>(d, "visible_palette_tool_0")->isHidden());
        EXPECT_FALSE(child<QCheckBox>(d, "visible_panel_toolPalette")->isHidden());
        // Save is not a common tool, so its row is reached through the full list with the filter
        // off.
        categories->setCurrentRow(9);
        child<QCheckBox>(d, "visibilityCheckedOnly")->setChecked(false);
        child<QCheckBox>(d, "visible_palette_Save")->setChecked(true);
        child<QCheckBox>(d, "visible_panel_toolPalette")->setChecked(false);
        pressOk(d);
    });
    showToolVisibilitySettings(f.host);
    // QSettings objects in one process share their data, so this one also sees what later dialogs
    // write.
    QSettings s;
    EXPECT_EQ(s.value("tools/visible/Select").toBool(), false);
    EXPECT_EQ(s.value("tools/visible/Save").toBool(), true);
    // The row was not changed, so no key is written and the command keeps following its default.
    EXPECT_FALSE(s.contains("tools/visible/Line  L"));
    EXPECT_TRUE(dock->isHidden());
    EXPECT_TRUE(s.contains("workspace"));
    EXPECT_TRUE(shownButtons(*f.window).contains("Save"));

    // Restore common tools: changed rows go back to their defaults and lose their keys.
    s.setValue("tools/visible/Line  L", true); // already the default: stays stored
    f.onDialog([&](QDialog& d) {
        // Restoring changes the rows in the dialog, and OK then stores the result.
        d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::RestoreDefaults)->click();
        EXPECT_EQ(child<QTabWidget>(d, "visibilityTabs")->currentIndex(), 0);
        pressOk(d);
    });
    showToolVisibilitySettings(f.host);
    // Going back to the default removes the key instead of storing the default value.
    EXPECT_FALSE(s.contains("tools/visible/Select"));
    EXPECT_FALSE(s.contains("tools/visible/Save"));
    EXPECT_TRUE(s.contains("tools/visible/Line  L"));

    // The palette's own button opens the dialog too.
    QString opened;
    // The click below must open the dialog through the same hook, or this name stays empty.
    f.onDialog([&](QDialog& d) {
        opened = d.objectName();
        pressCancel(d);
    });
    dock->findChild<QPushButton*>("paletteCustomize")->click();
    EXPECT_EQ(opened, "toolVisibilityDialog");

    // Cancel after changes touches nothing.
    f.onDialog([&](QDialog& d) {
        child<QCheckBox>(d, "showToolText")->setChecked(true);
        child<QCheckBox>(d, "visible_palette_tool_1")->setChecked(false);
        pressCancel(d);
    });
    // A missing key also reads as false here, so the check holds whether or not text mode was ever
    // stored.
    showToolVisibilitySettings(f.host);
    EXPECT_FALSE(s.value("tools/showText").toBool());
    EXPECT_TRUE(s.value("tools/visible/Line  L").toBool());
}
