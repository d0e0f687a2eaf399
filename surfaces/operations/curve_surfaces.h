#pragma once

#include "model/records/vec3.h"

#include <Message_ProgressRange.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Wire.hxx>

#include <vector>

namespace ruvo {

// Two open curves joined end to end, by a straight segment or a tangent blend.
TopoDS_Wire joinCurves(const TopoDS_Shape& first, const TopoDS_Shape& second, bool tangent);

// The only edge of a shape, which must not be degenerated.
TopoDS_Edge singleOpenEdge(const TopoDS_Shape& shape);

// A face filling the closed 3D outline of the inputs.
TopoDS_Face fillBoundary(const std::vector<TopoDS_Shape>& inputs, const Message_ProgressRange& progress);

// The inputs' edges connected into one closed, unbranched wire.
TopoDS_Wire fillBoundaryWire(const std::vector<TopoDS_Shape>& inputs);

// The curve projected onto the target along an axis (0 X, 1 Y, 2 Z, 3 the
// target face's normal).
std::vector<TopoDS_Shape> projectCurve(const TopoDS_Shape& curve, const TopoDS_Shape& target, int direction);

// A triangle, a planar quadrilateral or a bilinear patch through the corners.
TopoDS_Face cornerPatch(const std::vector<Vec3>& corners);

} // namespace ruvo
