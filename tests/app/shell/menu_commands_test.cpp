/*
 * Triggers the main window's commands and checks what follows in the view, the document, the
 * dialogs and the reported messages. Every test first calls the fixture's open, whose flag picks
 * English or Chinese texts; after a second call the new window is read through the fixture's
 * window pointer. Commands are found by their commandId property or their object name, then
 * triggered, and the result is read straight afterwards. The fixture's message list grows during a
 * test, so tests that check several outcomes clear it in between.
 */
#include "shell_test_support.h"

#include "drawings/workspace/drawing_workspace.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_dimension_state.h"
#include "viewport/widget/viewport_display_state.h"
#include "viewport/widget/viewport_draw_state.h"
#include "viewport/widget/viewport_guide_state.h"
#include "viewport/widget/viewport_snap_state.h"
#include "viewport/widget/viewport_tool_state.h"
#include "viewport/widget/viewport_transform_state.h"
#include "tests/support/when_modal.h"

#include <QAction>
#include <QAbstractButton>
#include <QActionGroup>
#include <QCheckBox>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTabWidget>
#include <QToolBar>

#include <Standard_Failure.hxx>

using shell_test::WindowTest;

namespace {

// Searches all descendant actions, not just those in one menu. It walks the whole list instead of
// stopping at the first match, so a repeated id fails the test. Returns null when nothing matches,
// so a caller that uses the result unchecked relies on the id existing.
QAction* byCommandId(const ruvo::MainWindow& window, const QString& id)
{
    QAction* found = nullptr;
    for (QAction* each : window.findChildren<QAction*>())
        if (each->property("commandId").toString() == id) {
            // An EXPECT, because the ASSERT macros return without a value and cannot be used in a
            // function that returns a pointer.
            EXPECT_EQ(found, nullptr) << "two commands named " << id.toStdString();
            found = each;
        }
    return found;
}

// Lists every menu on the bar from first to last, including those that are not command menus, so
// callers compare only the leading entries.
QStringList menuTitles(const ruvo::MainWindow& window)
{
    QStringList titles;
    for (QAction* each : window.menuBar()->actions())
        titles.append(each->text());
    return titles;
}

// One expected command. The texts are UTF-8, and an empty key means that the command has no
// default shortcut.
struct CommandRow {
    const char* id;
    const char* objectName; // "" when the command has none
    const char* key;
    const char* scope;
};

} // namespace

TEST_F(WindowTest, MenuBarHoldsTheMenusInOrder)
{
    auto& main = open(true);
    // The Render menu follows Camera; the Window menu of the docks follows the
    // command menus.
    EXPECT_EQ(menuTitles(main).mid(0, 15),
              (QStringList{"File", "Edit", "View", "Camera", "Render", "Draw", "Tools", "Surfaces", "Preferences",
                  "Panels", "Furniture", "MCP", "Drawings", "Settings", "Help"}));
    // From here the checks read the window pointer, since main still refers to the window opened
    // first.
    open(false);
    const QStringList chinese = menuTitles(*window);
    // Stops the test before at(14) could read past the end of a short list. The English check
    // needs no such guard, because mid(0, 15) simply returns fewer titles.
    ASSERT_GE(chinese.size(), 15);
    EXPECT_EQ(chinese.at(0), QStringLiteral("檔案"));
    EXPECT_EQ(chinese.at(4), QStringLiteral("渲染"));
    EXPECT_EQ(chinese.at(11), QStringLiteral("MCP"));
    EXPECT_EQ(chinese.at(14), QStringLiteral("說明"));
}

