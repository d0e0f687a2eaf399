#pragma once

#include "model/records/vec3.h"

#include <TopoDS_Shape.hxx>

#include <vector>

namespace ruvo {

// The sections of a SubD loft through 2 to 24 closed CAD profiles, each
// sampled by arc length into `pointCount` points (3 to 128). With `order`,
// three or more profiles are sorted along the line through the two of their
// bounding-box centres that lie farthest apart. Throws std::runtime_error.
std::vector<std::vector<Vec3>> readProfileLoftArguments(const std::vector<TopoDS_Shape>& profiles, int pointCount,
                                                        bool order);

} // namespace ruvo
