// The furniture angle dialog: the custom-angle view's angle and the parts
// hidden in the interior view, chosen on a rotating preview of one piece.
#include "drawings/workspace/furniture_angle_dialog.h"

#include "drawings/workspace/failure_text.h"
#include "furniture/dialogs/furniture_angle_preview.h"
#include "model/document/visibility.h"
#include "model/records/project_data.h"
#include "model/records/scene_hierarchy.h"
#include "model/records/scoped_timer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace ruvo {

// Lets the user turn one furniture piece and tick the parts its interior view leaves out, working
// on copies until OK. openFurnitureAngleDialog gathers the checked pieces, builds the widgets and
// hands them to a local AngleRun, whose methods answer the signals. Ticks in the tree and clicks
// in the preview meet in updateHiddenFromTree, which edits the working list and sends it to the
// preview. Angle and list reach the export dialog's controls only after the dialog is accepted.
FurnitureAngleDialog::FurnitureAngleDialog(QWidget* parent)
    : QDialog(parent)
{
}

FurnitureAngleDialog::~FurnitureAngleDialog() = default;

// OK, Cancel and the window's close button end here, so the preview is closed on each of these
// ways out while the dialog still exists.
void FurnitureAngleDialog::done(int result)
{
    qInfo("Furniture angle close begin: result=%d, renderer=raster-worker", result);
    QElapsedTimer clock;
    clock.start();
    // No frame may reach a preview that is going away.
    if (preview)
        preview->close();
    QDialog::done(result);
    qInfo("Furniture angle close complete: %.3f ms", double(clock.nsecsElapsed()) / 1e6);
}

namespace {

void showAngleReadout(QLabel* label, double azimuth, double elevation)
{
    label->setText(QStringLiteral("水平 %1° · 仰角 %2° · 自訂角度圖使用此角度；內籠固定正面。平移／縮放只方便檢視。")
                       .arg(azimuth, 0, 'f', 1)
                       .arg(elevation, 0, 'f', 1));
}

// The state of one run: the pieces offered, the working hidden list and whether a part was picked.
struct AngleRun {
    const ProjectData& project;
    QStringList candidateIds;
    // Holds ids from any piece, not just the shown one, so choices survive switching pieces.
    QList<QString> editedHiddenIds;
    // Set by a click in the preview, not by a tick in the tree; on OK it can switch the interior
    // view on.
    bool pickedInPreview = false;
    FurnitureAnglePreview* preview = nullptr;
    QComboBox* pieces = nullptr;
    QTreeWidget* tree = nullptr;
    QLabel* readout = nullptr;

    QString shownId() const { return pieces->currentData().toString(); }

    // Creates missing ancestors first and records each item in `items`, so a part gets one item
    // whatever order the ids arrive in. With door D under frame F under the shown piece P, asking
    // for D first creates F at top level and then D below it; a later request for F returns the
    // same item.
    QTreeWidgetItem* partItemFor(const QString& id, QHash<QString, QTreeWidgetItem*>& items)
    {
        if (QTreeWidgetItem* known = items.value(id))
            return known;
        const Entity* entity = findEntity(project.objects, id);
        if (!entity)
            return nullptr;
        // The shown piece gets no item of its own; its direct children become top-level items.
        QTreeWidgetItem* parent = entity->parentId == shownId() ? nullptr : partItemFor(entity->parentId, items);
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, entity->name);
        item->setData(0, Qt::UserRole, id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, editedHiddenIds.contains(id) ? Qt::Checked : Qt::Unchecked);
        items.insert(id, item);
        return item;
    }

    void showFurnitureParts()
    {
        // Storing the id on a new item would otherwise emit itemChanged while the item still reads
        // unchecked, and updateHiddenFromTree would drop that id from the list before its check
        // state is looked up.
        const QSignalBlocker block(tree);
        tree->clear();
        QHash<QString, QTreeWidgetItem*> items;
        for (const QString& id : descendantIds(project.objects, shownId(), false))
            partItemFor(id, items);
        tree->expandAll();
        // Parts on a layer switched off stay in the tree but are not drawn.
        std::vector<Entity> shown = project.objects;
        // Reasons are worked out from the untouched project while the flag changes only in the
        // copy, so clearing one entity cannot affect the answer for the next.
        for (Entity& entity : shown)
            if (entityVisibilityReasons(project.objects, project.visibility, entity.id, QString()) & LayerOff)
                entity.visible = false;
        preview->setModel(shown, shownId());
        preview->setHiddenIds(editedHiddenIds);
    }