// Identifiers, keys and scopes must stay the same in both languages; only the shown text may
// differ. Shortcuts are looked up by these ids, so the rows compare them exactly, down to the two
// spaces in "Line  L".
TEST_F(WindowTest, CommandsCarryTheirIdentifierKeyAndScope)
{
    const CommandRow rows[] = {
        {"New project", "", "Ctrl+N", "window"},
        {"Open…", "", "Ctrl+O", "window"},
        {"Save", "", "Ctrl+S", "window"},
        {"Save as…", "", "Ctrl+Shift+S", "window"},
        {"Exit", "", "", "window"},
        {"Undo", "", "Ctrl+Z", "window"},
        {"Redo", "", "Ctrl+Y", "window"},
        {"Copy", "", "Ctrl+C", "viewport"},
        {"Paste", "", "Ctrl+V", "viewport"},
        {"Delete selection", "", "Del", "model"},
        {"Select all in context", "", "Ctrl+A", "model"},
        {"Make Group", "", "G", "model"},
        {"Explode", "", "", "model"},
        {"匯入 DXF… / Import CAD…", "importCad", "", "model"},
        {"匯入電圖／燈圖 · 自動起牆…", "importCadServices", "", "model"},
        {"Import GLB Mesh and Materials…", "importGlb", "", "model"},
        {"隱藏所選 / Hide Selected", "hideSelected", "", "model"},
        {"編輯群組時隱藏其他模型 / Hide Rest of Model", "hideRestOfModel", "", "model"},
        {"Zoom extents", "", "Shift+Z", "model"},
        {"Zoom to Selection", "zoomSelection", "Home", "model"},
        {"Top", "viewTop", "", "model"},
        {"Isometric", "viewIso", "", "model"},
        {"3D section plane…", "sectionControls", "", "model"},
        {"Clear walkthrough start", "walkClearStart", "", "model"},
        {"Select", "tool_0", "Space", "model"},
        {"Lasso Select", "tool_24", "Shift+Space", "model"},
        {"Line  L", "tool_1", "L", "model"},
        {"Electrical positions…", "tool_27", "", "model"},
        {"Draw Measured Profile", "tool_34", "", "model"},
        {"Zoom view  Z", "tool_19", "Z", "model"},
        {"Polygon modelling…", "openPolygonWorkbench", "", "model"},
        {"Restore Sharp Corners", "sharpenCorners", "", "model"},
        {"Unite Solids", "surfaceUnite", "", "model"},
        {"Geometry snaps", "geometrySnapToggle", "", "model"},
        {"NURBS / control-point spline", "nurbsCurve", "", "model"},
        {"Loft", "surfaceLoft", "", "model"},
        {"Convert to NURBS", "surfaceToNurbs", "", "model"},
        {"Convert selected panel to raw geometry", "convertPanelToRaw", "", "model"},
        {"Quick Cabinet…", "quickCabinet", "", "model"},
        {"Flip front/back · Y", "mirrorAxis1", "", "model"},
        {"Custom elevation (current heading)…", "customElevation", "", "model"},
        {"Auto Dimension", "", "", "workspaces"},
        {"建立電圖及燈圖（分開兩張）", "createServicesPlans", "", "model"},
        {"Zoom to cursor", "", "", "model"},
        {"Shortcuts…", "", "", "model"},
        {"Developer Performance Overlay", "", "", "model"},
        {"About varno", "aboutVarnoAction", "", "model"},
        {"Controls", "", "F1", "model"},
        {"3 points · 起點／中點／終點", "", "", "model"},
        {"Units: cm", "", "", "model"},
    };
    // The same rows run twice, so an id that changed with the language would not be found in one
    // of the passes.
    for (bool english : {true, false}) {
        auto& main = open(english);
        for (const CommandRow& row : rows) {
            SCOPED_TRACE(std::string(row.id) + (english ? " (English)" : " (Chinese)"));
            QAction* entry = byCommandId(main, QString::fromUtf8(row.id));
            // A missing command ends the test here, because the lines below dereference the
            // action.
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->objectName(), QString::fromUtf8(row.objectName));
            // Despite its name, shortcutKey holds the command id again; the key itself is in
            // defaultShortcut.
            EXPECT_EQ(entry->property("shortcutKey").toString(), QString::fromUtf8(row.id));
            EXPECT_EQ(entry->property("defaultShortcut").toString(), QString::fromUtf8(row.key));
            EXPECT_EQ(entry->property("shortcutScope").toString(), QString::fromUtf8(row.scope));
            // For a row without a key this compares with an empty sequence, so such a command must
            // have no active shortcut either.
            EXPECT_EQ(entry->shortcut(), QKeySequence(QString::fromUtf8(row.key)));
        }
    }
}

