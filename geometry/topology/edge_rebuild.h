#pragma once

#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Vertex.hxx>

#include <map>
#include <unordered_set>
#include <vector>

namespace ruvo {

// Working tables of one vertex rebuild. Every list is indexed by the 1-based
// index of the input's indexed maps; element 0 is unused (null or empty).
struct VertexRebuildTables {
    TopTools_IndexedMapOfShape vertexMap;
    TopTools_IndexedMapOfShape edgeMap;
    TopTools_IndexedMapOfShape faceMap;

    std::vector<TopoDS_Vertex> rebuiltVertices; // never null for 1..count
    std::unordered_set<int> moved;

    std::vector<TopoDS_Edge> rebuiltEdges; // forward orientation; null when the edge vanished
    std::unordered_set<int> changedEdges;

    std::vector<std::vector<TopoDS_Shape>> faceOutputs;
    std::unordered_set<int> changedFaces;
    TopTools_IndexedMapOfShape faceEdges; // every edge lying on a face of the input

    bool isMoved(int vertexIndex) const { return moved.count(vertexIndex) != 0; }
};

// Gives every edge touching a moved vertex (or with a replacement) a new edge
// between its rebuilt end vertices; other edges keep their own objects.
void rebuildEdges(VertexRebuildTables& tables, const std::map<int, TopoDS_Edge>& edgeReplacements);

// True when the two vertices are one vertex object (same TShape and location).
bool sameVertex(const TopoDS_Vertex& a, const TopoDS_Vertex& b);

} // namespace ruvo
