// The candidate search: every snap of every kind near the cursor, scored in pixels.
#include "model/records/performance_log.h"
#include "viewport/display/display_object.h"
#include "viewport/snapping/snap_search.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <Geom_Curve.hxx>
#include <BRep_Tool.hxx>
#include <gp_Circ.hxx>
#include <gp_Elips.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ruvo {

namespace {

constexpr double twoPi = 2.0 * std::numbers::pi;

Vec3 toVec(const gp_Pnt& p) { return {p.X(), p.Y(), p.Z()}; }
gp_Pnt toPnt(const Vec3& v) { return {v.x, v.y, v.z}; }

// Zero counts are dropped, so a step that found nothing leaves no entry in the log.
void count(const char* name, double value)
{
    PerformanceLog& log = PerformanceLog::instance();
    if (log.isEnabled() && value > 0.0)
        log.add(QString::fromLatin1(name), value);
}

// An edge that takes part in the intersection test.
struct CollectedEdge {
    // An edge reaches this list only when it shows near the cursor. Its object's id travels along
    // because an intersection is reported under the id of one of its two edges.
    TopoDS_Edge edge;
    QString objectId;
    Bounds bounds;
};

// The gap equals the largest distance the kernel test accepts for an intersection. Boxes further
// apart than that on one axis cannot hold touching edges, so the costly call can be skipped.
bool boundsApart(const Bounds& a, const Bounds& b)
{
    constexpr double gap = 1e-7;
    return a.min.x - b.max.x > gap || b.min.x - a.max.x > gap || a.min.y - b.max.y > gap
        || b.min.y - a.max.y > gap || a.min.z - b.max.z > gap || b.min.z - a.max.z > gap;
}

// Enough for a straight piece only, whose box is spanned by its two ends; the ends may come in
// either order.
Bounds edgeBounds(const Vec3& a, const Vec3& b)
{
    Bounds box{a, a};
    box.include(b);
    return box;
}

// The perspective-correct point of a clipped line nearest the cursor on screen.
Vec3 nearestOnClipped(const ClippedLine& line, const QPointF& cursor)
{
    // The fraction is measured on screen, where equal steps are not equal steps along the line.
    // Weighting by 1/w converts it: with w of 1 at the start and 3 at the end, the screen middle s
    // = 0.5 gives (0.5 / 3) / (0.5 + 0.5 / 3) = 0.25 of the way in space.
    const double s = segmentParameter(cursor, line.screenStart, line.screenEnd);
    const double t = (s / line.endW) / ((1.0 - s) / line.startW + s / line.endW);
    return line.start + (line.end - line.start) * t;
}

// Where the projection of the clipped lines shows the cursor's pick ray at the
// depth of `point`. The pick ray is unprojected in single precision and lands
// thousandths of a pixel off the pixel it came from, so a line through a point
// picked at this pixel would pass the bare cursor beside that point; taken
// through its own ray, the cursor lies on the point's image.
QPointF cursorAtDepthOf(const Vec3& point, const QPointF& cursor, const QMatrix4x4& m, const QSize& size,
                        const std::function<std::optional<Vec3>(const QPointF&, const FaceFrame&)>& pointOnPlane)
{
    // Planes of equal clip w face the eye in a perspective view; in a parallel
    // view w is constant and the planes of equal depth face it instead.
    Vec3 normal{m(3, 0), m(3, 1), m(3, 2)};
    // In a parallel view the w row has no direction part, so the depth row supplies the normal
    // instead.
    if (length(normal) < 1e-12)
        normal = {m(2, 0), m(2, 1), m(2, 2)};
    // A matrix that gives no usable normal, NaN included, leaves the cursor as it is.
    if (!(length(normal) > 1e-12))
        return cursor;
    FaceFrame facing;
    facing.origin = point;
    facing.normal = normal / length(normal);
    // The helper axis must not be nearly parallel to the normal, or removing its normal part would
    // leave almost nothing to normalise. When x is 0.9 or more, y is at most about 0.44, so the Y
    // axis is a sound choice.
    const Vec3 side = std::fabs(facing.normal.x) < 0.9 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    facing.xAxis = side - facing.normal * dot(side, facing.normal);
    facing.xAxis = facing.xAxis / length(facing.xAxis);
    facing.yAxis = cross(facing.normal, facing.xAxis);
    const std::optional<Vec3> onRay = pointOnPlane(cursor, facing);
    return onRay ? projectWithW(m, size, *onRay).position : cursor;
}

} // namespace

