/*
 * Joins the document, the 3D viewport, the 2D drawing workspace and the panels into the main
 * window. The constructor builds the widgets, connects the views' callbacks and restores the saved
 * layout. Commands run through runGuarded, which turns exceptions into messages, and refresh()
 * brings the view, outliner, panels, undo actions and title in line with the document. Changes
 * that arrive without a command reach refresh() through the document listener, which compares the
 * revision and undo index recorded by the last refresh. Teardown reverses this wiring before the
 * document member is destroyed.
 */
#include "app/shell/main_window.h"

#include "app/icons/branding.h"
#include "app/icons/tool_cursors.h"
#include "app/settings/shortcut_profiles.h"
#include "app/settings/tool_palette.h"

#include "app/icons/icon_kit.h"
#include "app/dialogs/shell_dialogs.h"
#include "app/dialogs/wheel_focus.h"
#include "app/shell/window_title.h"
#include "drawings/workspace/drawing_workspace.h"
#include "model/document/visibility.h"
#include "model/records/model_dimension.h"
#include "model/records/scoped_timer.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_dimension_state.h"
#include "viewport/widget/viewport_display_state.h"
#include "viewport/widget/viewport_draw_state.h"
#include "viewport/widget/viewport_selection_state.h"
#include "viewport/widget/viewport_tool_state.h"

#include <Standard_Failure.hxx>

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QWindow>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>
#include <exception>
#include <memory>

namespace ruvo {

MainWindow::MainWindow()
    : QMainWindow(nullptr)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowIcon(applicationIcon());
    // The panels, toolbars and dialogs of the program wait for the focus before they take the wheel.
    leaveWheelToFocusedControls();
    QSettings settings;
    // Read before any text is made: bilingual() picks the language when it is called, so widgets
    // built earlier would keep the wrong one.
    english = settings.value(QStringLiteral("english"), false).toBool();
    setDialogLanguage(*this, english);
    resize(1440, 900);
    setMinimumSize(1050, 700);

    // Must exist before createMenus(), because action() adds the model commands to it.
    viewport = new Viewport(document, this);

    workspaces = new QTabWidget;
    workspaces->setObjectName(QStringLiteral("workspaces"));
    drawingWorkspace = new DrawingWorkspace(document, this);
    drawingWorkspace->setObjectName(QStringLiteral("drawingWorkspace"));
    // The drawing workspace knows nothing of this window; it reports edits and asks for the 3D
    // selection and cursors through these callbacks.
    drawingWorkspace->onProjectChanged = [this] { refresh(); };
    drawingWorkspace->selectedModelIds = [this] { return viewport->selection.selectedIds(); };
    drawingWorkspace->cursorFactory = [](int kind, double ratio) { return toolCursor(kind, cursorSize(), ratio, 0); };
    workspaces->addTab(viewport, bilingual("3D 建模", "3D Model"));
    workspaces->addTab(drawingWorkspace, bilingual("2D 工程圖", "2D Drawings"));
    setCentralWidget(workspaces);

    fillSettingsHost();
    createMenus();
    createProperties();
    statusBar()->show();
    createMeasurementsBar();
    // The input box is assigned after createMeasurementsBar(), later than the rest of the host,
    // which was filled before the menus.
    settingsHost.measurementInput = measurementInput;

    connect(workspaces, &QTabWidget::currentChanged, this, [this](int) {
        const bool in3d = workspaces->currentWidget() == viewport;
        if (auto* filters = findChild<QWidget*>(QStringLiteral("regionSelectionFilters")))
            filters->setEnabled(in3d);
        // Leaving the 3D tab waits for the view's pending drawing jobs. A failure among them is
        // shown as a message instead of escaping from the signal handler.
        if (!in3d)
            runGuarded([this] { viewport->waitForDrawingJobs(); });
    });

