#pragma once

#include <TopAbs_ShapeEnum.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_GTrsf.hxx>

#include <cstdint>
#include <utility>
#include <vector>

namespace ruvo {

// (sub-shape type, 1-based index in the shape's indexed map of that type)
using SubShapeSelection = std::vector<std::pair<std::int32_t, std::int32_t>>;

// Moves, rotates or scales the selected sub-shapes of a shape: parts whose
// whole boundary moves are carried over as transformed copies, the rest is
// rebuilt around the moved vertices. The input is never changed.
TopoDS_Shape transformSubShapes(const TopoDS_Shape& shape, const SubShapeSelection& selection,
                                const gp_GTrsf& transform);

// A transformed copy of the shape; non-similarities go through the general
// transform, which keeps planes planes and lines lines.
TopoDS_Shape applyGeneralTransform(const gp_GTrsf& transform, const TopoDS_Shape& shape);

} // namespace ruvo
