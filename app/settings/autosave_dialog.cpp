/*
 * Edits whether recovery copies are kept and how often they are saved. The widgets start from
 * QSettings, and the dialog runs through host.exec; a false result returns before anything is
 * written. Otherwise both values are stored and synced first and the host callback runs last, so a
 * callback that rereads the store finds the new values.
 */
#include "app/settings/settings_dialogs.h"

#include "app/settings/settings_host.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QMainWindow>
#include <QSettings>
#include <QSpinBox>

#include <algorithm>

namespace ruvo {

void showAutosaveSettings(SettingsHost& host)
{
    QSettings settings;
    QDialog dialog(host.window);
    dialog.setObjectName(QStringLiteral("autosaveSettingsDialog"));
    dialog.setWindowTitle(host.text("自動儲存／復原副本", "Autosave / Recovery"));
    auto* form = new QFormLayout(&dialog);

    auto* enabled = new QCheckBox(host.text("啟用自動儲存復原副本", "Enable automatic recovery copies"));
    enabled->setObjectName(QStringLiteral("autosaveEnabled"));
    enabled->setChecked(settings.value(QStringLiteral("autosave/enabled"), true).toBool());
    form->addRow(enabled);

    auto* seconds = new QSpinBox;
    seconds->setObjectName(QStringLiteral("autosaveSeconds"));
    seconds->setRange(10, 3600);
    seconds->setSuffix(host.text(" 秒", " seconds"));
    // The stored number may lie outside the box's range, or not be a number at all: 5 becomes 10,
    // 9000 becomes 3600, and text that toInt turns into 0 also ends up as 10.
    seconds->setValue(std::clamp(settings.value(QStringLiteral("autosave/seconds"), 30).toInt(), 10, 3600));
    // The connection below reports later toggles, not the state already loaded, so the first state
    // is set by hand.
    seconds->setEnabled(enabled->isChecked());
    QObject::connect(enabled, &QCheckBox::toggled, seconds, &QSpinBox::setEnabled);
    form->addRow(host.text("儲存間隔", "Interval"), seconds);

    auto* note = new QLabel(host.text(
        "背景儲存已確認的修改；正在拖動的預覽不會儲存。\n沒有新修改時不會重複儲存。復原副本不會覆寫原工程檔。\n"
        "如程式意外關閉，下次啟動可選擇復原；正式存檔仍請使用 Ctrl+S。",
        "Confirmed edits are saved in the background; drag previews are excluded.\nUnchanged projects are not "
        "repeatedly saved. The original project is never overwritten.\nAfter an interrupted session, recovery is "
        "offered at startup. Use Ctrl+S to save the project."));
    note->setWordWrap(true);
    form->addRow(note);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);

    if (!host.exec(dialog))
        return;
    settings.setValue(QStringLiteral("autosave/enabled"), enabled->isChecked());
    // Written even when the checkbox is off, so the chosen interval is still there when autosave
    // is enabled again.
    settings.setValue(QStringLiteral("autosave/seconds"), seconds->value());
    settings.sync();
    if (host.applyAutosaveSettings)
        host.applyAutosaveSettings();
}

} // namespace ruvo
