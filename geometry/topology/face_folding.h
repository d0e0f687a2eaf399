#pragma once

#include <TopoDS_Shape.hxx>
#include <TopoDS_Vertex.hxx>

#include <vector>

namespace ruvo {

// The fold of one planar face: its rebuilt vertices (by vertex-map index), its
// corner list (vertex-map indexes in wire order) and the triangles made so far.
struct FaceFold {
    const std::vector<TopoDS_Vertex>& rebuiltVertices;
    const std::vector<int>& boundary;
    double orientationSign = 1.0;
    std::vector<TopoDS_Shape>& foldFaces;
};

// Appends the planar triangle through the rebuilt corners at boundary positions
// a, b and c (0-based, boundary order), reversed when the sign is negative.
void makeFoldTriangle(FaceFold& fold, int a, int b, int c);

} // namespace ruvo
