#pragma once

#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>

#include <vector>

namespace ruvo {

// Maps the wires of one old face onto the rebuilt edges of a vertex rebuild.
// Refers to the rebuild's tables; owns nothing.
struct EdgeRemap {
    const TopoDS_Face& face;
    const std::vector<TopoDS_Edge>& rebuiltEdges; // by edge-map index; null where the edge vanished
    const TopTools_IndexedMapOfShape& edgeMap;

    // Rebuilt edges of the wire in connection order, each oriented as its old
    // edge is in the wire; vanished edges are dropped.
    std::vector<TopoDS_Shape> orderedEdges(const TopoDS_Wire& wire) const;
    // The ordered edges joined into a wire; null when they do not make one.
    TopoDS_Wire rebuildWire(const TopoDS_Wire& wire) const;
};

// Rebuilds a face from the planar regions its rebuilt boundary encloses, with
// the holes cut out; appends exactly one shape to output.
void rebuildFaceFromRegions(const EdgeRemap& remap, const TopoDS_Wire& outerWire,
                            const std::vector<TopoDS_Vertex>& rebuiltVertices,
                            const TopTools_IndexedMapOfShape& vertexMap, const TopoDS_Face& oldFace,
                            std::vector<TopoDS_Shape>& output);

// Boolean difference (shape minus tool) that throws when the kernel does not finish it.
TopoDS_Shape junctionCut(const TopoDS_Shape& shape, const TopoDS_Shape& tool);

} // namespace ruvo
