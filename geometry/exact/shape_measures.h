#pragma once

#include <TopoDS_Shape.hxx>

namespace ruvo {

// Total length of the distinct edges of a shape in millimetres, each edge
// integrated to a relative tolerance of 1e-9.
double totalEdgeLength(const TopoDS_Shape& shape);

// Total area of the distinct faces of a shape in square millimetres. Faces on
// elementary surfaces bounded by lines and conics take the fixed Gauss rule,
// which is exact for them. Faces on spline surfaces or with spline boundaries
// are integrated over their parameter domain knot span by knot span, each
// span's value checked against a rule of higher order and bisected until
// the two agree to 1e-10 of the face's area.
double totalFaceArea(const TopoDS_Shape& shape);

} // namespace ruvo
