#pragma once

#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>

#include <vector>

namespace ruvo {

// Gives the edge a curve on the face's surface, projected from its 3D curve; false when there is none
// or it strays more than 0.001 mm from the surface. The edge's tolerance grows to cover the deviation.
bool layEdgeOnFace(const TopoDS_Edge& edge, const TopoDS_Face& face, double uPeriodStart = 0.0,
                   double uPeriod = 0.0);

// The pieces of one region that the seam of a surface of revolution cut apart, put back together as one
// face of the shape: the region bounded by `outline` (the edges of the pieces that are not seam pieces)
// laid on a copy of the surface turned about its axis so that its seam runs outside the region. Null
// when the pieces do not form such a region (a pole inside it, a surface of another kind, a region
// that goes all the way round).
TopoDS_Shape joinPiecesAcrossSeam(const TopoDS_Shape& shape, const std::vector<TopoDS_Face>& pieces,
                                  const TopTools_IndexedMapOfShape& outline);

} // namespace ruvo
