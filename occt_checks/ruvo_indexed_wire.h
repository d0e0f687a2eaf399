#pragma once

#include <BRepCheck_Status.hxx>
#include <BRepCheck_Wire.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS_Face.hxx>

class TopoDS_Wire;

namespace ruvo {

// The seam edges of a face (oriented edges closed on the face, met a second
// time), found on first use and then shared by all wires of the face. A
// failure is not kept, so every wire that asks meets it again.
class FaceSeams
{
public:
    explicit FaceSeams(const TopoDS_Face& theFace) : myFace(theFace) {}

    const TopTools_ListOfShape& Edges();

private:
    TopoDS_Face myFace;
    TopTools_ListOfShape myEdges;
    bool myDone = false;
};

} // namespace ruvo

// Wire check with BRepCheck_Wire's verdicts whose 2D closure test takes the
// seam edges of the face from a search made once per face, where
// BRepCheck_Wire walks all edges of the face for every wire.
class RuvoIndexedWire : public BRepCheck_Wire
{
public:
    explicit RuvoIndexedWire(const TopoDS_Wire& theWire);

    void InContext(const TopoDS_Shape& theContext) override;

    // The context check against a face that holds the wire, with the face's
    // seam edges shared among its wires.
    void InFace(const TopoDS_Face& theFace, ruvo::FaceSeams& theSeams);

    DEFINE_STANDARD_RTTI_INLINE(RuvoIndexedWire, BRepCheck_Wire)

private:
    void checkInFace(const TopoDS_Face& theFace, ruvo::FaceSeams& theSeams, BRepCheck_ListOfStatus& theList);
    BRepCheck_Status closed2d(const TopoDS_Face& theFace, ruvo::FaceSeams& theSeams);
};
