/*
 * Replaces one selected, unlocked box with a panel cabinet designed in a dialog. The selection is
 * checked first, the dialog works on a copy of the box, and its front and cabinet results are
 * copied out before it is destroyed. A single commit then changes the project, after which the
 * tool is reset and the box's id selected again.
 */
#include "app/shell/main_window.h"

#include "furniture/dialogs/box_cabinet_dialog.h"
#include "furniture/generators/box_conversion.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/widget/viewport.h"

#include <memory>
#include <stdexcept>

namespace ruvo {

void MainWindow::convertBoxToCabinet()
{
    viewport->waitForDrawingJobs();
    const QList<QString> ids = viewport->selection.selectedIds();
    if (ids.size() != 1)
        throw std::runtime_error("請先選取一個長方體。 / Select one rectangular solid first.");
    const Entity* found = findEntity(document.data().objects, ids.front());
    // Starts as locked so that an exception from the check leaves the conversion refused.
    bool locked = true;
    try {
        locked = found == nullptr || isEffectivelyLocked(document.data().objects, ids.front());
    } catch (const std::runtime_error&) {
        // A broken parent chain counts as locked.
    }
    if (locked)
        throw std::runtime_error("請先解鎖選取的方盒。 / Unlock the selected box first.");
    const Entity box = *found;
    const std::vector<SelectionItem>& items = viewport->selection.items;
    const int face = items.size() == 1 && items.front().kind == 1 ? items.front().index : 0;

    auto dialog = std::make_unique<BoxCabinetDialog>(this, english, box, face);
    if (dialog->exec() != QDialog::Accepted || !dialog->front || !dialog->cabinet)
        return;
    const BoxFront front = *dialog->front;
    const QuickCabinetResult cabinet = *dialog->cabinet;
    dialog.reset();
    // The ruvo:: prefix is needed: inside this member function the plain name would find the
    // member itself.
    document.commit(english ? QStringLiteral("Convert box to cabinet") : QStringLiteral("方盒轉板件櫃"),
        [&](ProjectData& project) { ruvo::convertBoxToCabinet(project, box, front, cabinet); });
    viewport->resetToolState();
    activateTool(0);
    viewport->selectObject(box.id);
    refresh();
}

} // namespace ruvo
