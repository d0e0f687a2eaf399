/*
 * Turns the edges of projected shapes into drawing curves, samples section wires into hatch
 * boundaries and drops hidden curves that coincide with visible ones. Each edge passes through
 * edgeCurve, which chooses the curve type, and then through add, which discards it when its bucket
 * already holds an equal curve. The buckets store indices into the caller's vector, so while a
 * ProjectedCurveList is in use, curves may be added only through it and none may be removed.
 * removeHiddenDuplicates compacts that vector and makes the indices of an existing list stale.
 */
#include "drawings/generation/projected_curves.h"

#include "drawings/views/view_frame.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepLib.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <GCPnts_QuasiUniformDeflection.hxx>
#include <GeomConvert.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BezierCurve.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace ruvo {
namespace {

constexpr double twoPi = 2.0 * std::numbers::pi;
// The slack of 1e-7 lets a range that rounding left just short of a full turn still count as
// closed.
constexpr double fullTurn = twoPi - 1e-7;

// The tolerance applies to each axis by itself, so points 1e-6 apart in both x and y still match.
bool near(const QPointF& a, const QPointF& b)
{
    return std::abs(a.x() - b.x()) <= 1e-6 && std::abs(a.y() - b.y()) <= 1e-6;
}

// Direction is ignored, because a line looks the same drawn from either end.
bool sameLine(const DrawingCurve& a, const DrawingCurve& b)
{
    return (near(a.start, b.start) && near(a.end, b.end)) || (near(a.start, b.end) && near(a.end, b.start));
}

// Both curves must have the same type, since only a's is examined; add ensures this by comparing
// within one bucket.
bool sameGeometry(const DrawingCurve& a, const DrawingCurve& b)
{
    switch (a.type) {
    case DrawingLine:
        return sameLine(a, b);
    case DrawingCircle:
    case DrawingArc:
    case DrawingEllipse:
        // Arcs from edgeCurve run counter-clockwise, so equal centre, start and end also fix the
        // sweep and the angles need no test.
        return near(a.center, b.center) && near(a.start, b.start) && near(a.end, b.end)
            && std::abs(a.radius - b.radius) <= 1e-6 && near(a.majorAxis, b.majorAxis);
    // Splines and polylines must match exactly, and a reversed copy counts as different. The
    // degree needs no test, because the number of knots is poles + degree + 1.
    default:
        return a.points == b.points && a.knots == b.knots && a.weights == b.weights;
    }
}

// Maps an angle into [0, 2π). fmod keeps the sign of its argument, so -π/2 stays negative and the
// added turn makes it 3π/2.
double normalisedAngle(double angle)
{
    angle = std::fmod(angle, twoPi);
    if (angle < 0.0)
        angle += twoPi;
    // A tiny negative angle such as -1e-17 rounds to exactly 2π when the turn is added, which
    // would fall outside the range.
    return angle >= twoPi ? 0.0 : angle;
}

double directionAngle(const QPointF& from, const QPointF& to)
{
    return normalisedAngle(std::atan2(to.y() - from.y(), to.x() - from.x()));
}

QPointF xy(const gp_Pnt& p)
{
    return {p.X(), p.Y()};
}

// Equal curves from different sources, or one hidden and one visible, get different keys, so add
// keeps both.
QString bucketKey(const DrawingCurve& c)
{
    return c.source + QLatin1Char(c.hidden ? 'h' : 'v') + QString::number(c.type);
}

void setSpline(DrawingCurve& c, const Handle(Geom_BSplineCurve)& spline)
{
    c.type = DrawingSpline;
    c.degree = spline->Degree();
    c.points.clear();
    for (int i = 1; i <= spline->NbPoles(); ++i)
        c.points.push_back(xy(spline->Pole(i)));
    // Weight gives 1 for a non-rational spline, so there is one weight for each point in either
    // case.
    c.weights.clear();
    for (int i = 1; i <= spline->NbPoles(); ++i)
        c.weights.push_back(spline->Weight(i));
    // KnotSequence repeats each knot by its multiplicity and needs an array of exactly the right
    // size. A clamped cubic with 4 poles has 4 + 3 + 1 = 8 entries, such as 0,0,0,0,1,1,1,1.
    TColStd_Array1OfReal knots(1, spline->NbPoles() + spline->Degree() + 1);
    spline->KnotSequence(knots);
    c.knots.assign(knots.begin(), knots.end());
}

// Whether a spline runs straight from `start` to `end`, once: its poles lie
// on that segment in order. A spline's curve stays within the hull of its
// poles and runs along the line no more often than they do, so it is then
// that segment. Hidden-line removal gives circles seen edge-on as such splines.
bool straightSpline(const Handle(Geom_BSplineCurve)& spline, const QPointF& start, const QPointF& end)
{
    const QPointF chord = end - start;
    const double length = std::hypot(chord.x(), chord.y());
    // A closed spline has no chord to measure along, and the division below would fail.
    if (length < 1e-7)
        return false;
    const QPointF along = chord / length;
    double reached = -1e-6;
    for (int i = 1; i <= spline->NbPoles(); ++i) {
        // The curve is sure to stay within the hull of its poles only while the weights are
        // positive.
        if (spline->Weight(i) <= 0.0)
            return false;
        const QPointF d = xy(spline->Pole(i)) - start;
        // t is the distance along the chord and off the distance across it. With a chord from
        // (0,0) to (10,0), a pole at (4,0.5) gives t = 4 and off = -0.5, so the spline is not
        // straight.
        const double t = d.x() * along.x() + d.y() * along.y();
        const double off = d.x() * along.y() - d.y() * along.x();
        if (std::abs(off) > 1e-6 || t < reached || t > length + 1e-6)
            return false;
        // A pole may fall back at most 1e-6 behind the one before. Poles at 0, 6, 4 and 10 fail at
        // 4, because the curve might retrace itself.
        reached = t - 1e-6;
    }
    return true;
}

// The drawing curve of one projected edge; false when the edge is dropped.
bool edgeCurve(const TopoDS_Edge& edge, const Entity& source, bool hidden, DrawingCurve& c)
{
    // The adaptor applies the edge's location but not its orientation, so start and end follow the
    // parameter range.
    const BRepAdaptor_Curve curve(edge);
    const double first = curve.FirstParameter();
    const double last = curve.LastParameter();
    // The type starts as a line, and the straight spline case below relies on this when it returns
    // early.
    c.type = DrawingLine;
    c.source = source.id;
    c.layer = hidden ? source.layer + QStringLiteral("_HIDDEN") : source.layer;
    c.hidden = hidden;
    c.start = xy(curve.Value(first));
    c.end = xy(curve.Value(last));
    if (source.electrical)
        c.color = source.color.name();

    switch (curve.GetType()) {
    case GeomAbs_Line:
        // A line that shrinks to a point in the view is dropped; no other case returns false.
        return std::hypot(c.end.x() - c.start.x(), c.end.y() - c.start.y()) >= 1e-7;
    case GeomAbs_Circle: {
        const gp_Circ circle = curve.Circle();
        c.center = xy(circle.Location());
        c.radius = circle.Radius();
        // The parameter of a circle is its angle, so the range is the sweep in radians.
        c.type = last - first >= fullTurn ? DrawingCircle : DrawingArc;
        // Every arc runs counter-clockwise from start to end.
        if (circle.Axis().Direction().Z() < 0.0)
            std::swap(c.start, c.end);
        // The angles are taken after the swap so that they match the points. With the axis towards
        // -Z, a quarter from (1,0) to (0,-1) is stored as starting at 3π/2 and ending at 0.
        c.startAngle = directionAngle(c.center, c.start);
        c.endAngle = directionAngle(c.center, c.end);
        return true;
    }
    case GeomAbs_Ellipse: {
        const gp_Elips ellipse = curve.Ellipse();
        c.type = DrawingEllipse;
        c.center = xy(ellipse.Location());
        const gp_Dir major = ellipse.XAxis().Direction();
        const QPointF u(major.X(), major.Y());
        const double a = ellipse.MajorRadius();
        c.majorAxis = a * u;
        c.ratio = ellipse.MinorRadius() / a;
        if (ellipse.Axis().Direction().Z() < 0.0)
            std::swap(c.start, c.end);
        // v is the major direction turned a quarter counter-clockwise. The ellipse's own minor
        // axis would point the other way when its normal is towards -Z.
        const QPointF v(-u.y(), u.x());
        const double b = a * c.ratio;
        // Gives the ellipse parameter, not the direction from the centre. For a = 2 and b = 1, the
        // point (1.414, 0.707) along u and v gives 45 degrees, though it lies at about 26.6
        // degrees.
        auto eccentric = [&](const QPointF& q) {
            const QPointF d = q - c.center;
            const double du = d.x() * u.x() + d.y() * u.y();
            const double dv = d.x() * v.x() + d.y() * v.y();
            return normalisedAngle(std::atan2(dv / b, du / a));
        };
        // On a full ellipse start and end coincide, so angles computed from them would show no
        // sweep.
        if (last - first >= fullTurn) {
            c.startAngle = 0.0;
            c.endAngle = twoPi;
        } else {
            c.startAngle = eccentric(c.start);
            c.endAngle = eccentric(c.end);
        }
        return true;
    }
    case GeomAbs_BezierCurve:
    case GeomAbs_BSplineCurve: {
        // Segment changes the spline in place, so it works on a copy and never on geometry the
        // edge may share.
        Handle(Geom_BSplineCurve) spline = curve.GetType() == GeomAbs_BezierCurve
            ? GeomConvert::CurveToBSplineCurve(curve.Bezier())
            : Handle(Geom_BSplineCurve)::DownCast(curve.BSpline()->Copy());
        // Cuts the spline down when the edge uses only part of it; otherwise its poles would
        // describe more than the edge.
        if (first > spline->FirstParameter() + 1e-12 || last < spline->LastParameter() - 1e-12)
            spline->Segment(first, last, 1e-9);
        if (straightSpline(spline, c.start, c.end))
            return true; // a line from start to end
        setSpline(c, spline);
        return true;
    }
    default: {
        // Other kinds, such as parabolas and hyperbolas, have no native form here and are sampled.
        GCPnts_QuasiUniformDeflection samples(curve, 0.01, GeomAbs_C1);
        if (!samples.IsDone())
            throw std::runtime_error("Projection curve cannot be approximated within 0.01 mm");
        c.type = DrawingPolyline;
        for (int i = 1; i <= samples.NbPoints(); ++i)
            c.points.push_back(xy(samples.Value(i)));
        return true;
    }
    }
}

} // namespace

