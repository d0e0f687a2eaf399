#include "occt_checks/ruvo_wire_classifier.h"

#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <CSLib_Class2d.hxx>
#include <Geom2d_Curve.hxx>
#include <Geom_Curve.hxx>
#include <NCollection_Handle.hxx>
#include <Precision.hxx>
#include <Standard_NullObject.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_SequenceOfInteger.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <gp_Pnt.hxx>

#include <algorithm>
#include <cmath>

namespace {

// The classifier keeps its polygon, tolerance and orientation to itself. An
// explicit instantiation may name private members, which gives read access to
// exactly the fields that decide where its answer cannot change; a change of
// those fields in Open CASCADE stops the build instead of the verdicts.
template <typename Tag, typename Tag::Type Member>
struct MemberAccess
{
    friend typename Tag::Type memberOf(Tag) { return Member; }
};

#define RUVO_MEMBER_TAG(Name, Class, MemberType)                                                     \
    struct Name                                                                                     \
    {                                                                                               \
        using Type = MemberType Class::*;                                                           \
        friend Type memberOf(Name);                                                                 \
    }

RUVO_MEMBER_TAG(TabClassTag, BRepTopAdaptor_FClass2d, BRepTopAdaptor_SeqOfPtr);
RUVO_MEMBER_TAG(TabOrienTag, BRepTopAdaptor_FClass2d, TColStd_SequenceOfInteger);
RUVO_MEMBER_TAG(PointsXTag, CSLib_Class2d, NCollection_Handle<TColStd_Array1OfReal>);
RUVO_MEMBER_TAG(PointsYTag, CSLib_Class2d, NCollection_Handle<TColStd_Array1OfReal>);
RUVO_MEMBER_TAG(TolUTag, CSLib_Class2d, Standard_Real);
RUVO_MEMBER_TAG(TolVTag, CSLib_Class2d, Standard_Real);
RUVO_MEMBER_TAG(NbPointsTag, CSLib_Class2d, Standard_Integer);
RUVO_MEMBER_TAG(UMinTag, CSLib_Class2d, Standard_Real);
RUVO_MEMBER_TAG(VMinTag, CSLib_Class2d, Standard_Real);
RUVO_MEMBER_TAG(UMaxTag, CSLib_Class2d, Standard_Real);
RUVO_MEMBER_TAG(VMaxTag, CSLib_Class2d, Standard_Real);

#undef RUVO_MEMBER_TAG

template struct MemberAccess<TabClassTag, &BRepTopAdaptor_FClass2d::TabClass>;
template struct MemberAccess<TabOrienTag, &BRepTopAdaptor_FClass2d::TabOrien>;
template struct MemberAccess<PointsXTag, &CSLib_Class2d::MyPnts2dX>;
template struct MemberAccess<PointsYTag, &CSLib_Class2d::MyPnts2dY>;
template struct MemberAccess<TolUTag, &CSLib_Class2d::Tolu>;
template struct MemberAccess<TolVTag, &CSLib_Class2d::Tolv>;
template struct MemberAccess<NbPointsTag, &CSLib_Class2d::N>;
template struct MemberAccess<UMinTag, &CSLib_Class2d::Umin>;
template struct MemberAccess<VMinTag, &CSLib_Class2d::Vmin>;
template struct MemberAccess<UMaxTag, &CSLib_Class2d::Umax>;
template struct MemberAccess<VMaxTag, &CSLib_Class2d::Vmax>;

// The polygon is stored scaled to the classifier's box when the box is wide enough.
double unscaled(double theValue, double theMin, double theRange)
{
    return theRange > 1e-10 ? theValue * theRange + theMin : theValue;
}

} // namespace

