/*
 * Runs the modal dialog for editing the snap settings and carries an accepted result to the store
 * and the rest of the window. The widgets are filled from the host's live settings, or from a
 * freshly loaded record if the host has none. Until the dialog is accepted only widgets change, so
 * cancelling leaves the record as it was. On acceptance the values go from the widgets to the
 * record, then to the store, then to the host's callback, the two toggles in the main window and
 * the viewport.
 */
#include "app/settings/settings_dialogs.h"

#include "app/settings/settings_host.h"
#include "viewport/snapping/snap_settings.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <map>

namespace ruvo {

void showSnapSettings(SettingsHost& host)
{
    // Stands in when the host has no live record. Edits then go into this local one, and save() is
    // what keeps them after the function returns.
    SnapSettings stored;
    SnapSettings& snap = host.snapSettings ? *host.snapSettings : stored;
    const QString gridSnap = QStringLiteral("Grid Snap");

    QDialog dialog(host.window);
    dialog.setObjectName(QStringLiteral("snapSettingsDialog"));
    dialog.setWindowTitle(QStringLiteral("Settings → Snapping / 磁吸設定"));
    auto* layout = new QVBoxLayout(&dialog);

    // Grid Snap is kept in its own flag, not in the kinds map, so it is appended by hand and gets
    // the last row.
    QStringList kinds = snap.kinds.keys(); // QMap keys are in ascending order
    kinds.append(gridSnap);
    // Both maps are keyed by the raw kind name. The button handlers capture them by reference,
    // which holds because they are locals of the function that runs the dialog.
    std::map<QString, QCheckBox*> boxes;
    std::map<QString, QSpinBox*> priorityBoxes;
    for (const QString& kind : kinds) {
        auto* row = new QHBoxLayout;
        QString text = kind;
        // Changes the visible label only; object names and map keys keep the plain kind.
        if (kind == QLatin1String("Auto Alignment"))
            text = QStringLiteral("Auto Alignment / 自動對位線");
        else if (kind == QLatin1String("Quadrant"))
            text = QStringLiteral("Quadrant / 四分點");
        auto* box = new QCheckBox(text);
        box->setObjectName(QStringLiteral("snap_") + kind);
        if (kind == QLatin1String("Auto Alignment"))
            box->setToolTip(QStringLiteral("停留在端點、中點或直邊約 0.25 秒，再移開滑鼠沿虛線對位；Esc 清除參考。"));
        box->setChecked(kind == gridSnap ? snap.grid : snap.kinds.value(kind, false));
        auto* priority = new QSpinBox;
        priority->setObjectName(QStringLiteral("snapPriority_") + kind);
        // The range has to be set before the value, which is clamped to it: a stored priority of
        // 15 shows as 10, and 10 is what gets saved on OK.
        priority->setRange(-10, 10);
        priority->setToolTip(QStringLiteral("優先級：數值越高，越優先吸附"));
        priority->setValue(snap.priorities.value(kind, 0));
        row->addWidget(box, 1);
        row->addWidget(priority);
        layout->addLayout(row);
        boxes[kind] = box;
        priorityBoxes[kind] = priority;
    }

    auto* form = new QFormLayout;
    // Adds one labelled row to the form; a null name leaves the box without an object name. Range
    // comes before value because a new spin box stops at 99.99, so a marker size of 120 would be
    // cut to that if it were set first.
    const auto distanceBox = [&](const char* name, const QString& label, double low, double high, double value) {
        auto* box = new QDoubleSpinBox;
        if (name)
            box->setObjectName(QString::fromUtf8(name));
        box->setDecimals(2);
        box->setRange(low, high);
        box->setValue(value);
        form->addRow(label, box);
        return box;
    };
    QDoubleSpinBox* sensitivity = distanceBox("snapSensitivity", QStringLiteral("Snap Sensitivity (px)"), 3, 96, snap.sensitivity);
    QDoubleSpinBox* marker = distanceBox(nullptr, QStringLiteral("Snap Marker Size (px)"), 4, 128, snap.markerSize);
    QDoubleSpinBox* axis = distanceBox("snapAxisSensitivity", QStringLiteral("水平／軸向捕捉範圍 (px)"), 3, 64, snap.axisSensitivity);
    QDoubleSpinBox* release = distanceBox("snapReleaseFactor", QStringLiteral("磁吸保持範圍 / Hold radius ×"), 1, 2.5, snap.releaseFactor);
    // With the default step of 1, two clicks would take 1.3 to 2.3 and then to the 2.5 limit.
    release->setSingleStep(0.1);
    layout->addLayout(form);

    auto* buttonRow = new QHBoxLayout;
    auto* enableAll = new QPushButton(QStringLiteral("Enable All"));
    auto* disableAll = new QPushButton(QStringLiteral("Disable All"));
    auto* reset = new QPushButton(QStringLiteral("Reset to Default"));
    buttonRow->addWidget(enableAll);
    buttonRow->addWidget(disableAll);
    buttonRow->addWidget(reset);
    layout->addLayout(buttonRow);
    // Grid Snap is in the map too, so this button and Disable All also switch it, whereas the
    // reset leaves it off.
    QObject::connect(enableAll, &QPushButton::clicked, &dialog, [&] {
        for (auto& [kind, box] : boxes)
            box->setChecked(true);
    });
    QObject::connect(disableAll, &QPushButton::clicked, &dialog, [&] {
        for (auto& [kind, box] : boxes)
            box->setChecked(false);
    });
    // Only the widgets are reset, so Cancel still discards it. The four numbers repeat the initial
    // values in SnapSettings and must be changed together with them.
    QObject::connect(reset, &QPushButton::clicked, &dialog, [&] {
        for (auto& [kind, box] : boxes)
            box->setChecked(kind != gridSnap);
        sensitivity->setValue(16);
        marker->setValue(10);
        axis->setValue(10);
        release->setValue(1.3);
        for (auto& [kind, box] : priorityBoxes)
            box->setValue(defaultSnapPriorities().value(kind, 0));
    });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);

    // Up to here the record has only been read, so leaving now needs no undo.
    if (!host.exec(dialog))
        return;
    // Grid Snap must stay out of the kinds map: the list of rows is that map's keys plus Grid
    // Snap, so a stored entry would give it two rows the next time.
    for (auto& [kind, box] : boxes) {
        if (kind == gridSnap)
            snap.grid = box->isChecked();
        else
            snap.kinds[kind] = box->isChecked();
    }
    for (auto& [kind, box] : priorityBoxes)
        snap.priorities[kind] = box->value();
    snap.active = true; // confirming this dialog always switches snapping on
    snap.sensitivity = sensitivity->value();
    snap.markerSize = marker->value();
    snap.axisSensitivity = axis->value();
    snap.releaseFactor = release->value();
    // Saved before the callback, so a listener that reads the store finds the new values.
    snap.save();
    if (host.snapSettingsChanged)
        host.snapSettingsChanged();
    // The toggles mirror the record. Their signals are blocked because the values are already
    // stored and announced, and a toggle handler would otherwise act on the same change again.
    if (host.window) {
        if (auto* gridToggle = host.window->findChild<QCheckBox*>(QStringLiteral("gridSnapToggle"))) {
            const QSignalBlocker block(gridToggle);
            gridToggle->setChecked(snap.grid);
        }
        if (auto* snapToggle = host.window->findChild<QAction*>(QStringLiteral("geometrySnapToggle"))) {
            const QSignalBlocker block(snapToggle);
            snapToggle->setChecked(snap.active);
        }
    }
    if (host.repaintViewport)
        host.repaintViewport();
}

} // namespace ruvo
