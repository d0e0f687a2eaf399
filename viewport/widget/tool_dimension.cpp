#include "viewport/widget/tool_dimension.h"

#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_dimension_state.h"
#include "viewport/widget/viewport_snap_state.h"

namespace ruvo {

ModelDimension toolDimension(const Viewport& view, const Vec3& placement)
{
    ModelDimension dimension;
    dimension.kind = static_cast<DimensionKind>(view.dimensionState->dimensionKind);
    dimension.anchors = view.dimensionState->dimensionAnchors;
    dimension.placement = placement;
    const FaceFrame frame = view.snapState->drawingFaceFrame ? *view.snapState->drawingFaceFrame : view.workPlaneFrame();
    dimension.axisU = frame.xAxis;
    dimension.axisV = frame.yAxis;
    dimension.textHeight = view.dimensionState->dimensionTextHeight;
    dimension.precision = view.dimensionState->dimensionPrecision;
    dimension.unit = view.dimensionState->dimensionUnit;
    return dimension;
}

} // namespace ruvo
