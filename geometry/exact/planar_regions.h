#pragma once

#include <TopoDS_Compound.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Pln.hxx>

#include <vector>

namespace ruvo {

// Planar faces of every closed region of the shape's edge network (inner
// loops become holes and faces of their own), the edges that bound no region
// as free edges, and the vertices that lie on no edge.
TopoDS_Shape rebuildFaceRegions(const TopoDS_Shape& network);

// The region rebuild of the network's edges.
TopoDS_Shape buildFaceRegions(const TopoDS_Shape& network);

// Compound of the non-null shapes, in order.
TopoDS_Compound makeCompound(const std::vector<TopoDS_Shape>& shapes);

// Appends the plane of the shape unless it has none or an equal one is listed.
void addCandidatePlane(std::vector<gp_Pln>& planes, const TopoDS_Shape& shape);

}  // namespace ruvo
