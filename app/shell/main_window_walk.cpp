// The end of picking a walk start: stored for the project only when the project
// is still the one the pick began on.
#include "app/shell/walk_start_pick.h"

#include "viewport/widget/viewport.h"

#include <QStatusBar>

namespace ruvo {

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