// Curves already in the list are indexed too, so later ones are checked against them; duplicates
// among the existing ones stay.
ProjectedCurveList::ProjectedCurveList(std::vector<DrawingCurve>& curves)
    : curves_(curves)
{
    for (std::size_t i = 0; i < curves_.size(); ++i)
        buckets_[bucketKey(curves_[i])].push_back(i);
}

void ProjectedCurveList::add(DrawingCurve curve)
{
    std::vector<std::size_t>& bucket = buckets_[bucketKey(curve)];
    for (std::size_t i : bucket)
        if (sameGeometry(curves_[i], curve))
            return;
    // The size before the push is the index the new curve is about to get.
    bucket.push_back(curves_.size());
    curves_.push_back(std::move(curve));
}

void ProjectedCurveList::append(const TopoDS_Shape& shape, const Entity& source, bool hidden)
{
    if (shape.IsNull())
        return;
    // BRepAdaptor_Curve below needs real 3D curves, while edges from hidden-line removal may carry
    // only curves on a surface.
    if (!BRepLib::BuildCurves3d(shape))
        throw std::runtime_error("Cannot build analytic projection curves");
    // The explorer visits an edge shared by several parents more than once; add discards the
    // repeats.
    for (TopExp_Explorer it(shape, TopAbs_EDGE); it.More(); it.Next()) {
        DrawingCurve curve;
        if (edgeCurve(TopoDS::Edge(it.Current()), source, hidden, curve))
            add(std::move(curve));
    }
}

