/*
 * Tells whether a curve is geometrically straight, even when it is stored as a Bezier or B-spline,
 * and gives its directed line. isStraightEdge filters null and degenerated edges, then relies on
 * isStraightCurve, which sends spline types to polesOnLine. straightEdgeLine uses the same test
 * before it builds a line from the end points.
 */
#include "geometry/exact/straight_edge.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRep_Tool.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BezierCurve.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TopoDS_Edge.hxx>
#include <gp_Lin.hxx>
#include <gp_Vec.hxx>

#include <algorithm>
#include <limits>

namespace ruvo {
namespace {

constexpr double kTolerance = 1e-7;

// A curve lies within the hull of its poles and crosses any plane no more
// often than their polygon does, so poles in order on the line keep the
// whole curve on it, running one way.
bool polesOnLine(const TColgp_Array1OfPnt& poles, const gp_Pnt& start, const gp_Pnt& end)
{
    const gp_Vec chord(start, end);
    const double length = chord.Magnitude();
    // Refuses closed curves, whose ends coincide, and a NaN length, which fails every comparison.
    // It also keeps the division below away from zero.
    if (!(length > kTolerance))
        return false;
    const gp_Vec along = chord / length;
    double furthest = -std::numeric_limits<double>::infinity();
    for (int i = poles.Lower(); i <= poles.Upper(); ++i) {
        const gp_Vec offset(start, poles(i));
        const double t = offset.Dot(along);
        // Poles must stay near the line and may not step back: positions 0, 5, 3 fail at 3, since
        // 3 < 5 - 1e-7. Repeated poles pass.
        if ((offset - along * t).Magnitude() > kTolerance || t < furthest - kTolerance)
            return false;
        furthest = std::max(furthest, t);
    }
    return true;
}

} // namespace

bool isStraightCurve(const BRepAdaptor_Curve& curve)
{
    switch (curve.GetType()) {
    case GeomAbs_Line:
        return true;
    case GeomAbs_BezierCurve:
        return polesOnLine(curve.Bezier()->Poles(), curve.Value(curve.FirstParameter()),
                           curve.Value(curve.LastParameter()));
    case GeomAbs_BSplineCurve:
        return polesOnLine(curve.BSpline()->Poles(), curve.Value(curve.FirstParameter()),
                           curve.Value(curve.LastParameter()));
    default:
        return false;
    }
}

bool isStraightEdge(const TopoDS_Edge& edge)
{
    if (edge.IsNull() || BRep_Tool::Degenerated(edge))
        return false;
    return isStraightCurve(BRepAdaptor_Curve(edge));
}

std::optional<gp_Lin> straightEdgeLine(const BRepAdaptor_Curve& curve)
{
    if (curve.GetType() == GeomAbs_Line)
        return curve.Line();
    if (!isStraightCurve(curve))
        return std::nullopt;
    const gp_Pnt start = curve.Value(curve.FirstParameter());
    // gp_Dir throws on a zero vector; polesOnLine has already refused ends within 1e-7 of each
    // other.
    return gp_Lin(start, gp_Dir(gp_Vec(start, curve.Value(curve.LastParameter()))));
}

} // namespace ruvo
