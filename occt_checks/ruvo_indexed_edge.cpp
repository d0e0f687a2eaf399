/*
 * Judges one edge of a B-rep shape and collects status codes in lists keyed by the shape they
 * concern. Minimum looks at the edge alone and picks a reference curve, the 3D curve if there is
 * one and otherwise a curve on a surface, kept in myCref and myHCurve. InContext then measures the
 * edge's other curves on a given face against that reference, so Minimum has to run first; the
 * constructor sees to it through Init. CheckPolygonOnTriangulation stands apart: it uses none of
 * that state and compares the edge's mesh polygons with its 3D curve.
 */
#include "occt_checks/ruvo_indexed_edge.h"

#include "occt_checks/ruvo_check_support.h"

#include <Adaptor3d_CurveOnSurface.hxx>
#include <BRepAdaptor_Curve.hxx>
#include <BRepCheck.hxx>
#include <BRepCheck_ListOfStatus.hxx>
#include <BRepLib_ValidateEdge.hxx>
#include <BRep_GCurve.hxx>
#include <BRep_PolygonOnTriangulation.hxx>
#include <BRep_TEdge.hxx>
#include <BRep_TFace.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <Geom2dAdaptor.hxx>
#include <Geom2dAdaptor_Curve.hxx>
#include <Geom2d_Curve.hxx>
#include <Geom2d_TrimmedCurve.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <GeomProjLib.hxx>
#include <Geom_Plane.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_Surface.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Poly_PolygonOnTriangulation.hxx>
#include <Poly_Triangulation.hxx>
#include <Precision.hxx>
#include <ProjLib_ProjectedCurve.hxx>
#include <Standard_Mutex.hxx>
#include <TColStd_HArray1OfReal.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>

#include <cmath>

IMPLEMENT_STANDARD_RTTIEXT(RuvoIndexedEdge, BRepCheck_Result)

namespace {

// The cast is unchecked, so the shape must really be an edge with a BRep_TEdge behind it. The
// pointer is borrowed from the shape and must not outlive it.
const BRep_TEdge* tEdge(const TopoDS_Shape& edge)
{
    return static_cast<const BRep_TEdge*>(edge.TShape().get());
}

// Whether [first, last] lies within the curve's own range, or within one
// period of a periodic curve; a trimmed curve is judged by its basis.
template <typename CurveHandle, typename TrimmedType>
bool rangeFits(const CurveHandle& curve, double first, double last)
{
    const double eps = Precision::PConfusion();
    bool periodic = curve->IsPeriodic();
    double period = periodic ? curve->Period() : RealLast();
    double f = curve->FirstParameter();
    double l = curve->LastParameter();
    // A trimmed curve reports its trimmed ends, which are narrower than what its basis can
    // evaluate, so range and period are both taken from the basis.
    if (curve->DynamicType() == STANDARD_TYPE(TrimmedType)) {
        const auto& basis = static_cast<const TrimmedType*>(curve.get())->BasisCurve();
        f = basis->FirstParameter();
        l = basis->LastParameter();
        periodic = basis->IsPeriodic();
        period = periodic ? basis->Period() : RealLast();
    }
    // Only the length counts on a periodic curve, not the position: on a circle of period 6.283
    // the range [5, 10] passes with length 5, though 10 lies beyond the curve's last parameter.
    if (periodic)
        return !(last - first > period + eps);
    // Both ends may overshoot by eps. A curve defined on [0, 1] accepts [0, 1] but rejects [0,
    // 1.5].
    return !(first < f - eps || last > l + eps);
}

// Open CASCADE 7.6's validator has no exact method and no parallel mode; the
// analyzer asks for neither, so the edge's flags change nothing here.
bool curveOnSurfaceFits(const Handle(Adaptor3d_Curve)& reference,
                        const Handle(Adaptor3d_CurveOnSurface)& other, double tol)
{
    // The last argument declares the curves same-parameter, so points are compared at equal
    // parameters. That is why InContext gives up earlier when the edge's flags deny this.
    BRepLib_ValidateEdge validate(reference, other, Standard_True);
    // Lets Process stop at the first distance beyond tol, since only the yes or no answer is used
    // and not the largest distance.
    validate.SetExitIfToleranceExceeded(tol);
    validate.Process();
    // A computation that did not finish counts as a misfit.
    return validate.IsDone() && validate.CheckTolerance(tol);
}

} // namespace

