/*
 * Turns exact shapes and polygon meshes into triangle lists, line segments and snap points for
 * display. tessellateFaces numbers the faces and, when a snapshot is asked for, keys them with
 * faceKey, takes matching vertex blocks from the previous snapshot and meshes just the rest. The
 * results are joined in face order, with the edges appended last. The mesher leaves its
 * triangulation on the faces, which is where appendFaceTriangles picks it up, so meshing has to
 * come before the append loop. Polygon meshes take a separate path, where vertexNormals supplies
 * the normals unless usable ones are stored.
 */
#include "geometry/exact/display_mesh.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/face_proof.h"
#include "geometry/exact/mesh_normals.h"
#include "geometry/exact/proof_bytes.h"
#include "geometry/exact/tessellation.h"
#include "model/records/entity.h"
#include "model/records/mesh_rig.h"
#include "model/records/performance_log.h"
#include "model/records/polygon_mesh.h"
#include "model/records/scene_hierarchy.h"
#include "model/records/scoped_timer.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GCPnts_QuasiUniformDeflection.hxx>
#include <Poly_Triangulation.hxx>
#include <Standard_Failure.hxx>
#include <Standard_NoSuchObject.hxx>
#include <StdPrs_ToolTriangulatedShape.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ShapeMapHasher.hxx>
#include <NCollection_DataMap.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_TShape.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>
#include <Geom_Surface.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_Curve.hxx>
#include <Geom2d_Curve.hxx>
#include <TopAbs.hxx>
#include <gp_Circ.hxx>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace ruvo {
namespace {

// The deflections are not part of a face key. After a change here, blocks kept from snapshots made
// with the old values would still match and be reused.
constexpr double kLinearDeflection = 0.4;
constexpr double kAngularDeflection = 0.15;
// Serves both as the sampler's deflection in edgePolyline and as the limit that refineSpan checks
// against, so the two passes agree on what is flat enough.
constexpr double kEdgeDeflection = 0.3;
// Halvings of one sampled span at most: 2^16 pieces.
constexpr int kMaxSpanSplits = 16;

MeshVertex vertexOf(const gp_XYZ& p, const gp_XYZ& n)
{
    MeshVertex v;
    v.position = {static_cast<float>(p.X()), static_cast<float>(p.Y()), static_cast<float>(p.Z())};
    v.normal = {static_cast<float>(n.X()), static_cast<float>(n.Y()), static_cast<float>(n.Z())};
    return v;
}

// Lines have no surface normal, so they get the same +Z that MeshVertex has by default.
MeshVertex lineVertexOf(const gp_Pnt& p)
{
    return vertexOf(p.XYZ(), gp_XYZ(0.0, 0.0, 1.0));
}

// Face keys are a kilobyte or more each and every one is hashed on every
// tessellation; a multiply-xor over 8-byte words spreads them well enough
// for the table, which compares the bytes in full on a hit anyway.
struct ByteArrayHash {
    size_t operator()(const QByteArray& bytes) const
    {
        const char* p = bytes.constData();
        std::size_t n = static_cast<std::size_t>(bytes.size());
        // The length goes into the seed because the tail is padded with zeros: without it, two
        // arrays that differ just by trailing zero bytes could hash alike.
        std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ n;
        auto mix = [&h](std::uint64_t word) {
            // Multiplication carries differences towards the high bits; the shift brings them back
            // down to the low bits.
            h = (h ^ word) * 0xff51afd7ed558ccdULL;
            h ^= h >> 29;
        };
        for (; n >= 8; n -= 8, p += 8) {
            // memcpy reads the word without requiring the byte array to be aligned to 8 bytes.
            std::uint64_t word = 0;
            std::memcpy(&word, p, 8);
            mix(word);
        }
        // Between 0 and 7 bytes remain here. A 20-byte key gives two full words and a tail of 4
        // bytes; a multiple of 8 mixes in a zero word.
        std::uint64_t tail = 0;
        std::memcpy(&tail, p, n);
        mix(tail);
        return static_cast<size_t>(h);
    }
};

// The copies made so far of the sub-shapes of one face, found by IsSame. Most
// faces have a handful, where a short list beats a map; a panel face with
// hundreds of holes needs the map.
class ShapeCopies {
public:
    // The storage is chosen once, so bind and find agree on it. plainFaceCopy passes twice the
    // edge count: 12 edges give 24 and use the list, 13 give 26 and use the map.
    explicit ShapeCopies(int expected)
        : map_(std::max(1, expected))
        , useMap_(expected > 24)
    {
    }
    // Look a shape up before binding it. On a second bind the map would replace the copy, while
    // the list would go on returning the first one.
    void bind(const TopoDS_Shape& original, const TopoDS_Shape& copy)
    {
        if (useMap_)
            map_.Bind(original, copy);
        else
            pairs_.emplace_back(original, copy);
    }
    // IsSame compares the underlying shape and the location but not the orientation, so a forward
    // and a reversed use share one copy and the caller orients it. The pointer leads into the
    // container; don't hold it across a bind, which may move the entries.
    const TopoDS_Shape* find(const TopoDS_Shape& original) const
    {
        if (useMap_)
            return map_.Seek(original);
        for (const auto& [from, to] : pairs_)
            if (from.IsSame(original))
                return &to;
        return nullptr;
    }
    const TopoDS_Shape& operator()(const TopoDS_Shape& original) const
    {
        if (const TopoDS_Shape* copy = find(original))
            return *copy;
        // faceKey catches this exception and falls back to the general copy.
        throw Standard_NoSuchObject("No copy of a sub-shape of the face");
    }

private:
    NCollection_DataMap<TopoDS_Shape, TopoDS_Shape, TopTools_ShapeMapHasher> map_;
    std::vector<std::pair<TopoDS_Shape, TopoDS_Shape>> pairs_;
    bool useMap_ = false;
};

// Checked is set after Modified because turning Modified on clears Checked.
void copyShapeFlags(const TopoDS_Shape& from, TopoDS_Shape& to)
{
    to.Modified(from.Modified());
    to.Checked(from.Checked());
    to.Orientable(from.Orientable());
    to.Closed(from.Closed());
    to.Infinite(from.Infinite());
    to.Convex(from.Convex());
}

// Calls visit(edge) for the edges of a face in the order, orientation and
// location that TopExp_Explorer gives them.
template <class Visit>
void forEachEdge(const TopoDS_Shape& face, Visit&& visit)
{
    // Both iterators compose orientation and location with the parent's, so an edge arrives as
    // seen from outside the face. Loops that pass Standard_False get the orientation stored in the
    // parent instead. Child types of the face are not checked here; plainFace has refused
    // non-wires beforehand.
    for (TopoDS_Iterator wires(face); wires.More(); wires.Next())
        for (TopoDS_Iterator edges(wires.Value()); edges.More(); edges.Next())
            if (edges.Value().ShapeType() == TopAbs_EDGE)
                visit(TopoDS::Edge(edges.Value()));
}

// Faces of wires of edges only, whose edges all have a 3D curve, none
// degenerated, none closed on the face and none used twice: the copy below
// handles exactly these.
bool plainFace(const TopoDS_Face& face, int& edgeCount)
{
    // The first 24 edges are searched in a list; at the 25th the list is poured into the set,
    // which takes over. edgeCount is added to, so it must start at zero, and it is meaningful just
    // when the result is true.
    std::vector<const TopoDS_TShape*> seen;
    std::unordered_set<const TopoDS_TShape*> many;
    bool plain = true;
    for (TopoDS_Iterator wires(face); wires.More() && plain; wires.Next()) {
        if (wires.Value().ShapeType() != TopAbs_WIRE)
            return false;
        for (TopoDS_Iterator edges(wires.Value()); edges.More() && plain; edges.Next()) {
            const TopoDS_Shape& edge = edges.Value();
            if (edge.ShapeType() != TopAbs_EDGE)
                return false;
            // Comparing the bare TShape ignores orientation and location, so a seam edge used once
            // forward and once reversed counts as repeated.
            const TopoDS_TShape* tshape = edge.TShape().get();
            bool repeated = false;
            if (seen.size() < 24) {
                repeated = std::find(seen.begin(), seen.end(), tshape) != seen.end();
                seen.push_back(tshape);
            } else {
                if (many.empty())
                    many.insert(seen.begin(), seen.end());
                repeated = !many.insert(tshape).second;
            }
            // A degenerated edge has no 3D curve to copy, and an edge closed on the face has two
            // parameter curves there, while plainFaceCopy transfers one per edge.
            plain = !repeated && !BRep_Tool::Degenerated(TopoDS::Edge(edge)) && BRep_Tool::IsGeometric(TopoDS::Edge(edge))
                && !BRep_Tool::IsClosed(TopoDS::Edge(edge), face);
            ++edgeCount;
        }
    }
    // A face without wires also counts as plain, with an edge count of zero; its copy then
    // consists of the surface and the flags.
    return plain;
}

// Run this after all building is done: the builder refuses to add to a shape whose Free flag is
// off, and its updates turn Modified on again.
void clearStateFlags(const Handle(TopoDS_TShape)& tshape)
{
    tshape->Free(Standard_False);
    tshape->Modified(Standard_False);
    tshape->Checked(Standard_False);
}

// The copy that BRepBuilderAPI_Copy (geometry and mesh not copied) makes of a
// plain face, built by the same builder calls in the same order, without the
// general modifier's maps and passes, which cost most of a display
// re-tessellation on a solid of a few thousand faces. The state flags of
// every sub-shape come out cleared, as the face key wants them.
TopoDS_Shape plainFaceCopy(const TopoDS_Face& face, int edgeCount)
{
    BRep_Builder builder;
    ShapeCopies copies(2 * edgeCount);
    std::vector<Handle(TopoDS_TShape)> made;
    // Room for two vertices and one edge per edge, plus a wire and the face. A rectangle reserves
    // 14 and uses 10: four vertices, four edges, one wire, one face. Further wires can make the
    // vector grow.
    made.reserve(static_cast<std::size_t>(3 * edgeCount + 2));
    // Vertices are copied first because copyEdge looks them up. Neighbouring edges share a vertex,
    // hence the check for an existing copy.
    forEachEdge(face, [&](const TopoDS_Edge& edge) {
        for (TopoDS_Iterator vertices(edge); vertices.More(); vertices.Next()) {
            const TopoDS_Vertex& vertex = TopoDS::Vertex(vertices.Value());
            if (copies.find(vertex))
                continue;
            TopoDS_Vertex copy;
            // Pnt returns the point with the vertex's location applied, so the copy needs no
            // location of its own.
            builder.MakeVertex(copy, BRep_Tool::Pnt(vertex), BRep_Tool::Tolerance(vertex));
            copyShapeFlags(vertex, copy);
            copies.bind(vertex, copy);
            made.push_back(copy.TShape());
        }
    });

    TopLoc_Location surfaceLocation;
    const Handle(Geom_Surface)& surface = BRep_Tool::Surface(face, surfaceLocation);
    TopoDS_Face result;
    // Surface returns the face's location combined with the surface's own. Predivided takes the
    // face's part off and the next statement puts it back on the face, so the location is split as
    // in the source and not applied twice. copyEdge does the same for curves.
    builder.MakeFace(result, surface, surfaceLocation.Predivided(face.Location()), BRep_Tool::Tolerance(face));
    result.Location(face.Location());
    builder.NaturalRestriction(result, BRep_Tool::NaturalRestriction(face));

    auto copyEdge = [&](const TopoDS_Edge& edge) {
        TopLoc_Location location;
        double first = 0.0;
        double last = 0.0;
        const Handle(Geom_Curve)& curve = BRep_Tool::Curve(edge, location, first, last);
        TopoDS_Edge copy;
        builder.MakeEdge(copy, curve, location.Predivided(edge.Location()), BRep_Tool::Tolerance(edge));
        copy.Location(edge.Location());
        builder.SameParameter(copy, BRep_Tool::SameParameter(edge));
        builder.SameRange(copy, BRep_Tool::SameRange(edge));
        // Standard_False turns off composing the orientation but not the location, so lookups by
        // IsSame still match the vertices bound in the first pass.
        for (TopoDS_Iterator it(edge, Standard_False); it.More(); it.Next())
            builder.Add(copy, copies(it.Value()).Oriented(it.Value().Orientation()));
        // On a closed edge, such as a full circle, one vertex is both ends and its orientation
        // alone tells the first parameter from the last. The walk yields orientations as seen on
        // the edge; for a reversed edge they are turned back, because the copy is forward.
        const bool reversed = edge.Orientation() == TopAbs_REVERSED;
        for (TopoDS_Iterator it(edge.Oriented(reversed ? TopAbs_REVERSED : TopAbs_FORWARD)); it.More(); it.Next()) {
            const TopoDS_Vertex& vertex = TopoDS::Vertex(it.Value());
            const TopAbs_Orientation relative =
                reversed ? TopAbs::Reverse(vertex.Orientation()) : vertex.Orientation();
            builder.UpdateVertex(TopoDS::Vertex(copies(vertex).Oriented(relative)),
                                 BRep_Tool::Parameter(vertex, edge), copy, BRep_Tool::Tolerance(vertex));
        }
        copy.Orientable(edge.Orientable());
        copy.Closed(edge.Closed());
        copy.Infinite(edge.Infinite());
        copy.Orientation(TopAbs_FORWARD);
        copyShapeFlags(edge, copy);
        made.push_back(copy.TShape());
        return copy;
    };

    for (TopoDS_Iterator wires(face, Standard_False); wires.More(); wires.Next()) {
        const TopoDS_Shape& wire = wires.Value();
        TopoDS_Shape copy = wire.EmptyCopied();
        // Adding to a reversed shape would flip the children, so the copy stays forward while it
        // is filled. The wire's real orientation is applied when it is added to the face.
        copy.Orientation(TopAbs_FORWARD);
        for (TopoDS_Iterator edges(wire, Standard_False); edges.More(); edges.Next()) {
            const TopoDS_Edge& edge = TopoDS::Edge(edges.Value());
            if (!copies.find(edge))
                copies.bind(edge, copyEdge(edge));
            builder.Add(copy, copies(edge).Oriented(edge.Orientation()));
        }
        copy.Orientable(wire.Orientable());
        copy.Closed(wire.Closed());
        copy.Infinite(wire.Infinite());
        copy.Orientation(TopAbs_FORWARD);
        copyShapeFlags(wire, copy);
        made.push_back(copy.TShape());
        builder.Add(result, copy.Oriented(wire.Orientation()));
    }

    // An internal or external face is walked as forward: composing those orientations with an
    // edge's would hide whether the edge runs forward or reversed.
    const TopAbs_Orientation explored =
        face.Orientation() == TopAbs_REVERSED ? TopAbs_REVERSED : TopAbs_FORWARD;
    forEachEdge(face.Oriented(explored), [&](const TopoDS_Edge& edge) {
        double first = 0.0;
        double last = 0.0;
        const Handle(Geom2d_Curve) pcurve = BRep_Tool::CurveOnSurface(edge, face, first, last);
        // UpdateEdge reads the surface and location from `result`, so both must be set by now. The
        // tolerance of 0.0 leaves the edge's own in place, since an update can raise a tolerance
        // but not lower it.
        builder.UpdateEdge(TopoDS::Edge(copies(edge)), pcurve, result, 0.0);
    });
    result.Orientable(face.Orientable());
    result.Closed(face.Closed());
    result.Infinite(face.Infinite());
    result.Orientation(TopAbs_FORWARD);
    copyShapeFlags(face, result);
    if (face.Orientation() == TopAbs_REVERSED)
        result.Reverse();
    else
        result.Orientation(face.Orientation());
    made.push_back(result.TShape());
    // This has to come last: adding children and updating vertices and edges change the very flags
    // that are cleared here.
    for (const Handle(TopoDS_TShape)& tshape : made)
        clearStateFlags(tshape);
    return result;
}

// Key of a face: its proof bytes with the algorithm state flags cleared, so the
// bytes depend only on geometry, topology, orientation and location.
QByteArray faceKey(const TopoDS_Face& face)
{
    // Three ways to the key, tried in order. An empty result from plainFaceCopyProof means that
    // the face goes on to the shape copies below.
    if (QByteArray written = plainFaceCopyProof(face); !written.isEmpty())
        return written;
    int edgeCount = 0;
    if (plainFace(face, edgeCount)) {
        TopoDS_Shape copy;
        try {
            copy = plainFaceCopy(face, edgeCount);
        } catch (const Standard_NoSuchObject&) {
            // A sub-shape reached in a way the walk did not foresee: the
            // general copy below makes the same key.
        }
        // The copy is still null when plainFaceCopy threw, because the assignment did not happen.
        if (!copy.IsNull())
            return writeExactProof(copy);
    }
    // Clearing flags on a copy leaves the caller's shape untouched. The mesh is left out, so the
    // key does not depend on whether the face has been tessellated before.
    const TopoDS_Shape copy = BRepBuilderAPI_Copy(face, Standard_False, Standard_False).Shape();
    TopTools_IndexedMapOfShape subShapes;
    TopExp::MapShapes(copy, subShapes, Standard_True, Standard_True);
    for (int i = 1; i <= subShapes.Extent(); ++i)
        clearStateFlags(subShapes(i).TShape());
    return writeExactProof(copy);
}

bool useSmoothNormals(const TopoDS_Face& face, const Handle(Poly_Triangulation)& triangulation)
{
    // Smooth normals are evaluated on the surface at the nodes' UV coordinates, so there is
    // nothing to evaluate without them.
    if (!triangulation->HasUVNodes())
        return false;
    try {
        BRepAdaptor_Surface surface(face, Standard_False);
        // On a plane the facet normals are already right, so the computation is skipped.
        if (surface.GetType() == GeomAbs_Plane)
            return false;
        // The normals are stored in the triangulation, where triangulationNodeNormal can read
        // them. If the computation fails, the face falls back to facet normals.
        StdPrs_ToolTriangulatedShape::ComputeNormals(face, triangulation);
        return triangulation->HasNormals();
    } catch (const Standard_Failure&) {
        return false;
    }
}

void appendFaceTriangles(const TopoDS_Face& face, bool smoothNormals, std::vector<MeshVertex>& out)
{
    TopLoc_Location location;
    // The caller must have checked that the face has a triangulation; it is dereferenced without a
    // test. Its nodes lie in the local frame that `location` maps into place.
    const Handle(Poly_Triangulation) triangulation = BRep_Tool::Triangulation(face, location);
    const gp_Trsf transform = location.Transformation();
    const bool smooth = smoothNormals && useSmoothNormals(face, triangulation);
    const bool reversed = face.Orientation() == TopAbs_REVERSED;
    for (int t = 1; t <= triangulation->NbTriangles(); ++t) {
        int n1 = 0;
        int n2 = 0;
        int n3 = 0;
        triangulation->Triangle(t).Get(n1, n2, n3);
        // Swapping two nodes turns the winding, and with it the facet normal computed below, to
        // the outer side of a reversed face: (1, 2, 3) becomes (1, 3, 2).
        if (reversed)
            std::swap(n2, n3);
        const int nodes[3] = {n1, n2, n3};
        gp_XYZ p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = triangulation->Node(nodes[k]).Transformed(transform).XYZ();
        gp_XYZ facet = (p[1] - p[0]).Crossed(p[2] - p[0]);
        // This is twice the triangle's area. A sliver without a usable direction is dropped whole,
        // so a face may yield fewer than three vertices per stored triangle.
        const double length = facet.Modulus();
        if (length < 1e-12)
            continue;
        facet /= length;
        for (int k = 0; k < 3; ++k) {
            gp_XYZ normal = facet;
            if (smooth) {
                const Vec3 n = triangulationNodeNormal(*triangulation, location, Vec3{facet.X(), facet.Y(), facet.Z()},
                                                       nodes[k]);
                normal = gp_XYZ(n.x, n.y, n.z);
            }
            out.push_back(vertexOf(p[k], normal));
        }
    }
}

// Clamping measures to the segment and not to its infinite line. For a = (0,0,0), b = (10,0,0) and
// p = (12,0,0), t is cut from 1.2 to 1 and the distance is 2, so a curve that overshoots its chord
// is noticed. A chord of zero length counts as the point a.
double distanceToSegment(const gp_Pnt& p, const gp_Pnt& a, const gp_Pnt& b)
{
    const gp_XYZ ab = b.XYZ() - a.XYZ();
    const double length2 = ab.SquareModulus();
    if (length2 <= 0.0)
        return p.Distance(a);
    const double t = std::clamp((p.XYZ() - a.XYZ()).Dot(ab) / length2, 0.0, 1.0);
    return p.Distance(gp_Pnt(a.XYZ() + t * ab));
}

// Appends the points after `a` up to and including `b` of the span [ua, ub],
// halving it until the curve keeps within the deflection of the chord at the
// quarter points of each polynomial piece of the span (`breaks` are the
// curve's knots, sorted). A midpoint alone misses the bend of a piece whose
// halves bend opposite ways; the depth bounds a curve that never settles.
void refineSpan(const BRepAdaptor_Curve& curve, const std::vector<double>& breaks, double ua, const gp_Pnt& a,
                double ub, const gp_Pnt& b, int depth, std::vector<gp_Pnt>& out)
{
    // At depth 0 the span is accepted unchecked, which is what ends the recursion.
    if (depth > 0) {
        double worst = 0.0;
        auto check = [&](double p, double q) {
            for (double f : {0.25, 0.5, 0.75})
                worst = std::max(worst, distanceToSegment(curve.Value(p + f * (q - p)), a, b));
        };
        // The margin keeps knots that coincide with a span end from making empty pieces. For the
        // span [0, 4] with knots 0, 1 and 4, the curve is tested at 0.25, 0.5 and 0.75, at the
        // knot 1, then at 1.75, 2.5 and 3.25. Without knots the whole span is one piece.
        const double margin = 1e-9 * std::max(1.0, ub - ua);
        double from = ua;
        for (auto k = std::upper_bound(breaks.begin(), breaks.end(), ua + margin);
             k != breaks.end() && *k < ub - margin; ++k) {
            check(from, *k);
            worst = std::max(worst, distanceToSegment(curve.Value(*k), a, b));
            from = *k;
        }
        check(from, ub);
        if (worst > kEdgeDeflection) {
            const double um = 0.5 * (ua + ub);
            const gp_Pnt m = curve.Value(um);
            // The left half goes first to keep the points in curve order. It ends by appending m
            // and the right half ends by appending b, so no point is written twice.
            refineSpan(curve, breaks, ua, a, um, m, depth - 1, out);
            refineSpan(curve, breaks, um, m, ub, b, depth - 1, out);
            return;
        }
    }
    out.push_back(b);
}

// The sampler judges a span from its midpoint and end tangents, so an S-shaped
// span (its midpoint on the chord, parallel end tangents) passes as straight;
// each of its spans is checked again. Lines and circles the sampler divides
// exactly; a straight edge of any kind keeps the sampler's points.
std::vector<gp_Pnt> edgePolyline(const BRepAdaptor_Curve& curve)
{
    // An empty list means that the sampler failed; appendEdges then records a range with no line
    // vertices.
    std::vector<gp_Pnt> points;
    GCPnts_QuasiUniformDeflection sampler(curve, kEdgeDeflection, GeomAbs_C1);
    if (!sampler.IsDone() || sampler.NbPoints() < 1)
        return points;
    // refineSpan leaves out the start of a span, so the first point is added here.
    points.push_back(sampler.Value(1));
    const GeomAbs_CurveType type = curve.GetType();
    if (type == GeomAbs_Line || type == GeomAbs_Circle) {
        for (int j = 2; j <= sampler.NbPoints(); ++j)
            points.push_back(sampler.Value(j));
        return points;
    }
    std::vector<double> knots;
    // Other curve types leave the knot list empty and are checked as one piece per span. Knot(k)
    // gives distinct values in rising order, as the binary search in refineSpan needs.
    if (type == GeomAbs_BSplineCurve) {
        const Handle(Geom_BSplineCurve) spline = curve.BSpline();
        for (int k = 1; k <= spline->NbKnots(); ++k)
            knots.push_back(spline->Knot(k));
    }
    for (int j = 2; j <= sampler.NbPoints(); ++j)
        refineSpan(curve, knots, sampler.Parameter(j - 1), sampler.Value(j - 1), sampler.Parameter(j),
                   sampler.Value(j), kMaxSpanSplits, points);
    return points;
}

void appendEdges(const TopoDS_Shape& shape, Mesh& mesh)
{
    // The map holds an edge shared by two faces once, so it is drawn once.
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(shape, TopAbs_EDGE, edges);
    for (int i = 1; i <= edges.Extent(); ++i) {
        const TopoDS_Edge& edge = TopoDS::Edge(edges(i));
        // A skipped edge still uses up its index: with edge 2 of 3 degenerated, the ranges carry
        // the indices 1 and 3. Find a range by its index field, not by its position in the vector.
        if (BRep_Tool::Degenerated(edge))
            continue;
        BRepAdaptor_Curve curve(edge);
        const std::uint64_t first = mesh.lineVertices.size();
        const std::vector<gp_Pnt> points = edgePolyline(curve);
        // The polyline is stored as separate segments, so inner points appear twice: 4 points make
        // 3 segments and 6 line vertices.
        for (std::size_t j = 1; j < points.size(); ++j) {
            mesh.lineVertices.push_back(lineVertexOf(points[j - 1]));
            mesh.lineVertices.push_back(lineVertexOf(points[j]));
        }
        const double u0 = curve.FirstParameter();
        const double u1 = curve.LastParameter();
        // Both ends and the middle of the parameter range, which need not be the middle of the
        // length. A full circle yields its start point twice, and its centre is added below.
        for (double u : {u0, 0.5 * (u0 + u1), u1}) {
            const gp_Pnt p = curve.Value(u);
            mesh.snapPoints.push_back(Vec3{p.X(), p.Y(), p.Z()});
        }
        if (curve.GetType() == GeomAbs_Circle) {
            const gp_Pnt c = curve.Circle().Location();
            mesh.snapPoints.push_back(Vec3{c.X(), c.Y(), c.Z()});
        }
        mesh.edgeRanges.push_back(MeshRange{i, first, mesh.lineVertices.size() - first});
    }
}

} // namespace

