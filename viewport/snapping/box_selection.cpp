/*
 * Picks the items that a screen rectangle or lasso encloses or touches. Each display object's
 * points, triangles and edge segments are projected to the screen, clipped to the view volume
 * where needed, and tested against the region. The outcomes accumulate in entries keyed by item,
 * so that many primitives, or many objects of one group, decide together about a single item. Only
 * after all the geometry has been seen does the final pass choose between the enclosed and touched
 * answers.
 */
#include "viewport/snapping/box_selection.h"

#include "model/document/dimension_anchors.h"
#include "model/records/scene_hierarchy.h"
#include "model/records/scoped_timer.h"
#include "viewport/display/display_object.h"
#include "viewport/snapping/snap_geometry.h"

#include <QHash>
#include <QLineF>
#include <QVector4D>

#include <algorithm>
#include <cmath>
#include <utility>

namespace ruvo {

namespace {

// Running verdict for one item. Every tested primitive can only turn enclosed off and touched on,
// so the order of tests does not matter. An entry that no geometry reached keeps enclosed true but
// touched false, which is why the final pass always asks for touched.
struct Entry {
    SelectionItem item;
    bool enclosed = true;
    bool touched = false;
};

// The screen area being selected: the rectangle, narrowed by the lasso when there is one. Without
// a lasso the area is convex and simple tests are enough; a lasso may be concave or cross itself,
// so its tests must also look between the end points.
class Region {
public:
    Region(const QRectF& rect, const std::optional<QPolygonF>& lasso) : rect_(rect), lasso_(lasso) {}

    bool contains(const QPointF& p) const
    {
        return rect_.contains(p) && (!lasso_ || lasso_->containsPoint(p, Qt::OddEvenFill));
    }

    bool segmentTouches(const QPointF& a, const QPointF& b) const
    {
        if (contains(a) || contains(b))
            return true;
        if (!lasso_)
            return segmentIntersectsRect(a, b, rect_);
        // With both ends outside, the segment can still pass through the lasso, and then it must
        // cross an edge.
        return !crossings(a, b).empty();
    }

    bool segmentInside(const QPointF& a, const QPointF& b) const
    {
        if (!contains(a) || !contains(b))
            return false;
        if (!lasso_ || QLineF(a, b).length() < 1e-6)
            return true;
        // Both ends inside do not prove the middle is. Cutting at each crossing leaves pieces that
        // lie wholly in or out, so one midpoint decides each. In a U-shaped lasso, a segment from
        // arm to arm with cuts at 0.3 and 0.7 fails at its midpoint 0.5.
        std::vector<double> cuts = crossings(a, b);
        cuts.push_back(0.0);
        cuts.push_back(1.0);
        std::sort(cuts.begin(), cuts.end());
        for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
            // A segment through a lasso corner meets two edges at the same parameter; the empty
            // piece between them has no meaningful midpoint.
            if (cuts[i + 1] - cuts[i] < 1e-10)
                continue;
            const double mid = 0.5 * (cuts[i] + cuts[i + 1]);
            if (!contains(a + (b - a) * mid))
                return false;
        }
        return true;
    }

    bool triangleTouches(const QPointF& a, const QPointF& b, const QPointF& c) const
    {
        if (!lasso_)
            return triangleIntersectsRect(a, b, c, rect_);
        if (segmentTouches(a, b) || segmentTouches(b, c) || segmentTouches(c, a))
            return true;
        // No triangle edge meets the region, so what remains is a lasso lying completely within
        // the triangle; any one of its corners then answers for all of them.
        return !lasso_->isEmpty() && QPolygonF({a, b, c}).containsPoint(lasso_->front(), Qt::OddEvenFill);
    }

