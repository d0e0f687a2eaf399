#pragma once

#include <QString>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Shape.hxx>

#include <vector>

namespace ruvo {

enum EdgeDissolveKind : int {
    Mergeable = 0,
    FaceBoundary = 1,
    SolidCrease = 2,
    FreeEdge = 3,
    InsideFace = 4,
    NonManifold = 5,
    LooseCrease = 6,
};

// What lies on either side of one edge, and the refusal text for kinds that
// cannot be dissolved.
struct EdgeDissolveCheck {
    int kind = FreeEdge;
    std::vector<int> faceIndexes;
    QString message;
};

// Edge and face tables of one shape (sub-shapes compared by shape and location).
struct EdgeFaceIndex {
    explicit EdgeFaceIndex(const TopoDS_Shape& shape);

    // edgeIndex is 1-based in `edges`; a stale index throws.
    EdgeDissolveCheck classifyEdge(int edgeIndex) const;

    TopTools_IndexedMapOfShape edges;
    TopTools_IndexedMapOfShape faces;
    TopTools_IndexedMapOfShape shellFaces;
    TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
};

EdgeDissolveCheck dissolveEdge(const TopoDS_Shape& shape, int edgeIndex);

// Erases the selected edges: loose lines and lines inside a face are removed,
// dividing lines between coplanar faces are merged away. Refuses any erase that
// would change area, volume, solids or closed shells.
TopoDS_Shape mergeAcrossEdges(const TopoDS_Shape& shape, const std::vector<int>& edgeIndexes);

} // namespace ruvo