// Without `snapshot`, `previous` is ignored and the whole shape is meshed. Reused blocks keep the
// normals they were stored with, so `previous` should come from a call with the same
// smoothNormals.
Mesh tessellateFaces(const TopoDS_Shape& shape, bool parallel,
                     const std::shared_ptr<const TessellationSnapshot>& previous, FaceMeshSlots* snapshot,
                     bool withEdges, bool smoothNormals)
{
    ScopedTimer timer("tessellation");
    Mesh mesh;
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    const int n = faces.Extent();
    // Sized even without a snapshot, so that the append loop can test a slot in both cases.
    std::vector<std::shared_ptr<const FaceMeshSnapshot>> reuse(static_cast<size_t>(n));
    std::vector<QByteArray> keys;

    TopoDS_Shape toMesh = shape;
    if (snapshot != nullptr) {
        std::unordered_map<QByteArray, std::shared_ptr<const FaceMeshSnapshot>, ByteArrayHash> known;
        if (previous) {
            for (const auto& entry : previous->faces) {
                // If two faces have equal keys the first entry stays; the keys describe the same
                // geometry, so either would serve.
                if (entry)
                    known.emplace(entry->key, entry);
            }
        }
        snapshot->clear();
        // Slots start out null, and a face that gets no triangulation leaves its slot that way.
        snapshot->resize(static_cast<size_t>(n));
        keys.resize(static_cast<size_t>(n));
        TopoDS_Compound pending;
        BRep_Builder builder;
        builder.MakeCompound(pending);
        int reused = 0;
        for (int i = 1; i <= n; ++i) {
            keys[static_cast<size_t>(i - 1)] = faceKey(TopoDS::Face(faces(i)));
            const auto hit = known.find(keys[static_cast<size_t>(i - 1)]);
            if (hit != known.end()) {
                reuse[static_cast<size_t>(i - 1)] = hit->second;
                ++reused;
            } else {
                // The compound refers to the same underlying faces as `faces`, so a triangulation
                // made through it is found again through faces(i) in the append loop.
                builder.Add(pending, faces(i));
            }
        }
        PerformanceLog::instance().add(QStringLiteral("display_faces_reused"), reused);
        PerformanceLog::instance().add(QStringLiteral("display_faces_meshed"), n - reused);
        toMesh = pending;
    }

    {
        // The mesher stores its triangulation on the faces themselves.
        BRepMesh_IncrementalMesh mesher(toMesh, kLinearDeflection, Standard_False, kAngularDeflection,
                                        parallel ? Standard_True : Standard_False);
    }

    // Reused and new blocks are laid down in face order. If face 1 is reused with 36 vertices and
    // face 2 meshes to two triangles, the ranges are {1, 0, 36} and {2, 36, 6}.
    for (int i = 1; i <= n; ++i) {
        const size_t slot = static_cast<size_t>(i - 1);
        const std::uint64_t first = mesh.vertices.size();
        // A slot is filled here just when a snapshot was passed, so writing through the pointer
        // below needs no test.
        if (reuse[slot]) {
            const auto& block = reuse[slot]->vertices;
            mesh.vertices.insert(mesh.vertices.end(), block.begin(), block.end());
            mesh.faceRanges.push_back(MeshRange{i, first, block.size()});
            (*snapshot)[slot] = reuse[slot];
            continue;
        }
        const TopoDS_Face& face = TopoDS::Face(faces(i));
        TopLoc_Location location;
        // The face gets no range, so faceRanges can be shorter than the face map.
        if (BRep_Tool::Triangulation(face, location).IsNull())
            continue;
        appendFaceTriangles(face, smoothNormals, mesh.vertices);
        const std::uint64_t count = mesh.vertices.size() - first;
        mesh.faceRanges.push_back(MeshRange{i, first, count});
        if (snapshot != nullptr) {
            auto entry = std::make_shared<FaceMeshSnapshot>();
            entry->key = keys[slot];
            // The block holds plain vertices and no indices, so a later call can insert it at any
            // offset unchanged.
            entry->vertices.assign(mesh.vertices.begin() + static_cast<std::ptrdiff_t>(first), mesh.vertices.end());
            (*snapshot)[slot] = std::move(entry);
        }
    }

    // A shape that yields no triangles, such as a bare wire, gets its edges even when they were
    // not asked for; otherwise nothing of it would show.
    if (withEdges || mesh.vertices.empty())
        appendEdges(shape, mesh);
    return mesh;
}

