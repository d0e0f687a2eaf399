#include "geometry/exact/shape_measures.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepGProp.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GProp_GProps.hxx>
#include <Geom2dAdaptor_Curve.hxx>
#include <Geom2d_Curve.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ruvo {
namespace {

constexpr double kRelativeTolerance = 1e-9;

bool elementary(GeomAbs_SurfaceType type)
{
    return type == GeomAbs_Plane || type == GeomAbs_Cylinder || type == GeomAbs_Cone || type == GeomAbs_Sphere
        || type == GeomAbs_Torus;
}

bool lineOrConic(GeomAbs_CurveType type)
{
    return type == GeomAbs_Line || type == GeomAbs_Circle || type == GeomAbs_Ellipse;
}

// The fixed rule follows a face's parameter domain exactly only when both the
// surface and every boundary curve on it are elementary.
bool fixedRuleExact(const TopoDS_Face& face)
{
    if (!elementary(BRepAdaptor_Surface(face, Standard_False).GetType()))
        return false;
    for (TopExp_Explorer it(face, TopAbs_EDGE); it.More(); it.Next()) {
        double first = 0.0, last = 0.0;
        const Handle(Geom2d_Curve) curve = BRep_Tool::CurveOnSurface(TopoDS::Edge(it.Current()), face, first, last);
        if (curve.IsNull() || !lineOrConic(Geom2dAdaptor_Curve(curve).GetType()))
            return false;
    }
    return true;
}

// The 7-point Gauss rule and its 15-point Kronrod extension on [-1, 1]: the
// abscissae from the outside in (the odd ones are Gauss points), the centre last.
constexpr double kronrodNodes[8] = {0.991455371120812639206854697526329, 0.949107912342758524526189684047851,
                                    0.864864423359769072789712788640926, 0.741531185599394439863864773280788,
                                    0.586087235467691130294144845693013, 0.405845151377397166906606412076961,
                                    0.207784955007898467600689403773245, 0.0};
constexpr double kronrodWeights[8] = {0.022935322010529224963732008058970, 0.063092092629978553290700663189204,
                                      0.104790010322250183839876322541518, 0.140653259715525918745189590510238,
                                      0.169004726639267902826583426598550, 0.190350578064785409913256402421014,
                                      0.204432940075298892414161999234649, 0.209482141084727828012999174891714};
constexpr double gaussWeights[4] = {0.129484966168869693270611432679082, 0.279705391489276667901467771423780,
                                    0.381830050505118944950369775488975, 0.417959183673469387755102040816327};

struct RuleValue {
    double value = 0.0;
    double error = 0.0; // how far the Gauss rule lies from the Kronrod one
};

template <typename Function>
RuleValue kronrod(const Function& f, double a, double b)
{
    const double centre = 0.5 * (a + b);
    const double half = 0.5 * (b - a);
    const double middle = f(centre);
    double higher = middle * kronrodWeights[7];
    double lower = middle * gaussWeights[3];
    for (int j = 0; j < 7; ++j) {
        const double offset = half * kronrodNodes[j];
        const double pair = f(centre - offset) + f(centre + offset);
        higher += kronrodWeights[j] * pair;
        if (j % 2 == 1)
            lower += gaussWeights[j / 2] * pair;
    }
    return {higher * half, std::abs((higher - lower) * half)};
}

// One stretch of a sum of integrals: term `term` of the integrand over [a, b].
struct Stretch {
    int term = 0;
    double a = 0.0;
    double b = 0.0;
};

// The sum of the integrals of f(term, x) over the stretches, each stretch
// bisected where the two rules disagree most until they agree to `relative`
// of the sum (or `maximumPieces` is reached). Stretches cut at the
// integrand's kinks keep every piece smooth, where the disagreement bounds
// the error.
template <typename Function>
double checkedIntegral(const Function& f, const std::vector<Stretch>& stretches, double relative,
                       std::size_t maximumPieces)
{
    struct Piece {
        Stretch stretch;
        RuleValue rule;
    };
    const auto rule = [&](const Stretch& s) {
        return kronrod([&](double x) { return f(s.term, x); }, s.a, s.b);
    };
    std::vector<Piece> pieces;
    for (const Stretch& s : stretches)
        if (s.a < s.b)
            pieces.push_back({s, rule(s)});
    for (;;) {
        double total = 0.0;
        double error = 0.0;
        std::size_t worst = 0;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            total += pieces[i].rule.value;
            error += pieces[i].rule.error;
            if (pieces[i].rule.error > pieces[worst].rule.error)
                worst = i;
        }
        if (pieces.empty() || error <= relative * std::abs(total) || pieces.size() >= maximumPieces)
            return total;
        Stretch& split = pieces[worst].stretch;
        const double middle = 0.5 * (split.a + split.b);
        if (!(middle > split.a && middle < split.b))
            return total;
        const Stretch right{split.term, middle, split.b};
        split.b = middle;
        pieces[worst].rule = rule(split);
        pieces.push_back({right, rule(right)});
    }
}

// Consecutive cuts as stretches of one term.
void addStretches(std::vector<Stretch>& stretches, int term, const std::vector<double>& cuts)
{
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i)
        stretches.push_back({term, cuts[i], cuts[i + 1]});
}

// Where the surface's polynomial pieces meet, in one direction, within its bounds.
std::vector<double> surfaceKnots(const GeomAdaptor_Surface& surface, bool alongU)
{
    const int count = alongU ? surface.NbUIntervals(GeomAbs_CN) : surface.NbVIntervals(GeomAbs_CN);
    TColStd_Array1OfReal knots(1, count + 1);
    if (alongU)
        surface.UIntervals(knots, GeomAbs_CN);
    else
        surface.VIntervals(knots, GeomAbs_CN);
    return std::vector<double>(knots.begin(), knots.end());
}

