/*
 * Judges one wire against a face by up to four tests in turn: self-intersection, closure in 3D,
 * orientation, and closure in the face's 2D parameter space. InContext and InFace each obtain a
 * status list for the context and let checkInFace run the tests, then record BRepCheck_NoError if
 * the list is still empty. The 2D test walks the wire, compares where the walk starts and ends,
 * and asks FaceSeams for the seam edges. FaceSeams keeps its result after the first search, so
 * wires given the same object share one pass over the face's edges.
 */
#include "occt_checks/ruvo_indexed_wire.h"

#include "occt_checks/ruvo_check_support.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepCheck.hxx>
#include <BRepCheck_ListOfStatus.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Tool.hxx>
#include <Geom2d_Curve.hxx>
#include <Precision.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Pnt.hxx>
#include <gp_Pnt2d.hxx>
#include <gp_Vec.hxx>

#include <algorithm>
#include <cmath>

namespace {

bool isOriented(const TopoDS_Shape& theShape)
{
    return theShape.Orientation() == TopAbs_FORWARD || theShape.Orientation() == TopAbs_REVERSED;
}

// The comparison is strict: a gap exactly equal to the tolerance counts as open.
bool isDistanceIn3DTolerance(const gp_Pnt& theFirst, const gp_Pnt& theLast, double theTol3d)
{
    return theFirst.Distance(theLast) < theTol3d;
}

// Whether two 2D points are close: within a hundredth of the surface's range,
// or else within twice the surface resolution of the 3D tolerance there.
bool isDistanceIn2DTolerance(const BRepAdaptor_Surface& theSurface, const gp_Pnt2d& thePnt,
                             const gp_Pnt2d& thePntRef, double theTol3d)
{
    // Both directions must pass this coarse test. On a U range of 0 to 2π the allowance is about
    // 0.063.
    double dumax = 0.01 * (theSurface.LastUParameter() - theSurface.FirstUParameter());
    double dvmax = 0.01 * (theSurface.LastVParameter() - theSurface.FirstVParameter());
    const double dumin = std::abs(thePnt.X() - thePntRef.X());
    const double dvmin = std::abs(thePnt.Y() - thePntRef.Y());
    if (dumin < dumax && dvmin < dvmax)
        return true;

    dumax = theSurface.UResolution(theTol3d);
    dvmax = theSurface.VResolution(theTol3d);
    gp_Pnt point;
    gp_Vec du, dv;
    // The derivatives are taken halfway between the two points. Dividing the 3D tolerance by a
    // derivative's length turns it into a parameter step: 0.001 over a length of 10 gives 0.0001.
    // The larger of this and the surface's own resolution is kept.
    theSurface.D1((thePnt.X() + thePntRef.X()) / 2., (thePnt.Y() + thePntRef.Y()) / 2., point, du, dv);
    const double magnitudeU = du.Magnitude();
    // Where the surface degenerates, as at a sphere's pole, the derivative can vanish; the
    // division is then skipped and the resolution stands.
    if (magnitudeU > Precision::Confusion())
        dumax = std::max(theTol3d / magnitudeU, dumax);
    const double magnitudeV = dv.Magnitude();
    if (magnitudeV > Precision::Confusion())
        dvmax = std::max(theTol3d / magnitudeV, dvmax);

    // One limit serves both directions, taken from the looser one: dumax 0.0001 and dvmax 0.001
    // allow 0.002 in U as well as in V.
    const double tol2d = 2 * std::max(dumax, dvmax);
    return std::max(dumin, dvmin) < tol2d;
}

// Gives the vertex's place on the edge's 2D curve, and leaves thePnt untouched when it returns
// false. A seam has two such curves on its face and the edge's orientation selects one, so passing
// the reversed edge yields the other side.
bool pnt2dOfVertex(const TopoDS_Vertex& theVertex, const TopoDS_Edge& theEdge, const TopoDS_Face& theFace,
                   gp_Pnt2d& thePnt)
{
    TopoDS_Vertex first, last;
    TopExp::Vertices(theEdge, first, last);
    // BRep_Tool::Parameter needs a vertex that belongs to the edge, so a foreign one is turned
    // away first.
    if (!theVertex.IsSame(first) && !theVertex.IsSame(last))
        return false;
    double f, l;
    const Handle(Geom2d_Curve) pcurve = BRep_Tool::CurveOnSurface(theEdge, theFace, f, l);
    if (pcurve.IsNull())
        return false;
    thePnt = pcurve->Value(BRep_Tool::Parameter(theVertex, theEdge));
    return true;
}

// On a face with seams, the 2D ends of a wire that meet at a vertex of a seam
// must be as close as the seam's two sides are there.
bool isClosed2dForPeriodicFace(const TopoDS_Face& theFace, const TopTools_ListOfShape& theSeams,
                               const gp_Pnt2d& theP1, const gp_Pnt2d& theP2, const TopoDS_Vertex& theVertex)
{
    if (theSeams.IsEmpty())
        return true;

    const BRepAdaptor_Surface surface(theFace, Standard_False);
    const double tol = BRep_Tool::Tolerance(theVertex);
    const double uResolution = surface.UResolution(tol);
    const double vResolution = surface.VResolution(tol);
    // The vertex tolerance expressed in parameter space, as the diagonal of its U and V steps. It
    // is the least gap tolerated below.
    const double vicinity = std::sqrt(uResolution * uResolution + vResolution * vResolution);
    const double distance = theP1.Distance(theP2);

    for (TopTools_ListOfShape::Iterator seams(theSeams); seams.More(); seams.Next()) {
        TopoDS_Edge seam = TopoDS::Edge(seams.Value());
        for (TopExp_Explorer vertices(seam, TopAbs_VERTEX); vertices.More(); vertices.Next()) {
            const TopoDS_Shape& vertex = vertices.Current();
            // IsSame ignores orientation, so the vertex is recognised whichever way the seam uses
            // it.
            if (!isOriented(vertex) || !vertex.IsSame(theVertex))
                continue;
            gp_Pnt2d onOneSide, onOtherSide;
            if (!pnt2dOfVertex(theVertex, seam, theFace, onOneSide))
                continue;
            const TopoDS_Edge reversed = TopoDS::Edge(seam.Reversed());
            if (!pnt2dOfVertex(theVertex, reversed, theFace, onOtherSide))
                continue;
            // If the seam's sides lie 2π apart, the limit is about 0.063. Wire ends sitting on
            // opposite sides are then about 6.28 apart and fail, although they meet in 3D. A
            // single seam over its limit settles the answer.
            const double tol2d = std::max(onOneSide.Distance(onOtherSide) * 1.e-2, vicinity);
            if (distance > tol2d)
                return false;
        }
    }
    return true;
}

} // namespace