RuvoIndexedEdge::RuvoIndexedEdge(const TopoDS_Edge& theEdge,
                                 const TopTools_IndexedDataMapOfShapeListOfShape* theAncestors)
    : myEdgeAncestors(theAncestors), myGctrl(true), myIsExactMethod(false)
{
    // Init stores the edge and calls Minimum, so this stays in the body, after the members have
    // their values.
    Init(theEdge);
}

// Runs once per Init. It ends with either a usable reference in myCref and myHCurve or a null
// myCref, which tells InContext to skip the geometric comparison.
void RuvoIndexedEdge::Minimum()
{
    if (myMin)
        return;

    Handle(BRepCheck_HListOfStatus) list = new BRepCheck_HListOfStatus();
    myMap.Bind(myShape, list);
    BRepCheck_ListOfStatus& statuses = *list;
    myCref.Nullify();

    const BRep_TEdge* tedge = tEdge(myShape);
    const bool degenerated = tedge->Degenerated();
    const bool sameParameter = tedge->SameParameter();
    const bool sameRange = tedge->SameRange();
    // Same parameter implies same range, so an edge claiming the first without the second
    // contradicts itself.
    if (sameParameter && !sameRange)
        BRepCheck::Add(statuses, BRepCheck_InvalidSameParameterFlag);

    bool exist = false;
    bool unique = true;
    for (BRep_ListIteratorOfListOfCurveRepresentation it(tedge->Curves()); it.More(); it.Next()) {
        const Handle(BRep_CurveRepresentation)& rep = it.Value();
        if (!rep->IsCurve3D())
            continue;
        // A representation whose 3D curve is null still counts as existing. An edge carrying one
        // such entry gets no BRepCheck_No3DCurve, yet myCref stays null after the loop.
        if (!exist)
            exist = true;
        else
            unique = false;
        if (myCref.IsNull() && !rep->Curve3D().IsNull())
            myCref = rep;
    }
    if (!exist)
        BRepCheck::Add(statuses, BRepCheck_No3DCurve);
    else if (!unique)
        BRepCheck::Add(statuses, BRepCheck_Multiple3DCurve);

    // Without a 3D curve the first curve on a surface becomes the reference, in stored order. A
    // degenerated edge collapses to a point and gets no such substitute; a 3D curve on it is an
    // error instead.
    if (myCref.IsNull() && !degenerated) {
        for (BRep_ListIteratorOfListOfCurveRepresentation it(tedge->Curves()); it.More(); it.Next()) {
            if (it.Value()->IsCurveOnSurface()) {
                myCref = it.Value();
                break;
            }
        }
    } else if (!myCref.IsNull() && degenerated) {
        BRepCheck::Add(statuses, BRepCheck_InvalidDegeneratedFlag);
    }

    if (!myCref.IsNull()) {
        // The cast holds for both kinds of reference, since 3D curves and curves on surfaces both
        // derive from BRep_GCurve, which carries the range.
        const auto* gcurve = static_cast<const BRep_GCurve*>(myCref.get());
        double first = 0.0, last = 0.0;
        gcurve->Range(first, last);
        // Rejects empty as well as reversed ranges. Clearing myCref matters here: myHCurve is not
        // built on this path, and InContext reads it whenever myCref is set.
        if (last <= first) {
            myCref.Nullify();
            BRepCheck::Add(statuses, BRepCheck_InvalidRange);
        } else if (myCref->IsCurve3D()) {
            // Transforming the curve rather than the surface keeps same-parameter
            // checks honest on transformed B-spline surfaces.
            const TopLoc_Location location = myShape.Location() * myCref->Location();
            const gp_Trsf& trsf = location.Transformation();
            Handle(Geom_Curve) curve =
                Handle(Geom_Curve)::DownCast(myCref->Curve3D()->Transformed(trsf));
            if (!rangeFits<Handle(Geom_Curve), Geom_TrimmedCurve>(curve, first, last)) {
                myCref.Nullify();
                BRepCheck::Add(statuses, BRepCheck_InvalidRange);
            } else {
                // A scaling placement can stretch the parameters: a line used over [0, 3] and
                // scaled by 2 runs over [0, 6]. InContext converts the ranges of the other curves
                // in the same way before comparing.
                myHCurve = new GeomAdaptor_Curve(curve, curve->TransformedParameter(first, trsf),
                                                 curve->TransformedParameter(last, trsf));
            }
        } else {
            Handle(Geom_Surface) surface = Handle(Geom_Surface)::DownCast(
                myCref->Surface()->Transformed(myCref->Location().Transformation()));
            const Handle(Geom2d_Curve)& pcurve = myCref->PCurve();
            if (!rangeFits<Handle(Geom2d_Curve), Geom2d_TrimmedCurve>(pcurve, first, last)) {
                myCref.Nullify();
                BRepCheck::Add(statuses, BRepCheck_InvalidRange);
            } else {
                Handle(GeomAdaptor_Surface) adaptedSurface = new GeomAdaptor_Surface(surface);
                Handle(Geom2dAdaptor_Curve) adaptedPCurve =
                    new Geom2dAdaptor_Curve(pcurve, first, last);
                // With this kind of adaptor the later downcast to GeomAdaptor_Curve yields null,
                // which keeps InContext from projecting such a reference onto a plane.
                myHCurve = new Adaptor3d_CurveOnSurface(adaptedPCurve, adaptedSurface);
            }
        }
    }

    // The list is never left empty, so a reader can tell a passed check from one that did not run.
    if (statuses.IsEmpty())
        statuses.Append(BRepCheck_NoError);
    myMin = Standard_True;
}