    viewport->commandCallback = [this](const QString& text) {
        if (!measurementInput)
            return;
        // Moves the focus along with the text and puts the cursor at its end, so the keys that
        // follow are appended to it.
        measurementInput->setFocus();
        measurementInput->setText(text);
        measurementInput->setCursorPosition(text.size());
    };
    viewport->selectionCallback = [this](const QString&) {
        updateProperties();
        if (materialLibraryRefresh)
            materialLibraryRefresh();
    };
    viewport->lightSelectionCallback = [this] {
        // Only a newly chosen light opens the lights panel. An empty id means the selection was
        // cleared, which still has to reach the listener and the properties.
        if (!viewport->selectionState->selectedLightId.isEmpty())
            showRenderLights();
        if (renderLightsListener)
            renderLightsListener();
        updateProperties();
    };
    viewport->modelEditedCallback = [this] { refresh(); };
    if (measurementInput)
        measurementInput->installEventFilter(this);
    // The status line's text that the view's tools last put there. A reset of
    // the tool (a commit, Esc, another tool) takes it off again, so a refusal
    // or prompt never outlives the step it was about; other messages stay.
    const auto toolStatus = std::make_shared<QString>();
    // Remembers the text as well as showing it, so the reset callback below can tell the tools'
    // own message from one that replaced it.
    const auto showToolStatus = [this, toolStatus](const QString& text) {
        *toolStatus = text;
        statusBar()->showMessage(text);
    };
    viewport->toolResetCallback = [this, toolStatus] {
        if (!toolStatus->isEmpty() && statusBar()->currentMessage() == *toolStatus)
            statusBar()->clearMessage();
        toolStatus->clear();
        showToolHint(false);
    };
    // A forgotten suspended tool is a reset too: Space no longer restarts it,
    // and what was typed for it goes with it.
    viewport->toolState->rememberedToolDropped = [this] {
        if (viewport->toolResetCallback)
            viewport->toolResetCallback();
    };
    viewport->cursorFactory = [](int kind, int size, double ratio, int variant) {
        return toolCursor(kind, size, ratio, variant);
    };
    viewport->updateCursor();
    viewport->messageCallback = [this, showToolStatus](const QString& text) {
        showToolStatus(text);
        const int tool = viewport->toolState->tool;
        if (hintLabel && (tool == 6 || tool == 14 || tool == 23 || tool == 34))
            hintLabel->setText(text);
    };
    // Strokes imprinted in the background report their queue on the status bar.
    viewport->toolPromptChanged = showToolStatus;

    autosaveTimer.setParent(this);
    autosaveTimer.setObjectName(QStringLiteral("autosaveTimer"));
    // Results are polled on the GUI thread every 20 ms while this timer runs; it is not started
    // here.
    autosaveResultTimer.setInterval(20);
    connect(&autosaveTimer, &QTimer::timeout, this, [this] { autosaveTick(); });
    connect(&autosaveResultTimer, &QTimer::timeout, this, [this] { pollAutosaveResult(); });
    applyAutosaveSettings();

    applyDarkStyle(settings.value(QStringLiteral("dark"), true).toBool());

    // Has to come before restoreState(), which places toolbars and dock widgets by object name and
    // can only restore those that already exist.
    createToolPalette(settingsHost);

    if (settings.contains(QStringLiteral("geometry")))
        restoreGeometry(settings.value(QStringLiteral("geometry")).toByteArray());
    // The version 0 must equal the one passed to saveState(), or Qt refuses the stored layout.
    if (settings.contains(QStringLiteral("workspace")))
        restoreState(settings.value(QStringLiteral("workspace")).toByteArray(), 0);

    // By now the menu actions exist and carry their default shortcut and id properties.
    loadShortcutProfiles(settingsHost);

    // Commands refresh at once; a change that reaches the document by any
    // other road (agents, timers) still brings the title and Undo/Redo in
    // line on the next event-loop turn.
    document.setListener(this, [this] {
        // One queued check serves a whole burst of changes: ten edits in one event-loop turn lead
        // to a single comparison.
        if (refreshPending)
            return;
        refreshPending = true;
        QTimer::singleShot(0, this, [this] {
            refreshPending = false;
            // If a command has refreshed already, both numbers match and nothing is done twice.
            // The undo index is compared as well as the revision, so a difference in either one
            // brings a refresh.
            if (document.revision() != refreshedRevision || document.undoIndex() != refreshedUndoIndex)
                refresh();
        });
    });