namespace ruvo {

const TopTools_ListOfShape& FaceSeams::Edges()
{
    if (myDone)
        return myEdges;
    // Gathered locally and stored only after the loop, so an exception on the way leaves myDone
    // false and myEdges unchanged.
    TopTools_ListOfShape seams;
    TopTools_MapOfShape notSeams;
    TopTools_MapOfShape closedEdges;
    for (TopExp_Explorer edges(myFace, TopAbs_EDGE); edges.More(); edges.Next()) {
        const TopoDS_Edge& edge = TopoDS::Edge(edges.Current());
        // The maps compare shapes without orientation, so an edge refused once is skipped at later
        // occurrences without asking BRep_Tool again.
        if (notSeams.Contains(edge))
            continue;
        if (!isOriented(edge) || !BRep_Tool::IsClosed(edge, myFace)) {
            notSeams.Add(edge);
            continue;
        }
        // Add returns false for an edge already present, so the second meeting appends it. A
        // cylinder's seam occurs in the face once forward and once reversed, and is listed at the
        // reversed or forward one, whichever comes second.
        if (!closedEdges.Add(edge))
            seams.Append(edge);
    }
    myEdges = seams;
    myDone = true;
    return myEdges;
}

} // namespace ruvo

RuvoIndexedWire::RuvoIndexedWire(const TopoDS_Wire& theWire) : BRepCheck_Wire(theWire) {}

void RuvoIndexedWire::InContext(const TopoDS_Shape& theContext)
{
    const Handle(BRepCheck_HListOfStatus) list = ruvo::bindContextList(myMap, myMutex.get(), theContext);
    if (list.IsNull())
        return;
    BRepCheck_ListOfStatus& statuses = *list;

    // Stops at the first wire that is the same shape as this one; running out of wires means the
    // context does not hold it.
    TopExp_Explorer wires(theContext, TopAbs_WIRE);
    while (wires.More() && !wires.Current().IsSame(myShape))
        wires.Next();
    if (!wires.More()) {
        BRepCheck::Add(statuses, BRepCheck_SubshapeNotInShape);
        return;
    }
    // Any other kind of context gets the membership test alone. The seam search made here serves
    // this single call.
    if (theContext.ShapeType() == TopAbs_FACE) {
        const TopoDS_Face& face = TopoDS::Face(theContext);
        ruvo::FaceSeams seams(face);
        checkInFace(face, seams, statuses);
    }
    if (statuses.IsEmpty())
        statuses.Append(BRepCheck_NoError);
}

// theSeams must have been built for theFace; nothing here compares the two.
void RuvoIndexedWire::InFace(const TopoDS_Face& theFace, ruvo::FaceSeams& theSeams)
{
    const Handle(BRepCheck_HListOfStatus) list = ruvo::bindContextList(myMap, myMutex.get(), theFace);
    if (list.IsNull())
        return;
    // The caller found the wire among the face's own: no membership search.
    checkInFace(theFace, theSeams, *list);
    if (list->IsEmpty())
        list->Append(BRepCheck_NoError);
}

