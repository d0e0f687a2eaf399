// The electrical point dialog: kind, phase, size, angle and placement mode
// before placing, or applied to the selected points.
#include "app/shell/electrical_settings.h"
#include "app/shell/main_window.h"
#include "app/dialogs/shell_dialogs.h"

#include "import/electrical/electrical_points.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_electrical_state.h"
#include "viewport/widget/viewport_tool_state.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace ruvo {

namespace {

// Runs a modal dialog that gathers the attributes of an electrical point, then starts interactive
// placement with them or applies them to the selected points. Initial values come from QSettings,
// or from the selection when it yields metadata. The dialog's return code decides what follows: 1
// starts placement, 2 applies to the selection, and other codes leave the settings and the
// electrical state as they were. Both accepted paths first store the heights and the placement
// mode in the viewport's electrical state, then pass it the chosen point, and branch only after
// that.
double finiteOr(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}

} // namespace

// The box is returned without a parent; adding it to the form hands it to the dialog, which
// deletes it. A key not yet stored gives `defaultValue`, and a stored 25000 is shown as 20000
// because the range limits it.
QDoubleSpinBox* electricalHeightBox(QSettings& settings, const QString& objectName, const QString& key,
    double defaultValue)
{
    auto* box = new QDoubleSpinBox;
    box->setObjectName(objectName);
    // The range has to come before the value: a new QDoubleSpinBox stops at 99.99, so a height of
    // 200 set first would be cut down to that.
    box->setRange(0.0, 20000.0);
    box->setSuffix(QStringLiteral(" mm"));
    box->setValue(settings.value(key, defaultValue).toDouble());
    return box;
}

