// The outliner and properties docks: built once, filled from the model by the
// refresh, and written back only through guarded undo steps.
#include "app/shell/main_window.h"
#include "app/dialogs/shell_dialogs.h"

#include "geometry/exact/entity_shape.h"
#include "model/document/visibility.h"
#include "model/records/entity_compare.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_display_state.h"
#include "viewport/widget/viewport_paint_state.h"
#include "viewport/widget/viewport_selection_state.h"

#include <TopAbs_ShapeEnum.hxx>
#include <TopExp_Explorer.hxx>

#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <stdexcept>

namespace ruvo {

namespace {

// Setting a field lays its text out again; one that already shows the value
// (and no half-typed text) is left alone.
void showValue(QDoubleSpinBox* box, double value)
{
    // The text is compared as well because value() can still be the old number while the user
    // types. A value with more decimals than the box keeps never compares equal and is simply set
    // again.
    if (box->value() != value || box->cleanText() != box->textFromValue(box->value()))
        box->setValue(value);
}

void showText(QLineEdit* edit, const QString& text)
{
    // setText moves the cursor to the end and clears the field's undo history, so an unchanged
    // name must not be set on each refresh.
    if (edit->text() != text)
        edit->setText(text);
}

QString number(double value)
{
    // Six significant digits, not six decimals: 1234.5678 gives 1234.57, and 1234567 gives
    // 1.23457e+06.
    return QString::number(value, 'g', 6);
}

} // namespace

// The viewport must exist before this runs, since createPaintControls reads its display state and
// installs callbacks on it. The widgets made here are kept in members that updateProperties fills
// and applyProperties reads back.
void MainWindow::createProperties()
{
    // Outliner.
    auto* outlinerDock = new QDockWidget(bilingual("物件管理", "Outliner"), this);
    outlinerDock->setObjectName(QStringLiteral("outlinerDock"));
    outlinerDock->setMinimumWidth(300);
    outlinerTree = new QTreeWidget;
    outlinerTree->setObjectName(QStringLiteral("outliner"));
    outlinerTree->setColumnCount(2);
    outlinerTree->setHeaderLabels({QStringLiteral("Model / 物件"), QString::fromUtf8("顯示")});
    outlinerTree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    outlinerTree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // Tree headers stretch their last section by default, which would override the fit-to-contents
    // mode of the eye column.
    outlinerTree->header()->setStretchLastSection(false);
    outlinerTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    outlinerDock->setWidget(outlinerTree);
    addDockWidget(Qt::RightDockWidgetArea, outlinerDock);
    // This signal also fires when code changes the selection, as syncOutlinerSelection does;
    // selectFromOutliner tells the two apart by the refreshing flag.
    connect(outlinerTree, &QTreeWidget::itemSelectionChanged, this, [this] { selectFromOutliner(); });
    connect(outlinerTree, &QTreeWidget::itemClicked, this,
        [this](QTreeWidgetItem* item, int column) { toggleOutlinerVisibility(item, column); });

    // Properties.
    auto* propertiesDock = new QDockWidget(bilingual("物件屬性 · mm", "Entity properties · mm"), this);
    // addBesideProperties finds the dock by this exact name, and Qt's saveState and restoreState
    // match docks by object name too.
    propertiesDock->setObjectName(QStringLiteral("propertiesDock"));
    propertiesDock->setMinimumWidth(300);
    auto* inner = new QWidget;
    auto* innerLayout = new QVBoxLayout(inner);
    propertiesForm = new QFormLayout;
    innerLayout->addLayout(propertiesForm);

    nameEdit = new QLineEdit;
    nameEdit->setObjectName(QStringLiteral("entityName"));
    propertiesForm->addRow(bilingual("名稱", "Name"), nameEdit);

    // The second string of each pair is at once the object name, the key in propertyFields and
    // part of the row label. updateProperties and applyProperties look boxes up by the same
    // strings with operator[], where a misspelt key would insert a null pointer instead of
    // reporting an error, so change them together.
    const std::pair<const char*, const char*> numericRows[] = {
        {"闊 / X", "Width"}, {"深 / Y", "Depth"}, {"拉伸厚度", "Height"}, {"半徑", "Radius"},
        {"位置 X", "X"}, {"位置 Y", "Y"}, {"位置 Z", "Z"},
        {"旋轉 X°", "RX"}, {"旋轉 Y°", "RY"}, {"旋轉 Z°", "RZ"},
        {"直線 ΔX", "DX"}, {"直線 ΔY", "DY"}, {"直線 ΔZ", "DZ"},
    };
    for (const auto& [chinese, key] : numericRows) {
        auto* box = new QDoubleSpinBox;
        box->setObjectName(QString::fromLatin1(key));
        box->setRange(-10000000.0, 10000000.0);
        box->setDecimals(6);
        box->setSingleStep(1.0);
        // Typed digits do not reach value() until Enter is pressed or the box loses focus. That is
        // why showValue has to look at the text as well as the number.
        box->setKeyboardTracking(false);
        propertyFields[QString::fromLatin1(key)] = box;
        propertiesForm->addRow(bilingual(chinese, key), box);
    }

    panelMaterialEdit = new QLineEdit;
    panelMaterialEdit->setObjectName(QStringLiteral("panelMaterial"));
    propertiesForm->addRow(bilingual("板材", "Panel material"), panelMaterialEdit);
    panelRoleEdit = new QLineEdit;
    panelRoleEdit->setObjectName(QStringLiteral("panelRole"));
    propertiesForm->addRow(bilingual("板件類型", "Panel role"), panelRoleEdit);
    grainCombo = new QComboBox;
    // These texts are data, not just captions: applyProperties stores the current one in the panel
    // and updateProperties selects by it. Rewording or translating an entry changes what is
    // written to entities. The phase list below works the same way.
    grainCombo->addItems({QStringLiteral("Along X"), QStringLiteral("Along Y"), QStringLiteral("None")});
    propertiesForm->addRow(bilingual("木紋", "Grain"), grainCombo);
    phaseCombo = new QComboBox;
    phaseCombo->setObjectName(QStringLiteral("constructionPhase"));
    phaseCombo->addItems({QStringLiteral("Existing"), QStringLiteral("Demolition"), QStringLiteral("New Construction"),
        QStringLiteral("Temporary"), QStringLiteral("Hidden / Reference")});
    propertiesForm->addRow(bilingual("施工階段", "Phase"), phaseCombo);
    for (int band = 0; band < 4; ++band) {
        auto* box = new QDoubleSpinBox;
        // The key counts from 0 to match the index in edgeBands, while the label counts from 1:
        // Band0 is shown as Band 1.
        const QString key = QStringLiteral("Band%1").arg(band);
        box->setObjectName(key);
        box->setRange(0.0, 100.0);
        box->setDecimals(3);
        propertyFields[key] = box;
        propertiesForm->addRow(QStringLiteral("封邊 / Band %1 mm").arg(band + 1), box);
    }

    auto* apply = new QPushButton(bilingual("套用尺寸與位置", "Apply dimensions and transform"));
    apply->setObjectName(QStringLiteral("applyProperties"));
    innerLayout->addWidget(apply);
    connect(apply, &QPushButton::clicked, this, [this] { runGuarded([this] { applyProperties(); }); });
    visibleCheck = new QCheckBox(bilingual("顯示物件", "Visible"));
    lockedCheck = new QCheckBox(bilingual("鎖定物件", "Locked"));
    innerLayout->addWidget(visibleCheck);
    innerLayout->addWidget(lockedCheck);
    // toggled fires for setChecked in code as well as for a user's click, so both setters return
    // early while updateProperties is filling the form.
    connect(visibleCheck, &QCheckBox::toggled, this, [this](bool checked) { setSelectedVisible(checked); });
    connect(lockedCheck, &QCheckBox::toggled, this, [this](bool checked) { setSelectedLocked(checked); });

    entityInfoLabel = new QLabel;
    entityInfoLabel->setObjectName(QStringLiteral("entityInfo"));
    entityInfoLabel->setWordWrap(true);
    entityInfoLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Inserted at index 0, so the summary stands above the form although it is created last.
    innerLayout->insertWidget(0, entityInfoLabel);
    innerLayout->addStretch();

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setWidget(inner);
    auto* container = new QWidget;
    auto* containerLayout = new QVBoxLayout(container);
    containerLayout->setContentsMargins(4, 4, 4, 4);
    // The paint controls sit outside the scroll area and stay in place while the property rows
    // scroll. The stretch factors 0 and 1 give spare height to the rows.
    containerLayout->addWidget(createPaintControls(), 0);
    containerLayout->addWidget(scroll, 1);
    propertiesDock->setWidget(container);
    addDockWidget(Qt::RightDockWidgetArea, propertiesDock);

    // Qt scales these sizes to the space available, so they act as proportions: 200 to 520 gives
    // the outliner about 28 percent of the shared height.
    resizeDocks({outlinerDock, propertiesDock}, {200, 520}, Qt::Vertical);
    resizeDocks({propertiesDock}, {320}, Qt::Horizontal);

    QMenu* windowMenu = menuBar()->addMenu(bilingual("視窗", "Window"));
    // The docks' own toggle actions follow their state, so a dock closed by its title bar shows as
    // unchecked here and can be reopened.
    windowMenu->addAction(outlinerDock->toggleViewAction());
    windowMenu->addAction(propertiesDock->toggleViewAction());
}

void MainWindow::addBesideProperties(QDockWidget* dock)
{
    addDockWidget(Qt::RightDockWidgetArea, dock);
    // Tabs the new dock with the properties only while those are docked on the right. If they are
    // floating, on another side or not yet created, the dock keeps the place it was just given in
    // the right area.
    if (auto* properties = findChild<QDockWidget*>(QStringLiteral("propertiesDock"));
        properties && !properties->isFloating() && dockWidgetArea(properties) == Qt::RightDockWidgetArea)
        tabifyDockWidget(properties, dock);
}

// Returns a widget without a parent; createProperties puts it in a layout, and that gives it its
// owner.
QWidget* MainWindow::createPaintControls()
{
    auto* group = new QWidget;
    group->setObjectName(QStringLiteral("paintControls"));
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(4, 4, 4, 4);

    auto* mode = paintModeCombo = new QComboBox;
    mode->setObjectName(QStringLiteral("paintMode"));
    mode->addItem(bilingual("油漆桶 · 顏色", "Paint bucket · Colour"));
    mode->addItem(bilingual("油漆桶 · 材質", "Paint bucket · Material"));
    layout->addWidget(mode);
    auto* library = paintLibraryButton
        = new QPushButton(bilingual("選材質／修改參數…", "Choose material / edit parameters…"));
    library->setObjectName(QStringLiteral("paintMaterialLibrary"));
    layout->addWidget(library);
    auto* appearance = paintAppearanceLabel = new QLabel;
    appearance->setObjectName(QStringLiteral("paintSelectionAppearance"));
    appearance->setWordWrap(true);
    layout->addWidget(appearance);
    auto* selectedColour = paintSelectedColourButton
        = new QPushButton(bilingual("修改所選面的顏色／染色…", "Edit selected colour / tint…"));
    selectedColour->setObjectName(QStringLiteral("paintSelectedColor"));
    layout->addWidget(selectedColour);
    auto* selectedMaterial = paintSelectedMaterialButton
        = new QPushButton(bilingual("修改所選面的材質參數…", "Edit selected material parameters…"));
    selectedMaterial->setObjectName(QStringLiteral("paintSelectedMaterial"));
    layout->addWidget(selectedMaterial);
    auto* preview = new QCheckBox(bilingual("建模時預覽材質", "Preview materials while modeling"));
    preview->setObjectName(QStringLiteral("paintMaterialPreview"));
    // Set before toggled is connected below, so showing the initial state does not call
    // setMaterialPreview.
    preview->setChecked(viewport->displayState->materialPreview);
    layout->addWidget(preview);

    auto* droppers = new QHBoxLayout;
    auto* eyedropper = new QPushButton(bilingual("吸色管", "Eyedropper"));
    eyedropper->setObjectName(QStringLiteral("paintEyedropper"));
    auto* colourDropper = new QPushButton(bilingual("只吸顏色", "Colour only"));
    colourDropper->setObjectName(QStringLiteral("paintColourEyedropper"));
    droppers->addWidget(eyedropper);
    droppers->addWidget(colourDropper);
    layout->addLayout(droppers);

    paintColorButton = new QPushButton;
    paintColorButton->setObjectName(QStringLiteral("paintColor"));
    paintColorButton->setToolTip(bilingual("選擇油漆桶持續使用的顏色；只改顏色，不會立即修改模型。",
        "Choose the active paint colour without changing the model."));
    layout->addWidget(paintColorButton);

    auto* fillRow = new QHBoxLayout;
    auto* continuous = new QPushButton(bilingual("連續點面上色 B", "Paint faces B"));
    continuous->setObjectName(QStringLiteral("paintContinuous"));
    paintFacesButton = new QPushButton;
    paintFacesButton->setObjectName(QStringLiteral("paintFaces"));
    fillRow->addWidget(continuous);
    fillRow->addWidget(paintFacesButton);
    layout->addLayout(fillRow);
    auto* help = new QLabel(bilingual("揀顏色／材質 → 點面填色。有選取時一次填滿所選面／物件；Space 返回選取。",
        "Choose colour/material → click to fill. A selection fills together; Space to select."));
    help->setWordWrap(true);
    layout->addWidget(help);

    // Shared by the library button and the Material entry of the mode list, so both switch the
    // viewport to material painting before the library opens. The selected-material button does
    // not use it: it leaves the paint mode alone and passes true instead.
    const auto chooseMaterial = [this] {
        runGuarded([this] {
            viewport->setMaterialPaintMode(true);
            showMaterialLibrary(false);
        });
    };
    connect(library, &QPushButton::clicked, this, chooseMaterial);
    connect(selectedMaterial, &QPushButton::clicked, this, [this] { runGuarded([this] { showMaterialLibrary(true); }); });
    // activated reports user choices only, so code that sets the combo does not come back through
    // here. It also fires when the current entry is picked again, which lets the user reopen the
    // library by choosing Material twice. Index 1 is the second item added above.
    connect(mode, &QComboBox::activated, this, [this, chooseMaterial](int index) {
        if (index == 1)
            chooseMaterial();
        else
            runGuarded([this] { viewport->setMaterialPaintMode(false); });
    });
    connect(selectedColour, &QPushButton::clicked, this, [this] { editSelectedColour(); });
    connect(preview, &QCheckBox::toggled, this, [this](bool on) { viewport->setMaterialPreview(on, true); });
    // The common start for the continuous painting button and both droppers. The droppers call it
    // first and startEyedropper afterwards, so the viewport is already in front with the tool set
    // when sampling begins.
    const auto startPainting = [this] {
        bringViewportForward();
        viewport->setTool(25);
        showToolHint(false);
    };
    connect(eyedropper, &QPushButton::clicked, this, [this, startPainting] {
        startPainting();
        viewport->startEyedropper(false);
    });
    connect(colourDropper, &QPushButton::clicked, this, [this, startPainting] {
        startPainting();
        viewport->startEyedropper(true);
    });
    connect(paintColorButton, &QPushButton::clicked, this, [this] { choosePaintColour(); });
    connect(continuous, &QPushButton::clicked, this, startPainting);
    connect(paintFacesButton, &QPushButton::clicked, this, [this] {
        runGuarded([this] { viewport->paintFaces(viewport->selection.items); });
        // Hands the keyboard back to the viewport. With focus left on the button, Space would
        // press it again instead of returning to selection as the help text says.
        viewport->setFocus();
    });
    // Both callbacks capture this, so the viewport must not call them after the window is gone.
    viewport->paintStateCallback = [this] { updatePaintControls(); };
    viewport->paintSampleCallback = [this](const QColor&, const QString&) {
        // The hook may be empty, so it is tested before the call. The sampled colour and text are
        // ignored; the sample itself is what sets the library's mode to false.
        if (materialLibraryMode)
            materialLibraryMode(false);
    };
    return group;
}

void MainWindow::choosePaintColour()
{
    const QColor chosen = askColour(this, viewport->paintState->paintColor, bilingual("油漆顏色", "Paint colour"));
    // An invalid colour means no choice was made, and the current paint colour then stays. Focus
    // returns to the viewport in either case.
    if (chosen.isValid()) {
        viewport->setPaintColor(chosen);
        updatePaintControls();
    }
    viewport->setFocus();
}

void MainWindow::editSelectedColour()
{
    const SelectionMaterial summary = viewport->selectionMaterial();
    // The summary's colour is the first face's; it is common only when nothing is mixed.
    const QColor start = !summary.mixed && summary.colour.isValid() ? summary.colour : viewport->paintState->paintColor;
    const QColor chosen = askColour(this, start, bilingual("修改所選顏色／染色", "Edit selected colour / tint"));
    if (!chosen.isValid())
        return;
    // summary is captured by reference, so this relies on runGuarded calling the function before
    // it returns.
    runGuarded([this, &summary, chosen] {
        if (summary.material) {
            // A shared material keeps everything but its tint.
            RenderMaterial tinted = *summary.material;
            tinted.tint = chosen;
            // Copied before the material is applied, so both calls below receive the same textures
            // even if applying it changes the document.
            const QMap<QString, QByteArray> textures = document.data().renderTextures;
            viewport->applyRenderMaterial(tinted, textures, viewport->selection.items);
            viewport->setCurrentRenderMaterial(tinted, textures);
        } else {
            // Without a material there is no tint to change, so the pick becomes the active paint
            // colour and then fills the selection. The order matters: paintFaces is not given the
            // colour.
            viewport->setPaintColor(chosen);
            viewport->paintFaces(viewport->selection.items);
        }
        if (materialLibraryRefresh)
            materialLibraryRefresh();
    });
}

void MainWindow::updateProperties()
{
    // No name field means createProperties has not run yet, and the other widgets used below do
    // not exist either.
    if (!nameEdit)
        return;
    updatePaintControls();
    // Held until the end of the function. Ticking the boxes and syncing the outliner emit the same
    // signals as a user's click, and without the flag a mere refresh would write visibility or
    // lock steps and change the viewport's selection.
    refreshing = true;
    const QString id = viewport->selectedId();
    // entity is null when the id is empty or no longer found. The form is then disabled and
    // zeroed, and the summary describes a selected light or asks for a selection.
    const Entity* entity = id.isEmpty() ? nullptr : viewport->renderers.entityChanges.find(document, id);
    const bool locked = entity && entity->locked;
    nameEdit->setEnabled(entity && !locked);
    showText(nameEdit, entity ? entity->name : QString());

    // A single picked part, such as a face, is enough to disable the number boxes, while name and
    // phase stay editable. applyProperties repeats this test, so the two must agree. An empty
    // selection leaves it true, but the null entity disables the boxes anyway.
    bool wholeObjects = true;
    for (const SelectionItem& item : viewport->selection.items)
        wholeObjects = wholeObjects && item.kind == 0;
    for (auto& [key, box] : propertyFields)
        box->setEnabled(entity && !locked && wholeObjects);
    // Collects the final number for each box and writes them once near the end. Zeroing the boxes
    // directly and filling them afterwards would lay out each text twice, even where 600 is
    // replaced by 600.
    std::map<QDoubleSpinBox*, double> shown;
    for (const auto& [key, box] : propertyFields)
        shown[box] = 0.0;
    // These two ignore the lock on purpose of use: with lockedCheck disabled, a locked entity
    // could not be unlocked from here.
    visibleCheck->setEnabled(entity != nullptr);
    lockedCheck->setEnabled(entity != nullptr);

    const auto setRowVisible = [this](QWidget* field, bool visible) { propertiesForm->setRowVisible(field, visible); };
    const PanelMetadata* panel = nullptr;
    QString info;
    if (entity) {
        visibleCheck->setChecked(entity->visible);
        lockedCheck->setChecked(entity->locked);
        const std::pair<const char*, double> values[] = {
            {"Width", entity->width}, {"Depth", entity->depth}, {"Height", entity->height},
            {"Radius", entity->radius}, {"X", entity->position.x}, {"Y", entity->position.y},
            {"Z", entity->position.z}, {"RX", entity->rotation.x}, {"RY", entity->rotation.y},
            {"RZ", entity->rotation.z}, {"DX", entity->end.x}, {"DY", entity->end.y}, {"DZ", entity->end.z},
        };
        for (const auto& [key, value] : values)
            shown[propertyFields[QString::fromLatin1(key)]] = value;
        // Shows just the sizes the kind uses: a rectangle has Width, Depth and Height, a circle
        // Radius and Height, a line DX to DZ, and a brep none of them. Position and rotation rows
        // are not touched. Hidden boxes are still filled, because applyProperties reads them too
        // and would otherwise overwrite the entity with stale numbers.
        const bool rectangle = entity->kind == EntityKind::Rectangle;
        const bool circle = entity->kind == EntityKind::Circle;
        const bool line = entity->kind == EntityKind::Line;
        setRowVisible(propertyFields["Width"], rectangle);
        setRowVisible(propertyFields["Depth"], rectangle);
        setRowVisible(propertyFields["Radius"], circle);
        setRowVisible(propertyFields["Height"], rectangle || circle);
        for (const char* key : {"DX", "DY", "DZ"})
            setRowVisible(propertyFields[QString::fromLatin1(key)], line);
        info = viewport->selectionInfo();
        if (entity->panel)
            panel = &*entity->panel;
    } else {
        visibleCheck->setChecked(false);
        lockedCheck->setChecked(false);
        const auto light = viewport->renderLight(viewport->selectionState->selectedLightId);
        if (light) {
            const auto number = [](double v) { return QString::number(v, 'g', 6); };
            info = bilingual("選取類型：燈光\n", "Selection Type: Light\n") + light->name
                + QStringLiteral("\nX %1 · Y %2 · Z %3 mm")
                      .arg(number(light->position.x), number(light->position.y), number(light->position.z));
        } else {
            info = bilingual("請選取物件。所有尺寸以毫米儲存。", "Select an entity. All dimensions are stored in mm.");
        }
    }

    for (QWidget* field : std::initializer_list<QWidget*>{panelMaterialEdit, panelRoleEdit, grainCombo}) {
        setRowVisible(field, panel != nullptr);
        field->setEnabled(panel && !locked);
    }
    phaseCombo->setEnabled(entity && !locked);
    phaseCombo->setCurrentText(entity ? entity->phase : QStringLiteral("New Construction"));
    for (int band = 0; band < 4; ++band) {
        QDoubleSpinBox* box = propertyFields[QStringLiteral("Band%1").arg(band)];
        setRowVisible(box, panel != nullptr);
        // For an entity that is not a panel the bands stay at the 0 set above. That zero does not
        // reach the model, since applyProperties writes bands only where panel data exists.
        if (panel)
            shown[box] = panel->edgeBands[std::size_t(band)];
    }
    for (const auto& [box, value] : shown)
        showValue(box, value);
    if (panel) {
        showText(panelMaterialEdit, panel->material);
        showText(panelRoleEdit, panel->role);
        grainCombo->setCurrentText(panel->grain);
        // panel is set only inside the entity branch, so entity cannot be null here.
        const Vec3 cut = panelCutSize(*entity);
        info += QStringLiteral("\n開料 / Cut: %1 × %2 × %3 mm").arg(number(cut.x), number(cut.y), number(cut.z));
    }
    entityInfoLabel->setText(info);
    // Also with none or several selected: rows of a cleared selection stop showing as picked.
    syncOutlinerSelection();
    refreshing = false;
}

// Reads the whole form into locals first, then writes them in one edit, so the entity gets a
// single consistent snapshot and one undo step. Hidden fields are included, which is why
// updateProperties must have filled them for the same selection.
void MainWindow::applyProperties()
{
    const QString id = viewport->selectedId();
    bool wholeObjects = true;
    for (const SelectionItem& item : viewport->selection.items)
        wholeObjects = wholeObjects && item.kind == 0;
    const auto field = [this](const char* key) { return propertyFields[QString::fromLatin1(key)]->value(); };
    const QString name = nameEdit->text();
    const QString phase = phaseCombo->currentText();
    const QString material = panelMaterialEdit->text();
    const QString role = panelRoleEdit->text();
    const QString grain = grainCombo->currentText();
    std::array<double, 4> bands{};
    for (int band = 0; band < 4; ++band)
        bands[std::size_t(band)] = propertyFields[QStringLiteral("Band%1").arg(band)]->value();
    const double width = field("Width"), depth = field("Depth"), height = field("Height"), radius = field("Radius");
    const Vec3 position{field("X"), field("Y"), field("Z")};
    const Vec3 rotation{field("RX"), field("RY"), field("RZ")};
    const Vec3 end{field("DX"), field("DY"), field("DZ")};

    document.edit(id, [&](Entity& entity) {
        entity.name = name;
        entity.phase = phase;
        // Panel fields are written to an existing panel but never create one; makePanel does that.
        if (entity.panel) {
            entity.panel->material = material;
            entity.panel->role = role;
            entity.panel->grain = grain;
            entity.panel->edgeBands = bands;
        }
        // With a face or other part picked, the name, phase and panel data above are kept and
        // sizes and placement are left alone. This return leaves just the lambda, so the refresh
        // below still runs.
        if (!wholeObjects)
            return;
        entity.width = width;
        entity.depth = depth;
        entity.height = height;
        entity.radius = radius;
        entity.position = position;
        entity.rotation = rotation;
        entity.end = end;
    }, QStringLiteral("Properties"));
    refresh();
}

void MainWindow::makePanel()
{
    document.edit(viewport->selectedId(), [](Entity& entity) {
        const bool profile = entity.kind == EntityKind::Rectangle || entity.kind == EntityKind::Brep;
        // Checked from cheap to costly: the shape is built only for a rectangle or brep with a
        // positive height. A 600 by 400 rectangle of height 0 throws at once, while one of height
        // 18 goes on to the solid test. The throw comes before the entity is changed.
        if (!profile || entity.height <= 0.0 || !TopExp_Explorer(entityShape(entity), TopAbs_SOLID).More())
            throw std::runtime_error("Select a solid panel profile first");
        // An existing panel keeps its material, role, grain and bands, so running the command
        // again does not reset them. The layer is set either way.
        if (!entity.panel)
            entity.panel = PanelMetadata{};
        entity.layer = QStringLiteral("FURNITURE_PANEL");
    }, QStringLiteral("Furniture panel"));
    refresh();
}

void MainWindow::setSelectedVisible(bool checked)
{
    if (refreshing)
        return;
    runGuarded([this, checked] {
        const QString id = viewport->selectedId();
        // Commits on the whole project rather than one entity, because showEntities and
        // hideEntities take the ProjectData.
        document.commit(QStringLiteral("Visibility"), [&](ProjectData& project) {
            if (checked)
                showEntities(project, {id});
            else
                hideEntities(project, {id});
        });
        refresh();
    });
}

void MainWindow::setSelectedLocked(bool checked)
{
    if (refreshing)
        return;
    runGuarded([this, checked] {
        const QString id = viewport->selectedId();
        document.transact(QStringLiteral("Lock"), [&](std::vector<Entity>& entities) {
            // If the id is not found, nothing is changed. Otherwise the flag is set on this entity
            // alone; members of a group keep their own.
            if (Entity* entity = findEntity(entities, id))
                entity->locked = checked;
        });
        refresh();
    });
}

void MainWindow::selectFromOutliner()
{
    // During a refresh the rows are being changed to match the viewport. Sending them back would
    // pass on a half-updated list, and since rows carry only object ids, a picked face would
    // return as its object.
    if (refreshing)
        return;
    QList<QString> ids;
    for (const QTreeWidgetItem* item : outlinerTree->selectedItems())
        ids.append(item->data(0, Qt::UserRole).toString());
    viewport->selectObjects(ids);
}

void MainWindow::toggleOutlinerVisibility(QTreeWidgetItem* item, int column)
{
    // Column 1 holds the eye; clicks on the name only select. The toggle acts on the clicked row
    // alone, even when several rows are selected.
    if (column != 1 || refreshing || !item)
        return;
    const QString id = item->data(0, Qt::UserRole).toString();
    const Entity* entity = document.find(id);
    if (!entity)
        return;
    // The state is read at the time of the click, and the deferred step gets copies of the id and
    // this flag. It must not hold the item or the entity pointer, since either may be gone by the
    // time it runs.
    const bool wasVisible = entity->visible;
    // Deferred: the refresh rebuilds the items while the tree is still delivering this click.
    QTimer::singleShot(0, this, [this, id, wasVisible] {
        runGuarded([this, id, wasVisible] {
            document.commit(QStringLiteral("Outliner visibility"), [&](ProjectData& project) {
                if (wasVisible)
                    hideEntities(project, {id});
                else
                    showEntities(project, {id});
            });
            refresh();
        });
    });
}

} // namespace ruvo
