// Select tool release: a release within a few pixels of its press picks the
// candidate under the cursor, a longer drag selects by rectangle (crossing
// when dragged to the left); Shift toggles instead of replacing.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_input_state.h"

#include "viewport/tools/selection_toggle.h"

#include <QMouseEvent>

#include <cstdlib>

namespace ruvo {

void Viewport::selectAtClick(QMouseEvent* event)
{
    if (!inputState->selectionPress)
        return;
    const QPoint release = event->position().toPoint();
    const bool toggle = event->modifiers() & Qt::ShiftModifier;
    const int moved
        = std::abs(release.x() - inputState->pressPosition.x()) + std::abs(release.y() - inputState->pressPosition.y());
    if (moved < 5) {
        const ViewportPick target = selectionTarget(pickCycled(release));
        selection.select(SelectionItem{target.id, target.kind, target.index}, toggle);
    } else {
        const QRectF rect = QRectF(QPointF(inputState->pressPosition), QPointF(release)).normalized();
        std::vector<SelectionItem> hits = boxSelect(rect, release.x() < inputState->pressPosition.x());
        toggleSelection(selection.items, hits, toggle);
    }
    inputState->selectionPress = false;
    selectionChanged();
}

} // namespace ruvo
