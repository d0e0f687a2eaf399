/*
 * Cuts a face along a drawn outline and reports which resulting face the outline encloses. An open
 * stroke is first completed: segmentPath picks earlier strokes that link its ends, and
 * rebuildStrokeWire joins them with it into a closed wire. splitFaceByStroke then splits the
 * shape, looks for a face bounded by exactly the stroke's edges, and merges pieces when a surface
 * seam cuts that region apart. Edge identity carries the whole search, so the set of stroke edges
 * must follow each change to the shape.
 */
#include "viewport/snapping/face_split.h"

#include "geometry/exact/exact_validation.h"
#include "geometry/exact/subshape_lookup.h"
#include "viewport/snapping/seam_patch.h"

#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepFeat_SplitShape.hxx>
#include <BRepGProp.hxx>
#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <Geom2d_Curve.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>

#include <QHash>

#include <cmath>
#include <deque>
#include <optional>
#include <stdexcept>
#include <tuple>

namespace ruvo {

namespace {

// Serves as both the joining distance and the cell size of the point grid, which is why searching
// the directly neighbouring cells is enough.
constexpr double mergeDistance = 1e-5;

// Gives stroke end points shared vertex numbers, with a hash of grid cells so that a lookup need
// not compare against each vertex.
struct PointGraph {
    struct Vertex {
        Vec3 position;
        std::vector<int> segments;
    };
    std::vector<Vertex> vertices;
    QHash<QString, std::vector<int>> cells;

    // Rounds down rather than towards zero, so the cells on both sides of the origin have equal
    // size.
    static std::tuple<qint64, qint64, qint64> cellOf(const Vec3& p)
    {
        return {qint64(std::floor(p.x / mergeDistance)), qint64(std::floor(p.y / mergeDistance)),
                qint64(std::floor(p.z / mergeDistance))};
    }
    static QString key(qint64 x, qint64 y, qint64 z) { return QStringLiteral("%1,%2,%3").arg(x).arg(y).arg(z); }

