#pragma once

#include <TopoDS_Shape.hxx>

#include <vector>

namespace ruvo {

// Removes faces (1-based, TopExp::MapShapes order of this shape) and returns a
// compound of what is left: touched bodies become connected open shells, edges
// no remaining face carries stay as loose lines. An empty list returns the input.
TopoDS_Shape removeFaces(const TopoDS_Shape& shape, const std::vector<int>& faceIndexes);

} // namespace ruvo
