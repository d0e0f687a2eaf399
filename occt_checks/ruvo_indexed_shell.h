#pragma once

#include "occt_checks/occt_checks_export.h"

#include <BRepCheck_Result.hxx>
#include <BRepCheck_Status.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_ListOfShape.hxx>

class TopoDS_Shell;

// Shell check in the manner of BRepCheck_Shell: connection, closedness and
// coherent orientation of the faces, with the edge-to-faces index built once
// by Closed and reused by Orientation.
class RuvoIndexedShell : public BRepCheck_Result
{
public:
    VARNO_OCCT_CHECKS_EXPORT explicit RuvoIndexedShell(const TopoDS_Shell& theShell);
    VARNO_OCCT_CHECKS_EXPORT ~RuvoIndexedShell() override;

    void InContext(const TopoDS_Shape& theContext) override;
    void Minimum() override;
    void Blind() override;

    // Computed once and cached; with theUpdate the result also enters the
    // shell's own status list.
    VARNO_OCCT_CHECKS_EXPORT BRepCheck_Status Closed(bool theUpdate = false);
    VARNO_OCCT_CHECKS_EXPORT BRepCheck_Status Orientation(bool theUpdate = false);

    // Whether an orientation defect is already known.
    bool IsUnorientable() const;

    // Number of face sets met from the edges held by more than two faces.
    int NbConnectedSet(TopTools_ListOfShape& theSets);

    typedef BRepCheck_Result base_type;
    static const char* get_type_name() { return "RuvoIndexedShell"; }
    VARNO_OCCT_CHECKS_EXPORT static const Handle(Standard_Type)& get_type_descriptor();
    VARNO_OCCT_CHECKS_EXPORT const Handle(Standard_Type)& DynamicType() const override;

private:
    Handle(BRepCheck_HListOfStatus) ownStatusList() const;

    int myNbOrientedFaces;
    bool myClosedDone;
    BRepCheck_Status myClosedStatus;
    bool myOrientationDone;
    BRepCheck_Status myOrientationStatus;
    TopTools_IndexedDataMapOfShapeListOfShape myEdgeFaces;
};

DEFINE_STANDARD_HANDLE(RuvoIndexedShell, BRepCheck_Result)