Mesh tessellateShape(const TopoDS_Shape& shape, bool parallel)
{
    return tessellateFaces(shape, parallel, nullptr, nullptr, true, false);
}

Mesh entityMesh(const Entity& entity)
{
    // A polygon mesh consists of triangles already, so it bypasses the mesher.
    if (entity.kind == EntityKind::Mesh) {
        const PolygonMesh mesh = decodePolygonMeshData(entity.geometryData);
        return meshFromPolygonMesh(entity, mesh);
    }
    return tessellateFaces(entityWorldShape(entity), true, nullptr, nullptr, true, false);
}

Mesh meshFromPolygonMesh(const Entity& entity, const PolygonMesh& polygon)
{
    Mesh mesh;
    const std::vector<Vec3> positions = polygon.rig ? polygon.rig->posedVertices(polygon) : polygon.vertices;
    const gp_Trsf placement = localTransform(entity);

    std::vector<Vec3> cornerNormals;
    // Stored normals belong to the unposed vertices, so a posed rig needs new ones.
    const bool computed = polygon.normals.empty() || (polygon.rig && polygon.rig->isPosed());
    if (computed)
        cornerNormals = vertexNormals(polygon, positions);

    std::vector<MeshVertex> placed;
    placed.reserve(positions.size());
    for (const Vec3& p : positions) {
        gp_Pnt point(p.x, p.y, p.z);
        point.Transform(placement);
        placed.push_back(lineVertexOf(point));
    }

    // Normals turn with the placement; translation does not apply to them.
    auto rotated = [&placement](const Vec3& n) {
        gp_Vec v(n.x, n.y, n.z);
        v.Transform(placement);
        return std::array<float, 3>{static_cast<float>(v.X()), static_cast<float>(v.Y()), static_cast<float>(v.Z())};
    };

    mesh.vertices.reserve(polygon.triangles.size() * 3);
    for (size_t t = 0; t < polygon.triangles.size(); ++t) {
        const auto& tri = polygon.triangles[t];
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t index = tri[static_cast<size_t>(k)];
            MeshVertex v;
            v.position = placed[index].position;
            // The two sources are indexed differently: computed normals by corner, stored ones by
            // vertex. Corner 2 of triangle 4 reads cornerNormals[14].
            v.normal = rotated(computed ? cornerNormals[t * 3 + static_cast<size_t>(k)] : polygon.normals[index]);
            mesh.vertices.push_back(v);
        }
    }

    std::unordered_set<std::uint64_t> seen;
    // A closed triangle mesh has one and a half edges per triangle, so two leave some room: a cube
    // of 12 triangles has 18 edges and reserves 24.
    seen.reserve(polygon.triangles.size() * 2);
    for (const auto& tri : polygon.triangles) {
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t a = tri[static_cast<size_t>(k)];
            const std::uint32_t b = tri[static_cast<size_t>((k + 1) % 3)];
            // Putting the smaller index in the high half gives both directions one key, so the
            // edge 7-3 of one triangle and 3-7 of its neighbour are drawn once.
            const std::uint64_t key = (static_cast<std::uint64_t>(std::min(a, b)) << 32) | std::max(a, b);
            if (!seen.insert(key).second)
                continue;
            mesh.lineVertices.push_back(placed[a]);
            mesh.lineVertices.push_back(placed[b]);
        }
    }
    // The whole mesh counts as a single face with index 1; edge ranges and snap points stay empty.
    mesh.faceRanges.push_back(MeshRange{1, 0, mesh.vertices.size()});
    return mesh;
}