    bool triangleInside(const QPointF& a, const QPointF& b, const QPointF& c) const
    {
        if (!segmentInside(a, b) || !segmentInside(b, c) || !segmentInside(c, a))
            return false;
        if (!lasso_)
            return true;
        // A triangle seen edge-on has no area to subtract, and its three edges have already
        // passed.
        const double doubledArea = std::fabs((b.x() - a.x()) * (c.y() - a.y()) - (c.x() - a.x()) * (b.y() - a.y()));
        if (doubledArea < 1e-7)
            return true;
        // Inside edges can still surround a hole left by a self-crossing lasso under the odd-even
        // rule, so any area remaining after the subtraction means the triangle is not enclosed.
        return QPolygonF({a, b, c, a}).subtracted(*lasso_).isEmpty();
    }

private:
    // Parameters along ab where it crosses the lasso's edges.
    std::vector<double> crossings(const QPointF& a, const QPointF& b) const
    {
        std::vector<double> at;
        const QLineF segment(a, b);
        const QPolygonF& poly = *lasso_;
        for (qsizetype i = 0; i < poly.size(); ++i) {
            // The modulo closes the polygon by joining its last point to the first.
            const QLineF edge(poly[i], poly[(i + 1) % poly.size()]);
            QPointF hit;
            if (segment.intersects(edge, &hit) == QLineF::BoundedIntersection) {
                const QPointF d = b - a;
                const double len2 = QPointF::dotProduct(d, d);
                // Projects the hit back onto ab: for a = (0, 0), b = (10, 0) and a hit at (4, 0)
                // this is 40 / 100 = 0.4. Values come in lasso edge order, so callers that need
                // them along the segment must sort.
                at.push_back(len2 > 0.0 ? QPointF::dotProduct(hit - a, d) / len2 : 0.0);
            }
        }
        return at;
    }

    QRectF rect_;
    std::optional<QPolygonF> lasso_;
};

// Takes model points to clip space and on to pixels. The two steps stay apart because screen
// divides by w: callers first check inVolume, or clip and check w, before they ask for pixels.
struct Projector {
    QMatrix4x4 m;
    QSize size;

    QVector4D clip(const std::array<float, 3>& p) const { return m * QVector4D(p[0], p[1], p[2], 1.0f); }
    QVector4D clip(const Vec3& p) const { return m * QVector4D(float(p.x), float(p.y), float(p.z), 1.0f); }
    static bool inVolume(const QVector4D& c)
    {
        const float w = c.w();
        return w > 1e-7f && -w <= c.x() && c.x() <= w && -w <= c.y() && c.y() <= w && -w <= c.z() && c.z() <= w;
    }
    QPointF screen(const QVector4D& c) const
    {
        // Clip y points up and screen y down, hence the flipped sign. In an 800 x 600 viewport the
        // clip point (1, 1, 0, 2) lands at (600, 150).
        return {(c.x() / c.w() + 1.0) * size.width() / 2.0, (1.0 - c.y() / c.w()) * size.height() / 2.0};
    }
};

// Sutherland–Hodgman against x = ±w, y = ±w, z = ±w, in that order.
std::vector<QVector4D> clipPolygon(std::vector<QVector4D> poly)
{
    for (int axis = 0; axis < 3; ++axis) {
        for (const float sign : {1.0f, -1.0f}) {
            // Not negative on the inner side of the current plane. Working before the division by
            // w keeps geometry that reaches behind the eye from being mirrored onto the screen.
            auto distance = [&](const QVector4D& v) { return v.w() - sign * v[axis]; };
            std::vector<QVector4D> out;
            for (std::size_t i = 0; i < poly.size(); ++i) {
                const QVector4D& p = poly[i];
                const QVector4D& q = poly[(i + 1) % poly.size()];
                const float dp = distance(p);
                const float dq = distance(q);
                if (dp >= 0.0f)
                    out.push_back(p);
                // The edge changes sides, so the point where the distance reaches zero is added.
                // With dp = 1 and dq = -3 that is a quarter of the way from p to q.
                if ((dp >= 0.0f) != (dq >= 0.0f))
                    out.push_back(p + (q - p) * (dp / (dp - dq)));
            }
            poly = std::move(out);
            if (poly.empty())
                return poly;
        }
    }
    return poly;
}

// The piece of the segment ab inside x = ±w, y = ±w, z = ±w, or nothing.
std::optional<std::pair<QVector4D, QVector4D>> clipSegment(const QVector4D& a, const QVector4D& b)
{
    float from = 0.0f;
    float to = 1.0f;
    for (int axis = 0; axis < 3; ++axis) {
        for (const float sign : {1.0f, -1.0f}) {
            const float da = a.w() - sign * a[axis];
            const float db = b.w() - sign * b[axis];
            if (da < 0.0f && db < 0.0f)
                return std::nullopt;
            // The segment passes through this plane: entering raises the start, leaving lowers the
            // end. With da = -1 and db = 3, t is 0.25 and the part before it is dropped. If from
            // ends up beyond to, the segment misses the volume.
            if ((da < 0.0f) != (db < 0.0f)) {
                const float t = da / (da - db);
                if (da < 0.0f)
                    from = std::max(from, t);
                else
                    to = std::min(to, t);
            }
        }
    }
    if (from > to)
        return std::nullopt;
    return std::pair{a + (b - a) * from, a + (b - a) * to};
}

} // namespace