// Each scope maps to a Qt shortcut context. Qt matches the two widget contexts against the widgets
// an action was added to, so those commands must be in the viewport's action list, while a window
// shortcut needs no such entry.
TEST_F(WindowTest, ShortcutReachFollowsTheScope)
{
    auto& main = open(true);
    QAction* save = byCommandId(main, "Save");
    QAction* group = byCommandId(main, "Make Group");
    QAction* copy = byCommandId(main, "Copy");
    EXPECT_EQ(save->shortcutContext(), Qt::WindowShortcut);
    EXPECT_FALSE(main.viewport->actions().contains(save));
    // Scope "model": the key works while the viewport or one of its child widgets has the focus,
    // so a plain G typed in a field elsewhere stays text.
    EXPECT_EQ(group->shortcutContext(), Qt::WidgetWithChildrenShortcut);
    EXPECT_TRUE(main.viewport->actions().contains(group));
    // Scope "viewport" is narrower: the viewport itself must have the focus, so Ctrl+C in a child
    // text field is left to that field.
    EXPECT_EQ(copy->shortcutContext(), Qt::WidgetShortcut);
    EXPECT_TRUE(main.viewport->actions().contains(copy));
    // Holding the key down starts the tool once instead of over and over.
    EXPECT_FALSE(main.toolActions.at(0)->autoRepeat());
}

TEST_F(WindowTest, ToolCommandsSitInTheirMenusAndOnTheToolbar)
{
    auto& main = open(true);
    // toolActions is looked up by tool number, not by position: it has 30 entries, yet 34 is a
    // valid key. The toolbar list below names 27 tools, and 14, 20 and 34 make up the rest.
    EXPECT_EQ(main.toolActions.size(), 30u);
    auto* toolbar = main.findChild<QToolBar*>(QStringLiteral("modellingToolbar"));
    ASSERT_NE(toolbar, nullptr);
    QStringList names;
    for (QAction* each : toolbar->actions())
        names.append(each->objectName());
    EXPECT_EQ(names, (QStringList{"quickCabinet", "tool_0", "openPolygonWorkbench", "modelFromPhoto", "tool_27", "tool_24",
                         "tool_25", "tool_1", "tool_2", "tool_28", "tool_3", "tool_31", "tool_29", "tool_4", "tool_5",
                         "tool_21", "tool_22", "tool_8", "sharpenCorners", "tool_7", "tool_6", "tool_9", "tool_10",
                         "tool_11", "tool_26", "tool_12", "tool_13", "tool_15", "tool_17", "tool_18", "tool_19"}));
    for (int surfaceTool : {14, 20, 34}) {
        QAction* entry = main.toolActions.at(surfaceTool);
        EXPECT_FALSE(toolbar->actions().contains(entry));
        // A tool left off the toolbar must still be attached to some menu or widget, or the user
        // could not reach it.
        ASSERT_FALSE(entry->associatedObjects().isEmpty());
    }
    // The exclusive group: checking Orbit unchecks Select.
    main.toolActions.at(17)->trigger();
    EXPECT_EQ(main.viewport->toolState->tool, 17);
    EXPECT_TRUE(main.toolActions.at(17)->isChecked());
    EXPECT_FALSE(main.toolActions.at(0)->isChecked());
    main.toolActions.at(0)->trigger();
    EXPECT_EQ(main.viewport->toolState->tool, 0);
}

// What waits for a subsystem that is not part of this build, by command id.
TEST_F(WindowTest, DisabledCommandsAreExactlyThoseWaitingForASubsystem)
{
    auto& main = open(true);
    QStringList disabled;
    for (QAction* each : main.unavailableCommands()) {
        EXPECT_FALSE(each->isEnabled());
        EXPECT_EQ(each->statusTip(), QStringLiteral("Not available in this build"));
        // A command without an id is listed by its object name, so a failure still tells which one
        // is disabled.
        disabled.append(each->property("commandId").toString().isEmpty() ? each->objectName()
                                                                          : each->property("commandId").toString());
    }
    disabled.sort();
    QStringList expected{
        // none: every subsystem is in this build
    };
    // Both lists are sorted, so the order in which commands are registered does not matter once
    // names are expected here.
    expected.sort();
    EXPECT_EQ(disabled, expected);
}

