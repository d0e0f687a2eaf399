#pragma once

#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Pnt.hxx>

namespace ruvo {

// One edge of a wire in connection order, with the lengths cut from its ends
// by neighbouring fillets and the arc that follows it.
struct FilletSegment {
    TopoDS_Edge edge;
    gp_Pnt start;
    gp_Pnt end;
    double trimStart = 0.0;
    double trimEnd = 0.0;
    TopoDS_Edge arc;
};

// Replaces corners between consecutive straight segments by tangent arcs of the
// radius: every corner (allCorners) or those between two selected edges.
TopoDS_Shape filletWireCorners(const TopoDS_Wire& wire, double radius, const TopTools_IndexedMapOfShape& selected,
                               bool allCorners);

// Returns a usable fillet result unchanged; throws the fillet refusal otherwise.
TopoDS_Shape checkFilletResult(const TopoDS_Shape& candidate);

} // namespace ruvo
