/*
 * Builds the kernel shape of a curve definition: an edge when open, a face when closed and planar,
 * a closed wire otherwise. Points are checked first, then mode 1 interpolates through them while
 * the other modes use them as poles of a Bezier or B-spline curve. The curve then becomes an edge
 * and, if closed, a wire and perhaps a face, and a final validity check guards what is returned.
 * Rejected input throws instead of giving a null shape.
 */
#include "geometry/exact/curve_shape.h"

#include "model/records/entity.h"

#include <BRepBuilderAPI_FindPlane.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_Interpolate.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BezierCurve.hxx>
#include <Geom_Plane.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_HArray1OfPnt.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Wire.hxx>
#include <gp.hxx>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace ruvo {
namespace {

constexpr double kTolerance = 1e-7;

// Both lists come by value because closing the curve appends to them, which keeps their lengths
// equal.
Handle(Geom_Curve) buildPoleCurve(const CurveDefinition& curve, std::vector<gp_Pnt> poles, std::vector<double> weights)
{
    if (weights.empty())
        weights.assign(poles.size(), 1.0);
    // Without explicit knots a closed curve is closed by repeating its first pole.
    if (curve.closed && curve.knots.empty()) {
        poles.push_back(poles.front());
        weights.push_back(weights.front());
    }
    const int n = static_cast<int>(poles.size());
    for (double w : weights) {
        // The kernel takes weights at or below its resolution for zero.
        if (!std::isfinite(w) || !(w > gp::Resolution()))
            throw std::runtime_error("NURBS weights must be positive");
    }

    TColgp_Array1OfPnt poleArray(1, n);
    TColStd_Array1OfReal weightArray(1, n);
    for (int i = 0; i < n; ++i) {
        poleArray.SetValue(i + 1, poles[static_cast<size_t>(i)]);
        weightArray.SetValue(i + 1, weights[static_cast<size_t>(i)]);
    }

    // Mode 0 takes its degree from the pole count and reads neither the degree nor the knot
    // values. The limit counts the repeated closing pole, so a closed curve without knots can have
    // at most 25 points.
    if (curve.mode == 0) {
        if (n > 26)
            throw std::runtime_error("Bezier supports at most 26 control points; use B-spline for more");
        return new Geom_BezierCurve(poleArray, weightArray);
    }

    // The degree must stay below the pole count: 3 poles with degree 5 give p = 2.
    const int p = std::min(n - 1, static_cast<int>(curve.degree));
    if (p < 1 || p > 10)
        throw std::runtime_error("Spline degree must be 1–10");

    std::vector<double> distinct;
    std::vector<int> multiplicities;
    if (curve.knots.empty()) {
        // Clamped, evenly spaced knots make the curve start on the first pole and end on the last.
        // With n = 5 and p = 3 there are 2 spans: knots 0, 0.5, 1 with multiplicities 4, 1, 4,
        // which add up to n + p + 1 = 9.
        const int spans = n - p;
        for (int k = 1; k <= spans + 1; ++k) {
            distinct.push_back(static_cast<double>(k - 1) / spans);
            multiplicities.push_back(k == 1 || k == spans + 1 ? p + 1 : 1);
        }
    } else {
        const auto& knots = curve.knots;
        if (static_cast<int>(knots.size()) != n + p + 1)
            throw std::runtime_error("Invalid NURBS knot vector");
        for (size_t i = 0; i < knots.size(); ++i) {
            if (!std::isfinite(knots[i]))
                throw std::runtime_error("Invalid NURBS knot");
            if (i > 0 && knots[i] < knots[i - 1])
                throw std::runtime_error("Invalid NURBS knot vector");
        }
        // The kernel wants each knot once with a count. Sorted order puts equal values side by
        // side, so 0, 0, 0, 0, 1, 1, 1, 1 becomes 0 and 1, each four times.
        for (double k : knots) {
            if (!distinct.empty() && k == distinct.back())
                ++multiplicities.back();
            else {
                distinct.push_back(k);
                multiplicities.push_back(1);
            }
        }
    }
    // Multiplicities above the degree and knots too close to tell apart are
    // the B-spline constructor's to refuse, with its own construction error.
    TColStd_Array1OfReal knotArray(1, static_cast<int>(distinct.size()));
    TColStd_Array1OfInteger multArray(1, static_cast<int>(distinct.size()));
    for (size_t i = 0; i < distinct.size(); ++i) {
        knotArray.SetValue(static_cast<int>(i) + 1, distinct[i]);
        multArray.SetValue(static_cast<int>(i) + 1, multiplicities[i]);
    }
    return new Geom_BSplineCurve(poleArray, weightArray, knotArray, multArray, p, Standard_False, Standard_True);
}

} // namespace