TEST_F(WindowTest, LayersAreListedSortedAndToggleAsOneUndoStep)
{
    auto& main = open(true);
    // "A" and "a" differ only in case and must stay two separate layers.
    for (const char* layer : {"b", "A", "a", "MODEL"}) {
        ruvo::Entity entity(ruvo::EntityKind::Rectangle);
        entity.layer = QString::fromLatin1(layer);
        main.document.add(entity);
    }
    QMenu* layers = main.findChild<QMenu*>(QStringLiteral("layersMenu"));
    ASSERT_NE(layers, nullptr);
    // The menu fills itself when it is about to open. The test never opens it, so it sends the
    // signal by hand.
    emit layers->aboutToShow();
    QStringList names;
    for (QAction* each : layers->actions())
        names.append(each->text());
    // The order is case-sensitive, with capitals before small letters: "MODEL" comes before "a".
    EXPECT_EQ(names, (QStringList{"A", "MODEL", "a", "b"}));
    // Taken after the four objects are added, so that only the layer switch is counted.
    const std::size_t steps = main.document.undoIndex();
    layers->actions().at(0)->trigger();
    // The fallback is true, so this passes only if the layer was really stored as hidden; a
    // missing entry would count as visible.
    EXPECT_FALSE(main.document.data().visibility.layers.value(QStringLiteral("A"), true));
    EXPECT_EQ(main.document.undoIndex(), steps + 1);
    EXPECT_EQ(main.document.steps().back().label, QStringLiteral("Layer visibility"));
    main.undoAction->trigger();
    // The menu is filled again after the undo, and its first action is fetched anew instead of
    // being kept from before.
    emit layers->aboutToShow();
    EXPECT_TRUE(layers->actions().at(0)->isChecked());
}

TEST_F(WindowTest, HideRestFollowsTheProjectThroughUndo)
{
    auto& main = open(true);
    QAction* hideRest = main.command(QStringLiteral("hideRestOfModel"));
    // The starting value is read rather than assumed, so the test holds whichever way the project
    // begins.
    const bool initial = main.document.data().visibility.hideRest;
    EXPECT_EQ(hideRest->isChecked(), initial);
    hideRest->trigger();
    EXPECT_EQ(main.document.data().visibility.hideRest, !initial);
    EXPECT_EQ(hideRest->isChecked(), !initial);
    // Undo changes the document without touching the action, so the check mark must be brought in
    // line from the document.
    main.undoAction->trigger();
    EXPECT_EQ(hideRest->isChecked(), initial);
}

TEST_F(WindowTest, ShowHiddenObjectsReportsAFailureAndKeepsItsMarkWithTheView)
{
    auto& main = open(true);
    QAction* showHidden = main.command(QStringLiteral("showHiddenObjects"));
    ASSERT_TRUE(showHidden);
    // A failure inside the command, here in the status line it reports to.
    const auto report = main.viewport->messageCallback;
    // The exception comes from inside the command's own work. Its report still reaches the message
    // list, so reporting does not depend on this callback.
    main.viewport->messageCallback = [](const QString&) { throw std::runtime_error("Out of display memory"); };
    EXPECT_NO_THROW(showHidden->trigger());
    main.viewport->messageCallback = report;
    EXPECT_EQ(messages, (QStringList{"Operation not completed: Out of display memory"}));
    // Either state is accepted after the failure, as long as the check mark and the view agree.
    EXPECT_EQ(showHidden->isChecked(), main.viewport->displayState->hiddenPreview);

    messages.clear();
    showHidden->trigger();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(showHidden->isChecked(), main.viewport->displayState->hiddenPreview);
}

TEST_F(WindowTest, RefiningTheControlGridBringsTheModelTabForward)
{
    auto& main = open(true);
    for (const char* axis : {"surfaceInsertNurbsKnotU", "surfaceInsertNurbsKnotV"}) {
        messages.clear();
        // Starts on the drawings tab, so finding the viewport in front proves that the command
        // switched to it even though it then refused.
        main.workspaces->setCurrentWidget(main.drawingWorkspace);
        main.command(QString::fromLatin1(axis))->trigger();
        EXPECT_EQ(main.workspaces->currentWidget(), main.viewport) << axis;
        // The refusal is shown over the 3D view it speaks of.
        EXPECT_EQ(messages, (QStringList{
            "Operation not completed: Finish the current tool and select one NURBS face."})) << axis;
    }
}

