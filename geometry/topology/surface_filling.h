#pragma once

#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>

#include <vector>

namespace ruvo {

// Gives a touched face whose new boundary is not flat a surface through its new
// edges: a filling that meets the boundary within 1e-4 mm, else strips to a
// circular hole, a loft to one hole, or a cone to the boundary's centre.
// Appends the new faces to output; throws with the boundary error otherwise.
void fillRebuiltFace(const TopoDS_Wire& outerWire, const std::vector<TopoDS_Wire>& holes,
                     const TopoDS_Face& oldFace, const TopoDS_Wire& oldOuterWire,
                     const TopTools_IndexedMapOfShape& vertexMap,
                     const std::vector<TopoDS_Vertex>& rebuiltVertices, std::vector<TopoDS_Shape>& output);

} // namespace ruvo
