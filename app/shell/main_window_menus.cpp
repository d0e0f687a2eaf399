// The menu bar as a whole and its first menus: File, Edit, View and Camera.
#include "app/shell/main_window.h"
#include "app/dialogs/shell_dialogs.h"

#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_display_state.h"
#include "viewport/widget/viewport_tool_state.h"

#include <QAction>
#include <QColorDialog>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>

#include <algorithm>
#include <set>
#include <tuple>

namespace ruvo {

// Builds the menu bar from left to right and fills its first menus. The sequence of addMenu()
// calls sets the order on screen, and a menu pointer has to be set before the function that fills
// it runs. Entries come mainly from action(), which ties a label and an optional shortcut to a
// lambda; at click time that lambda hands the work to the viewport, the document or a dialog.
// Commands that change the document finish with refresh(), while appearance choices go to
// QSettings and are then applied. The camera toolbar created in createCameraMenu() is passed on to
// createSavedViewTools(), so those two calls cannot trade places.
void MainWindow::createMenus()
{
    fileMenu = menuBar()->addMenu(bilingual("檔案", "File"));
    fileMenu->setProperty("settleDrawing", true);
    editMenu = menuBar()->addMenu(bilingual("編輯", "Edit"));
    editMenu->setProperty("settleDrawing", true);
    createFileMenu();
    createEditMenu();

    viewMenu = menuBar()->addMenu(bilingual("檢視", "View"));
    cameraMenu = menuBar()->addMenu(bilingual("相機", "Camera"));
    createViewMenu();
    createCameraMenu();
    renderMenu = menuBar()->addMenu(bilingual("渲染", "Render"));
    // Needs both cameraMenu and cameraViewsToolbar. The toolbar is created inside
    // createCameraMenu(), so calling this any earlier would pass a pointer that has not been set
    // yet.
    createSavedViewTools(cameraMenu, cameraViewsToolbar);
    createRenderMenu();

    drawMenu = menuBar()->addMenu(bilingual("繪圖", "Draw"));
    toolsMenu = menuBar()->addMenu(bilingual("工具", "Tools"));
    surfacesMenu = menuBar()->addMenu(bilingual("曲面", "Surfaces"));
    createToolMenus();
    createPlaneToolbar();

    panelsMenu = menuBar()->addMenu(bilingual("板件", "Panels"));
    furnitureMenu = menuBar()->addMenu(bilingual("傢俬", "Furniture"));
    furnitureMenu->setProperty("settleDrawing", true);
    createPanelsMenu();
    createFurnitureMenu();
    createMcpMenu();
    drawingsMenu = menuBar()->addMenu(bilingual("工程圖", "Drawings"));
    drawingsMenu->setProperty("settleDrawing", true);
    createDrawingsMenu();
    createModelOptionsToolbar();
    finishRenderMenu();
    finishToolsMenu();
    createSurfacesMenu();
    // Settings and Help are added to the bar inside this call rather than here, so its place in
    // the sequence puts them to the right of Drawings.
    createSettingsMenus();

    // The table copies the pointer values, so it has to follow the calls that create the menus,
    // including preferencesMenu, settingsMenu and helpMenu, which are not assigned in this
    // function. Several menus may share a category: Camera uses "view" and Tools uses "edit".
    const std::pair<QMenu*, const char*> categories[] = {{fileMenu, "file"}, {editMenu, "edit"}, {viewMenu, "view"},
        {cameraMenu, "view"}, {renderMenu, "render"}, {drawMenu, "draw"}, {toolsMenu, "edit"}, {surfacesMenu, "surface"},
        {panelsMenu, "furniture"}, {furnitureMenu, "furniture"}, {preferencesMenu, "settings"},
        {settingsMenu, "settings"}, {helpMenu, "settings"}};
    for (const auto& [menu, category] : categories)
        menu->setProperty("paletteCategory", QString::fromLatin1(category));
}

void MainWindow::createFileMenu()
{
    action(fileMenu, bilingual("新增專案", "New project"), QKeySequence(QStringLiteral("Ctrl+N")),
        [this] { newProject(); });
    action(fileMenu, bilingual("開啟…", "Open…"), QKeySequence(QStringLiteral("Ctrl+O")),
        [this] { openProjectCommand(); });
    action(fileMenu, bilingual("儲存", "Save"), QKeySequence(QStringLiteral("Ctrl+S")), [this] { saveProject(false); });
    action(fileMenu, bilingual("另存新檔…", "Save as…"), QKeySequence(QStringLiteral("Ctrl+Shift+S")),
        [this] { saveProject(true); });
    fileMenu->addSeparator();
    // One row per import: label, object name, command. Both CAD rows call importCad() and differ
    // only in the flag, so a change to that method affects the ordinary import and the services
    // import alike.
    const std::tuple<QString, const char*, std::function<void()>> imports[] = {
        {QStringLiteral("匯入 DXF… / Import CAD…"), "importCad", [this] { importCad(false); }},
        {QStringLiteral("匯入電圖／燈圖 · 自動起牆…"), "importCadServices", [this] { importCad(true); }},
        {bilingual("匯入 GLB 網格與材質…", "Import GLB Mesh and Materials…"), "importGlb", [this] { importGlb(); }},
        {QStringLiteral("匯入 PDF 底圖… / Import PDF underlay…"), "importPdf", [this] { importPdf(); }},
        {QStringLiteral("PDF 底圖管理… / PDF underlays…"), "manageUnderlays", [this] { manageUnderlays(); }}};
    for (const auto& [text, name, command] : imports) {
        auto* entry = action(fileMenu, text, {}, command);
        entry->setObjectName(QString::fromLatin1(name));
        // An empty std::function converts to false. Such a row would keep its place in the menu
        // and be handed to unavailable() instead of disappearing.
        if (!command)
            unavailable(entry);
    }
    fileMenu->addSeparator();
    action(fileMenu, bilingual("離開", "Exit"), {}, [this] { close(); });
}

void MainWindow::createEditMenu()
{
    // The tool state is reset before the document steps back, so a half-finished operation does
    // not carry on over a model that has changed beneath it. refresh() comes last because it has
    // to show the restored data. Redo keeps the same order.
    undoAction = action(editMenu, bilingual("復原", "Undo"), QKeySequence(QStringLiteral("Ctrl+Z")), [this] {
        viewport->resetToolState();
        document.undo();
        refresh();
    });
    redoAction = action(editMenu, bilingual("重做", "Redo"), QKeySequence(QStringLiteral("Ctrl+Y")), [this] {
        viewport->resetToolState();
        document.redo();
        refresh();
    });
    auto* copy = action(editMenu, bilingual("複製", "Copy"), QKeySequence(QStringLiteral("Ctrl+C")),
                        [this] { viewport->copySelection(); });
    auto* paste = action(editMenu, bilingual("貼上", "Paste"), QKeySequence(QStringLiteral("Ctrl+V")),
                         [this] { viewport->pasteFromClipboard(); });
    for (QAction* narrow : {copy, paste}) {
        // Text fields elsewhere keep their own copy and paste.
        narrow->setProperty("shortcutScope", QStringLiteral("viewport"));
        // With Qt::WidgetShortcut the key fires only while a widget holding the action has focus.
        // Being listed in the menu is therefore not enough: without the addAction() call below,
        // Ctrl+C and Ctrl+V would do nothing in the viewport.
        narrow->setShortcutContext(Qt::WidgetShortcut);
        viewport->addAction(narrow);
    }
    // The second value is the shortcut text. An empty string gives an empty QKeySequence, which
    // means the entry has no key by default.
    const std::pair<QString, const char*> edits[] = {
        {bilingual("等距線性陣列…", "Linear copy array…"), ""},
        {bilingual("複製物件，再移動", "Duplicate, then move"), ""},
        {bilingual("刪除選取幾何", "Delete selection"), "Delete"},
        {bilingual("合併共面邊線", "Dissolve selected edges"), ""},
        {bilingual("全選當前群組", "Select all in context"), "Ctrl+A"},
        {bilingual("建立群組", "Make Group"), "G"},
        {bilingual("解散一層", "Explode"), ""},
        {bilingual("建立共享元件", "Make Component"), ""},
        {bilingual("獨立元件", "Make Unique"), ""}};
    // Commands are keyed by English label, whichever language is displayed. A key must match the
    // English text in the table above character for character, including the single "…" character;
    // changing one side alone disconnects the entry from its command.
    const QHash<QString, std::function<void()>> built{
        {QStringLiteral("Select all in context"), [this] { viewport->selectAll(); }},
        {QStringLiteral("Duplicate, then move"),
            [this] {
                // The copy is made before the tool changes. The hint comes last because its
                // argument is whether interruptedTool holds a value once setTool() has run.
                viewport->duplicateSelection();
                bringViewportForward();
                viewport->setTool(9);
                showToolHint(viewport->toolState->interruptedTool.has_value());
            }},
        {QStringLiteral("Delete selection"), [this] { viewport->erase(false); }},
        {QStringLiteral("Dissolve selected edges"), [this] { viewport->erase(true); }},
        {QStringLiteral("Linear copy array…"), [this] { linearArrayDialog(); }},
        {QStringLiteral("Make Group"), [this] { viewport->groupSelection(); }},
        {QStringLiteral("Explode"), [this] { viewport->explodeSelection(); }},
        {QStringLiteral("Make Component"), [this] { viewport->makeComponentOfSelection(); }},
        {QStringLiteral("Make Unique"), [this] { viewport->uniqueComponent(); }}};
    for (const auto& [text, key] : edits) {
        // Goes from the displayed label to its English text, then to the command. QHash::value()
        // returns a default-constructed value for a missing key, so a failed lookup at either
        // stage ends in an empty function and the entry is shown as unavailable rather than
        // causing an error.
        const std::function<void()> command = built.value(englishTexts.value(text));
        if (command)
            action(editMenu, text, QKeySequence(QString::fromLatin1(key)), command);
        else
            unavailable(action(editMenu, text, QKeySequence(QString::fromLatin1(key)), {}));
    }
}

void MainWindow::createViewMenu()
{
    const std::pair<const char*, const char*> visibility[] = {{"隱藏所選 / Hide Selected", "hideSelected"},
        {"恢復所選 / Unhide Selected", "unhideSelected"}, {"恢復上次隱藏 / Unhide Last", "unhideLast"},
        {"恢復全部物件 / Unhide All", "unhideAll"}, {"隱藏其他 / Hide Others", "hideOthers"},
        {"隔離所選 / Isolate Selection", "isolateSelection"}, {"結束隔離 / Restore Visibility", "restoreVisibility"}};
    for (const auto& [text, name] : visibility) {
        // The same string is the entry's object name and the argument of visibilityCommand(), so
        // renaming it also changes the command that is sent. The lambda keeps its own copy because
        // id ends with this pass of the loop.
        const QString id = QString::fromLatin1(name);
        auto* entry = action(viewMenu, QString::fromUtf8(text), {}, [this, id] { viewport->visibilityCommand(id); });
        entry->setObjectName(id);
    }
    auto* showHidden = action(viewMenu, QStringLiteral("顯示隱藏物件 / Show Hidden Objects"), {},
        [this] { viewport->setHiddenPreview(!viewport->displayState->hiddenPreview); });
    showHidden->setObjectName(QStringLiteral("showHiddenObjects"));
    // Qt flips the mark of a checkable action by itself on a click, before the triggered handlers
    // run. The mark can therefore differ from hiddenPreview until the handler below sets it again.
    showHidden->setCheckable(true);
    // After the guarded command, also when it failed: the mark shows the view's state.
    connect(showHidden, &QAction::triggered, this,
        [this, showHidden] { showHidden->setChecked(viewport->displayState->hiddenPreview); });

    // This switch lives in the project's data and is changed through commit(), unlike the
    // hidden-object preview above, which is view state. The edit negates the stored value and does
    // not look at the entry's mark.
    auto* hideRest = action(viewMenu, QStringLiteral("編輯群組時隱藏其他模型 / Hide Rest of Model"), {}, [this] {
        document.commit(QStringLiteral("Hide rest of model"),
            [](ProjectData& project) { project.visibility.hideRest = !project.visibility.hideRest; });
        refresh();
    });
    hideRest->setObjectName(QStringLiteral("hideRestOfModel"));
    hideRest->setCheckable(true);
    hideRest->setChecked(document.data().visibility.hideRest);

    auto* layers = viewMenu->addMenu(QStringLiteral("圖層顯示 / Layers"));
    layers->setObjectName(QStringLiteral("layersMenu"));
    // The list is rebuilt each time the submenu is about to open, so it follows objects and layers
    // that have changed since the window was built.
    connect(layers, &QMenu::aboutToShow, this, [this, layers] { fillLayersMenu(layers); });

    // The next theme comes from the stored setting, not from the mark. A missing setting counts as
    // dark, so the first click on fresh settings reads true, stores false and applies the light
    // style. The initial mark below must use the same default to agree with this.
    auto* dark = action(viewMenu, bilingual("深色主題", "Dark theme"), {}, [this] {
        QSettings settings;
        const bool next = !settings.value(QStringLiteral("dark"), true).toBool();
        settings.setValue(QStringLiteral("dark"), next);
        applyDarkStyle(next);
    });
    dark->setCheckable(true);
    dark->setChecked(QSettings().value(QStringLiteral("dark"), true).toBool());

    // Each choice stores for the next start the language this window does not
    // use, so the box's one text is always true; the running window keeps its
    // texts until then.
    action(viewMenu, bilingual("切換英文介面（重啟生效）", "Switch to Traditional Chinese (restart)"), {}, [this] {
        // english keeps its value while the window runs, so choosing this twice stores the same
        // language again; it does not switch back.
        QSettings().setValue(QStringLiteral("english"), !english);
        showMessage(this, QMessageBox::Information, QStringLiteral("Language"),
            bilingual("下次啟動會使用英文介面。", "Traditional Chinese will be used at next launch."));
    });
}

// Lists the layers found on objects, so a layer with no object on it has no entry. Objects on
// "Wall", "Door" and "Wall" give two entries, Door then Wall, since the set removes duplicates and
// sorts.
void MainWindow::fillLayersMenu(QMenu* menu)
{
    // clear() also deletes the actions this menu owns, and their connections go with them, so
    // repeated openings do not pile up old entries.
    menu->clear();
    std::set<QString> names; // QString's operator< compares UTF-16 code units
    for (const Entity& entity : document.data().objects)
        names.insert(entity.layer);
    const auto& visible = document.data().visibility.layers;
    for (const QString& name : names) {
        auto* entry = menu->addAction(name);
        entry->setCheckable(true);
        // A layer without a stored visibility value counts as visible. Values are written only
        // when an entry is clicked.
        entry->setChecked(visible.value(name, true));
        // These entries are made with QMenu::addAction() rather than action(), so the handler
        // calls runGuarded() itself. checked is the state after the click and is stored as it is;
        // name is copied because the set is gone by the time of a click.
        connect(entry, &QAction::triggered, this, [this, name](bool checked) {
            runGuarded([&] {
                document.commit(QStringLiteral("Layer visibility"),
                    [&](ProjectData& project) { project.visibility.layers.insert(name, checked); });
                refresh();
            });
        });
    }
}

void MainWindow::addViewAppearanceCommands()
{
    // Placed at the end of the View menu once the Tools menu is complete.
    const auto pickColour = [this](const char* darkKey, const char* darkDefault, const char* lightKey,
                                const char* lightDefault) {
        QSettings settings;
        const bool dark = settings.value(QStringLiteral("dark"), true).toBool();
        const QString key = QString::fromLatin1(dark ? darkKey : lightKey);
        const QColor current(settings.value(key, QString::fromLatin1(dark ? darkDefault : lightDefault)).toString());
        const QColor chosen = askColour(this, current, QString());
        // An invalid colour means nothing was chosen, so the settings and the view stay as they
        // were.
        if (!chosen.isValid())
            return;
        // Stored before applyTheme(), which is given only the dark flag and not the colour. name()
        // writes the #RRGGBB form, so any alpha is dropped.
        settings.setValue(key, chosen.name());
        viewport->applyTheme(dark);
    };
    action(viewMenu, bilingual("背景顏色…", "Background colour…"), {}, [pickColour] {
        pickColour("viewport/darkBackground", "#25282D", "viewport/lightBackground", "#F1F3F6");
    });
    action(viewMenu, bilingual("邊線顏色…", "Edge colour…"), {}, [pickColour] {
        pickColour("viewport/darkEdges", "#E5E7EB", "viewport/lightEdges", "#303743");
    });
    action(viewMenu, bilingual("邊線寬度…", "Edge width…"), {}, [this] {
        QSettings settings;
        // 1.5 is the fallback when no width is stored. An empty result leaves the setting alone;
        // otherwise the width is stored first and the theme applied again, as with the colours.
        // The width is shared by both themes.
        const auto width = askNumber(this, QStringLiteral("Viewport"), QStringLiteral("Line width"),
            settings.value(QStringLiteral("viewport/lineWidth"), 1.5).toDouble(), 1.0, 5.0, 1, 1.0);
        if (!width)
            return;
        settings.setValue(QStringLiteral("viewport/lineWidth"), *width);
        viewport->applyTheme(settings.value(QStringLiteral("dark"), true).toBool());
    });
}

void MainWindow::createCameraMenu()
{
    action(cameraMenu, bilingual("顯示全部", "Zoom extents"), QKeySequence(QStringLiteral("Shift+Z")),
        [this] { viewport->fitAll(); });
    auto* zoomSelection = action(cameraMenu, bilingual("放大至所選", "Zoom to Selection"),
        QKeySequence(QStringLiteral("Home")), [this] { viewport->fitSelected(); });
    zoomSelection->setObjectName(QStringLiteral("zoomSelection"));

    cameraViewsToolbar = new QToolBar(bilingual("模型視角", "Model viewpoints"), this);
    // QMainWindow identifies toolbars by object name when it saves and restores their layout, so
    // this name should stay the same between releases.
    cameraViewsToolbar->setObjectName(QStringLiteral("cameraViewsToolbar"));
    addToolBar(Qt::TopToolBarArea, cameraViewsToolbar);

    const std::tuple<const char*, const char*, const char*> views[] = {{"頂視角", "Top", "viewTop"},
        {"前視角", "Front viewpoint", "viewFront"}, {"後視角", "Back viewpoint", "viewBack"},
        {"左視角", "Left viewpoint", "viewLeft"}, {"右視角", "Right viewpoint", "viewRight"},
        {"等角視角", "Isometric", "viewIso"}};
    int index = 0;
    for (const auto& [chinese, englishText, name] : views) {
        // The row's position is the number given to setStandardView(): "viewTop" sends 0,
        // "viewLeft" 3 and "viewIso" 5. Reordering the table would make entries show the wrong
        // view. The copy is needed because index keeps counting.
        const int view = index++;
        const QString text = bilingual(chinese, englishText);
        auto* entry = action(cameraMenu, text, {}, [this, view] {
            bringViewportForward();
            viewport->setStandardView(view);
            // Moves keyboard focus to the view after a click in the menu or toolbar, so the next
            // key press goes there.
            viewport->setFocus();
        });
        entry->setObjectName(QString::fromLatin1(name));
        entry->setToolTip(text + QStringLiteral(" · 只切換 3D 相機"));
        // The toolbar shares the menu's QAction instead of having its own, so text, tooltip and
        // enabled state stay the same in both places.
        cameraViewsToolbar->addAction(entry);
    }
    cameraViewsToolbar->addSeparator();

    // The section and walk docks come with their own panels.
    auto* section = action(cameraMenu, bilingual("3D 剖切面…", "3D section plane…"), {}, [this] { showSectionControls(); });
    section->setObjectName(QStringLiteral("sectionControls"));
    auto* walk = action(cameraMenu, bilingual("漫遊（視點 1600 mm）…", "Walkthrough (1600 mm eye)…"), {},
        [this] { showWalkControls(); });
    walk->setObjectName(QStringLiteral("walkControls"));
    cameraViewsToolbar->addAction(section);
    cameraViewsToolbar->addAction(walk);
    auto* pickStart = action(cameraMenu, bilingual("揀漫遊起點…", "Choose walkthrough start…"), {},
        [this] { pickWalkStart({}); });
    pickStart->setObjectName(QStringLiteral("walkPickStart"));
    auto* clearStart = action(cameraMenu, bilingual("清除漫遊起點", "Clear walkthrough start"), {}, [this] {
        // std::nullopt stands for having no stored start point. The status message disappears
        // after 5000 ms.
        viewport->storeWalkStart(std::nullopt);
        statusBar()->showMessage(bilingual("已清除起點，下次漫遊會沿用原有起步方式。",
                                     "Start cleared. The next walk will use the default position."),
            5000);
    });
    clearStart->setObjectName(QStringLiteral("walkClearStart"));
    action(cameraMenu, bilingual("透視／平行投影", "Perspective / parallel"), {}, [this] { viewport->togglePerspective(); });
}

} // namespace ruvo
