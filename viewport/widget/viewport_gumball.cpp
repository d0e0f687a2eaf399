// The start of a drag on a gumball handle: the selection becomes the
// operands and the handle the drag that the transform preview follows.
#include "viewport/widget/viewport.h"

#include <cmath>

namespace ruvo {

void Viewport::startGumballDrag(const GizmoHandle& hit, const QPointF& press, bool alt)
{
    takeSelectedObjects();
    activeGizmoHandle = hit;
    gumballPressPoint = press;
    transformPivot = hit.hasAnchor ? hit.anchor : gizmo.pivot;
    copyMode = alt;
    // Handles drawn along the objects' own axes scale along them too.
    gumballLocalAxes = gizmoLocalOrientation;
    firstPoint = hit.position;
    pressPosition = QPoint(int(std::lround(press.x())), int(std::lround(press.y())));
    toolStage = 3;
    axisSnapped = false;
    inferenceAnchor.reset();
}

} // namespace ruvo
