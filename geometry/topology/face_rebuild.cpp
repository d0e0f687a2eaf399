/*
 * Turns rebuilt edges into faces: rebuildFaces scans every input face, keeps those without a
 * changed edge and sends the rest, unless the caller supplied a replacement, through a chain of
 * attempts in rebuildTouchedFace. rebuildEdges must have run first, since changedEdges and
 * rebuiltEdges steer the whole pass. Flat results are tried before warped ones. A helper that does
 * not apply returns nothing so that the next can try, while geometry that fails a validity check
 * throws or goes to the region rebuild. One input face may yield several output faces, stored
 * under its face number.
 */
#include "geometry/topology/face_rebuild.h"

#include "geometry/exact/exact_validation.h"
#include "geometry/exact/straight_edge.h"
#include "geometry/topology/face_folding.h"
#include "geometry/exact/face_frame.h"
#include "geometry/exact/planar_regions.h"
#include "geometry/topology/rebuild_pieces.h"
#include "geometry/topology/surface_filling.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_FindPlane.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepFill.hxx>
#include <BRepGProp.hxx>
#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>

#include <cmath>
#include <optional>
#include <stdexcept>

namespace ruvo {

namespace {

constexpr const char* kEditRefusal = "幾何編輯無效：面相交、邊界未閉合或退化；原模型保持不變。";
constexpr double kPlaneTolerance = 1e-7;
// Compared with a face area, but also with doubled areas in the polygon tests of foldFace.
constexpr double kAreaTolerance = 1e-14;

bool isPlane(const TopoDS_Face& face)
{
    return BRepAdaptor_Surface(face, Standard_False).GetType() == GeomAbs_Plane;
}

Vec3 planeNormal(const TopoDS_Face& face)
{
    return planarFaceFrame(face, Vec3{0.0, 0.0, 0.0}).normal;
}

double faceArea(const TopoDS_Face& face)
{
    GProp_GProps props;
    BRepGProp::SurfaceProperties(face, props, Standard_False, Standard_False);
    // The sign of the mass can follow the face orientation, so only its size is used.
    return std::abs(props.Mass());
}

bool planeFound(const TopoDS_Shape& shape)
{
    return BRepBuilderAPI_FindPlane(shape, kPlaneTolerance).Found();
}

// Wires of the face other than its outer wire, in explorer order.
std::vector<TopoDS_Wire> innerWires(const TopoDS_Face& face, const TopoDS_Wire& outer)
{
    std::vector<TopoDS_Wire> wires;
    for (TopExp_Explorer it(face, TopAbs_WIRE); it.More(); it.Next()) {
        if (!it.Current().IsSame(outer))
            wires.push_back(TopoDS::Wire(it.Current()));
    }
    return wires;
}

int wireCount(const TopoDS_Face& face)
{
    int count = 0;
    for (TopExp_Explorer it(face, TopAbs_WIRE); it.More(); it.Next())
        ++count;
    return count;
}

Vec3 toVec3(const gp_Pnt& p)
{
    return Vec3{p.X(), p.Y(), p.Z()};
}

// Splits the flat corner polygon of the old face into triangles by ear
// clipping and builds them on the moved corners; no triangles when the
// boundary is not a polygon of straight edges.
std::vector<TopoDS_Shape> foldFace(const VertexRebuildTables& tables, const TopoDS_Face& face,
                                   const TopoDS_Wire& outer)
{
    // The polygon is cut in the old face's plane, where it is still flat; the triangles are then
    // built on the moved corners, which need not share a plane.
    const FaceFrame frame = planarFaceFrame(face, Vec3{0.0, 0.0, 0.0});
    std::vector<int> corners;
    std::vector<Vec3> points;
    for (BRepTools_WireExplorer it(outer, face); it.More(); it.Next()) {
        // An empty result tells the caller to go on to ruled and filled surfaces.
        if (!isStraightEdge(it.Current()))
            return {};
        const TopoDS_Vertex& vertex = it.CurrentVertex();
        corners.push_back(tables.vertexMap.FindIndex(vertex));
        points.push_back(frame.toLocal(toVec3(BRep_Tool::Pnt(vertex))));
    }
    const size_t n = corners.size();
    if (n < 3)
        return {};

    // Shoelace sum, twice the signed area: the unit square walked counter-clockwise gives 2,
    // clockwise -2.
    double doubledArea = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const Vec3& p = points[i];
        const Vec3& q = points[(i + 1) % n];
        doubledArea += p.x * q.y - q.x * p.y;
    }
    if (std::abs(doubledArea) <= kAreaTolerance)
        throw std::runtime_error("面邊界退化，原模型保持不變。");
    // The sign makes turn positive at convex corners for either winding, and is also passed to the
    // fold to orient its triangles.
    const double s = doubledArea > 0.0 ? 1.0 : -1.0;

