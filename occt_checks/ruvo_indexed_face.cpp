/*
 * Judges one face: whether it has a surface, and whether its wires stay apart, nest properly and
 * run the right way round. The three wire checks form a chain, OrientationOfWires calling
 * ClassifyWires and that calling IntersectWires, and an error found early is passed up as the
 * result of the later ones. Each keeps its status behind a done flag, so repeated calls are cheap.
 * IntersectWires leaves the wire count, and ClassifyWires the wire list, the hole flags and the
 * outer wire, for the checks that follow. Boxes, shared vertices and sorted probe points spare
 * much of the costly pairwise geometry.
 */
#include "occt_checks/ruvo_indexed_face.h"

#include "occt_checks/ruvo_check_support.h"
#include "occt_checks/ruvo_wire_classifier.h"

#include <BRepCheck.hxx>
#include <BRepCheck_Face.hxx>
#include <BRepCheck_ListOfStatus.hxx>
#include <BRep_Builder.hxx>
#include <BRep_TFace.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box2d.hxx>
#include <BndLib_Add2dCurve.hxx>
#include <Geom2dAdaptor_Curve.hxx>
#include <Geom2d_Curve.hxx>
#include <NCollection_DataMap.hxx>
#include <Standard_Mutex.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopTools_ShapeMapHasher.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Vertex.hxx>
#include <gp_Vec2d.hxx>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <utility>

