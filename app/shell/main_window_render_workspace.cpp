// The render workspace dock: configuration mode, quality, GPU budget, ray
// tracing and its status line, the panel refresh, GPU diagnostics saved as
// JSON, HDR panorama import and the preview quality measurement.
#include "app/icons/tool_icons.h"
#include "app/settings/settings_host.h"
#include "app/shell/main_window.h"
#include "app/shell/render_workspace_dock.h"
#include "app/dialogs/shell_dialogs.h"

#include "platform/atomic_write.h"
#include "render/path_tracer/dxr_adapters.h"
#include "render/workspace/lighting_presets.h"
#include "render/workspace/ray_tracing_status.h"
#include "render/workspace/render_parameter_track.h"
#include "viewport/widget/dxr_device.h"
#include "viewport/widget/viewport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

namespace ruvo {

// Builds the render workspace dock once and keeps its controls in step with the viewport, which
// holds the actual render settings. A user's edit goes from a control to the viewport, and for
// most controls refreshRenderSettingsPanel then reads everything back, so the panel shows what the
// viewport accepted. That refresh writes to the controls with their signals blocked, as their
// handlers would otherwise run again. Controls are tied together by object name: the measurement,
// the lighting lookups and the refresh all find widgets that way, so renaming one breaks its
// users. Diagnostics and HDR import work through the viewport too, and report failures in a
// message box.
QPushButton* addActionButton(QBoxLayout* layout, QMainWindow& window, const char* objectName, const QString& text,
                             const char* actionName)
{
    // Created without a parent; the window takes ownership once the layout belongs to a widget.
    auto* button = new QPushButton(text);
    button->setObjectName(QString::fromLatin1(objectName));
    layout->addWidget(button, 0);
    // The button borrows the icon and the behaviour of an existing action. If no action has that
    // name, the button is still added, but without an icon and without an effect when clicked.
    if (auto* action = window.findChild<QAction*>(QString::fromLatin1(actionName))) {
        button->setIcon(action->icon());
        QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    }
    return button;
}

// Adds a scrollable page to the tabs and returns the page's layout, so that callers can fill it
// without handling the scroll area.
QVBoxLayout* addScrollTab(QTabWidget* tabs, const QString& title)
{
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto* page = new QWidget;
    // The layout has to be on the page before setWidget receives it, since a scroll area does not
    // show a page whose layout arrives later.
    auto* layout = new QVBoxLayout(page);
    scroll->setWidget(page);
    tabs->addTab(scroll, title);
    return layout;
}

QString MainWindow::rayTracingStatusText()
{
    // The member function hides the free function of the same name, so the namespace must be
    // spelled out; without it the call would resolve to this method and not compile.
    return ruvo::rayTracingStatusText(dxrHardwareAvailable(), viewport->renderBackendStatus(), english);
}

// The first call builds the dock with its controls and connections; later calls find it by object
// name and only bring it forward. The scene is analysed in both cases. During building, initial
// values are set before the matching signals are connected, so opening the dock does not write
// settings back.
void MainWindow::showRenderSettings()
{
    viewport->analyzeRenderScene();
    if (auto* existing = findChild<QDockWidget*>(renderSettingsDockName)) {
        existing->show();
        existing->raise();
        return;
    }
    auto* dock = new QDockWidget(bilingual("渲染工作台", "Render workspace"), this);
    dock->setObjectName(renderSettingsDockName);
    dock->setMinimumWidth(340);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    dock->setWidget(content);

    auto* header = new QHBoxLayout;
    column->addLayout(header, 0);
    addActionButton(header, *this, "renderOpenMaterials", bilingual("材質", "Materials"), "materialLibrary");
    addActionButton(header, *this, "renderOpenLights", bilingual("加燈", "Lights"), "renderLights");
    addActionButton(header, *this, "renderStartWalk", bilingual("漫遊", "Walk"), "renderWalkthrough");
    auto* exportButton = new QPushButton(bilingual("輸出圖片…", "Export image…"));
    exportButton->setObjectName(QStringLiteral("renderExportButton"));
    exportButton->setIcon(toolIcon(QString(), QStringLiteral("exportRenderImage")));
    header->addWidget(exportButton, 0);
    connect(exportButton, &QPushButton::clicked, this, [this] { runGuarded([this] { exportRenderImage(); }); });

    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("renderSettingsTabs"));
    column->addWidget(tabs, 1);
    QVBoxLayout* appearancePage = addScrollTab(tabs, bilingual("外觀", "Appearance"));
    // Qt reads a single & in a tab title as the marker of a keyboard shortcut, so titles that
    // contain one go through withLiteralAmpersands.
    QVBoxLayout* daylightPage = addScrollTab(tabs, withLiteralAmpersands(bilingual("日光與 HDR", "Daylight & HDR")));
    QVBoxLayout* qualityPage = addScrollTab(tabs, withLiteralAmpersands(bilingual("畫質與顯卡", "Quality & GPU")));

