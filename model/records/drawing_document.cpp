/*
 * Evaluates drawing curves at a parameter from 0 to 1, flattens them to points within a tolerance,
 * and derives a reference string from sampled positions. Flattening and references both rest on
 * curvePoint(), so a change there moves both. Flattening cuts a curve at fixed breaks and halves
 * each piece until its chord fits. Bad spline data, an empty polyline to evaluate, or a tolerance
 * that cannot be met throws std::runtime_error.
 */
#include "model/records/drawing_document.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace ruvo {
namespace {

constexpr double twoPi = 2.0 * std::numbers::pi;

// Angles are in radians and run from start up to end. An end at or below the start gains one full
// turn: 270 to 90 degrees sweeps 180, and equal angles sweep the whole ellipse or circle.
double sweepAngle(const DrawingCurve& c, double t)
{
    double sweep = c.endAngle - c.startAngle;
    if (!(sweep > 0.0))
        sweep += twoPi;
    return c.startAngle + t * sweep;
}

bool validSpline(const DrawingCurve& c)
{
    const std::size_t n = c.points.size();
    const int d = c.degree;
    // The degree is known to be positive before the cast, which would turn a negative one into a
    // huge number.
    if (d < 1 || d > 25 || static_cast<std::size_t>(d) >= n)
        return false;
    // This count makes every knot index used by splinePoint() valid; repeated knots are allowed,
    // descending ones are not.
    if (c.knots.size() != n + static_cast<std::size_t>(d) + 1)
        return false;
    if (!c.weights.empty() && c.weights.size() != n)
        return false;
    return std::is_sorted(c.knots.begin(), c.knots.end());
}

QPointF splinePoint(const DrawingCurve& c, double t)
{
    if (!validSpline(c))
        throw std::runtime_error("Invalid spline control data");
    const int n = static_cast<int>(c.points.size());
    const int d = c.degree;
    const std::vector<double>& k = c.knots;
    // The curve is defined only between knots[d] and knots[n], where d + 1 control points act on
    // every span.
    const double u = k[d] + t * (k[n] - k[d]);
    // Span: upper bound of u among knots[d]..knots[n]; t == 1 stays in the last span.
    auto upper = std::upper_bound(k.begin() + d, k.begin() + n + 1, u);
    // Degree 2, four points, knots 0 0 0 0.5 1 1 1: u = 0.25 gives span 2; u = 1 gives 4, which
    // the clamp brings back to 3.
    int span = static_cast<int>(upper - k.begin()) - 1;
    span = std::clamp(span, d, n - 1);
    // Inner knots that repeat the end value leave empty spans there; step back to the last one
    // with a length.
    while (span > d && k[span] == k[span + 1] && u >= k[n])
        --span;

    // Coordinates are stored multiplied by their weight, so rational splines blend linearly and
    // are divided by w once at the end.
    struct H { double x, y, w; };
    std::vector<H> h(d + 1);
    for (int j = 0; j <= d; ++j) {
        const int i = span - d + j;
        const double w = c.weights.empty() ? 1.0 : c.weights[i];
        h[j] = {c.points[i].x() * w, c.points[i].y() * w, w};
    }
    for (int r = 1; r <= d; ++r) {
        // Runs downwards because h[j - 1] must still hold the previous round's value.
        for (int j = d; j >= r; --j) {
            const int i = span - d + j;
            const double denom = k[i + d - r + 1] - k[i];
            // Repeated knots make the width zero; a = 0 then takes the left neighbour instead of
            // dividing by zero.
            const double a = denom == 0.0 ? 0.0 : (u - k[i]) / denom;
            h[j] = {(1.0 - a) * h[j - 1].x + a * h[j].x, (1.0 - a) * h[j - 1].y + a * h[j].y,
                    (1.0 - a) * h[j - 1].w + a * h[j].w};
        }
    }
    if (std::fabs(h[d].w) < 1e-12)
        throw std::runtime_error("Zero spline weight");
    return {h[d].x / h[d].w, h[d].y / h[d].w};
}

double distance(const QPointF& a, const QPointF& b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// pa and pb must be the curve points at a and b. pa is already in `out`; each accepted piece
// appends only its end, so no point is doubled.
void refine(const DrawingCurve& c, double a, double b, const QPointF& pa, const QPointF& pb, double tolerance,
            int depth, std::vector<QPointF>& out)
{
    double error = 0.0;
    // Three probes, because an S-shaped piece can cross its chord right at the middle and look
    // straight there.
    for (double q : {0.25, 0.5, 0.75}) {
        const QPointF p = curvePoint(c, a + q * (b - a));
        const QPointF chord = pa + q * (pb - pa);
        const double d = distance(p, chord);
        // Keep a NaN: it must fail the tolerance test below, not be maxed away.
        error = (std::isnan(d) || std::isnan(error)) ? d + error : std::max(error, d);
    }
    // A NaN error fails the comparison and ends in the budget refusal.
    if (tolerance >= error) {
        out.push_back(pb);
        return;
    }
    // Also ends the recursion for a tolerance that is negative or NaN.
    if (depth > 17 || out.size() > 100'000)
        throw std::runtime_error("Curve sampling exceeds geometric tolerance budget");
    const double m = 0.5 * (a + b);
    const QPointF pm = curvePoint(c, m);
    // The left half goes first, so points arrive in curve order.
    refine(c, a, m, pa, pm, tolerance, depth + 1, out);
    refine(c, m, b, pm, pb, tolerance, depth + 1, out);
}

} // namespace

QPointF curvePoint(const DrawingCurve& c, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    switch (c.type) {
    case DrawingLine:
        return c.start + t * (c.end - c.start);
    case DrawingCircle: {
        const double a = t * twoPi;
        return c.center + c.radius * QPointF(std::cos(a), std::sin(a));
    }
    case DrawingEllipse: {
        const double a = sweepAngle(c, t);
        // The major axis turned by 90 degrees, of equal length; ratio scales it. The angle is the
        // ellipse's parameter, not the direction seen from the centre.
        const QPointF minor(-c.majorAxis.y(), c.majorAxis.x());
        return c.center + std::cos(a) * c.majorAxis + std::sin(a) * c.ratio * minor;
    }
    case DrawingPolyline: {
        const std::size_t n = c.points.size();
        if (n == 0)
            throw std::runtime_error("Empty polyline");
        // Each segment takes an equal share of t, whatever its length. A single open point has no
        // segments and is returned as it is.
        const std::size_t segments = c.closed ? n : n - 1;
        const double s = t * static_cast<double>(segments);
        // At t = 1 a closed polyline of four points has s = 4; i stays at 3, f becomes 1 and j
        // wraps to 0, the starting point.
        const std::size_t i = std::min(n - 1, static_cast<std::size_t>(std::floor(s)));
        const double f = s - static_cast<double>(i);
        const std::size_t j = (i + 1) % n;
        return c.points[i] + f * (c.points[j] - c.points[i]);
    }
    case DrawingSpline:
        return splinePoint(c, t);
    default: {
        const double a = sweepAngle(c, t);
        return c.center + c.radius * QPointF(std::cos(a), std::sin(a));
    }
    }
}

std::vector<QPointF> flattenCurve(const DrawingCurve& c, double tolerance)
{
    // Straight pieces are already exact, so the tolerance plays no part for polylines and lines.
    if (c.type == DrawingPolyline) {
        std::vector<QPointF> out = c.points;
        if (c.closed && !out.empty())
            out.push_back(out.front());
        return out;
    }
    if (c.type == DrawingLine)
        return {c.start, c.end};

    std::vector<double> breaks;
    if (c.type == DrawingSpline) {
        if (!validSpline(c))
            throw std::runtime_error("Invalid spline control data");
        const int n = static_cast<int>(c.points.size());
        const int d = c.degree;
        const double k0 = c.knots[d];
        const double k1 = c.knots[n];
        breaks = {0.0, 1.0};
        // Inner knots become breaks because the curve may bend abruptly there, which probes inside
        // one longer piece could miss. Knots are mapped to 0..1, and repeated ones are dropped
        // below.
        if (k1 > k0) {
            for (int i = d + 1; i < n; ++i) {
                if (c.knots[i] > k0 && c.knots[i] < k1)
                    breaks.push_back((c.knots[i] - k0) / (k1 - k0));
            }
        }
        std::sort(breaks.begin(), breaks.end());
        breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
    } else {
        // Quarters keep a full circle from starting as one chord of zero length and give it at
        // least four chords even under a large tolerance.
        breaks = {0.0, 0.25, 0.5, 0.75, 1.0};
    }

    std::vector<QPointF> out{curvePoint(c, 0.0)};
    QPointF previous = out.front();
    for (std::size_t i = 1; i < breaks.size(); ++i) {
        const QPointF next = curvePoint(c, breaks[i]);
        refine(c, breaks[i - 1], breaks[i], previous, next, tolerance, 0, out);
        previous = next;
    }
    return out;
}

// Curves of the same source whose five sampled points round alike share a reference. The sample
// positions, their order and the rounding all enter the hash, so changing one changes the
// references.
QString curveReference(const DrawingCurve& curve)
{
    // round() takes halves away from zero, as the reference needs.
    auto rounded = [](double v) { return std::round(v * 1'000'000.0) / 1'000'000.0; };
    QJsonArray coordinates;
    for (double t : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        const QPointF p = curvePoint(curve, t);
        coordinates.append(rounded(p.x()));
        coordinates.append(rounded(p.y()));
    }
    const QByteArray digest = QCryptographicHash::hash(
        QJsonDocument(coordinates).toJson(QJsonDocument::Compact), QCryptographicHash::Sha256);
    // 24 hex digits keep the first 96 bits of the digest.
    return curve.source + QLatin1Char(':') + QString::fromLatin1(digest.toHex().left(24));
}

} // namespace ruvo
