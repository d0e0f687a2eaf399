// A region cut in two by the seam of a cylinder, cone, sphere or other surface of revolution, made one
// face again. Merging the pieces in place is not possible: on the original surface the region's outline
// jumps by a period where it crosses the seam, so the joined face is laid on a turned copy instead.
#include "viewport/snapping/seam_patch.h"

#include <BRepLib_CheckCurveOnSurface.hxx>
#include <BndLib_Add2dCurve.hxx>
#include <Bnd_Box2d.hxx>
#include <BRepTools_ReShape.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Geom2d_Curve.hxx>
#include <GeomProjLib.hxx>
#include <Geom_Curve.hxx>
#include <Geom_ElementarySurface.hxx>
#include <Geom_Surface.hxx>
#include <Geom_SurfaceOfRevolution.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Vec2d.hxx>

#include <algorithm>
#include <cmath>
#include <optional>

namespace ruvo {

namespace {

struct Interval {
    double start;
    double end;
};

// The middle of the widest stretch of the period [u0, u0 + period) that no interval covers.
std::optional<double> middleOfWidestGap(std::vector<Interval> covered, double u0, double period)
{
    for (Interval& i : covered) {
        const double width = i.end - i.start;
        if (width >= period)
            return std::nullopt;
        i.start = u0 + std::fmod(std::fmod(i.start - u0, period) + period, period);
        i.end = i.start + width;
    }
    std::sort(covered.begin(), covered.end(), [](const Interval& a, const Interval& b) { return a.start < b.start; });
    double bestWidth = 0.0;
    double bestMiddle = 0.0;
    double reached = covered.front().end;
    auto consider = [&](double from, double to) {
        if (to - from > bestWidth) {
            bestWidth = to - from;
            bestMiddle = 0.5 * (from + to);
        }
    };
    for (std::size_t k = 1; k < covered.size(); ++k) {
        consider(reached, covered[k].start);
        reached = std::max(reached, covered[k].end);
    }
    consider(reached, covered.front().start + period);
    if (bestWidth < 1e-6 * period)
        return std::nullopt;
    return u0 + std::fmod(bestMiddle - u0, period);
}

std::optional<gp_Ax1> turningAxis(const Handle(Geom_Surface)& surface)
{
    if (const auto elementary = Handle(Geom_ElementarySurface)::DownCast(surface))
        return elementary->Axis();
    if (const auto revolution = Handle(Geom_SurfaceOfRevolution)::DownCast(surface))
        return revolution->Axis();
    return std::nullopt;
}

// The surface turned about its axis so that its seam passes through (uSeam, v) of the original.
// Where the surface's u parameter starts: its seam.
double firstU(const Handle(Geom_Surface)& surface)
{
    double u0 = 0.0;
    double u1 = 0.0;
    double v0 = 0.0;
    double v1 = 0.0;
    surface->Bounds(u0, u1, v0, v1);
    return u0;
}

Handle(Geom_Surface) withSeamAt(const Handle(Geom_Surface)& surface, double uSeam, double v)
{
    const std::optional<gp_Ax1> axis = turningAxis(surface);
    if (!axis)
        return {};
    const double u0 = firstU(surface);
    const gp_Pnt seamPoint = surface->Value(uSeam, v);
    // Which way the parameter runs about the axis depends on the surface's handedness: try both.
    for (const double sign : {1.0, -1.0}) {
        const auto turned = Handle(Geom_Surface)::DownCast(surface->Rotated(*axis, sign * (uSeam - u0)));
        if (!turned.IsNull() && turned->Value(u0, v).Distance(seamPoint) <= 1e-7 * (1.0 + seamPoint.XYZ().Modulus()))
            return turned;
    }
    return {};
}

// A seam piece at constant u, running along v.
bool isUSeam(const TopoDS_Edge& edge, const TopoDS_Face& face)
{
    double first = 0.0;
    double last = 0.0;
    const Handle(Geom2d_Curve) onFace = BRep_Tool::CurveOnSurface(edge, face, first, last);
    return !onFace.IsNull() && std::abs(onFace->Value(first).X() - onFace->Value(last).X()) <= 1e-7;
}

// The outline's edges, oriented as the pieces use them, in the order they follow each other.
std::vector<TopoDS_Edge> chained(std::vector<TopoDS_Edge> edges)
{
    std::vector<TopoDS_Edge> order{edges.front()};
    edges.erase(edges.begin());
    while (!edges.empty()) {
        const TopoDS_Vertex end = TopExp::LastVertex(order.back(), true);
        const auto next = std::find_if(edges.begin(), edges.end(), [&](const TopoDS_Edge& e) {
            return TopExp::FirstVertex(e, true).IsSame(end);
        });
        if (next == edges.end())
            return {};
        order.push_back(*next);
        edges.erase(next);
    }
    if (!TopExp::LastVertex(order.back(), true).IsSame(TopExp::FirstVertex(order.front(), true)))
        return {};
    return order;
}

} // namespace

bool layEdgeOnFace(const TopoDS_Edge& edge, const TopoDS_Face& face, double uPeriodStart, double uPeriod)
{
    double first = 0.0;
    double last = 0.0;
    const Handle(Geom_Curve) curve = BRep_Tool::Curve(edge, first, last);
    if (curve.IsNull())
        return false;
    TopLoc_Location location;
    const Handle(Geom_Surface) surface = BRep_Tool::Surface(face, location);
    Handle(Geom_Curve) placed = curve;
    if (!location.IsIdentity())
        placed = Handle(Geom_Curve)::DownCast(curve->Transformed(location.Transformation().Inverted()));
    double tolerance = 1e-5;
    const Handle(Geom2d_Curve) onSurface = GeomProjLib::Curve2d(placed, first, last, surface, tolerance);
    if (onSurface.IsNull())
        return false;
    if (uPeriod > 0.0) {
        // Keep the curve within the period the face's outline uses.
        const double u = onSurface->Value(0.5 * (first + last)).X();
        const double shift = std::floor((u - uPeriodStart) / uPeriod) * uPeriod;
        if (shift != 0.0)
            onSurface->Translate(gp_Vec2d(-shift, 0.0));
    }
    BRep_Builder b;
    b.UpdateEdge(edge, onSurface, surface, location, BRep_Tool::Tolerance(edge));
    b.Range(edge, surface, location, first, last);
    BRepLib_CheckCurveOnSurface check(edge, face);
    check.Perform();
    if (!check.IsDone() || check.MaxDistance() > 0.001)
        return false;
    b.UpdateEdge(edge, std::max(1.01 * check.MaxDistance(), BRep_Tool::Tolerance(edge)));
    return true;
}

TopoDS_Shape joinPiecesAcrossSeam(const TopoDS_Shape& shape, const std::vector<TopoDS_Face>& pieces,
                                  const TopTools_IndexedMapOfShape& outline)
{
    if (pieces.size() < 2)
        return {};
    try {
        TopLoc_Location location;
        const Handle(Geom_Surface) surface = BRep_Tool::Surface(pieces.front(), location);
        if (surface.IsNull() || !surface->IsUPeriodic())
            return {};
        std::vector<Interval> covered;
        std::vector<TopoDS_Edge> edges;
        TopTools_IndexedMapOfShape seen;
        double vMin = 1e300;
        double vMax = -1e300;
        for (const TopoDS_Face& piece : pieces) {
            TopLoc_Location pieceLocation;
            if (piece.Orientation() != pieces.front().Orientation() ||
                BRep_Tool::Surface(piece, pieceLocation) != surface || pieceLocation != location)
                return {};
            // The piece's extent in u from its outline alone: its seam piece lies at both ends of the period.
            Bnd_Box2d extent;
            const TopoDS_Face forward = TopoDS::Face(piece.Oriented(TopAbs_FORWARD));
            for (TopExp_Explorer it(forward, TopAbs_EDGE); it.More(); it.Next()) {
                const TopoDS_Edge& e = TopoDS::Edge(it.Current());
                if (outline.Contains(e)) {
                    if (seen.Contains(e))
                        return {};
                    seen.Add(e);
                    edges.push_back(e);
                    double first = 0.0;
                    double last = 0.0;
                    const Handle(Geom2d_Curve) onPiece = BRep_Tool::CurveOnSurface(e, forward, first, last);
                    if (onPiece.IsNull())
                        return {};
                    BndLib_Add2dCurve::Add(onPiece, first, last, 0.0, extent);
                } else if (BRep_Tool::Degenerated(e) || !BRep_Tool::IsClosed(e, forward) || !isUSeam(e, forward)) {
                    // A pole, a boundary that is not the seam, or the v seam of a torus, which turning
                    // about the axis cannot move: not one region cut by the u seam alone.
                    return {};
                }
            }
            if (extent.IsVoid())
                return {};
            double u0 = 0.0;
            double u1 = 0.0;
            double v0 = 0.0;
            double v1 = 0.0;
            extent.Get(u0, v0, u1, v1);
            covered.push_back({u0, u1});
            vMin = std::min(vMin, v0);
            vMax = std::max(vMax, v1);
        }
        if (edges.empty() || seen.Extent() != outline.Extent())
            return {};
        const double u0 = firstU(surface);
        const double period = surface->UPeriod();
        const std::optional<double> seam = middleOfWidestGap(covered, u0, period);
        if (!seam)
            return {};
        const Handle(Geom_Surface) turned = withSeamAt(surface, *seam, 0.5 * (vMin + vMax));
        if (turned.IsNull())
            return {};
        const std::vector<TopoDS_Edge> loop = chained(edges);
        if (loop.empty())
            return {};

        BRep_Builder b;
        TopoDS_Face joined;
        b.MakeFace(joined, turned, location, BRep_Tool::Tolerance(pieces.front()));
        for (const TopoDS_Edge& e : loop)
            if (!layEdgeOnFace(e, joined, u0, period))
                return {};
        TopoDS_Wire wire;
        b.MakeWire(wire);
        for (const TopoDS_Edge& e : loop)
            b.Add(wire, e);
        wire.Closed(true);
        b.Add(joined, wire);
        // Turning about the axis keeps the surface's normal, so the pieces' orientation carries over.
        joined.Orientation(pieces.front().Orientation());

        BRepTools_ReShape reshape;
        reshape.Replace(pieces.front(), joined);
        for (std::size_t k = 1; k < pieces.size(); ++k)
            reshape.Remove(pieces[k]);
        return reshape.Apply(shape);
    } catch (const Standard_Failure&) {
        return {};
    }
}

} // namespace ruvo