    // Appearance.
    auto* appearance = new QFormLayout;
    appearancePage->addLayout(appearance);
    appearancePage->addStretch(1);
    // The order of the items is part of the contract: environment, previewQuality and
    // outputQuality are stored in the settings as plain combo box indexes. For example, choosing
    // the third entry of the live quality box passes 2 to setRenderQuality. New entries belong at
    // the end, or stored values change their meaning.
    const auto combo = [this](const char* name, std::initializer_list<std::pair<const char*, const char*>> items) {
        auto* box = new QComboBox;
        box->setObjectName(QString::fromLatin1(name));
        for (const auto& [zh, en] : items)
            box->addItem(bilingual(zh, en));
        return box;
    };
    auto* mode = combo("renderConfigurationMode", {{"自動配置（按場景）", "Automatic scene profile"},
                                                   {"手動設定（隨工程保存）", "Manual scene settings"}});
    appearance->addRow(bilingual("外觀配置", "Appearance"), mode);
    auto* environment = combo("renderEnvironment", {{"自動辨識", "Detect enclosure"}, {"室內", "Interior"},
                                                     {"室外／產品展示", "Exterior / product"}});
    appearance->addRow(bilingual("場景環境", "Environment"), environment);
    auto* previewQuality = combo("renderPreviewQuality", {{"按場景及 GPU 自動", "Automatic workload"},
                                                           {"流暢", "Responsive"}, {"精細", "Detailed"},
                                                           {"極緻（較高 GPU 負載）", "Ultra (higher GPU workload)"}});
    appearance->addRow(bilingual("即時品質", "Live quality"), previewQuality);
    auto* outputQuality = combo("renderOutputQuality", {{"與預覽相同", "Match preview"},
                                                         {"精細輸出（保持曝光及色彩）", "Detailed (same exposure and colour)"}});
    appearance->addRow(bilingual("圖片品質", "Image quality"), outputQuality);
    auto* autoExposure = new QCheckBox(bilingual("自動場景曝光（不隨走動跳動）", "Stable scene exposure"));
    autoExposure->setObjectName(QStringLiteral("renderAutoExposure"));
    appearance->addRow(autoExposure);
    auto* autoWhiteBalance = new QCheckBox(bilingual("自動白平衡（保留暖光感）", "Automatic white balance (retain warmth)"));
    autoWhiteBalance->setObjectName(QStringLiteral("renderAutoWhiteBalance"));
    appearance->addRow(autoWhiteBalance);
    auto* profile = new QLabel;
    profile->setObjectName(QStringLiteral("renderProfileStatus"));
    profile->setWordWrap(true);
    appearance->addRow(profile);
    auto* restore = new QPushButton(bilingual("恢復自動配置", "Restore automatic configuration"));
    restore->setObjectName(QStringLiteral("renderRestoreAutomatic"));
    appearance->addRow(restore);

