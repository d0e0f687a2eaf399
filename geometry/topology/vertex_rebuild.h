#pragma once

#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Pnt.hxx>

#include <map>

namespace ruvo {

// Moves vertices (1-based vertex-map index → target) and rebuilds the edges,
// faces and solids that touch them. Replacement edges carry their edge on the
// given curve; a replacement face stands in for its face once it is touched.
// Returns the input itself when nothing moves, otherwise a validated compound.
TopoDS_Shape rebuildVertices(const TopoDS_Shape& shape, const std::map<int, gp_Pnt>& vertexTargets,
                             const std::map<int, TopoDS_Edge>& edgeReplacements,
                             const std::map<int, TopoDS_Face>& faceReplacements);

TopoDS_Shape moveVertices(const TopoDS_Shape& shape, const std::map<int, gp_Pnt>& vertexTargets);

} // namespace ruvo
