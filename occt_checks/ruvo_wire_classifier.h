#pragma once

#include <BRepTopAdaptor_FClass2d.hxx>
#include <TopAbs_State.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Pnt2d.hxx>

#include <memory>
#include <optional>

namespace ruvo {

// Open CASCADE's 2D classifier of a face made of one wire, as the kernel's
// face check builds it to decide how wires nest, together with the region
// outside which its answer is known without asking it.
class WireClassifier
{
public:
    // theFace: the face, forward; theWire: one of its wires as met in it.
    WireClassifier(const TopoDS_Face& theFace, const TopoDS_Wire& theWire);

    // The classifier's state of the infinite point is not OUT: the wire,
    // alone on the face, bounds a hole.
    bool BoundsHole() const { return myBoundsHole; }

    // The classifier's state of thePoint, without asking it where the answer is known.
    TopAbs_State State(const gp_Pnt2d& thePoint) const;

    // The classifier's own answer, always asked.
    TopAbs_State Ask(const gp_Pnt2d& thePoint) const { return myClassifier->Perform(thePoint, Standard_False); }

    // Whether the classifier must be asked about thePoint.
    bool MustAsk(const gp_Pnt2d& thePoint) const;

    // The box outside which the state is OutsideState(); only when AlwaysAsk() is false.
    bool AlwaysAsk() const { return myAlwaysAsk; }
    bool HasRegion() const { return myHasRegion; }
    void Region(double& theUMin, double& theVMin, double& theUMax, double& theVMax) const;
    TopAbs_State OutsideState() const { return myOutsideState; }

private:
    void readRegion();

    TopoDS_Face myFace;
    std::unique_ptr<BRepTopAdaptor_FClass2d> myClassifier;
    bool myBoundsHole = false;
    bool myAlwaysAsk = true;
    bool myHasRegion = false;
    TopAbs_State myOutsideState = TopAbs_UNKNOWN;
    double myUMin = 0.0, myVMin = 0.0, myUMax = 0.0, myVMax = 0.0;
};

// The point of theWire on which the kernel's face check asks whether the wire
// lies inside another: the middle of its first edge that is long enough, on
// theFace (forward). Empty when no edge qualifies.
std::optional<gp_Pnt2d> wireProbePoint(const TopoDS_Wire& theWire, const TopoDS_Face& theFace);

} // namespace ruvo
