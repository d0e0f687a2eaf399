/*
 * Builds and searches a tree of boxes stored in two flat arrays. buildNode reorders items in
 * place, so each node owns one contiguous range of it and its children take the two parts of that
 * range. query descends from node 0, drops a subtree once its box misses the query box, and hands
 * item numbers to the callback. The tree keeps copies rather than the input span, so it must be
 * built again when the boxes change.
 */
#include "render/walk/walk_bounds_index.h"

#include <algorithm>
#include <numeric>

namespace ruvo {

namespace {

// Returns twice the centre, which sorts the same way as the centre itself.
double centre(const Bounds& b, int axis)
{
    return axis == 0 ? b.min.x + b.max.x : axis == 1 ? b.min.y + b.max.y : b.min.z + b.max.z;
}

} // namespace

void WalkBoundsIndex::build(std::span<const Bounds> boxes)
{
    nodes.clear();
    items.resize(boxes.size());
    std::iota(items.begin(), items.end(), 0);
    if (!boxes.empty())
        buildNode(boxes, 0, static_cast<std::int32_t>(boxes.size()));
}

std::int32_t WalkBoundsIndex::buildNode(std::span<const Bounds> boxes, std::int32_t first, std::int32_t count)
{
    Bounds box = boxes[static_cast<std::size_t>(items[static_cast<std::size_t>(first)])];
    for (std::int32_t i = first + 1; i < first + count; ++i)
        box.unite(boxes[static_cast<std::size_t>(items[static_cast<std::size_t>(i)])]);
    const auto index = static_cast<std::int32_t>(nodes.size());
    // Pushed before the children, so the root lands at index 0, where query starts.
    nodes.push_back({box, first, count, -1, -1});
    if (count <= leafSize)
        return index;

    const Vec3 extent = box.max - box.min;
    const int axis = extent.x >= extent.y && extent.x >= extent.z ? 0 : extent.y >= extent.z ? 1 : 2;
    const std::int32_t half = count / 2;
    const auto begin = items.begin() + first;
    // Only the halves need separating, not a full sort: 9 items split into 4 and 5.
    std::nth_element(begin, begin + half, begin + count, [&](std::int32_t a, std::int32_t b) {
        return centre(boxes[static_cast<std::size_t>(a)], axis) < centre(boxes[static_cast<std::size_t>(b)], axis);
    });
    const std::int32_t lower = buildNode(boxes, first, half);
    const std::int32_t upper = buildNode(boxes, first + half, count - half);
    // Indexed afresh because the recursive calls may have reallocated nodes.
    nodes[static_cast<std::size_t>(index)].lower = lower;
    nodes[static_cast<std::size_t>(index)].upper = upper;
    return index;
}

void WalkBoundsIndex::query(const Bounds& box, const std::function<void(std::int32_t)>& callback) const
{
    if (!nodes.empty())
        queryNode(0, box, callback);
}

void WalkBoundsIndex::queryNode(std::int32_t index, const Bounds& box,
                                const std::function<void(std::int32_t)>& callback) const
{
    const Node& node = nodes[static_cast<std::size_t>(index)];
    if (!node.box.intersects(box))
        return;
    if (node.lower < 0) {
        for (std::int32_t i = node.first; i < node.first + node.count; ++i)
            callback(items[static_cast<std::size_t>(i)]);
        return;
    }
    queryNode(node.lower, box, callback);
    queryNode(node.upper, box, callback);
}

} // namespace ruvo