TopoDS_Shape curveShape(const CurveDefinition& curve)
{
    const size_t count = curve.points.size();
    if (count < 2 || count > 200 || (!curve.weights.empty() && curve.weights.size() != count))
        throw std::runtime_error("Curve requires 2–200 control points and matching weights");
    if (curve.closed && count < 3)
        throw std::runtime_error("Closed curve requires at least three points");

    std::vector<gp_Pnt> points;
    points.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const auto& v = curve.points[i];
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
            throw std::runtime_error("Invalid or repeated curve point");
        const gp_Pnt p(v.x, v.y, v.z);
        // Only neighbours are compared, so a closed curve with explicit knots may end on its first
        // point. The finite test comes first because a NaN distance would pass this one.
        if (i > 0 && p.Distance(points.back()) <= kTolerance)
            throw std::runtime_error("Invalid or repeated curve point");
        points.push_back(p);
    }
    std::vector<double> weights(curve.weights.begin(), curve.weights.end());

    Handle(Geom_Curve) geometry;
    if (curve.mode == 1) {
        Handle(TColgp_HArray1OfPnt) through = new TColgp_HArray1OfPnt(1, static_cast<int>(count));
        for (size_t i = 0; i < count; ++i)
            through->SetValue(static_cast<int>(i) + 1, points[i]);
        // A closed curve is interpolated as periodic, so it needs no repeat of the first point.
        // Weights, degree and knots play no part here.
        GeomAPI_Interpolate interpolate(through, curve.closed ? Standard_True : Standard_False, kTolerance);
        interpolate.Perform();
        if (!interpolate.IsDone())
            throw std::runtime_error("Curve interpolation failed");
        geometry = interpolate.Curve();
    } else {
        geometry = buildPoleCurve(curve, std::move(points), std::move(weights));
    }

    BRepBuilderAPI_MakeEdge edgeMaker(geometry);
    const TopoDS_Edge edge = edgeMaker.Edge();
    TopoDS_Shape result = edge;
    if (curve.closed) {
        BRepBuilderAPI_MakeWire wireMaker(edge);
        const TopoDS_Wire wire = wireMaker.Wire();
        // Explicit knots are taken as given, so their curve may not return to its start; this
        // catches it before a face is attempted.
        if (!BRep_Tool::IsClosed(wire))
            throw std::runtime_error("The first and last points must close the curve.");
        BRepBuilderAPI_FindPlane findPlane(wire, kTolerance);
        // A closed curve that lies in no plane cannot bound a flat face and stays a wire.
        if (findPlane.Found()) {
            BRepBuilderAPI_MakeFace faceMaker(wire, Standard_True);
            if (!faceMaker.IsDone())
                throw std::runtime_error("Closed planar curve could not form a face.");
            result = faceMaker.Face();
        } else {
            result = wire;
        }
    }

    BRepCheck_Analyzer analyzer(result, Standard_True, Standard_False);
    if (!analyzer.IsValid())
        throw std::runtime_error("Curve creates invalid/self-intersecting geometry");
    return result;
}

} // namespace ruvo
