#pragma once

#include "surfaces/operations/surface_operation.h"

#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>

#include <vector>

namespace ruvo {

// The one face of a selection: a face itself, else the shape's only distinct
// face; "請選單一個面 / Select a single face" otherwise.
TopoDS_Face singleFace(const TopoDS_Shape& shape);

// A four-sided face lengthened past one side (options.side) by options.distance.
TopoDS_Face extendFace(const TopoDS_Face& face, const SurfaceOptions& options);

// A face or shell moved by a signed distance, or made into a plate.
TopoDS_Shape offsetOrThicken(const TopoDS_Shape& shape, double distance, bool thicken);

// A copy whose every surface is a B-spline surface.
TopoDS_Shape convertToNurbs(const TopoDS_Shape& shape);

// A face, or a curve profile, swept along a straight vector.
TopoDS_Shape extrudeProfile(const std::vector<TopoDS_Shape>& inputs, const SurfaceOptions& options);

} // namespace ruvo