    void updateHiddenFromTree(QTreeWidgetItem* item)
    {
        const QString id = item->data(0, Qt::UserRole).toString();
        // Removing before appending keeps at most one entry per id, even when the signal comes
        // from a change other than the tick.
        editedHiddenIds.removeAll(id);
        if (item->checkState(0) == Qt::Checked)
            editedHiddenIds.append(id);
        preview->setHiddenIds(editedHiddenIds);
    }

    // Ticks the clicked part's tree item; the itemChanged signal then updates the list and the
    // preview. A click only hides: for a part already ticked the list stays as it is, and an id
    // without an item is ignored.
    void hidePickedPart(const QString& id)
    {
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            QTreeWidgetItem* item = *it;
            if (item->data(0, Qt::UserRole).toString() != id)
                continue;
            pickedInPreview = true;
            tree->setCurrentItem(item);
            tree->scrollToItem(item);
            item->setCheckState(0, Qt::Checked);
            readout->setText(QStringLiteral("已選取並隱藏：") + item->text(0)
                             + QStringLiteral("；可繼續點選其他門板，或按「還原這件傢俬」。"));
            return;
        }
    }

    void restoreFurnitureParts()
    {
        // Parts hidden in other pieces stay in the list.
        for (const QString& id : descendantIds(project.objects, shownId(), false))
            editedHiddenIds.removeAll(id);
        {
            // Blocked so that the preview gets one new list below, not one per unticked part.
            const QSignalBlocker block(tree);
            for (QTreeWidgetItemIterator it(tree); *it; ++it)
                (*it)->setCheckState(0, Qt::Unchecked);
        }
        preview->setHiddenIds(editedHiddenIds);
        showAngleReadout(readout, preview->yaw, preview->pitch);
    }
};

} // namespace

