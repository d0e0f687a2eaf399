// The furniture generators' commands: the quick cabinet handed to paste
// placement, and the door hinge settings of one selected leaf.
#include "app/shell/door_hinge_edit.h"
#include "app/shell/main_window.h"

#include "furniture/dialogs/door_settings_dialog.h"
#include "furniture/dialogs/quick_cabinet_dialog.h"
#include "furniture/generators/door_hinge_geometry.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/tools/tool_kind.h"
#include "viewport/widget/viewport.h"

#include <QStatusBar>

#include <stdexcept>

namespace ruvo {

void MainWindow::showQuickCabinet()
{
    QuickCabinetDialog dialog(this, english);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The piece follows the cursor under the Move tool, with its button, hint and panels.
    activateTool(int(Tool::Move));
    // The placement commits the piece as one undo step when the user clicks.
    viewport->beginPastePlacement(dialog.result.project);
}

void MainWindow::showDoorSettings()
{
    viewport->waitForDrawingJobs();
    const std::vector<Entity>& objects = document.data().objects;
    const QList<QString> roots = selectionRoots(objects, viewport->selection.selectedIds());
    if (roots.size() != 1) {
        statusBar()->showMessage(QStringLiteral("請先選一塊門板，或只包含門板的群組，再設定門鉸。"), 8000);
        return;
    }
    const QString id = roots.front();
    const Entity* leaf = document.find(id);
    if (!leaf || isEffectivelyLocked(objects, id))
        throw std::runtime_error(leaf ? "門板或父群組已鎖定，請先解鎖。" : "請先選一塊門板或只包含門板的群組。");
    const Bounds box = doorLeafBounds(objects, id);
    const gp_Trsf world = worldTransform(objects, id);
    const Vec3 eye = viewport->orbitEye();
    DoorSettingsDialog dialog(*leaf, box, world, gp_Pnt(eye.x, eye.y, eye.z), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const std::optional<DoorHingeMetadata> hinge = dialog.chosenHinge();
    const QString label = hinge ? QStringLiteral("Set door hinge") : QStringLiteral("Remove door hinge");
    document.transact(label, [&](std::vector<Entity>& entities) { setDoorHinge(entities, id, hinge); });
    refresh();
    statusBar()->showMessage(hinge ? QStringLiteral("已設為門板 · 在客戶漫遊點門開／關。")
                                   : QStringLiteral("已取消門板設定，原有幾何保持不變。"),
                             8000);
}

} // namespace ruvo
