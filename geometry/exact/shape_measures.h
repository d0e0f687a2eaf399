#pragma once

#include <TopoDS_Shape.hxx>

namespace ruvo {

// Total length of the distinct edges of a shape in millimetres, each edge
// integrated to a relative tolerance of 1e-9.
double totalEdgeLength(const TopoDS_Shape& shape);

// Total area of the distinct faces of a shape in square millimetres. Faces on
// elementary surfaces bounded by lines and conics take the fixed Gauss rule,
// which is exact for them; spline surfaces and spline boundaries are
// integrated to a relative tolerance of 1e-9.
double totalFaceArea(const TopoDS_Shape& shape);

} // namespace ruvo
