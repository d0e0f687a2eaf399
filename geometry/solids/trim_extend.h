#pragma once

#include <TopoDS_Shape.hxx>
#include <gp_Pnt.hxx>

namespace ruvo {

// Trims the edge at the boundary crossing nearest the pick, dropping the picked
// part, or (extend) lengthens the end nearer the pick until it meets the boundary.
TopoDS_Shape trimOrExtendEdge(const TopoDS_Shape& edge, const TopoDS_Shape& boundary, const gp_Pnt& pick,
                              bool extend);

} // namespace ruvo
