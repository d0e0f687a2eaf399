/*
 * Turns the general viewport into a look-only preview: the constructor switches off the editing
 * aids, and the mouse handlers swallow left-button events while the other buttons still reach the
 * base class.
 */
#include "ai/photo_draft_dialog/photo_draft_viewport.h"

#include "viewport/widget/viewport_transform_state.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace ruvo {

PhotoDraftViewport::PhotoDraftViewport(Document& document) : Viewport(document, nullptr)
{
    transformState->gizmo.enabled = false;
    setSnappingEnabled(false);
}

void PhotoDraftViewport::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    Viewport::mousePressEvent(event);
}

void PhotoDraftViewport::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    Viewport::mouseReleaseEvent(event);
}

void PhotoDraftViewport::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    Viewport::mouseDoubleClickEvent(event);
}

void PhotoDraftViewport::keyPressEvent(QKeyEvent* event)
{
    // Ignoring the event lets Qt offer it to the parent widget; the base handler is bypassed.
    event->ignore();
}

} // namespace ruvo
