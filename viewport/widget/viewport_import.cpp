// What the view does for the import commands: the hand-over after an import
// or a replaced document, and the size of its cursors.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_overlay_state.h"

#include <algorithm>

namespace ruvo {

void Viewport::selectImported(const QString& id)
{
    resetToolState();
    selection.editContext.clear();
    selection.items.clear();
    if (!id.isEmpty())
        selectObject(id);
    syncDocument();
}

void Viewport::setCursorSize(int pixels)
{
    overlayState->cursorSize = std::clamp(pixels, 24, 128);
    updateCursor();
}

} // namespace ruvo
