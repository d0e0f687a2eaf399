// The start of a drag on a gumball handle: the selection becomes the
// operands and the handle the drag that the transform preview follows.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_snap_state.h"
#include "viewport/widget/viewport_tool_state.h"
#include "viewport/widget/viewport_transform_state.h"

#include <cmath>

namespace ruvo {

void Viewport::startGumballDrag(const GizmoHandle& hit, const QPointF& press, bool alt)
{
    takeSelectedObjects();
    transformState->activeGizmoHandle = hit;
    transformState->gumballPressPoint = press;
    transformState->transformPivot = hit.hasAnchor ? hit.anchor : transformState->gizmo.pivot;
    transformState->copyMode = alt;
    // Handles drawn along the objects' own axes scale along them too.
    transformState->gumballLocalAxes = transformState->gizmoLocalOrientation;
    previewState->firstPoint = hit.position;
    inputState->pressPosition = QPoint(int(std::lround(press.x())), int(std::lround(press.y())));
    toolState->toolStage = 3;
    snapState->axisSnapped = false;
    snapState->inferenceAnchor.reset();
}

} // namespace ruvo
