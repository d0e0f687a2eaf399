#pragma once

#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Shape.hxx>

#include <vector>

namespace ruvo {

// Deletes edges (1-based edge indexes): coplanar dividing lines are merged away,
// other edges take the faces they bound with them. May answer an empty compound.
TopoDS_Shape deleteEdges(const TopoDS_Shape& shape, const std::vector<int>& edgeIndexes);

// Deletes vertices (1-based vertex indexes) with every edge and face touching them.
TopoDS_Shape deleteVertex(const TopoDS_Shape& shape, const std::vector<int>& vertexIndexes);

// Wires that no longer pass the exact check are taken apart into loose edges.
TopoDS_Shape splitInvalidWires(const TopoDS_Shape& shape);

// True when the shape uses any of the vertices (same shape and location).
bool touchesVertices(const TopTools_IndexedMapOfShape& vertices, const TopoDS_Shape& shape);

} // namespace ruvo
