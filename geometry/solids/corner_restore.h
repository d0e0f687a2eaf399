#pragma once

#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Wire.hxx>

namespace ruvo {

// Shared by every step of one corner-sharpening call.
struct SharpenContext {
    bool wholeObject = false;
    TopTools_IndexedMapOfShape selectedEdges;
    TopTools_IndexedMapOfShape selectedFaces;
    TopTools_IndexedMapOfShape vertexIndex;
    int restoredCount = 0;
};

// Returns the shape when it is valid; throws the sharpening refusal otherwise.
TopoDS_Shape checkSharpenResult(const TopoDS_Shape& shape);

// Replaces tangent arcs between two straight edges by the sharp corner where
// the lines meet; the same wire comes back when no arc qualifies.
TopoDS_Wire sharpenWireCorners(const TopoDS_Wire& wire, bool faceSelected, SharpenContext& context);

// Sharpens the wires of a planar face and rebuilds it on its plane; other
// faces, and faces where nothing changed, come back as they are.
TopoDS_Shape sharpenPlanarFace(const TopoDS_Shape& face, SharpenContext& context);

} // namespace ruvo
