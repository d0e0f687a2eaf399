#pragma once

#include <TopoDS_Shape.hxx>

namespace ruvo {

struct CurveDefinition;

// Exact geometry of a curve definition: an edge for an open curve; a closed curve
// becomes a planar face when it lies in a plane, a closed wire otherwise.
TopoDS_Shape curveShape(const CurveDefinition& curve);

} // namespace ruvo
