#pragma once

#include "model/records/vec3.h"

#include <TopoDS_Shape.hxx>

#include <vector>

namespace ruvo {

// `count` points equally spaced by arc length around a closed CAD curve (or
// the boundary of a face without holes), starting at the wire's first vertex
// and following its edges in order; the closing point is not repeated.
std::vector<Vec3> sampleCadProfile(const TopoDS_Shape& shape, int count);

} // namespace ruvo
