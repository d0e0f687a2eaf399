/*
 * Turns rounded corners of planar faces back into sharp ones. sharpenPlanarFace runs each wire
 * through sharpenWireCorners, which first finds every arc that qualifies and records its corner,
 * then rebuilds the wire without those arcs. The shared SharpenContext carries the selection in
 * and the number of restored corners out, and that number tells the face step whether to rebuild.
 * Rebuilt wires and faces pass checkSharpenResult before they are returned.
 */
#include "geometry/solids/corner_restore.h"

#include "geometry/exact/straight_edge.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Tool.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_DataMapOfShapeInteger.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Vertex.hxx>
#include <gp_Circ.hxx>

#include <cmath>
#include <set>
#include <stdexcept>
#include <vector>

namespace ruvo {
namespace {

struct EdgeEnds {
    TopoDS_Vertex first;
    TopoDS_Vertex last;
};

// The final True makes the ends follow the edge's orientation, so first and last are in the
// direction of travel along the wire.
EdgeEnds endsOf(const TopoDS_Edge& edge)
{
    EdgeEnds ends;
    TopExp::Vertices(edge, ends.first, ends.last, Standard_True);
    return ends;
}


// Moved corner points keyed by vertex (same shape and location).
class MovedPoints {
public:
    void set(const TopoDS_Vertex& vertex, const gp_Pnt& point)
    {
        for (auto& [key, value] : entries) {
            if (key.IsSame(vertex)) {
                value = point;
                return;
            }
        }
        entries.emplace_back(vertex, point);
    }
    // A linear search by IsSame, which ignores orientation; the same vertex is seen with opposite
    // orientations from its two edges. The pointer is valid only until the next set.
    const gp_Pnt* find(const TopoDS_Vertex& vertex) const
    {
        for (const auto& [key, value] : entries) {
            if (key.IsSame(vertex))
                return &value;
        }
        return nullptr;
    }

private:
    std::vector<std::pair<TopoDS_Vertex, gp_Pnt>> entries;
};

} // namespace

TopoDS_Shape checkSharpenResult(const TopoDS_Shape& shape)
{
    if (shape.IsNull() || !BRepCheck_Analyzer(shape, Standard_True, Standard_False).IsValid())
        throw std::runtime_error("圓角未能還原成有效角位；原模型保留。");
    return shape;
}

TopoDS_Wire sharpenWireCorners(const TopoDS_Wire& wire, bool faceSelected, SharpenContext& context)
{
    std::vector<TopoDS_Edge> sequence;
    for (BRepTools_WireExplorer it(wire); it.More(); it.Next())
        sequence.push_back(it.Current());
    const int n = static_cast<int>(sequence.size());
    const bool closed = wire.Closed();

    MovedPoints moved;
    std::set<int> removed;
    for (int i = 0; i < n; ++i) {
        const TopoDS_Edge& arc = sequence[static_cast<size_t>(i)];
        // An arc is considered when its face, the whole object or the arc itself is selected. The
        // edge map ignores orientation, so the side from which the wire is read does not matter.
        if (!faceSelected && !context.wholeObject && !context.selectedEdges.Contains(arc))
            continue;
        BRepAdaptor_Curve arcCurve(arc);
        if (arcCurve.GetType() != GeomAbs_Circle)
            continue;
        const EdgeEnds a = endsOf(arc);
        // A full circle has one vertex for both ends and no corner to restore.
        if (a.first.IsNull() || a.last.IsNull() || a.first.IsSame(a.last))
            continue;
        // On an open wire the end edges lack a neighbour, and the wrap-around below would pair the
        // two ends. On a closed wire of 8 edges, arc 0 correctly gets edge 7 as its previous.
        if (!closed && (i == 0 || i == n - 1))
            continue;
        const TopoDS_Edge& previous = sequence[static_cast<size_t>((i + n - 1) % n)];
        const TopoDS_Edge& next = sequence[static_cast<size_t>((i + 1) % n)];
        if (!isStraightEdge(previous) || !isStraightEdge(next))
            continue;
        const EdgeEnds p = endsOf(previous);
        const EdgeEnds q = endsOf(next);
        if (p.last.IsNull() || q.first.IsNull() || !p.last.IsSame(a.first) || !q.first.IsSame(a.last))
            continue;

        const gp_Pnt pointA = BRep_Tool::Pnt(a.first);
        const gp_Pnt pointB = BRep_Tool::Pnt(a.last);
        // Both directions point towards the corner: d1 runs forward along the previous edge, d2
        // runs backward along the next one.
        gp_Vec d1(BRep_Tool::Pnt(p.first), pointA);
        gp_Vec d2(BRep_Tool::Pnt(q.last), pointB);
        if (d1.Magnitude() <= 1e-7 || d2.Magnitude() <= 1e-7)
            continue;
        d1.Normalize();
        d2.Normalize();

        const gp_Circ circle = arcCurve.Circle();
        const gp_Pnt centre = circle.Location();
        const double r = circle.Radius();
        // At a tangent point the radius is perpendicular to the line, so the dot product is near
        // zero. The limit scales with r and so bounds the angle, not a distance.
        if (std::abs(gp_Vec(centre, pointA).Dot(d1)) > r * 1e-6 || std::abs(gp_Vec(centre, pointB).Dot(d2)) > r * 1e-6)
            continue;
        const double k = d1.Dot(d2);
        // With unit directions this is the squared sine of the angle between them. Near zero the
        // lines are parallel, as on either side of a half circle, and have no corner.
        const double denominator = 1.0 - k * k;
        if (denominator < 1e-10)
            continue;
        const gp_Vec w(pointA, pointB);
        // Solves for the closest points of pointA + s * d1 and pointB + t * d2. For a radius 2 arc
        // from (8,0) to (10,2), with d1 = (1,0), d2 = (0,-1) and w = (2,2), k is 0 and s = t = 2,
        // which puts the corner at (10,0).
        const double s = (d1.Dot(w) - k * d2.Dot(w)) / denominator;
        const double t = (k * d1.Dot(w) - d2.Dot(w)) / denominator;
        // Both lines must be extended beyond the arc's ends; otherwise they meet on the other
        // side, as with an arc of more than half a turn.
        if (s <= 1e-7 || t <= 1e-7)
            continue;
        const gp_Pnt corner = pointA.Translated(d1 * s);
        // Skew lines have closest points but no common one, so the two results must agree.
        if (corner.Distance(pointB.Translated(d2 * t)) > 1e-5)
            continue;
        // Both arc ends map to one point, which closes the gap left when the arc is dropped.
        moved.set(a.first, corner);
        moved.set(a.last, corner);
        removed.insert(i);
    }
    if (removed.empty())
        return wire;

    BRepBuilderAPI_MakeWire builder;
    for (int i = 0; i < n; ++i) {
        if (removed.count(i))
            continue;
        const TopoDS_Edge& edge = sequence[static_cast<size_t>(i)];
        const EdgeEnds ends = endsOf(edge);
        const gp_Pnt* movedStart = ends.first.IsNull() ? nullptr : moved.find(ends.first);
        const gp_Pnt* movedEnd = ends.last.IsNull() ? nullptr : moved.find(ends.last);
        // Edges away from any restored corner are added as they are and keep their identity.
        if (!movedStart && !movedEnd) {
            builder.Add(edge);
            continue;
        }
        const gp_Pnt p = movedStart ? *movedStart : BRep_Tool::Pnt(ends.first);
        const gp_Pnt q = movedEnd ? *movedEnd : BRep_Tool::Pnt(ends.last);
        if (p.Distance(q) <= 1e-7)
            throw std::runtime_error("還原角位會令相鄰直邊消失；原模型保留。");
        builder.Add(BRepBuilderAPI_MakeEdge(p, q).Edge());
    }
    // An open wire must stay open and a closed one closed; a changed state means the pieces did
    // not join as before.
    if (!builder.IsDone() || builder.Wire().Closed() != closed)
        throw std::runtime_error("還原後輪廓未能連接；原模型保留。");
    context.restoredCount += static_cast<int>(removed.size());
    return TopoDS::Wire(checkSharpenResult(builder.Wire()));
}

TopoDS_Shape sharpenPlanarFace(const TopoDS_Shape& face, SharpenContext& context)
{
    const TopoDS_Face& input = TopoDS::Face(face);
    BRepAdaptor_Surface surface(input, Standard_True);
    if (surface.GetType() != GeomAbs_Plane)
        return face;
    const bool faceSelected = context.selectedFaces.Contains(face);

    const int before = context.restoredCount;
    // Wires are read from the forward face so that their directions suit the plane; the face's own
    // orientation is put back after the rebuild.
    const TopoDS_Face forward = TopoDS::Face(face.Oriented(TopAbs_FORWARD));
    const TopoDS_Wire outer = BRepTools::OuterWire(forward);
    const TopoDS_Wire newOuter = sharpenWireCorners(outer, faceSelected, context);
    std::vector<TopoDS_Wire> inner;
    for (TopExp_Explorer it(forward, TopAbs_WIRE); it.More(); it.Next()) {
        if (it.Current().IsSame(outer))
            continue;
        inner.push_back(sharpenWireCorners(TopoDS::Wire(it.Current()), faceSelected, context));
    }
    // An unchanged count means no wire lost an arc, so the original face keeps its topology.
    if (context.restoredCount == before)
        return face;

    BRepBuilderAPI_MakeFace builder(surface.Plane(), newOuter, Standard_True);
    for (const TopoDS_Wire& wire : inner)
        builder.Add(wire);
    if (!builder.IsDone())
        throw std::runtime_error("未能重建還原後的平面。");
    TopoDS_Shape rebuilt = builder.Face();
    rebuilt.Orientation(face.Orientation());
    return checkSharpenResult(rebuilt);
}

} // namespace ruvo