namespace {

// A wire on a face with the 2D boxes of its edges and of itself, as the
// kernel's face check bounds them.
struct BoxedWire
{
    // The boxes live in the parameter plane of the face, not in 3D, and the wire's box is the
    // union of its edges' boxes.
    TopoDS_Wire wire;
    Bnd_Box2d box;
    std::vector<std::pair<TopoDS_Edge, Bnd_Box2d>> edges;
};

BoxedWire boxedWire(const TopoDS_Wire& theWire, const TopoDS_Face& theFace)
{
    BoxedWire boxed{theWire, {}, {}};
    Geom2dAdaptor_Curve curve;
    for (TopExp_Explorer edges(theWire, TopAbs_EDGE); edges.More(); edges.Next()) {
        const TopoDS_Edge& edge = TopoDS::Edge(edges.Current());
        double first, last;
        // Passes the edge with the orientation found in the wire, since on a seam that orientation
        // selects which of the two pcurves is returned.
        curve.Load(BRep_Tool::CurveOnSurface(edge, theFace, first, last));
        // The edge's range is cut back to the curve's own domain: [0, 5] on a curve ending at 4 is
        // bounded over [0, 4].
        first = std::max(first, curve.FirstParameter());
        last = std::min(last, curve.LastParameter());
        Bnd_Box2d edgeBox;
        BndLib_Add2dCurve::Add(curve, first, last, 0., edgeBox);
        boxed.box.Add(edgeBox);
        boxed.edges.emplace_back(edge, edgeBox);
    }
    return boxed;
}

// Whether the kernel's pair test would compare any two edges' curves: it skips
// the same edge and edges whose boxes are apart.
bool edgeBoxesMeet(const BoxedWire& theFirst, const BoxedWire& theSecond)
{
    for (const auto& [edge1, box1] : theFirst.edges) {
        for (const auto& [edge2, box2] : theSecond.edges) {
            // IsSame ignores orientation, so an edge that both wires use, even in opposite
            // directions, does not count as a meeting of boxes.
            if (!edge1.IsSame(edge2) && !box1.IsOut(box2))
                return true;
        }
    }
    return false;
}

// The pairs of wires (lower index first) that share a vertex.
std::set<std::pair<int, int>> pairsSharingVertices(const std::vector<BoxedWire>& theWires)
{
    // Maps each vertex to the indices of the wires that use it. The hasher compares with IsSame,
    // so a vertex is one key whatever its orientation.
    NCollection_DataMap<TopoDS_Shape, std::vector<int>, TopTools_ShapeMapHasher> wiresOfVertex;
    for (int i = 0; i < static_cast<int>(theWires.size()); ++i) {
        for (TopExp_Explorer vertices(theWires[i].wire, TopAbs_VERTEX); vertices.More(); vertices.Next()) {
            std::vector<int>* wires = wiresOfVertex.ChangeSeek(vertices.Current());
            if (wires == nullptr)
                wires = wiresOfVertex.Bound(vertices.Current(), std::vector<int>());
            // Neighbouring edges bring the same vertex up repeatedly. Wires are visited in rising
            // order, so looking at the last entry is enough to keep each index once.
            if (wires->empty() || wires->back() != i)
                wires->push_back(i);
        }
    }
    std::set<std::pair<int, int>> pairs;
    for (auto it = wiresOfVertex.cbegin(); it != wiresOfVertex.cend(); ++it) {
        const std::vector<int>& wires = *it;
        for (size_t a = 0; a < wires.size(); ++a) {
            // A vertex used by wires 0, 2 and 5 yields (0,2), (0,5) and (2,5). The set absorbs
            // repeats from wires that share several vertices.
            for (size_t b = a + 1; b < wires.size(); ++b)
                pairs.emplace(std::min(wires[a], wires[b]), std::max(wires[a], wires[b]));
        }
    }
    return pairs;
}

// The wire pairs (lower index first, in lexicographic order) whose boxes the
// kernel would not tell apart: a sweep along U over the boxes' extents, a
// void box pairing with every other wire.
std::vector<std::pair<int, int>> boxPairs(const std::vector<Bnd_Box2d>& theBoxes)
{
    struct Extent
    {
        int index;
        double uMin, vMin, uMax, vMax;
    };
    std::vector<Extent> extents;
    std::vector<int> voids;
    for (int i = 0; i < static_cast<int>(theBoxes.size()); ++i) {
        // A void box has no extents to sort by, so such wires skip the sweep and are paired
        // separately below.
        if (theBoxes[i].IsVoid()) {
            voids.push_back(i);
            continue;
        }
        Extent extent{i, 0, 0, 0, 0};
        theBoxes[i].Get(extent.uMin, extent.vMin, extent.uMax, extent.vMax);
        extents.push_back(extent);
    }
    std::sort(extents.begin(), extents.end(),
              [](const Extent& a, const Extent& b) { return a.uMin < b.uMin; });

    std::vector<std::pair<int, int>> pairs;
    // Holds pointers into extents, which is valid because that vector neither grows nor is
    // reordered from here on.
    std::vector<const Extent*> active;
    for (const Extent& extent : extents) {
        // Boxes come in order of uMin, so one that ends before the current start cannot meet any
        // later box either. With U extents [0, 2], [1, 3] and [2.5, 4], the third drops the first
        // and is compared with the second only. Extents that just touch are kept.
        active.erase(std::remove_if(active.begin(), active.end(),
                                    [&](const Extent* other) { return other->uMax < extent.uMin; }),
                     active.end());
        for (const Extent* other : active) {
            const int first = std::min(other->index, extent.index);
            const int second = std::max(other->index, extent.index);
            // U overlap is already given by the sweep, so the cheap V comparison comes next and
            // IsOut has the final word.
            if (other->vMax >= extent.vMin && other->vMin <= extent.vMax
                && !theBoxes[first].IsOut(theBoxes[second]))
                pairs.emplace_back(first, second);
        }
        active.push_back(&extent);
    }
    const int nbWires = static_cast<int>(theBoxes.size());
    for (int v : voids) {
        for (int i = 0; i < nbWires; ++i) {
            // Two void boxes would otherwise pair twice. With voids 1 and 3, the pair (1,3) is
            // added while v is 1 and skipped while v is 3.
            if (i != v && !(theBoxes[i].IsVoid() && i < v))
                pairs.emplace_back(std::min(i, v), std::max(i, v));
        }
    }
    // The sweep finds pairs in order of U; sorting restores the order by wire index that callers
    // are promised.
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

// The kernel's own test of one pair: a face of the two wires alone, checked by
// BRepCheck_Face, which meets the same curves, boxes and order as on the whole face.
bool wiresIntersect(const TopoDS_Face& theFace, const TopoDS_Wire& theFirst, const TopoDS_Wire& theSecond)
{
    // EmptyCopied keeps surface, placement and orientation but no wires. The wires were explored
    // through the original face and carry its placement and orientation, which Add takes out again
    // relative to this identical frame.
    TopoDS_Face pair = TopoDS::Face(theFace.EmptyCopied());
    BRep_Builder builder;
    builder.Add(pair, theFirst);
    builder.Add(pair, theSecond);
    const Handle(BRepCheck_Face) check = new BRepCheck_Face(pair);
    return check->IntersectWires() != BRepCheck_NoError;
}

// A hole bounded by two edges running back and forth over the same curve.
bool checkThin(const TopoDS_Wire& theWire, const TopoDS_Face& theFace)
{
    int nbEdges = 0;
    TopoDS_Edge e1, e2;
    for (TopExp_Explorer edges(theWire, TopAbs_EDGE); edges.More(); edges.Next()) {
        if (nbEdges == 0)
            e1 = TopoDS::Edge(edges.Current());
        e2 = TopoDS::Edge(edges.Current());
        ++nbEdges;
    }
    // With a single edge e1 and e2 would be the same edge, and with more e2 is merely the last
    // one, so only a count of exactly two makes sense below.
    if (nbEdges != 2)
        return false;

    TopoDS_Vertex v1, v2, v3, v4;
    TopExp::Vertices(e1, v1, v2);
    TopExp::Vertices(e2, v3, v4);
    if (v1.IsNull() || v2.IsNull() || v3.IsNull() || v4.IsNull())
        return false;
    // A closed edge has no two distinct ends to match against the other edge.
    if (v1.IsSame(v2) || v3.IsSame(v4))
        return false;
    // The ends may match in either order, as the two edges can be parametrised in the same or in
    // opposite directions.
    const bool sameFirst = v1.IsSame(v3) || v1.IsSame(v4);
    const bool sameLast = v2.IsSame(v3) || v2.IsSame(v4);
    if (!sameFirst || !sameLast)
        return false;

    double f1 = 0., l1 = 0., f2 = 0., l2 = 0.;
    const Handle(Geom2d_Curve) pc1 = BRep_Tool::CurveOnSurface(e1, theFace, f1, l1);
    const Handle(Geom2d_Curve) pc2 = BRep_Tool::CurveOnSurface(e2, theFace, f2, l2);
    if (pc1.IsNull() || pc2.IsNull())
        return false;
    // Directions are taken as short chords around the middle of each range. For [0, 10] the middle
    // is 5 and the step 0.1, so the chord runs from 4.9 to 5.1.
    const double d1 = std::abs(l1 - f1) / 100.;
    const double d2 = std::abs(l2 - f2) / 100.;
    const double m1 = (l1 + f1) * 0.5;
    const double m2 = (l2 + f2) * 0.5;
    const gp_Vec2d vc1(pc1->Value(m1 - d1), pc1->Value(m1 + d1));
    const gp_Vec2d vc2(pc2->Value(m2 - d2), pc2->Value(m2 + d2));
    // Fails only when the curves point the same way and the edges have equal orientation, which
    // means both are travelled in one direction. Chords (1,0) and (-1,0) give -1 and pass whatever
    // the orientations.
    return !(vc1 * vc2 >= 0. && e1.Orientation() == e2.Orientation());
}

std::vector<TopoDS_Wire> wiresOf(const TopoDS_Shape& theFace)
{
    std::vector<TopoDS_Wire> wires;
    for (TopExp_Explorer it(theFace, TopAbs_WIRE); it.More(); it.Next())
        wires.push_back(TopoDS::Wire(it.Current()));
    return wires;
}

} // namespace

RuvoIndexedFace::RuvoIndexedFace(const TopoDS_Face& theFace)
{
    // Init calls Minimum, which binds the face's own status list that record and the status
    // setters look up later.
    Init(theFace);
}

void RuvoIndexedFace::Minimum()
{
    if (myMin)
        return;
    Handle(BRepCheck_HListOfStatus) list = new BRepCheck_HListOfStatus();
    myMap.Bind(myShape, list);
    // The surface is the only thing tested here; wires are judged when one of the wire checks is
    // called.
    const auto* tface = static_cast<const BRep_TFace*>(myShape.TShape().get());
    if (tface->Surface().IsNull())
        BRepCheck::Add(*list, BRepCheck_NoSurface);
    if (list->IsEmpty())
        list->Append(BRepCheck_NoError);
    myMin = Standard_True;
}

void RuvoIndexedFace::InContext(const TopoDS_Shape& theContext)
{
    const Handle(BRepCheck_HListOfStatus) list = ruvo::bindContextList(myMap, myMutex.get(), theContext);
    if (list.IsNull())
        return;
    TopExp_Explorer faces(theContext, TopAbs_FACE);
    // IsSame disregards orientation, so the face is also found where the context uses it reversed.
    while (faces.More() && !faces.Current().IsSame(myShape))
        faces.Next();
    if (!faces.More()) {
        BRepCheck::Add(*list, BRepCheck_SubshapeNotInShape);
        return;
    }
    if (list->IsEmpty())
        list->Append(BRepCheck_NoError);
}

void RuvoIndexedFace::Blind()
{
    myBlind = Standard_True;
}

// Returns theStatus unchanged so that callers can end with a single return. The face's list is
// touched only when theUpdate is set, which lets one check call another without recording its
// result twice.
BRepCheck_Status RuvoIndexedFace::record(BRepCheck_Status theStatus, bool theUpdate)
{
    if (theUpdate) {
        Handle(BRepCheck_HListOfStatus) list;
        {
            Standard_Mutex::Sentry lock(myMutex.get());
            list = myMap(myShape);
        }
        BRepCheck::Add(*list, theStatus);
    }
    return theStatus;
}

// Looks for a wire used twice first, then for crossing wires. The verdict is cached, and a later
// call with theUpdate set can still record it.
BRepCheck_Status RuvoIndexedFace::IntersectWires(bool theUpdate)
{
    if (myIntDone)
        return record(myIntStatus, theUpdate);
    myIntDone = true;
    myIntStatus = BRepCheck_NoError;

    // A wire met twice.
    TopTools_MapOfShape met;
    // The map compares with IsSame, so a wire that returns with the opposite orientation is
    // redundant too.
    for (TopExp_Explorer it(myShape.Oriented(TopAbs_FORWARD), TopAbs_WIRE); it.More(); it.Next()) {
        if (!met.Add(it.Current())) {
            myIntStatus = BRepCheck_RedundantWire;
            return record(myIntStatus, theUpdate);
        }
    }
    myNbWires = met.Extent();

    const TopoDS_Face& face = TopoDS::Face(myShape);
    std::vector<BoxedWire> wires;
    std::vector<Bnd_Box2d> boxes;
    // Wires and boxes are filled together, so an index from boxPairs or pairsSharingVertices names
    // the same wire in both.
    for (const TopoDS_Wire& wire : wiresOf(myShape)) {
        wires.push_back(boxedWire(wire, face));
        boxes.push_back(wires.back().box);
    }

    // A pair whose edges the kernel would not compare, and which shares no
    // vertex it would look up, cannot intersect.
    const std::set<std::pair<int, int>> sharing = pairsSharingVertices(wires);
    for (const auto& [first, second] : boxPairs(boxes)) {
        if (!sharing.count({first, second}) && !edgeBoxesMeet(wires[first], wires[second]))
            continue;
        // This builds and checks a temporary face, by far the dearest step, so it comes after the
        // filters and the loop ends at the first hit.
        if (wiresIntersect(face, wires[first].wire, wires[second].wire)) {
            myIntStatus = BRepCheck_IntersectingWires;
            break;
        }
    }
    return record(myIntStatus, theUpdate);
}

// Counts for every wire how many others it holds, using one probe point per wire, and derives the
// outer wire from the counts. A result of BRepCheck_NoError with myOuter still -1 means that no
// wire holds another; OrientationOfWires decides what that implies.
BRepCheck_Status RuvoIndexedFace::ClassifyWires(bool theUpdate)
{
    if (myImbDone)
        return record(myImbStatus, theUpdate);
    myImbDone = true;
    myOuter = -1;
    myImbStatus = IntersectWires();
    if (myImbStatus != BRepCheck_NoError || myNbWires < 1)
        return record(myImbStatus, theUpdate);

    // Working on the forward face makes the hole flags independent of how the face itself is
    // oriented.
    const TopoDS_Face forward = TopoDS::Face(myShape.Oriented(TopAbs_FORWARD));
    myWires = wiresOf(forward);
    const int nbWires = static_cast<int>(myWires.size());

    std::vector<std::optional<gp_Pnt2d>> probes(nbWires);
    std::vector<int> byU;   // the wires with a probe, by the probe's U
    std::vector<int> stray; // probes no region can be said to miss
    for (int j = 0; j < nbWires; ++j) {
        probes[j] = ruvo::wireProbePoint(myWires[j], forward);
        // A wire without a probe can never be counted as held, so it also keeps any holder from
        // reaching the full count below.
        if (!probes[j])
            continue;
        // Infinite or NaN coordinates would upset the sort and the binary search, so these probes
        // are asked one by one instead.
        if (std::isfinite(probes[j]->X()) && std::isfinite(probes[j]->Y()))
            byU.push_back(j);
        else
            stray.push_back(j);
    }
    std::sort(byU.begin(), byU.end(), [&](int a, int b) { return probes[a]->X() < probes[b]->X(); });
    std::vector<double> probeU;
    for (int j : byU)
        probeU.push_back(probes[j]->X());
    const int nbProbes = static_cast<int>(byU.size() + stray.size());

    // Wire i holds wire j when its classifier puts j's probe outside a hole it
    // bounds, or inside the region it bounds. Where the classifier is not
    // asked, its answer is its outside state for every probe. One classifier
    // lives at a time.
    myBoundsHole.assign(nbWires, false);
    std::vector<int> held(nbWires, 0);
    for (int i = 0; i < nbWires; ++i) {
        const ruvo::WireClassifier classifier(forward, myWires[i]);
        myBoundsHole[i] = classifier.BoundsHole();
        const TopAbs_State holds = myBoundsHole[i] ? TopAbs_OUT : TopAbs_IN;
        if (classifier.AlwaysAsk()) {
            for (int j = 0; j < nbWires; ++j) {
                if (j != i && probes[j] && classifier.State(*probes[j]) == holds)
                    ++held[i];
            }
            continue;
        }
        const bool outsideHolds = classifier.OutsideState() == holds;
        // Starts from the answer for the outside, applied to every probe but the wire's own, and
        // corrects it afterwards. With 5 probes and an outside that holds, the count starts at 4,
        // and a probe in the region that is not held brings it to 3. Otherwise it starts at 0 and
        // each held probe adds 1.
        if (outsideHolds)
            held[i] = nbProbes - (probes[i] ? 1 : 0);
        for (int j : stray) {
            if (j != i)
                held[i] += int(classifier.Ask(*probes[j]) == holds) - int(outsideHolds);
        }
        // With no region there is no probe to correct, and the starting count stands.
        if (!classifier.HasRegion())
            continue;
        double uMin, vMin, uMax, vMax;
        classifier.Region(uMin, vMin, uMax, vMax);
        // Picks the probes with U inside the region, ends included. For probeU 1, 3, 5, 8 and a
        // region from 3 to 5, first points at 3 and last at 8, so 3 and 5 are visited.
        const auto first = std::lower_bound(probeU.begin(), probeU.end(), uMin);
        const auto last = std::upper_bound(first, probeU.end(), uMax);
        for (auto it = first; it != last; ++it) {
            // probeU was filled in the order of byU, so the position in one gives the wire index
            // in the other.
            const int j = byU[it - probeU.begin()];
            const gp_Pnt2d& probe = *probes[j];
            if (j == i || probe.Y() < vMin || probe.Y() > vMax)
                continue;
            held[i] += int(classifier.State(probe) == holds) - int(outsideHolds);
        }
    }

    // One wire holds all others, or none holds any.
    for (int i = 0; i < nbWires; ++i) {
        // With four wires, counts 3, 0, 0, 0 are accepted. Counts 3, 1, 0, 0 fail because a second
        // wire holds something, and 2, 0, 0, 0 fail the test after the loop because one wire lies
        // outside the outer one.
        if (held[i] == 0)
            continue;
        if (myOuter >= 0) {
            myImbStatus = BRepCheck_InvalidImbricationOfWires;
            return record(myImbStatus, theUpdate);
        }
        myOuter = i;
    }
    if (myOuter >= 0 && held[myOuter] != nbWires - 1)
        myImbStatus = BRepCheck_InvalidImbricationOfWires;
    return record(myImbStatus, theUpdate);
}

// Needs the nesting to be sound first, then compares each wire's hole flag with its role as outer
// wire or hole.
BRepCheck_Status RuvoIndexedFace::OrientationOfWires(bool theUpdate)
{
    if (myOriDone)
        return record(myOriStatus, theUpdate);
    const bool infinite = myShape.Infinite();
    myOriDone = true;
    myOriStatus = ClassifyWires();
    if (myOriStatus != BRepCheck_NoError)
        return record(myOriStatus, theUpdate);

    int outer = -1;
    // A lone wire has nothing to hold, so ClassifyWires leaves myOuter at -1 and the role is
    // assigned here. On an infinite face it is taken as a hole instead.
    if (myNbWires == 1) {
        if (!infinite)
            outer = 0;
    } else {
        outer = myOuter;
    }
    // A finite face with several wires needs one that encloses the rest. A face without wires has
    // nothing to orient and keeps BRepCheck_NoError.
    if (outer < 0 && !infinite) {
        if (myNbWires > 0)
            myOriStatus = BRepCheck_InvalidImbricationOfWires;
        return record(myOriStatus, theUpdate);
    }

    // The outer wire must not bound a hole on its own, every other wire must.
    const TopoDS_Face forward = TopoDS::Face(myShape.Oriented(TopAbs_FORWARD));
    // myWires and myBoundsHole were filled together by ClassifyWires and share the index k. If
    // outer is -1 on an infinite face, every wire has to bound a hole.
    for (int k = 0; k < static_cast<int>(myWires.size()); ++k) {
        if (k == outer) {
            if (!myBoundsHole[k])
                continue;
            // The direction of a sliver made of two edges says little, so a thin outer wire is not
            // reported as badly oriented.
            if (checkThin(myWires[k], forward))
                return myOriStatus;
            myOriStatus = BRepCheck_BadOrientationOfSubshape;
            return record(myOriStatus, theUpdate);
        }
        if (!myBoundsHole[k]) {
            myOriStatus = BRepCheck_BadOrientationOfSubshape;
            return record(myOriStatus, theUpdate);
        }
    }
    return record(myOriStatus, theUpdate);
}

// Needs the list that Minimum bound for the face, as does SetStatus.
void RuvoIndexedFace::SetUnorientable()
{
    Standard_Mutex::Sentry lock(myMutex.get());
    BRepCheck::Add(*myMap(myShape), BRepCheck_UnorientableShape);
}

void RuvoIndexedFace::SetStatus(BRepCheck_Status theStatus)
{
    Standard_Mutex::Sentry lock(myMutex.get());
    BRepCheck::Add(*myMap(myShape), theStatus);
}

bool RuvoIndexedFace::IsUnorientable() const
{
    // Once the orientation check has run, its cached status decides, and an intersection or
    // nesting error inherited from the earlier checks counts as well. Before that, only a mark
    // left in the status list can say so.
    if (myOriDone)
        return myOriStatus != BRepCheck_NoError;
    for (BRepCheck_ListOfStatus::Iterator it(*myMap(myShape)); it.More(); it.Next()) {
        if (it.Value() == BRepCheck_UnorientableShape)
            return true;
    }
    return false;
}

void RuvoIndexedFace::GeometricControls(bool theOn)
{
    if (myGctrl == theOn)
        return;
    // Switching the controls on discards the cached verdicts, so the next call computes them
    // afresh. Switching them off keeps what is already known.
    if (theOn) {
        myIntDone = false;
        myImbDone = false;
        myOriDone = false;
    }
    myGctrl = theOn;
}