TEST_F(WindowTest, AFailedCommandIsReportedAndLeavesTheModelAlone)
{
    auto& main = open(true);
    ruvo::Entity solid(ruvo::EntityKind::Rectangle);
    main.document.add(solid);
    // Read after the object is added; a refused command must leave the undo position exactly here.
    const std::size_t steps = main.document.undoIndex();
    byCommandId(main, "Convert selected panel to raw geometry")->trigger();
    // Checked first because first() on an empty list is not allowed.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first(),
        QStringLiteral("Operation not completed: Select a panel before removing its manufacturing protection"));
    EXPECT_EQ(main.document.undoIndex(), steps);
}

// The removal is all or nothing: one locked panel in the selection keeps the flag on the others
// too.
TEST_F(WindowTest, PanelFlagIsNotRemovedWhenOneSelectedPanelIsLocked)
{
    auto& main = open(true);
    ruvo::Entity group(ruvo::EntityKind::Group);
    group.locked = true;
    ruvo::Entity free(ruvo::EntityKind::Rectangle);
    free.height = 18;
    free.panel = ruvo::PanelMetadata{};
    ruvo::Entity inLocked(ruvo::EntityKind::Rectangle);
    inLocked.height = 18;
    inLocked.panel = ruvo::PanelMetadata{};
    // This panel is not locked itself; the lock reaches it through its parent group.
    inLocked.parentId = group.id;
    main.document.reset(std::vector<ruvo::Entity>{group, free, inLocked});
    main.viewport->selectObjects({free.id, inLocked.id});
    main.command(QStringLiteral("convertPanelToRaw"))->trigger();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().endsWith(QStringLiteral("板件或父群組已鎖定；請先解鎖。 / Panel or parent group is locked")));
    // The unlocked panel keeps its flag, because it was selected together with the locked one.
    EXPECT_TRUE(main.document.find(free.id)->panel.has_value());
    // With only the unlocked panel selected, the same command goes through.
    main.viewport->selectObjects({free.id});
    main.command(QStringLiteral("convertPanelToRaw"))->trigger();
    EXPECT_FALSE(main.document.find(free.id)->panel.has_value());
    EXPECT_EQ(main.document.steps().back().label, QStringLiteral("Convert panel to raw geometry"));
}

// Covers the three kinds of failure. A kernel failure gets the prefix "OCCT: " in either language,
// a standard exception gets the translated prefix and its text, and anything else, such as the
// thrown 7, gets that prefix with nothing after it.
TEST_F(WindowTest, GuardedCommandsReportKernelAndOtherFailures)
{
    auto& main = open(false);
    main.runGuarded([] { throw Standard_Failure(""); });
    main.runGuarded([] { throw Standard_Failure("bad edge"); });
    main.runGuarded([] { throw std::runtime_error("Select an object first"); });
    main.runGuarded([] { throw 7; });
    EXPECT_EQ(messages, (QStringList{"OCCT: ", "OCCT: bad edge", "操作未完成: Select an object first", "操作未完成: "}));
}