    // Quality & GPU.
    auto* quality = new QFormLayout;
    qualityPage->addLayout(quality);
    qualityPage->addStretch(1);
    // Unlike the other boxes, this one carries the sample count as item data, because 0, 2, 4 and
    // 8 are not consecutive indexes. Reading uses currentData and the refresh uses findData; the
    // index itself has no meaning here.
    auto* antiAliasing = new QComboBox;
    antiAliasing->setObjectName(QStringLiteral("renderAntiAliasing"));
    antiAliasing->addItem(bilingual("關閉", "Off"), 0);
    for (int samples : {2, 4, 8})
        antiAliasing->addItem(QStringLiteral("MSAA %1×").arg(samples), samples);
    quality->addRow(bilingual("抗鋸齒", "Antialiasing"), antiAliasing);
    auto* budget = new QSpinBox;
    budget->setObjectName(QStringLiteral("renderGpuBudget"));
    budget->setRange(128, 4096);
    budget->setSingleStep(128);
    budget->setSuffix(QStringLiteral(" MiB"));
    // Without keyboard tracking valueChanged waits until the entry is finished. Otherwise typing
    // 2048 would pass through 204, which is already inside the range, and apply it as a budget.
    budget->setKeyboardTracking(false);
    budget->setValue(viewport->renderSettings().gpuBudgetMiB);
    budget->setToolTip(bilingual("材質快取及額外渲染緩衝的參考預算；不代表整機 VRAM 使用上限，亦不會預先佔滿。",
                                 "Reference budget for textures and extra render buffers; not total VRAM and not reserved upfront."));
    makeIntegerParameterRow(quality, bilingual("GPU 快取／緩衝預算", "GPU cache / buffer budget"), budget, 1.7);
    auto* physical = new QCheckBox(bilingual("物理材質／日光天空近似", "Physical materials / daylight approximation"));
    physical->setObjectName(QStringLiteral("renderPhysicalLighting"));
    quality->addRow(physical);
    auto* measure = new QPushButton(bilingual("量度本場景並套用建議品質", "Measure scene and apply suggested quality"));
    measure->setObjectName(QStringLiteral("renderMeasureGpu"));
    quality->addRow(measure);
    auto* measureStatus = new QLabel;
    measureStatus->setObjectName(QStringLiteral("renderGpuMeasureStatus"));
    measureStatus->setWordWrap(true);
    quality->addRow(measureStatus);
    auto* hardware = new QCheckBox(bilingual("硬件光追（DXR）", "Hardware ray tracing (DXR)"));
    hardware->setObjectName(QStringLiteral("renderHardwareRayTracing"));
    // The state is read from the viewport, while availability comes from the adapter check, so on
    // a machine without DXR hardware the box is visible but cannot be changed.
    hardware->setChecked(viewport->hardwareRayTracing());
    hardware->setEnabled(dxrHardwareAvailable());
    quality->addRow(hardware);
    auto* livePath = new QCheckBox(bilingual("停定後提升光追畫質", "Refine ray tracing when still"));
    livePath->setObjectName(QStringLiteral("renderLivePathPreview"));
    livePath->setToolTip(bilingual("停定視角後逐步提升光照及反射，保留畫面原有的材質細節。",
                                   "Refine lighting and reflections when the view settles, while retaining full-resolution material detail."));
    livePath->setChecked(viewport->livePathPreviewEnabled());
    // Refinement is offered only while hardware ray tracing is on; the toggle handler of the
    // hardware box keeps this rule afterwards.
    livePath->setEnabled(hardware->isChecked());
    quality->addRow(livePath);
    auto* rayStatus = new QLabel(rayTracingStatusText());
    rayStatus->setObjectName(QStringLiteral("renderRayTracingStatus"));
    rayStatus->setWordWrap(true);
    quality->addRow(rayStatus);
    auto* diagnostics = new QPushButton(bilingual("查看／儲存顯卡及光追診斷", "View / save GPU and ray tracing diagnostics"));
    diagnostics->setObjectName(QStringLiteral("renderGpuDiagnostics"));
    quality->addRow(diagnostics);
    // The status can change without any control being touched, so it is polled five times a
    // second. The dock owns the timer, and the label is the context of the connection, so the
    // callback cannot run after either is destroyed.
    auto* statusTimer = new QTimer(dock);
    statusTimer->setInterval(200);
    connect(statusTimer, &QTimer::timeout, rayStatus, [this, dock, rayStatus] {
        if (dock->isVisible())
            rayStatus->setText(rayTracingStatusText());
    });
    statusTimer->start();

