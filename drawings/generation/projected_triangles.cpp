/*
 * Works out which parts of painted triangles stay visible in a projection and writes them as
 * hatches, one for each paint group with something left. Triangles are first collected with the
 * plane of their depth, then a box tree is built over them, and paintedFaceHatches cuts each
 * painted triangle by those the tree finds in front of it. A greater depth is nearer to the
 * viewer. The tree holds indices into the triangle vector, so that vector must not change between
 * building the tree and using it.
 */
#include "drawings/generation/projected_triangles.h"

#include "model/records/drawing_document.h"

#include <algorithm>
#include <cmath>

namespace ruvo {
namespace {

// Positive when q lies to the left of the line from `from` to `to`: for (0,0) to (1,0) and q =
// (0,1) it is 1.
double cross(const QPointF& from, const QPointF& to, const QPointF& q)
{
    return (to.x() - from.x()) * (q.y() - from.y()) - (to.y() - from.y()) * (q.x() - from.x());
}

// Sutherland-Hodgman against one side: keeps the points whose value, times
// `sign`, is not negative and adds the crossing where the value changes sign.
template <class Value>
QPolygonF clipPolygon(const QPolygonF& polygon, Value&& value, double sign)
{
    QPolygonF out;
    const qsizetype n = polygon.size();
    if (n == 0)
        return out;
    std::vector<double> v(static_cast<std::size_t>(n));
    for (qsizetype i = 0; i < n; ++i)
        v[std::size_t(i)] = value(polygon[i]) * sign;
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype j = (i + 1) % n;
        const double vi = v[std::size_t(i)];
        const double vj = v[std::size_t(j)];
        if (vi >= 0.0)
            out.append(polygon[i]);
        // Both signs are strict because a corner exactly on the line is already kept above and
        // would otherwise appear twice. Values 3 and -1 put the crossing at 3/4 of the way to the
        // next corner.
        if ((vi > 0.0 && vj < 0.0) || (vi < 0.0 && vj > 0.0))
            out.append(polygon[i] + (vi / (vi - vj)) * (polygon[j] - polygon[i]));
    }
    return out;
}

// With sign 1 this keeps the left of the line, which is the inside of a counter-clockwise
// occluder; with -1 it keeps the outside.
QPolygonF sideClip(const QPolygonF& polygon, const QPointF& from, const QPointF& to, double sign)
{
    return clipPolygon(polygon, [&](const QPointF& q) { return cross(from, to, q); }, sign);
}

// The part of `piece` outside the convex counter-clockwise occluder, as
// pieces; the piece itself when the two do not really overlap.
void cutByOccluder(const QPolygonF& piece, const QPolygonF& occluder, std::vector<QPolygonF>& out)
{
    // The overlap is computed first only to decide whether to cut. A piece that merely touches the
    // occluder would otherwise be split along its extended edges for nothing.
    const qsizetype m = occluder.size();
    QPolygonF inside = piece;
    for (qsizetype k = 0; k < m; ++k) {
        if (inside.size() < 3)
            break;
        inside = sideClip(inside, occluder[k], occluder[(k + 1) % m], 1.0);
    }
    if (inside.size() < 3 || std::abs(0.5 * shoelaceSum(inside)) < 1e-8) {
        out.push_back(piece);
        return;
    }
    // Each edge splits off what lies outside it and passes the remainder on, so the pieces never
    // overlap and the last remainder is the hidden part. A 4 x 4 square around a centred 2 x 2
    // occluder gives strips of 4, 3, 3 and 2, which is 16 - 4 = 12.
    QPolygonF rest = piece;
    for (qsizetype k = 0; k < m && rest.size() > 2; ++k) {
        const QPolygonF outside = sideClip(rest, occluder[k], occluder[(k + 1) % m], -1.0);
        if (outside.size() > 2 && std::abs(0.5 * shoelaceSum(outside)) > 1e-8)
            out.push_back(outside);
        rest = sideClip(rest, occluder[k], occluder[(k + 1) % m], 1.0);
    }
}

// The part of H's outline that lies in front of T (empty when none).
QPolygonF occluderOf(const ProjectedTriangle& h, int hIndex, const ProjectedTriangle& t, int tIndex)
{
    // How far H is in front of T at a point. It is linear, so its extremes over the outline lie at
    // the corners.
    auto nearer = [&](const QPointF& p) { return (h.a - t.a) * p.x() + (h.b - t.b) * p.y() + (h.c - t.c); };
    double dmax = -INFINITY;
    double dmin = INFINITY;
    for (const QPointF& p : h.outline) {
        dmax = std::max(dmax, nearer(p));
        dmin = std::min(dmin, nearer(p));
    }
    // Without a tie rule, two coplanar triangles would each cut the other and their shared area
    // would vanish.
    if (std::max(std::abs(dmax), std::abs(dmin)) < 1e-7)
        return hIndex < tIndex ? h.outline : QPolygonF(); // the earlier of two coplanar ones keeps the area
    // H is nowhere in front, as with a neighbour that only shares an edge and falls away behind.
    if (dmax <= 1e-7)
        return {};
    if (dmin >= 0.0)
        return h.outline;
    // The two planes cross within H's outline, so only the part on the near side of T's plane
    // hides anything.
    return clipPolygon(h.outline, nearer, 1.0);
}

// Merges neighbouring points within 1e-7, the last and first included. The result is empty when
// fewer than three points remain or twice the area is at most 1e-6.
std::vector<QPointF> hatchLoop(const QPolygonF& piece)
{
    std::vector<QPointF> loop;
    auto close = [](const QPointF& a, const QPointF& b) { return std::hypot(a.x() - b.x(), a.y() - b.y()) <= 1e-7; };
    for (const QPointF& p : piece)
        if (loop.empty() || !close(p, loop.back()))
            loop.push_back(p);
    if (loop.size() > 1 && close(loop.back(), loop.front()))
        loop.pop_back();
    if (loop.size() <= 2 || std::abs(shoelaceSum(QPolygonF(loop.begin(), loop.end()))) <= 1e-6)
        return {};
    return loop;
}

} // namespace

