/*
 * Shortens or lengthens a single edge against a boundary shape. Trimming looks for contacts on the
 * edge itself and discards the side holding the pick. Extending lines and circles keeps the same
 * curve and searches a temporary edge laid beyond the chosen end, while other curve types are
 * continued along their end tangent and come back as a B-spline. In these paths contacts are found
 * as points, compared to choose the nearest usable one, and the new edge passes the exact check
 * before it is returned.
 */
#include "geometry/solids/trim_extend.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/exact_validation.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomConvert.hxx>
#include <GeomLib.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_Curve.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace ruvo {
namespace {

constexpr double kTolerance = 1e-7;
const char* kInvalid = "Operation could not produce valid B-Rep geometry";

gp_Pnt toPnt(const Vec3& v) { return gp_Pnt(v.x, v.y, v.z); }

// Contact points of two shapes (closest-point solutions on the first one);
// empty when they do not touch.
std::vector<gp_Pnt> contacts(const TopoDS_Shape& candidate, const TopoDS_Shape& boundary)
{
    BRepExtrema_DistShapeShape distance(candidate, boundary);
    std::vector<gp_Pnt> points;
    if (!distance.IsDone() || distance.Value() > kTolerance)
        return points;
    for (int i = 1; i <= distance.NbSolution(); ++i)
        points.push_back(distance.PointOnShape1(i));
    return points;
}

TopoDS_Shape checkedEdge(const TopoDS_Edge& edge)
{
    if (edge.IsNull() || !checkExactShape(edge))
        throw std::runtime_error(kInvalid);
    return edge;
}

TopoDS_Shape extendAlongTangent(const Handle(Geom_Curve)& curve, double first, double last,
                                const TopoDS_Shape& boundary, bool atLast)
{
    gp_Pnt p;
    gp_Vec v;
    curve->D1(atLast ? last : first, p, v);
    // The derivative points into the curve at its first end, so it is flipped to point outwards.
    if (!atLast)
        v.Reverse();
    if (v.Magnitude() <= kTolerance)
        throw std::runtime_error("Curve endpoint has no usable tangent");
    v.Normalize();

    const Bounds bounds = shapeBounds(boundary);
    // Long enough to pass the whole box from p: by the triangle inequality no point of it is
    // farther than twice the distance to one corner plus the distance to the opposite one. Corners
    // 3 and 5 away give 2 * (3 + 5 + 1) = 18.
    const double reach = 2.0 * (p.Distance(toPnt(bounds.min)) + p.Distance(toPnt(bounds.max)) + 1.0);
    const TopoDS_Edge ray = BRepBuilderAPI_MakeEdge(p, p.Translated(v * reach)).Edge();
    const std::vector<gp_Pnt> points = contacts(ray, boundary);
    if (points.empty())
        throw std::runtime_error(
            "Boundary does not intersect the curve endpoint tangent; move a control point or choose another boundary");

    // A contact at p itself is no extension and is skipped. If that was the sole contact, best
    // stays infinite and the call is refused.
    double best = std::numeric_limits<double>::infinity();
    gp_Pnt target;
    for (const gp_Pnt& point : points) {
        const double d = point.Distance(p);
        if (d > kTolerance && d < best) {
            best = d;
            target = point;
        }
    }
    if (!std::isfinite(best))
        throw std::runtime_error("Curve already reaches the boundary");

    // The curve is cut to the edge's range first, so that the extension starts at the edge's end
    // and not at the end of the underlying curve.
    Handle(Geom_TrimmedCurve) trimmed = new Geom_TrimmedCurve(curve, first, last, Standard_True, Standard_True);
    Handle(Geom_BSplineCurve) spline = GeomConvert::CurveToBSplineCurve(trimmed);
    // ExtendCurveToPoint replaces the handle it is given, which must be of the bounded-curve type.
    // The 1 asks for tangent continuity at the join.
    Handle(Geom_BoundedCurve) bounded = spline;
    GeomLib::ExtendCurveToPoint(bounded, target, 1, atLast);
    return checkedEdge(BRepBuilderAPI_MakeEdge(bounded).Edge());
}

} // namespace

