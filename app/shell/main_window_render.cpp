// The Render menu and its tool bar: the live render and material preview
// switches, the material tools, the render workspace and lights, the rendered
// walkthrough and the image export. Each group of entries is built by one
// function, so an entry another part of the program provides stays one line.
#include "app/shell/main_window.h"
#include "app/dialogs/shell_dialogs.h"

#include "app/icons/tool_icons.h"
#include "app/settings/settings_host.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_display_state.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolBar>

namespace ruvo {

void MainWindow::createRenderMenu()
{
    // The menu bar entry exists already (menu order); only its category is set here.
    renderMenu->setProperty("paletteCategory", QStringLiteral("render"));
    addLiveRenderEntries();
    addRenderMaterialEntries();
    addRenderWorkspaceEntries();
    addRenderWalkAndExportEntries();
    addPhotorealRenderEntries();
}

void MainWindow::finishRenderMenu()
{
    // After the other top tool bars, so none of them joins its line.
    createRenderToolbar();
    renderMenu->addSeparator();
    renderMenu->addAction(renderToolbar->toggleViewAction());
}

QAction* MainWindow::renderEntry(const QString& text, const char* name, std::function<void()> command)
{
    QAction* entry = action(renderMenu, text, {}, command);
    entry->setObjectName(QString::fromLatin1(name));
    if (!command)
        unavailable(entry);
    return entry;
}

void MainWindow::addLiveRenderEntries()
{
    auto* live = renderMenu->addAction(bilingual("即時渲染", "Live render"));
    live->setObjectName(QStringLiteral("liveRender"));
    live->setCheckable(true);
    connect(live, &QAction::toggled, this, [this, live](bool on) {
        bringViewportForward();
        // The project keeps the configuration it is rendered with.
        if (on)
            runGuarded([this] { viewport->saveRenderConfiguration(); });
        if (on == viewport->presentationMode())
            return;
        if (viewport->setPresentationMode(on)) {
            if (on)
                if (auto* mode = findChild<QComboBox*>(QStringLiteral("displayMode")))
                    mode->setCurrentIndex(0);
            return;
        }
        // Unchecked with its signal, so the lights dock's mirror follows.
        live->setChecked(false);
        showMessage(this, QMessageBox::Warning, bilingual("渲染未啟動", "Render unavailable"), viewport->lastRenderError());
    });

    auto* preview = renderMenu->addAction(bilingual("建模時預覽材質", "Preview materials while modeling"));
    preview->setObjectName(QStringLiteral("materialPreview"));
    preview->setIcon(toolIcon(preview->text(), preview->objectName()));
    preview->setCheckable(true);
    preview->setChecked(viewport->displayState->materialPreview);
    connect(preview, &QAction::toggled, this, [this](bool on) { viewport->setMaterialPreview(on, true); });
    // The menu entry and the properties' check box follow the viewport, never
    // calling back into it.
    viewport->materialPreviewChanged = [this, preview](bool on) {
        {
            const QSignalBlocker blocker(preview);
            preview->setChecked(on);
        }
        if (auto* box = findChild<QCheckBox*>(QStringLiteral("paintMaterialPreview"))) {
            const QSignalBlocker blocker(box);
            box->setChecked(on);
        }
    };
}

void MainWindow::addRenderMaterialEntries()
{
    const auto eyedropper = [this](bool baseColourOnly) {
        activateTool(25);
        viewport->startEyedropper(baseColourOnly);
    };
    renderEntry(bilingual("吸色管", "Eyedropper"), "renderEyedropper", [eyedropper] { eyedropper(false); });
    renderEntry(bilingual("只吸顏色", "Sample colour only"), "plainEyedropper", [eyedropper] { eyedropper(true); });
    renderEntry(bilingual("材質庫／自訂材質…", "Material library / custom materials…"), "materialLibrary",
                [this] { showMaterialLibrary(false); });
    renderEntry(bilingual("AI 上物料 · 白模配對…", "AI Material · Match White Model…"), "aiWhiteModelMaterial",
                [this] { matchWhiteModelMaterials(); });
    renderEntry(bilingual("AI 生成貼圖…", "AI Generate Textures…"), "aiMaterialAction", [this] { generateAiMaterials(); });
}

void MainWindow::addRenderWorkspaceEntries()
{
    renderEntry(bilingual("渲染工作台…", "Render workspace…"), "renderSettings", [this] { showRenderSettings(); });
    QAction* daylight = renderEntry(bilingual("陽光與 HDR…", "Daylight & HDR…"), "renderDaylight", [this] {
        showRenderSettings();
        if (auto* tabs = findChild<QTabWidget*>(QStringLiteral("renderSettingsTabs")))
            tabs->setCurrentIndex(1);
    });
    // Made under its own text, which names the command in shortcut profiles.
    daylight->setText(withLiteralAmpersands(daylight->text()));
    renderEntry(bilingual("室內燈光…", "Interior lights…"), "renderLights", [this] { showRenderLights(); });
    renderEntry(bilingual("AI 辨認燈具並打燈", "AI Identify and Light Fixtures"), "aiRenderFixtures",
                [this] { identifyRenderFixtures(); });
    renderEntry(bilingual("按天花排燈", "Lay out ceiling lights"), "autoRenderLights", [this] { autoPlaceRenderLights(); });
}

void MainWindow::addRenderWalkAndExportEntries()
{
    if (QAction* pickStart = command(QStringLiteral("walkPickStart")))
        renderMenu->addAction(pickStart);
    renderEntry(bilingual("渲染漫遊…", "Rendered walkthrough…"), "renderWalkthrough", [this] {
        bringViewportForward();
        if (QAction* live = command(QStringLiteral("liveRender")))
            live->setChecked(true);
        if (viewport->presentationMode())
            showWalkControls();
    });
    renderEntry(bilingual("輸出渲染圖片…", "Export render images…"), "exportRenderImage", [this] { exportRenderImage(); });
}

void MainWindow::addPhotorealRenderEntries()
{
    // Absent, with their separator, when the renderer program is missing.
    addUnrealRenderEntries(renderMenu);
}

void MainWindow::createRenderToolbar()
{
    renderToolbar = new QToolBar(bilingual("渲染工具", "Render tools"), this);
    renderToolbar->setObjectName(QStringLiteral("renderToolbar"));
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, renderToolbar);
    const char* names[] = {"liveRender", "renderSettings", "renderDaylight", "renderLights", "materialLibrary",
        "renderEyedropper", "plainEyedropper", "renderWalkthrough", "saveCameraView", "savedCameraViews",
        "exportRenderImage"};
    for (const char* name : names) {
        QAction* entry = command(QString::fromLatin1(name));
        if (!entry)
            continue;
        entry->setIcon(toolIcon(entry->text(), entry->objectName()));
        renderToolbar->addAction(entry);
    }
}

} // namespace ruvo