void addProjectedTriangle(std::vector<ProjectedTriangle>& triangles, const ProjectedPoint& p0,
                          const ProjectedPoint& p1, const ProjectedPoint& p2, int paintGroup)
{
    // Twice the signed area in the view. It divides the plane coefficients below, so a triangle
    // without area has no usable depth plane.
    const double d = (p2.y - p0.y) * (p1.x - p0.x) - (p1.y - p0.y) * (p2.x - p0.x);
    if (std::abs(d) < 1e-9)
        return; // seen edge-on
    ProjectedTriangle t;
    // Solves for the plane through the three points. Depths 1, 3 and 1 at (0,0), (2,0) and (0,2)
    // give d = 4, a = 1, b = 0 and c = 1, so depth = x + 1.
    t.a = ((p2.y - p0.y) * (p1.depth - p0.depth) - (p2.depth - p0.depth) * (p1.y - p0.y)) / d;
    t.b = ((p1.x - p0.x) * (p2.depth - p0.depth) - (p2.x - p0.x) * (p1.depth - p0.depth)) / d;
    t.c = p0.depth - t.a * p0.x - t.b * p0.y;
    t.outline = QPolygonF{QPointF(p0.x, p0.y), QPointF(p1.x, p1.y), QPointF(p2.x, p2.y)};
    t.bounds = t.outline.boundingRect();
    t.paintGroup = paintGroup;
    triangles.push_back(std::move(t));
}

int buildBoxTree(TriangleBoxTree& tree, const std::vector<ProjectedTriangle>& triangles, int first, int last)
{
    if (first >= last)
        return -1;
    // Nodes are reached by index, because the recursive calls append to the vector and may move
    // its contents.
    const int index = int(tree.nodes.size());
    QRectF bounds = triangles[std::size_t(tree.items[std::size_t(first)])].bounds;
    for (int i = first + 1; i < last; ++i)
        bounds = bounds.united(triangles[std::size_t(tree.items[std::size_t(i)])].bounds);
    tree.nodes.push_back({bounds, -1, -1, -1});
    if (last - first == 1) {
        tree.nodes[std::size_t(index)].item = tree.items[std::size_t(first)];
        return index;
    }
    const bool alongX = bounds.width() > bounds.height();
    // With at least two items, mid lies strictly between first and last. Both halves are then
    // non-empty and no inner node gets a child of -1, which queryBoxTree would use as an index.
    const int mid = (first + last) / 2;
    auto centre = [&](int item) {
        const QRectF& b = triangles[std::size_t(item)].bounds;
        return alongX ? b.center().x() : b.center().y();
    };
    // Only a split around the median is needed, not a full sort. It reorders the items, so a leaf
    // stores the triangle index and not its position.
    std::nth_element(tree.items.begin() + first, tree.items.begin() + mid, tree.items.begin() + last,
                     [&](int l, int r) { return centre(l) < centre(r); });
    const int left = buildBoxTree(tree, triangles, first, mid);
    const int right = buildBoxTree(tree, triangles, mid, last);
    tree.nodes[std::size_t(index)].left = left;
    tree.nodes[std::size_t(index)].right = right;
    return index;
}