    activateTool(0);
    refresh();
}

MainWindow::~MainWindow()
{
    // An empty listener takes the place of the one that captures this window, so changes during
    // teardown no longer call into it.
    document.setListener(this, [] {});
    // The timers are members: stop them before the widgets they touch go.
    autosaveTimer.stop();
    autosaveResultTimer.stop();
    // The timer is a member, not a heap object; detaching it takes it off the list of children
    // that the base class deletes.
    autosaveTimer.setParent(nullptr);
    // The views watch the document, which is a member and dies before the
    // base class would delete them: let them go first.
    delete workspaces;
    // The tab widget owned the viewport, so both pointers are stale once it is deleted.
    workspaces = nullptr;
    viewport = nullptr;
}

// Returns the text for the current language and records its English form under the shown one. That
// lets action() derive the same command id in both languages: "3D 建模" and "3D Model" both lead to
// "3D Model". A null argument counts as empty text.
QString MainWindow::bilingual(const char* chinese, const char* englishText)
{
    const QString englishString = englishText ? QString::fromUtf8(englishText) : QString();
    const QString shown = english ? englishString : (chinese ? QString::fromUtf8(chinese) : QString());
    englishTexts.insert(shown, englishString);
    return shown;
}

// Runs a command and lets no exception of its own reach Qt's event loop, which cannot be relied on
// to pass one through. A failed command is logged and shown, and the caller continues normally, so
// it must detect failure by other means, as closeEvent does with its flag.
void MainWindow::runGuarded(const std::function<void()>& command)
{
    try {
        command();
    } catch (const Standard_Failure& failure) {
        const char* message = failure.GetMessageString();
        // The message is passed as an argument, not as the format, so a percent sign in it is
        // printed as it stands.
        qWarning("OCCT: %s", message ? message : "");
        showMessage(this, QMessageBox::Warning, QStringLiteral("OCCT"), QString::fromUtf8(message ? message : ""));
    } catch (const std::exception& error) {
        qWarning("Operation failed: %s", error.what());
        showMessage(this, QMessageBox::Warning, english ? QStringLiteral("Operation not completed") : QStringLiteral("操作未完成"),
            QString::fromUtf8(error.what()));
    } catch (...) {
        // Nothing else is thrown on purpose; still, never into the event loop.
        qWarning("Operation failed: unknown error");
        showMessage(this, QMessageBox::Warning, english ? QStringLiteral("Operation not completed") : QStringLiteral("操作未完成"),
            QString());
    }
}

// Creates a menu command with the properties that identify it and its shortcut. The text should
// come from bilingual(); any other text serves as its own id. An empty `key` leaves the command
// without a shortcut, and an empty `command` does nothing when triggered.
QAction* MainWindow::action(QMenu* menu, const QString& text, const QKeySequence& key, std::function<void()> command)
{
    auto* created = menu->addAction(text);
    if (!key.isEmpty())
        created->setShortcut(key);
    // Portable text spells the keys the same way on every platform and in every interface
    // language.
    created->setProperty("defaultShortcut", key.toString(QKeySequence::PortableText));
    const QString id = englishTexts.value(text, text);
    created->setProperty("commandId", id);
    created->setProperty("shortcutKey", id);
    static const QStringList windowCommands{QStringLiteral("New project"), QStringLiteral("Open…"),
        QStringLiteral("Save"), QStringLiteral("Save as…"), QStringLiteral("Exit"), QStringLiteral("Undo"),
        QStringLiteral("Redo")};
    // These commands work wherever the focus is in the window. Their ids are the English texts, so
    // renaming one in the menu means changing this list as well.
    if (windowCommands.contains(id)) {
        created->setProperty("shortcutScope", QStringLiteral("window"));
        created->setShortcutContext(Qt::WindowShortcut);
    } else {
        created->setProperty("shortcutScope", QStringLiteral("model"));
        created->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // A WidgetWithChildrenShortcut fires only while a widget holding the action, or a child of
        // it, has the focus. Adding it to the viewport makes it work there, while text fields in
        // the panels keep the same keys for typing.
        viewport->addAction(created);
    }
    connect(created, &QAction::triggered, this, [this, menu, command = std::move(command)] {
        runGuarded([&] {
            // The menu's property is read on each trigger, so it may be set after its actions are
            // made. The wait is inside the guard: if it throws, the command does not run on an
            // unsettled model.
            if (menu->property("settleDrawing").toBool())
                viewport->waitForDrawingJobs();
            if (command)
                command();
        });
    });
    return created;
}