    // Nothing else in this method creates the sun preset and HDR controls that are looked up under
    // content further down, so this call has to stay ahead of those lookups.
    buildLightingControls(*this, daylightPage, content);

    // The live render switch leads the Appearance form; exposure ends it.
    auto* live = new QCheckBox(bilingual("即時渲染（包括漫遊）", "Live render, including walkthrough"));
    live->setObjectName(QStringLiteral("renderEnabled"));
    appearance->insertRow(0, live);
    // The check box and the liveRender action mirror each other. The box drives the action
    // directly; on the way back its signals are blocked, so that a change made through the menu or
    // toolbar is not sent to the action a second time.
    if (auto* liveAction = findChild<QAction*>(QStringLiteral("liveRender"))) {
        live->setChecked(liveAction->isChecked());
        connect(live, &QCheckBox::toggled, liveAction, &QAction::setChecked);
        connect(liveAction, &QAction::toggled, live, [live](bool on) {
            const QSignalBlocker block(live);
            live->setChecked(on);
        });
    }
    // Exposure sits on the Appearance tab but is one of the lighting values.
    auto* exposure = new QDoubleSpinBox;
    exposure->setObjectName(QStringLiteral("renderExposure"));
    exposure->setRange(0.1, 10);
    exposure->setDecimals(2);
    exposure->setSingleStep(0.05);
    exposure->setKeyboardTracking(false);
    exposure->setValue(viewport->renderSettings().exposure);
    makeParameterRow(appearance, bilingual("畫面曝光", "Exposure"), exposure, 1.0);
    auto* preset = content->findChild<QComboBox*>(QStringLiteral("renderSunPreset"));
    // Copies the current settings and changes one field, so that the other values survive. The
    // preset selector then goes back to its first entry, with signals blocked so that this does
    // not set off the preset's own handlers.
    connect(exposure, &QDoubleSpinBox::valueChanged, exposure, [this, preset](double value) {
        varno::render::Settings s = viewport->renderSettings();
        s.exposure = static_cast<float>(value);
        viewport->setRenderSettings(s, true);
        const QSignalBlocker block(preset);
        preset->setCurrentIndex(0);
    });
    // Lets the slider put its live value into a settings object handed to it, touching nothing but
    // the exposure. The hook is stored in the track it captures, so the pointer stays valid as
    // long as the hook does.
    if (auto* track = content->findChild<RenderParameterTrack*>(QStringLiteral("renderExposureSlider")))
        track->settingsEditHook = [track](varno::render::Settings& s) { s.exposure = static_cast<float>(track->liveValue); };