TEST_F(WindowTest, SettingsCommandsOpenTheirDialogsOnTheWindow)
{
    auto& main = open(true);
    QStringList titles;
    // Stands in for running the dialog, so nothing waits for a user. It holds titles by reference,
    // which therefore has to outlive the commands triggered below.
    main.settingsHost.runDialog = [&](QDialog& dialog) {
        titles.append(dialog.windowTitle());
        EXPECT_EQ(dialog.parentWidget(), &main);
        dialog.reject();
    };
    for (const char* name : {"autosaveSettings", "performanceSettings", "toolVisibilitySettings", "cursorSettings",
             "navigationSettings"})
        main.command(QString::fromLatin1(name))->trigger();
    for (const char* id : {"Shortcuts…", "Snapping…", "Grid…"})
        byCommandId(main, QString::fromUtf8(id))->trigger();
    // Five commands found by object name and three by id, with one dialog each.
    EXPECT_EQ(titles.size(), 8);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_NE(main.findChild<QWidget*>(QStringLiteral("toolPalette")), nullptr);
    EXPECT_EQ(main.shortcutProfileName, QStringLiteral("varno"));

    // The AI Service Settings dialog is modal on the window, on the tab of the
    // modelling provider.
    QSettings().setValue(QStringLiteral("ai/modelProvider"), 2);
    QString aiTab;
    // Set up before the command is triggered, because a modal dialog holds up the trigger until
    // this callback rejects it.
    varno_test::whenModal([&](QWidget* modal) {
        EXPECT_EQ(modal->objectName(), QStringLiteral("aiServiceSettings"));
        EXPECT_EQ(modal->parentWidget(), &main);
        auto* tabs = modal->findChild<QTabWidget*>(QStringLiteral("aiConnectionTabs"));
        aiTab = tabs->tabText(tabs->currentIndex());
        qobject_cast<QDialog*>(modal)->reject();
    });
    main.command(QStringLiteral("aiServiceSettingsAction"))->trigger();
    EXPECT_EQ(aiTab, QStringLiteral("Claude API"));
    // Removes the whole group, so the provider stored above cannot influence later tests.
    QSettings().remove(QStringLiteral("ai"));

    QAction* textMode = main.command(QStringLiteral("textToolsToggle"));
    textMode->trigger();
    EXPECT_TRUE(QSettings().value(QStringLiteral("tools/showText")).toBool());
}

TEST_F(WindowTest, DimensionTypeEntriesStartTheDimensionToolInTheirKind)
{
    auto& main = open(true);
    // Leaves the model tab first, so that its return below is the command's doing.
    main.workspaces->setCurrentIndex(1);
    byCommandId(main, QStringLiteral("Angular · 角度"))->trigger();
    EXPECT_EQ(main.viewport->dimensionState->dimensionKind, 3);
    EXPECT_EQ(main.viewport->toolState->tool, 13);
    EXPECT_EQ(main.workspaces->currentWidget(), main.viewport);
    // The tool was started from a dimension entry, yet its own action must show as checked too.
    EXPECT_TRUE(main.toolActions.at(13)->isChecked());
    byCommandId(main, QStringLiteral("Set Gumball pivot"))->trigger();
    EXPECT_EQ(main.viewport->toolState->tool, 16);
    // Gives the reset command something to clear; without a pivot the check below would pass
    // whatever the command did.
    main.viewport->transformState->customPivot = ruvo::Vec3{1, 2, 3};
    byCommandId(main, QStringLiteral("Reset Gumball pivot"))->trigger();
    EXPECT_FALSE(main.viewport->transformState->customPivot.has_value());
    QAction* guides = byCommandId(main, QStringLiteral("Tape creates guides"));
    guides->trigger();
    EXPECT_FALSE(main.viewport->guideState->tapeCreatesGuides);
}

TEST_F(WindowTest, FileMenuReadsInOrderWithTheFixedTextsUnchanged)
{
    auto& main = open(true);
    QMenu* file = main.menuBar()->actions().at(0)->menu();
    QStringList texts;
    // Separators are written as "|", so their places are compared along with the texts.
    for (QAction* each : file->actions())
        texts.append(each->isSeparator() ? QStringLiteral("|") : each->text());
    EXPECT_EQ(texts, (QStringList{"New project", "Open…", "Save", "Save as…", "|", "匯入 DXF… / Import CAD…",
                         "匯入電圖／燈圖 · 自動起牆…", "Import GLB Mesh and Materials…",
                         "匯入 PDF 底圖… / Import PDF underlay…", "PDF 底圖管理… / PDF underlays…", "|", "Exit"}));
    EXPECT_TRUE(file->property("settleDrawing").toBool());
    EXPECT_EQ(file->property("paletteCategory").toString(), QStringLiteral("file"));
    QMenu* view = main.menuBar()->actions().at(2)->menu();
    EXPECT_FALSE(view->property("settleDrawing").toBool());
    // Qt returns an invalid QVariant for a property that was never set, so this checks that the
    // menu has no category at all, not an empty one.
    EXPECT_EQ(main.findChild<QMenu*>(QStringLiteral("varnoMcpMenu"))->property("paletteCategory"), QVariant());
}