void MainWindow::unavailable(QAction* command)
{
    command->setEnabled(false);
    command->setStatusTip(QStringLiteral("Not available in this build"));
    // Disabled alone could be a passing state, as with Undo; this mark is what
    // unavailableCommands() looks for.
    command->setProperty("unavailable", true);
}

QList<QAction*> MainWindow::unavailableCommands() const
{
    QList<QAction*> result;
    for (QAction* each : findChildren<QAction*>())
        if (each->property("unavailable").toBool())
            result.append(each);
    return result;
}

QAction* MainWindow::command(const QString& objectName) const
{
    // Searches all levels below the window and gives null when no action has that name, so callers
    // test the result.
    return findChild<QAction*>(objectName);
}

void MainWindow::bringViewportForward()
{
    workspaces->setCurrentWidget(viewport);
}

void MainWindow::activateTool(int tool)
{
    bringViewportForward();
    // Tool 0 first tries to return to a tool that was interrupted and only becomes the active tool
    // itself when there is none to resume.
    if (tool == 0 && viewport->resumePreviousTool()) {
        // Back to the tool held under the temporary Pan, typed numbers and all.
        showToolHint(true);
        // Numbers typed before the interruption are still in the box, so the focus goes back there
        // for the user to carry on.
        if (measurementInput && !measurementInput->text().isEmpty())
            measurementInput->setFocus(Qt::OtherFocusReason);
        return;
    }
    viewport->setTool(tool);
    showToolHint(viewport->toolState->interruptedTool.has_value());
}

// Keeps the drawing state, the viewport's property and the menu's check mark in step. The mode is
// also the index into the menu entries, and an entry may be null.
void MainWindow::chooseArcMode(int mode)
{
    viewport->drawState->arcMode = mode;
    viewport->setProperty("arcMode", mode);
    if (QAction* entry = arcModeEntries.at(std::size_t(mode)))
        entry->setChecked(true);
}

QString MainWindow::windowTitleText() const
{
    // A modified file "plan.ruvo" reads "plan.ruvo * — varno " followed by the application
    // version; a project without a path shows the word for untitled.
    const QString name = currentPath.isEmpty() ? (english ? QStringLiteral("Untitled") : QStringLiteral("未命名"))
                                               : QFileInfo(currentPath).fileName();
    return name + (document.isModified() ? QStringLiteral(" *") : QString()) + QStringLiteral(" — varno ")
        + QCoreApplication::applicationVersion();
}

void MainWindow::setTitleFromDocument()
{
    const QString title = windowTitleText();
    // Giving the platform window the title it shows already costs a round trip to the display.
    if (title == titleShownAsIs && windowTitle() == title)
        return;
    setWindowTitle(title);
    showTitleAsIs();
}

void MainWindow::showTitleAsIs()
{
    // Before the platform window exists there is nothing to set. The pending flag then stays as it
    // is, and event() calls again when the window is shown.
    QWindow* handle = windowHandle();
    if (!handle)
        return;
    // The qualifier is needed because this member function hides the free function of the same
    // name.
    ruvo::showTitleAsIs(*handle, windowTitle());
    titleShownAsIs = windowTitle();
    titleNeedsShowing = false;
}

bool MainWindow::event(QEvent* event)
{
    // The base class handles the event first and its result is returned unchanged; this override
    // only watches two event types.
    const bool handled = QMainWindow::event(event);
    // A new platform window takes the title with the display name appended,
    // after it has told its id and before it is shown.
    if (event->type() == QEvent::WinIdChange)
        titleNeedsShowing = true;
    else if (event->type() == QEvent::Show && titleNeedsShowing)
        showTitleAsIs();
    return handled;
}

