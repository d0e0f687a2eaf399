/*
 * Shows a box, lets the user pick one upright side as its front, and turns a layout into a
 * previewed cabinet with a board list. Both tabs end in showLayout, either directly or after the
 * chat reply arrives, and that is where the result is stored. Changing the front or the requested
 * layout goes through clearPreview, which drops the result, so a cabinet that no longer matches
 * the input cannot be converted. Handlers that can meet a pending chat request stop it before
 * clearing, because updateButtons reads the request slot to decide what is enabled.
 */
#include "furniture/dialogs/box_cabinet_dialog.h"

#include "furniture/dialogs/box_cabinet_options.h"
#include "furniture/dialogs/furniture_angle_preview.h"
#include "furniture/generators/box_cabinet.h"
#include "furniture/generators/layout_request.h"

#include <Standard_Failure.hxx>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

namespace ruvo {

namespace {

QString general(double value, int digits)
{
    return QString::number(value, 'g', digits);
}

} // namespace

// The front pointer refers to an element of fronts, which is const and never reallocates, so it
// stays valid for the life of the dialog.
BoxCabinetDialog::BoxCabinetDialog(QWidget* parent, bool english, const Entity& box, int faceIndex)
    : QDialog(parent)
    , english(english)
    , box(box)
    , fronts(findBoxFronts(box))
    , previewBoxId(newId())
{
    setObjectName(QStringLiteral("boxCabinetDialog"));
    setWindowTitle(text("Box to Cabinet · Beta", "方盒起櫃 · Beta"));
    resize(930, 620);
    auto* layout = new QVBoxLayout(this);
    hint = new QLabel(text("Click the cabinet front in the preview. Drag to rotate the box.",
                           "在預覽點選櫃的正面。拖動畫面可轉到另一邊。"),
                      this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    sizeLabel = new QLabel(this);
    layout->addWidget(sizeLabel);
    auto* columns = new QHBoxLayout;
    layout->addLayout(columns, 1);

    auto* left = new QVBoxLayout;
    columns->addLayout(left, 1);
    modes = new QTabWidget(this);
    modes->setObjectName(QStringLiteral("boxCabinetModes"));
    options = new BoxCabinetOptions(english, modes);
    modes->addTab(options, text("Choose a style", "揀款起櫃"));
    // The tab order matters: index 0 is the style page and index 1 the text page, and both are
    // tested by number elsewhere.
    modes->addTab(buildTextPage(), text("Text / AI", "文字／AI"));
    left->addWidget(modes);
    generate = new QPushButton(text("Generate preview", "建立預覽"), this);
    generate->setObjectName(QStringLiteral("generateBoxCabinetPreview"));
    generate->setAutoDefault(false);
    left->addWidget(generate);
    status = new QLabel(this);
    status->setObjectName(QStringLiteral("boxCabinetStatus"));
    status->setTextFormat(Qt::PlainText);
    status->setWordWrap(true);
    left->addWidget(status);
    boards = new QTableWidget(0, 2, this);
    boards->setObjectName(QStringLiteral("boxCabinetBoards"));
    boards->setHorizontalHeaderLabels({text("Board", "板件"), text("Size (mm)", "尺寸（mm）")});
    boards->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    boards->verticalHeader()->hide();
    boards->setEditTriggers(QAbstractItemView::NoEditTriggers);
    left->addWidget(boards, 1);

    auto* right = new QVBoxLayout;
    columns->addLayout(right, 2);
    preview = new FurnitureAnglePreview(this);
    preview->setObjectName(QStringLiteral("boxCabinetPreview"));
    right->addWidget(preview, 1);
    auto* row = new QHBoxLayout;
    chooseAgain = new QPushButton(text("Choose front again", "重選正面"), this);
    chooseAgain->setAutoDefault(false);
    row->addWidget(chooseAgain);
    inside = new QCheckBox(text("Hide doors to see inside", "隱藏門板睇內籠"), this);
    inside->setObjectName(QStringLiteral("boxCabinetInside"));
    row->addWidget(inside);
    row->addStretch();
    right->addLayout(row);

    auto* buttons = new QDialogButtonBox(this);
    convert = buttons->addButton(text("Convert to editable cabinet", "轉換成板件櫃"), QDialogButtonBox::AcceptRole);
    convert->setObjectName(QStringLiteral("convertBoxCabinet"));
    convert->setAutoDefault(false);
    buttons->addButton(QDialogButtonBox::Cancel)->setText(text("Cancel", "取消"));
    layout->addWidget(buttons);

    // An options change while the text tab is open must not discard the cabinet built from the
    // text.
    options->changed = [this] {
        if (modes->currentIndex() == 0)
            clearPreview();
    };
    // A click is only taken on the frame the user sees.
    preview->faceClicked = [this](int face) {
        if (pickingFront && !preview->framePending())
            chooseFront(face);
    };
    connect(chooseAgain, &QPushButton::clicked, this, [this] {
        // The front is cleared before clearPreview so that the hint asks for a side again and
        // Generate is disabled.
        front = nullptr;
        cancelChatRequest();
        sizeLabel->clear();
        clearPreview();
        // clearPreview redraws the box only when a cabinet was on show. This call also removes the
        // old front's highlight when the box was already there.
        showBoxForPicking();
    });
    connect(generate, &QPushButton::clicked, this, [this] { generatePreview(); });
    connect(inside, &QCheckBox::toggled, this, [this] { applyInside(); });
    // The state is checked again here, so the dialog never closes as accepted without a cabinet
    // for the caller.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (cabinet && !busy())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected last because the handlers reach status, boards and preview through clearPreview.
    // Adding the tabs and ticking the AI box above therefore triggers none of them.
    wireTextPage();

    showBoxForPicking();
    // The starting side is matched against the candidates first, so 0 or an unsuitable face just
    // leaves the dialog waiting for a click instead of showing the "upright side" message.
    for (const BoxFront& candidate : fronts)
        if (candidate.faceIndex == faceIndex)
            chooseFront(faceIndex);
    // Sets the visibility of the AI panel's widgets and the first button states. The model list
    // itself is not requested until the text tab opens.
    updateLocalAiStatus(QString());
}

BoxCabinetDialog::~BoxCabinetDialog() = default;

QString BoxCabinetDialog::text(const char* englishText, const char* chinese) const
{
    return QString::fromUtf8(english ? englishText : chinese);
}

// Accept and reject both pass through here, so no network handler runs on a closed dialog. The
// cabinet is left in place for the caller to read.
void BoxCabinetDialog::done(int result)
{
    cancelChatRequest();
    abortModelReply();
    preview->close();
    QDialog::done(result);
}

// Draws a recoloured copy of the box under a temporary group. Position and rotation are reset so
// the box appears in its own frame, and every candidate side is tinted to show where a click
// counts.
void BoxCabinetDialog::showBoxForPicking()
{
    pickingFront = true;
    Entity group(EntityKind::Group);
    Entity shown = box;
    shown.id = previewBoxId;
    shown.parentId = group.id;
    shown.position = {};
    shown.rotation = {};
    shown.visible = true;
    shown.locked = false;
    shown.color = QColor(QStringLiteral("#BAC8D0"));
    shown.faceColors.clear();
    for (const BoxFront& candidate : fronts)
        shown.faceColors.insert(candidate.faceIndex, QColor(QStringLiteral("#80A0B4")));
    // Inserted after the loop so that the chosen side's colour replaces its candidate tint.
    if (front)
        shown.faceColors.insert(front->faceIndex, QColor(QStringLiteral("#248ADB")));
    // Copied now because group is moved from inside the next call.
    const QString root = group.id;
    preview->setModel({std::move(group), std::move(shown)}, root);
    preview->setHiddenIds({});
    preview->requestFrame();
}

// Accepts only a face listed in fronts. Any other face leaves the current front and preview as
// they are and only shows a message.
void BoxCabinetDialog::chooseFront(int faceIndex)
{
    const BoxFront* chosen = nullptr;
    for (const BoxFront& candidate : fronts)
        if (candidate.faceIndex == faceIndex)
            chosen = &candidate;
    if (chosen == nullptr) {
        status->setText(text("Click an upright side as the cabinet front.", "請點一個直立側面作正面。"));
        return;
    }
    // A pending answer was requested for the previous front, so it must not arrive and be built on
    // the new one.
    cancelChatRequest();
    front = chosen;
    const QString w = general(front->width, 12), d = general(front->depth, 12), h = general(front->height, 12);
    sizeLabel->setText(english ? QStringLiteral("Outside size locked   W %1 × D %2 × H %3 mm").arg(w, d, h)
                               : QStringLiteral("外尺寸鎖定\u3000闊 %1 × 深 %2 × 高 %3 mm").arg(w, d, h));
    clearPreview();
    showBoxForPicking();
    // Only a side chosen before the dialog is shown turns the camera; later clicks keep the angle
    // the user dragged to.
    if (!isVisible()) {
        // The front's own frame faces along -Y. If the placed direction is still (0, -1, 0) the
        // yaw is 0 + 32 = 32; if it is (0, 1, 0), 180 + 32 = 212 wraps to -148.
        const gp_Dir out = gp_Dir(0, -1, 0).Transformed(front->placement);
        preview->yaw = std::remainder(std::atan2(out.X(), -out.Y()) * 180.0 / M_PI + 32.0, 360.0);
        preview->pitch = 20.0;
        preview->requestFrame();
    }
}

// Drops the cabinet, its board list and the status text, so a message meant to stay must be set
// after this call.
void BoxCabinetDialog::clearPreview()
{
    cabinet.reset();
    boards->setRowCount(0);
    status->clear();
    // Skipped when the box is already on show, so typing a request does not rebuild the scene at
    // each key.
    if (!pickingFront)
        showBoxForPicking();
    if (!front)
        hint->setText(text("Click the cabinet front in the preview. Drag to rotate the box.",
                           "在預覽點選櫃的正面。拖動畫面可轉到另一邊。"));
    else if (modes->currentIndex() == 1)
        hint->setText(text("Describe the layout, then generate a preview.", "輸入要求，再建立預覽。"));
    else
        hint->setText(text("Pick a style or edit each bay, then generate a preview.", "揀櫃款或調整每格，再建立預覽。"));
    updateButtons();
}

// Derives every button state from the current fields, so call it after changing front, cabinet,
// chatReply or modelReply.
void BoxCabinetDialog::updateButtons()
{
    const bool textTab = modes->currentIndex() == 1;
    // The style tab always has a layout. The text tab needs some text and, with the AI box ticked,
    // an installed model.
    const bool layoutReady = !textTab || (!requestText().isEmpty() && (!useModel->isChecked() || isModelInstalled()));
    generate->setEnabled(front != nullptr && !busy() && layoutReady);
    convert->setEnabled(cabinet.has_value() && !busy());
    inside->setEnabled(cabinet && !cabinet->frontIds.isEmpty());
    chooseAgain->setEnabled(front != nullptr);
    checkAgain->setEnabled(!busy() && modelReply == nullptr);
}

QString BoxCabinetDialog::requestText() const
{
    return instructions->toPlainText().trimmed();
}

void BoxCabinetDialog::showLayoutError(const QString& message)
{
    status->setText(message);
    updateButtons();
}

// Clears first, so a failure leaves the plain box with the error beneath it rather than an
// outdated cabinet.
void BoxCabinetDialog::generatePreview()
{
    if (!front || chatReply)
        return;
    clearPreview();
    try {
        if (modes->currentIndex() != 1) {
            showLayout(options->layout());
            return;
        }
        const QString request = requestText();
        // The size counts UTF-16 units, so a character outside the basic plane, such as many
        // emoji, counts as two.
        if (request.isEmpty() || request.size() > 1000) {
            status->setText(text("Enter 1–1000 characters.", "請輸入 1 至 1000 字。"));
            updateButtons();
            return;
        }
        if (!useModel->isChecked()) {
            showLayout(parseLayoutRequest(request));
            return;
        }
        // Returns before the answer exists; finishChat calls showLayout later and needs its own
        // error handling.
        sendChatRequest(request);
    } catch (const std::exception& e) {
        showLayoutError(QString::fromUtf8(e.what()));
    } catch (const Standard_Failure& e) {
        // Open CASCADE reports through its own exception type, so its message is read separately.
        showLayoutError(QString::fromUtf8(e.GetMessageString()));
    }
}

// Does nothing while the box is shown for picking. The checkbox keeps its state, and the next
// showLayout applies it to the new cabinet.
void BoxCabinetDialog::applyInside()
{
    if (cabinet)
        preview->setHiddenIds(inside->isChecked() ? cabinet->frontIds : QStringList{});
}

// Needs a chosen front. generatePreview checks it, and choosing again cancels the chat request
// that could otherwise end here without one.
void BoxCabinetDialog::showLayout(const BoxCabinetLayout& layout)
{
    // Built into a local first, so a throw leaves the stored cabinet and the widgets as they were.
    QuickCabinetResult built = buildBoxCabinet(box, *front, layout);
    cabinet = std::move(built);
    // From here face clicks are ignored, and the next clearPreview knows it must bring the box
    // back.
    pickingFront = false;
    preview->setModel(cabinet->project.objects, cabinet->rootId);
    preview->yaw = 34.0;
    preview->pitch = 21.0;
    applyInside();
    preview->requestFrame();

    boards->setRowCount(0);
    for (const Entity& object : cabinet->project.objects) {
        // Objects that are not panels get no row, which is why the row count can serve as the
        // number of boards in the summary.
        if (!object.panel)
            continue;
        const int row = boards->rowCount();
        boards->insertRow(row);
        boards->setItem(row, 0, new QTableWidgetItem(object.name));
        boards->setItem(row, 1,
                        new QTableWidgetItem(QStringLiteral("%1 × %2 × %3")
                                                 .arg(general(object.width, 9), general(object.depth, 9),
                                                      general(object.height, 9))));
    }
    QStringList shelves;
    for (int s : layout.shelves)
        shelves.append(QString::number(s));
    const QString back = layout.back ? text("9 mm back", "有 9 mm 背板") : text("no back", "無背板");
    QString summary = english ? QStringLiteral("%1 boards · shelves by bay %2 · %3 doors · %4 mm boards · %5")
                              : QStringLiteral("%1 塊板件 · 各格層板 %2 · %3 扇門 · 板厚 %4 mm · %5");
    // Each arg call fills the lowest marker left, so the order must follow %1 to %5 in both
    // languages. Shelves of 3 and 0 appear as "3 / 0".
    summary = summary.arg(boards->rowCount())
                  .arg(shelves.join(QStringLiteral(" / ")))
                  .arg(layout.doors)
                  .arg(QString::number(layout.thickness))
                  .arg(back);
    if (layout.doors > 0)
        summary += text(" · Inset doors, 2 mm gaps", " · 內嵌門，門縫 2 mm");
    status->setText(summary);
    hint->setText(text("Review the front, interior and cut sizes before converting.", "檢查正面、內籠及板件尺寸，再轉換。"));
    updateButtons();
}

} // namespace ruvo
