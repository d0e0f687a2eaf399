// The Daylight & HDR page of the render workspace: sunlight presets, the sun
// dome, the sun and HDR rows and the advanced lighting panel. Every change
// goes through the viewport's setters and is one undo step of the project.
#include "app/shell/main_window.h"
#include "app/shell/render_workspace_dock.h"

#include "render/workspace/lighting_presets.h"
#include "render/workspace/render_parameter_track.h"
#include "render/workspace/sun_dome.h"
#include "viewport/widget/viewport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>

namespace ruvo {

namespace {

using varno::render::Settings;

enum class Place { Sun, Advanced, Appearance };

// A decimal parameter of the lighting controls; `field` is null for the
// whole-number sampling steps.
struct DecimalParameter {
    // The key of the row. It is the editor's object name, the word used in the order lists and the
    // name that syncRenderSettingsControls searches for; with "Slider" added it finds the row's
    // track.
    const char* name;
    const char* chinese;
    const char* english;
    // Limits of the editor alone: nothing here clamps a value that reaches the settings by another
    // way, such as a preset.
    double minimum, maximum, step;
    int decimals;
    // Handed to makeParameterRow. It is 1 for every row but renderVolumeDistance, which spans 100
    // to 100000 and uses 3.
    double exponent;
    // Naming the member lets one read and one write function serve all the float settings.
    float Settings::*field;
    Place place;
};

// The signal handlers keep pointers into this table, so it has to live as long as the program. A
// parameter gets a row here only if its name is also in sunOrder or advancedOrder; renderExposure
// is in neither, yet syncing still updates an editor of that name if the container holds one.
const DecimalParameter decimalParameters[] = {
    {"renderAzimuth", "弧線方向 °", "Arc direction °", -180, 180, 0.1, 1, 1, &Settings::sunAzimuth, Place::Sun},
    {"renderElevation", "太陽弧線 °", "Sun arc angle °", 0, 180, 0.1, 1, 1, &Settings::sunElevation, Place::Sun},
    {"renderSunlight", "陽光強度", "Sunlight strength", 0, 20, 0.05, 2, 1, &Settings::sunlight, Place::Sun},
    {"renderSunTemperature", "色溫 K（視覺近似）", "Temperature K (visual approximation)", 2000, 10000, 50, 0, 1,
     &Settings::sunTemperature, Place::Sun},
    {"renderCloudCover", "雲量 0–1", "Cloud cover 0–1", 0, 1, 0.05, 2, 1, &Settings::cloudCover, Place::Advanced},
    {"renderSkyTurbidity", "大氣混濁度 1–10", "Atmospheric turbidity 1–10", 1, 10, 0.1, 1, 1, &Settings::skyTurbidity,
     Place::Advanced},
    {"renderAmbient", "環境補光", "Ambient fill", 0, 5, 0.05, 2, 1, &Settings::ambient, Place::Advanced},
    {"renderExposure", "畫面曝光", "Exposure", 0.1, 10, 0.05, 2, 1, &Settings::exposure, Place::Appearance},
    {"renderShadowSoftness", "陰影柔化 0–6", "Shadow softness 0–6", 0, 6, 0.1, 1, 1, &Settings::shadowSoftness,
     Place::Advanced},
    {"renderShadowStrength", "陰影濃度 0–1", "Shadow strength 0–1", 0, 1, 0.01, 2, 1, &Settings::shadowStrength,
     Place::Advanced},
    {"renderShadowBias", "陰影偏移（改善斑紋）", "Shadow bias (reduce artifacts)", 0.00001, 0.005, 0.00005, 5, 1,
     &Settings::shadowBias, Place::Advanced},
    {"renderFogHeightFalloff", "霧高度衰減（每米）", "Fog height falloff (per metre)", 0, 2, 0.01, 2, 1,
     &Settings::fogHeightFalloff, Place::Advanced},
    {"renderVolumeDensity", "空氣密度（每米）", "Air density (per metre)", 0, 1, 0.005, 3, 1, &Settings::volumeDensity,
     Place::Advanced},
    {"renderVolumeStrength", "光束散射強度", "Light scattering strength", 0, 5, 0.05, 2, 1, &Settings::volumeStrength,
     Place::Advanced},
    {"renderDustAmount", "浮塵紋理強度", "Dust variation", 0, 1, 0.05, 2, 1, &Settings::dustAmount, Place::Advanced},
    {"renderVolumeAnisotropy", "順光散射", "Forward scattering", 0, 0.8, 0.05, 2, 1, &Settings::volumeAnisotropy,
     Place::Advanced},
    {"renderVolumeDistance", "場景內霧光範圍 mm", "In-scene fog range mm", 100, 100000, 500, 0, 3,
     &Settings::volumeDistance, Place::Advanced},
    {"renderVolumeSteps", "體積光取樣步數", "Volume sampling steps", 8, 128, 8, 0, 1, nullptr, Place::Advanced},
    {"renderBounce", "間接光強度", "Indirect light strength", 0, 1, 0.05, 2, 1, &Settings::bounce, Place::Advanced},
    {"renderContactStrength", "接觸遮擋強度", "Contact occlusion strength", 0, 1, 0.05, 2, 1,
     &Settings::contactStrength, Place::Advanced},
    {"renderWhiteBalance", "白平衡 K", "White balance K", 2500, 10000, 100, 0, 1, &Settings::whiteBalance,
     Place::Advanced},
    {"renderSunAngularRadius", "太陽角半徑 °", "Sun angular radius °", 0.05, 3, 0.05, 2, 1,
     &Settings::sunAngularRadius, Place::Advanced},
    {"renderRoughness", "無指定材質 · 粗糙度", "Unassigned surface · Roughness", 0.08, 1, 0.05, 2, 1,
     &Settings::roughness, Place::Advanced},
    {"renderMetallic", "無指定材質 · 金屬感", "Unassigned surface · Metallic", 0, 1, 0.05, 2, 1, &Settings::metallic,
     Place::Advanced},
};

struct SwitchParameter {
    const char* name;
    const char* chinese;
    const char* english;
    bool Settings::*field;
    Place place;
};

// The row builder searches the decimal table first, so a name used there must not be used again
// here.
const SwitchParameter switchParameters[] = {
    {"renderSunEnabled", "開啟陽光", "Sun enabled", &Settings::sunEnabled, Place::Sun},
    {"renderShadows", "陽光投射陰影", "Sun shadows", &Settings::shadows, Place::Advanced},
    {"renderLocalShadows", "室內燈投射陰影（點光源及射燈）", "Interior shadows (points and spots)",
     &Settings::localShadows, Place::Advanced},
    {"renderVolumetrics", "體積光／空氣浮塵", "Volumetric light / airborne dust", &Settings::volumetrics,
     Place::Advanced},
    {"renderVolumetricSun", "陽光參與體積霧／窗光束", "Sun in volumetric fog / window shafts", &Settings::volumetricSun,
     Place::Advanced},
    {"renderGround", "展示地面（不加入模型）", "Presentation floor (display only)", &Settings::ground, Place::Advanced},
    {"renderContactShadows", "接觸遮擋", "Contact occlusion", &Settings::contactShadows, Place::Advanced},
    {"renderScreenReflections", "畫面內場景反射", "Screen-space scene reflections", &Settings::screenReflections,
     Place::Advanced},
    {"renderGrain", "未上材質木板 · 程序木紋", "Unassigned wood panels · Procedural grain", &Settings::panelGrain,
     Place::Advanced},
};

// The advanced panel's rows in their order: decimal rows, check boxes and the two shadow sizes.
const char* const advancedOrder[] = {"renderCloudCover", "renderSkyTurbidity", "renderAmbient", "renderShadows",
    "renderShadowSoftness", "renderShadowStrength", "renderShadowBias", "renderShadowQuality", "renderLocalShadows",
    "renderLocalShadowQuality", "renderVolumetrics", "renderVolumetricSun", "renderFogHeightFalloff",
    "renderVolumeDensity", "renderVolumeStrength", "renderDustAmount", "renderVolumeAnisotropy", "renderVolumeDistance",
    "renderVolumeSteps", "renderGround", "renderContactShadows", "renderScreenReflections", "renderBounce",
    "renderContactStrength", "renderWhiteBalance", "renderSunAngularRadius", "renderRoughness", "renderMetallic",
    "renderGrain"};

// renderAzimuth, renderElevation and renderSunEnabled have to stay in this list: after the rows
// are built, these controls are looked up by name and tied to the dome.
const char* const sunOrder[] = {"renderSunEnabled", "renderAzimuth", "renderElevation", "renderSunlight",
                                "renderSunTemperature"};

void writeDecimal(Settings& s, const DecimalParameter& p, double value)
{
    // Without a field the value belongs to volumeSteps, the one whole number in the table. It is
    // cut toward zero, not rounded: 23.9 gives 23.
    if (p.field)
        s.*(p.field) = static_cast<float>(value);
    else
        s.volumeSteps = static_cast<int>(std::trunc(static_cast<float>(value)));
}

double readDecimal(const Settings& s, const DecimalParameter& p)
{
    // The opposite of writeDecimal. A float such as 0.1 widens to slightly more than 0.1, but the
    // spin box rounds it to its own decimals, so the user sees 0.1.
    return p.field ? static_cast<double>(s.*(p.field)) : static_cast<double>(s.volumeSteps);
}

void selectByData(QComboBox* combo, int data)
{
    if (!combo)
        return;
    // Blocked because a change of index would write the size back as a new edit. A size the list
    // does not offer gives -1 and leaves the list blank; 512 in the local list selects row 1.
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(combo->findData(data));
}

} // namespace

// Copies settings into the controls and never the other way. Controls are found by name and
// missing ones skipped, so the container may hold any part of the page. The preset list and the
// HDR controls are not covered; callers that change the preset look after that list themselves.
void syncRenderSettingsControls(QWidget* container, const Settings& s)
{
    if (auto* dome = container->findChild<SunDome*>(QStringLiteral("renderSunDome")))
        dome->setSun(s.sunAzimuth, s.sunElevation, s.sunEnabled);
    for (const DecimalParameter& p : decimalParameters)
        if (auto* editor = container->findChild<QDoubleSpinBox*>(QString::fromLatin1(p.name)))
            setSpinValueSilently(editor, readDecimal(s, p));
    for (const SwitchParameter& p : switchParameters)
        if (auto* box = container->findChild<QCheckBox*>(QString::fromLatin1(p.name))) {
            // Without the blocker, toggled would store the settings again and move the preset list
            // to Custom.
            const QSignalBlocker block(box);
            box->setChecked(s.*(p.field));
        }
    selectByData(container->findChild<QComboBox*>(QStringLiteral("renderShadowQuality")), s.shadowSize);
    selectByData(container->findChild<QComboBox*>(QStringLiteral("renderLocalShadowQuality")), s.localShadowSize);
}

// Makes a row without a starting value or a handler; the caller supplies both. The rows of the two
// parameter tables are built separately because they also bind to a Settings field.
QDoubleSpinBox* addDecimalParameter(QFormLayout* form, const char* objectName, const QString& label, double minimum,
                                    double maximum, double step, int decimals)
{
    auto* editor = new QDoubleSpinBox;
    editor->setObjectName(QString::fromLatin1(objectName));
    editor->setRange(minimum, maximum);
    editor->setDecimals(decimals);
    editor->setSingleStep(step);
    editor->setKeyboardTracking(false);
    makeParameterRow(form, label, editor, 1.0);
    return editor;
}

// Lays out the page from top to bottom, then connects it. Handlers that edit render settings read
// them afresh from the viewport, change their own fields and hand the whole set back, so no
// control keeps an old copy that could overwrite another's change. Drags only preview; a value is
// stored when it is committed. HDR goes its own way, through setHdrEnvironment.
void buildLightingControls(MainWindow& window, QVBoxLayout* page, QWidget* container)
{
    Viewport* viewport = window.viewport;
    auto* form = new QFormLayout;
    page->addLayout(form);

    auto* preset = new QComboBox;
    preset->setObjectName(QStringLiteral("renderSunPreset"));
    // The order is part of the meaning: the index goes to applySunPreset as it is, 0 stands for no
    // preset, and the reset button selects 1.
    for (const auto& [zh, en] : {std::pair{"自訂", "Custom"}, {"自然日光", "Natural daylight"}, {"柔和晨光", "Soft morning"},
                                 {"暖色夕陽", "Warm sunset"}, {"陰天柔光", "Overcast soft light"}})
        preset->addItem(window.bilingual(zh, en));
    form->addRow(window.bilingual("陽光預設", "Sunlight preset"), preset);
    auto* hint = new QLabel(window.bilingual("拖太陽沿 0°–180° 弧線移動。拖地平圈可轉方向。",
                                             "Drag the sun along the 0°–180° arc. Drag the horizon ring to change direction."));
    hint->setWordWrap(true);
    form->addRow(hint);
    auto* dome = new SunDome;
    dome->setAccessibleName(window.bilingual("太陽位置", "Sun position"));
    dome->setToolTip(window.bilingual("沿弧線拖動太陽，拖地平圈轉方向。方向鍵微調，按住 Shift 每步 10°。",
                                      "Drag the sun along the arc or drag the horizon ring to change its direction. "
                                      "Arrow keys fine-tune, with Shift for 10° steps."));
    form->addRow(dome);

    auto* sunContainer = new QWidget;
    // The form needs its widget from the start, since the row builder searches the form's parent
    // for the new track.
    auto* sunForm = new QFormLayout(sunContainer);
    sunForm->setContentsMargins(0, 0, 0, 0);
    form->addRow(sunContainer);

    auto* advanced = new QWidget;
    auto* advancedForm = new QFormLayout(advanced);
    // Hidden explicitly, so that showing the page does not show the panel too; the check box below
    // controls it from then on.
    advanced->setVisible(false);

    // A value edited by hand no longer matches the chosen preset, so the list falls back to Custom
    // without signalling.
    const auto showCustom = [preset] {
        const QSignalBlocker block(preset);
        preset->setCurrentIndex(0);
    };
    const auto current = [viewport] { return viewport->renderSettings(); };

    // Builds a decimal row, check box or shadow-size choice by name into a form.
    const auto build = [&](QFormLayout* target, const char* name) {
        // Looks in the decimal table, then in the switch table; a name found in neither becomes a
        // shadow-size list. A misspelt name in an order list would therefore show up as a second
        // shadow resolution row.
        for (const DecimalParameter& p : decimalParameters) {
            if (qstrcmp(p.name, name) != 0)
                continue;
            auto* editor = new QDoubleSpinBox;
            editor->setObjectName(QString::fromLatin1(p.name));
            editor->setRange(p.minimum, p.maximum);
            editor->setDecimals(p.decimals);
            editor->setSingleStep(p.step);
            // Typing 150 would otherwise report 1, 15 and 150, each stored as an undo step of its
            // own. Now the value is reported once the entry is finished.
            editor->setKeyboardTracking(false);
            // Set before the handler is connected, so building the page stores nothing and leaves
            // the preset list alone.
            editor->setValue(readDecimal(current(), p));
            makeParameterRow(target, window.bilingual(p.chinese, p.english), editor, p.exponent);
            const DecimalParameter* parameter = &p;
            QObject::connect(editor, &QDoubleSpinBox::valueChanged, editor, [viewport, parameter, showCustom](double v) {
                Settings s = viewport->renderSettings();
                writeDecimal(s, *parameter, v);
                viewport->setRenderSettings(s, true);
                showCustom();
            });
            // The track is found by the editor's name, as in renderSunlightSlider. Its hook writes
            // the value under the slider into the settings it is given, through the same
            // writeDecimal as the editor, so both treat whole-number steps alike.
            if (auto* track = target->parentWidget()->findChild<RenderParameterTrack*>(editor->objectName() + QStringLiteral("Slider")))
                track->settingsEditHook = [track, parameter](Settings& s) { writeDecimal(s, *parameter, track->liveValue); };
            return;
        }
        for (const SwitchParameter& p : switchParameters) {
            if (qstrcmp(p.name, name) != 0)
                continue;
            auto* box = new QCheckBox(window.bilingual(p.chinese, p.english));
            box->setObjectName(QString::fromLatin1(p.name));
            box->setChecked(current().*(p.field));
            target->addRow(box);
            bool Settings::*field = p.field;
            QObject::connect(box, &QCheckBox::toggled, box, [viewport, field, showCustom](bool on) {
                Settings s = viewport->renderSettings();
                s.*field = on;
                viewport->setRenderSettings(s, true);
                showCustom();
            });
            return;
        }
        const bool local = qstrcmp(name, "renderLocalShadowQuality") == 0;
        auto* sizes = new QComboBox;
        sizes->setObjectName(QString::fromLatin1(name));
        // The size itself is the item data. Only the local list shows bare numbers; the handler
        // below stores the data, so captions can change freely.
        if (local) {
            for (int size : {256, 512, 1024})
                sizes->addItem(QString::number(size), size);
        } else {
            sizes->addItem(window.bilingual("標準 · 1024", "Standard · 1024"), 1024);
            sizes->addItem(window.bilingual("精細 · 2048", "Fine · 2048"), 2048);
            sizes->addItem(window.bilingual("高精細 · 4096", "High · 4096"), 4096);
        }
        sizes->setCurrentIndex(sizes->findData(local ? current().localShadowSize : current().shadowSize));
        target->addRow(local ? window.bilingual("每面室內陰影細緻度", "Local shadow face resolution")
                             : window.bilingual("陰影細緻度", "Shadow resolution"),
                       sizes);
        // Unlike the rows and check boxes, a new shadow size leaves the preset list as it is.
        QObject::connect(sizes, &QComboBox::currentIndexChanged, sizes, [viewport, sizes, local] {
            Settings s = viewport->renderSettings();
            (local ? s.localShadowSize : s.shadowSize) = sizes->currentData().toInt();
            viewport->setRenderSettings(s, true);
        });
    };
    // Has to run before the azimuth, elevation and sun switch are looked up further down.
    for (const char* name : sunOrder)
        build(sunForm, name);

    auto* windowLight = new QPushButton(window.bilingual("套用自然窗光預設", "Apply natural window light"));
    windowLight->setObjectName(QStringLiteral("renderWindowLightPreset"));
    windowLight->setToolTip(window.bilingual("套用陽光及體積光數值，沿用目前陽光水平方向及室內燈位置。",
                                             "Sets daylight and volumetric values using the current sun azimuth and lamp positions."));
    form->addRow(windowLight);

    // The row number is the source handed to setHdrEnvironment, and row 2 is tested for below, so
    // the order must not change. The HDR controls get no starting values in this function.
    auto* hdrSource = new QComboBox;
    hdrSource->setObjectName(QStringLiteral("renderHdrSource"));
    hdrSource->addItem(window.bilingual("關閉", "Off"));
    hdrSource->addItem(window.bilingual("varno 日光", "varno Daylight"));
    hdrSource->addItem(window.bilingual("匯入嘅貼圖", "Imported panorama"));
    form->addRow(window.bilingual("HDR 環境貼圖", "HDR environment map"), hdrSource);
    auto* importButton = new QPushButton(window.bilingual("匯入 HDR 貼圖…", "Import HDR panorama…"));
    form->addRow(importButton);
    auto* hdrIntensity = addDecimalParameter(form, "renderHdrIntensity", window.bilingual("HDR 亮度", "HDR intensity"), 0,
                                             5, 0.05, 2);
    auto* hdrRotation = addDecimalParameter(form, "renderHdrRotation",
                                            window.bilingual("HDR 水平旋轉 °", "HDR rotation °"), -180, 180, 5, 1);
    auto* hdrBackground = new QCheckBox(window.bilingual("顯示窗外 HDR 背景", "Show HDR backdrop through windows"));
    hdrBackground->setObjectName(QStringLiteral("renderHdrBackground"));
    form->addRow(hdrBackground);
    auto* showAdvanced = new QCheckBox(window.bilingual("顯示進階設定", "Show advanced settings"));
    showAdvanced->setObjectName(QStringLiteral("renderAdvanced"));
    form->addRow(showAdvanced);
    page->addWidget(advanced);
    page->addStretch(1);
    QObject::connect(showAdvanced, &QCheckBox::toggled, advanced, &QWidget::setVisible);

    for (const char* name : advancedOrder)
        build(advancedForm, name);
    auto* reset = new QPushButton(window.bilingual("還原全部燈光設定", "Reset all lighting settings"));
    reset->setObjectName(QStringLiteral("renderReset"));
    advancedForm->addRow(reset);
    auto* note = new QLabel(window.bilingual("進階燈光設定會隨工程儲存。一般只需選擇陽光預設或調整 HDR。",
                                             "Advanced lighting is saved with the project. Start with a daylight preset or adjust the HDR."));
    note->setWordWrap(true);
    advancedForm->addRow(note);

    // The dome follows the settings after the bindings above applied a sun change.
    const auto domeFromSettings = [viewport, dome] {
        // Reads the stored settings, not the editors, so after a finished edit the dome shows what
        // was really kept.
        const Settings& s = viewport->renderSettings();
        dome->setSun(s.sunAzimuth, s.sunElevation, s.sunEnabled);
    };
    auto* azimuth = sunContainer->findChild<QDoubleSpinBox*>(QStringLiteral("renderAzimuth"));
    auto* elevation = sunContainer->findChild<QDoubleSpinBox*>(QStringLiteral("renderElevation"));
    auto* sunEnabled = sunContainer->findChild<QCheckBox*>(QStringLiteral("renderSunEnabled"));
    // Qt calls handlers in the order they were connected. The row builder connected the storing
    // handler first, so the settings hold the new angle when this one reads them; the other way
    // round the dome would lag one edit behind.
    QObject::connect(azimuth, &QDoubleSpinBox::valueChanged, dome, domeFromSettings);
    QObject::connect(elevation, &QDoubleSpinBox::valueChanged, dome, domeFromSettings);
    QObject::connect(sunEnabled, &QCheckBox::toggled, dome, domeFromSettings);

    // Runs during a drag. The editors follow silently, because their own signal would store every
    // intermediate angle; the viewport is only given a direction to preview.
    dome->preview = [viewport, azimuth, elevation](double az, double el) {
        setSpinValueSilently(azimuth, az);
        setSpinValueSilently(elevation, el);
        viewport->previewSunDirection(static_cast<float>(az), static_cast<float>(el));
    };
    // Puts editors and dome back on the stored angles. If 45° is stored and a drag to 80° ends
    // without a commit, all of them show 45° again.
    dome->previewEnded = [viewport, azimuth, elevation, domeFromSettings] {
        viewport->endSunPreview();
        setSpinValueSilently(azimuth, viewport->renderSettings().sunAzimuth);
        setSpinValueSilently(elevation, viewport->renderSettings().sunElevation);
        domeFromSettings();
    };
    // Stores both angles in one call, so a whole drag is one undo step. The editors are then set
    // silently; signalling would store the same change again.
    dome->commit = [viewport, azimuth, elevation, showCustom, domeFromSettings](double az, double el) {
        Settings s = viewport->renderSettings();
        s.sunAzimuth = static_cast<float>(az);
        s.sunElevation = static_cast<float>(el);
        viewport->setRenderSettings(s, true);
        showCustom();
        setSpinValueSilently(azimuth, az);
        setSpinValueSilently(elevation, el);
        domeFromSettings();
    };
    // The two sun sliders get the same preview as the dome, so dragging either one also moves the
    // sun in the dome and in the viewport.
    for (QDoubleSpinBox* editor : {azimuth, elevation}) {
        auto* track = sunContainer->findChild<RenderParameterTrack*>(editor->objectName() + QStringLiteral("Slider"));
        const bool isAzimuth = editor == azimuth;
        // A slider knows its own angle only, so the other comes from its editor: the azimuth
        // slider at 30 with 60 in the elevation editor previews (30, 60).
        track->previewHook = [viewport, dome, azimuth, elevation, isAzimuth](double v) {
            const double az = isAzimuth ? v : azimuth->value();
            const double el = isAzimuth ? elevation->value() : v;
            // The dome is given the angles directly, as the settings still hold those from before
            // the drag; only the sun switch is read from them.
            dome->setSun(az, el, viewport->renderSettings().sunEnabled);
            viewport->previewSunDirection(static_cast<float>(az), static_cast<float>(el));
        };
        track->releaseHook = [viewport, domeFromSettings] {
            viewport->endSunPreview();
            domeFromSettings();
        };
    }

    // The activated signal comes from a choice by the user, not from setCurrentIndex, so code that
    // moves this list to another row does not apply a preset.
    QObject::connect(preset, &QComboBox::activated, preset, [viewport, container](int index) {
        if (index == 0)
            return;
        Settings s = viewport->renderSettings();
        applySunPreset(s, index);
        viewport->setRenderSettings(s, true);
        // The silent sync matters here: if the editors signalled, each changed row would store
        // again and push the list from the chosen preset to Custom.
        syncRenderSettingsControls(container, s);
    });
    // Starts from the current settings, so whatever applyNaturalWindowLight leaves alone is kept.
    // The list goes to Custom because this button has no row in it.
    QObject::connect(windowLight, &QPushButton::clicked, windowLight, [&window, viewport, preset] {
        Settings s = viewport->renderSettings();
        applyNaturalWindowLight(s);
        viewport->setRenderSettings(s, true);
        const QSignalBlocker block(preset);
        preset->setCurrentIndex(0);
        // The refresh function is optional, and calling an empty one would throw, hence the test
        // here and at the other calls.
        if (window.refreshRenderSettingsPanel)
            window.refreshRenderSettingsPanel();
    });
    QObject::connect(reset, &QPushButton::clicked, reset, [viewport, container, preset] {
        // Unlike the presets this does not start from the current settings: the returned set
        // replaces them as a whole.
        const Settings s = resetLightingSettings();
        viewport->setRenderSettings(s, true);
        syncRenderSettingsControls(container, s);
        const QSignalBlocker block(preset);
        // After a reset the list shows Natural daylight, not Custom; the blocker keeps this from
        // being announced as a change.
        preset->setCurrentIndex(1);
    });

    const auto applyHdr = [&window, viewport, hdrSource, hdrIntensity, hdrRotation, hdrBackground] {
        // All four HDR values are sent together, whichever one changed, so the other three
        // controls must already show the current state.
        viewport->setHdrEnvironment(hdrSource->currentIndex(), static_cast<float>(hdrIntensity->value()),
                                    static_cast<float>(hdrRotation->value()), hdrBackground->isChecked());
        if (window.refreshRenderSettingsPanel)
            window.refreshRenderSettingsPanel();
    };
    QObject::connect(hdrSource, &QComboBox::activated, hdrSource, [&window, importButton, applyHdr](int index) {
        // With no imported image there is nothing to apply. The click runs the import handler
        // before it returns, and the refresh then lets the panel show the resulting state instead
        // of the row just picked, also when no image was chosen.
        if (index == 2 && window.document.data().hdrImage.isEmpty()) {
            importButton->click();
            if (window.refreshRenderSettingsPanel)
                window.refreshRenderSettingsPanel();
            return;
        }
        applyHdr();
    });
    // These signals also fire when code changes a value, unlike activated on the source list.
    // Whoever fills the controls from the project has to block them, or each one set would apply
    // the HDR again from half-filled controls.
    QObject::connect(hdrIntensity, &QDoubleSpinBox::valueChanged, hdrIntensity, applyHdr);
    QObject::connect(hdrRotation, &QDoubleSpinBox::valueChanged, hdrRotation, applyHdr);
    QObject::connect(hdrBackground, &QCheckBox::toggled, hdrBackground, applyHdr);
    QObject::connect(importButton, &QPushButton::clicked, importButton, [&window] { window.importHdrPanoramaFile(); });
}

} // namespace ruvo