// Files the verdict for one face under theContext. The order is membership, then the edge's flags,
// then ranges, then distances, because each later test relies on what the earlier ones establish.
void RuvoIndexedEdge::InContext(const TopoDS_Shape& theContext)
{
    const Handle(BRepCheck_HListOfStatus) list = ruvo::bindContextList(myMap, myMutex.get(), theContext);
    if (list.IsNull())
        return;
    BRepCheck_ListOfStatus& statuses = *list;

    // The analyzer asks about faces only; other contexts get no verdict of ours.
    if (theContext.ShapeType() != TopAbs_FACE) {
        statuses.Append(BRepCheck_NoError);
        return;
    }

    // The lookup goes through the ancestor map given to the constructor, so a face outside the
    // shape that was indexed there is reported as not containing the edge.
    if (!ruvo::ancestorsHold(*myEdgeAncestors, myShape, theContext)) {
        BRepCheck::Add(statuses, BRepCheck_SubshapeNotInShape);
        return;
    }

    if (!myCref.IsNull()) {
        const BRep_TEdge* tedge = tEdge(myShape);
        const bool sameParameter = tedge->SameParameter();
        const bool sameRange = tedge->SameRange();
        // Comparing points at equal parameters means nothing when either flag is off, so the
        // missing flags are recorded and the geometry is left alone.
        if (!sameParameter || !sameRange) {
            if (!sameParameter)
                BRepCheck::Add(statuses, BRepCheck_InvalidSameParameterFlag);
            if (!sameRange)
                BRepCheck::Add(statuses, BRepCheck_InvalidSameRangeFlag);
            return;
        }

        const double eps = Precision::PConfusion();
        const double tol = BRep_Tool::Tolerance(TopoDS::Edge(myShape));
        const double first = myHCurve->FirstParameter();
        const double last = myHCurve->LastParameter();

        const auto* tface = static_cast<const BRep_TFace*>(theContext.TShape().get());
        const Handle(Geom_Surface)& surface = tface->Surface();
        const TopLoc_Location faceLocation = theContext.Location() * tface->Location();
        // Curve representations are stored relative to the edge's own placement, so that placement
        // is divided out of the face's. If edge and face were moved by the same T and the surface
        // has no location of its own, the result is identity and matches an unmoved entry.
        const TopLoc_Location location = faceLocation.Predivided(myShape.Location());
        const TopLoc_Location edgeLocation = myShape.Location() * myCref->Location();
        const gp_Trsf& edgeTrsf = edgeLocation.Transformation();

        bool pcurveFound = false;
        for (BRep_ListIteratorOfListOfCurveRepresentation it(tedge->Curves()); it.More(); it.Next()) {
            const Handle(BRep_CurveRepresentation)& rep = it.Value();
            // The reference itself is passed over, as comparing it with itself would prove
            // nothing.
            if (rep == myCref || !rep->IsCurveOnSurface(surface, location))
                continue;
            pcurveFound = true;

            double f = 0.0, l = 0.0;
            static_cast<const BRep_GCurve*>(rep.get())->Range(f, l);
            double ff = f, ll = l;
            // Brings the stored range onto the scale of myHCurve, whose ends were converted in
            // Minimum. A reference on a surface had no such conversion, so f and l are used as
            // they are.
            if (myCref->IsCurve3D()) {
                ff = myCref->Curve3D()->TransformedParameter(f, edgeTrsf);
                ll = myCref->Curve3D()->TransformedParameter(l, edgeTrsf);
            }
            // Differing ranges also disprove same parameter, hence two statuses. The loop goes on,
            // so the distance test below can still add its own.
            if (std::abs(ff - first) > eps || std::abs(ll - last) > eps) {
                BRepCheck::Add(statuses, BRepCheck_InvalidSameRangeFlag);
                BRepCheck::Add(statuses, BRepCheck_InvalidSameParameterFlag);
            }

            const Handle(Geom2d_Curve)& pcurve = rep->PCurve();
            // Leaves at once, because the adaptors below would have to evaluate the curve outside
            // its domain.
            if (!rangeFits<Handle(Geom2d_Curve), Geom2d_TrimmedCurve>(pcurve, f, l)) {
                BRepCheck::Add(statuses, BRepCheck_InvalidRange);
                return;
            }

            // With geometric controls off, only flags, ranges and the presence of a pcurve are
            // judged.
            if (!myGctrl)
                continue;
            // The reference is already in its placed position, so the surface has to be placed by
            // the full face location before distances make sense.
            Handle(Geom_Surface) placed =
                Handle(Geom_Surface)::DownCast(surface->Transformed(faceLocation.Transformation()));
            Handle(GeomAdaptor_Surface) adaptedSurface = new GeomAdaptor_Surface(placed);
            Handle(Geom2dAdaptor_Curve) adaptedPCurve = new Geom2dAdaptor_Curve(pcurve, f, l);
            Handle(Adaptor3d_CurveOnSurface) onSurface =
                new Adaptor3d_CurveOnSurface(adaptedPCurve, adaptedSurface);
            const bool closed = rep->IsCurveOnClosedSurface();
            if (!curveOnSurfaceFits(myHCurve, onSurface, tol)) {
                BRepCheck::Add(statuses, closed ? BRepCheck_InvalidCurveOnClosedSurface
                                                : BRepCheck_InvalidCurveOnSurface);
                BRepCheck::Add(statuses, BRepCheck_InvalidSameParameterFlag);
            }
            // A seam edge has two pcurves on the same surface, such as U = 0 and U = 2*pi on a
            // cylinder, and both must follow the reference. The adaptors are reloaded with the
            // second one.
            if (closed) {
                adaptedPCurve->Load(rep->PCurve2(), f, l);
                onSurface->Load(adaptedPCurve, adaptedSurface);
                if (!curveOnSurfaceFits(myHCurve, onSurface, tol)) {
                    BRepCheck::Add(statuses, BRepCheck_InvalidCurveOnClosedSurface);
                    BRepCheck::Add(statuses, BRepCheck_InvalidSameParameterFlag);
                }
            }
        }

        if (!pcurveFound) {
            // A face without a surface (damaged text) is not a plane either.
            Handle(Geom_Plane) plane;
            if (!surface.IsNull()) {
                // A trimmed plane has the dynamic type of the trimmed surface, so its basis is
                // examined to recognise the plane underneath.
                if (surface->DynamicType() == STANDARD_TYPE(Geom_RectangularTrimmedSurface))
                    plane = Handle(Geom_Plane)::DownCast(
                        Handle(Geom_RectangularTrimmedSurface)::DownCast(surface)->BasisSurface());
                else
                    plane = Handle(Geom_Plane)::DownCast(surface);
            }

            // Other kinds of surface have no projection to fall back on, so a missing pcurve is an
            // error there.
            if (plane.IsNull()) {
                BRepCheck::Add(statuses, BRepCheck_NoCurveOnSurface);
            } else if (myGctrl) {
                // A plane needs no stored pcurve: project the 3D curve as BRep_Tool would.
                Handle(GeomAdaptor_Curve) reference = Handle(GeomAdaptor_Curve)::DownCast(myHCurve);
                if (!reference.IsNull()) {
                    plane = Handle(Geom_Plane)::DownCast(
                        plane->Transformed(faceLocation.Transformation()));
                    Handle(GeomAdaptor_Surface) adaptedPlane = new GeomAdaptor_Surface(plane);
                    Handle(Geom_Curve) projected = GeomProjLib::ProjectOnPlane(
                        new Geom_TrimmedCurve(reference->Curve(), first, last), plane,
                        plane->Position().Direction(), Standard_True);
                    Handle(GeomAdaptor_Curve) adaptedProjection = new GeomAdaptor_Curve(projected);
                    ProjLib_ProjectedCurve projection(adaptedPlane, adaptedProjection);
                    Handle(Geom2d_Curve) pcurve = Geom2dAdaptor::MakeCurve(projection);
                    Handle(Geom2dAdaptor_Curve) adaptedPCurve =
                        new Geom2dAdaptor_Curve(pcurve, first, last);
                    Handle(Adaptor3d_CurveOnSurface) onSurface =
                        new Adaptor3d_CurveOnSurface(adaptedPCurve, adaptedPlane);
                    if (!curveOnSurfaceFits(myHCurve, onSurface, tol))
                        BRepCheck::Add(statuses, BRepCheck_InvalidCurveOnSurface);
                }
            }
        }
    }

    if (statuses.IsEmpty())
        statuses.Append(BRepCheck_NoError);
}