// The area of a face on a spline surface, or bounded by spline trims. By
// Green's theorem it is the integral along the face's boundary in parameter
// space of F dv, F(u, v) being the integral of the area element |Su x Sv|
// from the face's lowest u to u. Both integrals are cut at the surface's
// knots (and the trims' own) and checked by bisection.
double splineFaceArea(const TopoDS_Face& given)
{
    const TopoDS_Face face = TopoDS::Face(given.Oriented(TopAbs_FORWARD));
    TopLoc_Location location;
    const Handle(Geom_Surface)& geometry = BRep_Tool::Surface(face, location);
    if (geometry.IsNull())
        return 0.0;
    double uMin = 0.0, uMax = 0.0, vMin = 0.0, vMax = 0.0;
    BRepTools::UVBounds(face, uMin, uMax, vMin, vMax);
    const GeomAdaptor_Surface surface(geometry, uMin, uMax, vMin, vMax);
    const std::vector<double> uKnots = surfaceKnots(surface, true);
    const std::vector<double> vKnots = surfaceKnots(surface, false);

    const auto element = [&](double u, double v) {
        gp_Pnt point;
        gp_Vec du, dv;
        surface.D1(u, v, point, du, dv);
        return du.Crossed(dv).Magnitude();
    };
    const auto alongU = [&](double u, double v) {
        const double low = std::min(uMin, u);
        const double high = std::max(uMin, u);
        std::vector<double> cuts{low};
        for (const double knot : uKnots)
            if (knot > low && knot < high)
                cuts.push_back(knot);
        cuts.push_back(high);
        std::vector<Stretch> stretches;
        addStretches(stretches, 0, cuts);
        const double integral =
            checkedIntegral([&](int, double s) { return element(s, v); }, stretches, 1e-12, 100);
        return u < uMin ? -integral : integral;
    };

    // The boundary: every trim in the face's own direction of travel.
    struct Trim {
        Handle(Geom2d_Curve) curve;
        double sign = 1.0;
    };
    std::vector<Trim> trims;
    std::vector<Stretch> stretches;
    for (TopExp_Explorer it(face, TopAbs_EDGE); it.More(); it.Next()) {
        const TopoDS_Edge& edge = TopoDS::Edge(it.Current());
        const TopAbs_Orientation orientation = edge.Orientation();
        if (orientation != TopAbs_FORWARD && orientation != TopAbs_REVERSED)
            continue;
        double first = 0.0, last = 0.0;
        const Handle(Geom2d_Curve) curve = BRep_Tool::CurveOnSurface(edge, face, first, last);
        if (curve.IsNull() || !(first < last))
            continue;
        const Geom2dAdaptor_Curve adaptor(curve, first, last);
        const int count = adaptor.NbIntervals(GeomAbs_CN);
        TColStd_Array1OfReal spans(1, count + 1);
        adaptor.Intervals(spans, GeomAbs_CN);
        std::vector<double> cuts(spans.begin(), spans.end());
        if (adaptor.GetType() == GeomAbs_Line) {
            // A straight trim crosses the surface's knot lines at known places.
            gp_Pnt2d start;
            gp_Vec2d direction;
            curve->D1(first, start, direction);
            const auto crossings = [&](const std::vector<double>& knots, double from, double rate) {
                if (rate == 0.0)
                    return;
                for (const double knot : knots)
                    if (const double t = first + (knot - from) / rate; t > first && t < last)
                        cuts.push_back(t);
            };
            crossings(uKnots, start.X(), direction.X());
            crossings(vKnots, start.Y(), direction.Y());
            std::sort(cuts.begin(), cuts.end());
        }
        addStretches(stretches, static_cast<int>(trims.size()), cuts);
        trims.push_back({curve, orientation == TopAbs_REVERSED ? -1.0 : 1.0});
    }
    const double total = checkedIntegral(
        [&](int term, double t) {
            const Trim& trim = trims[static_cast<std::size_t>(term)];
            gp_Pnt2d at;
            gp_Vec2d tangent;
            trim.curve->D1(t, at, tangent);
            return tangent.Y() == 0.0 ? 0.0 : trim.sign * alongU(at.X(), at.Y()) * tangent.Y();
        },
        stretches, 1e-10, 100 + 50 * trims.size());
    const double scale = location.Transformation().ScaleFactor();
    return std::abs(total) * scale * scale;
}

} // namespace

double totalEdgeLength(const TopoDS_Shape& shape)
{
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(shape, TopAbs_EDGE, edges);
    double total = 0.0;
    for (int i = 1; i <= edges.Extent(); ++i) {
        const TopoDS_Edge& edge = TopoDS::Edge(edges(i));
        if (BRep_Tool::Degenerated(edge) || !BRep_Tool::IsGeometric(edge))
            continue;
        const BRepAdaptor_Curve curve(edge);
        total += GCPnts_AbscissaPoint::Length(curve, curve.FirstParameter(), curve.LastParameter(), kRelativeTolerance);
    }
    return total;
}

double totalFaceArea(const TopoDS_Shape& shape)
{
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    double total = 0.0;
    for (int i = 1; i <= faces.Extent(); ++i) {
        const TopoDS_Face& face = TopoDS::Face(faces(i));
        if (fixedRuleExact(face)) {
            GProp_GProps props;
            BRepGProp::SurfaceProperties(face, props, Standard_False, Standard_False);
            total += props.Mass();
        } else {
            total += splineFaceArea(face);
        }
    }
    return total;
}

} // namespace ruvo
