#pragma once

#include <BRepCheck_Vertex.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>

class TopoDS_Vertex;

// Vertex check whose face membership test looks the face up among the
// vertex's ancestor faces instead of exploring the face. It keeps
// BRepCheck_Vertex's run-time type.
class RuvoIndexedVertex : public BRepCheck_Vertex
{
public:
    // theAncestors (vertex to faces of the whole shape) must outlive the object.
    RuvoIndexedVertex(const TopoDS_Vertex& theVertex,
                      const TopTools_IndexedDataMapOfShapeListOfShape* theAncestors);

    void InContext(const TopoDS_Shape& theContext) override;

private:
    const TopTools_IndexedDataMapOfShapeListOfShape* myVertexAncestors;
};
