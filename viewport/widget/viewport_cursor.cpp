// The mouse cursor: the tool, a navigation drag, the dragged gizmo handle and
// key-switched modes choose a kind and variant; the cursor is set only when
// that choice (or the size or screen ratio) changed.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_copy_state.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_overlay_state.h"
#include "viewport/widget/viewport_paint_state.h"
#include "viewport/widget/viewport_push_pull_state.h"
#include "viewport/widget/viewport_tool_state.h"
#include "viewport/widget/viewport_transform_state.h"

#include "viewport/tools/cursor_choice.h"

namespace ruvo {

namespace {

// Plain shapes for a view whose window gave it no drawn cursors.
Qt::CursorShape standInShape(const CursorChoice& choice)
{
    switch (choice.kind) {
    case 0: return Qt::ArrowCursor;
    case 17: return Qt::SizeAllCursor;
    case 18: return choice.variant == 3 ? Qt::ClosedHandCursor : Qt::OpenHandCursor;
    case 19: return Qt::SizeVerCursor;
    default: return Qt::CrossCursor;
    }
}

} // namespace

void Viewport::updateCursor()
{
    CursorInputs inputs;
    inputs.buttons = inputState->heldButtons;
    inputs.modifiers = inputState->heldModifiers;
    inputs.tool = toolState->tool;
    if (transformState->activeGizmoHandle)
        inputs.gizmoItemType = int(transformState->activeGizmoHandle->kind);
    inputs.copyMode = transformState->copyMode;
    inputs.keepSeam = pushPullState->keepSeam;
    inputs.eyedropper = paintState->eyedropperArmed;
    inputs.pasting = copyState->pastePlacement;
    const CursorChoice choice = chooseToolCursor(inputs);
    const double ratio = devicePixelRatioF();
    const QString key = cursorChoiceKey(choice, overlayState->cursorSize, ratio);
    if (key == overlayState->cursorKey)
        return;
    setCursor(cursorFactory ? cursorFactory(choice.kind, overlayState->cursorSize, ratio, choice.variant)
                            : QCursor(standInShape(choice)));
    overlayState->cursorKey = key;
}

} // namespace ruvo