// Corner k of triangle t has the number t * 3 + k throughout. Corners in one smoothing group add
// into one sum and read the same normal back. `positions` must cover the vertex indices that the
// triangles use.
std::vector<Vec3> vertexNormals(const PolygonMesh& mesh, const std::vector<Vec3>& positions)
{
    const std::vector<Vec3> triangleNormal = triangleNormals(mesh, positions);
    const size_t corners = mesh.triangles.size() * 3;
    const auto edges = buildEdgeMap(mesh);
    const std::vector<int> group = groupSmoothCorners(edges, corners, triangleNormal);

    // Group numbers are used as indices here, so there is one sum per possible corner, and those
    // that no group uses stay zero.
    std::vector<Vec3> accumulated(corners);
    for (size_t t = 0; t < mesh.triangles.size(); ++t) {
        const auto& tri = mesh.triangles[t];
        const Vec3 p[3] = {positions[tri[0]], positions[tri[1]], positions[tri[2]]};
        // The length of this cross product is the same at all three corners, so it is computed
        // once per triangle.
        const double s = length(cross(p[1] - p[0], p[2] - p[0]));
        for (int k = 0; k < 3; ++k) {
            const Vec3 e1 = p[(k + 1) % 3] - p[k];
            const Vec3 e2 = p[(k + 2) % 3] - p[k];
            // atan2 needs no normalised sides and stays accurate for very thin corners. For the
            // triangle (0,0,0), (1,0,0), (0,1,0), s is 1 and the dot products 0, 1 and 1 give 90,
            // 45 and 45 degrees.
            const double angle = std::atan2(s, dot(e1, e2));
            // Weighting by angle makes the result independent of how a flat side is cut: a
            // square's corner adds 90 degrees whole, or 45 plus 45 when the diagonal ends there.
            accumulated[static_cast<size_t>(group[t * 3 + static_cast<size_t>(k)])] += triangleNormal[t] * angle;
        }
    }
    for (Vec3& v : accumulated) {
        const double len = length(v);
        // A zero sum, as from normals that cancel out, is not divided and reaches the fallback
        // below.
        if (len > 1e-12)
            v = v / len;
    }
    std::vector<Vec3> result(corners);
    for (size_t c = 0; c < corners; ++c) {
        Vec3 n = accumulated[static_cast<size_t>(group[c])];
        // The fallback runs from the group's normal to the triangle's own, where corner 14 belongs
        // to triangle 4, and finally to +Z for a triangle without a normal.
        if (n == Vec3{})
            n = triangleNormal[c / 3];
        if (n == Vec3{})
            n = Vec3{0.0, 0.0, 1.0};
        result[c] = n;
    }
    return result;
}

} // namespace ruvo
