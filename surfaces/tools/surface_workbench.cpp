/*
 * Builds the tool dialog for one surface operation, wires its controls to picking and calculation,
 * and handles opening and closing. The constructor records project id, revision and selection,
 * creates the widgets, takes hold of the view's gumball and events, then tries to turn the current
 * selection into picks. Option edits schedule a recalculation, cut edits reset the cut, and the
 * buttons calculate, commit or step back. Closing goes through done, which gives the view back.
 * openSurfaceWorkbench is the entry point and closes a visible workbench of another title before
 * it builds a new one.
 */
#include "surfaces/tools/surface_workbench.h"

#include "model/document/document.h"
#include "surfaces/tools/workbench_viewport.h"
#include "viewport/widget/viewport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <Standard_Failure.hxx>

#include <stdexcept>

namespace ruvo {
namespace {

using Op = SurfaceOperation;

// An empty list gives false. The lists passed in below act as the table of which operation shows
// which control, so a new operation has to be added to each list that should cover it.
bool oneOf(Op op, std::initializer_list<Op> ops)
{
    for (Op each : ops)
        if (each == op)
            return true;
    return false;
}

QPushButton* plainButton(const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    // Push buttons inside a QDialog are auto-default unless told otherwise, which makes them
    // candidates for the Enter key. Enter also finishes a typed number or corner here, so both
    // flags are switched off.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

// The box has no parent yet, so the caller must give it to a parent or a layout that will own it.
QDoubleSpinBox* spinBox(double minimum, double maximum, double value, int decimals, const QString& suffix)
{
    auto* box = new QDoubleSpinBox;
    box->setRange(minimum, maximum);
    // Decimals come before the value because a double spin box rounds its value to the current
    // decimals, two by default. In the other order 0.00125 would already have become 0.00.
    box->setDecimals(decimals);
    box->setValue(value);
    box->setSuffix(suffix);
    // Without keyboard tracking valueChanged waits until the entry is finished, so typing 150 does
    // not trigger calculations for 1 and 15 on the way.
    box->setKeyboardTracking(false);
    return box;
}

} // namespace

// The parameter english hides the member of the same name, hence the explicit this-> for the
// language flag. Both literals must be UTF-8.
QString SurfaceWorkbench::text(const char* chinese, const char* english) const
{
    return QString::fromUtf8(this->english ? english : chinese);
}

// A null parent is allowed and merely skips the positioning at the end. The view and the document
// are dereferenced at once, so neither may be null.
SurfaceWorkbench::SurfaceWorkbench(QWidget* parent, Viewport* view, Document* doc, SurfaceOperation op,
                                   const QString& windowTitle, const QString& intro, bool inEnglish, bool finish)
    : QDialog(parent), viewport(view), document(doc), operation(op), title(windowTitle), english(inEnglish),
      finishMode(finish)
{
    // State at opening. Picks are refused later once isCurrent reports a change, and done puts the
    // saved selection back if nothing was committed.
    editContext = viewport->selection.editContext;
    projectId = document->data().projectId;
    revision = document->revision();
    initialSelection = viewport->selection.items;

    setObjectName(QStringLiteral("surfaceWorkbench"));
    setWindowTitle(title);
    setWindowFlag(Qt::Tool, true);
    setModal(false);
    setWindowModality(Qt::NonModal);
    // The dialog is created with new and its pointer is not kept by openSurfaceWorkbench, so
    // closing has to free it.
    setAttribute(Qt::WA_DeleteOnClose);

    // Has to come before the picks and picksChanged, because the control pointers are null until
    // it has run.
    buildControls(intro);

    // Single shot with a 200 ms delay: starting it again restarts the wait, so a quick run of
    // edits can end in one calculation instead of one per edit.
    previewTimer.setSingleShot(true);
    previewTimer.setInterval(200);
    // Checks on the background calculation about 60 times a second while running. It is only
    // configured here, not started.
    pollTimer.setInterval(16);
    connect(&previewTimer, &QTimer::timeout, this, [this] { calculate(); });
    connect(&pollTimer, &QTimer::timeout, this, [this] { pollCalculation(); });

    // Held from here until done calls release, so the hold spans the whole life of the open
    // dialog.
    gumball.take(*viewport);
    // Qt clears QPointers before it emits destroyed, so viewport already reads null when this
    // handler runs.
    connect(viewport.data(), &QObject::destroyed, this, [this] { cancelCalculation(); });
    viewport->installEventFilter(this);

    // A corner patch is built from points rather than objects, so the existing selection is of no
    // use to it.
    if (operation != Op::CornerPatch) {
        for (const SelectionItem& item : initialSelection) {
            // The try sits inside the loop so that one unusable item, for example a locked object
            // offered to Split, does not cost the remaining items their chance.
            try {
                addPick(item, std::nullopt, false);
            } catch (const std::exception&) {
                // A selection item that cannot become a pick is skipped.
            } catch (const Standard_Failure&) {
            }
        }
    }
    // Called once for the whole batch, and also when no pick was added, so the dialog starts from
    // a consistent state.
    picksChanged();
    if (operation == Op::Inspect && !picks.empty())
        previewTimer.start();

    // The height is taken after picksChanged.
    setMinimumWidth(330);
    resize(350, sizeHint().height());
    if (parent) {
        // Places the dialog 18 pixels in from the parent's right edge. With a parent 1400 wide and
        // a dialog 350 wide, 1050 is at least 19 and x becomes 1032. With a parent 360 wide only
        // 10 remain, so x falls back to 0 instead of going negative.
        const int x = parent->width() - width() >= 19 ? parent->width() - width() - 18 : 0;
        // A tool window is positioned in screen coordinates, so the offset inside the parent has
        // to be mapped first.
        move(parent->mapToGlobal(QPoint(x, 75)));
    }
}

// Runs once, from the constructor. General options are created whatever the operation and hidden
// where they do not apply, so they can be read without a null test. The corner, extrusion and cut
// controls exist only for their own operations and stay null elsewhere. Signals are connected
// last, so defaults set on the way do not start a calculation.
void SurfaceWorkbench::buildControls(const QString& intro)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 14);
    layout->setSpacing(9);

