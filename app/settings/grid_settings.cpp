/*
 * Lets the user edit the view's grid record and keeps a copy of it in the settings store. The
 * dialog works on a local copy, so the host's record stays as it was until OK; then the copy
 * replaces the record, is written to the store, and the viewport is repainted. Without a grid
 * record the dialog does not open.
 */
#include "app/settings/grid_settings.h"

#include "app/settings/settings_host.h"
#include "viewport/widget/viewport_display_state.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QMainWindow>
#include <QPushButton>
#include <QSettings>

#include <algorithm>
#include <cmath>

namespace ruvo {

namespace {

// The label doubles as the object name, so rewording it also changes the name the box is found by.
// Decimals are set before the value because the box rounds to its current precision: with the
// default of two, 0.125 would lose its last digit.
QDoubleSpinBox* addBox(QFormLayout* form, const char* label, double low, double high, double value)
{
    auto* box = new QDoubleSpinBox;
    box->setObjectName(QString::fromUtf8(label));
    box->setDecimals(3);
    box->setRange(low, high);
    box->setValue(value);
    form->addRow(QString::fromUtf8(label), box);
    return box;
}

} // namespace

void writeGridSettings(const GridSettings& g)
{
    QSettings store;
    store.beginGroup(QStringLiteral("grid"));
    store.setValue(QStringLiteral("visible"), g.visible);
    store.setValue(QStringLiteral("spacing"), g.spacing);
    store.setValue(QStringLiteral("majorInterval"), g.majorInterval);
    store.setValue(QStringLiteral("opacity"), g.opacity);
    store.setValue(QStringLiteral("plane"), g.plane);
    store.setValue(QStringLiteral("x"), g.originX);
    store.setValue(QStringLiteral("y"), g.originY);
    store.setValue(QStringLiteral("z"), g.originZ);
    // HexRgb gives "#rrggbb" without alpha; the grid's opacity has its own key.
    store.setValue(QStringLiteral("color"), g.colour.name(QColor::HexRgb));
    store.endGroup();
    store.sync();
}

void showGridSettings(SettingsHost& host)
{
    // The view loads the record; without a view there is no grid to edit.
    if (!host.grid)
        return;
    GridSettings work = *host.grid;
    QDialog dialog(host.window);
    dialog.setObjectName(QStringLiteral("gridSettingsDialog"));
    dialog.setWindowTitle(QStringLiteral("Settings → Grid / 格線設定"));
    auto* form = new QFormLayout(&dialog);

    auto* visible = new QCheckBox;
    visible->setChecked(work.visible);
    form->addRow(QStringLiteral("Grid On / Off"), visible);
    QDoubleSpinBox* spacing = addBox(form, "Grid Spacing (mm)", 0.1, 1e6, work.spacing);
    QDoubleSpinBox* interval = addBox(form, "Major Grid Interval", 1, 100, work.majorInterval);
    QDoubleSpinBox* opacity = addBox(form, "Grid Opacity", 0, 1, work.opacity);
    QDoubleSpinBox* x = addBox(form, "Origin X", -1e7, 1e7, work.originX);
    QDoubleSpinBox* y = addBox(form, "Origin Y", -1e7, 1e7, work.originY);
    QDoubleSpinBox* z = addBox(form, "Origin Z", -1e7, 1e7, work.originZ);
    auto* plane = new QComboBox;
    plane->addItems({QStringLiteral("XY"), QStringLiteral("XZ"), QStringLiteral("YZ")});
    // An index outside the list would leave the combo box without a selection, and -1 would then
    // be saved on OK. A stored 7 opens as YZ instead.
    plane->setCurrentIndex(std::clamp(work.plane, 0, 2));
    form->addRow(QStringLiteral("Grid Plane"), plane);
    auto* colour = new QPushButton(work.colour.name(QColor::HexRgb));
    form->addRow(QStringLiteral("Grid Color"), colour);
    // A picked colour goes into the working copy at once, so the next pick starts from it, yet
    // Cancel still drops it. An invalid colour changes nothing.
    QObject::connect(colour, &QPushButton::clicked, &dialog, [&] {
        const QColor picked = host.color(work.colour, &dialog);
        if (picked.isValid()) {
            work.colour = picked;
            colour->setText(picked.name(QColor::HexRgb));
        }
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);

    if (!host.exec(dialog))
        return;
    work.visible = visible->isChecked();
    work.spacing = spacing->value();
    // The box accepts three decimals but the record holds a whole number: 7.9 becomes 7. The box's
    // minimum of 1 keeps the result from reaching 0.
    work.majorInterval = static_cast<int>(std::trunc(interval->value()));
    work.opacity = opacity->value();
    work.originX = x->value();
    work.originY = y->value();
    work.originZ = z->value();
    // The combo index is the stored value, 0 for XY, 1 for XZ and 2 for YZ, so reordering the
    // items would change the meaning of saved settings.
    work.plane = plane->currentIndex();
    *host.grid = work;
    writeGridSettings(work);
    if (host.repaintViewport)
        host.repaintViewport();
}

} // namespace ruvo