    auto* hdrSource = content->findChild<QComboBox*>(QStringLiteral("renderHdrSource"));
    auto* hdrIntensity = content->findChild<QDoubleSpinBox*>(QStringLiteral("renderHdrIntensity"));
    auto* hdrRotation = content->findChild<QDoubleSpinBox*>(QStringLiteral("renderHdrRotation"));
    auto* hdrBackground = content->findChild<QCheckBox*>(QStringLiteral("renderHdrBackground"));
    // Copies the viewport's state into the controls; it never writes to the viewport from here.
    // The stored function holds raw pointers to widgets of the dock, so it may be called only
    // while the dock exists. Closing a dock widget merely hides it, which keeps them valid.
    refreshRenderSettingsPanel = [this, content, mode, environment, previewQuality, outputQuality, autoExposure,
                                  autoWhiteBalance, antiAliasing, budget, physical, hdrSource, hdrIntensity, hdrRotation,
                                  hdrBackground, profile] {
        const QJsonObject analysis = renderSceneAnalysisJson(*viewport);
        const varno::render::Settings s = viewport->renderSettings();
        syncRenderSettingsControls(content, s);
        const bool automatic = viewport->automaticRenderProfile();
        {
            // The check boxes are connected through toggled, which also fires on changes made by
            // code. Unblocked, setting autoExposure would run applyQuality while autoWhiteBalance
            // still showed its old state, and that old state would be written to the viewport.
            const QSignalBlocker b1(mode), b2(environment), b3(previewQuality), b4(outputQuality), b5(autoExposure),
                b6(autoWhiteBalance);
            mode->setCurrentIndex(automatic ? 0 : 1);
            environment->setCurrentIndex(s.environment);
            previewQuality->setCurrentIndex(s.previewQuality);
            outputQuality->setCurrentIndex(s.outputQuality);
            autoExposure->setChecked(s.autoExposure);
            autoWhiteBalance->setChecked(s.autoWhiteBalance);
        }
        {
            const QSignalBlocker b1(antiAliasing), b2(physical);
            // Turns the sample count back into an index: 4 is found at index 2, after Off and 2×.
            // A count that is not in the list gives -1, which leaves the box without a selection.
            antiAliasing->setCurrentIndex(antiAliasing->findData(s.antiAliasing));
            setSpinValueSilently(budget, s.gpuBudgetMiB);
            physical->setChecked(s.physicalLighting);
        }
        {
            const QSignalBlocker b1(hdrSource), b2(hdrBackground);
            hdrSource->setCurrentIndex(s.hdrEnvironment);
            setSpinValueSilently(hdrIntensity, s.hdrIntensity);
            setSpinValueSilently(hdrRotation, s.hdrRotation);
            hdrBackground->setChecked(s.hdrBackground);
            // Intensity, rotation and background apply only with an HDR source, so they are
            // disabled at source index 0. The casts give the list one common element type, which
            // the compiler cannot deduce from different widget classes.
            for (QWidget* control : {static_cast<QWidget*>(hdrIntensity), static_cast<QWidget*>(hdrRotation),
                                     static_cast<QWidget*>(hdrBackground)})
                control->setEnabled(s.hdrEnvironment != 0);
        }
        // A missing interior_heuristic entry reads as false, so the status text then treats the
        // scene as not interior.
        profile->setText(renderProfileStatusText(automatic, analysis.value(QStringLiteral("interior_heuristic")).toBool(),
                                                 s.exposure, s.whiteBalance));
    };

    // Looks up the stored function at the time of the call and tests it first, because calling an
    // empty one would throw.
    const auto refreshPanel = [this] {
        if (refreshRenderSettingsPanel)
            refreshRenderSettingsPanel();
    };
    // activated fires for a choice by the user and not for setCurrentIndex, so the refresh cannot
    // start this handler. The refresh afterwards shows the mode that the viewport reports,
    // whatever was picked.
    connect(mode, &QComboBox::activated, mode, [this, refreshPanel](int index) {
        if (index == 0) {
            viewport->resetRenderSettings();
        } else {
            // Manual mode starts from the values now in use and only switches off the two
            // automatic corrections, so the remaining settings carry over unchanged.
            varno::render::Settings s = viewport->renderSettings();
            s.autoExposure = false;
            s.autoWhiteBalance = false;
            viewport->setRenderSettings(s, true);
        }
        refreshPanel();
    });
    connect(restore, &QPushButton::clicked, restore, [this, refreshPanel] {
        viewport->resetRenderSettings();
        refreshPanel();
    });
    // setRenderQuality takes all five values together, so a change to one control sends the
    // current state of the other four as well. That is why the controls must match the viewport
    // before the user edits any of them.
    const auto applyQuality = [this, environment, previewQuality, outputQuality, autoExposure, autoWhiteBalance,
                               refreshPanel] {
        viewport->setRenderQuality(environment->currentIndex(), previewQuality->currentIndex(),
                                   outputQuality->currentIndex(), autoExposure->isChecked(), autoWhiteBalance->isChecked());
        refreshPanel();
    };
    for (QComboBox* box : {environment, previewQuality, outputQuality})
        connect(box, &QComboBox::activated, box, applyQuality);
    connect(autoExposure, &QCheckBox::toggled, autoExposure, applyQuality);
    connect(autoWhiteBalance, &QCheckBox::toggled, autoWhiteBalance, applyQuality);
    // Sample count and budget are likewise sent as a pair. With MSAA 4× selected currentData gives
    // 4; with nothing selected it is invalid and toInt gives 0, the value of Off.
    const auto applySampling = [this, antiAliasing, budget, refreshPanel] {
        viewport->setRenderSampling(antiAliasing->currentData().toInt(), budget->value());
        refreshPanel();
    };
    connect(antiAliasing, &QComboBox::activated, antiAliasing, applySampling);
    connect(budget, &QSpinBox::valueChanged, budget, applySampling);
    connect(physical, &QCheckBox::toggled, physical, [this, refreshPanel](bool on) {
        varno::render::Settings s = viewport->renderSettings();
        s.physicalLighting = on;
        viewport->setRenderSettings(s, true);
        refreshPanel();
    });
    connect(measure, &QPushButton::clicked, this, [this] { measureAndApplyQuality(); });
    // Updates the status label at once instead of leaving the old text until the next timer tick.
    // Turning ray tracing off disables the refinement box but leaves its check mark, so the choice
    // is still there when it is turned on again.
    connect(hardware, &QCheckBox::toggled, hardware, [this, livePath, rayStatus](bool on) {
        viewport->setHardwareRayTracing(on);
        livePath->setEnabled(on);
        rayStatus->setText(rayTracingStatusText());
    });
    connect(livePath, &QCheckBox::toggled, livePath, [this](bool on) { viewport->setLivePathPreview(on); });
    connect(diagnostics, &QPushButton::clicked, this, [this] { showGpuDiagnostics(); });