    if (!intro.isEmpty()) {
        auto* introLabel = new QLabel(intro, this);
        introLabel->setWordWrap(true);
        layout->addWidget(introLabel);
    }
    stepLabel = new QLabel(this);
    stepLabel->setObjectName(QStringLiteral("surfaceStep"));
    stepLabel->setWordWrap(true);
    QFont bold = font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() + 1.0);
    stepLabel->setFont(bold);
    layout->addWidget(stepLabel);
    pickedLabel = new QLabel(this);
    pickedLabel->setObjectName(QStringLiteral("surfacePicked"));
    pickedLabel->setWordWrap(true);
    layout->addWidget(pickedLabel);

    auto* stepRow = new QHBoxLayout;
    backButton = plainButton(text("上一步", "Back"), this);
    backButton->setObjectName(QStringLiteral("surfaceBack"));
    clearButton = plainButton(text("重新揀", "Start over"), this);
    clearButton->setObjectName(QStringLiteral("surfaceClear"));
    stepRow->addWidget(backButton);
    stepRow->addWidget(clearButton);
    stepRow->addStretch();
    layout->addLayout(stepRow);

    if (operation == Op::CornerPatch) {
        auto* cornerRow = new QHBoxLayout;
        pointCoordinates = new QLineEdit(this);
        pointCoordinates->setObjectName(QStringLiteral("surfacePointCoordinates"));
        pointCoordinates->setPlaceholderText(text("全域 X, Y, Z（mm）", "World X, Y, Z (mm)"));
        addCornerButton = plainButton(text("加入角點", "Add Corner"), this);
        addCornerButton->setObjectName(QStringLiteral("surfaceAddCorner"));
        cornerRow->addWidget(pointCoordinates);
        cornerRow->addWidget(addCornerButton);
        layout->addLayout(cornerRow);
    }

    // Options form.
    auto* form = new QFormLayout;
    const bool extrude = operation == Op::Extrude;
    // Extrude takes a signed distance, so its sign replaces the flip box. The others start at
    // 0.00001, the smallest step five decimals can show, which rules out zero and negative values
    // and leaves the side to flip.
    distance = extrude ? spinBox(-1000000.0, 1000000.0, 100.0, 5, QStringLiteral(" mm"))
                       : spinBox(0.00001, 1000000.0, 10.0, 5, QStringLiteral(" mm"));
    // The form is not attached to the dialog until later, so adding a row does not set a parent
    // yet. Without this line setVisible(true) below would open the spin box as a window of its
    // own.
    distance->setParent(this);
    distance->setObjectName(QStringLiteral("surfaceDistance"));
    flip = new QCheckBox(text("翻去另一邊", "Flip to the other side"), this);
    solid = new QCheckBox(text("封成實體", "Make a closed solid"), this);
    solid->setObjectName(QStringLiteral("surfaceSolid"));
    if (extrude) {
        extrusionDirection = new QComboBox(this);
        extrusionDirection->setObjectName(QStringLiteral("surfaceExtrusionDirection"));
        // The item data is the code to read, not the row: Z stands first but carries 2, X carries
        // 0 and Y carries 1. Codes 3 and 4 stand for the normal and the custom vector.
        extrusionDirection->addItem(text("上下（Z）", "Z axis"), 2);
        extrusionDirection->addItem(text("左右（X）", "X axis"), 0);
        extrusionDirection->addItem(text("前後（Y）", "Y axis"), 1);
        extrusionDirection->addItem(text("平面輪廓法線", "Planar profile normal"), 3);
        extrusionDirection->addItem(text("自訂 XYZ 位移", "Custom XYZ displacement"), 4);
        form->addRow(text("擠出方向", "Direction"), extrusionDirection);
        auto* label = new QLabel(text("距離（可輸入負數）", "Distance (signed)"), this);
        form->addRow(label, distance);
        // Kept because a label passed as its own widget does not follow the visibility of its
        // field. Both have to be hidden together.
        distanceRowLabel = label;
        extrusionXYZ = new QLineEdit(QStringLiteral("0, 0, 100"), this);
        extrusionXYZ->setObjectName(QStringLiteral("surfaceExtrusionXYZ"));
        auto* xyzLabel = new QLabel(text("ΔX, ΔY, ΔZ（mm）", "ΔX, ΔY, ΔZ (mm)"), this);
        form->addRow(xyzLabel, extrusionXYZ);
        extrusionXYZLabel = xyzLabel;
        // Matches the initial choice, the Z axis. The handler that swaps the two rows is connected
        // later and has not run for that choice.
        xyzLabel->hide();
        extrusionXYZ->hide();
        flip->hide();
    } else {
        auto* label = new QLabel(operation == Op::Thicken ? text("厚度", "Thickness") : text("距離", "Distance"), this);
        form->addRow(label, distance);
        distanceRowLabel = label;
        form->addRow(flip);
        // Other operations keep the spin box at its default of 10 but do not offer it to the user.
        const bool shown = oneOf(operation, {Op::Extend, Op::Offset, Op::Thicken});
        label->setVisible(shown);
        distance->setVisible(shown);
        flip->setVisible(oneOf(operation, {Op::Offset, Op::Thicken}));
    }
    form->addRow(solid);
    solid->setVisible(oneOf(operation, {Op::Loft, Op::Sweep, Op::Extrude}));
    layout->addLayout(form);

    // Precise cut group, for Split here and for Trim inside the advanced panel.
    if (oneOf(operation, {Op::Split, Op::Trim})) {
        // Created for Split and Trim alone. A non-null cutGroup therefore means that the other cut
        // controls exist too.
        cutGroup = new QGroupBox(text("精確切割", "Precise cut"), this);
        auto* cutForm = new QFormLayout(cutGroup);
        cutAxis = new QComboBox(cutGroup);
        cutAxis->setObjectName(QStringLiteral("surfaceCutAxis"));
        // These rows carry no item data, and their order is X, Y, Z, unlike the extrusion list,
        // which begins with Z.
        cutAxis->addItems({text("左右（X）", "Side to side (X)"), text("前後（Y）", "Front to back (Y)"),
                           text("上下（Z）", "Height (Z)")});
        cutForm->addRow(text("定位方向", "Position axis"), cutAxis);
        cutAxes = new QComboBox(cutGroup);
        cutAxes->setObjectName(QStringLiteral("surfaceCutAxes"));
        cutAxes->addItems({text("跟物件方向", "Object axes"), text("跟全域方向", "World axes")});
        cutForm->addRow(text("座標方向", "Coordinate frame"), cutAxes);
        cutReference = new QComboBox(cutGroup);
        cutReference->setObjectName(QStringLiteral("surfaceCutReference"));
        cutReference->addItems({text("物件正中", "Object centre"), text("由起邊量入", "From the low side"),
                                text("由對邊量入", "From the high side"), text("磁吸基準點", "Snapped point")});
        cutForm->addRow(text("由邊度量", "Measure from"), cutReference);
        cutOffset = spinBox(-1000000000.0, 1000000000.0, 0.0, 4, QStringLiteral(" mm"));
        cutOffset->setObjectName(QStringLiteral("surfaceCutOffset"));
        cutOffset->setToolTip(text("沿所選軸量距離，再以該位置為中心旋轉切割面。",
                                   "Measure along the selected axis, then rotate the cutting plane around that location."));
        cutForm->addRow(text("偏移距離", "Offset"), cutOffset);
        cutTurn = spinBox(-360.0, 360.0, 0.0, 3, QStringLiteral("°"));
        cutTurn->setObjectName(QStringLiteral("surfaceCutTurn"));
        cutTurn->setToolTip(text("繞所選座標系嘅 Z 軸轉向。", "Rotate around the Z axis of the selected coordinate frame."));
        cutForm->addRow(text("轉向角度", "Turn"), cutTurn);
        // Limited to a quarter turn each way, while the turn above may go through a full circle in
        // both directions.
        cutTilt = spinBox(-90.0, 90.0, 0.0, 3, QStringLiteral("°"));
        cutTilt->setObjectName(QStringLiteral("surfaceCutTilt"));
        cutTilt->setToolTip(text("由基準平面向上或向下傾斜。", "Tilt up or down from the base plane."));
        cutForm->addRow(text("傾斜角度", "Tilt"), cutTilt);
        cutSnap = plainButton(text("喺模型揀基準點", "Pick a point on the model"), cutGroup);
        cutSnap->setObjectName(QStringLiteral("surfaceCutSnap"));
        cutForm->addRow(cutSnap);
        cutReferenceLabel = new QLabel(cutGroup);
        cutReferenceLabel->setWordWrap(true);
        cutForm->addRow(cutReferenceLabel);
        cutExactPreview = plainButton(text("精確預覽", "Exact Preview"), cutGroup);
        cutExactPreview->setObjectName(QStringLiteral("surfaceCutExactPreview"));
        cutForm->addRow(cutExactPreview);
        if (operation == Op::Split)
            layout->addWidget(cutGroup);
    }

    // Advanced settings.
    auto* advancedPanel = new QWidget(this);
    auto* advancedLayout = new QVBoxLayout(advancedPanel);
    advancedLayout->setContentsMargins(0, 0, 0, 0);
    auto* advanced = new QFormLayout;
    advanced->setContentsMargins(0, 0, 0, 0);
    projectionDirection = new QComboBox(advancedPanel);
    projectionDirection->setObjectName(QStringLiteral("surfaceProjectionDirection"));
    projectionDirection->addItems({text("自動", "Automatic"), QStringLiteral("X"), QStringLiteral("Y"),
                                   QStringLiteral("Z"), text("沿平面法線", "Normal to target plane")});
    auto* directionLabel = new QLabel(operation == Op::Split ? text("切割方向", "Cutting direction")
                                                             : text("投影方向", "Projection direction"),
                                      advancedPanel);
    advanced->addRow(directionLabel, projectionDirection);
    const bool directionShown = oneOf(operation, {Op::Project, Op::Split, Op::Trim});
    directionLabel->setVisible(directionShown);
    projectionDirection->setVisible(directionShown);
    ruled = new QCheckBox(text("截面之間用直面", "Use ruled spans"), advancedPanel);
    advanced->addRow(ruled);
    ruled->setVisible(operation == Op::Loft);
    blend = new QCheckBox(text("接合位平滑過渡", "Blend smoothly between curves"), advancedPanel);
    advanced->addRow(blend);
    blend->setVisible(operation == Op::Join);
    pickOrder = new QCheckBox(text("跟我點選嘅路線", "Follow my pick order"), advancedPanel);
    advanced->addRow(pickOrder);
    pickOrder->setVisible(oneOf(operation, {Op::Loft, Op::Sweep}));
    placeProfile = new QCheckBox(text("自動對齊單一輪廓到路線端點", "Place one profile at the nearest path end"),
                                 advancedPanel);
    // On by default, even where the box is hidden because the operation is not Sweep.
    placeProfile->setChecked(true);
    advanced->addRow(placeProfile);
    placeProfile->setVisible(operation == Op::Sweep);
    hideInputs = new QCheckBox(text("隱藏原本嘅獨立物件", "Hide original standalone inputs"), advancedPanel);
    hideInputs->setObjectName(QStringLiteral("surfaceHideInputs"));
    // Decides the default. Offset, Project and Extrude, for instance, start with their inputs left
    // visible. Trim starts checked, and since the box is hidden for it just below, the user cannot
    // change that.
    hideInputs->setChecked(oneOf(operation, {Op::Join, Op::Fill, Op::Loft, Op::Sweep, Op::TwoRail, Op::Split,
                                             Op::Trim, Op::Extend, Op::Sew, Op::Thicken, Op::Cap, Op::ToNurbs}));
    advanced->addRow(hideInputs);
    hideInputs->setVisible(!oneOf(operation, {Op::Trim, Op::Inspect, Op::CornerPatch}));
    advancedLayout->addLayout(advanced);
    if (operation == Op::Trim && cutGroup)
        advancedLayout->addWidget(cutGroup);
    // Hidden until the button below is toggled on.
    advancedPanel->hide();

    // Inspect and CornerPatch get no such button, so their panel stays hidden and its options keep
    // their defaults.
    if (!oneOf(operation, {Op::Inspect, Op::CornerPatch})) {
        auto* more = plainButton(text("更多設定", "More settings"), this);
        more->setObjectName(QStringLiteral("surfaceAdvancedOptions"));
        more->setCheckable(true);
        layout->addWidget(more, 0, Qt::AlignLeft);
        connect(more, &QPushButton::toggled, advancedPanel, &QWidget::setVisible);
    }
    layout->addWidget(advancedPanel);

    resultLabel = new QLabel(this);
    resultLabel->setObjectName(QStringLiteral("surfaceResult"));
    resultLabel->setWordWrap(true);
    layout->addWidget(resultLabel);

    auto* buttons = new QDialogButtonBox(this);
    auto* cancelButton = plainButton(text("取消", "Cancel"), buttons);
    buttons->addButton(cancelButton, QDialogButtonBox::RejectRole);
    previewButton = plainButton(operation == Op::Inspect ? text("檢查", "Inspect") : text("預覽", "Preview"), buttons);
    previewButton->setObjectName(QStringLiteral("surfacePreview"));
    // Buttons an operation does not use stay out of the box, which would show them again.
    if (operation != Op::Trim)
        buttons->addButton(previewButton, QDialogButtonBox::ActionRole);
    else
        previewButton->hide();
    // finishMode changes just the caption here; the click leads to commit either way.
    applyButton = plainButton(finishMode ? text("完成", "Finish") : text("套用", "Apply"), buttons);
    applyButton->setObjectName(QStringLiteral("surfaceApply"));
    if (operation != Op::Inspect)
        buttons->addButton(applyButton, QDialogButtonBox::AcceptRole);
    else
        applyButton->hide();
    layout->addWidget(buttons);

    // Wiring. The button box's own accepted signal is not used: Apply commits.
    connect(cancelButton, &QPushButton::clicked, this, [this] { reject(); });
    connect(previewButton, &QPushButton::clicked, this, [this] { calculate(); });
    connect(applyButton, &QPushButton::clicked, this, [this] { commit(); });
    connect(backButton, &QPushButton::clicked, this, [this] { back(); });
    connect(clearButton, &QPushButton::clicked, this, [this] { startOver(); });
    connect(distance, &QDoubleSpinBox::valueChanged, this, [this] { scheduleCalculation(); });
    connect(projectionDirection, &QComboBox::currentIndexChanged, this, [this] { scheduleCalculation(); });
    if (extrusionDirection) {
        connect(extrusionDirection, &QComboBox::currentIndexChanged, this, [this] {
            // Compares the item data, so the rows can be reordered without breaking this test.
            // Custom displacement replaces the single distance, and one of the two rows is visible
            // at a time.
            const bool custom = extrusionDirection->currentData().toInt() == 4;
            extrusionXYZ->setVisible(custom);
            extrusionXYZLabel->setVisible(custom);
            distance->setVisible(!custom);
            distanceRowLabel->setVisible(!custom);
            scheduleCalculation();
        });
        // textEdited reports typing by the user and not text set from code.
        connect(extrusionXYZ, &QLineEdit::textEdited, this, [this] { scheduleCalculation(); });
    }
    for (QCheckBox* box : {solid, ruled, blend, hideInputs, flip, pickOrder, placeProfile})
        connect(box, &QCheckBox::toggled, this, [this] { scheduleCalculation(); });
    if (pointCoordinates) {
        connect(pointCoordinates, &QLineEdit::returnPressed, this, [this] { addTypedCorner(); });
        connect(addCornerButton, &QPushButton::clicked, this, [this] { addTypedCorner(); });
    }
    if (cutGroup) {
        // A change to a cut field goes to resetCut rather than to the timer used by the other
        // options.
        for (QComboBox* box : {cutAxis, cutAxes, cutReference})
            connect(box, &QComboBox::currentIndexChanged, this, [this] { resetCut(); });
        for (QDoubleSpinBox* box : {cutOffset, cutTurn, cutTilt})
            connect(box, &QDoubleSpinBox::valueChanged, this, [this] { resetCut(); });
        connect(cutSnap, &QPushButton::clicked, this, [this] { pickReference(); });
        connect(cutExactPreview, &QPushButton::clicked, this, [this] { exactPreview(); });
    }
}

