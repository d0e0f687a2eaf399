#pragma once

#include <QMatrix4x4>
#include <QPointF>
#include <QRectF>
#include <QSize>

#include <cstdint>
#include <vector>

namespace ruvo {

struct DisplayTopology;

struct ScreenRectNode {
    QRectF rect; // union of the rectangles below
    std::int32_t left = -1;
    std::int32_t right = -1;
    std::int32_t item = -1; // leaf only
};

// Balanced tree of screen rectangles, one rectangle per leaf; node 0 is the root.
struct ScreenRectTree {
    std::vector<ScreenRectNode> nodes;

    void build(const std::vector<QRectF>& rects);
    bool empty() const { return nodes.empty(); }

    // Items whose rectangles overlap `square` with a positive area, ascending.
    std::vector<std::int32_t> itemsMeeting(const QRectF& square) const;
};

// Screen-space trees over a topology's vertex points and display edges for one view.
struct SnapIndex {
    ScreenRectTree pointTree;
    ScreenRectTree edgeTree;
    QMatrix4x4 viewProjection;
    QSize viewportSize{-1, -1}; // pixels

    // Rebuilds the trees of `topology` unless the view equals the stored one.
    void build(const DisplayTopology& topology, const QMatrix4x4& viewProjection, const QSize& viewportSize);

    static std::vector<std::int32_t> query(const ScreenRectTree& tree, const QPointF& centre, double radius);
};

// The sixteen entries compared exactly as floats; a NaN never matches.
bool sameMatrix(const QMatrix4x4& a, const QMatrix4x4& b);

} // namespace ruvo
