/*
 * Projects a topology's vertex points and edge bounds to screen rectangles and finds those near a
 * cursor through two binary trees. SnapIndex::build makes one rectangle per point and per edge,
 * and ScreenRectTree::build splits them at the median down to single items. A query then descends
 * only into nodes whose rectangle meets the cursor's square. Items are positions in the rectangle
 * list, hence also in the topology's own lists.
 */
#include "viewport/display/snap_index.h"

#include "model/records/performance_log.h"
#include "model/records/scoped_timer.h"
#include "viewport/display/display_object.h"

#include <BRepAdaptor_Curve.hxx>
#include <gp_Circ.hxx>
#include <gp_Elips.hxx>

#include <algorithm>
#include <numeric>

namespace ruvo {

namespace {

// A point's small screen box, with the w it was divided by, from which the edge loop tells whether
// the point lies in front of the eye.
struct Projected {
    QRectF rect;
    float w = 1.0f;
};

Projected projectPoint(const QMatrix4x4& m, const Vec3& p, std::int32_t width, std::int32_t height)
{
    const float* d = m.constData(); // column-major
    const float x = static_cast<float>(p.x);
    const float y = static_cast<float>(p.y);
    const float z = static_cast<float>(p.z);
    const float cx = d[0] * x + d[4] * y + d[8] * z + d[12];
    const float cy = d[1] * x + d[5] * y + d[9] * z + d[13];
    const float w = d[3] * x + d[7] * y + d[11] * z + d[15];
    const float px = (cx / w + 1.0f) * 0.5f * static_cast<float>(width);
    // Clip y points up and pixel y down, hence the subtraction: in a view 600 high, cy / w = 1
    // gives 0 and -1 gives 600.
    const float py = (1.0f - cy / w) * 0.5f * static_cast<float>(height);
    // The box has a small real size because QRectF treats an empty rectangle as meeting nothing
    // and drops a null one from a union.
    return {QRectF(px - 0.01, py - 0.01, 0.02, 0.02), w};
}

// Builds the subtree for order[begin, end) and returns its node's position, or -1 for an empty
// range. Only `order` is rearranged; `rects` stays as it is, so items keep their meaning.
std::int32_t buildRange(std::vector<ScreenRectNode>& nodes, std::vector<std::int32_t>& order,
                        const std::vector<QRectF>& rects, std::size_t begin, std::size_t end)
{
    if (begin >= end)
        return -1;
    QRectF box = rects[static_cast<std::size_t>(order[begin])];
    for (std::size_t i = begin + 1; i < end; ++i)
        box = box.united(rects[static_cast<std::size_t>(order[i])]);
    // Pushed before its children, which puts the root at node 0, where itemsMeeting starts.
    nodes.push_back({box, -1, -1, -1});
    const auto n = static_cast<std::int32_t>(nodes.size() - 1);
    if (end - begin == 1) {
        nodes[static_cast<std::size_t>(n)].item = order[begin];
        return n;
    }
    // At least two items remain here, so neither half is empty: five split into two and three.
    // This keeps the depth logarithmic even when all centres coincide.
    const std::size_t m = (begin + end) / 2;
    const bool wide = box.width() > box.height();
    // Splitting across the longer side keeps the boxes compact. Only the median has to be in
    // place, so a full sort is not needed.
    std::nth_element(order.begin() + static_cast<std::ptrdiff_t>(begin), order.begin() + static_cast<std::ptrdiff_t>(m),
                     order.begin() + static_cast<std::ptrdiff_t>(end), [&](std::int32_t a, std::int32_t b) {
                         const QPointF ca = rects[static_cast<std::size_t>(a)].center();
                         const QPointF cb = rects[static_cast<std::size_t>(b)].center();
                         return wide ? ca.x() < cb.x() : ca.y() < cb.y();
                     });
    const std::int32_t left = buildRange(nodes, order, rects, begin, m);
    const std::int32_t right = buildRange(nodes, order, rects, m, end);
    nodes[static_cast<std::size_t>(n)].left = left;
    nodes[static_cast<std::size_t>(n)].right = right;
    return n;
}

} // namespace

bool sameMatrix(const QMatrix4x4& a, const QMatrix4x4& b)
{
    const float* x = a.constData();
    const float* y = b.constData();
    for (int i = 0; i < 16; ++i) {
        // Entries 0.0 and -0.0 count as equal. A NaN entry makes SnapIndex::build run again at
        // each call.
        if (!(x[i] == y[i]))
            return false;
    }
    return true;
}

void ScreenRectTree::build(const std::vector<QRectF>& rects)
{
    nodes.clear();
    std::vector<std::int32_t> order(rects.size());
    std::iota(order.begin(), order.end(), 0);
    // A tree with n leaves has n - 1 inner nodes, so 5 rectangles need 9. Zero is handled apart
    // because 2 * 0 - 1 would wrap around to a huge unsigned size.
    nodes.reserve(rects.empty() ? 0 : 2 * rects.size() - 1);
    buildRange(nodes, order, rects, 0, rects.size());
}

std::vector<std::int32_t> ScreenRectTree::itemsMeeting(const QRectF& square) const
{
    std::vector<std::int32_t> items;
    if (nodes.empty())
        return items;
    std::vector<std::int32_t> stack{0};
    while (!stack.empty()) {
        const ScreenRectNode& node = nodes[static_cast<std::size_t>(stack.back())];
        stack.pop_back();
        if (!node.rect.intersects(square))
            continue;
        if (node.item >= 0) {
            items.push_back(node.item);
            continue;
        }
        if (node.left >= 0)
            stack.push_back(node.left);
        if (node.right >= 0)
            stack.push_back(node.right);
    }
    // The walk meets items in tree order, which changes with the view; sorting makes the result
    // independent of it.
    std::sort(items.begin(), items.end());
    return items;
}

void SnapIndex::build(const DisplayTopology& topology, const QMatrix4x4& matrix, const QSize& size)
{
    // Only the view is compared, not the topology: an index already built for this view keeps its
    // trees even if another topology is passed. The initial size of -1 by -1 lets the first real
    // view through.
    if (size == viewportSize && sameMatrix(matrix, viewProjection))
        return;
    ScopedTimer timer("snap_spatial_index");
    viewProjection = matrix;
    viewportSize = size;
    const std::int32_t width = size.width();
    const std::int32_t height = size.height();

    std::vector<QRectF> rects;
    rects.reserve(topology.vertexPoints.size());
    for (const Vec3& p : topology.vertexPoints)
        rects.push_back(projectPoint(matrix, p, width, height).rect);
    pointTree.build(rects);

    rects.clear();
    rects.reserve(topology.displayEdges.size());
    for (const DisplayEdge& edge : topology.displayEdges) {
        const Bounds& b = edge.bounds;
        QRectF rect;
        bool behind = false;
        // With all eight corners in front of the eye, their united rectangle encloses the
        // projection of everything inside the bounds.
        for (int corner = 0; corner < 8; ++corner) {
            const Vec3 p{corner < 4 ? b.min.x : b.max.x, (corner & 2) ? b.max.y : b.min.y,
                         (corner & 1) ? b.max.z : b.min.z};
            const Projected pr = projectPoint(matrix, p, width, height);
            if (pr.w <= 1e-8f)
                behind = true;
            rect = corner == 0 ? pr.rect : rect.united(pr.rect);
        }
        // The centre of a circle or ellipse can lie well outside the bounds of a short arc, so it
        // is added to let a cursor near the centre find the edge.
        if (!behind && !edge.edge.IsNull() && (edge.curveType == 1 || edge.curveType == 2)) {
            BRepAdaptor_Curve curve(edge.edge);
            const gp_Pnt c = edge.curveType == 1 ? curve.Circle().Location() : curve.Ellipse().Location();
            rect = rect.united(projectPoint(matrix, {c.X(), c.Y(), c.Z()}, width, height).rect);
        }
        // Dividing by a w near zero or negative gives no usable rectangle, so the edge gets one
        // large enough to meet any ordinary cursor square and stays a candidate.
        if (behind)
            rect = QRectF(-1e12, -1e12, 2e12, 2e12);
        // Pushed for each edge, null ones too, since a gap would shift the item numbers of the
        // edges after it.
        rects.push_back(rect);
    }
    edgeTree.build(rects);

    PerformanceLog& log = PerformanceLog::instance();
    if (log.isEnabled()) {
        log.add(QStringLiteral("snap_index_points"), static_cast<double>(topology.vertexPoints.size()));
        log.add(QStringLiteral("snap_index_edges"), static_cast<double>(topology.displayEdges.size()));
    }
}

std::vector<std::int32_t> SnapIndex::query(const ScreenRectTree& tree, const QPointF& centre, double radius)
{
    // A radius of 0 gives a square without area, which meets nothing.
    return tree.itemsMeeting(QRectF(centre.x() - radius, centre.y() - radius, 2.0 * radius, 2.0 * radius));
}

} // namespace ruvo
