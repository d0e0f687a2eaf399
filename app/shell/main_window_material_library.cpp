// The material library dock: presets with search and categories, the
// parameters and maps of the dock's material, painting it onto faces or
// editing the selected surfaces live, and custom material files.
#include "app/shell/main_window.h"
#include "app/shell/material_editor.h"
#include "app/dialogs/shell_dialogs.h"

#include "model/records/builtin_materials.h"
#include "model/records/render_material_json.h"
#include "model/records/texture_store.h"
#include "render/materials/material_file.h"
#include "render/materials/material_presets.h"
#include "render/workspace/render_parameter_track.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_paint_state.h"
#include "viewport/widget/viewport_selection_state.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <Standard_Failure.hxx>

#include <memory>
#include <stdexcept>

namespace ruvo {

namespace {

// Builds the material dock once and ties its widgets to the viewport through a shared
// MaterialEditor. User edits go through materialFromControls into `current`, and applyLive passes
// that on as the paint material and, in editing mode, to the selected surfaces. In the other
// direction syncControls fills the widgets from `current` with their signals silenced, then calls
// applyLive itself. materialLibraryMode switches between painting and editing the selection, and
// materialLibraryRefresh repeats it when the selection's material no longer equals `current`. The
// `syncing` flag holds applyLive back while a mode switch loads the controls.
const QString waterCategory = QStringLiteral("水面");

// One row describes a spin box, its label and its slider. The key is used three times: as part of
// the object name, as the index into `spinBoxes`, and to find the value in the material's JSON. A
// key absent from that JSON would read as 0 in syncControls.
struct ParameterRow {
    const char* key;
    const char* chinese;
    const char* english;
    double minimum;
    double maximum;
    double step;
    double exponent; // of the row's slider: the tile sizes run on a power curve
    // True puts the row in the form behind the advanced toggle, false in the form above the
    // presets.
    bool advanced;
};

// In the order of creation; the keys are the material's JSON keys.
const ParameterRow parameterRows[] = {
    {"width", "貼圖闊度 mm", "Tile width mm", 1, 100000, 50, 3, true},
    {"height", "貼圖高度 mm", "Tile height mm", 1, 100000, 50, 3, true},
    {"angle", "旋轉 °", "Rotation °", -360, 360, 15, 1, true},
    {"roughness", "粗糙度", "Roughness", 0.04, 1, 0.05, 1, false},
    {"metallic", "金屬感", "Metallic", 0, 1, 0.05, 1, true},
    {"coat", "清漆", "Clear coat", 0, 1, 0.05, 1, true},
    {"bump", "凹凸強度", "Bump strength", 0, 2, 0.025, 1, false},
    {"normalStrength", "法線強度", "Normal strength", 0, 2, 0.1, 1, true},
    {"offsetU", "橫向偏移（格）", "U offset (tiles)", -1000, 1000, 0.1, 1, true},
    {"offsetV", "縱向偏移（格）", "V offset (tiles)", -1000, 1000, 0.1, 1, true},
    {"transmission", "透光度", "Transmission", 0, 1, 0.01, 1, true},
    {"ior", "折射率 IOR", "Index of refraction", 1, 2.5, 0.01, 1, true},
    {"glassThickness", "光學厚度 mm", "Optical thickness mm", 0.1, 100, 1, 1, true},
};

// The precision must be able to show both the step and the limits. Bump steps by 0.025 and so
// needs three places, metallic steps by 0.05 and gets two, and angle steps by 15 and gets none.
// Optical thickness steps by 1 but starts at 0.1, which would round to 0 without decimals, so it
// is named explicitly.
int decimalsOf(const ParameterRow& row)
{
    const QString key = QString::fromLatin1(row.key);
    if (key == "ior" || key == "roughness" || key == "transmission" || key == "bump" || key == "coat")
        return 3;
    return row.step < 1.0 || key == "glassThickness" ? 2 : 0;
}

// The map rows: key, import button texts.
struct MapRow {
    const char* key;
    const char* chinese;
    const char* english;
};
const MapRow mapRows[] = {
    {"albedo", "底色貼圖…", "Albedo image…"},
    {"normal", "法線貼圖…（OpenGL）", "Normal image… (OpenGL)"},
    {"roughnessMap", "粗糙度貼圖…", "Roughness image…"},
    {"heightMap", "高度貼圖…", "Height image…"},
};

// Returns the field itself, so callers can read, assign or clear it. "albedo" has no test of its
// own and is reached by falling through, as is an unknown key: a new map row without a test here
// would overwrite the base colour image.
QString& mapReference(RenderMaterial& m, const QString& key)
{
    if (key == "normal")
        return m.normal;
    if (key == "roughnessMap")
        return m.roughnessMap;
    if (key == "heightMap")
        return m.heightMap;
    return m.albedo;
}

// An Open CASCADE failure can carry a null or empty message; the exception's type name then stands
// in, so the warning box is not left blank.
QString failureText(const Standard_Failure& failure)
{
    const char* text = failure.GetMessageString();
    return text && *text ? QString::fromUtf8(text) : QString::fromLatin1(failure.DynamicType()->Name());
}

// The material the controls show, from a copy of `current`; validated.
RenderMaterial materialFromControls(const MaterialEditor& e)
{
    // Starting from a copy keeps what no widget holds, such as the tint and the map references.
    RenderMaterial m = e.current;
    const auto value = [&e](const char* key) { return e.spinBoxes.at(QString::fromLatin1(key))->value(); };
    const int surface = e.surface->currentIndex();
    m.name = e.name->text().trimmed();
    // The water category follows the surface choice. Choosing water sets it, and leaving water
    // replaces it with the custom category, while another category is kept. Without the second
    // step an opaque material would still be treated as water when swatches are drawn.
    if (surface == 3)
        m.category = waterCategory;
    else if (m.category == waterCategory)
        m.category = QStringLiteral("自訂");
    m.width = value("width");
    m.height = value("height");
    m.angle = value("angle");
    m.roughness = value("roughness");
    m.metallic = value("metallic");
    m.coat = value("coat");
    m.mirror = surface == 2;
    // Only glass and water let light through. With an opaque or mirror surface a transmission of
    // 0.8 in the spin box is stored as 0.
    m.transmission = surface == 1 || surface == 3 ? value("transmission") : 0.0;
    m.ior = value("ior");
    m.glassThickness = value("glassThickness");
    m.bump = value("bump");
    m.normalStrength = value("normalStrength");
    m.offsetU = value("offsetU");
    m.offsetV = value("offsetV");
    m.mirrored = e.mirrored->isChecked();
    m.normalFlipY = e.normalFlipY->isChecked();
    m.roughnessIsGloss = e.glossMap->isChecked();
    m.roughnessChannel = e.roughChannel->currentIndex();
    // Validation comes before the return, so if it throws, callers that assign the result to
    // `current` keep their previous material.
    validateRenderMaterial(m);
    return m;
}

} // namespace

// The dock is found by its object name, so a later call only switches the mode and brings the
// existing dock forward. `editSelected` is a request: without a material shared by the selection
// the dock falls back to painting.
void MainWindow::showMaterialLibrary(bool editSelected)
{
    if (auto* existing = findChild<QDockWidget*>(QStringLiteral("materialLibraryDock"))) {
        if (materialLibraryMode)
            materialLibraryMode(editSelected);
        existing->show();
        existing->raise();
        return;
    }
    auto editor = std::make_shared<MaterialEditor>();
    MaterialEditor& e = *editor;
    // applyLive and syncControls are stored inside the editor itself. If they captured the shared
    // pointer, the editor would own itself and never be freed.
    const std::weak_ptr<MaterialEditor> weak = editor;
    e.library = builtinMaterialLibrary();
    // A starting value only: the materialLibraryMode call at the end of this method replaces both
    // `current` and `recommended` before the dock is shown.
    e.current = e.library.first();
    e.recommended = e.current;

    auto* dock = new QDockWidget(bilingual("材質庫 · 逐面上材質", "Materials · Apply to faces"), this);
    dock->setObjectName(QStringLiteral("materialLibraryDock"));
    dock->setMinimumWidth(330);
    auto* scroll = new QScrollArea(dock);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);

