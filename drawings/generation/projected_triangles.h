#pragma once

#include <QPolygonF>
#include <QRectF>
#include <QString>

#include <cstddef>
#include <vector>

namespace ruvo {

struct DrawingDocument;

// A projected point: drawing coordinates and the depth towards the viewer.
struct ProjectedPoint {
    double x = 0.0;
    double y = 0.0;
    double depth = 0.0;
};

// One triangle of a tessellated projection with the plane of its depth:
// depth = a * x + b * y + c.
struct ProjectedTriangle {
    QPolygonF outline;
    QRectF bounds;
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    int paintGroup = 0;
};

// The triangles of one source drawn in one colour (empty: not painted), and
// the visible pieces of them the painted-face step finds.
struct PaintGroup {
    QString sourceId;
    QString layer;
    QString color;
    std::vector<QPolygonF> pieces;
};

// A bounding-box tree over triangle indices; nodes are stored parent first,
// then the left subtree, then the right one.
struct TriangleBoxTree {
    struct Node {
        QRectF bounds;
        int left = -1;
        int right = -1;
        int item = -1;
    };
    std::vector<int> items;
    std::vector<Node> nodes;
};

// Appends the triangle, or nothing when it is seen edge-on.
void addProjectedTriangle(std::vector<ProjectedTriangle>& triangles, const ProjectedPoint& p0,
                          const ProjectedPoint& p1, const ProjectedPoint& p2, int paintGroup);

// Builds the subtree over items[first, last); returns its node, -1 when empty.
int buildBoxTree(TriangleBoxTree& tree, const std::vector<ProjectedTriangle>& triangles, int first, int last);
// The whole tree over every triangle.
TriangleBoxTree buildBoxTree(const std::vector<ProjectedTriangle>& triangles);

// Calls visit(index) for every triangle whose bounds overlap the rectangle
// with positive area, right children first; visit returns false to stop.
template <class Visit>
void queryBoxTree(const TriangleBoxTree& tree, const QRectF& area, std::vector<int>& stack, Visit&& visit)
{
    stack.clear();
    if (!tree.nodes.empty())
        stack.push_back(0);
    while (!stack.empty()) {
        const TriangleBoxTree::Node& node = tree.nodes[std::size_t(stack.back())];
        stack.pop_back();
        if (!node.bounds.intersects(area))
            continue;
        if (node.item >= 0) {
            if (!visit(node.item))
                return;
            continue;
        }
        stack.push_back(node.left);
        stack.push_back(node.right);
    }
}

// Twice the signed area of a polygon, positive counter-clockwise.
double shoelaceSum(const QPolygonF& polygon);

// Cuts every painted triangle by the triangles in front of it and appends the
// visible pieces of each paint group as one SOLID hatch; in paint mode warns
// when any hatch was added since `hatchesAtStart`.
void paintedFaceHatches(const std::vector<ProjectedTriangle>& triangles, std::vector<PaintGroup>& groups,
                        const TriangleBoxTree& tree, DrawingDocument& drawing, bool paintMode,
                        std::size_t hatchesAtStart);

} // namespace ruvo