    // Returns the nearest vertex within the merge distance, or adds one. A vertex keeps the
    // position of its first point, so clusters do not drift: for x = 0, 0.9e-5 and 1.8e-5 the
    // second point joins the first, but the third gets a vertex of its own.
    int vertexOf(const Vec3& p)
    {
        const auto [cx, cy, cz] = cellOf(p);
        int best = -1;
        double bestDistance = 0.0;
        // Two points within the merge distance can fall on either side of a cell border, so all 27
        // cells around the point are searched.
        for (qint64 dx = -1; dx <= 1; ++dx)
            for (qint64 dy = -1; dy <= 1; ++dy)
                for (qint64 dz = -1; dz <= 1; ++dz)
                    for (const int v : cells.value(key(cx + dx, cy + dy, cz + dz))) {
                        const double d = length(vertices[static_cast<std::size_t>(v)].position - p);
                        if (d <= mergeDistance && (best < 0 || d <= bestDistance)) {
                            best = v;
                            bestDistance = d;
                        }
                    }
        if (best >= 0)
            return best;
        vertices.push_back({p, {}});
        const int index = static_cast<int>(vertices.size()) - 1;
        cells[key(cx, cy, cz)].push_back(index);
        return index;
    }
};

// Throws std::runtime_error, which the Standard_Failure handlers in this code do not catch, so the
// failure reaches the caller of splitFaceByStroke.
[[noreturn]] void splitFailure(const QString& reason)
{
    throw std::runtime_error(("未能將輪廓分成獨立曲面 / Surface outline could not be split: " + reason).toStdString());
}

// Adds one edge to the wire after laying it on the face's surface; false when it does not lie in the face.
bool addEdgeOnFace(BRepBuilderAPI_MakeWire& builder, const TopoDS_Edge& edge, const TopoDS_Face& face)
{
    if (!layEdgeOnFace(edge, face))
        return false;
    double first = 0.0;
    double last = 0.0;
    // Read after the edge has been laid on the face, since the containment test works on this
    // surface curve.
    const Handle(Geom2d_Curve) onSurface = BRep_Tool::CurveOnSurface(edge, face, first, last);
    if (onSurface.IsNull())
        return false;
    BRepClass_FaceClassifier classifier;
    // Samples 17 evenly spaced parameters, both ends included. Points on the boundary pass, so a
    // stroke may start or end on the face's edge.
    for (int i = 0; i <= 16; ++i) {
        const gp_Pnt2d uv = onSurface->Value(first + (last - first) * i / 16.0);
        classifier.Perform(face, uv, 1e-5);
        if (classifier.State() != TopAbs_IN && classifier.State() != TopAbs_ON)
            return false;
    }
    builder.Add(edge);
    // An edge that does not connect to the wire built so far leaves the builder in error, which is
    // reported as false.
    return builder.IsDone() || builder.Error() == BRepBuilderAPI_WireDone;
}

// After a false return the builder may already hold some of the edges, so the caller has to
// discard it.
bool addWireEdges(BRepBuilderAPI_MakeWire& builder, const TopoDS_Wire& wire, const TopoDS_Face& face)
{
    // Laying an edge on the face can add to the edge itself, so this works on a copy and leaves
    // the caller's wire as it was.
    const TopoDS_Shape copy = BRepBuilderAPI_Copy(wire, true, false).Shape();
    // The wire explorer walks edges in connected order, which the builder needs because each new
    // edge must touch the wire so far.
    for (BRepTools_WireExplorer it(TopoDS::Wire(copy)); it.More(); it.Next())
        if (!addEdgeOnFace(builder, it.Current(), face))
            return false;
    return true;
}

// Collects the outcome of patchTest over several faces: the nearest face that has the complete
// outline, and the faces that have just a part of it together with the union of their stroke
// edges.
struct PatchScan {
    std::optional<TopoDS_Face> bounded;
    double boundedDistance = 0.0;
    std::vector<TopoDS_Face> partialFaces;
    TopTools_IndexedMapOfShape partialEdges;
};

// Classifies one face by its edges. It is ignored if any counted edge is foreign to the stroke,
// bounded if it has all stroke edges, and partial otherwise. With an outline of two arcs, a face
// showing both is bounded, while a face showing one arc plus a piece of seam is partial.
void patchTest(PatchScan& scan, const TopoDS_Face& face, const TopTools_IndexedMapOfShape& strokeEdges,
               const FaceFrame& frame, bool remember)
{
    TopTools_IndexedMapOfShape listed;
    bool allStroke = true;
    for (TopExp_Explorer it(face, TopAbs_EDGE); it.More(); it.Next()) {
        const TopoDS_Edge& e = TopoDS::Edge(it.Current());
        // Degenerated and seam edges come from the surface and not from the outline. A seam edge
        // has two curves on the surface, so it still counts as closed on a piece that touches it
        // from one side.
        if (BRep_Tool::Degenerated(e) || BRep_Tool::IsClosed(e, face))
            continue;
        listed.Add(e);
        allStroke = allStroke && strokeEdges.Contains(e);
    }
    if (listed.IsEmpty() || !allStroke)
        return;
    // The map ignores orientation and repeats, so equal counts here mean that the face has every
    // stroke edge.
    if (listed.Extent() == strokeEdges.Extent()) {
        GProp_GProps props;
        BRepGProp::SurfaceProperties(face, props, 1e-7);
        const gp_Pnt c = props.CentreOfMass();
        // Local z is the distance of the face's centre of mass from the frame's plane, which
        // decides between two faces sharing the same outline.
        const double distance = std::fabs(frame.toLocal({c.X(), c.Y(), c.Z()}).z);
        if (!scan.bounded || distance < scan.boundedDistance) {
            scan.bounded = face;
            scan.boundedDistance = distance;
        }
    } else if (remember) {
        scan.partialFaces.push_back(face);
        for (int i = 1; i <= listed.Extent(); ++i)
            scan.partialEdges.Add(listed(i));
    }
}

int solidCount(const TopoDS_Shape& shape)
{
    TopTools_IndexedMapOfShape map;
    TopExp::MapShapes(shape, TopAbs_SOLID, map);
    return map.Extent();
}

// The integration tolerance is much finer than the relative change of 1e-6 that splitFaceByStroke
// accepts.
double volumeOf(const TopoDS_Shape& shape)
{
    GProp_GProps props;
    BRepGProp::VolumePropertiesGK(shape, props, 1e-9);
    return props.Mass();
}

} // namespace

// Searches breadth first, so the chain has the fewest segments and not necessarily the least
// length. The result runs from `second` to `first`: with segments 0 = (C, first) and 1 = (C,
// second) it is (1, reversed), (0, forward).
std::vector<PathStep> segmentPath(const Vec3& first, const Vec3& second, const std::vector<StrokeSegment>& segments)
{
    PointGraph graph;
    const int start = graph.vertexOf(second);
    const int goal = graph.vertexOf(first);
    // The stroke's ends already meet, so no earlier stroke is needed to close it.
    if (start == goal)
        return {};
    std::vector<std::pair<int, int>> edges;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const int a = graph.vertexOf(segments[i].first);
        const int b = graph.vertexOf(segments[i].second);
        // Added even for a segment of no length, so that positions in this list stay equal to the
        // segment indices. Such a segment is then left out of the graph.
        edges.emplace_back(a, b);
        if (a == b)
            continue;
        graph.vertices[static_cast<std::size_t>(a)].segments.push_back(static_cast<int>(i));
        graph.vertices[static_cast<std::size_t>(b)].segments.push_back(static_cast<int>(i));
    }
    const std::size_t n = graph.vertices.size();
    std::vector<int> parent(n, -1);
    std::vector<bool> entered(n, false);
    entered[static_cast<std::size_t>(start)] = true;
    std::deque<int> queue{start};
    while (!queue.empty() && parent[static_cast<std::size_t>(goal)] < 0) {
        const int v = queue.front();
        queue.pop_front();
        for (const int s : graph.vertices[static_cast<std::size_t>(v)].segments) {
            const auto [a, b] = edges[static_cast<std::size_t>(s)];
            const int far = a == v ? b : a;
            if (far == start || entered[static_cast<std::size_t>(far)])
                continue;
            entered[static_cast<std::size_t>(far)] = true;
            parent[static_cast<std::size_t>(far)] = s;
            queue.push_back(far);
            if (far == goal)
                break;
        }
    }
    if (parent[static_cast<std::size_t>(goal)] < 0)
        return {};
    std::vector<PathStep> steps;
    std::vector<bool> onPathVertex(n, false);
    std::vector<bool> onPathSegment(segments.size(), false);
    int v = goal;
    onPathVertex[static_cast<std::size_t>(v)] = true;
    while (v != start) {
        // Each entered vertex remembers the segment that reached it, so the walk back from the
        // goal yields the steps in reverse order.
        const int s = parent[static_cast<std::size_t>(v)];
        const auto [a, b] = edges[static_cast<std::size_t>(s)];
        // Leaving v towards the start: the segment runs against travel when its start is v.
        steps.emplace_back(s, a == v);
        onPathSegment[static_cast<std::size_t>(s)] = true;
        v = a == v ? b : a;
        onPathVertex[static_cast<std::size_t>(v)] = true;
    }
    std::reverse(steps.begin(), steps.end());