// Each test runs only while the status is still BRepCheck_NoError, so the first failure is the one
// reported and the later, dependent tests are spared.
void RuvoIndexedWire::checkInFace(const TopoDS_Face& theFace, ruvo::FaceSeams& theSeams,
                                  BRepCheck_ListOfStatus& theList)
{
    BRepCheck_Status status = BRepCheck_NoError;
    // The intersection test runs only when geometric controls are switched on.
    if (GeometricControls()) {
        TopoDS_Edge first, second;
        status = SelfIntersect(theFace, first, second, Standard_True);
    }
    if (status == BRepCheck_NoError)
        status = Closed();
    if (status == BRepCheck_NoError)
        status = Orientation(theFace);
    if (status == BRepCheck_NoError)
        status = closed2d(theFace, theSeams);
    if (status != BRepCheck_NoError)
        BRepCheck::Add(theList, status);
}

BRepCheck_Status RuvoIndexedWire::closed2d(const TopoDS_Face& theFace, ruvo::FaceSeams& theSeams)
{
    BRepCheck_Status status = Closed();
    if (status != BRepCheck_NoError)
        return status;

    const BRepAdaptor_Surface surface(theFace, Standard_False);

    int nbOrientedEdges = 0;
    for (TopExp_Explorer edges(myShape, TopAbs_EDGE); edges.More(); edges.Next()) {
        if (isOriented(edges.Current()))
            ++nbOrientedEdges;
    }
    // A wire made up only of INTERNAL or EXTERNAL edges has no contour to close and passes.
    if (nbOrientedEdges == 0)
        return status;

    // Every oriented edge must be met by a walk along the wire on the face.
    int nbFoundEdges = 0;
    BRepTools_WireExplorer walk(TopoDS::Wire(myShape), theFace);
    // The start must be copied before the loop, because the explorer moves on and does not return
    // to it.
    const TopoDS_Edge firstEdge = walk.Current();
    const TopoDS_Vertex firstVertex = walk.CurrentVertex();
    TopoDS_Edge lastEdge;
    for (; walk.More(); walk.Next()) {
        ++nbFoundEdges;
        lastEdge = walk.Current();
    }
    // The explorer stops where it finds no connected edge on the face: reaching 4 of 5 oriented
    // edges means the wire is broken. A walk that met nothing also leaves here, before its null
    // edges are used.
    if (nbFoundEdges != nbOrientedEdges)
        return BRepCheck_NotClosed;

    // A wire running from infinity to infinity counts as closed.
    double f, l;
    BRep_Tool::Range(firstEdge, f, l);
    TopAbs_Orientation orientation = firstEdge.Orientation();
    // A reversed edge is run from its last parameter to its first, so the wire starts at infinity
    // there when the last parameter is positive infinite. The end of the wire is tested the
    // opposite way.
    const bool firstInfinite = (orientation == TopAbs_FORWARD && Precision::IsNegativeInfinite(f))
        || (orientation == TopAbs_REVERSED && Precision::IsPositiveInfinite(l));
    BRep_Tool::Range(lastEdge, f, l);
    orientation = lastEdge.Orientation();
    const bool lastInfinite = (orientation == TopAbs_FORWARD && Precision::IsPositiveInfinite(l))
        || (orientation == TopAbs_REVERSED && Precision::IsNegativeInfinite(f));
    if (firstInfinite && lastInfinite)
        return status;
    // With no start vertex there is nothing to compare the end with.
    if (firstVertex.IsNull())
        return BRepCheck_NotClosed;

    gp_Pnt2d firstPoint, lastPoint, other;
    BRep_Tool::UVPoints(lastEdge, theFace, other, lastPoint);
    // UVPoints answers in parameter order, so a reversed last edge ends at the point of its first
    // parameter.
    if (lastEdge.Orientation() == TopAbs_REVERSED)
        lastPoint = other;
    if (firstEdge.Orientation() == TopAbs_REVERSED)
        BRep_Tool::UVPoints(firstEdge, theFace, other, firstPoint);
    else
        BRep_Tool::UVPoints(firstEdge, theFace, firstPoint, other);

    // The seam search is first triggered here, so wires settled earlier do not cost one.
    if (!isClosed2dForPeriodicFace(theFace, theSeams.Edges(), firstPoint, lastPoint, firstVertex))
        return BRepCheck_NotClosed;

    // Must be read after the loop, when the explorer stands at the end of the walk.
    const TopoDS_Vertex lastVertex = walk.CurrentVertex();
    const double tol3d = std::max(BRep_Tool::Tolerance(firstVertex), BRep_Tool::Tolerance(lastVertex));
    if (!isDistanceIn2DTolerance(surface, firstPoint, lastPoint, tol3d))
        status = BRepCheck_NotClosed;
    if (!isDistanceIn3DTolerance(BRep_Tool::Pnt(firstVertex), BRep_Tool::Pnt(lastVertex), tol3d))
        status = BRepCheck_NotClosed;
    return status;
}