// Indexes the whole list again on each call. For many shapes, one ProjectedCurveList used
// throughout avoids that cost.
void appendProjectedCurves(TopoDS_Shape shape, const Entity& source, bool hidden, std::vector<DrawingCurve>& curves)
{
    ProjectedCurveList(curves).append(shape, source, hidden);
}

void appendSectionLoop(const DrawingViewFrame& frame, DrawingHatch& hatch, const TopoDS_Wire& wire)
{
    std::vector<QPointF> loop;
    // This explorer walks the edges in the order they connect, which the loop needs to be a
    // continuous outline.
    for (BRepTools_WireExplorer it(wire); it.More(); it.Next()) {
        const TopoDS_Edge& edge = it.Current();
        GCPnts_QuasiUniformDeflection samples(BRepAdaptor_Curve(edge), 0.01, GeomAbs_C1);
        if (!samples.IsDone())
            throw std::runtime_error("Section boundary approximation failed");
        // Samples follow the curve's parameter, so a reversed edge is read from n down to 2 and a
        // forward one from 1 to n - 1. An edge with two samples thus adds one point.
        const int n = samples.NbPoints();
        auto take = [&](int i) {
            const gp_Pnt p = samples.Value(i);
            loop.push_back(projectToView({p.X(), p.Y(), p.Z()}, frame));
        };
        // Each edge leaves out the point where it meets the next one.
        if (edge.Orientation() == TopAbs_REVERSED)
            for (int i = n; i >= 2; --i)
                take(i);
        else
            for (int i = 1; i <= n - 1; ++i)
                take(i);
    }
    if (loop.size() > 2)
        hatch.boundaries.append(std::move(loop));
}