    // The first fill runs after all controls exist, since the function dereferences them without
    // testing.
    refreshRenderSettingsPanel();
    auto* properties = findChild<QDockWidget*>(QStringLiteral("propertiesDock"));
    // The dock must be in the main window's layout before it can be tabbed with another. It joins
    // the properties dock only if that one is docked on the right; a floating or moved properties
    // dock is left alone.
    addDockWidget(Qt::RightDockWidgetArea, dock);
    if (properties && !properties->isFloating() && dockWidgetArea(properties) == Qt::RightDockWidgetArea)
        tabifyDockWidget(properties, dock);
    dock->show();
    dock->raise();
}

// Starts from the adapter report and adds the viewport's side to it; insert replaces an entry that
// already has the same key.
QJsonObject MainWindow::gpuDiagnosticsReport()
{
    QJsonObject report = varno::render::dxrAdapterReport();
    // Read once, so that the top-level active flag and the nested ray_tracing object describe the
    // same moment. A missing flag is reported as false.
    const QJsonObject status = viewport->renderBackendStatus();
    report.insert(QStringLiteral("hardware_ray_tracing_active"), status.value(QStringLiteral("hardware_ray_tracing_active")).toBool());
    report.insert(QStringLiteral("ray_tracing"), status);
    report.insert(QStringLiteral("dlss_export"), viewport->presentationExportReport());
    report.insert(QStringLiteral("path_export"), viewport->pathRenderStatus());
    report.insert(QStringLiteral("viewport"), viewport->graphicsReport());
    report.insert(QStringLiteral("version"), QCoreApplication::applicationVersion());
    return report;
}

void MainWindow::showGpuDiagnostics()
{
    // The text is produced once, before the dialog opens, so the saved file has exactly the
    // contents shown as details, even if the renderer's state changes meanwhile.
    const QByteArray json = QJsonDocument(gpuDiagnosticsReport()).toJson(QJsonDocument::Indented);
    QMessageBox box(this);
    box.setWindowTitle(bilingual("顯卡／光追診斷", "GPU / ray tracing diagnostics"));
    box.setText(rayTracingStatusText());
    box.setDetailedText(QString::fromUtf8(json));
    QPushButton* save = box.addButton(bilingual("儲存診斷…", "Save diagnostics…"), QMessageBox::ActionRole);
    box.addButton(QMessageBox::Close);
    runDialog(box);
    // The comparison uses the button itself because a custom button has no standard result code.
    // Closing the box in another way ends here without saving.
    if (box.clickedButton() != save)
        return;
    const QString path = askSaveFilePath(this, bilingual("儲存診斷", "Save diagnostics"),
                                         QStringLiteral("JSON (*.json)"), QStringLiteral("json"),
                                         QStringLiteral("varno-rtx.json"));
    if (path.isEmpty())
        return;
    AtomicFile file(path);
    // The steps are chained so that commit is reached only after opening and writing have
    // succeeded; a failure in any of them falls through to the warning with the file's own error
    // text.
    if (file.open() && file.write(json) && file.commit())
        return;
    showMessage(this, QMessageBox::Warning, bilingual("未能儲存", "Save failed"), file.errorString());
}

