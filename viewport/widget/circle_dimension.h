#pragma once

#include "model/records/vec3.h"

#include <utility>

class TopoDS_Shape;

namespace ruvo {

// The two points a radius or diameter dimension measures on a circular edge of
// the shape (1-based edge index): the circle's centre and the arc's middle.
// Throws "Select a circle or arc edge" for any other curve.
std::pair<Vec3, Vec3> circleDimensionPoints(const TopoDS_Shape& shape, int edgeIndex);

} // namespace ruvo