TopoDS_Shape trimOrExtendEdge(const TopoDS_Shape& edgeShape, const TopoDS_Shape& boundary, const gp_Pnt& pick,
                              bool extend)
{
    const TopoDS_Edge& edge = TopoDS::Edge(edgeShape);
    double first = 0.0;
    double last = 0.0;
    const Handle(Geom_Curve) curve = BRep_Tool::Curve(edge, first, last);
    // A degenerated edge (a sphere's pole) has no 3D curve to trim or extend.
    if (curve.IsNull())
        throw std::runtime_error("Cannot locate trim selection");
    const gp_Pnt firstPoint = curve->Value(first);
    const gp_Pnt lastPoint = curve->Value(last);
    // First and last follow the curve's parameter, not the edge's orientation. A tie, as on a
    // closed edge, goes to the last end.
    const bool atLast = pick.Distance(lastPoint) <= pick.Distance(firstPoint);

    const GeomAbs_CurveType type = BRepAdaptor_Curve(edge).GetType();
    const bool circle = type == GeomAbs_Circle;
    if (extend && type != GeomAbs_Line && !circle)
        return extendAlongTangent(curve, first, last, boundary, atLast);

    // Trimming tests the edge itself. Extending replaces this with just the stretch beyond the
    // chosen end, so crossings inside the existing edge are not found.
    TopoDS_Shape candidate = edge;
    if (extend && circle) {
        // The angle left to complete the circle: an arc from 0 to pi/2 leaves 0 - pi/2 + 2 pi = 3
        // pi/2. A full circle leaves 0 and has no end to extend.
        const double missing = first - last + 2.0 * M_PI;
        if (missing <= kTolerance)
            throw std::runtime_error("完整圓形沒有可延伸的端點。");
        candidate = atLast ? BRepBuilderAPI_MakeEdge(curve, last, last + missing).Edge()
                           : BRepBuilderAPI_MakeEdge(curve, first - missing, first).Edge();
    } else if (extend) {
        const Bounds e = shapeBounds(edge);
        const Bounds b = shapeBounds(boundary);
        // A line's parameter measures length, so this distance can be added directly to its end
        // parameter.
        const double reach = 2.0 * (length(e.min - b.min) + length(e.max - b.max) + length(e.max - e.min) + 1.0);
        candidate = atLast ? BRepBuilderAPI_MakeEdge(curve, last, last + reach).Edge()
                           : BRepBuilderAPI_MakeEdge(curve, first - reach, first).Edge();
    }

    const std::vector<gp_Pnt> points = contacts(candidate, boundary);
    if (points.empty())
        throw std::runtime_error(extend ? "這一端碰不到界線，請點另一端或重新選擇界線。" : "兩條線在空間中沒有相交。");

    GeomAPI_ProjectPointOnCurve pickProjection(pick, curve, first, last);
    if (pickProjection.NbPoints() < 1)
        throw std::runtime_error("Cannot locate trim selection");
    const double p = pickProjection.LowerDistanceParameter();

    const gp_Pnt endPoint = atLast ? lastPoint : firstPoint;
    bool found = false;
    double best = std::numeric_limits<double>::infinity();
    double h = 0.0;
    for (const gp_Pnt& point : points) {
        // Projected on the unbounded curve, because contacts of an extension lie outside the range
        // from first to last.
        GeomAPI_ProjectPointOnCurve projection(point, curve);
        if (projection.NbPoints() < 1)
            continue;
        double t = projection.LowerDistanceParameter();
        if (extend) {
            if (circle) {
                // Projection gives an angle within one turn, so whole turns are added until it
                // lies beyond the end. With last = 4.71 and t = 0.2, ceil(0.72) = 1 gives t = 6.48
                // and a reach of 1.77. The other end uses floor to go below first.
                t = atLast ? t + 2.0 * M_PI * std::ceil((last - t) / (2.0 * M_PI))
                           : t + 2.0 * M_PI * std::floor((first - t) / (2.0 * M_PI));
            }
            const double reach = atLast ? t - last : first - t;
            // The distance test is needed besides the reach: a contact on the arc's end whose
            // angle rounds just below last is moved a full turn on and would pass as a reach of 2
            // pi.
            if (reach > kTolerance && point.Distance(endPoint) > kTolerance && reach < best) {
                best = reach;
                h = t;
                found = true;
            }
        } else if (t > first + kTolerance && t < last - kTolerance && std::abs(t - p) < best) {
            best = std::abs(t - p);
            h = t;
            found = true;
        }
    }
    if (!found)
        throw std::runtime_error(extend ? "這一端已到達界線，請選另一端。" : "請選擇與界線相交的線段。");

    // When trimming, everything on the pick's side of h goes. On a range 0 to 10 with the pick at
    // 3 and crossings at 5 and 8, h is 5 and 5 to 10 remains.
    if (extend) {
        (atLast ? last : first) = h;
    } else if (h > p) {
        first = h;
    } else {
        last = h;
    }
    if (last - first <= kTolerance)
        throw std::runtime_error("Trim would remove the entire edge");
    return checkedEdge(BRepBuilderAPI_MakeEdge(curve, first, last).Edge());
}

} // namespace ruvo