void openFurnitureAngleDialog(QWidget* parent, const ProjectData& project, const FurnitureAngleTargets& t)
{
    // Declared before the dialog and so destroyed after it, because the handlers keep references
    // to it.
    AngleRun run{project};
    for (int i = 0; i < t.furnitureList->count(); ++i)
        if (t.furnitureList->item(i)->checkState() == Qt::Checked)
            run.candidateIds.append(t.furnitureList->item(i)->data(Qt::UserRole).toString());
    if (run.candidateIds.isEmpty()) {
        t.status->setText(QStringLiteral("請先勾選要出圖的傢俬。"));
        return;
    }

    std::unique_ptr<FurnitureAngleDialog> dialog;
    QString failure = failureText([&] {
        dialog = std::make_unique<FurnitureAngleDialog>(parent);
        dialog->setObjectName(QStringLiteral("furnitureViewEditor"));
        dialog->setWindowTitle(QStringLiteral("滑鼠調整傢俬角度 · 內籠圖隱藏前板"));
        dialog->resize(1040, 720);
        auto* layout = new QVBoxLayout(dialog.get());
        auto* help = new QLabel(QStringLiteral(
            "點一下圖中部件：選為內籠要隱藏的門／前板｜拖動：旋轉｜Shift＋拖動／右鍵：平移｜滾輪：縮放。右側清單會同步，"
            "原模型及五面圖保持完整。此處可轉動模型方便選門板；角度只套用於自訂角度圖。內籠輸出固定為該件傢俬的正面。"));
        help->setWordWrap(true);
        layout->addWidget(help);
        run.pieces = new QComboBox;
        run.pieces->setObjectName(QStringLiteral("anglePreviewFurniture"));
        for (const QString& id : run.candidateIds) {
            // Filled before its signal is connected, since showFurnitureParts needs the tree and
            // the preview, which do not exist yet.
            const Entity* entity = findEntity(project.objects, id);
            run.pieces->addItem(entity ? entity->name : id, id);
        }
        layout->addWidget(run.pieces);
        auto* row = new QHBoxLayout;
        layout->addLayout(row, 1);
        run.preview = new FurnitureAnglePreview;
        run.preview->setObjectName(QStringLiteral("furnitureAnglePreview"));
        dialog->preview = run.preview;
        row->addWidget(run.preview, 1);
        run.tree = new QTreeWidget;
        run.tree->setObjectName(QStringLiteral("interiorHiddenParts"));
        run.tree->setHeaderLabel(QStringLiteral("勾選＝在內籠圖隱藏"));
        run.tree->setMinimumWidth(260);
        row->addWidget(run.tree);
        run.readout = new QLabel;
        run.readout->setObjectName(QStringLiteral("anglePreviewReadout"));
        layout->addWidget(run.readout);
        auto* restore = new QPushButton(QStringLiteral("還原這件傢俬的隱藏部件"));
        restore->setObjectName(QStringLiteral("restoreInteriorParts"));
        layout->addWidget(restore);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        layout->addWidget(buttons);
        QObject::connect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);

        QLabel* readout = run.readout;
        run.preview->angleChanged = [readout](double azimuth, double elevation) {
            showAngleReadout(readout, azimuth, elevation);
        };
        // Brings the angle into -180 to 180 degrees: 270 becomes -90 and 360 becomes 0.
        run.preview->yaw = std::remainder(t.azimuth->value(), 360.0);
        run.preview->pitch = std::clamp(t.elevation->value(), -89.0, 89.0);
        run.preview->requestFrame();
        showAngleReadout(run.readout, run.preview->yaw, run.preview->pitch);
        run.editedHiddenIds = *t.interiorHiddenIds;
        run.pickedInPreview = false;

        QObject::connect(run.pieces, &QComboBox::currentIndexChanged, dialog.get(), [&run] { run.showFurnitureParts(); });
        QObject::connect(run.tree, &QTreeWidget::itemChanged, dialog.get(),
                         [&run](QTreeWidgetItem* item) { run.updateHiddenFromTree(item); });
        run.preview->partClicked = [&run](const QString& id) { run.hidePickedPart(id); };
        QObject::connect(restore, &QPushButton::clicked, dialog.get(), [&run] { run.restoreFurnitureParts(); });
        // The first piece became current before the signal was connected, so it is shown by hand.
        run.showFurnitureParts();
    });
    if (!failure.isEmpty()) {
        t.status->setText(failure);
        return;
    }
    if (dialog->exec() != QDialog::Accepted)
        return;

    failure = failureText([&] {
        ScopedTimer timer("angle_accept_commit");
        qInfo("Furniture angle settings commit begin");
        QElapsedTimer clock;
        clock.start();
        *t.interiorHiddenIds = run.editedHiddenIds;
        // The second test matters when the picked parts were restored again and nothing stays
        // hidden.
        if (run.pickedInPreview && !run.editedHiddenIds.isEmpty()) {
            const QSignalBlocker block(t.interior);
            t.interior->setChecked(true);
        }
        {
            // Each control's own signal would drop the preview; they stay silent and
            // invalidatePreview runs once at the end.
            const QSignalBlocker blockAzimuth(t.azimuth);
            const QSignalBlocker blockElevation(t.elevation);
            const QSignalBlocker blockCustom(t.custom);
            t.azimuth->setValue(run.preview->yaw);
            t.elevation->setValue(run.preview->pitch);
            // The angle serves the custom view, so that view is switched on unless the interior
            // view is checked, perhaps just now by a pick; then the custom box keeps its state.
            if (!t.interior->isChecked())
                t.custom->setChecked(true);
        }
        // The custom box was silenced above, so the row's enabled state has to follow it here.
        t.angleRow->setEnabled(t.custom->isChecked());
        t.invalidatePreview();
        qInfo("Furniture angle settings commit complete: %.3f ms", double(clock.nsecsElapsed()) / 1e6);
    });
    if (!failure.isEmpty())
        t.status->setText(failure);
}

} // namespace ruvo
