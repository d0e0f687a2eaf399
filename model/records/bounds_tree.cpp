/*
 * Builds a binary tree of nested boxes by median splits and walks it to find the leaves that meet
 * a query box. The item array starts as the numbers 0 to n - 1 and is only reordered, so each node
 * owns one contiguous range of it, with the root at node 0. Plain box queries and the triangle
 * visitor share this builder and walk; the visitor maps items back to triangles and tests their
 * own boxes as well. The tree has to be built before it is queried, and without nodes it reports
 * nothing.
 */
#include "model/records/bounds_tree.h"

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace ruvo {

namespace {

// Each box's doubled centre per axis, worked out once for all the splits.
std::vector<double> doubledCentres(std::span<const Bounds> boxes)
{
    // Leaving out the halving does not change the order: a box from 1 to 3 stores 4 instead of 2.
    std::vector<double> out(3 * boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        out[3 * i] = boxes[i].min.x + boxes[i].max.x;
        out[3 * i + 1] = boxes[i].min.y + boxes[i].max.y;
        out[3 * i + 2] = boxes[i].min.z + boxes[i].max.z;
    }
    return out;
}

// Holds views and references only, so the caller's arrays must outlive the build. Builders on
// different threads share the items but each append to a node list of their own.
struct TreeBuilder {
    // Large trees build their upper right halves on threads of their own; the
    // nodes come out in the same order as a build on one thread.
    static constexpr int threadedLevels = 3;
    static constexpr std::int32_t threadedMinimum = 16384;

    std::span<const Bounds> boxes;
    std::span<const double> centres;
    std::vector<std::int32_t>& items;
    std::vector<BoundsTree::Node>& nodes;

    double centre(std::int32_t item, int axis) const
    {
        return centres[3 * static_cast<std::size_t>(item) + static_cast<std::size_t>(axis)];
    }

    // Appends the subtree over items[first, first + count) and returns the index of its top node.
    // The count must be at least 1, as the box starts from the first item.
    std::int32_t build(std::int32_t first, std::int32_t count, int level = 0)
    {
        Bounds box = boxes[static_cast<std::size_t>(items[static_cast<std::size_t>(first)])];
        for (std::int32_t i = first + 1; i < first + count; ++i) {
            const Bounds& b = boxes[static_cast<std::size_t>(items[static_cast<std::size_t>(i)])];
            box.min = {std::min(box.min.x, b.min.x), std::min(box.min.y, b.min.y), std::min(box.min.z, b.min.z)};
            box.max = {std::max(box.max.x, b.max.x), std::max(box.max.y, b.max.y), std::max(box.max.z, b.max.z)};
        }
        const auto index = static_cast<std::int32_t>(nodes.size());
        // Added before its children, which gives the pre-order; the -1 links stay in place for a
        // leaf.
        nodes.push_back(BoundsTree::Node{box, first, count, -1, -1});
        if (count <= BoundsTree::leafSize)
            return index;

        const double ex = box.max.x - box.min.x;
        const double ey = box.max.y - box.min.y;
        const double ez = box.max.z - box.min.z;
        // Splits along the longest side; ties go to x, then y.
        const int axis = (ex >= ey && ex >= ez) ? 0 : (ey >= ez ? 1 : 2);
        // Nine items split into 4 and 5. Counts above leafSize leave neither half empty.
        const std::int32_t half = count / 2;
        auto begin = items.begin() + first;
        // Only partitions around the median, which is all the split needs and costs less than a
        // full sort.
        std::nth_element(begin, begin + half, begin + count,
            [this, axis](std::int32_t a, std::int32_t b) { return centre(a, axis) < centre(b, axis); });

        std::int32_t left = 0;
        std::int32_t right = 0;
        if (level < threadedLevels && count >= threadedMinimum) {
            // The halves own disjoint ranges of the items.
            std::vector<BoundsTree::Node> rightNodes;
            // The worker fills its own list, because appending to the shared one from two threads
            // would be a data race.
            std::thread worker([&] {
                TreeBuilder{boxes, centres, items, rightNodes}.build(first + half, count - half, level + 1);
            });
            left = build(first, half, level + 1);
            worker.join();
            right = static_cast<std::int32_t>(nodes.size());
            for (BoundsTree::Node node : rightNodes) {
                // Links in the worker's list count from 0 and move by its offset: with 100 nodes
                // already stored, left 1 becomes 101. Leaves keep -1, and first needs no shift
                // because it points into the shared items.
                if (node.left >= 0) {
                    node.left += right;
                    node.right += right;
                }
                nodes.push_back(node);
            }
        } else {
            left = build(first, half, level + 1);
            right = build(first + half, count - half, level + 1);
        }
        // Set by index, as the pushes in between may have moved the nodes in memory.
        nodes[static_cast<std::size_t>(index)].left = left;
        nodes[static_cast<std::size_t>(index)].right = right;
        return index;
    }
};

void walk(const std::vector<BoundsTree::Node>& nodes, std::int32_t index, const Bounds& box,
    const std::function<void(const BoundsTree::Node&)>& leaf)
{
    while (true) {
        const BoundsTree::Node& node = nodes[static_cast<std::size_t>(index)];
        if (!node.box.intersects(box))
            return;
        if (node.left < 0) {
            leaf(node);
            return;
        }
        // Recurses into the left child only and loops on the right one, which saves stack.
        walk(nodes, node.left, box, leaf);
        index = node.right;
    }
}

} // namespace

void buildBoundsTree(std::span<const Bounds> boxes, std::vector<std::int32_t>& items,
    std::vector<BoundsTree::Node>& nodes)
{
    nodes.clear();
    items.resize(boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i)
        items[i] = static_cast<std::int32_t>(i);
    if (boxes.empty())
        return;
    // An estimate, not a limit: 100 boxes reserve 26 slots, while halving down to 6 or 7 items
    // makes 31 nodes.
    nodes.reserve(2 * (boxes.size() / BoundsTree::leafSize + 1));
    const std::vector<double> centres = doubledCentres(boxes);
    TreeBuilder{boxes, centres, items, nodes}.build(0, static_cast<std::int32_t>(boxes.size()));
}

void BoundsTree::build(std::span<const Bounds> boxes)
{
    buildBoundsTree(boxes, items, nodes);
}

void BoundsTree::query(const Bounds& box, const std::function<void(std::int32_t)>& callback) const
{
    if (nodes.empty())
        return;
    queryNode(0, box, callback);
}

void BoundsTree::queryNode(std::int32_t node, const Bounds& box, const std::function<void(std::int32_t)>& callback) const
{
    // Items are reported without a test of their own boxes.
    walk(nodes, node, box, [this, &callback](const Node& leaf) {
        for (std::int32_t i = leaf.first; i < leaf.first + leaf.count; ++i)
            callback(items[static_cast<std::size_t>(i)]);
    });
}

MeshTriangleTree makeMeshTriangleTree(PolygonMesh placedMesh)
{
    MeshTriangleTree picker;
    // The mesh is moved first, so everything below has to read picker.mesh and not the parameter.
    picker.mesh = std::move(placedMesh);
    std::vector<Bounds> boxes;
    boxes.reserve(picker.mesh.triangles.size());
    // Box i belongs to triangle i, so the numbers left in triangleOrder are triangle indices.
    for (const auto& t : picker.mesh.triangles)
        boxes.push_back(triangleBounds({picker.mesh.vertices[t[0]], picker.mesh.vertices[t[1]], picker.mesh.vertices[t[2]]}));
    buildBoundsTree(boxes, picker.triangleOrder, picker.nodes);
    return picker;
}

Vec3 displayTriangleNormal(const MeshTriangleTree* picker, std::int32_t triangle)
{
    if (!picker)
        return {};
    if (triangle < 0)
        throw std::out_of_range("triangle index");
    const auto& t = picker->mesh.triangles.at(static_cast<std::size_t>(triangle));
    const auto& v = picker->mesh.vertices;
    const Vec3 a = v.at(t[0]);
    const Vec3 n = cross(v.at(t[1]) - a, v.at(t[2]) - a);
    const double len = length(n);
    // The length of the cross product is twice the triangle's area; near zero, dividing by it
    // would give no usable direction.
    return len > 1e-12 ? n / len : Vec3{0.0, 0.0, 1.0};
}

void forEachDisplayTriangle(const MeshTriangleTree* picker, const Bounds& box,
    const std::function<void(const std::array<Vec3, 3>&)>& visitor)
{
    if (!picker || picker->nodes.empty())
        return;
    const auto& mesh = picker->mesh;
    walk(picker->nodes, 0, box, [&](const BoundsTree::Node& leaf) {
        for (std::int32_t i = leaf.first; i < leaf.first + leaf.count; ++i) {
            const auto& t = mesh.triangles[static_cast<std::size_t>(picker->triangleOrder[static_cast<std::size_t>(i)])];
            const std::array<Vec3, 3> corners{mesh.vertices[t[0]], mesh.vertices[t[1]], mesh.vertices[t[2]]};
            // A leaf's box covers up to eight triangles, so some of them may miss the query box.
            if (triangleBounds(corners).intersects(box))
                visitor(corners);
        }
    });
}

} // namespace ruvo
