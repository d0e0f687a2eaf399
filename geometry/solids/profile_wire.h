#pragma once

#include <TopoDS_Shape.hxx>
#include <TopoDS_Wire.hxx>

namespace ruvo {

// One wire of a profile: a wire itself, a face's outer wire, or the edges of a
// curve chained into one unbranched wire. Refuses a shape holding faces.
TopoDS_Wire profileWire(const TopoDS_Shape& shape);

} // namespace ruvo