    const auto button = [this](const char* chinese, const char* english, const char* name) {
        auto* made = new QPushButton(bilingual(chinese, english));
        made->setObjectName(QString::fromLatin1(name));
        return made;
    };
    auto* buttons = new QHBoxLayout;
    auto* eyedropper = button("吸色管", "Eyedropper", "materialEyedropper");
    auto* apply = button("套用所選", "Apply to selection", "materialApply");
    auto* paint = button("點面上料", "Paint faces", "materialPaint");
    buttons->addWidget(eyedropper);
    buttons->addWidget(apply);
    buttons->addWidget(paint);
    layout->addLayout(buttons);
    auto* ai = button("AI 上物料…", "AI Material…", "materialAi");
    connect(ai, &QPushButton::clicked, this, [this] { runGuarded([this] { matchWhiteModelMaterials(); }); });
    layout->addWidget(ai);
    e.editingTarget = new QLabel;
    e.editingTarget->setObjectName(QStringLiteral("materialEditingTarget"));
    e.editingTarget->setWordWrap(true);
    layout->addWidget(e.editingTarget);
    e.editSelected = new QCheckBox(bilingual("修改所選表面（參數即時套用）", "Edit selected surfaces (apply parameters live)"));
    e.editSelected->setObjectName(QStringLiteral("materialEditSelected"));
    layout->addWidget(e.editSelected);

