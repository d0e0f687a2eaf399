#pragma once

#include "model/records/vec3.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace ruvo {

// A box tree over a list of boxes (items are list positions): leaves of at most
// eight items, larger ranges split at their middle along their box's longest
// extent. The query reports candidates; callers test the items they receive.
class WalkBoundsIndex {
public:
    static constexpr std::int32_t leafSize = 8;

    WalkBoundsIndex() = default;
    explicit WalkBoundsIndex(std::span<const Bounds> boxes) { build(boxes); }

    void build(std::span<const Bounds> boxes);
    // Visits nodes whose box overlaps `box` (closed), lower child first, and
    // reports every item of each visited leaf in its stored order.
    void query(const Bounds& box, const std::function<void(std::int32_t)>& callback) const;

private:
    struct Node {
        Bounds box;
        std::int32_t first = 0;
        std::int32_t count = 0;
        std::int32_t lower = -1;
        std::int32_t upper = -1;
    };

    std::int32_t buildNode(std::span<const Bounds> boxes, std::int32_t first, std::int32_t count);
    void queryNode(std::int32_t node, const Bounds& box, const std::function<void(std::int32_t)>& callback) const;

    std::vector<Node> nodes;
    std::vector<std::int32_t> items;
};

} // namespace ruvo
