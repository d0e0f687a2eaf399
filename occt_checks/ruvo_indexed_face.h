#pragma once

#include <BRepCheck_Result.hxx>
#include <BRepCheck_Status.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Wire.hxx>

#include <vector>

// Face check with BRepCheck_Face's verdicts on how the wires of a face
// intersect, nest and are oriented, in time near-linear in the number of
// wires: candidate pairs come from a sweep over the wires' 2D boxes, each
// wire's classifier is asked only where its answer is not known beforehand,
// and wire orientations are looked up by index.
class RuvoIndexedFace : public BRepCheck_Result
{
public:
    explicit RuvoIndexedFace(const TopoDS_Face& theFace);

    void InContext(const TopoDS_Shape& theContext) override;
    void Minimum() override;
    void Blind() override;

    // Each computed once; with theUpdate the result also enters the face's own list.
    BRepCheck_Status IntersectWires(bool theUpdate = false);
    BRepCheck_Status ClassifyWires(bool theUpdate = false);
    BRepCheck_Status OrientationOfWires(bool theUpdate = false);

    void SetUnorientable();
    void SetStatus(BRepCheck_Status theStatus);
    bool IsUnorientable() const;

    void GeometricControls(bool theOn);
    bool GeometricControls() const { return myGctrl; }

    DEFINE_STANDARD_RTTI_INLINE(RuvoIndexedFace, BRepCheck_Result)

private:
    BRepCheck_Status record(BRepCheck_Status theStatus, bool theUpdate);

    bool myIntDone = false;
    BRepCheck_Status myIntStatus = BRepCheck_NoError;
    bool myImbDone = false;
    BRepCheck_Status myImbStatus = BRepCheck_NoError;
    bool myOriDone = false;
    BRepCheck_Status myOriStatus = BRepCheck_NoError;
    bool myGctrl = true;

    // Filled by ClassifyWires, in the order of the forward face's wires.
    int myNbWires = 0;
    std::vector<TopoDS_Wire> myWires;
    std::vector<bool> myBoundsHole; // the wire alone on the face bounds a hole
    int myOuter = -1;                // the one wire holding others, or -1
};
