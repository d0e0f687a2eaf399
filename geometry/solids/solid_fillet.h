#pragma once

#include <TopoDS_Shape.hxx>

#include <vector>

namespace ruvo {

// Fillets selected edges (1-based in the shape's distinct-edge list) with one
// radius: rolling-ball fillets on solids and shells, tangent arcs in wires and
// stand-alone planar faces, and the corner of two loose edges. Faces may be
// selected (1-based in the face list) to round a whole planar face.
TopoDS_Shape filletGeometry(const TopoDS_Shape& shape, double radius, const std::vector<int>& edges,
                            const std::vector<int>& faces);

} // namespace ruvo
