// Infinite guides through two points or a typed direction: reference lines
// stored as a 1 mm edge on the guide layer, snapped to along their whole length.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_tool_state.h"

#include "geometry/exact/entity_shape.h"
#include "model/document/document.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <TopoDS_Edge.hxx>

#include <stdexcept>

namespace ruvo {

// Turns a point and a direction into a guide entity in the document. The first press in guidePress
// stores the start point and moves the tool to stage 2; the next goes through finishGuideLine,
// which divides the difference by its length and calls addInfiniteGuide. The stored shape is only
// the edge from the point to point plus direction, so it is the unit direction that makes the edge
// 1 long. A pending parallel offset takes the press before any of this.
void Viewport::addInfiniteGuide(const Vec3& point, const Vec3& direction)
{
    const Vec3 end = point + direction;
    const TopoDS_Shape edge =
        BRepBuilderAPI_MakeEdge(gp_Pnt(point.x, point.y, point.z), gp_Pnt(end.x, end.y, end.z)).Edge();
    Entity guide = makeBrepEntity(edge, QStringLiteral("無限對位線 / Infinite Guide"), selection.editContext,
                                  document->data().objects);
    guide.guide = true;
    guide.infiniteGuide = true;
    guide.layer = QStringLiteral("GUIDES");
    document->add(std::move(guide));
    // finishGuideLine passes a reference into previewState->firstPoint, so point must not be read
    // after this reset.
    resetToolState();
    if (modelEditedCallback)
        modelEditedCallback();
    if (toolPromptChanged)
        toolPromptChanged(QStringLiteral("已建立無限對位線，可用嚟磁吸 / Infinite guide created and ready to snap"));
}

void Viewport::finishGuideLine(const Vec3& second)
{
    if (!previewState->firstPoint)
        throw std::runtime_error("請先點選對位線起點。");
    const Vec3 v = second - *previewState->firstPoint;
    if (length(v) <= 1e-7)
        throw std::runtime_error("請選擇另一點決定對位線方向。");
    addInfiniteGuide(*previewState->firstPoint, v / length(v));
}

void Viewport::guidePress(const QPointF& at)
{
    // Goes first because a press that places or starts a parallel guide must not also set a start
    // point.
    if (guideOffsetPress(at, false))
        return;
    const std::optional<Vec3> point = inferPoint(at, true);
    if (!point)
        return;
    if (previewState->firstPoint) {
        finishGuideLine(*point);
        return;
    }
    previewState->firstPoint = point;
    previewState->currentPoint = point;
    FaceFrame frame = workPlaneFrame();
    // The frame keeps the work plane's axes but passes through the picked point.
    frame.origin = *point;
    previewState->pickFrame = frame;
    toolState->toolStage = 2;
    inputState->inputStateTool = toolState->tool;
    update();
}

} // namespace ruvo