    std::vector<TopoDS_Shape> faces;
    FaceFold fold{tables.rebuiltVertices, corners, s, faces};
    const auto turn = [&](const Vec3& a, const Vec3& b, const Vec3& c) {
        // Twice the signed area of the triangle: (0,0), (1,0), (1,1) with s = 1 gives 1.
        return s * ((c.y - a.y) * (b.x - a.x) - (c.x - a.x) * (b.y - a.y));
    };
    std::vector<int> remaining;
    for (size_t i = 0; i < n; ++i)
        remaining.push_back(static_cast<int>(i));
    // Each pass clips one corner, so five corners take two passes and the last three close the
    // polygon, giving three triangles.
    while (remaining.size() >= 4) {
        const size_t m = remaining.size();
        bool clipped = false;
        for (size_t i = 0; i < m && !clipped; ++i) {
            const int p = remaining[(i + m - 1) % m];
            const int c = remaining[i];
            const int q = remaining[(i + 1) % m];
            const Vec3& A = points[static_cast<size_t>(p)];
            const Vec3& B = points[static_cast<size_t>(c)];
            const Vec3& C = points[static_cast<size_t>(q)];
            // A reflex or straight corner cannot be an ear.
            if (turn(A, B, C) <= kAreaTolerance)
                continue;
            bool ear = true;
            for (const int other : remaining) {
                if (other == p || other == c || other == q)
                    continue;
                const Vec3& Q = points[static_cast<size_t>(other)];
                // The negative tolerance counts a corner on the triangle's border as inside, so a
                // candidate that touches another corner is rejected.
                if (turn(A, B, Q) >= -kAreaTolerance && turn(B, C, Q) >= -kAreaTolerance &&
                    turn(C, A, Q) >= -kAreaTolerance) {
                    ear = false;
                    break;
                }
            }
            if (!ear)
                continue;
            makeFoldTriangle(fold, p, c, q);
            remaining.erase(remaining.begin() + static_cast<long>(i));
            clipped = true;
        }
        // Without this exit, a polygon in which no ear is found would loop for ever.
        if (!clipped)
            throw std::runtime_error("無法安全折疊這個面：邊界交疊或退化。");
    }
    makeFoldTriangle(fold, remaining[0], remaining[1], remaining[2]);
    return faces;
}

// A null result means either an unmapped edge or one that vanished in the edge stage, so callers
// must test for it.
TopoDS_Edge forwardRebuilt(const VertexRebuildTables& tables, const TopoDS_Edge& edge)
{
    const int index = tables.edgeMap.FindIndex(edge);
    return index > 0 ? tables.rebuiltEdges[static_cast<size_t>(index)] : TopoDS_Edge();
}

bool closedEdge(const TopoDS_Edge& edge)
{
    TopoDS_Vertex first;
    TopoDS_Vertex last;
    TopExp::Vertices(edge, first, last);
    return sameVertex(first, last);
}

TopoDS_Face checkedRuledFace(const TopoDS_Edge& first, const TopoDS_Edge& second)
{
    const TopoDS_Face face = BRepFill::Face(first, second);
    if (face.IsNull() || !checkExactShape(face))
        throw std::runtime_error(kEditRefusal);
    return face;
}

// A ruled face between two closed curves of the old outer wire (the two
// circles of a cylinder side, for instance).
std::optional<TopoDS_Face> ruledBetweenClosedEdges(const VertexRebuildTables& tables, const TopoDS_Face& face,
                                                   const TopoDS_Wire& outer)
{
    std::vector<TopoDS_Edge> closed;
    // A cylinder side walks circle, seam, circle, seam; the seam's ends are two different
    // vertices, so just the two circles are collected.
    for (BRepTools_WireExplorer it(outer, face); it.More(); it.Next()) {
        const TopoDS_Edge rebuilt = forwardRebuilt(tables, it.Current());
        if (!rebuilt.IsNull() && closedEdge(rebuilt))
            closed.push_back(rebuilt);
    }
    if (closed.size() != 2)
        return std::nullopt;
    return checkedRuledFace(closed[0], closed[1]);
}

std::optional<TopoDS_Face> ruledBetweenTwoEdges(const TopoDS_Wire& wire)
{
    std::vector<TopoDS_Edge> edges;
    // Orientation is dropped so that the end test below compares the curves' own directions.
    for (BRepTools_WireExplorer it(wire); it.More(); it.Next())
        edges.push_back(TopoDS::Edge(it.Current().Oriented(TopAbs_FORWARD)));
    if (edges.size() != 2)
        return std::nullopt;
    TopoDS_Edge first = edges[0];
    TopoDS_Edge second = edges[1];
    const BRepAdaptor_Curve a(first);
    const BRepAdaptor_Curve b(second);
    if (a.Value(a.FirstParameter()).Distance(b.Value(b.LastParameter())) < kPlaneTolerance) {
        // Head to tail: run the second curve the same way as the first.
        double u1 = 0.0;
        double u2 = 0.0;
        const Handle(Geom_Curve) curve = BRep_Tool::Curve(second, u1, u2);
        if (curve.IsNull())
            throw std::runtime_error(kEditRefusal);
        Handle(Geom_TrimmedCurve) trimmed = new Geom_TrimmedCurve(curve, u1, u2, Standard_True, Standard_True);
        second = TopoDS::Edge(BRepBuilderAPI_MakeEdge(trimmed).Edge().Reversed());
    }
    return checkedRuledFace(first, second);
}

void rebuildTouchedFace(VertexRebuildTables& tables, const TopoDS_Face& face, std::vector<TopoDS_Shape>& output)
{
    const EdgeRemap remap{face, tables.rebuiltEdges, tables.edgeMap};
    const TopoDS_Wire outer = BRepTools::OuterWire(face);
    // Shared fallback for outlines that do not give one usable face; it is handed output to fill,
    // so its callers return at once.
    const auto regions = [&] {
        rebuildFaceFromRegions(remap, outer, tables.rebuiltVertices, tables.vertexMap, face, output);
    };

    const TopoDS_Wire wire = remap.rebuildWire(outer);
    if (wire.IsNull())
        return regions();

    BRepBuilderAPI_MakeFace planar(wire, Standard_True);
    const bool planarMade = planar.IsDone();
    if (planarMade) {
        const TopoDS_Face flat = planar.Face();
        if (!checkExactShape(flat) || faceArea(flat) <= kAreaTolerance)
            return regions();
    } else if (planeFound(wire)) {
        // A plane exists but the maker gave no face, so the outline is flat yet unusable as it
        // stands. An outline with no plane goes on to the warped cases.
        return regions();
    }

    const std::vector<TopoDS_Wire> inner = innerWires(face, outer);
    std::vector<TopoDS_Shape> allEdges = remap.orderedEdges(outer);
    for (const TopoDS_Wire& hole : inner) {
        const std::vector<TopoDS_Shape> edges = remap.orderedEdges(hole);
        allEdges.insert(allEdges.end(), edges.begin(), edges.end());
    }
    // Holes are tested along with the outline, because an outer wire can stay flat while a moved
    // hole corner leaves its plane.
    if (planarMade && planeFound(makeCompound(allEdges))) {
        TopoDS_Face result = planar.Face();
        BRepBuilderAPI_MakeFace holed(result);
        bool holesAdded = false;
        for (const TopoDS_Wire& hole : inner) {
            const TopoDS_Wire rebuilt = remap.rebuildWire(hole);
            // A hole whose wire comes back null is left out of the face.
            if (!rebuilt.IsNull()) {
                holed.Add(rebuilt);
                holesAdded = true;
            }
        }
        if (holesAdded)
            result = holed.IsDone() ? holed.Face() : TopoDS_Face();
        if (result.IsNull() || !checkExactShape(result))
            return regions();
        // The new face need not point the same way as the old one, so the old normal decides the
        // side. A curved old face has no single normal to compare.
        if (isPlane(face) && dot(planeNormal(face), planeNormal(result)) < 0.0)
            result.Reverse();
        output.push_back(result);
        return;
    }

    // Ear clipping handles one flat polygon without holes, hence the single-wire test.
    if (wireCount(face) == 1 && isPlane(face)) {
        const std::vector<TopoDS_Shape> folded = foldFace(tables, face, outer);
        if (!folded.empty()) {
            output.insert(output.end(), folded.begin(), folded.end());
            return;
        }
    }

    std::vector<TopoDS_Wire> holes;
    for (const TopoDS_Wire& hole : inner) {
        const TopoDS_Wire rebuilt = remap.rebuildWire(hole);
        if (!rebuilt.IsNull())
            holes.push_back(rebuilt);
    }
    // This test walks the old outer wire and looks up its rebuilt edges; the two-edge test after
    // it reads the rebuilt wire.
    if (const auto ruled = ruledBetweenClosedEdges(tables, face, outer)) {
        output.push_back(*ruled);
        return;
    }
    if (const auto ruled = ruledBetweenTwoEdges(wire)) {
        output.push_back(*ruled);
        return;
    }
    // Last resort, reached when neither a plane, a fold nor a ruled face applied.
    fillRebuiltFace(wire, holes, face, outer, tables.vertexMap, tables.rebuiltVertices, output);
}

} // namespace

