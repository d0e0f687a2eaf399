// The drawing commands of the window that configure their view themselves.
#include "app/shell/custom_elevation.h"
#include "app/shell/main_window.h"
#include "app/dialogs/shell_dialogs.h"

#include "drawings/workspace/drawing_workspace.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_camera_state.h"

#include <QTabWidget>

#include <optional>

namespace ruvo {

void MainWindow::createCustomElevation()
{
    // The prompt starts from a heading derived from the current camera yaw, so the user can orbit
    // to the wanted side first. Without an answer, nothing is created and the workspace stays as
    // it is.
    const std::optional<double> heading = askNumber(this, QStringLiteral("自訂立面出圖"),
        QStringLiteral("先環視模型至所需方向，再用此角度建立水平正交立面。\n方位角（0° 前、90° 右）；有選取時只出所選物件："),
        proposedElevationHeading(viewport->cameraState->cameraYaw), -180.0, 180.0, 2, 1.0);
    if (!heading)
        return;
    // The selected ids go in with the heading, so the selection at this moment decides what the
    // elevation covers.
    const DrawingView view = customElevationView(document.data(), viewport->selection.selectedIds(), *heading);
    workspaces->setCurrentWidget(drawingWorkspace);
    drawingWorkspace->createConfiguredView(view);
    refresh();
}

} // namespace ruvo