TEST_F(WindowTest, SnapSwitchesDriveTheViewAndTheStoredSnapSettings)
{
    auto& main = open(true);
    QAction* geometry = byCommandId(main, QStringLiteral("Geometry snaps"));
    // The trigger below toggles, so it switches snaps off only if they are on now.
    ASSERT_TRUE(geometry->isChecked());
    // Imitates a snap in progress. Switching snaps off must also drop the current hit and its
    // label, or the view would go on showing a snap that no longer applies.
    main.viewport->snapState->snapped = true;
    main.viewport->snapState->snapLabel = QStringLiteral("Endpoint");
    geometry->trigger();
    EXPECT_FALSE(main.viewport->snapState->snapSettings.active);
    EXPECT_FALSE(main.viewport->snapState->snapped);
    EXPECT_TRUE(main.viewport->snapState->snapLabel.isEmpty());
    auto* grid = main.findChild<QCheckBox*>(QStringLiteral("gridSnapToggle"));
    ASSERT_NE(grid, nullptr);
    grid->setChecked(true);
    EXPECT_TRUE(main.viewport->snapState->snapSettings.grid);
    // A new window starts from what was stored.
    open(true);
    // Both switches were moved, one off and one on, so a window that ignored the stored values
    // could not satisfy both checks unless its defaults happened to match.
    EXPECT_FALSE(byCommandId(*window, QStringLiteral("Geometry snaps"))->isChecked());
    EXPECT_TRUE(window->findChild<QCheckBox*>(QStringLiteral("gridSnapToggle"))->isChecked());
}

TEST_F(WindowTest, SurfaceEntriesOpenTheWorkbenchAndReachTheControlCommands)
{
    auto& main = open(true);
    main.command(QStringLiteral("surfaceLoft"))->trigger();
    // A QPointer turns null when the dialog is deleted, so it can still be tested after another
    // entry has replaced the workbench.
    QPointer<QDialog> loft = main.findChild<QDialog*>(QStringLiteral("surfaceWorkbench"));
    ASSERT_TRUE(loft);
    EXPECT_TRUE(loft->isVisible());
    EXPECT_EQ(loft->windowTitle(), QStringLiteral("Connect Outlines"));
    EXPECT_EQ(loft->findChild<QAbstractButton*>(QStringLiteral("surfaceApply"))->text(), QStringLiteral("Finish"));
    EXPECT_EQ(main.viewport->toolState->tool, 0);
    // Another entry replaces the open workbench.
    main.command(QStringLiteral("surfaceSew"))->trigger();
    // The old workbench may be deleted or just hidden; both count as replaced.
    EXPECT_TRUE(!loft || !loft->isVisible());
    // With nothing selected the control commands refuse through the window.
    main.command(QStringLiteral("surfaceEditControls"))->trigger();
    main.command(QStringLiteral("surfaceInsertNurbsKnotV"))->trigger();
    // The whole list is compared, so opening the two workbenches must not have reported anything.
    // The texts differ because editing controls also accepts a SubD object, while inserting a knot
    // needs a NURBS face.
    EXPECT_EQ(messages, (QStringList{
        "Operation not completed: Finish the current tool and select one NURBS face or SubD object.",
        "Operation not completed: Finish the current tool and select one NURBS face."}));
}

namespace {

TEST_F(WindowTest, TheArcAndCurveEntriesStartFromTheirDefaultModes)
{
    auto& main = open(true);
    // Both modes are moved away from 1, so finding 1 afterwards shows that the entry reset them.
    main.viewport->drawState->arcMode = 2;
    main.viewport->drawState->curveMode = 2;
    main.findChild<QAction*>(QStringLiteral("tool_4"))->trigger();
    EXPECT_EQ(main.viewport->toolState->tool, 4);
    EXPECT_EQ(main.viewport->drawState->arcMode, 1);
    // The mode entry is matched by its visible English text, so this loop depends on the window
    // having been opened in English.
    for (QAction* entry : main.findChildren<QAction*>()) {
        if (entry->text() == QStringLiteral("2 points + bulge · 起終點／弧高"))
            EXPECT_TRUE(entry->isChecked());
    }
    main.findChild<QAction*>(QStringLiteral("tool_20"))->trigger();
    EXPECT_EQ(main.viewport->toolState->tool, 20);
    EXPECT_EQ(main.viewport->drawState->curveMode, 1);
}

} // namespace
