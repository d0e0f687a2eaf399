#pragma once

#include <TopoDS_Shape.hxx>

#include <vector>

namespace ruvo {

// Puts edited versions of the selected edges (1-based edge indexes) in place:
// loose sketches by substitution, lines on a flat face by erasing and imprinting
// again, body edges by moving their end vertices. The i-th selected edge goes
// with the i-th edge of the replacement.
TopoDS_Shape editSketchBoundary(const TopoDS_Shape& shape, const std::vector<int>& edgeIndexes,
                                const TopoDS_Shape& replacement);

} // namespace ruvo
