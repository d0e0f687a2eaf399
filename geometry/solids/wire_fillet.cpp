/*
 * Rounds the corners of a wire by shortening straight edges and putting tangent arcs between them.
 * The wire is first read into a list of segments in travel order. A pass over neighbouring pairs
 * then records trim lengths and arcs in that list, and a last pass builds the new wire from it.
 * Trims are recorded before anything is built because one segment can lose length at both ends to
 * two different corners.
 */
#include "geometry/solids/wire_fillet.h"

#include "geometry/exact/exact_validation.h"

#include "geometry/exact/straight_edge.h"
#include "model/records/vec3.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Tool.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS_Vertex.hxx>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace ruvo {
namespace {

const char* kNoCorner = "每條選中的直邊都要與另一條選中的直邊形成角位。";

Vec3 toVec(const gp_Pnt& p) { return Vec3{p.X(), p.Y(), p.Z()}; }
gp_Pnt toPnt(const Vec3& v) { return gp_Pnt(v.x, v.y, v.z); }

} // namespace

TopoDS_Shape checkFilletResult(const TopoDS_Shape& candidate)
{
    // Through the validation gate, so that the reports and the B-rep writer
    // that follow find the verdict in its cache.
    if (candidate.IsNull() || !checkExactShape(candidate) || !TopExp_Explorer(candidate, TopAbs_EDGE).More())
        throw std::runtime_error("圓角未能建立有效幾何；原模型保留，請調整半徑或所選邊。");
    return candidate;
}

TopoDS_Shape filletWireCorners(const TopoDS_Wire& wire, double radius, const TopTools_IndexedMapOfShape& selected,
                               bool allCorners)
{
    std::vector<FilletSegment> segments;
    for (BRepTools_WireExplorer it(wire); it.More(); it.Next()) {
        FilletSegment segment;
        segment.edge = it.Current();
        TopoDS_Vertex first;
        TopoDS_Vertex last;
        // Standard_True takes the edge's orientation into account, so start and end follow the
        // direction of travel and one segment's end is the next one's start.
        TopExp::Vertices(segment.edge, first, last, Standard_True);
        if (first.IsNull() || last.IsNull())
            throw std::runtime_error("請選同一條連續線上的相鄰直邊。");
        segment.start = BRep_Tool::Pnt(first);
        segment.end = BRep_Tool::Pnt(last);
        segments.push_back(segment);
    }
    TopTools_IndexedMapOfShape distinct;
    // The explorer stops where it cannot continue along connected edges. A count differing from
    // the wire's distinct edges means that part of it was not walked.
    TopExp::MapShapes(wire, TopAbs_EDGE, distinct);
    if (segments.size() < 2 || static_cast<size_t>(distinct.Extent()) != segments.size())
        throw std::runtime_error("請選同一條連續線上的相鄰直邊。");

    const size_t n = segments.size();
    TopTools_IndexedMapOfShape filleted;
    for (size_t i = 0; i < n; ++i) {
        // The last segment pairs with the first one on a closed wire alone: with four segments,
        // index 3 meets index 0 through j % n.
        const size_t j = i + 1;
        if (j == n && !wire.Closed())
            break;
        FilletSegment& q = segments[i];
        FilletSegment& r = segments[j % n];
        if (!allCorners && (!selected.Contains(q.edge) || !selected.Contains(r.edge)))
            continue;
        if (!isStraightEdge(q.edge) || !isStraightEdge(r.edge))
            continue;

        const Vec3 corner = toVec(q.end);
        Vec3 u = toVec(q.start) - corner;
        Vec3 v = toVec(r.end) - corner;
        if (length(u) <= 1e-7 || length(v) <= 1e-7)
            throw std::runtime_error("線段太短，無法圓角。");
        u = u / length(u);
        v = v / length(v);
        // Rounding can push the dot product slightly past 1 or -1, where acos gives NaN, hence the
        // clamp. Angles near 0 or pi are skipped: the legs are collinear and have no corner to
        // round.
        const double theta = std::acos(std::clamp(dot(u, v), -1.0, 1.0));
        if (theta < 1e-6 || std::abs(theta - M_PI) < 1e-6)
            continue;

        // Distance from the corner to the tangent points. For a right angle and radius 2, t = 2 /
        // tan(45°) = 2, and the arc's middle lies 2 / sin(45°) - 2 = 0.83 from the corner along
        // the bisector.
        const double t = radius / std::tan(theta / 2.0);
        r.trimStart = t;
        q.trimEnd = t;
        const Vec3 t1 = corner + u * t;
        const Vec3 t2 = corner + v * t;
        const Vec3 bisector = (u + v) / length(u + v);
        const Vec3 middle = corner + bisector * (radius / std::sin(theta / 2.0) - radius);
        GC_MakeArcOfCircle arc(toPnt(t1), toPnt(middle), toPnt(t2));
        if (!arc.IsDone())
            throw std::runtime_error("未能建立相切圓弧。");
        q.arc = BRepBuilderAPI_MakeEdge(arc.Value()).Edge();
        filleted.Add(q.edge);
        filleted.Add(r.edge);
    }

    // With an explicit selection, each selected edge must have taken part in at least one arc; one
    // that met no selected straight neighbour makes the counts differ.
    if (filleted.IsEmpty() || (!allCorners && filleted.Extent() != selected.Extent()))
        throw std::runtime_error(kNoCorner);

    BRepBuilderAPI_MakeWire builder;
    for (const FilletSegment& segment : segments) {
        if (segment.trimStart > 0.0 || segment.trimEnd > 0.0) {
            const Vec3 d = toVec(segment.end) - toVec(segment.start);
            // Some straight length must remain between two arcs. Trims of 4 and 6 on a segment of
            // length 10 are refused.
            if (segment.trimStart + segment.trimEnd >= length(d) - 1e-7)
                throw std::runtime_error("相鄰圓角會重疊，請減小半徑。");
            const Vec3 unit = d / length(d);
            builder.Add(BRepBuilderAPI_MakeEdge(toPnt(toVec(segment.start) + unit * segment.trimStart),
                                                toPnt(toVec(segment.end) - unit * segment.trimEnd))
                            .Edge());
        } else {
            builder.Add(segment.edge);
        }
        // The arc follows its segment at once, since it begins at that segment's trimmed end and
        // leads to the next one's trimmed start.
        if (!segment.arc.IsNull())
            builder.Add(segment.arc);
    }
    if (!builder.IsDone() || builder.Wire().Closed() != wire.Closed())
        throw std::runtime_error("圓角後線段未能保持連接。");
    return checkFilletResult(builder.Wire());
}

} // namespace ruvo
