// Preferences, Panels, Furniture, Drawings, Settings and Help menus,
// the About dialog and the controls summary.
#include "ai/service_settings/ai_service_settings_dialog.h"
#include "ai/services/provider_settings.h"
#include "app/icons/branding.h"
#include "app/icons/tool_icons.h"
#include "app/settings/grid_settings.h"
#include "app/settings/performance_dialog.h"
#include "app/settings/settings_dialogs.h"
#include "app/settings/shortcut_dialog.h"
#include "app/settings/tool_palette.h"
#include "app/shell/custom_elevation.h"
#include "app/shell/main_window.h"
#include "app/dialogs/shell_dialogs.h"
#include "app/shell/terms_dialog.h"

#include "drawings/workspace/drawing_workspace.h"
#include "model/records/performance_log.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/widget/performance_report.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_overlay_state.h"
#include "viewport/widget/viewport_snap_state.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QToolBar>
#include <QVBoxLayout>

#include <stdexcept>

namespace ruvo {

// Connects menu entries to stored settings, the viewport, the drawing workspace and the settings
// dialogs. Toggles load their value from QSettings or live state, set their mark and only then
// connect, so building a menu does not write anything back. The dialogs do not receive the
// window's members one by one: fillSettingsHost() gathers pointers and callbacks in settingsHost,
// which must be filled before a dialog entry is used. Furniture and drawing commands read the
// selection when clicked, not when the menu is built. The About dialog and the controls text
// follow the english flag of the running window.
QAction* MainWindow::addSettingToggle(QMenu* menu, const char* chinese, const char* englishText, const QString& key,
    bool& option, bool defaultValue)
{
    // The option is overwritten straight away, so the live state agrees with the stored setting
    // before the first click. defaultValue counts only while the key has never been written.
    option = QSettings().value(key, defaultValue).toBool();
    // The handler is empty on purpose: the work hangs on toggled, which also fires when code
    // changes the mark, whereas triggered needs a click or a trigger() call.
    auto* entry = action(menu, bilingual(chinese, englishText), {}, [] {});
    entry->setCheckable(true);
    entry->setChecked(option);
    // Holds a reference to the caller's bool, not a copy, so that variable must outlive the menu
    // entry. For the camera toggles this means the viewport's cameraState object has to stay in
    // place once the menu exists.
    connect(entry, &QAction::toggled, this, [&option, key](bool on) {
        option = on;
        QSettings().setValue(key, on);
    });
    return entry;
}

// Dereferences viewport and copies the drawingWorkspace pointer, so both must exist before the
// call. A workspace created later would not reach the host.
void MainWindow::fillSettingsHost()
{
    settingsHost.window = this;
    settingsHost.bilingual = [this](const char* chinese, const char* englishText) { return bilingual(chinese, englishText); };
    connectViewport(settingsHost, *viewport);
    settingsHost.drawingWorkspace = drawingWorkspace;
    // Profiles and snap settings are passed as addresses, so a dialog works on the window's own
    // data. That is why snapSettingsChanged has nothing to copy back and only repaints the view.
    settingsHost.shortcutProfiles = &shortcutProfiles;
    settingsHost.activeShortcutProfile = &shortcutProfileName;
    // Looks the tool up at each call, so actions registered after this point are found too. An
    // unknown number gives nullptr, which the caller has to check for.
    settingsHost.toolAction = [this](int tool) -> QAction* {
        const auto found = toolActions.find(tool);
        return found == toolActions.end() ? nullptr : found->second;
    };
    // A viewport without the "curveKind" property yields an invalid QVariant, and toInt() turns
    // that into 0.
    settingsHost.curveDrawingMode = [this] { return viewport->property("curveKind").toInt(); };
    settingsHost.applyAutosaveSettings = [this] { applyAutosaveSettings(); };
    settingsHost.snapSettings = &viewport->snapState->snapSettings;
    settingsHost.snapSettingsChanged = [this] { viewport->update(); };
    settingsHost.updateDrawingCursor = [this] { drawingWorkspace->updateCursor(); };
}

// Overrides the hook QMainWindow uses for the right-click menu of its toolbars and docks. Qt's own
// version lists their show and hide entries and returns null when there are none, so
// regroupWorkspaceMenu() can be handed a null menu.
QMenu* MainWindow::createPopupMenu()
{
    return regroupWorkspaceMenu(settingsHost, QMainWindow::createPopupMenu());
}

void MainWindow::createPreferencesMenu()
{
    preferencesMenu = menuBar()->addMenu(bilingual("偏好設定", "Preferences"));
    // The toggles write straight into cameraState. With no stored settings, zoom to cursor starts
    // on and both inversions start off.
    addSettingToggle(preferencesMenu, "縮放至游標", "Zoom to cursor", QStringLiteral("camera/zoomToCursor"),
                     viewport->cameraState->zoomToCursor, true);
    addSettingToggle(preferencesMenu, "反轉水平環視", "Invert horizontal orbit",
                     QStringLiteral("camera/invertHorizontal"), viewport->cameraState->invertHorizontal, false);
    addSettingToggle(preferencesMenu, "反轉垂直環視", "Invert vertical orbit", QStringLiteral("camera/invertVertical"),
                     viewport->cameraState->invertVertical, false);
}

void MainWindow::createPanelsMenu()
{
    auto* make = action(panelsMenu, bilingual("將選取實體設為板件", "Convert selected solid to panel"), {},
        [this] { makePanel(); });
    make->setObjectName(QStringLiteral("makePanel"));
    auto* raw = action(panelsMenu, bilingual("取消板件標記（保留幾何）", "Convert selected panel to raw geometry"), {},
        [this] { convertPanelToRaw(); });
    raw->setObjectName(QStringLiteral("convertPanelToRaw"));
}

// Removes the panel data from the selected entities and leaves the entities themselves in place.
// Selected items that are not panels are skipped, so a selection of one panel and one plain solid
// changes only the panel.
void MainWindow::convertPanelToRaw()
{
    const QList<QString> ids = viewport->selection.selectedIds();
    bool anyPanel = false;
    for (const QString& id : ids)
        if (const Entity* entity = document.find(id); entity && entity->panel)
            anyPanel = true;
    // Checked before transact(), so a selection without a panel is refused before an edit has
    // begun.
    if (!anyPanel)
        throw std::runtime_error("Select a panel before removing its manufacturing protection");
    document.transact(QStringLiteral("Convert panel to raw geometry"), [&](std::vector<Entity>& entities) {
        for (const QString& id : ids) {
            auto found = std::find_if(entities.begin(), entities.end(), [&](const Entity& e) { return e.id == id; });
            if (found == entities.end() || !found->panel)
                continue;
            // The check sits inside the edit and uses the entities being edited. One locked panel
            // throws out of the loop: the ids after it are not processed and refresh() is not
            // reached. Items that are not panels were skipped above, so a lock on one of those
            // does not block the command.
            if (isEffectivelyLocked(entities, id))
                throw std::runtime_error("板件或父群組已鎖定；請先解鎖。 / Panel or parent group is locked");
            found->panel.reset();
        }
    });
    refresh();
}

void MainWindow::createFurnitureMenu()
{
    action(furnitureMenu, bilingual("砌櫃模式…", "Quick Cabinet…"), {}, [this] { showQuickCabinet(); })
        ->setObjectName(QStringLiteral("quickCabinet"));
    action(furnitureMenu, bilingual("方盒起櫃 · Beta…", "Box to Cabinet · Beta…"), {}, [this] { convertBoxToCabinet(); })
        ->setObjectName(QStringLiteral("boxCabinet"));
    auto* doors = action(furnitureMenu, bilingual("設為門板／門鉸設定…", "Set as door / Hinge settings…"), {},
        [this] { showDoorSettings(); });
    doors->setObjectName(QStringLiteral("doorSettings"));
    // The view's context menu offers the same command.
    viewport->doorSettingsCallback = [doors] { doors->trigger(); };
    auto* mirror = furnitureMenu->addMenu(bilingual("鏡像反轉", "Mirror"));
    const QString mirrorTip = bilingual("以全部所選物件的共同中心，沿場景軸鏡像；可 Undo。",
        "Mirror about the combined selection center along scene axes; supports Undo.");
    const std::pair<const char*, const char*> axes[] = {
        {"左右對調 · X", "Flip left/right · X"}, {"前後對調 · Y", "Flip front/back · Y"}, {"上下對調 · Z", "Flip up/down · Z"}};
    int axis = 0;
    for (const auto& [chinese, englishText] : axes) {
        // axis is captured by value here and increased only in the next statement, so command and
        // object name carry the same number: X is 0 with "mirrorAxis0", Y is 1 and Z is 2. The row
        // order therefore decides which axis is mirrored.
        auto* entry = action(mirror, bilingual(chinese, englishText), {}, [this, axis] { viewport->mirrorSelection(axis); });
        entry->setObjectName(QStringLiteral("mirrorAxis%1").arg(axis++));
        entry->setToolTip(mirrorTip);
    }
    action(furnitureMenu, bilingual("將選取群組組成一件傢俬…", "Create furniture assembly…"), {}, [this] {
        nameFurnitureAssembly();
    })->setObjectName(QStringLiteral("makeFurniture"));
    action(furnitureMenu, bilingual("取消傢俬標記（保留群組）", "Remove furniture designation"), {}, [this] {
        viewport->clearFurniture();
    })->setObjectName(QStringLiteral("clearFurniture"));
    auto* drawings = action(furnitureMenu, bilingual("傢俬整套出圖…", "Furniture drawing set…"), {},
        [this] { drawingWorkspace->furnitureExportDialog(viewport->selection.selectedIds()); });
    drawings->setObjectName(QStringLiteral("furnitureDrawings"));
    // Puts Quick Cabinet in front of the toolbar's first action. constFirst() must not be called
    // on an empty list, hence the test; with an empty toolbar the button is simply not added, so
    // the toolbar has to be filled before this menu is created.
    if (!modellingToolbar->actions().isEmpty())
        modellingToolbar->insertAction(modellingToolbar->actions().constFirst(), command(QStringLiteral("quickCabinet")));
}

void MainWindow::nameFurnitureAssembly()
{
    const Entity* first = findEntity(document.data().objects, viewport->selectedId());
    // Proposes the name of the selected group, so a group called "Wardrobe" offers "Wardrobe". Any
    // other kind of entity, or no match for the selected id, offers "Furniture". The name is
    // copied before the dialog opens, so first is not used after it.
    const QString proposal = first && first->kind == EntityKind::Group ? first->name : QStringLiteral("Furniture");
    const std::optional<QString> name = askText(this, bilingual("傢俬組件", "Furniture assembly"),
        bilingual("傢俬名稱（保留內部群組）", "Furniture name (keeps inner groups)"), proposal);
    // An empty optional means no name was given, and nothing is changed. An empty string would
    // still count as a name here.
    if (name)
        viewport->makeFurniture(*name);
}

void MainWindow::createDrawingsMenu()
{
    const auto furnitureSet = [this] { drawingWorkspace->furnitureExportDialog(viewport->selection.selectedIds()); };
    action(drawingsMenu, bilingual("傢俬整套出圖（單一檔案）…", "Furniture drawing set (one file)…"), {}, furnitureSet);
    action(drawingsMenu, bilingual("DXF 出圖預覽…", "DXF export preview…"), {},
        [this] { drawingWorkspace->exportDialog(viewport->selection.selectedIds()); });
    auto* elevation = action(drawingsMenu, bilingual("自訂立面（目前方向）…", "Custom elevation (current heading)…"), {},
        [this] { createCustomElevation(); });
    elevation->setObjectName(QStringLiteral("customElevation"));
    auto* autoDimension = action(drawingsMenu, bilingual("自動尺寸標註", "Auto Dimension"), {}, [this] {
        workspaces->setCurrentWidget(drawingWorkspace);
        // Presses the workspace's own button, so menu and button follow one path. Nothing happens
        // when no button has that name, and click() has no effect on a disabled one.
        if (auto* button = drawingWorkspace->findChild<QPushButton*>(QStringLiteral("autoDimension")))
            button->click();
    });
    autoDimension->setProperty("shortcutScope", QStringLiteral("workspaces"));
    drawingWorkspace->addAction(autoDimension);
    auto* services = action(drawingsMenu, QStringLiteral("建立電圖及燈圖（分開兩張）"), {}, [this] {
        // The drawing workspace is brought to the front first, so the new plans appear where the
        // user is looking. refresh() follows once they have been created.
        workspaces->setCurrentWidget(drawingWorkspace);
        drawingWorkspace->createServicesPlans();
        refresh();
    });
    services->setObjectName(QStringLiteral("createServicesPlans"));
    // Kinds in menu order: plan, front, right, left, section.
    const std::tuple<const char*, const char*, int> views[] = {{"建立平面圖", "Create plan", 0},
        {"建立正面圖", "Create front elevation", 1}, {"建立右側圖", "Create right elevation", 2},
        {"建立左側圖", "Create left elevation", 4}, {"建立剖面圖", "Create section", 3}};
    for (const auto& [chinese, englishText, kind] : views)
        action(drawingsMenu, bilingual(chinese, englishText), {}, [this, kind = kind] {
            workspaces->setCurrentWidget(drawingWorkspace);
            drawingWorkspace->createView(kind, {});
            refresh();
        });
}

void MainWindow::createSettingsMenus()
{
    settingsMenu = menuBar()->addMenu(bilingual("設定", "Settings"));
    auto* ai = action(settingsMenu, bilingual("AI 服務…", "AI Services…"), {},
        [this] { showAiServiceSettings(this, english, aiProvider(false)); });
    ai->setObjectName(QStringLiteral("aiServiceSettingsAction"));
    using Dialog = void (*)(SettingsHost&);
    // Plain function pointers with one signature, so a new dialog taking SettingsHost& needs just
    // another row. The host is passed by reference at click time, so the dialog sees its contents
    // as they are then.
    const std::tuple<const char*, const char*, const char*, Dialog> dialogs[] = {
        {"自動儲存…", "Autosave…", "autosaveSettings", &showAutosaveSettings},
        {"效能／運算線程…", "Performance / CPU Threads…", "performanceSettings", &showPerformanceSettings},
        {"工具及面板顯示…", "Visible Tools and Panels…", "toolVisibilitySettings", &showToolVisibilitySettings},
        {"滑鼠游標…", "Mouse Cursor…", "cursorSettings", &showCursorSettings},
        {"視角控制…", "Camera Controls…", "navigationSettings", &showNavigationSettings}};
    for (const auto& [chinese, englishText, name, show] : dialogs) {
        auto* entry = action(settingsMenu, bilingual(chinese, englishText), {}, [this, show = show] { show(settingsHost); });
        entry->setObjectName(QString::fromLatin1(name));
    }
    auto* shortcuts = action(settingsMenu, bilingual("鍵盤快捷鍵…", "Keyboard Shortcuts…"), {},
        [this] { showShortcutSettings(settingsHost); });
    // These identifiers are the same in both languages, while the label depends on the interface
    // language. Code that looks for the entry by either property does not have to know which
    // language is running.
    shortcuts->setProperty("commandId", QStringLiteral("Shortcuts…"));
    shortcuts->setProperty("shortcutKey", QStringLiteral("Shortcuts…"));
    auto* overlay = action(settingsMenu, QStringLiteral("Developer Performance Overlay"), {}, {});
    overlay->setCheckable(true);
    // The mark starts from the overlay's live state and is set before the connection below, so
    // setting it does not call setPerformanceOverlay(). Nothing is written to QSettings here.
    overlay->setChecked(viewport->overlayState->performanceOverlay);
    connect(overlay, &QAction::toggled, this, [this](bool on) { viewport->setPerformanceOverlay(on); });
    action(settingsMenu, QStringLiteral("Save Performance Log…"), {}, [this] {
        // Written under the name the dialog gives, with no suffix of its own.
        const QString path
            = askSaveFilePath(this, QStringLiteral("Save Performance Log"), QStringLiteral("JSON (*.json)"), QString());
        // An empty path means no file was chosen, so no report is written.
        if (!path.isEmpty())
            savePerformanceReport(PerformanceLog::instance(), path);
    });
    action(settingsMenu, bilingual("磁吸…", "Snapping…"), {}, [this] { showSnapSettings(settingsHost); });
    action(settingsMenu, bilingual("格線…", "Grid…"), {}, [this] { showGridSettings(settingsHost); });
    auto* textTools = action(settingsMenu, bilingual("顯示工具名稱（文字版）", "Show tool names (text mode)"), {}, [] {});
    textTools->setObjectName(QStringLiteral("textToolsToggle"));
    textTools->setCheckable(true);
    textTools->setChecked(QSettings().value(QStringLiteral("tools/showText"), false).toBool());
    connect(textTools, &QAction::toggled, this, [this](bool on) {
        // Written before applyToolTextSetting(), which receives the host but not the new value.
        QSettings().setValue(QStringLiteral("tools/showText"), on);
        applyToolTextSetting(settingsHost);
    });

    helpMenu = menuBar()->addMenu(bilingual("說明", "Help"));
    auto* about = action(helpMenu, bilingual("關於 varno", "About varno"), {}, [this] { showAbout(); });
    about->setObjectName(QStringLiteral("aboutVarnoAction"));
    action(helpMenu, bilingual("操作指南", "Controls"), QKeySequence(QStringLiteral("F1")), [this] { showControlsHelp(); });
}

QString MainWindow::releaseText() const
{
    // The comparison is case-sensitive: a version such as "1.2 Beta 3" gives the beta text, while
    // "1.2 beta" would give the official one.
    return QCoreApplication::applicationVersion().contains(QStringLiteral("Beta"))
        ? (english ? QStringLiteral("Beta release") : QStringLiteral("測試版"))
        : (english ? QStringLiteral("Official Release") : QStringLiteral("正式版"));
}

// The dialog lives on the stack and owns its widgets, so everything created here is destroyed when
// the function returns.
void MainWindow::showAbout()
{
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("aboutVarno"));
    dialog.setWindowTitle(bilingual("關於 varno", "About varno"));
    auto* column = new QVBoxLayout(&dialog);
    auto* wordmark = new QLabel(&dialog);
    wordmark->setObjectName(QStringLiteral("varnoWordmark"));
    // Drawn at most 420 x 140 logical pixels, sharp on high-density screens.
    QPixmap logo = fullLogoPixmap().scaled(840, 280, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    logo.setDevicePixelRatio(2.0);
    wordmark->setPixmap(logo);
    wordmark->setAlignment(Qt::AlignCenter);
    wordmark->setStyleSheet(QStringLiteral("background: white; border-radius: 8px; padding: 12px;"));
    column->addWidget(wordmark);
    auto* version = new QLabel(
        QStringLiteral("varno ") + QCoreApplication::applicationVersion() + QStringLiteral("\n") + releaseText(), &dialog);
    version->setObjectName(QStringLiteral("aboutVersion"));
    version->setAlignment(Qt::AlignCenter);
    column->addWidget(version);
    // An unset property converts to an empty string, and the build line is then left out instead
    // of showing a bare "Build".
    const QString build = qApp->property("buildVersion").toString();
    if (!build.isEmpty()) {
        auto* buildLabel = new QLabel(QStringLiteral("Build ") + build, &dialog);
        buildLabel->setAlignment(Qt::AlignCenter);
        column->addWidget(buildLabel);
    }
    auto* terms = new QPushButton(
        bilingual("使用條款、私隱及第三方授權…", "Terms, privacy and third-party licences…"), &dialog);
    terms->setObjectName(QStringLiteral("reviewTerms"));
    connect(terms, &QPushButton::clicked, &dialog,
        [&dialog] { confirmTerms(&dialog, true, QCoreApplication::applicationDirPath()); });
    column->addWidget(terms);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    // The Close button has the reject role, so rejected is the only signal that needs a
    // connection.
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    column->addWidget(buttons);
    // When a hook is set it receives the finished dialog in place of the blocking exec() call. The
    // dialog is destroyed soon after the hook returns, so the hook must not keep the reference.
    if (aboutHook)
        aboutHook(dialog);
    else
        dialog.exec();
}

// Picks one of two independent lists and joins its lines with newlines, leaving none at the end.
// The lists are not paired by index: the Chinese one has ten lines and the English one seven, so a
// line added to one has no fixed counterpart in the other.
QString MainWindow::controlsHelpText() const
{
    static const char* const chinese[] = {"滑鼠點起點 → 移動預覽 → 再點完成；直接打數字可精確輸入。Esc 取消。",
        "按 Shift 點選或拖框可增減選取。左至右全包，右至左相交。",
        "雙擊群組進入，Esc 清除選取後退出。G 建立元件；群組及解散可在選單選擇或自訂快捷鍵。",
        "Gumball：箭頭移動、圓環旋轉、小方塊縮放，Alt 拖動複製。",
        "R 在平面上畫矩形；P 點面後移動推拉。正數沿剛才推拉方向；負數反轉，未拖動時沿面法線。",
        "F 點面後移動偏移。圓角：選第一邊、第二邊，再移動或輸入 R50；預選整個輪廓可倒全部角。",
        "Ctrl+C/V 複製貼上；M 後點按 Ctrl 切換複製。Tab 切換吸附候選。",
        "工程圖：Auto Dimension 選物件、預覽後確認；Include 3D Dimensions 顯示相容標註。",
        "曲面 → 畫半邊轉一圈：點起點、畫半邊輪廓、睇預覽再完成。", "尺寸：選參照點，再點放置。方向鍵鎖 X/Y/Z；中鍵環視。"};
    // Adjacent literals without a comma between them form one entry, as in the group line and the
    // Push/Pull line. Dropping a comma between two entries would silently merge them into one
    // line.
    static const char* const englishLines[] = {
        "Click start → move to preview → click to commit. Type numbers for precision. Esc cancels.",
        "Hold Shift while clicking or dragging to toggle selection. Left-to-right contains; right-to-left crosses.",
        "Double-click a group to edit; Esc clears selection, then exits. G creates a component; use menus or custom "
        "shortcuts for Group and Explode.",
        "Gumball arrows move, rings rotate, squares scale. Alt-drag copies.",
        "Draw on existing planar faces. Push/Pull: positive follows the last drag; negative reverses it. Before "
        "dragging, positive follows the face normal.",
        "Surfaces → Draw Half and Revolve: choose the start, draw the outline, then preview and finish.",
        "Dimensions: pick references and placement. Arrow keys constrain X/Y/Z. Middle button orbits."};
    QStringList lines;
    if (english)
        for (const char* line : englishLines)
            lines.append(QString::fromUtf8(line));
    else
        for (const char* line : chinese)
            lines.append(QString::fromUtf8(line));
    return lines.join(QLatin1Char('\n'));
}

void MainWindow::showControlsHelp()
{
    showMessage(this, QMessageBox::Information, QStringLiteral("varno ") + QCoreApplication::applicationVersion(),
        controlsHelpText());
}

} // namespace ruvo
