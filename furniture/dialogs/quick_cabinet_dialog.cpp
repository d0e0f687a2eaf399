/*
 * Lets the user shape a cabinet through form fields and shows the generated boards in a preview, a
 * table and a summary. A preset click fills the fields through applyPreset and generates once,
 * while a field edit goes through scheduleRegeneration, which marks the result invalid and waits
 * on a short timer. Both paths end in regenerate, which turns the fields into parameters, runs the
 * generator and sets resultValid only after everything succeeded. Board ids and table rows are
 * filled in step, so a click in the preview can find its row.
 */
#include "furniture/dialogs/quick_cabinet_dialog.h"

#include "furniture/dialogs/furniture_angle_preview.h"
#include "furniture/dialogs/quick_cabinet_presets.h"
#include "model/records/scene_hierarchy.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <Standard_Failure.hxx>

namespace ruvo {

namespace {

// The range is set before the value because a spin box clamps to its current range: with Qt's
// default maximum of 99.99 a width of 1800 would be cut. Keyboard tracking is off so that typing
// 1800 reports one change when editing ends, not one per digit.
QDoubleSpinBox* lengthField(const QString& name, double minimum, double maximum, double value)
{
    auto* box = new QDoubleSpinBox;
    box->setObjectName(name);
    box->setDecimals(3);
    box->setRange(minimum, maximum);
    box->setSuffix(QStringLiteral(" mm"));
    box->setSingleStep(10);
    box->setKeyboardTracking(false);
    box->setValue(value);
    return box;
}

// The range starts at 0 because several of these sizes use 0 as a choice, such as no upper
// cabinet, no trim or equal widths.
QDoubleSpinBox* structureField(const QString& name, double value)
{
    auto* box = new QDoubleSpinBox;
    box->setObjectName(name);
    box->setDecimals(3);
    box->setRange(0, 10000);
    box->setSuffix(QStringLiteral(" mm"));
    box->setKeyboardTracking(false);
    box->setValue(value);
    return box;
}

QSpinBox* countField(const QString& name, int minimum, int maximum, int value)
{
    auto* box = new QSpinBox;
    box->setObjectName(name);
    box->setRange(minimum, maximum);
    box->setKeyboardTracking(false);
    box->setValue(value);
    return box;
}

// Three fixed decimals match the precision of the length fields, so 18 reads 18.000.
QString millimetres(double value)
{
    return QString::number(value, 'f', 3);
}

} // namespace

QString QuickCabinetDialog::text(const char* englishText, const char* chinese) const
{
    return QString::fromUtf8(english ? englishText : chinese);
}

QuickCabinetDialog::QuickCabinetDialog(QWidget* parent, bool english)
    : QDialog(parent)
    , english(english)
{
    setObjectName(QStringLiteral("quickCabinetDialog"));
    setWindowTitle(text("Quick Cabinet · Demo", "砌櫃模式 · Demo"));
    resize(1050, 820);
    // Single shot, so one pause in editing gives one regeneration.
    regenerationTimer.setSingleShot(true);
    connect(&regenerationTimer, &QTimer::timeout, this, [this] { regenerate(); });

    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(text("Choose a style, set its size, place it in your model.", "揀一款，改尺寸，放落模型。"));
    heading->setStyleSheet(QStringLiteral("font-size:20px;font-weight:600;"));
    layout->addWidget(heading);

    auto* presets = new QGridLayout;
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    int slot = 0;
    // The list order is the screen order, four to a row: kind 4 has slot 3 and lands in row 0,
    // column 3, and kind 0 with slot 4 opens row 1.
    for (int presetKind : {5, 6, 7, 4, 0, 1, 2, 3}) {
        auto* button = new QToolButton;
        button->setObjectName(QStringLiteral("cabinetPreset%1").arg(presetKind));
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setText(quickCabinetPreset(presetKind, english).buttonText);
        button->setIcon(quickCabinetPresetIcon(presetKind));
        button->setIconSize(QSize(58, 44));
        button->setMinimumHeight(68);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // This only marks the button. setChecked does not emit clicked, so the matching preset is
        // applied separately at the end of the constructor.
        button->setChecked(presetKind == 4);
        group->addButton(button, presetKind);
        presets->addWidget(button, slot / 4, slot % 4);
        ++slot;
        // A click re-applies the preset even when it is already checked.
        connect(button, &QToolButton::clicked, this, [this, presetKind] { applyPreset(presetKind); });
    }
    layout->addLayout(presets);

    auto* row = new QHBoxLayout;
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setMinimumWidth(310);
    scroll->setMaximumWidth(390);
    auto* formHost = new QWidget;
    buildForm(formHost);
    scroll->setWidget(formHost);
    row->addWidget(scroll);

    auto* column = new QVBoxLayout;
    preview = new FurnitureAnglePreview;
    preview->setObjectName(QStringLiteral("cabinetPreview"));
    preview->setMinimumSize(380, 260);
    preview->partClicked = [this](const QString& id) { selectBoard(id); };
    column->addWidget(preview, 1);
    insideBox = new QCheckBox(text("Look inside (hide doors / drawer fronts)", "睇內籠（預覽暫隱門板／抽面）"));
    insideBox->setObjectName(QStringLiteral("cabinetInside"));
    insideBox->setChecked(true);
    column->addWidget(insideBox);
    column->addWidget(new QLabel(text("Drag to orbit · Wheel to zoom · Click a board for dimensions",
                                      "拖曳旋轉 · 滾輪縮放 · 點板件睇尺寸")));
    summaryLabel = new QLabel;
    summaryLabel->setObjectName(QStringLiteral("cabinetSummary"));
    summaryLabel->setWordWrap(true);
    column->addWidget(summaryLabel);
    selectedBoardLabel = new QLabel;
    selectedBoardLabel->setObjectName(QStringLiteral("cabinetSelectedBoard"));
    column->addWidget(selectedBoardLabel);
    boardTable = new QTableWidget(0, 4);
    boardTable->setObjectName(QStringLiteral("cabinetBoards"));
    boardTable->setHorizontalHeaderLabels({text("Board", "板件"), text("Length mm", "長 mm"), text("Width mm", "闊 mm"),
                                           text("Thickness mm", "厚 mm")});
    boardTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    boardTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    boardTable->setSelectionMode(QAbstractItemView::SingleSelection);
    boardTable->verticalHeader()->hide();
    boardTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    boardTable->setMaximumHeight(150);
    column->addWidget(boardTable);
    row->addLayout(column, 1);
    layout->addLayout(row, 1);

    issueLabel = new QLabel;
    issueLabel->setObjectName(QStringLiteral("cabinetIssue"));
    issueLabel->setWordWrap(true);
    layout->addWidget(issueLabel);
    layout->addWidget(new QLabel(text("After placing, double-click the group to move, resize or paint individual boards.",
                                      "放置後雙擊群組，即可逐塊移動、改尺寸或上色。")));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    placeButton = buttons->addButton(text("Place in model", "放到模型"), QDialogButtonBox::AcceptRole);
    placeButton->setObjectName(QStringLiteral("placeCabinet"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // The accepted result is always that of the fields as they stand.
        regenerate();
        // After a failed run the dialog stays open and issueLabel shows the reason.
        if (resultValid)
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    connect(insideBox, &QCheckBox::toggled, this, [this](bool checked) {
        // A toggle made while the result is invalid is not lost, because regenerate reads the box
        // again on its next run.
        if (resultValid)
            preview->setHiddenIds(checked ? result.frontIds : QStringList());
    });
    // This has to come last. regenerate writes to the labels, table and button made above, and it
    // shows the preview, which needs its parent from the layouts by then or it would open as a
    // window of its own.
    applyPreset(int(QuickCabinetKind::ModularCabinet));
}

QuickCabinetDialog::~QuickCabinetDialog() = default;

void QuickCabinetDialog::buildForm(QWidget* host)
{
    form = new QFormLayout(host);
    nameEdit = new QLineEdit;
    nameEdit->setObjectName(QStringLiteral("cabinetName"));
    widthBox = lengthField(QStringLiteral("cabinetWidth"), 1, 10000, 1800);
    depthBox = lengthField(QStringLiteral("cabinetDepth"), 1, 10000, 600);
    heightBox = lengthField(QStringLiteral("cabinetHeight"), 1, 10000, 2400);
    thicknessBox = lengthField(QStringLiteral("cabinetThickness"), 1, 100, 18);
    dividersBox = countField(QStringLiteral("cabinetDividers"), 0, 6, 0);
    shelvesBox = countField(QStringLiteral("cabinetShelves"), 0, 12, 0);
    doorsBox = new QComboBox;
    doorsBox->setObjectName(QStringLiteral("cabinetDoors"));
    // These choices last until applyPreset swaps in the ones of the chosen kind.
    doorsBox->addItems(quickCabinetPreset(0, english).doorChoices);
    gapBox = lengthField(QStringLiteral("cabinetGap"), 0, 20, 2);
    backBox = new QCheckBox(text("Add back", "加背板"));
    backBox->setObjectName(QStringLiteral("cabinetBack"));
    backThicknessBox = lengthField(QStringLiteral("cabinetBackThickness"), 1, 100, 9);
    materialEdit = new QLineEdit(QStringLiteral("Plywood"));
    materialEdit->setObjectName(QStringLiteral("cabinetMaterial"));
    structureToggle = new QToolButton;
    structureToggle->setObjectName(QStringLiteral("cabinetStructureToggle"));
    structureToggle->setText(text("Carcass / plinth / trim sizes ▸", "櫃箱／地台／收口尺寸 ▸"));
    structureToggle->setCheckable(true);
    structureContainer = new QWidget;
    auto* structure = new QFormLayout(structureContainer);
    structure->setContentsMargins(0, 0, 0, 0);
    modulesBox = countField(QStringLiteral("cabinetModules"), 1, 7, 1);
    plinthBox = structureField(QStringLiteral("cabinetPlinth"), 50);
    upperBox = structureField(QStringLiteral("cabinetUpper"), 600);
    firstBayBox = structureField(QStringLiteral("cabinetFirstBay"), 992);
    backInsetBox = structureField(QStringLiteral("cabinetBackInset"), 20);
    trimBox = structureField(QStringLiteral("cabinetTrim"), 40);
    structure->addRow(text("Carcasses across", "左右櫃箱數"), modulesBox);
    structure->addRow(text("Plinth height", "地台高"), plinthBox);
    structure->addRow(text("Upper height (0 = none)", "頂櫃高（0＝無）"), upperBox);
    structure->addRow(text("Left width (0 = equal)", "左櫃外闊（0＝均分）"), firstBayBox);
    structure->addRow(text("Back recess", "背板離後沿"), backInsetBox);
    structure->addRow(text("Trim width (0 = none)", "收口闊（0＝無）"), trimBox);
    noteLabel = new QLabel;
    noteLabel->setWordWrap(true);

    form->addRow(text("Name", "名稱"), nameEdit);
    form->addRow(text("Outside width", "外闊"), widthBox);
    form->addRow(text("Outside depth", "外深"), depthBox);
    form->addRow(text("Outside height", "外高"), heightBox);
    form->addRow(text("Carcass thickness", "櫃身板厚"), thicknessBox);
    form->addRow(text("Dividers", "直隔板"), dividersBox);
    form->addRow(text("Shelves per bay", "每格層板"), shelvesBox);
    form->addRow(text("Doors", "門板"), doorsBox);
    form->addRow(text("Door edge / centre gap", "門邊／中縫"), gapBox);
    form->addRow(backBox);
    form->addRow(text("Back thickness", "背板厚"), backThicknessBox);
    form->addRow(text("Material name", "板材名稱"), materialEdit);
    form->addRow(structureToggle);
    form->addRow(structureContainer);
    form->addRow(noteLabel);

    // The signals are connected after the fields have their first values. The handlers reach
    // placeButton and insideBox, which the constructor creates only after buildForm returns, so an
    // earlier signal would use a null pointer.
    for (QDoubleSpinBox* box : {widthBox, depthBox, heightBox, thicknessBox, gapBox, backThicknessBox, plinthBox,
                                upperBox, firstBayBox, backInsetBox, trimBox})
        connect(box, &QDoubleSpinBox::valueChanged, this, [this] { scheduleRegeneration(); });
    for (QSpinBox* box : {dividersBox, shelvesBox, modulesBox})
        connect(box, &QSpinBox::valueChanged, this, [this] { scheduleRegeneration(); });
    for (QLineEdit* edit : {nameEdit, materialEdit})
        connect(edit, &QLineEdit::textChanged, this, [this] { scheduleRegeneration(); });
    connect(backBox, &QCheckBox::toggled, this, [this](bool checked) {
        // A single board has no back, so its thickness stays disabled for that kind whatever the
        // box says.
        backThicknessBox->setEnabled(checked && kind != int(QuickCabinetKind::Board));
        scheduleRegeneration();
    });
    connect(doorsBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index 0 is the open cabinet. Without doors there is no gap to set and no front to hide,
        // so both controls go off together.
        const bool on = index != 0 && kind != int(QuickCabinetKind::Board);
        gapBox->setEnabled(on);
        insideBox->setEnabled(on);
        scheduleRegeneration();
    });
    connect(structureToggle, &QToolButton::toggled, this, [this](bool checked) {
        // The toggle alone is not enough: the extra sizes are read only for the modular kind, so
        // the row stays hidden for the others.
        form->setRowVisible(structureContainer, checked && kind == int(QuickCabinetKind::ModularCabinet));
    });
}

// Runs in three steps: fill the fields while scheduling is blocked, set which fields are enabled
// and visible, then generate once. The material name is not touched, so the user's entry survives
// a change of preset.
void QuickCabinetDialog::applyPreset(int presetKind)
{
    // The setters below emit change signals, and this flag makes scheduleRegeneration ignore them.
    // The kind is set before them because the door and back handlers still run and test it.
    applying = true;
    kind = presetKind;
    const QuickCabinetParameters d = quickCabinetDefaults(presetKind);
    const QuickCabinetPreset preset = quickCabinetPreset(presetKind, english);
    // The list must be refilled before the index is set, since d.doors is a position in the new
    // list. Clearing reports index -1 to the door handler, which is harmless because the enabled
    // states are set again below.
    doorsBox->clear();
    doorsBox->addItems(preset.doorChoices);
    nameEdit->setText(english ? preset.englishName : d.name);
    widthBox->setValue(d.width);
    depthBox->setValue(d.depth);
    heightBox->setValue(d.height);
    thicknessBox->setValue(d.thickness);
    backThicknessBox->setValue(d.backThickness);
    gapBox->setValue(d.gap);
    dividersBox->setValue(d.dividers);
    shelvesBox->setValue(d.shelves);
    doorsBox->setCurrentIndex(d.doors);
    backBox->setChecked(d.back);

    const bool board = presetKind == int(QuickCabinetKind::Board);
    // A board is described by width, depth and thickness alone. The list names QWidget* explicitly
    // because the pointers have different types and no common one would be deduced.
    for (QWidget* field : std::initializer_list<QWidget*>{heightBox, dividersBox, shelvesBox, doorsBox, backBox})
        field->setEnabled(!board);
    // Set here as well as in the handler, because toggled fires only on a change. Going from a
    // board to a preset with the same back setting would otherwise leave this field disabled.
    backThicknessBox->setEnabled(!board && d.back);
    gapBox->setEnabled(!board && d.doors != 0);
    insideBox->setEnabled(!board && d.doors != 0);

    // The modular kind stores the number of dividers but shows the number of carcasses: 2 dividers
    // appear as 3, and fieldParameters subtracts the 1 again. The limits agree, 0 to 6 against 1
    // to 7.
    modulesBox->setValue(d.dividers + 1);
    plinthBox->setValue(d.plinthHeight);
    upperBox->setValue(d.upperHeight);
    firstBayBox->setValue(d.firstWidth);
    backInsetBox->setValue(d.backInset);
    trimBox->setValue(d.trimWidth);

    const bool modular = presetKind == int(QuickCabinetKind::ModularCabinet);
    // Kind 4 counts carcasses in modulesBox instead of dividers but keeps its shelves. Kind 3
    // shows both rows, though disabled. Fields hidden here keep the preset's values.
    form->setRowVisible(dividersBox, presetKind >= 0 && presetKind <= 3);
    form->setRowVisible(shelvesBox, presetKind >= 0 && presetKind <= 4);
    form->setRowVisible(structureToggle, modular);
    form->setRowVisible(structureContainer, modular && structureToggle->isChecked());
    noteLabel->setText(preset.note);
    applying = false;
    regenerate();
}

void QuickCabinetDialog::scheduleRegeneration()
{
    // applyPreset generates by itself when the fields are complete; a run in between would see a
    // mix of two presets.
    if (applying)
        return;
    // The old result no longer matches the fields, so it is barred from placing at once and not
    // only when the timer fires.
    resultValid = false;
    placeButton->setEnabled(false);
    // Starting a running timer restarts it. Edits at 0, 40 and 90 ms therefore give one
    // regeneration at about 160 ms.
    regenerationTimer.start(70);
}

// Hidden and disabled fields are read too, so a preset's values reach the generator even where the
// user cannot edit them.
QuickCabinetParameters QuickCabinetDialog::fieldParameters() const
{
    QuickCabinetParameters p;
    p.kind = kind;
    p.name = nameEdit->text();
    p.material = materialEdit->text();
    p.width = widthBox->value();
    p.depth = depthBox->value();
    p.height = heightBox->value();
    p.thickness = thicknessBox->value();
    p.backThickness = backThicknessBox->value();
    p.gap = gapBox->value();
    p.dividers = dividersBox->value();
    p.shelves = shelvesBox->value();
    // The position in the list is the parameter itself, so the order of doorChoices must keep
    // matching the meaning of doors.
    p.doors = doorsBox->currentIndex();
    p.back = backBox->isChecked();
    // Other kinds keep the defaults of QuickCabinetParameters for these sizes. For this one the
    // carcass count replaces the value taken from the hidden dividersBox.
    if (kind == int(QuickCabinetKind::ModularCabinet)) {
        p.dividers = modulesBox->value() - 1;
        p.plinthHeight = plinthBox->value();
        p.upperHeight = upperBox->value();
        p.firstWidth = firstBayBox->value();
        p.backInset = backInsetBox->value();
        p.trimWidth = trimBox->value();
    }
    return p;
}

// Everything shown is cleared first and resultValid is set last, so an exception at any step
// leaves the dialog without a placeable result.
void QuickCabinetDialog::regenerate()
{
    // A direct call, from a preset or the place button, also covers a pending edit; without the
    // stop the timer would generate the same cabinet again.
    regenerationTimer.stop();
    resultValid = false;
    placeButton->setEnabled(false);
    issueLabel->clear();
    selectedBoardLabel->clear();
    // Ids and rows are parallel, so they are emptied together: boardIds[n] belongs to table row n.
    boardIds.clear();
    boardTable->setRowCount(0);
    try {
        result = generateQuickCabinet(fieldParameters());
        // Undoes the hide of an earlier failed run.
        preview->show();
        preview->setModel(result.project.objects, result.rootId);
        preview->setHiddenIds(insideBox->isChecked() ? result.frontIds : QStringList());
        for (const Entity& e : result.project.objects) {
            // Entities without panel data get no row, so the row count is the number of boards
            // that fillSummary reports.
            if (!e.panel)
                continue;
            boardIds.append(e.id);
            const int row = boardTable->rowCount();
            boardTable->insertRow(row);
            // The order follows the column heads: an entity's width, depth and height appear as
            // length, width and thickness.
            const QString cells[] = {e.name, millimetres(e.width), millimetres(e.depth), millimetres(e.height)};
            for (int c = 0; c < 4; ++c)
                boardTable->setItem(row, c, new QTableWidgetItem(cells[c]));
        }
        fillSummary();
        resultValid = true;
        placeButton->setEnabled(true);
    } catch (const Standard_Failure& failure) {
        // An OpenCASCADE failure gives its text through GetMessageString, hence the separate
        // handler. The preview is hidden so that the previous cabinet does not stand beside the
        // error.
        preview->hide();
        summaryLabel->clear();
        issueLabel->setText(QString::fromUtf8(failure.GetMessageString()));
    } catch (const std::exception& error) {
        preview->hide();
        summaryLabel->clear();
        issueLabel->setText(QString::fromUtf8(error.what()));
    }
}

// Runs after the table is filled, because the number of boards is taken from its rows.
void QuickCabinetDialog::fillSummary()
{
    // Up to ten significant digits without trailing zeros: 1800 stays 1800 and 18.5 stays 18.5.
    auto general = [](double v) { return QString::number(v, 'g', 10); };
    // For a board the height field is disabled, so its third outside measure is the thickness.
    const double third = kind == int(QuickCabinetKind::Board) ? thicknessBox->value() : heightBox->value();
    const QString size = QStringLiteral("%1 × %2 × %3 mm")
                             .arg(general(widthBox->value()), general(depthBox->value()), general(third));
    QString extra;
    // Kinds from the modular cabinet upward report their carcass count. The simpler cabinets
    // report clear bay and shelf sizes, and a board gets no second line.
    if (kind >= int(QuickCabinetKind::ModularCabinet))
        extra = text("\n%1 independent carcasses · Each board remains editable", "\n%1 個獨立櫃箱 · 板件可逐件編輯")
                    .arg(result.carcassIds.size());
    else if (kind != int(QuickCabinetKind::Board))
        extra = text("\nClear bay %1 · Clear shelf height %2 · Body board depth %3 mm", "\n每格淨闊 %1 · 每層淨高 %2 · 櫃身板深 %3 mm")
                    .arg(millimetres(result.clearBay), millimetres(result.clearShelfHeight), millimetres(result.bodyDepth));
    summaryLabel->setText(text("%1 independent boards · Outside %2", "%1 塊獨立板件 · 外尺寸 %2")
                              .arg(boardTable->rowCount())
                              .arg(size)
                          + extra);
}

void QuickCabinetDialog::selectBoard(const QString& id)
{
    const int row = int(boardIds.indexOf(id));
    // The preview may report a part that has no row, and after a failed run the id list is empty;
    // both end here.
    if (row < 0)
        return;
    boardTable->selectRow(row);
    boardTable->scrollToItem(boardTable->item(row, 0));
    const Entity* board = findEntity(result.project.objects, id);
    if (!board)
        return;
    selectedBoardLabel->setText(QStringLiteral("%1 · %2 × %3 × %4 mm")
                                    .arg(board->name, millimetres(board->width), millimetres(board->depth),
                                         millimetres(board->height)));
}

// QDialog sends accept and reject through here, so each way of finishing stops the timer and the
// preview first. No late regeneration or click callback can then change the result the opener is
// about to read.
void QuickCabinetDialog::done(int code)
{
    regenerationTimer.stop();
    preview->close();
    QDialog::done(code);
}

} // namespace ruvo