void rebuildFaces(VertexRebuildTables& tables, const std::map<int, TopoDS_Face>& faceReplacements)
{
    const int count = tables.faceMap.Extent();
    tables.faceOutputs.assign(static_cast<size_t>(count) + 1, {});
    for (int l = 1; l <= count; ++l) {
        const TopoDS_Face face = TopoDS::Face(tables.faceMap(l));
        bool touched = false;
        for (TopExp_Explorer it(face, TopAbs_EDGE); it.More(); it.Next()) {
            // Collected for untouched faces too, so the set covers the whole input.
            tables.faceEdges.Add(it.Current());
            // An edge missing from edgeMap has index 0, which rebuildEdges never marks, so it does
            // not make the face touched.
            if (tables.changedEdges.count(tables.edgeMap.FindIndex(it.Current())) != 0)
                touched = true;
        }
        // The reference stays valid because faceOutputs is not resized inside the loop.
        std::vector<TopoDS_Shape>& output = tables.faceOutputs[static_cast<size_t>(l)];
        if (!touched) {
            output.push_back(face);
            continue;
        }
        tables.changedFaces.insert(l);
        const auto replacement = faceReplacements.find(l);
        // A replacement is used only when the face has a changed edge, and an invalid one throws
        // rather than falling back to a rebuild.
        if (replacement != faceReplacements.end()) {
            if (replacement->second.IsNull() || !checkExactShape(replacement->second))
                throw std::runtime_error(kEditRefusal);
            output.push_back(replacement->second);
            continue;
        }
        rebuildTouchedFace(tables, face, output);
    }
}

} // namespace ruvo
