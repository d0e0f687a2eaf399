// "AI model from photo…": the modal photo draft dialog, then the accepted
// draft appended as one undo step when the project did not change meanwhile.
#include "app/shell/main_window.h"

#include "ai/photo_draft_dialog/photo_draft_dialog.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_display_state.h"

#include <QTabWidget>

#include <stdexcept>

namespace ruvo {

// Adds a photo-made draft to the document and brings the view to it. The project id and revision
// are noted before the dialog opens and compared after it closes; a mismatch throws before
// anything is inserted. A cancelled dialog or an empty groupId returns with nothing added.
void MainWindow::openPhotoDraft()
{
    viewport->waitForDrawingJobs();
    const QString projectId = document.data().projectId;
    const std::size_t revision = document.revision();
    PhotoDraftResult draft;
    {
        PhotoDraftDialog dialog(this, english);
        if (dialog.exec() != QDialog::Accepted)
            return;
        draft = std::move(dialog.current);
    }
    if (draft.groupId.isEmpty())
        return;
    if (document.data().projectId != projectId || document.revision() != revision)
        throw std::runtime_error("工程喺生成期間有改動，請重新開啟 AI 按圖起模。 / The project changed during generation. "
                                 "Reopen AI model from photo.");
    document.transact(bilingual("加入 AI 按圖模型", "Add model from photo"), [&](std::vector<Entity>& entities) {
        entities.insert(entities.end(), draft.entities.begin(), draft.entities.end());
    });
    activateTool(0);
    workspaces->setCurrentWidget(viewport);
    // Groups can be nested, so this steps out until no edit context is left, before the new group
    // is selected.
    while (!viewport->displayState->groupEditContext.isEmpty())
        viewport->exitGroup();
    viewport->selectObject(draft.groupId);
    refresh();
    viewport->setDefaultViewAngle();
    viewport->fitSelected();
}

} // namespace ruvo