void removeHiddenDuplicates(std::vector<DrawingCurve>& curves)
{
    // Visible lines and circles sorted by the x of their first point, searched
    // by range, so the removal needs no comparison of every pair.
    std::vector<const DrawingCurve*> lines;
    std::vector<const DrawingCurve*> circles;
    // The pointers gathered here stay valid because no curve is moved until the compaction at the
    // end.
    for (const DrawingCurve& c : curves) {
        if (c.hidden)
            continue;
        if (c.type == DrawingLine)
            lines.push_back(&c);
        else if (c.type == DrawingCircle)
            circles.push_back(&c);
    }
    auto byStartX = [](const DrawingCurve* a, const DrawingCurve* b) { return a->start.x() < b->start.x(); };
    auto byCentreX = [](const DrawingCurve* a, const DrawingCurve* b) { return a->center.x() < b->center.x(); };
    std::sort(lines.begin(), lines.end(), byStartX);
    std::sort(circles.begin(), circles.end(), byCentreX);

    // Scans only keys within 1e-6 of x, the same tolerance as near, so the range leaves out no
    // possible match. The list must be sorted by the same key.
    auto findIn = [](const std::vector<const DrawingCurve*>& list, double x, auto key, auto&& match) {
        auto from = std::lower_bound(list.begin(), list.end(), x - 1e-6,
                                     [&](const DrawingCurve* c, double v) { return key(c) < v; });
        for (auto it = from; it != list.end() && key(*it) <= x + 1e-6; ++it)
            if (match(**it))
                return true;
        return false;
    };
    auto startX = [](const DrawingCurve* c) { return c->start.x(); };
    auto centreX = [](const DrawingCurve* c) { return c->center.x(); };

    std::vector<bool> drop(curves.size(), false);
    for (std::size_t i = 0; i < curves.size(); ++i) {
        const DrawingCurve& h = curves[i];
        if (!h.hidden)
            continue;
        if (h.type == DrawingLine) {
            // The list is sorted by start only, so a visible line drawn the other way must be
            // sought by the hidden line's end. For a hidden line from (0,0) to (10,0), the second
            // search finds one from (10,0) to (0,0).
            drop[i] = findIn(lines, h.start.x(), startX, [&](const DrawingCurve& v) {
                          return near(v.start, h.start) && near(v.end, h.end);
                      })
                || findIn(lines, h.end.x(), startX, [&](const DrawingCurve& v) {
                          return near(v.start, h.end) && near(v.end, h.start);
                      });
        } else if (h.type == DrawingCircle) {
            // Where a full circle starts does not matter here, unlike in sameGeometry.
            drop[i] = findIn(circles, h.center.x(), centreX, [&](const DrawingCurve& v) {
                return near(v.center, h.center) && std::abs(v.radius - h.radius) <= 1e-6;
            });
        }
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < curves.size(); ++i)
        if (!drop[i]) {
            // Skips moving a curve onto itself, which could empty it.
            if (kept != i)
                curves[kept] = std::move(curves[i]);
            ++kept;
        }
    curves.resize(kept);
}

} // namespace ruvo