double SnapSearch::pixelsTo(const Vec3& point) const
{
    const QPointF s = project(point);
    return std::hypot(s.x() - cursor.x(), s.y() - cursor.y());
}

// The gate that every snap passes: the kind must be switched on, its object not excluded, and the
// point within the sensitivity on screen. Callers can therefore offer freely and need their own
// tests only to save work.
void SnapSearch::offer(const Vec3& point, const QString& objectId, const QString& kind)
{
    if (!settings.enabled(kind) || (!objectId.isEmpty() && excluded.contains(objectId)))
        return;
    const double d = pixelsTo(point);
    // The negated comparison also turns away a NaN distance. The distance is that of the point as
    // offered, before it may be moved to the work plane below.
    if (!(d <= settings.sensitivity))
        return;
    SnapCandidate c;
    c.result.point = point;
    c.result.objectId = objectId;
    c.result.label = kind;
    // A point more than 1e-6 off the work plane is treated by its source. Without an object id, as
    // for axis and grid snaps, it is dropped. With one it is moved onto the plane when projecting
    // is on, keeping the original in unprojectedPoint, and otherwise stays where it is in space.
    if (workPlane) {
        const Vec3 local = workPlane->toLocal(point);
        if (std::fabs(local.z) > 1e-6) {
            if (objectId.isEmpty())
                return;
            if (projectToPlane) {
                c.result.point = workPlane->toWorld({local.x, local.y, 0.0});
                c.result.label += projectedQualifier;
                c.result.unprojectedPoint = point;
                c.moved = true;
            }
        }
    }
    // A lower score wins. Priority is worth more pixels as the sensitivity grows, within 0.75 to 3
    // for each step. At sensitivity 12 the weight is 2, so a moved point 5 pixels away with
    // priority 1 scores 5 + 1 - 2 = 4.
    const double weight = std::clamp(settings.sensitivity / 6.0, 0.75, 3.0);
    c.score = d + (c.moved ? 1.0 : 0.0) - settings.priorities.value(kind, 0) * weight;
    candidates.push_back(std::move(c));
}

// Curve types 1 and 2 are circle and ellipse; other edges have neither centre nor quadrants. The
// centre is offered for an arc as well as for a full curve.
void SnapSearch::offerCircle(const DisplayEdge& e, const QString& objectId)
{
    if (e.edge.IsNull() || (e.curveType != 1 && e.curveType != 2))
        return;
    const BRepAdaptor_Curve curve(e.edge);
    const gp_Pnt centre = e.curveType == 1 ? curve.Circle().Location() : curve.Ellipse().Location();
    offer(toVec(centre), objectId, QStringLiteral("Center"));
    if (!settings.enabled(QStringLiteral("Quadrant")))
        return;
    for (int q = 0; q < 4; ++q) {
        const double base = q * std::numbers::pi / 2.0;
        // The first angle at or after the arc's start that matches this quadrant. For an arc from
        // 270 to 450 degrees, quadrant 0 becomes 360 and is offered, while 180 becomes 540 and is
        // not. The 1e-10 keeps a quadrant lying right at the start from being pushed a whole turn
        // on by rounding. A full circle gets each quadrant once, as its closing angle is not
        // tried.
        const double a = base + twoPi * std::ceil((e.first - base - 1e-10) / twoPi);
        if (a <= e.last + 1e-10)
            offer(toVec(curve.Value(a)), objectId, QStringLiteral("Quadrant"));
    }
}

