/*
 * Edits the sizes of the cursor, crosshair, snap marker, snap radius and two kinds of text in one
 * dialog, with a preview grid that follows the cursor size. Start values come from the host where
 * it supplies them and otherwise mostly from QSettings. Widget changes touch nothing outside the
 * dialog until host.exec returns true; then the host's live values, the snap record and the stored
 * keys are all updated, and the cursor callbacks run last.
 */
#include "app/settings/settings_dialogs.h"

#include "app/icons/icon_kit.h"
#include "app/icons/tool_cursors.h"
#include "app/settings/settings_host.h"
#include "viewport/snapping/snap_settings.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ruvo {

namespace {

// Fits fractional sizes to the integer spin boxes. Accepting the dialog writes the whole number
// back, so a text height of 14.5 opens as 15 and is stored as 15 even if its box was not touched.
int rounded(double value)
{
    return static_cast<int>(std::lround(value)); // halves away from zero
}

} // namespace

void showCursorSettings(SettingsHost& host)
{
    QSettings settings;
    // Stands in when the host has no snap record, so the code below can read, change and save
    // through one reference in both cases.
    SnapSettings stored;
    SnapSettings& snap = host.snapSettings ? *host.snapSettings : stored;

    QDialog dialog(host.window);
    dialog.setObjectName(QStringLiteral("cursorSettingsDialog"));
    dialog.setWindowTitle(host.text("滑鼠游標設定", "Mouse Cursor Settings"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* hint = new QLabel(host.text("游標、十字架及磁吸點可分開調大；磁吸範圍只影響捕捉距離，不改變幾何精度。",
        "Adjust cursor, crosshair, snap marker and acquisition radius independently. Exact geometry stays unchanged."));
    hint->setWordWrap(true);
    layout->addWidget(hint);

    auto* cursorRow = new QHBoxLayout;
    cursorRow->addWidget(new QLabel(host.text("游標大小", "Cursor size")));
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(QStringLiteral("cursorSizeSlider"));
    slider->setRange(24, 128);
    slider->setSingleStep(4);
    cursorRow->addWidget(slider, 1);
    auto* cursorBox = new QSpinBox;
    cursorBox->setObjectName(QStringLiteral("cursorSize"));
    cursorBox->setRange(24, 128);
    cursorBox->setSingleStep(4);
    cursorBox->setSuffix(QStringLiteral(" px"));
    cursorRow->addWidget(cursorBox);
    layout->addLayout(cursorRow);
    // The two controls drive each other without looping, because setValue emits nothing when the
    // value is unchanged: the slider at 50 sets the box to 50, the box sends 50 back, and the
    // slider stays silent.
    QObject::connect(slider, &QSlider::valueChanged, cursorBox, &QSpinBox::setValue);
    QObject::connect(cursorBox, &QSpinBox::valueChanged, slider, &QSlider::setValue);

    auto* form = new QFormLayout;
    // Adds one labelled pixel row to the form. The range has to come before the value: a new
    // QSpinBox ends at 99, so a crosshair of 200 set first would be cut to 99.
    const auto sizeBox = [&](const char* name, const char* zh, const char* en, int low, int high, int value) {
        auto* box = new QSpinBox;
        box->setObjectName(QString::fromUtf8(name));
        box->setRange(low, high);
        box->setSuffix(QStringLiteral(" px"));
        box->setValue(value);
        form->addRow(host.text(zh, en), box);
        return box;
    };
    // The host's current value wins over the stored one. The clamp covers the stored fallback; a
    // host value is limited by the range of its box instead.
    const int crosshair = host.crosshairSize
        ? *host.crosshairSize
        : std::clamp(settings.value(QStringLiteral("cursor/crosshairSize"), 16).toInt(), 0, 256);
    // pixelSize() is -1 for a font whose size was given in points, so such a font falls through to
    // the stored pixel size.
    const int measurementFont = host.measurementInput && host.measurementInput->font().pixelSize() > 0
        ? host.measurementInput->font().pixelSize()
        : std::clamp(settings.value(QStringLiteral("cursor/measurementFont"), 16).toInt(), 12, 48);
    const double textHeight = host.dimensionTextHeight
        ? *host.dimensionTextHeight
        : std::clamp(settings.value(QStringLiteral("dimension/textHeight"), 14.0).toDouble(), 6.0, 256.0);
    QSpinBox* crosshairBox = sizeBox("crosshairSize", "十字架大小（0 關閉）", "Crosshair size (0 off)", 0, 256, crosshair);
    QSpinBox* markerBox = sizeBox("cursorSnapMarker", "磁吸點大小", "Snap marker size", 4, 128, rounded(snap.markerSize));
    QSpinBox* radiusBox = sizeBox("cursorSnapRadius", "磁吸捕捉範圍", "Snap acquisition radius", 3, 96, rounded(snap.sensitivity));
    QSpinBox* measurementBox = sizeBox("measurementFontSize", "尺寸輸入文字大小", "Measurement input text", 12, 48, measurementFont);
    QSpinBox* dimensionBox = sizeBox("dimensionFontSize", "新標註文字大小", "New dimension text", 6, 256, rounded(textHeight));
    layout->addLayout(form);

    struct Preview {
        int kind;
        const char* zh;
        const char* en;
    };
    // The numbers are the tool kinds handed to cursorPixmap and toolCursor. The loop below runs to
    // a fixed 6, so it has to change together with this list.
    const Preview previews[] = {{0, "選取", "Select"}, {1, "畫線", "Line"}, {15, "橡皮擦", "Eraser"},
        {6, "推拉", "Push/Pull"}, {9, "移動", "Move"}, {18, "平移", "Pan"}};
    auto* grid = new QGridLayout;
    QList<QPair<int, QLabel*>> previewLabels;
    for (int i = 0; i < 6; ++i) {
        auto* cell = new QWidget;
        auto* cellLayout = new QVBoxLayout(cell);
        auto* picture = new QLabel;
        picture->setObjectName(QStringLiteral("cursorPreview_%1").arg(previews[i].kind));
        picture->setFixedSize(136, 132);
        picture->setAlignment(Qt::AlignCenter);
        picture->setStyleSheet(QStringLiteral("background:#25282D;border:1px solid #586676;border-radius:6px;"));
        auto* caption = new QLabel(host.text(previews[i].zh, previews[i].en));
        caption->setAlignment(Qt::AlignCenter);
        cellLayout->addWidget(picture, 0, Qt::AlignCenter);
        cellLayout->addWidget(caption, 0, Qt::AlignCenter);
        // Three cells to a row: entry 4, Move, lands in row 1, column 1.
        grid->addWidget(cell, i / 3, i % 3);
        previewLabels.append({previews[i].kind, picture});
    }
    layout->addLayout(grid);
    // Redraws every preview and also gives each label the matching cursor, so hovering over it
    // shows the real thing. The pixel ratio is read on each call because the dialog may have moved
    // to a screen with different scaling.
    const auto refreshPreview = [&dialog, previewLabels](int size) {
        const double ratio = dialog.devicePixelRatioF();
        for (const auto& [kind, label] : previewLabels) {
            label->setPixmap(cursorPixmap(kind, size, ratio, 0));
            label->setCursor(toolCursor(kind, size, ratio, 0));
        }
    };
    QObject::connect(cursorBox, &QSpinBox::valueChanged, &dialog, refreshPreview);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::RestoreDefaults);
    buttons->button(QDialogButtonBox::RestoreDefaults)->setText(host.text("恢復預設", "Restore Defaults"));
    // Changes the widgets alone, so Cancel still discards the defaults. Setting the cursor box
    // also moves the slider and redraws the previews through the connections above.
    QObject::connect(buttons->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, &dialog, [=] {
        cursorBox->setValue(40);
        crosshairBox->setValue(16);
        markerBox->setValue(10);
        radiusBox->setValue(16);
        measurementBox->setValue(16);
        dimensionBox->setValue(14);
    });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);

    const int size = host.cursorSize ? host.cursorSize() : cursorSize();
    cursorBox->setValue(size);
    // Done explicitly because a size of 24 equals the box's minimum, where it already stands; no
    // valueChanged would fire and the previews would stay empty. Reading the box instead of size
    // also picks up its clamping.
    slider->setValue(cursorBox->value());
    refreshPreview(cursorBox->value());

    if (!host.exec(dialog))
        return;
    if (host.crosshairSize)
        *host.crosshairSize = crosshairBox->value();
    if (host.dimensionTextHeight)
        *host.dimensionTextHeight = dimensionBox->value();
    snap.markerSize = markerBox->value();
    snap.sensitivity = radiusBox->value();
    // The record is complete and saved before the host is told that it changed.
    snap.save();
    if (host.snapSettingsChanged)
        host.snapSettingsChanged();
    if (host.measurementInput) {
        // font() yields a copy, so it is changed and set again; family and weight stay as they
        // were.
        QFont font = host.measurementInput->font();
        font.setPixelSize(measurementBox->value());
        host.measurementInput->setFont(font);
    }
    // Stored whether or not the host has live values for them, since these keys are the fallback
    // the next time the dialog opens.
    settings.setValue(QStringLiteral("cursor/crosshairSize"), crosshairBox->value());
    settings.setValue(QStringLiteral("cursor/measurementFont"), measurementBox->value());
    settings.setValue(QStringLiteral("dimension/textHeight"), dimensionBox->value());
    if (host.repaintViewport)
        host.repaintViewport();
    settings.setValue(QStringLiteral("cursor/size"), cursorBox->value());
    settings.sync();
    // The host gets the new size after it is stored, and the drawing cursor is updated after that,
    // so the update can already use the new size.
    if (host.setCursorSize)
        host.setCursorSize(cursorBox->value());
    if (host.updateDrawingCursor)
        host.updateDrawingCursor();
}

} // namespace ruvo