std::vector<SelectionItem> boxSelection(const std::vector<DisplayObject>& objects, const std::vector<Entity>& entities,
                                        const QMatrix4x4& viewProjection, const QSize& viewportSize, QRectF rect,
                                        bool crossing, const std::optional<QPolygonF>& lasso,
                                        const BoxSelectionSettings& settings)
{
    ScopedTimer timer("box_selection");
    rect = rect.normalized();
    const int types = settings.types & 15;
    if (types == 0)
        return {};
    const Region region(rect, lasso);
    const Projector projector{viewProjection, viewportSize};
    std::vector<Entry> entries;
    QHash<QString, std::size_t> index;
    // Finds or creates the verdict of an item; results keep the order in which items were first
    // met. The reference points into a vector that may grow, so it must not be held across another
    // call that can add an entry.
    auto entry = [&](const QString& id, int kind, int number) -> Entry& {
        const QString key = QStringLiteral("%1:%2:%3").arg(id).arg(kind).arg(number);
        auto it = index.find(key);
        if (it == index.end()) {
            it = index.insert(key, entries.size());
            entries.push_back(Entry{SelectionItem{id, kind, number}});
        }
        return entries[it.value()];
    };
    const bool points = types & 1;
    const bool edgesBit = types & 2;
    const bool facesBit = types & 4;
    const bool objectsBit = types & 8;

    for (const DisplayObject& object : objects) {
        const QString top = contextChild(entities, object.id, settings.editContext);
        if (top.isEmpty())
            continue;
        const Entity* topEntity = findEntity(entities, top);
        const bool topIsGroup = topEntity && topEntity->kind == EntityKind::Group;
        // From here k is the effective mode for this object: 0 gathers all its geometry into one
        // entry for top, other values keep separate elements. With subElements on, 1 stands for
        // every element kind, not faces alone.
        int k = settings.elementMode;
        if (settings.subElements)
            k = topIsGroup ? 0 : 1;
        if (settings.groupFilter == 1 || settings.groupFilter == 2) {
            // A group filter admits groups only, told apart by whether componentId is empty, and
            // still needs the objects bit.
            const bool wanted = topIsGroup && objectsBit
                && (settings.groupFilter == 1 ? topEntity->componentId.isEmpty() : !topEntity->componentId.isEmpty());
            if (!wanted)
                continue;
            k = 0;
        } else if (topIsGroup) {
            k = 0;
            if (!objectsBit)
                continue;
        }
        const QString& ownId = object.id;
        // In mode 0 every face and edge feeds the shared entry of top, so a group counts as
        // enclosed only if the tested geometry of all its objects is.
        auto target = [&](int kind, int number) -> Entry& {
            return k == 0 ? entry(top, 0, 0) : entry(ownId, kind, number);
        };

        if (object.infiniteGuide) {
            if ((edgesBit || objectsBit) && (k == 0 || k == 2 || settings.subElements) && object.topology
                && !object.topology->displayEdges.empty()) {
                Entry& e = entry(top, 0, 0);
                // An endless line can never fit in a box, so a guide is selected only by crossing,
                // through its visible piece.
                e.enclosed = false;
                if (crossing) {
                    const DisplayEdge& d = object.topology->displayEdges.front();
                    Vec3 along = d.end - d.start;
                    if (const auto piece = clipLineToFrustum(d.start, along, viewProjection, viewportSize))
                        e.touched = e.touched || region.segmentTouches(piece->screenStart, piece->screenEnd);
                }
            }
            continue;
        }
        if (object.entity.kind == EntityKind::Mesh) {
            if (!objectsBit || !(k == 0 || settings.subElements))
                continue;
            k = 0;
        }

        if (points && object.topology && (k == 3 || (k != 0 && settings.subElements))) {
            const auto& vertices = object.topology->vertexPoints;
            for (std::size_t v = 0; v < vertices.size(); ++v) {
                const QVector4D c = projector.clip(vertices[v]);
                const bool inside = Projector::inVolume(c) && region.contains(projector.screen(c));
                // Vertex numbers start at 1. A point has no extent, so inside serves for both
                // answers.
                Entry& e = entry(ownId, 3, static_cast<int>(v) + 1);
                e.enclosed = e.enclosed && inside;
                e.touched = e.touched || inside;
            }
            if (k == 3)
                continue;
        }

        const bool hasFaces = !object.mesh.faceRanges.empty();
        if (k != 2 && (facesBit || k == 0)) {
            const auto& vs = object.mesh.vertices;
            for (const MeshRange& range : object.mesh.faceRanges) {
                if (range.index < 1)
                    continue;
                Entry& e = target(1, range.index);
                // Three vertices per triangle; an incomplete one at the end is ignored. A range
                // with first 6 and count 7 gives triangles at 6 and 9 and leaves vertex 12 out.
                for (std::uint64_t t = range.first; t + 2 < range.first + range.count + 0 && t + 2 < vs.size(); t += 3) {
                    const QVector4D c[3] = {projector.clip(vs[t].position), projector.clip(vs[t + 1].position),
                                            projector.clip(vs[t + 2].position)};
                    const bool allIn = Projector::inVolume(c[0]) && Projector::inVolume(c[1]) && Projector::inVolume(c[2]);
                    if (allIn) {
                        const QPointF a = projector.screen(c[0]);
                        const QPointF b = projector.screen(c[1]);
                        const QPointF d = projector.screen(c[2]);
                        e.enclosed = e.enclosed && region.triangleInside(a, b, d);
                        e.touched = e.touched || region.triangleTouches(a, b, d);
                        continue;
                    }
                    // A part outside the view rules out enclosure, so clipping is only worth doing
                    // while touched is still open.
                    e.enclosed = false;
                    if (e.touched)
                        continue;
                    const std::vector<QVector4D> clipped = clipPolygon({c[0], c[1], c[2]});
                    if (clipped.size() < 3)
                        continue;
                    bool ok = true;
                    std::vector<QPointF> s;
                    for (const QVector4D& v : clipped) {
                        ok = ok && v.w() > 1e-7f;
                        s.push_back(ok ? projector.screen(v) : QPointF());
                    }
                    if (!ok)
                        continue;
                    // The outline is tried first; the fan of triangles around s[0] then catches a
                    // region lying wholly within the clipped polygon.
                    for (std::size_t j = 0; j < s.size() && !e.touched; ++j)
                        e.touched = region.contains(s[j]) || region.segmentTouches(s[j], s[(j + 1) % s.size()]);
                    for (std::size_t j = 1; j + 1 < s.size() && !e.touched; ++j)
                        e.touched = region.triangleTouches(s[0], s[j], s[j + 1]);
                }
            }
        }

        // An object made only of points has no faces or edges to test, so its vertices stand in;
        // otherwise it could never become touched.
        if (k == 0 && !hasFaces && object.mesh.edgeRanges.empty() && object.topology) {
            Entry& e = entry(top, 0, 0);
            for (const Vec3& p : object.topology->vertexPoints) {
                const QVector4D c = projector.clip(p);
                const bool inside = Projector::inVolume(c) && region.contains(projector.screen(c));
                e.enclosed = e.enclosed && inside;
                e.touched = e.touched || inside;
            }
        }

        // Mode 0 tests edges whatever the type bits say, since they belong to the whole object. In
        // pure face mode, edges are offered only for objects that have no faces.
        if ((k == 0 || edgesBit) && !(k == 1 && !settings.subElements && hasFaces)) {
            const auto& lines = object.mesh.lineVertices;
            for (const MeshRange& range : object.mesh.edgeRanges) {
                if (range.index < 1)
                    continue;
                Entry& e = target(2, range.index);
                for (std::uint64_t v = range.first; v + 1 < range.first + range.count && v + 1 < lines.size(); v += 2) {
                    const QVector4D a = projector.clip(lines[v].position);
                    const QVector4D b = projector.clip(lines[v + 1].position);
                    if (Projector::inVolume(a) && Projector::inVolume(b)) {
                        const QPointF sa = projector.screen(a);
                        const QPointF sb = projector.screen(b);
                        e.enclosed = e.enclosed && region.segmentInside(sa, sb);
                        e.touched = e.touched || region.segmentTouches(sa, sb);
                        continue;
                    }
                    // As with faces, a segment leaving the view is not enclosed, but its visible
                    // piece may still touch.
                    e.enclosed = false;
                    const auto clipped = clipSegment(a, b);
                    if (clipped && clipped->first.w() > 1e-7f && clipped->second.w() > 1e-7f)
                        e.touched = e.touched || region.segmentTouches(projector.screen(clipped->first),
                                                                       projector.screen(clipped->second));
                }
            }
        }
    }

    std::vector<SelectionItem> result;
    for (const Entry& e : entries)
        if (e.touched && (crossing || e.enclosed))
            result.push_back(e.item);
    return result;
}

} // namespace ruvo
