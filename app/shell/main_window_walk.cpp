// The end of picking a walk start: stored for the project only when the project
// is still the one the pick began on.
#include "app/shell/walk_start_pick.h"

#include "viewport/widget/viewport.h"
#include "viewport/widget/walk_start_picker.h"

#include <QStatusBar>
#include <QTabWidget>

namespace ruvo {

void MainWindow::pickWalkStart(std::function<void(bool)> done)
{
    workspaces->setCurrentWidget(viewport);
    const bool busy = viewport->findChild<QWidget*>(QStringLiteral("walkStartPicker"))
        || (viewport->transaction.active && viewport->transaction.previewValid) || viewport->firstPoint
        || !viewport->drawingJobs.empty();
    if (busy) {
        statusBar()->showMessage(
            bilingual("請先完成目前操作，再揀漫遊起點。", "Finish the current operation before picking a start."), 6000);
        if (done)
            done(false);
        return;
    }
    WalkStartPickContext context;
    context.projectId = document.data().projectId;
    context.revision = document.revision();
    context.walking = viewport->walkMode;
    context.pose = viewport->cameraPose();
    context.done = std::move(done);
    // The start is picked in the orbit view.
    if (context.walking)
        viewport->setWalkMode(false);
    raise();
    activateWindow();
    new WalkStartPicker(viewport, english, [this, context](const std::optional<Viewport::WalkStart>& start) {
        if (!start) {
            finishWalkStartPick(nullptr, context);
            return;
        }
        const WalkStartPick picked{start->x, start->y, start->z, start->heading};
        finishWalkStartPick(&picked, context);
    });
}

void MainWindow::finishWalkStartPick(const WalkStartPick* picked, const WalkStartPickContext& context)
{
    bool stored = false;
    if (document.data().projectId != context.projectId || document.revision() != context.revision) {
        statusBar()->showMessage(bilingual("工程已改動，請重新揀起點。", "Project changed. Pick the start again."), 5000);
    } else if (picked) {
        viewport->storeWalkStart(Viewport::WalkStart{picked->x, picked->y, picked->z, picked->heading});
        stored = true;
        statusBar()->showMessage(
            bilingual("已記住呢個工程嘅漫遊起點同方向。", "Walk start and heading saved locally for this project."), 5000);
        if (context.walking)
            viewport->setWalkMode(true);
    } else if (context.walking) {
        viewport->setWalkMode(true);
        if (viewport->walkMode)
            viewport->setCameraPose(context.pose);
    }
    if (context.done)
        context.done(stored);
}

} // namespace ruvo
