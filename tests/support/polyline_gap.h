#pragma once

// How far the edges of a shape lie from a polyline the test computes: the
// larger of the farthest point of the edges from the polyline and the
// farthest point of the polyline from the edges, both sampled along their
// lengths. Zero only when the edges run exactly along the polyline.
#include <BRepAdaptor_Curve.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

#include <algorithm>
#include <limits>
#include <vector>

namespace varno_test {

inline double distanceToPolyline(const gp_Pnt& p, const std::vector<gp_Pnt>& points, bool closed)
{
    double nearest = std::numeric_limits<double>::max();
    const std::size_t segments = closed ? points.size() : points.size() - 1;
    for (std::size_t i = 0; i < segments; ++i) {
        const gp_Pnt& a = points[i];
        const gp_Pnt& b = points[(i + 1) % points.size()];
        const gp_Vec ab(a, b);
        const double t = std::clamp(gp_Vec(a, p).Dot(ab) / ab.SquareMagnitude(), 0.0, 1.0);
        nearest = std::min(nearest, p.Distance(a.Translated(ab * t)));
    }
    return nearest;
}

inline double polylineGap(const TopoDS_Shape& shape, const std::vector<gp_Pnt>& points, bool closed)
{
    constexpr int samples = 16;
    double gap = 0.0;
    bool anyEdge = false;
    for (TopExp_Explorer it(shape, TopAbs_EDGE); it.More(); it.Next()) {
        anyEdge = true;
        const BRepAdaptor_Curve curve(TopoDS::Edge(it.Current()));
        for (int i = 0; i <= samples; ++i) {
            const double u = curve.FirstParameter() + (curve.LastParameter() - curve.FirstParameter()) * i / samples;
            gap = std::max(gap, distanceToPolyline(curve.Value(u), points, closed));
        }
    }
    if (!anyEdge)
        return std::numeric_limits<double>::max();
    const std::size_t segments = closed ? points.size() : points.size() - 1;
    for (std::size_t i = 0; i < segments; ++i) {
        const gp_Pnt& a = points[i];
        const gp_Vec ab(a, points[(i + 1) % points.size()]);
        for (int j = 0; j <= samples; ++j) {
            BRepExtrema_DistShapeShape nearest(BRepBuilderAPI_MakeVertex(a.Translated(ab * (double(j) / samples))),
                                               shape);
            gap = std::max(gap, nearest.IsDone() ? nearest.Value() : std::numeric_limits<double>::max());
        }
    }
    return gap;
}

} // namespace varno_test
