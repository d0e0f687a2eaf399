#pragma once

#include "surfaces/operations/surface_operation.h"

#include <Message_ProgressRange.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Pln.hxx>

#include <vector>

namespace ruvo {

// Split (keepRegion false) or Trim (true) of the first input by a cutting
// plane or by the other inputs.
TopoDS_Shape trimOrSplit(const std::vector<TopoDS_Shape>& inputs, const SurfaceOptions& options, bool keepRegion,
                         int* regionCount, const Message_ProgressRange& progress);

// The one solid of the first input cut into closed solids of the same volume.
TopoDS_Shape splitSolid(const std::vector<TopoDS_Shape>& inputs, const SurfaceOptions& options, int* regionCount,
                        const Message_ProgressRange& progress);

// A surface of two or more faces cut by planes, regrouped by side and sewn.
TopoDS_Shape trimFacesByPlanes(const std::vector<TopoDS_Shape>& inputs, const SurfaceOptions& options,
                               const Message_ProgressRange& progress);

// The shape split by the planes with the kernel's general splitter.
TopoDS_Shape splitByPlanes(const TopoDS_Shape& shape, const std::vector<gp_Pln>& planes,
                           const Message_ProgressRange& progress);

// The planes of a cut: the explicit cutting plane, else one per cutter shape.
std::vector<gp_Pln> cuttingPlanes(const std::vector<TopoDS_Shape>& inputs, const SurfaceOptions& options);

// The plane of one cutter: a straight line across the view, or a planar outline.
gp_Pln cutterPlane(const TopoDS_Shape& cutter, const SurfaceOptions& options);

// The pieces of a shape: itself, or the children of a compound opened recursively.
std::vector<TopoDS_Shape> cutPieces(const TopoDS_Shape& shape);

// The distinct solids of a shape in sub-shape map order.
std::vector<TopoDS_Shape> solidsOf(const TopoDS_Shape& shape);

} // namespace ruvo