    // The outline must be unique: no other route may join two path vertices.
    std::vector<bool> visited(n, false);
    for (std::size_t pv = 0; pv < n; ++pv) {
        if (!onPathVertex[pv] || visited[pv])
            continue;
        // Floods outwards from one path vertex over segments off the path. With the path A-C-B and
        // a detour A-D-B, the flood from A reaches B through D, and the outline is ambiguous. Dead
        // ends and loops that return to the same vertex do no harm.
        std::vector<int> stack{static_cast<int>(pv)};
        std::vector<bool> seen(n, false);
        seen[pv] = true;
        while (!stack.empty()) {
            const int u = stack.back();
            stack.pop_back();
            for (const int s : graph.vertices[static_cast<std::size_t>(u)].segments) {
                if (onPathSegment[static_cast<std::size_t>(s)])
                    continue;
                const auto [a, b] = edges[static_cast<std::size_t>(s)];
                const int far = a == u ? b : a;
                if (seen[static_cast<std::size_t>(far)])
                    continue;
                if (onPathVertex[static_cast<std::size_t>(far)] && far != static_cast<int>(pv))
                    return {};
                seen[static_cast<std::size_t>(far)] = true;
                stack.push_back(far);
            }
        }
        visited[pv] = true;
    }
    return steps;
}

// Adds the stroke first and then the chain, so the chain's wires must come in an order where each
// one touches what is already joined.
TopoDS_Wire rebuildStrokeWire(const TopoDS_Wire& stroke, const std::vector<TopoDS_Wire>& chain, const TopoDS_Face& face,
                              bool copyStroke)
{
    try {
        BRepBuilderAPI_MakeWire builder;
        // Without copying, the stroke's own edges enter the wire, and they are neither laid on the
        // face nor tested against it here.
        if (!copyStroke)
            builder.Add(stroke);
        else if (!addWireEdges(builder, stroke, face))
            return {};
        for (const TopoDS_Wire& wire : chain)
            if (!addWireEdges(builder, wire, face))
                return {};
        if (!builder.IsDone())
            return {};
        const TopoDS_Wire wire = builder.Wire();
        // A connected wire that does not close encloses nothing, so it is returned as null like
        // the other failures.
        return BRep_Tool::IsClosed(wire) ? wire : TopoDS_Wire();
    } catch (const Standard_Failure&) {
        return {};
    }
}