    auto* searchRow = new QHBoxLayout;
    auto* search = new QLineEdit;
    search->setObjectName(QStringLiteral("materialSearch"));
    search->setPlaceholderText(bilingual("搜尋材質名稱…", "Search materials…"));
    search->setClearButtonEnabled(true);
    auto* category = new QComboBox;
    category->setObjectName(QStringLiteral("materialCategory"));
    searchRow->addWidget(search, 1);
    searchRow->addWidget(category);
    layout->addLayout(searchRow);

    auto* form = new QFormLayout;
    e.name = new QLineEdit;
    e.name->setObjectName(QStringLiteral("materialName"));
    form->addRow(bilingual("名稱", "Name"), e.name);
    auto* appearance = new QHBoxLayout;
    e.swatch = new QLabel;
    e.swatch->setObjectName(QStringLiteral("materialSwatch"));
    e.swatch->setFixedSize(42, 26);
    e.tint = new QPushButton;
    e.tint->setObjectName(QStringLiteral("materialTint"));
    e.surface = new QComboBox;
    e.surface->setObjectName(QStringLiteral("materialSurface"));
    e.surface->addItem(bilingual("不透明", "Opaque"));
    e.surface->addItem(bilingual("玻璃", "Glass"));
    e.surface->addItem(bilingual("鏡面", "Mirror"));
    e.surface->addItem(bilingual("水面", "Water"));
    appearance->addWidget(e.swatch);
    appearance->addWidget(e.tint, 1);
    appearance->addWidget(e.surface, 1);
    form->addRow(bilingual("外觀", "Appearance"), appearance);
    layout->addLayout(form);

    auto* advancedForm = new QFormLayout;
    for (const ParameterRow& row : parameterRows) {
        auto* box = new QDoubleSpinBox;
        const QString key = QString::fromLatin1(row.key);
        box->setObjectName(QStringLiteral("material_") + key);
        box->setDecimals(decimalsOf(row));
        box->setRange(row.minimum, row.maximum);
        box->setSingleStep(row.step);
        // Without keyboard tracking, typing 1200 reports one change when the entry is finished.
        // Otherwise 1, 12 and 120 would each be applied live to the selected surfaces on the way.
        box->setKeyboardTracking(false);
        if (key == "bump")
            box->setToolTip(bilingual("調整這款材質的表面凹凸。有高度圖時調整高度圖深度，其他材質在寫實渲染中使用各自的細節紋理。",
                "Adjust this material’s surface relief. A height map uses its authored depth. Other materials use their own fine detail in photorealistic rendering."));
        e.spinBoxes[key] = box;
        makeParameterRow(row.advanced ? advancedForm : form, bilingual(row.chinese, row.english), box, row.exponent);
    }

    auto* presets = new QListWidget;
    presets->setObjectName(QStringLiteral("materialPresets"));
    presets->setViewMode(QListView::IconMode);
    presets->setResizeMode(QListView::Adjust);
    presets->setMovement(QListView::Static);
    presets->setIconSize(QSize(62, 62));
    presets->setGridSize(QSize(122, 96));
    presets->setWordWrap(true);
    presets->setMinimumHeight(192);
    presets->setMaximumHeight(316);
    layout->addWidget(presets);
    auto* count = new QLabel;
    count->setObjectName(QStringLiteral("materialSearchCount"));
    layout->addWidget(count);