TriangleBoxTree buildBoxTree(const std::vector<ProjectedTriangle>& triangles)
{
    TriangleBoxTree tree;
    tree.items.resize(triangles.size());
    for (std::size_t i = 0; i < triangles.size(); ++i)
        tree.items[i] = int(i);
    // A tree with n leaves has 2n - 1 nodes, for example 5 for 3 triangles.
    tree.nodes.reserve(2 * triangles.size());
    buildBoxTree(tree, triangles, 0, int(triangles.size()));
    return tree;
}

double shoelaceSum(const QPolygonF& q)
{
    double sum = 0.0;
    // Sums a fan of triangles from the first corner; a unit square gives 1 + 1 = 2. Fewer than
    // three corners give 0.
    for (qsizetype i = 1; i + 1 < q.size(); ++i)
        sum += (q[i].x() - q[0].x()) * (q[i + 1].y() - q[0].y()) - (q[i].y() - q[0].y()) * (q[i + 1].x() - q[0].x());
    return sum;
}

void paintedFaceHatches(const std::vector<ProjectedTriangle>& triangles, std::vector<PaintGroup>& groups,
                        const TriangleBoxTree& tree, DrawingDocument& drawing, bool paintMode,
                        std::size_t hatchesAtStart)
{
    std::vector<int> stack;
    std::vector<QPolygonF> next;
    for (std::size_t ti = 0; ti < triangles.size(); ++ti) {
        const ProjectedTriangle& t = triangles[ti];
        // Unpainted triangles are not cut themselves but still hide others, since the query below
        // covers the whole tree.
        if (groups[std::size_t(t.paintGroup)].color.isEmpty())
            continue;
        std::vector<QPolygonF> pieces{t.outline};
        queryBoxTree(tree, t.bounds, stack, [&](int hi) {
            if (std::size_t(hi) == ti)
                return true;
            QPolygonF occluder = occluderOf(triangles[std::size_t(hi)], hi, t, int(ti));
            if (occluder.size() < 3)
                return true;
            // Triangles keep the winding they were added with, while cutByOccluder needs its
            // occluder counter-clockwise.
            if (0.5 * shoelaceSum(occluder) < 0.0)
                std::reverse(occluder.begin(), occluder.end());
            const QRectF occluderBounds = occluder.boundingRect();
            next.clear();
            for (const QPolygonF& piece : pieces) {
                if (!piece.boundingRect().intersects(occluderBounds))
                    next.push_back(piece);
                else
                    cutByOccluder(piece, occluder, next);
            }
            pieces.swap(next);
            // Once nothing is left of the triangle, returning false ends the query early.
            return !pieces.empty();
        });
        auto& kept = groups[std::size_t(t.paintGroup)].pieces;
        kept.insert(kept.end(), pieces.begin(), pieces.end());
    }

    for (const PaintGroup& group : groups) {
        if (group.pieces.empty())
            continue;
        DrawingHatch hatch;
        hatch.source = group.sourceId;
        hatch.layer = group.layer;
        hatch.color = group.color;
        for (const QPolygonF& piece : group.pieces)
            if (std::vector<QPointF> loop = hatchLoop(piece); !loop.empty())
                hatch.boundaries.append(std::move(loop));
        if (!hatch.boundaries.isEmpty())
            drawing.hatches.push_back(std::move(hatch));
    }
    // Comparing with the starting count keeps hatches that were there before from causing the
    // warning.
    if (paintMode && drawing.hatches.size() > hatchesAtStart)
        drawing.warnings.append(QStringLiteral(
            "已上色的面以可編輯 SOLID HATCH 輸出；預設顯示底色不出圖。曲面填色邊界容差 0.05 mm，外輪廓仍使用精確 CAD 曲線。"));
}

} // namespace ruvo
