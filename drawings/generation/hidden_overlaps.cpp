/*
 * Removes hidden edges where visible edges already run, so that the two are not drawn over each
 * other. Curves are flattened to polylines with bounding boxes, and each hidden one is compared
 * with the visible ones whose box meets its own. A straight hidden curve is cut down to its
 * uncovered stretches, while a curved one is kept or dropped whole. Visible curves pass through
 * unchanged, and the order of the list is preserved.
 */
#include "drawings/generation/hidden_overlaps.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace ruvo {
namespace {

// Curves are compared as polylines within this of the curve, and a point
// counts as on a curve within twice that: far below anything a drawing shows.
constexpr double kFlatness = 1e-3;
// Two polylines of the same curve can each be off by kFlatness on opposite sides, hence twice
// that; the small addition absorbs rounding.
constexpr double kOnCurve = 2 * kFlatness + 1e-6;

struct Outline {
    std::vector<QPointF> points;
    // Made of straight segments, not a curve flattened: only these cover a
    // straight piece, which a curve touching it would otherwise shorten.
    bool straight = false;
    double minX = 0.0;
    double minY = 0.0;
    double maxX = 0.0;
    double maxY = 0.0;
};

// Returns nothing for a curve that fails to flatten or gives no points, so callers can rely on at
// least one point and a valid box.
std::optional<Outline> outlineOf(const DrawingCurve& curve)
{
    Outline o;
    try {
        o.points = flattenCurve(curve, kFlatness);
    } catch (const std::runtime_error&) {
        // A curve that cannot be sampled is neither trimmed nor a cover.
        return std::nullopt;
    }
    if (o.points.empty())
        return std::nullopt;
    o.straight = curve.type == DrawingLine || curve.type == DrawingPolyline
        || (curve.type == DrawingSpline && curve.degree == 1);
    o.minX = o.maxX = o.points.front().x();
    o.minY = o.maxY = o.points.front().y();
    for (const QPointF& p : o.points) {
        o.minX = std::min(o.minX, p.x());
        o.maxX = std::max(o.maxX, p.x());
        o.minY = std::min(o.minY, p.y());
        o.maxY = std::max(o.maxY, p.y());
    }
    return o;
}

double dot(const QPointF& a, const QPointF& b)
{
    return a.x() * b.x() + a.y() * b.y();
}

// The clamp measures to the nearer end when the foot falls outside the segment: from (13, 4) to
// the segment (0, 0)-(10, 0), t becomes 1 and the distance 5. A segment of zero length is treated
// as its start point.
double distanceToSegment(const QPointF& p, const QPointF& a, const QPointF& b)
{
    const QPointF ab = b - a;
    const double length2 = dot(ab, ab);
    const double t = length2 > 0.0 ? std::clamp(dot(p - a, ab) / length2, 0.0, 1.0) : 0.0;
    const QPointF d = p - (a + t * ab);
    return std::hypot(d.x(), d.y());
}

// Tells whether any one cover passes through the point; different points of a curve may therefore
// be covered by different outlines.
bool onOutlines(const QPointF& p, const std::vector<const Outline*>& covers)
{
    for (const Outline* o : covers) {
        if (p.x() < o->minX - kOnCurve || p.x() > o->maxX + kOnCurve || p.y() < o->minY - kOnCurve
            || p.y() > o->maxY + kOnCurve)
            continue;
        // A single-point outline has no segments, so the loop below would miss it.
        if (o->points.size() == 1 && std::hypot(p.x() - o->points[0].x(), p.y() - o->points[0].y()) <= kOnCurve)
            return true;
        for (std::size_t i = 1; i < o->points.size(); ++i)
            if (distanceToSegment(p, o->points[i - 1], o->points[i]) <= kOnCurve)
                return true;
    }
    return false;
}

// A straight stretch: a point and unit direction, with the parameter range
// the curve covers along it.
struct Stretch {
    QPointF origin;
    QPointF direction;
    double from = 0.0;
    double to = 0.0;
};

// Describes an outline as a straight stretch, or returns nothing if a point strays from the chord.
// Closed and very short outlines also return nothing, since their chord gives no usable direction.
std::optional<Stretch> stretchOf(const Outline& o)
{
    const QPointF chord = o.points.back() - o.points.front();
    const double length = std::hypot(chord.x(), chord.y());
    if (length <= kOnCurve)
        return std::nullopt;
    Stretch s{o.points.front(), chord / length, 0.0, 0.0};
    const QPointF normal(-s.direction.y(), s.direction.x());
    s.from = s.to = 0.0;
    for (const QPointF& p : o.points) {
        if (std::abs(dot(p - s.origin, normal)) > kOnCurve)
            return std::nullopt;
        const double t = dot(p - s.origin, s.direction);
        // Points may lie beyond the two end points when the curve doubles back, so the range can
        // start below 0 or end past the chord length.
        s.from = std::min(s.from, t);
        s.to = std::max(s.to, t);
    }
    return s;
}

// The stretches of [from, to] along `s` that no straight piece of the covers
// lies on, in order.
std::vector<std::pair<double, double>> uncovered(const Stretch& s, const std::vector<const Outline*>& covers)
{
    const QPointF normal(-s.direction.y(), s.direction.x());
    std::vector<std::pair<double, double>> covered;
    for (const Outline* o : covers) {
        if (!o->straight)
            continue;
        for (std::size_t i = 1; i < o->points.size(); ++i) {
            const QPointF a = o->points[i - 1] - s.origin;
            const QPointF b = o->points[i] - s.origin;
            // Both ends must lie near the line; a segment that merely crosses it covers nothing.
            if (std::abs(dot(a, normal)) > kOnCurve || std::abs(dot(b, normal)) > kOnCurve)
                continue;
            const double ta = dot(a, s.direction);
            const double tb = dot(b, s.direction);
            if (std::max(ta, tb) > s.from && std::min(ta, tb) < s.to)
                covered.emplace_back(std::min(ta, tb), std::max(ta, tb));
        }
    }
    // Sorted by start, the covered ranges can be merged in one pass. For 0 to 10 with 2 to 4 and 3
    // to 6 covered, the open stretches are 0 to 2 and 6 to 10.
    std::sort(covered.begin(), covered.end());
    std::vector<std::pair<double, double>> open;
    double at = s.from;
    for (const auto& [lo, hi] : covered) {
        // Gaps no longer than the tolerance are ignored, so joints between visible edges leave no
        // tiny hidden pieces.
        if (lo > at + kOnCurve)
            open.emplace_back(at, lo);
        // The maximum matters when a short range lies inside a longer one; taking hi alone would
        // move back and reopen a covered part.
        at = std::max(at, hi);
    }
    if (s.to > at + kOnCurve)
        open.emplace_back(at, s.to);
    return open;
}

} // namespace