    auto* advancedToggle = new QToolButton;
    advancedToggle->setObjectName(QStringLiteral("materialAdvanced"));
    advancedToggle->setText(bilingual("進階參數／貼圖", "Advanced parameters / maps"));
    advancedToggle->setCheckable(true);
    advancedToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    advancedToggle->setArrowType(Qt::RightArrow);
    layout->addWidget(advancedToggle);
    auto* advanced = new QWidget;
    advanced->setObjectName(QStringLiteral("materialAdvancedPanel"));
    advanced->hide();
    auto* advancedLayout = new QVBoxLayout(advanced);
    advancedLayout->setContentsMargins(0, 0, 0, 0);
    advancedLayout->addLayout(advancedForm);
    e.mirrored = new QCheckBox(bilingual("鏡像鋪排（減少接縫）", "Mirrored repeat (reduce seams)"));
    e.mirrored->setObjectName(QStringLiteral("materialMirrored"));
    e.normalFlipY = new QCheckBox(bilingual("法線貼圖使用 DirectX（反轉綠色通道）", "DirectX normal map (invert green channel)"));
    e.normalFlipY->setObjectName(QStringLiteral("materialNormalFlipY"));
    e.roughChannel = new QComboBox;
    e.roughChannel->setObjectName(QStringLiteral("materialRoughChannel"));
    e.roughChannel->addItems({QStringLiteral("R"), QStringLiteral("G (ORM)"), QStringLiteral("B"), QStringLiteral("Alpha")});
    e.glossMap = new QCheckBox(bilingual("貼圖是光澤度（自動反轉）", "Map stores glossiness (invert)"));
    e.glossMap->setObjectName(QStringLiteral("materialGlossMap"));
    advancedLayout->addWidget(e.mirrored);
    advancedLayout->addWidget(e.normalFlipY);
    auto* channelRow = new QFormLayout;
    channelRow->addRow(bilingual("粗糙度資料通道", "Roughness data channel"), e.roughChannel);
    advancedLayout->addLayout(channelRow);
    advancedLayout->addWidget(e.glossMap);
    // The buttons are kept for later because their handlers need `guarded`, which is defined
    // further down.
    std::vector<std::pair<QString, std::pair<QPushButton*, QPushButton*>>> mapButtons;
    for (const MapRow& row : mapRows) {
        const QString key = QString::fromLatin1(row.key);
        auto* line = new QHBoxLayout;
        auto* import = new QPushButton(bilingual(row.chinese, row.english));
        import->setObjectName(QStringLiteral("materialImport_") + key);
        auto* clear = new QPushButton(bilingual("移除", "Clear"));
        clear->setObjectName(QStringLiteral("materialClear_") + key);
        line->addWidget(import);
        line->addWidget(clear);
        advancedLayout->addLayout(line);
        auto* label = new QLabel;
        label->setObjectName(QStringLiteral("materialMap_") + key);
        label->setWordWrap(true);
        advancedLayout->addWidget(label);
        e.mapLabels[key] = label;
        mapButtons.push_back({key, {import, clear}});
    }
    auto* read = button("讀取所選面的材質", "Read selected material", "materialRead");
    auto* remove = button("移除所選面的材質", "Remove selected material", "materialRemove");
    auto* save = button("儲存自訂材質…", "Save custom material…", "materialSave");
    auto* load = button("載入自訂材質…", "Load custom material…", "materialLoad");
    auto* reset = button("恢復此材質的建議數值", "Restore this material's recommended values", "materialReset");
    for (QPushButton* b : {read, remove, save, load, reset})
        advancedLayout->addWidget(b);
    layout->addWidget(advanced);
    layout->addStretch();
    scroll->setWidget(content);
    dock->setWidget(scroll);