// Only the flag changes; this class has no blind check to run.
void RuvoIndexedEdge::Blind()
{
    if (!myBlind)
        myBlind = Standard_True;
}

// Relies on Minimum having bound a list for the edge, since ChangeFind raises on an unknown key.
// BRepCheck::Add drops a BRepCheck_NoError entry when an error arrives and does not store
// duplicates.
void RuvoIndexedEdge::SetStatus(BRepCheck_Status theStatus)
{
    Standard_Mutex::Sentry lock(myMutex.get());
    BRepCheck::Add(*myMap.ChangeFind(myShape), theStatus);
}

// Looks at each polygon in turn and returns at the first that strays. Polygons with parameters are
// compared node by node, those without only through a bounding box.
BRepCheck_Status RuvoIndexedEdge::CheckPolygonOnTriangulation(const TopoDS_Edge& theEdge)
{
    BRepAdaptor_Curve curve;
    curve.Initialize(theEdge);
    // The adaptor can also stand on a curve on a surface; with no 3D curve there is nothing to
    // compare the polygon with.
    if (!curve.Is3DCurve())
        return BRepCheck_NoError;

    const double edgeTol = BRep_Tool::Tolerance(theEdge);
    for (BRep_ListIteratorOfListOfCurveRepresentation it(tEdge(theEdge)->Curves()); it.More(); it.Next()) {
        const Handle(BRep_CurveRepresentation)& rep = it.Value();
        if (!rep->IsPolygonOnTriangulation())
            continue;

        const TopLoc_Location location = theEdge.Location() * rep->Location();
        const Handle(Poly_Triangulation)& triangulation = rep->Triangulation();
        const Handle(Poly_PolygonOnTriangulation)& polygon = rep->IsPolygonOnClosedTriangulation()
                                                                 ? rep->PolygonOnTriangulation2()
                                                                 : rep->PolygonOnTriangulation();
        const TColStd_Array1OfInteger& nodes = polygon->Nodes();
        // The mesh may deviate by its own deflection on top of the edge tolerance: 0.1 and 0.001
        // allow 0.101.
        const double tol = polygon->Deflection() + edgeTol;

        if (polygon->HasParameters()) {
            const TColStd_Array1OfReal& parameters = polygon->Parameters()->Array1();
            // Parameters and nodes run in parallel: entry i of one belongs to entry i of the
            // other, and nodes(i) is an index into the triangulation.
            for (int i = parameters.Lower(); i <= parameters.Upper(); ++i) {
                const gp_Pnt onCurve = curve.Value(parameters(i));
                const gp_Pnt node = triangulation->Node(nodes(i)).Transformed(location);
                if (onCurve.SquareDistance(node) > tol * tol)
                    return BRepCheck_InvalidPolygonOnTriangulation;
            }
            continue;
        }

        // Without parameters the polygon can only bound the curve: the curve
        // must stay inside the box of its nodes.
        Bnd_Box box;
        const bool identity = location.IsIdentity();
        for (int i = nodes.Lower(); i <= nodes.Upper(); ++i) {
            const gp_Pnt node = triangulation->Node(nodes(i));
            box.Add(identity ? node : node.Transformed(location));
        }
        // Widens the box by the same allowance that the node test grants each point.
        box.Enlarge(tol);

        constexpr int controlPoints = 23;
        const double firstParam = curve.FirstParameter();
        const double lastParam = curve.LastParameter();
        const double step = (lastParam - firstParam) / controlPoints;
        for (int k = 0; k < controlPoints - 1; ++k) {
            if (box.IsOut(curve.Value(firstParam + k * step)))
                return BRepCheck_InvalidPolygonOnTriangulation;
        }
        // The loop stops short of the end, so the last point is tested separately, at the exact
        // parameter.
        if (box.IsOut(curve.Value(lastParam)))
            return BRepCheck_InvalidPolygonOnTriangulation;
    }
    return BRepCheck_NoError;
}
