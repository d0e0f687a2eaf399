#pragma once

#include "model/records/bounds_tree.h"

#include <cstdint>
#include <vector>

namespace ruvo {

// Leaves of the index whose box meets `box`, in the index's own pre-order
// (left before right), without the indirection of a callback object.
template <class Visit>
void forEachLeafItem(const BoundsTree& index, const Bounds& box, std::vector<std::int32_t>& stack, Visit&& visit)
{
    if (index.nodes.empty())
        return;
    stack.clear();
    stack.push_back(0);
    while (!stack.empty()) {
        const BoundsTree::Node& node = index.nodes[static_cast<std::size_t>(stack.back())];
        stack.pop_back();
        if (!node.box.intersects(box))
            continue;
        if (node.left < 0) {
            for (std::int32_t i = node.first; i < node.first + node.count; ++i)
                visit(index.items[static_cast<std::size_t>(i)]);
            continue;
        }
        stack.push_back(node.right);
        stack.push_back(node.left);
    }
}

} // namespace ruvo