// Brings everything shown in line with the document. The view is synchronised first, since the
// panels and the selection checks below read from it. It is run by commands, the drawing workspace
// and the document listener alike, so it must be harmless when nothing has changed.
void MainWindow::refresh()
{
    if (boardThicknessBox) {
        // Blocked because this only copies the stored thickness into the box; an unblocked
        // setValue() would signal it like a user's edit. The two check marks below are treated the
        // same way.
        const QSignalBlocker block(boardThicknessBox);
        boardThicknessBox->setValue(viewport->drawState->boardThickness);
    }
    ScopedTimer timer("main_window_refresh");
    // Raised while the document is being copied into the view and panels, and lowered before the
    // selection is corrected below.
    refreshing = true;
    viewport->syncDocument();
    refreshSectionControls();
    // The shown presentation follows the project's render configuration and
    // the changed scene even while the render workspace was never opened.
    if (viewport->presentationMode() || refreshRenderSettingsPanel) {
        viewport->analyzeRenderScene();
        if (refreshRenderSettingsPanel)
            refreshRenderSettingsPanel();
    }
    const QString selected = viewport->selectedId();
    if (outlinerTree)
        reconcileOutliner();
    if (auto* hideRest = command(QStringLiteral("hideRestOfModel"))) {
        const QSignalBlocker block(hideRest);
        hideRest->setChecked(document.data().visibility.hideRest);
    }
    if (auto* showHidden = command(QStringLiteral("showHiddenObjects"))) {
        const QSignalBlocker block(showHidden);
        showHidden->setChecked(viewport->displayState->hiddenPreview);
    }
    refreshing = false;
    // An undo or deletion can remove the selected object; an id no longer found in the document is
    // deselected.
    if (!selected.isEmpty() && !viewport->renderers.entityChanges.find(document, selected))
        viewport->selectObject(QString());
    if (!viewport->dimensionState->selectedDimensionId.isEmpty()) {
        const auto& dimensions = document.data().dimensions;
        // The selected dimension is dropped in the same way once no dimension in the document has
        // its id.
        if (std::none_of(dimensions.begin(), dimensions.end(), [&](const ModelDimension& dimension) {
                return dimension.id == viewport->dimensionState->selectedDimensionId;
            }))
            viewport->dimensionState->selectedDimensionId = QString();
    }
    // An undo or another command can take the selected light away.
    if (!viewport->selectionState->selectedLightId.isEmpty()
        && !viewport->renderLight(viewport->selectionState->selectedLightId))
        viewport->selectionState->selectedLightId.clear();
    updateProperties();
    if (undoAction)
        undoAction->setEnabled(document.canUndo());
    if (redoAction)
        redoAction->setEnabled(document.canRedo());
    if (renderLightsListener)
        renderLightsListener();
    if (materialLibraryRefresh)
        materialLibraryRefresh();
    // What the panels show; a commit landing while the 2D tab projects below
    // brings another refresh.
    refreshedRevision = document.revision();
    refreshedUndoIndex = document.undoIndex();
    // A projection that fails here is shown by the tab, never thrown into the event loop.
    drawingWorkspace->runGuarded([this] { drawingWorkspace->deferRefresh(); });
    setTitleFromDocument();
}