// Covers deletion that did not pass through done. After a normal close this is a second call, so
// cancelCalculation has to tolerate being repeated.
SurfaceWorkbench::~SurfaceWorkbench()
{
    cancelCalculation();
    // The guide is a child of the view, not of this dialog, so Qt would not delete it along with
    // the dialog. The QPointer reads null if the view has already taken it down.
    if (guide)
        delete guide.data();
}

void SurfaceWorkbench::done(int result)
{
    // Stops the calculation first, before the preview and the hold on the view are taken apart.
    cancelCalculation();
    if (guide)
        delete guide.data();
    // The view may have been destroyed while the dialog was open; then there is nothing left to
    // restore.
    if (viewport) {
        viewport->removeEventFilter(this);
        clearPreview();
        gumball.release();
        // After a commit the new selection stands. If the project has changed meanwhile, the saved
        // items may no longer match it, so they are not restored.
        if (!committed && isCurrent())
            viewport->setSelection(initialSelection);
        viewport->update();
    }
    // Comes last, because it hides the dialog and, with WA_DeleteOnClose set, leads to its
    // deletion.
    QDialog::done(result);
}

void openSurfaceWorkbench(QWidget* mainWindow, Viewport* viewport, Document* document, SurfaceOperation operation,
                          const QString& title, const QString& intro, bool english, bool finishMode)
{
    if (mainWindow) {
        // Finds workbenches by the object name set in the constructor, so the two strings must
        // stay the same.
        for (QDialog* open : mainWindow->findChildren<QDialog*>(QStringLiteral("surfaceWorkbench"))) {
            // A closed dialog can remain a child for a while until its deferred deletion, and is
            // passed over.
            if (!open->isVisible())
                continue;
            // The title is the identity here; the operation is not compared. Two operations
            // sharing a title would raise each other's window.
            if (open->windowTitle() == title) {
                open->raise();
                open->activateWindow();
                return;
            }
            // Closing runs done on the old dialog, so its selection and gumball are handed back
            // before the new one records its state. A refused close leaves the old one in charge.
            if (!open->close())
                return;
        }
    }
    // Both calls precede the constructor, which reads revision and selection, so changes they
    // cause are already part of its snapshot.
    viewport->waitForDrawingJobs();
    viewport->setTool(0);
    auto* dialog = new SurfaceWorkbench(mainWindow, viewport, document, operation, title, intro, english, finishMode);
    dialog->show();
}

} // namespace ruvo
