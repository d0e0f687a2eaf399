/*
 * Stops left-button presses and releases, double clicks and key presses here by accepting them
 * without calling the base view. Presses and releases of the other buttons still go on to
 * Viewport.
 */
#include "import/cad_dialogs/wall_preview.h"

#include "viewport/widget/viewport_snap_state.h"
#include "viewport/widget/viewport_transform_state.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace ruvo {

WallPreview::WallPreview(Document& document) : Viewport(document, nullptr)
{
    transformState->gizmo.enabled = false;
    // Only this view stops snapping; nothing is saved.
    snapState->snapSettings.active = false;
    setObjectName(QStringLiteral("cadWall3DPreview"));
}

void WallPreview::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    Viewport::mousePressEvent(event);
}

void WallPreview::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    Viewport::mouseReleaseEvent(event);
}

void WallPreview::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

void WallPreview::keyPressEvent(QKeyEvent* event)
{
    // Accepting also keeps Qt from offering the key to the parent widget, so Escape or Enter
    // pressed here does not act on the dialog.
    event->accept();
}

} // namespace ruvo
