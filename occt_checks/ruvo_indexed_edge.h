#pragma once

#include "occt_checks/occt_checks_export.h"

#include <Adaptor3d_Curve.hxx>
#include <BRepCheck_Result.hxx>
#include <BRepCheck_Status.hxx>
#include <BRep_CurveRepresentation.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>

class TopoDS_Edge;

// Edge check in the manner of BRepCheck_Edge whose face membership test looks
// the face up among the edge's ancestor faces instead of exploring the face.
class RuvoIndexedEdge : public BRepCheck_Result
{
public:
    // theAncestors (edge to faces of the whole shape) must outlive the object.
    RuvoIndexedEdge(const TopoDS_Edge& theEdge,
                    const TopTools_IndexedDataMapOfShapeListOfShape* theAncestors);

    void InContext(const TopoDS_Shape& theContext) override;
    void Minimum() override;
    void Blind() override;

    void GeometricControls(bool theOn) { myGctrl = theOn; }
    void SetExactMethod(bool theOn) { myIsExactMethod = theOn; }

    // BRepCheck_NoError, or BRepCheck_InvalidPolygonOnTriangulation when a
    // polygon of theEdge on a triangulation strays from its 3D curve.
    BRepCheck_Status CheckPolygonOnTriangulation(const TopoDS_Edge& theEdge);

    // Adds theStatus to the edge's own status list.
    void SetStatus(BRepCheck_Status theStatus);

    typedef BRepCheck_Result base_type;
    static const char* get_type_name() { return "RuvoIndexedEdge"; }
    VARNO_OCCT_CHECKS_EXPORT static const Handle(Standard_Type)& get_type_descriptor();
    VARNO_OCCT_CHECKS_EXPORT const Handle(Standard_Type)& DynamicType() const override;

private:
    const TopTools_IndexedDataMapOfShapeListOfShape* myEdgeAncestors;
    Handle(BRep_CurveRepresentation) myCref;
    Handle(Adaptor3d_Curve) myHCurve;
    bool myGctrl;
    bool myIsExactMethod;
};

DEFINE_STANDARD_HANDLE(RuvoIndexedEdge, BRepCheck_Result)