// Updates the outliner with as little work as possible. Changes confined to their own rows update
// just those rows. Otherwise the tree is compared with the document: vanished leaf rows are
// deleted one by one, and a changed hierarchy rebuilds the whole tree.
void MainWindow::reconcileOutliner()
{
    const std::vector<Entity>& objects = document.data().objects;
    const QString& editContext = viewport->displayState->groupEditContext;
    const EntityChanges& changes = viewport->renderers.entityChanges.since(document, outlinerShown.revision);
    outlinerShown.revision = document.revision();
    // The visibility reasons also depend on the group being edited, so a change of that context
    // takes the full path even when no entity changed.
    if (changes.local && editContext == outlinerShown.editContext) {
        // Nothing reached another row: the changed rows alone, with the reasons they had.
        OutlinerBuild build;
        build.reasons = outlinerShown.reasons;
        for (const std::size_t position : changes.positions) {
            const Entity& entity = objects[position];
            if (QTreeWidgetItem* item = outlinerShown.items.value(entity.id, nullptr))
                updateOutlinerRow(item, entity, build);
        }
        syncOutlinerSelection();
        return;
    }
    // Holds pointers into the document's own objects, valid only while that list stays unchanged,
    // which is the length of this call.
    QHash<QString, const Entity*> index;
    index.reserve(qsizetype(objects.size()));
    for (const Entity& entity : objects)
        index.insert(entity.id, &entity);

    OutlinerBuild build;
    bool hierarchyChanged = false;
    std::vector<QTreeWidgetItem*> pending;
    for (int top = 0; top < outlinerTree->topLevelItemCount(); ++top)
        pending.push_back(outlinerTree->topLevelItem(top));
    // Visits all existing rows with an explicit stack, so a deep hierarchy does not deepen the
    // call stack.
    while (!pending.empty()) {
        QTreeWidgetItem* item = pending.back();
        pending.pop_back();
        const QString id = item->data(0, Qt::UserRole).toString();
        const QString parentId = item->parent() ? item->parent()->data(0, Qt::UserRole).toString() : QString();
        if (const Entity* entity = index.value(id, nullptr)) {
            // A row sitting under another parent than its entity names means the entity was moved.
            if (entity->parentId != parentId)
                hierarchyChanged = true;
        } else if (item->childCount() > 0) {
            // Deleting a tree item deletes its children as well, which would leave stale pointers
            // in `build.items` or take rows that are still needed. Removing a group with two
            // children therefore rebuilds the tree, while removing a single object does not.
            hierarchyChanged = true;
        }
        build.items.insert(id, item);
        for (int child = 0; child < item->childCount(); ++child)
            pending.push_back(item->child(child));
    }
    if (hierarchyChanged) {
        outlinerTree->clear();
        // clear() has just deleted the items, so the pointers collected during the walk must go
        // too.
        build.items.clear();
    } else {
        for (auto it = build.items.begin(); it != build.items.end();) {
            if (!index.contains(it.key())) {
                // Only rows without children can be missing from the index here, so each deletion
                // removes exactly one row.
                delete it.value();
                it = build.items.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Groups the entities by parent id in document order; the build then starts from the empty id,
    // which belongs to the top level.
    for (const Entity& entity : objects)
        build.children[entity.parentId].push_back(&entity);
    build.reasons = sceneVisibilityReasons(objects, document.data().visibility, editContext);
    buildOutlinerItems(QString(), nullptr, build);
    // Drops cached kinds of entities that this build did not meet, so the cache does not grow with
    // every deleted object.
    for (auto it = outlinerKindCache.begin(); it != outlinerKindCache.end();) {
        if (!build.seen.contains(it.key()))
            it = outlinerKindCache.erase(it);
        else
            ++it;
    }
    // The rows and reasons are kept for the next call, whose short path updates single rows from
    // them.
    outlinerShown.items = std::move(build.items);
    outlinerShown.reasons = std::move(build.reasons);
    outlinerShown.editContext = editContext;
    syncOutlinerSelection();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Stays false if the confirmation throws, so a failed save or question keeps the window open
    // instead of losing the project.
    bool mayClose = false;
    runGuarded([&] { mayClose = confirmReplaceProject(); });
    if (!mayClose) {
        event->ignore();
        return;
    }
    // The layout is stored only once closing is certain, under the same keys the constructor
    // reads.
    QSettings settings;
    settings.setValue(QStringLiteral("geometry"), saveGeometry());
    settings.setValue(QStringLiteral("workspace"), saveState(0));
    // The user has settled what happens to the project, so the recovery data is dropped, and the
    // timer is stopped so that no later tick follows.
    discardRecovery();
    autosaveTimer.stop();
    event->accept();
}

} // namespace ruvo