void MainWindow::showElectricalSettings()
{
    QSettings settings;
    const std::optional<ElectricalMetadata> selected = viewport->selectedElectricalMetadata();
    ElectricalMetadata metadata;
    // Clamping before the cast keeps a damaged setting within the 26 rows of the kind list: a
    // stored 40 becomes 25 and -1 becomes 0.
    metadata.kind = static_cast<ElectricalKind>(
        std::clamp(settings.value(QStringLiteral("electrical/kind"), 0).toInt(), 0, 25));
    metadata.existing = settings.value(QStringLiteral("electrical/existing"), false).toBool();
    // std::clamp lets NaN through, since its comparisons are false for it, so finiteOr replaces
    // NaN first. An infinite size also becomes 90 rather than the 10000 limit.
    metadata.size = std::clamp(finiteOr(settings.value(QStringLiteral("electrical/size"), 90.0).toDouble(), 90.0),
        1.0, 10000.0);
    metadata.angle = std::clamp(finiteOr(settings.value(QStringLiteral("electrical/angle"), 0.0).toDouble(), 0.0),
        -360.0, 360.0);
    // The selection's values replace the stored ones as a whole and skip the clamps above; for
    // size and angle the spin box ranges below still limit what is shown.
    if (selected)
        metadata = *selected;

    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("modelElectricalSettings"));
    dialog.setWindowTitle(QStringLiteral("3D 電掣／插座位置"));
    auto* form = new QFormLayout(&dialog);
    auto* help = new QLabel(QStringList{QStringLiteral("牆角定位：先點牆角，再沿牆向左／右移動鼠標。"),
        QStringLiteral("輸入一個橫向距離會使用預設高度；亦可輸入 高度,距離，例如 200,1500。"),
        QStringLiteral("高度由所點參考角向上量度，距離沿鼠標方向；單位 mm。"),
        QStringLiteral("每次完成可重新點參考角。Esc 取消定位。"),
        QStringLiteral("工程平面圖會自動使用對應符號；原有藍色，新造紅色。")}.join(QLatin1Char('\n')));
    help->setWordWrap(true);
    form->addRow(help);

    auto* mode = new QComboBox;
    mode->setObjectName(QStringLiteral("electricalPlacementMode"));
    mode->addItem(QStringLiteral("牆角定位：高度,橫向距離"));
    mode->addItem(QStringLiteral("直接點放（牆／板面）"));
    mode->setCurrentIndex(viewport->electricalState->wallCornerMode ? 0 : 1);
    form->addRow(QStringLiteral("放置方式"), mode);

    auto* kind = new QComboBox;
    kind->setObjectName(QStringLiteral("modelElectricalKind"));
    // Adding the kinds in numeric order makes the row index equal to the enum value, which both
    // the preselection below and the cast back after the dialog depend on.
    for (int k = 0; k <= 25; ++k)
        kind->addItem(electricalKindLabel(static_cast<ElectricalKind>(k)));
    kind->setCurrentIndex(static_cast<int>(metadata.kind));
    form->addRow(QStringLiteral("種類"), kind);

    QDoubleSpinBox* socketHeight = electricalHeightBox(settings, QStringLiteral("socketDefaultHeight"),
        QStringLiteral("electrical/socketHeight"), 200.0);
    form->addRow(QStringLiteral("蘇位預設離參考角高度"), socketHeight);
    QDoubleSpinBox* switchHeight = electricalHeightBox(settings, QStringLiteral("switchDefaultHeight"),
        QStringLiteral("electrical/switchHeight"), 1300.0);
    form->addRow(QStringLiteral("燈掣預設離參考角高度"), switchHeight);

    auto* phase = new QComboBox;
    phase->setObjectName(QStringLiteral("modelElectricalPhase"));
    phase->addItem(QStringLiteral("新造 · 紅色"), false);
    phase->addItem(QStringLiteral("原有 · 藍色"), true);
    phase->setCurrentIndex(metadata.existing ? 1 : 0);
    form->addRow(QStringLiteral("狀態"), phase);

    auto* size = new QDoubleSpinBox;
    size->setObjectName(QStringLiteral("modelElectricalSize"));
    size->setRange(1.0, 10000.0);
    size->setDecimals(1);
    size->setValue(metadata.size);
    form->addRow(QStringLiteral("圖案大小 mm"), size);

    auto* angle = new QDoubleSpinBox;
    angle->setObjectName(QStringLiteral("modelElectricalAngle"));
    angle->setRange(-360.0, 360.0);
    angle->setDecimals(1);
    angle->setValue(metadata.angle);
    form->addRow(QStringLiteral("面內角度 °"), angle);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    auto* place = buttons->addButton(QStringLiteral("開始定位電位"), QDialogButtonBox::AcceptRole);
    place->setObjectName(QStringLiteral("placeModelElectrical"));
    // A button in ApplyRole does not emit accepted(), so it needs its own handler. That handler
    // ends the dialog with 2, which differs from QDialog's own 0 for rejected and 1 for accepted.
    auto* apply = buttons->addButton(QStringLiteral("套用至所選 3D 電掣"), QDialogButtonBox::ApplyRole);
    apply->setObjectName(QStringLiteral("applyModelElectrical"));
    apply->setEnabled(selected.has_value());
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    connect(apply, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(2); });
    form->addRow(buttons);

    const int result = runDialog(dialog);
    if (result != 1 && result != 2) {
        // The tool entry checked itself when triggered; show the tool really active.
        const auto current = toolActions.find(viewport->toolState->tool);
        if (current != toolActions.end())
            current->second->setChecked(true);
        return;
    }
    settings.setValue(QStringLiteral("electrical/socketHeight"), socketHeight->value());
    settings.setValue(QStringLiteral("electrical/switchHeight"), switchHeight->value());
    viewport->electricalState->electricalSocketHeight = socketHeight->value();
    viewport->electricalState->electricalSwitchHeight = switchHeight->value();
    // The heights above and the values below are stored for both results, so applying to a
    // selection also changes what the dialog offers next time when no point is selected.
    ElectricalMetadata chosen;
    chosen.kind = static_cast<ElectricalKind>(kind->currentIndex());
    chosen.existing = phase->currentData().toBool();
    chosen.size = size->value();
    chosen.angle = angle->value();
    viewport->electricalState->wallCornerMode = mode->currentIndex() == 0;
    // Drops a frame kept from an earlier reference corner, so that placement under the new mode
    // and heights does not start from it.
    viewport->electricalState->cornerFrame.reset();
    // This runs before the branch because applyElectricalToSelection takes no values: the chosen
    // point has to reach the viewport here first.
    viewport->startElectricalPlacement(chosen);
    settings.setValue(QStringLiteral("electrical/kind"), static_cast<int>(chosen.kind));
    settings.setValue(QStringLiteral("electrical/existing"), chosen.existing);
    settings.setValue(QStringLiteral("electrical/size"), chosen.size);
    settings.setValue(QStringLiteral("electrical/angle"), chosen.angle);
    if (result == 2) {
        viewport->applyElectricalToSelection();
        activateTool(0);
        return;
    }
    bringViewportForward();
    viewport->setTool(27);
    showToolHint(viewport->toolState->interruptedTool.has_value());
}

} // namespace ruvo