void MainWindow::importHdrPanoramaFile()
{
    const QString path = askOpenFileName(this, bilingual("匯入 360° HDR 貼圖", "Import 360° HDR panorama"),
                                         bilingual("Radiance HDR 全景圖 (*.hdr)", "Radiance HDR panoramas (*.hdr)"));
    if (path.isEmpty())
        return;
    // File errors are turned into exceptions so that they share one warning with the exceptions
    // thrown by the viewport's import.
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(file.errorString().toStdString());
        // One byte past the limit, so that the viewport refuses a larger file by its size.
        const QByteArray bytes = file.read(33'554'433);
        // A failed read can return fewer bytes or none, which looks just like a short file, so the
        // error state is checked before the bytes are used.
        if (file.error() != QFileDevice::NoError)
            throw std::runtime_error(file.errorString().toStdString());
        viewport->importHdrEnvironment(bytes);
    } catch (const std::exception& error) {
        showMessage(this, QMessageBox::Warning, bilingual("HDR 匯入失敗", "HDR import failed"),
                    QString::fromUtf8(error.what()));
    }
    // Runs after success and failure alike. The import does not need the dock, so the function may
    // not have been set yet.
    if (refreshRenderSettingsPanel)
        refreshRenderSettingsPanel();
}

// Has the viewport time the scene, then applies the quality it recommends. Without the dock there
// is no button or label to find, and the method returns before measuring.
void MainWindow::measureAndApplyQuality()
{
    auto* button = renderWorkspaceControl<QPushButton>(*this, "renderMeasureGpu");
    auto* status = renderWorkspaceControl<QLabel>(*this, "renderGpuMeasureStatus");
    if (!button || !status)
        return;
    button->setEnabled(false);
    const QJsonObject answer = viewport->measurePreviewQuality();
    // Enabled again before the answer is examined, so the button is usable after an error as well.
    button->setEnabled(true);
    if (answer.contains(QStringLiteral("error"))) {
        status->setText(answer.value(QStringLiteral("error")).toString());
        return;
    }
    // Without a recommendation this becomes 0, the automatic entry of the live quality box.
    const int recommended = answer.value(QStringLiteral("recommended_preview_quality")).toInt(0);
    // These controls are built together with the button found above, so they are not tested again.
    // Their current values are sent back unchanged, and only the live quality is replaced.
    const auto* environment = renderWorkspaceControl<QComboBox>(*this, "renderEnvironment");
    const auto* output = renderWorkspaceControl<QComboBox>(*this, "renderOutputQuality");
    const auto* autoExposure = renderWorkspaceControl<QCheckBox>(*this, "renderAutoExposure");
    const auto* autoWhiteBalance = renderWorkspaceControl<QCheckBox>(*this, "renderAutoWhiteBalance");
    viewport->setRenderQuality(environment->currentIndex(), recommended, output->currentIndex(), autoExposure->isChecked(),
                               autoWhiteBalance->isChecked());
    if (refreshRenderSettingsPanel)
        refreshRenderSettingsPanel();
    // Both languages share one placeholder, filled with the median to two decimals: 7.126 is shown
    // as 7.13. A missing median is shown as 0.00.
    status->setText(bilingual("960×540 精細模式實測中位 %1 ms，已套用建議品質；含同步讀回，並非顯示 FPS。",
                              "Measured 960×540 detailed median %1 ms; suggested quality applied. Includes readback; not display FPS.")
                        .arg(QString::number(answer.value(QStringLiteral("median_ms")).toDouble(0.0), 'f', 2)));
}

} // namespace ruvo