namespace ruvo {

WireClassifier::WireClassifier(const TopoDS_Face& theFace, const TopoDS_Wire& theWire)
{
    TopoDS_Face alone = TopoDS::Face(theFace.EmptyCopied());
    alone.Orientation(TopAbs_FORWARD);
    BRep_Builder().Add(alone, theWire);
    myFace = alone;
    myClassifier = std::make_unique<BRepTopAdaptor_FClass2d>(myFace, Precision::PConfusion());
    myBoundsHole = myClassifier->PerformInfinitePoint() != TopAbs_OUT;
    readRegion();
}

// Outside the polygon's box, widened by the classifier's tolerance, the
// polygon test answers "outside" and the classifier gives the state of its
// wire's outside. A classifier without a usable polygon is always asked.
void WireClassifier::readRegion()
{
    const BRepTopAdaptor_FClass2d& classifier = *myClassifier;
    const BRepTopAdaptor_SeqOfPtr& polygons = classifier.*memberOf(TabClassTag());
    const TColStd_SequenceOfInteger& orientations = classifier.*memberOf(TabOrienTag());
    myAlwaysAsk = true;
    myHasRegion = false;
    if (polygons.IsEmpty()) {
        // No polygon: every point is IN.
        myAlwaysAsk = false;
        myOutsideState = TopAbs_IN;
        return;
    }
    if (polygons.Length() != 1 || orientations.Length() < 1 || orientations(1) == -1)
        return;
    const auto* polygon = static_cast<const CSLib_Class2d*>(polygons(1));
    if (polygon == nullptr || polygon->*memberOf(NbPointsTag()) <= 0)
        return;
    const NCollection_Handle<TColStd_Array1OfReal>& xs = polygon->*memberOf(PointsXTag());
    const NCollection_Handle<TColStd_Array1OfReal>& ys = polygon->*memberOf(PointsYTag());
    if (xs.IsNull() || ys.IsNull() || xs->Length() != ys->Length() || xs->IsEmpty())
        return;

    const double boxUMin = polygon->*memberOf(UMinTag());
    const double boxVMin = polygon->*memberOf(VMinTag());
    const double du = polygon->*memberOf(UMaxTag()) - boxUMin;
    const double dv = polygon->*memberOf(VMaxTag()) - boxVMin;
    double uMin = RealLast(), uMax = -RealLast(), vMin = RealLast(), vMax = -RealLast();
    for (int i = xs->Lower(); i <= xs->Upper(); ++i) {
        const double u = unscaled(xs->Value(i), boxUMin, du);
        const double v = unscaled(ys->Value(i - xs->Lower() + ys->Lower()), boxVMin, dv);
        uMin = std::min(uMin, u);
        uMax = std::max(uMax, u);
        vMin = std::min(vMin, v);
        vMax = std::max(vMax, v);
    }
    // Whether the tolerance is kept scaled or not, the larger reading covers it;
    // the margin covers the rounding of the scaling.
    const double tolU = polygon->*memberOf(TolUTag());
    const double tolV = polygon->*memberOf(TolVTag());
    const double widenU = std::max(std::abs(tolU), std::abs(tolU) * du)
        + 1e-9 * (1.0 + std::abs(boxUMin) + std::abs(du));
    const double widenV = std::max(std::abs(tolV), std::abs(tolV) * dv)
        + 1e-9 * (1.0 + std::abs(boxVMin) + std::abs(dv));
    // The polygon lies in the classifier's box; anything else means the fields
    // are not read as stored, and the classifier is then always asked.
    const bool inBox = uMin >= boxUMin - widenU && uMax <= boxUMin + du + widenU && vMin >= boxVMin - widenV
        && vMax <= boxVMin + dv + widenV;
    if (!std::isfinite(uMin) || !std::isfinite(uMax) || !std::isfinite(vMin) || !std::isfinite(vMax) || !inBox)
        return;
    myUMin = uMin - widenU;
    myUMax = uMax + widenU;
    myVMin = vMin - widenV;
    myVMax = vMax + widenV;
    myOutsideState = orientations(1) == 1 ? TopAbs_OUT : TopAbs_IN;
    myHasRegion = true;
    myAlwaysAsk = false;
}

void WireClassifier::Region(double& theUMin, double& theVMin, double& theUMax, double& theVMax) const
{
    theUMin = myUMin;
    theVMin = myVMin;
    theUMax = myUMax;
    theVMax = myVMax;
}

bool WireClassifier::MustAsk(const gp_Pnt2d& thePoint) const
{
    if (myAlwaysAsk)
        return true;
    if (!myHasRegion)
        return false;
    return thePoint.X() >= myUMin && thePoint.X() <= myUMax && thePoint.Y() >= myVMin
        && thePoint.Y() <= myVMax;
}

TopAbs_State WireClassifier::State(const gp_Pnt2d& thePoint) const
{
    return MustAsk(thePoint) ? Ask(thePoint) : myOutsideState;
}

std::optional<gp_Pnt2d> wireProbePoint(const TopoDS_Wire& theWire, const TopoDS_Face& theFace)
{
    for (TopExp_Explorer edges(theWire, TopAbs_EDGE); edges.More(); edges.Next()) {
        const TopoDS_Edge& edge = TopoDS::Edge(edges.Current());
        double first, last;
        const Handle(Geom2d_Curve) pcurve = BRep_Tool::CurveOnSurface(edge, theFace, first, last);
        double parameter;
        if (!Precision::IsNegativeInfinite(first) && !Precision::IsPositiveInfinite(last)) {
            parameter = (first + last) * 0.5;
            // Too short a range, or too short an edge, gives no reliable point.
            if (std::abs(parameter - first) < Precision::PConfusion())
                continue;
            double first3d, last3d;
            const Handle(Geom_Curve) curve = BRep_Tool::Curve(edge, first3d, last3d);
            if (curve.IsNull())
                continue;
            // The start is taken at the 2D range's start, as the kernel does.
            gp_Pnt start, middle;
            curve->D0(first, start);
            curve->D0((first3d + last3d) / 2., middle);
            if (start.Distance(middle) < Precision::Confusion())
                continue;
        } else if (Precision::IsNegativeInfinite(first) && Precision::IsPositiveInfinite(last)) {
            parameter = 0.;
        } else if (Precision::IsNegativeInfinite(first)) {
            parameter = last - 1.;
        } else {
            parameter = first + 1.;
        }
        if (pcurve.IsNull())
            throw Standard_NullObject("wireProbePoint: edge without a curve on the face");
        return pcurve->Value(parameter);
    }
    return std::nullopt;
}

} // namespace ruvo
