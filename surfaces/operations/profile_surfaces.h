#pragma once

#include "surfaces/operations/surface_operation.h"

#include <Geom_BSplineCurve.hxx>
#include <Message_ProgressRange.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>

#include <utility>
#include <vector>

namespace ruvo {

// A surface or solid through the profiles in list order.
TopoDS_Shape loftProfiles(const std::vector<TopoDS_Shape>& inputs, const SurfaceOptions& options,
                          const Message_ProgressRange& progress);

// The profiles (inputs after the first) swept along the rail (the first input).
TopoDS_Shape sweepProfiles(const std::vector<TopoDS_Shape>& inputs, const SurfaceOptions& options,
                           const Message_ProgressRange& progress);

// A face spanned between two rails, optionally from a start profile.
TopoDS_Face twoRailSurface(const std::vector<TopoDS_Shape>& inputs);

// The one contour of a section profile (a face with holes is refused).
TopoDS_Wire sectionWire(const TopoDS_Shape& shape);

// The profile moved onto the rail's start, facing along the rail; the rail
// may be reversed in place so that it starts at the end nearer the profile.
std::pair<TopoDS_Wire, TopoDS_Vertex> placeProfileOnRail(TopoDS_Wire& rail, const TopoDS_Wire& profile);

// A curve shape concatenated into one B-spline curve.
Handle(Geom_BSplineCurve) railCurve(const TopoDS_Shape& shape);

} // namespace ruvo