// Works in stages: split, find the enclosed face, merge pieces across a seam where needed, then
// check that the solids are unchanged. The face number it returns refers to the final shape and
// not to the input.
FaceSplitResult splitFaceByStroke(const TopoDS_Shape& shape, int faceIndex, const TopoDS_Wire& wire,
                                  const FaceFrame& frame)
{
    const TopoDS_Face face = TopoDS::Face(subShape(shape, TopAbs_FACE, faceIndex));
    // The splitter binds the wire to the face through its own wires-on-shape record.
    BRepFeat_SplitShape split(shape);
    split.Add(wire, face);
    split.Build();
    if (!split.IsDone() || split.Shape().IsNull())
        splitFailure(QStringLiteral("no result"));
    TopoDS_Shape result = split.Shape();
    validateExactShape(result);

    TopTools_IndexedMapOfShape strokeEdges;
    TopExp::MapShapes(wire, TopAbs_EDGE, strokeEdges);
    // The split keeps the stroke's edges as they were bound; pieces of them count as stroke edges too.
    TopTools_IndexedMapOfShape resultStrokeEdges;
    for (int i = 1; i <= strokeEdges.Extent(); ++i) {
        const TopTools_ListOfShape& images = split.Modified(strokeEdges(i));
        // An empty list means the edge came through the split unchanged, so it stands for itself.
        if (images.IsEmpty())
            resultStrokeEdges.Add(strokeEdges(i));
        for (const TopoDS_Shape& image : images)
            resultStrokeEdges.Add(image);
    }
    std::vector<TopoDS_Face> pieces;
    for (const TopoDS_Shape& piece : split.Modified(face))
        pieces.push_back(TopoDS::Face(piece));
    // A wire that leaves the face in one piece has not separated a region from the rest.
    if (pieces.size() < 2)
        splitFailure(QStringLiteral("fewer than two regions"));

    PatchScan scan;
    for (const TopoDS_Face& piece : pieces)
        patchTest(scan, piece, resultStrokeEdges, frame, true);
    // Partial faces matter when together they show the complete outline. If a seam cuts an outline
    // into two arcs, each half lists one arc, and the union of both matches the stroke's two
    // edges.
    if (scan.partialFaces.size() >= 2 && scan.partialEdges.Extent() == resultStrokeEdges.Extent()) {
        // Only the seam pieces that cut the enclosed region apart may go.
        TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
        TopExp::MapShapesAndAncestors(result, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
        auto isPartial = [&](const TopoDS_Shape& f) {
            return std::any_of(scan.partialFaces.begin(), scan.partialFaces.end(),
                               [&](const TopoDS_Face& p) { return p.IsSame(f); });
        };
        TopTools_IndexedMapOfShape keep;
        int seamPieces = 0;
        for (int i = 1; i <= edgeFaces.Extent(); ++i) {
            const TopoDS_Edge& e = TopoDS::Edge(edgeFaces.FindKey(i));
            TopTools_IndexedMapOfShape distinct;
            for (const TopoDS_Shape& f : edgeFaces(i))
                distinct.Add(f);
            // An edge may disappear if it is a seam piece between two different partial faces.
            // Everything else goes into the keep list, so that the unifier leaves unrelated faces
            // and the outline alone.
            bool mergeable = !resultStrokeEdges.Contains(e) && distinct.Extent() == 2;
            for (int k = 1; mergeable && k <= distinct.Extent(); ++k)
                mergeable = isPartial(distinct(k)) && BRep_Tool::IsClosed(e, TopoDS::Face(distinct(k)));
            if (mergeable)
                ++seamPieces;
            else
                keep.Add(e);
        }
        // On a closed face (a sphere) the region outside the outline qualifies whole while the enclosed
        // one lies cut by the seam: merge then too, so that both compete for nearness.
        if (!scan.bounded || seamPieces > 0) {
            ShapeUpgrade_UnifySameDomain unify(result, false, true, false);
            // Keeps the unifier from modifying its input, which the fallback below still needs as
            // it was.
            unify.SetSafeInputMode(true);
            for (int i = 1; i <= keep.Extent(); ++i)
                unify.KeepShape(keep(i));
            // Both are saved because the result and the scan are overwritten once the unifier
            // succeeds, while the fallback starts from the pieces before merging.
            const TopoDS_Shape pieceShape = result;
            const std::vector<TopoDS_Face> partialFaces = scan.partialFaces;
            // Across a seam the unifier may also give up by throwing; the pieces are joined below then.
            bool unified = false;
            try {
                unify.Build();
                unified = true;
            } catch (const Standard_Failure&) {
                // With no seam piece to join there is no fallback, so the failure is final.
                if (seamPieces == 0)
                    splitFailure(QStringLiteral("invalid seam merge"));
            }
            if (unified) {
                result = unify.Shape();
                if (result.IsNull())
                    splitFailure(QStringLiteral("invalid seam merge"));
                validateExactShape(result);
                TopTools_IndexedMapOfShape unifiedStroke;
                // Carries the stroke edges through the unifier's history. Testing against edges
                // that the unifier replaced would find no bounded face.
                for (int i = 1; i <= resultStrokeEdges.Extent(); ++i) {
                    const TopoDS_Shape& e = resultStrokeEdges(i);
                    if (unify.History()->IsRemoved(e))
                        continue;
                    const TopTools_ListOfShape& images = unify.History()->Modified(e);
                    if (images.IsEmpty())
                        unifiedStroke.Add(e);
                    for (const TopoDS_Shape& image : images)
                        unifiedStroke.Add(image);
                }
                // Starts afresh over the whole result, because the faces found earlier may no
                // longer exist in it.
                scan = PatchScan{};
                for (TopExp_Explorer it(result, TopAbs_FACE); it.More(); it.Next())
                    patchTest(scan, TopoDS::Face(it.Current()), unifiedStroke, frame, true);
            }
            if (seamPieces > 0 && (!unified || scan.partialFaces.size() >= 2)) {
                // The unifier will not merge across a cylinder's seam: join the pieces on a turned surface.
                // Failing that, the enclosed region is not one face, and no other face may stand for it.
                const TopoDS_Shape joined = joinPiecesAcrossSeam(pieceShape, partialFaces, resultStrokeEdges);
                if (joined.IsNull())
                    splitFailure(QStringLiteral("no bounded patch"));
                validateExactShape(joined);
                result = joined;
                scan = PatchScan{};
                // The joined shape was made from the pieces before merging, so it is tested
                // against the edges from the split and not the unified ones. Partial faces are not
                // remembered, as no further merge follows.
                for (TopExp_Explorer it(result, TopAbs_FACE); it.More(); it.Next())
                    patchTest(scan, TopoDS::Face(it.Current()), resultStrokeEdges, frame, false);
            }
        }
    }
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(result, TopAbs_FACE, faces);
    // The enclosed face must belong to the final shape, or it would have no valid number there.
    if (!scan.bounded || !faces.Contains(*scan.bounded))
        splitFailure(QStringLiteral("no bounded patch"));
    const int patch = faces.FindIndex(*scan.bounded);

    const int solids = solidCount(shape);
    if (solids != solidCount(result))
        splitFailure(QStringLiteral("changed solid count"));
    // Without a solid there is no volume to preserve, so an open surface skips this check.
    if (solids > 0) {
        const double before = volumeOf(shape);
        const double difference = volumeOf(result) - before;
        // The limit is relative with a fixed floor: a volume of 1000 may change by 0.001, while
        // below 10 the floor of 0.00001 applies.
        if (std::fabs(difference) > std::max(1e-6 * std::fabs(before), 1e-5))
            splitFailure(QStringLiteral("changed volume ") + QString::asprintf("%f", difference));
    }
    return {result, patch};
}

bool verticesCoincideInFrame(const FaceFrame& frame, const TopoDS_Vertex& a, const TopoDS_Vertex& b)
{
    if (a.IsNull() || b.IsNull())
        return false;
    const gp_Pnt pa = BRep_Tool::Pnt(a);
    const gp_Pnt pb = BRep_Tool::Pnt(b);
    const Vec3 la = frame.toLocal({pa.X(), pa.Y(), pa.Z()});
    const Vec3 lb = frame.toLocal({pb.X(), pb.Y(), pb.Z()});
    // Local z is left out, so vertices that differ just in height above the frame's plane count as
    // coincident.
    return std::hypot(la.x - lb.x, la.y - lb.y) <= 1e-4;
}

} // namespace ruvo
