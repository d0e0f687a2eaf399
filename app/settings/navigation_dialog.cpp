/*
 * Edits the orbit, zoom and pan speed factors. They are read from the host, shown in three boxes
 * and, once host.exec returns true, handed back to the host, which is then asked to save them. If
 * the host offers no save callback, the dialog writes the three keys to QSettings itself.
 */
#include "app/settings/settings_dialogs.h"

#include "app/settings/settings_host.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace ruvo {

void showNavigationSettings(SettingsHost& host)
{
    // These values stay in place when the host has no callback to fill them in, so the boxes then
    // open at normal speed.
    double orbit = 1.0, zoom = 1.0, pan = 1.0;
    if (host.navigationSpeeds)
        host.navigationSpeeds(orbit, zoom, pan);

    QDialog dialog(host.window);
    dialog.setObjectName(QStringLiteral("navigationSettingsDialog"));
    dialog.setWindowTitle(host.text("視角控制", "Camera Controls"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* hint = new QLabel(host.text("選取物件後以所選中心環視；取消選取後恢復畫面中心。Home 放大至所選，Shift+Z 顯示全部。",
        "Orbit around selected geometry; deselect to use the view centre. Home fits selection; Shift+Z fits all."));
    hint->setWordWrap(true);
    layout->addWidget(hint);

    auto* form = new QFormLayout;
    // Adds one speed row. The box limits what it is given to its range, so a speed of 7 opens as
    // 5.00 and one of 0.05 as 0.10, and accepting the dialog passes on the limited number.
    const auto speedBox = [&](const char* name, const char* zh, const char* en, double value) {
        auto* box = new QDoubleSpinBox;
        box->setObjectName(QString::fromUtf8(name));
        box->setRange(0.1, 5.0);
        box->setDecimals(2);
        box->setSingleStep(0.1);
        box->setSuffix(QStringLiteral(" ×"));
        box->setValue(value);
        form->addRow(host.text(zh, en), box);
        return box;
    };
    QDoubleSpinBox* orbitBox = speedBox("orbitSpeed", "環視速度", "Orbit speed", orbit);
    QDoubleSpinBox* zoomBox = speedBox("zoomSpeed", "放大／縮小速度", "Zoom speed", zoom);
    QDoubleSpinBox* panBox = speedBox("panSpeed", "平移速度", "Pan speed", pan);
    layout->addLayout(form);

    auto* note = new QLabel(host.text("1.00 × 為原本速度；數值越低越慢，越高越快。縮放設定同時適用於滾輪及 Z 拖曳。",
        "1.00 × is the original speed. Lower is slower, higher is faster. Zoom applies to the wheel and Z drag."));
    note->setWordWrap(true);
    layout->addWidget(note);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::RestoreDefaults);
    buttons->button(QDialogButtonBox::RestoreDefaults)->setText(host.text("恢復預設", "Restore Defaults"));
    // Resets the boxes alone; the speeds in use change on OK.
    QObject::connect(buttons->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, &dialog, [=] {
        orbitBox->setValue(1.0);
        zoomBox->setValue(1.0);
        panBox->setValue(1.0);
    });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);

    if (!host.exec(dialog))
        return;
    // The speeds are set before saving because the save callback takes no arguments and so has
    // nothing but the host's own state to go by.
    if (host.setNavigationSpeeds)
        host.setNavigationSpeeds(orbitBox->value(), zoomBox->value(), panBox->value());
    if (host.saveNavigationSpeeds) {
        host.saveNavigationSpeeds();
        return;
    }
    // No view to hold them: the next view reads them from the store.
    QSettings settings;
    settings.setValue(QStringLiteral("camera/orbitSpeed"), orbitBox->value());
    settings.setValue(QStringLiteral("camera/zoomSpeed"), zoomBox->value());
    settings.setValue(QStringLiteral("camera/panSpeed"), panBox->value());
}

} // namespace ruvo
