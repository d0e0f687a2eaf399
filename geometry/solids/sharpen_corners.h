#pragma once

#include "geometry/solids/corner_restore.h"

#include <TopoDS_Shape.hxx>

#include <vector>

namespace ruvo {

// Removes the selected fillets (1-based edge and face numbers of the shape;
// both empty for the whole object) and restores the sharp corners.
TopoDS_Shape sharpenCorners(const TopoDS_Shape& shape, const std::vector<int>& edges, const std::vector<int>& faces);

// One step of the walk; the same shape comes back when nothing in it changed.
TopoDS_Shape sharpenShape(const TopoDS_Shape& shape, SharpenContext& context);

} // namespace ruvo
