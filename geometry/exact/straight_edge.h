#pragma once

#include <optional>

class BRepAdaptor_Curve;
class TopoDS_Edge;
class gp_Lin;

namespace ruvo {

// Whether an edge runs straight from its first point to its last: a line, or
// a Bezier or B-spline curve whose poles lie in order on the line through its
// ends, which is what a general transform (a non-uniform scale) leaves of a
// line. Degenerated edges are not straight.
bool isStraightEdge(const TopoDS_Edge& edge);
bool isStraightCurve(const BRepAdaptor_Curve& curve);

// The line a straight edge runs along, directed from its first point to its
// last; none when the edge is not straight.
std::optional<gp_Lin> straightEdgeLine(const BRepAdaptor_Curve& curve);

} // namespace ruvo