// Works through the objects first, collecting edges near the cursor on the way, then intersects
// those edges, and last adds the face, axis and grid snaps. The result is sorted best first.
// Without a view projection there is no screen index, so the candidate objects' points and edges
// are all tried, and infinite guides are skipped.
std::vector<SnapResult> SnapSettings::findCandidates(const QPointF& cursor, const std::vector<DisplayObject>& objects,
    const std::function<QPointF(const Vec3&)>& project,
    const std::function<std::optional<Vec3>(const QPointF&, const FaceFrame&)>& pointOnPlane,
    const std::optional<FaceFrame>& workPlane, const std::optional<Vec3>& reference,
    const std::optional<SnapResult>& faceHit, const SnapGrid& grid, const QStringList& excluded,
    const std::optional<std::vector<std::int32_t>>& candidateIndexes, bool projectToPlane,
    const std::optional<QMatrix4x4>& viewProjection, const QSize& viewportSize) const
{
    if (!active)
        return {};
    SnapSearch search{*this, excluded, project, cursor, workPlane, projectToPlane, {}};
    // Slightly wider than the sensitivity, because it only preselects; the exact limit is applied
    // in offer.
    const double reach = sensitivity + 3.0;
    std::vector<CollectedEdge> collected;
    const bool tangentOn = enabled(QStringLiteral("Tangent"));
    const bool perpendicularOn = enabled(QStringLiteral("Perpendicular"));
    const bool circlesOn = enabled(QStringLiteral("Center")) || enabled(QStringLiteral("Quadrant"));
    const bool intersectionOn = enabled(QStringLiteral("Intersection"));
    // Stays empty without a work plane or when the cursor's ray does not meet it, which turns off
    // the parallel, axis and grid snaps that start from it.
    std::optional<Vec3> planeCursor;
    if (workPlane)
        planeCursor = pointOnPlane(cursor, *workPlane);

    for (std::size_t i = 0; i < objects.size(); ++i) {
        const DisplayObject& object = objects[i];
        // A missing index list means that every object is a candidate.
        const bool candidate = !candidateIndexes
            || std::find(candidateIndexes->begin(), candidateIndexes->end(), static_cast<std::int32_t>(i))
                != candidateIndexes->end();
        if (excluded.contains(object.id) || !object.topology)
            continue;
        // An object away from the cursor can still matter while drawing from a reference point:
        // its straight edges give parallels, and its curved edges give tangents and perpendicular
        // feet.
        if (!candidate && !(reference && workPlane))
            continue;
        DisplayTopology& topology = *object.topology;

        // Guides are dealt with completely in this branch, since their line has no ends and the
        // stored edge cannot be searched like an ordinary one.
        if (object.infiniteGuide) {
            if (!viewProjection || topology.displayEdges.empty())
                continue;
            const DisplayEdge& first = topology.displayEdges.front();
            const Vec3 a = first.start;
            const Vec3 b = first.end;
            Vec3 along = b - a;
            // Only the stretch inside the view has usable screen positions. A guide with no
            // visible stretch offers nothing at all.
            const auto piece = clipLineToFrustum(a, along, *viewProjection, viewportSize);
            if (!piece)
                continue;
            search.offer(a, object.id, QStringLiteral("Guide Point"));
            const Vec3 onGuide = nearestOnClipped(*piece, cursor);
            search.offer(onGuide, object.id, QStringLiteral("Guide Line"));
            if (reference) {
                const Vec3 u = along;
                search.offer(a + u * dot(*reference - a, u), object.id, QStringLiteral("Perpendicular"));
                Vec3 through = u;
                if (const auto parallel = clipLineToFrustum(*reference, through, *viewProjection, viewportSize))
                    search.offer(nearestOnClipped(*parallel, cursorAtDepthOf(*reference, cursor, *viewProjection,
                                                                            viewportSize, pointOnPlane)),
                                 object.id, QStringLiteral("Parallel"));
            }
            // The visible stretch stands in for the endless line in the intersection test. The cap
            // of 64 edges, shared with ordinary edges, limits that test to 64 * 63 / 2 = 2016
            // pairs.
            if (intersectionOn && search.pixelsTo(onGuide) < reach && collected.size() < 64) {
                BRepBuilderAPI_MakeEdge make(toPnt(piece->start), toPnt(piece->end));
                if (make.IsDone())
                    collected.push_back({make.Edge(), object.id, edgeBounds(piece->start, piece->end)});
            }
            continue;
        }

        // Parallels to the object's straight edges through the reference point.
        if (reference && workPlane && enabled(QStringLiteral("Parallel")) && planeCursor) {
            // The plane cursor is dropped onto the line through the reference along u, which takes
            // u to have length one. The point must pass both this axis limit and the general
            // sensitivity in offer, so the smaller of the two decides.
            for (const Vec3& u : topology.lineDirections) {
                const Vec3 p = *reference + u * dot(*planeCursor - *reference, u);
                if (search.pixelsTo(p) < axisSensitivity)
                    search.offer(p, object.id, QStringLiteral("Parallel"));
            }
            count("snap_parallel_directions", static_cast<double>(topology.lineDirections.size()));
        }

        // Zero-based indexes into displayEdges. The list stays empty without a view projection,
        // and the tests further down allow for that.
        std::vector<std::int32_t> edgeHits;
        if (candidate) {
            const QString pointKind = object.guide ? QStringLiteral("Guide Point") : QStringLiteral("Endpoint");
            if (viewProjection) {
                // The screen index must match the current view before either tree is queried,
                // since both are searched in pixels.
                topology.snapIndex.build(topology, *viewProjection, viewportSize);
                const auto pointHits = SnapIndex::query(topology.snapIndex.pointTree, cursor, reach);
                edgeHits = SnapIndex::query(topology.snapIndex.edgeTree, cursor, reach);
                count("snap_candidate_points", static_cast<double>(pointHits.size()));
                count("snap_candidate_edges", static_cast<double>(edgeHits.size()));
                for (const std::int32_t k : pointHits)
                    if (k >= 0 && static_cast<std::size_t>(k) < topology.vertexPoints.size())
                        search.offer(topology.vertexPoints[static_cast<std::size_t>(k)], object.id, pointKind);
            } else {
                for (const Vec3& p : topology.vertexPoints)
                    search.offer(p, object.id, pointKind);
            }
            if (circlesOn) {
                if (viewProjection) {
                    for (const std::int32_t k : edgeHits)
                        if (k >= 0 && static_cast<std::size_t>(k) < topology.displayEdges.size())
                            search.offerCircle(topology.displayEdges[static_cast<std::size_t>(k)], object.id);
                } else {
                    for (const DisplayEdge& e : topology.displayEdges)
                        search.offerCircle(e, object.id);
                }
            }
        }

        // The strips (edge ranges of the display mesh) to visit.
        const std::vector<MeshRange>& strips = object.mesh.edgeRanges;
        // Which strips are worth visiting: all of a candidate's when there is no index, otherwise
        // those of the edges hit, plus the curved ones when a reference point may give tangents or
        // perpendiculars far from the cursor.
        std::vector<std::int32_t> visit;
        if (!viewProjection && candidate) {
            for (std::size_t j = 0; j < strips.size(); ++j)
                visit.push_back(static_cast<std::int32_t>(j));
        } else {
            if (reference)
                visit = topology.curvedRanges;
            for (const std::int32_t k : edgeHits) {
                // The links are pairs of edge and strip and must be sorted. Searching for (k, -1)
                // lands on the first pair of edge k, because strip numbers are not negative.
                auto it = std::lower_bound(topology.edgeRangeLinks.begin(), topology.edgeRangeLinks.end(),
                                           std::pair<std::int32_t, std::int32_t>(k, -1));
                for (; it != topology.edgeRangeLinks.end() && it->first == k; ++it)
                    visit.push_back(it->second);
            }
            // A curved edge under the cursor comes in from both sources; without this its snaps
            // would be offered twice.
            std::sort(visit.begin(), visit.end());
            visit.erase(std::unique(visit.begin(), visit.end()), visit.end());
        }
        count("snap_visited_mesh_parts", static_cast<double>(visit.size()));

        const auto edgeCount = std::min<std::int64_t>(topology.edges.Extent(),
                                                      static_cast<std::int64_t>(topology.displayEdges.size()));
        const std::vector<MeshVertex>& lines = object.mesh.lineVertices;
        for (const std::int32_t j : visit) {
            if (j < 0 || static_cast<std::size_t>(j) >= strips.size())
                continue;
            const MeshRange& strip = strips[static_cast<std::size_t>(j)];
            // Strips number their edges from one, while displayEdges and edgeHits count from zero,
            // hence the k - 1 below.
            const std::int32_t k = strip.index;
            if (k < 1 || k > edgeCount)
                continue;
            const DisplayEdge& e = topology.displayEdges[static_cast<std::size_t>(k - 1)];
            // True for edges that may be snapped to directly. The others are here only for what
            // the reference point makes of them, so they get no midpoint or on-edge snap.
            const bool tested = candidate
                && (!viewProjection || std::find(edgeHits.begin(), edgeHits.end(), k - 1) != edgeHits.end());
            bool near = false;
            if (tested) {
                // The vertices come in pairs, one pair to a segment, so the step is two. The loop
                // ends at the first segment within reach, as near only decides whether the edge
                // joins the intersection test.
                for (std::uint64_t v = strip.first; v + 1 < strip.first + strip.count && v + 1 < lines.size();
                     v += 2) {
                    const auto& pa = lines[v].position;
                    const auto& pb = lines[v + 1].position;
                    if (segmentPixels(cursor, project({pa[0], pa[1], pa[2]}), project({pb[0], pb[1], pb[2]}))
                        < reach) {
                        near = true;
                        break;
                    }
                }
            } else if (!(reference && !e.straight)) {
                continue;
            }
            if (e.edge.IsNull())
                continue;
            const double t0 = e.first;
            const double t1 = e.last;
            const BRepAdaptor_Curve curve(e.edge);

            if (tested)
                search.offer(e.middle, object.id, QStringLiteral("Midpoint"));

            if (e.curveType == 1) {
                const gp_Circ circle = curve.Circle();
                // For a tested circle offerCircle has already offered the centre; doing it again
                // would give a duplicate.
                if (!tested)
                    search.offer(toVec(circle.Location()), object.id, QStringLiteral("Center"));
                if (reference) {
                    const Vec3 c = toVec(circle.Location());
                    const Vec3 rc = *reference - c;
                    const gp_Dir xd = circle.XAxis().Direction();
                    const gp_Dir yd = circle.YAxis().Direction();
                    const gp_Dir nd = circle.Axis().Direction();
                    const double x = dot(rc, {xd.X(), xd.Y(), xd.Z()});
                    const double y = dot(rc, {yd.X(), yd.Y(), yd.Z()});
                    const double d = std::hypot(x, y);
                    const double r = circle.Radius();
                    // Tangents exist only from a point outside the circle and in its plane. The
                    // strict comparison also keeps d above zero and r / d below one for the arc
                    // cosine.
                    if (r < d && std::fabs(dot(rc, {nd.X(), nd.Y(), nd.Z()})) < 1e-6) {
                        const double base = std::atan2(y, x);
                        // The tangent points lie at this angle on both sides of the direction to
                        // the reference. With r = 1 and d = 2 the spread is acos(0.5), 60 degrees,
                        // and the points are at 60 degrees to either side.
                        const double spread = std::acos(r / d);
                        for (const double angle0 : {base + spread, base - spread}) {
                            double angle = angle0;
                            // Whole turns are added or taken off until the angle falls in the
                            // edge's own range. On an arc from 270 to 450 degrees, 60 becomes 420
                            // and is kept; 180 becomes 540, and taking the turn off again would
                            // undershoot the start, so it is dropped.
                            while (angle < t0)
                                angle += twoPi;
                            while (angle > t1 && angle - twoPi >= t0)
                                angle -= twoPi;
                            if (t0 <= angle && angle <= t1)
                                search.offer(toVec(curve.Value(angle)), object.id, QStringLiteral("Tangent"));
                        }
                    }
                }
            } else if (!e.straight && tangentOn && reference && workPlane) {
                const Vec3 n = workPlane->normal;
                // Zero where the line from the reference to the curve point runs along the curve's
                // tangent, as seen in the work plane. Tangent points are therefore found as sign
                // changes of this function over 64 equal steps.
                auto g = [&](double t) {
                    gp_Pnt p;
                    gp_Vec d1;
                    curve.D1(t, p, d1);
                    return dot(n, cross(toVec(p) - *reference, {d1.X(), d1.Y(), d1.Z()}));
                };
                double previousT = t0;
                double previous = g(t0);
                for (int s = 1; s <= 64; ++s) {
                    const double t = t0 + s * (t1 - t0) / 64.0;
                    const double value = g(t);
                    if ((previous < 0.0 && value > 0.0) || (previous > 0.0 && value < 0.0)) {
                        double lo = previousT;
                        double hi = t;
                        double glo = previous;
                        // Each pass halves the bracket and keeps the sign change between lo and
                        // hi, with glo always the value at lo. After 48 passes the step has shrunk
                        // by a factor of about 2.8e14.
                        for (int it = 0; it < 48; ++it) {
                            const double mid = 0.5 * (lo + hi);
                            const double gm = g(mid);
                            if ((glo <= 0.0 && gm >= 0.0) || (glo >= 0.0 && gm <= 0.0)) {
                                hi = mid;
                            } else {
                                lo = mid;
                                glo = gm;
                            }
                        }
                        search.offer(toVec(curve.Value(0.5 * (lo + hi))), object.id, QStringLiteral("Tangent"));
                    }
                    previousT = t;
                    previous = value;
                }
            }

            if (near && collected.size() < 64)
                collected.push_back({e.edge, object.id, e.bounds});

            if (tested) {
                const QString onKind = object.guide ? QStringLiteral("Guide Line") : QStringLiteral("On Edge");
                bool analytic = false;
                if (viewProjection && e.straight) {
                    const ScreenPoint a = projectWithW(*viewProjection, viewportSize, e.start);
                    const ScreenPoint b = projectWithW(*viewProjection, viewportSize, e.end);
                    const QPointF ab = b.position - a.position;
                    // The closed form needs both ends in front of the eye and an image longer than
                    // a point. Otherwise the sampled search below takes over.
                    if (QPointF::dotProduct(ab, ab) > 1e-18 && a.w > 1e-8 && b.w > 1e-8) {
                        const double s = segmentParameter(cursor, a.position, b.position);
                        // The same perspective correction as in nearestOnClipped, multiplied
                        // through by both w values: with a.w = 1, b.w = 3 and s = 0.5 it gives 0.5
                        // / (1.5 + 0.5) = 0.25.
                        const double t = s * a.w / ((1.0 - s) * b.w + s * a.w);
                        search.offer(e.start + (e.end - e.start) * t, object.id, onKind);
                        count("snap_analytic_lines", 1.0);
                        analytic = true;
                    }
                }
                if (!analytic) {
                    // The pixel distance along a curve can have several minima, so 33 samples
                    // first pick the best region and only the stretch one step either side of it
                    // is refined.
                    const double step = (t1 - t0) / 32.0;
                    auto pixels = [&](double t) { return search.pixelsTo(toVec(curve.Value(t))); };
                    double best = t0;
                    double bestPixels = pixels(t0);
                    for (int s = 1; s <= 32; ++s) {
                        const double t = t0 + s * step;
                        const double px = pixels(t);
                        if (px < bestPixels) {
                            bestPixels = px;
                            best = t;
                        }
                    }
                    double lo = std::max(best - step, t0);
                    double hi = std::min(best + step, t1);
                    // Each pass drops a third of the bracket, on the side of the worse of two
                    // inner points. After 45 passes about 1e-8 of its width is left.
                    for (int it = 0; it < 45; ++it) {
                        const double m1 = lo + (hi - lo) / 3.0;
                        const double m2 = hi - (hi - lo) / 3.0;
                        if (pixels(m1) < pixels(m2))
                            hi = m2;
                        else
                            lo = m1;
                    }
                    search.offer(toVec(curve.Value(0.5 * (lo + hi))), object.id, onKind);
                }
            }

            if (reference && perpendicularOn) {
                double first = 0.0;
                double last = 0.0;
                const Handle(Geom_Curve) geometry = BRep_Tool::Curve(e.edge, first, last);
                if (!geometry.IsNull()) {
                    // The two-argument form hands back the curve already placed by the edge's location.
                    GeomAPI_ProjectPointOnCurve projection(toPnt(*reference), geometry, t0, t1);
                    // Every foot within the edge's range is offered, not just the nearest: on a
                    // full circle the far one may be the one under the cursor.
                    for (int s = 1; s <= projection.NbPoints(); ++s)
                        search.offer(toVec(projection.Point(s)), object.id, QStringLiteral("Perpendicular"));
                }
            }
        }
    }

    // Intersections of the collected edges, pair by pair.
    if (intersectionOn) {
        for (std::size_t i = 0; i < collected.size(); ++i) {
            for (std::size_t j = i + 1; j < collected.size(); ++j) {
                count("snap_intersection_pairs", 1.0);
                if (boundsApart(collected[i].bounds, collected[j].bounds)) {
                    count("snap_intersection_rejected_bounds", 1.0);
                    continue;
                }
                count("snap_intersection_kernel_calls", 1.0);
                // Edges cross or touch where their smallest distance is practically zero, and the
                // solutions list each such place.
                BRepExtrema_DistShapeShape distance(collected[i].edge, collected[j].edge);
                if (!distance.IsDone() || distance.Value() > 1e-7)
                    continue;
                for (int s = 1; s <= distance.NbSolution(); ++s) {
                    const Vec3 p = toVec(distance.PointOnShape1(s));
                    // A point that ends both edges is a shared corner and belongs to the endpoint
                    // snap. Where one edge ends in the middle of the other, the point still counts
                    // as an intersection.
                    if (!(isEdgeEndpoint(p, collected[i].edge) && isEdgeEndpoint(p, collected[j].edge)))
                        search.offer(p, collected[i].objectId, QStringLiteral("Intersection"));
                }
            }
        }
    }

    if (faceHit)
        search.offer(faceHit->point, faceHit->objectId, QStringLiteral("On Face"));
    if (workPlane && planeCursor) {
        if (reference && enabled(QStringLiteral("Axis Inference"))) {
            const Vec3 r = workPlane->toLocal(*reference);
            const Vec3 c = workPlane->toLocal(*planeCursor);
            // One point keeps the reference's y and the other its x, so the cursor is held to a
            // line through the reference along a plane axis. From reference (10, 20) with the
            // cursor at (35, 21), the offers are (35, 20) and (10, 21).
            search.offer(workPlane->toWorld({c.x, r.y, 0.0}), QString(), QStringLiteral("Axis Inference"));
            search.offer(workPlane->toWorld({r.x, c.y, 0.0}), QString(), QStringLiteral("Axis Inference"));
        }
        // The member is the on/off setting and the parameter of the same name holds the grid's
        // geometry. A spacing of zero would divide by zero below.
        if (this->grid && grid.spacing > 0.0) {
            const FaceFrame frame = axisPlaneFrame(grid);
            const Vec3 local = frame.toLocal(*planeCursor);
            // With a spacing of 5, 12.4 rounds to 10 and 12.6 to 15. The height over the grid
            // plane is kept, and offer drops the point if rounding has carried it off the work
            // plane.
            const Vec3 rounded{std::round(local.x / grid.spacing) * grid.spacing,
                               std::round(local.y / grid.spacing) * grid.spacing, local.z};
            search.offer(frame.toWorld(rounded), QString(), QStringLiteral("Grid Snap"));
        }
    }

    // Stable, so candidates with equal scores keep the order in which they were offered.
    // Reordering the steps above would change which of them comes first.
    std::stable_sort(search.candidates.begin(), search.candidates.end(),
                     [](const SnapCandidate& a, const SnapCandidate& b) { return a.score < b.score; });
    std::vector<SnapResult> results;
    results.reserve(search.candidates.size());
    for (SnapCandidate& c : search.candidates)
        results.push_back(std::move(c.result));
    return results;
}

} // namespace ruvo