void removeHiddenOverlaps(std::vector<DrawingCurve>& curves)
{
    std::vector<Outline> visible;
    for (const DrawingCurve& c : curves)
        if (!c.hidden)
            if (std::optional<Outline> o = outlineOf(c)) {
                // A curve of another type that turns out straight when flattened may cover
                // straight pieces too.
                o->straight = o->straight || stretchOf(*o);
                visible.push_back(std::move(*o));
            }
    if (visible.empty())
        return;
    // Sorting by left edge allows the search below to stop at the first outline that starts right
    // of the hidden curve. The covers point into this vector, so it must not change after this.
    std::sort(visible.begin(), visible.end(), [](const Outline& a, const Outline& b) { return a.minX < b.minX; });

    std::vector<DrawingCurve> kept;
    kept.reserve(curves.size());
    for (DrawingCurve& c : curves) {
        const std::optional<Outline> own = c.hidden ? outlineOf(c) : std::nullopt;
        if (!own) {
            kept.push_back(std::move(c));
            continue;
        }
        // Visible curves whose box meets this one's.
        std::vector<const Outline*> covers;
        for (const Outline& v : visible) {
            if (v.minX > own->maxX + kOnCurve)
                break;
            if (v.maxX >= own->minX - kOnCurve && v.minY <= own->maxY + kOnCurve && v.maxY >= own->minY - kOnCurve)
                covers.push_back(&v);
        }
        if (covers.empty()) {
            kept.push_back(std::move(c));
            continue;
        }
        if (const std::optional<Stretch> s = stretchOf(*own)) {
            const std::vector<std::pair<double, double>> open = uncovered(*s, covers);
            // Nothing was covered, so the original curve is kept instead of being rebuilt as a
            // line.
            if (open.size() == 1 && open.front().first <= s->from && open.front().second >= s->to) {
                kept.push_back(std::move(c));
                continue;
            }
            // A fully covered curve has no open stretch and disappears here. Otherwise each
            // stretch becomes a new hidden piece with the source, layer and colour of the
            // original.
            for (const auto& [from, to] : open) {
                DrawingCurve piece;
                piece.source = c.source;
                piece.layer = c.layer;
                piece.hidden = true;
                piece.color = c.color;
                piece.start = s->origin + from * s->direction;
                piece.end = s->origin + to * s->direction;
                kept.push_back(std::move(piece));
            }
            continue;
        }
        // A curved piece goes only when all of it lies on visible curves: its
        // sample points and the middles between them.
        bool covered = true;
        // The first uncovered point ends the test and keeps the curve. The midpoints catch a cover
        // that meets the sample points but departs between them.
        for (std::size_t i = 0; i < own->points.size() && covered; ++i) {
            covered = onOutlines(own->points[i], covers);
            if (covered && i > 0)
                covered = onOutlines(0.5 * (own->points[i - 1] + own->points[i]), covers);
        }
        if (!covered)
            kept.push_back(std::move(c));
    }
    curves = std::move(kept);
}

} // namespace ruvo