    // ---- the preset area ----
    category->addItem(bilingual("全部材質", "All materials"));
    for (const QString& name : materialCategories(e.library))
        category->addItem(name, name);
    {
        // Built-in textures only: previews of the library's maps, each loaded once.
        QStringList references;
        // Water swatches are drawn with the normal map as well, so only that category adds its
        // normal maps to the list to load.
        for (const RenderMaterial& m : e.library) {
            references.append(m.albedo);
            if (m.category == waterCategory)
                references.append(m.normal);
        }
        const QHash<QString, QImage> previews = materialPreviews(references, 96);
        for (qsizetype i = 0; i < e.library.size(); ++i) {
            const RenderMaterial& m = e.library[i];
            const QImage normal = m.category == waterCategory ? previews.value(m.normal) : QImage();
            const QImage swatch = materialSwatch(previews.value(m.albedo), m, normal);
            auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(swatch)), m.name);
            // The item carries its index in the library, which the filter and the preset handler
            // use to find the material again. The library must therefore keep its order once the
            // list is filled.
            item->setData(Qt::UserRole, static_cast<int>(i));
            item->setToolTip(m.category + QStringLiteral(" · ") + m.name);
            presets->addItem(item);
        }
    }
    // Hides the items that don't match instead of removing them, so the list keeps its rows and
    // current item. Row 0 of the category box means all materials and is passed on as an empty
    // category. The search text and the category are tested together, and the number of matches
    // goes into the label below the list.
    const auto filter = [this, weak, search, category, presets, count] {
        const auto held = weak.lock();
        if (!held)
            return;
        const QString wanted = category->currentIndex() == 0 ? QString() : category->currentText();
        int shown = 0;
        for (int row = 0; row < presets->count(); ++row) {
            QListWidgetItem* item = presets->item(row);
            const bool match = materialMatchesSearch(held->library[item->data(Qt::UserRole).toInt()], search->text(), wanted);
            item->setHidden(!match);
            shown += match ? 1 : 0;
        }
        count->setText(shown > 0 ? bilingual("%1 款材質", "%1 materials").arg(shown)
                                 : bilingual("找不到材質；試其他關鍵字。", "No materials match. Try another keyword."));
    };
    connect(search, &QLineEdit::textChanged, dock, filter);
    connect(category, &QComboBox::currentIndexChanged, dock, filter);
    // Run once by hand, since no signal has fired yet and the count label would stay empty.
    filter();

    // ---- reload and live application ----
    e.applyLive = [this, weak] {
        // Does nothing while a mode switch is filling the controls. Otherwise `current` becomes
        // the paint material in both modes, and the selected surfaces receive it only in editing
        // mode.
        const auto held = weak.lock();
        if (!held || held->syncing)
            return;
        viewport->setCurrentRenderMaterial(held->current, held->textures);
        if (held->editingSelection)
            viewport->applyRenderMaterial(held->current, held->textures, viewport->selection.items);
    };
    e.syncControls = [weak] {
        const auto held = weak.lock();
        if (!held)
            return;
        MaterialEditor& s = *held;
        const RenderMaterial m = s.current;
        {
            // Unblocked, the first setChecked or setText could trigger takeControls, which would
            // read the half-filled widgets back into `current`. The spin boxes are silenced one by
            // one by setSpinValueSilently. The blockers end with this scope, before applyLive
            // runs.
            const QSignalBlocker a(s.name), b(s.mirrored), c(s.surface), d(s.normalFlipY), f(s.glossMap), g(s.roughChannel);
            s.normalFlipY->setChecked(m.normalFlipY);
            s.glossMap->setChecked(m.roughnessIsGloss);
            s.roughChannel->setCurrentIndex(m.roughnessChannel);
            s.surface->setCurrentIndex(materialSurfaceChoice(m));
            s.name->setText(m.name);
            s.tint->setText(m.tint.name());
            // Dark text on light tints and white text on dark ones keeps the colour name readable:
            // lightness 200 gives black, 128 gives white.
            s.tint->setStyleSheet(QStringLiteral("background:") + m.tint.name() + QStringLiteral(";color:")
                + (m.tint.lightness() > 128 ? QStringLiteral("black") : QStringLiteral("white")));
            const QJsonObject values = renderMaterialToJson(m);
            for (const auto& [key, box] : s.spinBoxes)
                setSpinValueSilently(box, values.value(key).toDouble());
            s.mirrored->setChecked(m.mirrored);
            for (const auto& [key, label] : s.mapLabels) {
                // mapReference takes a material it may change, and `m` is const, so the label is
                // read from a throwaway copy.
                RenderMaterial copy = m;
                label->setText(materialMapLabel(mapReference(copy, key)));
            }
            const QImage albedo = loadMaterialTexture(m.albedo, s.textures, 96);
            const QImage normal = m.category == waterCategory ? loadMaterialTexture(m.normal, s.textures, 96) : QImage();
            s.swatch->setPixmap(QPixmap::fromImage(materialSwatch(albedo, m, normal))
                                    .scaled(s.swatch->size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
        }
        s.applyLive();
    };

    // ---- the hooks the main window keeps ----
    materialLibraryMode = [this, editor, search, category, presets, count](bool requested) {
        MaterialEditor& s = *editor;
        const std::optional<RenderMaterial> shared = viewport->selectionRenderMaterial();
        s.editingSelection = requested && shared.has_value();
        viewport->paintState->materialEditing = s.editingSelection;
        viewport->update();
        {
            // The check box's toggled handler calls this function, so setting it unblocked would
            // enter it again. Setting it here also unticks the box when the user asked for editing
            // but the selection has no shared material.
            const QSignalBlocker quiet(s.editSelected);
            s.editSelected->setChecked(s.editingSelection);
        }
        for (QWidget* w : std::initializer_list<QWidget*>{search, category, presets, count})
            w->setVisible(!s.editingSelection);
        s.editingTarget->setText(s.editingSelection
                ? bilingual("正在修改所選表面；更改會即時生效。", "Editing selected surfaces; changes apply immediately.")
                : bilingual("填色模式：揀材質後點面；亦可按「套用所選」一次上料。",
                      "Choose a material, then click a face or use Apply to selection."));
        // Loading the controls ends in applyLive. With the flag set that call returns at once, so
        // merely switching the mode neither writes to the selected surfaces nor changes the paint
        // material.
        s.syncing = true;
        const ViewportPaintState& paintState = *viewport->paintState;
        // The material comes from one of three places: the selection when editing, the current
        // paint material when painting with one, or else a default material made from the plain
        // paint colour and named after it, for example "#c0c0c0".
        if (s.editingSelection) {
            s.current = *shared;
        } else if (paintState.materialPaintMode && paintState.currentRenderMaterial) {
            s.current = *paintState.currentRenderMaterial;
        } else {
            s.current = RenderMaterial{};
            s.current.name = paintState.paintColor.name();
            s.current.tint = paintState.paintColor;
        }
        s.recommended = s.current;
        // The texture store has to match the source of the material, as its map references are
        // looked up there: the document's textures for a selection, the paint state's for
        // painting.
        s.textures = s.editingSelection ? document.data().renderTextures : paintState.currentRenderTextures;
        // A texture that no longer loads leaves the controls as far as they got.
        try {
            s.syncControls();
        } catch (const std::exception&) {
        } catch (const Standard_Failure&) {
        }
        // Reached after a caught failure too; left set, the flag would block later live edits.
        s.syncing = false;
    };
    // Follows outside changes to the selection, in editing mode only. When the shared material
    // still equals `current`, as after a live edit, nothing is reloaded and the recommended values
    // survive. When the selection no longer shares a material, the call with true finds none and
    // drops the dock back to painting mode.
    materialLibraryRefresh = [this, editor] {
        if (!editor->editingSelection)
            return;
        const std::optional<RenderMaterial> shared = viewport->selectionRenderMaterial();
        if (!shared || !(*shared == editor->current))
            materialLibraryMode(true);
    };

    // ---- handlers ----
    // A failing step is shown in the dock's warning box; what it changed before stays.
    const auto guarded = [this](const std::function<void()>& step) {
        try {
            step();
        } catch (const std::exception& error) {
            showMessage(this, QMessageBox::Warning, bilingual("未能套用材質", "Material operation failed"),
                QString::fromUtf8(error.what()));
        } catch (const Standard_Failure& failure) {
            showMessage(this, QMessageBox::Warning, bilingual("未能套用材質", "Material operation failed"), failureText(failure));
        }
    };
    // Used for the name, the spin boxes and the mirrored box: a value that fails is dropped
    // without a message box interrupting the editing. `current` keeps its last good state if
    // reading the controls throws.
    const auto quietly = [](const std::function<void()>& step) {
        try {
            step();
        } catch (const std::exception&) {
        } catch (const Standard_Failure&) {
        }
    };
    // Focus moves to the viewport last, so that key presses go to the paint tool and not to the
    // preset list.
    const auto startPainting = [this, dock] {
        activateTool(25);
        dock->raise();
        viewport->setFocus();
    };
    // The handlers hold the editor; its own functions hold it weakly.
    const auto fromControls = [editor] { return materialFromControls(*editor); };
    const auto takeControls = [editor, fromControls] {
        editor->current = fromControls();
        editor->applyLive();
    };

    connect(eyedropper, &QPushButton::clicked, dock, [this, dock] {
        activateTool(25);
        dock->raise();
        viewport->startEyedropper(false);
    });
    // Works in both modes and leaves `current` alone. The selection is handled first, so if that
    // throws, the paint material stays what it was.
    connect(apply, &QPushButton::clicked, dock, [this, editor, guarded, fromControls] {
        guarded([&] {
            const RenderMaterial m = fromControls();
            viewport->applyRenderMaterial(m, editor->textures, viewport->selection.items);
            viewport->setCurrentRenderMaterial(m, editor->textures);
        });
    });
    connect(paint, &QPushButton::clicked, dock, [this, editor, guarded, fromControls, startPainting] {
        guarded([&] {
            viewport->setCurrentRenderMaterial(fromControls(), editor->textures);
            startPainting();
        });
    });
    // The textures are taken from the document along with the material, since its map references
    // belong there. syncControls then also makes it the paint material through applyLive, and the
    // reset button returns to it.
    connect(read, &QPushButton::clicked, dock, [this, editor, guarded] {
        guarded([&] {
            const std::optional<RenderMaterial> shared = viewport->selectionRenderMaterial();
            if (!shared)
                throw std::runtime_error("所選面／物件尚未指定材質。");
            editor->current = *shared;
            editor->recommended = *shared;
            editor->textures = document.data().renderTextures;
            editor->syncControls();
        });
    });
    connect(remove, &QPushButton::clicked, dock, [this, guarded] {
        guarded([&] { viewport->clearRenderMaterial(viewport->selection.items); });
    });
    connect(save, &QPushButton::clicked, dock, [this, editor, guarded, fromControls] {
        guarded([&] {
            // Reading the controls first means an invalid material is reported before the user is
            // asked for a file name.
            const RenderMaterial m = fromControls();
            const QString folder = materialFolder();
            // The folder is created before the dialog opens so that the suggested path exists on
            // first use.
            QDir().mkpath(folder);
            const QString chosen = askSaveFilePath(this, bilingual("儲存材質", "Save material"),
                QStringLiteral("varno Material (*.varmat)"), QStringLiteral("varmat"),
                folder + QStringLiteral("/Custom.varmat"));
            if (chosen.isEmpty())
                return;
            saveMaterialFile(chosen, m, editor->textures);
        });
    });
    connect(load, &QPushButton::clicked, dock, [this, editor, guarded] {
        guarded([&] {
            const QString chosen = askOpenFileNameIn(this, bilingual("載入材質", "Load material"),
                QStringLiteral("varno Material (*.varmat)"), materialFolder());
            if (chosen.isEmpty())
                return;
            // The file is read completely before the editor changes, so a file that fails to load
            // leaves the current material and its textures in place.
            const MaterialFile file = loadMaterialFile(chosen);
            editor->textures = file.textures;
            editor->current = file.material;
            editor->recommended = file.material;
            editor->syncControls();
        });
    });
    // `recommended` is replaced by choosing a preset, loading a file, reading a selection and
    // switching modes, so reset returns to the latest of these. In editing mode the restored
    // values also reach the selected surfaces.
    connect(reset, &QPushButton::clicked, dock, [editor, guarded] {
        guarded([&] {
            editor->current = editor->recommended;
            editor->syncControls();
        });
    });
    connect(e.tint, &QPushButton::clicked, dock, [this, editor, guarded, fromControls] {
        guarded([&] {
            // Takes the other controls' values along with the new tint, so edits not yet in
            // `current` are not lost when the controls are refilled. An invalid colour means the
            // colour dialog was cancelled.
            RenderMaterial m = fromControls();
            const QColor chosen = askColour(this, m.tint, QString());
            if (!chosen.isValid())
                return;
            m.tint = chosen;
            editor->current = m;
            editor->syncControls();
        });
    });
    // `activated` fires only for a user's choice, not when code sets the index. By then the box
    // already shows the new choice, so fromControls has adjusted category, mirror and transmission
    // before materialWithSurfaceChoice gets the material.
    connect(e.surface, &QComboBox::activated, dock, [editor, guarded, fromControls](int choice) {
        guarded([&] {
            editor->current = materialWithSurfaceChoice(fromControls(), choice, editor->library);
            editor->syncControls();
        });
    });
    connect(e.name, &QLineEdit::editingFinished, dock, [quietly, takeControls] { quietly(takeControls); });
    for (const auto& [key, box] : e.spinBoxes)
        connect(box, &QDoubleSpinBox::valueChanged, dock, [quietly, takeControls] { quietly(takeControls); });
    connect(e.mirrored, &QCheckBox::toggled, dock, [quietly, takeControls] { quietly(takeControls); });
    // Unlike the mirrored box, a failure from these two is shown to the user.
    for (QCheckBox* check : {e.normalFlipY, e.glossMap})
        connect(check, &QCheckBox::toggled, dock, [guarded, takeControls] { guarded(takeControls); });
    connect(e.roughChannel, &QComboBox::activated, dock, [guarded, takeControls] { guarded(takeControls); });
    for (const auto& entry : mapButtons) {
        // A named copy: structured bindings cannot be captured by every compiler.
        const auto key = entry.first;
        const auto& pair = entry.second;
        QPushButton* import = pair.first;
        connect(import, &QPushButton::clicked, dock, [this, editor, guarded, key, import] {
            guarded([&] {
                const QString path = askOpenFileName(this, import->text(),
                    QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.tif *.tiff)"));
                if (path.isEmpty())
                    return;
                // The image goes into the editor's own texture store and the returned id becomes
                // the reference, so the store and the material must be passed on together, as
                // applyLive does.
                const QString id = importTextureFile(path, editor->textures);
                mapReference(editor->current, key) = id;
                editor->syncControls();
            });
        });
        connect(pair.second, &QPushButton::clicked, dock, [editor, guarded, key] {
            guarded([&] {
                // Only the reference is emptied; the image itself is left in the editor's texture
                // store.
                mapReference(editor->current, key).clear();
                editor->syncControls();
            });
        });
    }
    connect(advancedToggle, &QToolButton::toggled, dock, [advanced, advancedToggle](bool on) {
        advanced->setVisible(on);
        advancedToggle->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
    });
    connect(e.editSelected, &QCheckBox::toggled, dock, [this](bool on) { materialLibraryMode(on); });
    // The window's teardown hides the dock after the view may be gone.
    const QPointer<Viewport> view = viewport;
    connect(dock, &QDockWidget::visibilityChanged, dock, [view, editor](bool visible) {
        if (!view)
            return;
        // Hiding the dock switches the viewport's editing flag off but leaves `editingSelection`
        // as it is, so showing the dock again restores the flag. Qt also sends this signal when
        // the dock is covered by or revealed from a tab.
        view->paintState->materialEditing = visible && editor->editingSelection;
        view->update();
    });
    // Fires when the current item changes, so clicking the preset that is already current does
    // nothing here. The item can be null when the list loses its current row. In painting mode a
    // choice goes straight on to the paint tool, even if guarded has shown no message and the
    // mouse is still over the dock.
    connect(presets, &QListWidget::currentItemChanged, dock,
        [editor, guarded, startPainting](QListWidgetItem* item, QListWidgetItem*) {
            if (!item)
                return;
            guarded([&] {
                editor->current = editor->library[item->data(Qt::UserRole).toInt()];
                editor->recommended = editor->current;
                editor->syncControls();
                if (!editor->editingSelection)
                    startPainting();
            });
        });

    // Comes after the hooks and connections are in place, because it fills the controls for the
    // first time. It also precedes show(), so that the visibility handler finds `editingSelection`
    // already decided.
    materialLibraryMode(editSelected);
    addBesideProperties(dock);
    dock->show();
    dock->raise();
}

} // namespace ruvo
