/*
 * Builds a binary tree of boxes in one flat array and walks it with an explicit stack to find the
 * nearest triangle. The constructor computes a box and a centre per triangle, then build
 * recursively reorders order_, so that a leaf is a range of that list while the positions stay
 * where they are. A left child directly follows its parent and only the right child's index is
 * stored; build sets up this layout and intersectClosest depends on it.
 */
#pragma once

// The plain hierarchy over the same triangles: halves split at the median
// centre along the widest axis, leaves of up to eight, one box per node and
// a fixed stack. The tracer's own hierarchy must give exactly its hits, and
// the benchmark measures the tracer's against it.

#include "render/path_tracer/path_records.h"
#include "render/path_tracer/cpu_trace_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace varno::render::test {

class MedianSplitHierarchy {
public:
    // Only a reference to the positions is kept, so the scene must outlive the hierarchy and its
    // positions must not change. An empty scene gives a single leaf with an empty range, and
    // queries on it miss.
    explicit MedianSplitHierarchy(const DxrScene& scene) : positions_(scene.positions) {
        const std::size_t n = scene.triangleCount();
        const float inf = std::numeric_limits<float>::infinity();
        std::vector<float> boxes(n * 6), centres(n * 3);
        for (std::size_t i = 0; i < n; ++i) {
            const float* v = positions_.data() + i * 9;
            for (int k = 0; k < 3; ++k) {
                float lo = inf, hi = -inf;
                for (int j = 0; j < 3; ++j) lo = std::min(lo, v[j * 3 + k]), hi = std::max(hi, v[j * 3 + k]);
                boxes[i * 6 + k] = lo;
                boxes[i * 6 + 3 + k] = hi;
                centres[i * 3 + k] = (lo + hi) * 0.5f;
            }
        }
        order_.resize(n);
        for (std::size_t i = 0; i < n; ++i) order_[i] = std::uint32_t(i);
        // Only ranges of nine or more are split, so a leaf below the root has at least four
        // triangles. That bounds the tree to n / 2 - 1 nodes once it splits, and the reserve
        // suffices.
        nodes_.reserve(n / 2 + 1);
        build(0, std::uint32_t(n), boxes, centres);
    }

    CpuHit intersectClosest(const float o[3], const float d[3], float maxDistance) const {
        CpuHit hit;
        hit.distance = maxDistance;
        float inv[3];
        bool slab[3];
        for (int k = 0; k < 3; ++k) {
            // A ray parallel to a slab has no finite inverse there, so that axis is decided by
            // whether the origin lies between the two planes, borders included.
            slab[k] = d[k] != 0.0f;
            inv[k] = slab[k] ? 1.0f / d[k] : 0.0f;
        }
        float best = maxDistance;
        // Each level leaves at most one right child waiting, and halving a 32-bit count down to
        // eight takes at most 29 levels, so 64 entries are enough.
        std::uint32_t stack[64];
        int top = 0;
        stack[top++] = 0;
        while (top > 0) {
            const Node& node = nodes_[stack[--top]];
            // Starting far at the best distance so far skips boxes that begin beyond the closest
            // hit.
            float near = 0.0f, far = best;
            bool inside = true;
            for (int k = 0; k < 3 && inside; ++k) {
                if (slab[k]) {
                    const float t1 = (node.lo[k] - o[k]) * inv[k];
                    const float t2 = (node.hi[k] - o[k]) * inv[k];
                    near = std::max(near, std::min(t1, t2));
                    far = std::min(far, std::max(t1, t2));
                    // Equality counts as inside. A triangle flat in z at 100, seen from z = 0
                    // along +z, gives near = far = 100 and must not be dropped.
                    inside = !(near > far);
                } else {
                    inside = !(o[k] < node.lo[k] || o[k] > node.hi[k]);
                }
            }
            if (!inside) continue;
            // Node 0 is the root and can't be a right child, so zero marks a leaf.
            if (node.right != 0) {
                stack[top++] = node.right;
                stack[top++] = std::uint32_t(&node - nodes_.data()) + 1;
                continue;
            }
            for (std::uint32_t i = node.first; i < node.last; ++i) {
                const std::uint32_t t = order_[i];
                const float* a = positions_.data() + std::size_t(t) * 9;
                float e1[3], e2[3], p[3], s[3], q[3];
                for (int k = 0; k < 3; ++k) e1[k] = a[3 + k] - a[k], e2[k] = a[6 + k] - a[k], s[k] = o[k] - a[k];
                cross(d, e2, p);
                const float det = dot(e1, p);
                // A determinant near zero means a ray parallel to the triangle's plane or a
                // triangle without area. Taking the absolute value lets both faces be hit.
                if (std::fabs(det) < 1e-10f) continue;
                const float b1 = dot(s, p) / det;
                if (b1 < 0.0f || b1 > 1.0f) continue;
                cross(s, e1, q);
                const float b2 = dot(d, q) / det;
                if (b2 < 0.0f || b1 + b2 > 1.0f) continue;
                const float dist = dot(e2, q) / det;
                // Strict comparisons leave out a surface at the origin itself and one at exactly
                // maxDistance; between equal distances the first one tested stays.
                if (dist > 0.0f && dist < best) {
                    hit = CpuHit{t, dist, b1, b2, true};
                    best = dist;
                }
            }
        }
        return hit;
    }

    std::size_t nodeCount() const { return nodes_.size(); }

private:
    struct Node {
        float lo[3];
        float hi[3];
        std::uint32_t first = 0, last = 0, right = 0;
    };

    static void cross(const float* a, const float* b, float* r) {
        r[0] = a[1] * b[2] - a[2] * b[1];
        r[1] = a[2] * b[0] - a[0] * b[2];
        r[2] = a[0] * b[1] - a[1] * b[0];
    }
    static float dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

    // Appends the subtree for order_[first, last) and returns its root's index. Boxes and centres
    // are looked up by triangle number, so reordering doesn't disturb them.
    std::uint32_t build(std::uint32_t first, std::uint32_t last, const std::vector<float>& boxes,
                        const std::vector<float>& centres) {
        const float inf = std::numeric_limits<float>::infinity();
        Node node{{inf, inf, inf}, {-inf, -inf, -inf}};
        float cmin[3] = {inf, inf, inf}, cmax[3] = {-inf, -inf, -inf};
        for (std::uint32_t i = first; i < last; ++i) {
            const std::uint32_t t = order_[i];
            for (int k = 0; k < 3; ++k) {
                node.lo[k] = std::min(node.lo[k], boxes[t * 6 + k]);
                node.hi[k] = std::max(node.hi[k], boxes[t * 6 + 3 + k]);
                cmin[k] = std::min(cmin[k], centres[t * 3 + k]);
                cmax[k] = std::max(cmax[k], centres[t * 3 + k]);
            }
        }
        const std::uint32_t index = std::uint32_t(nodes_.size());
        nodes_.push_back(node);
        if (last - first <= 8) {
            nodes_[index].first = first;
            nodes_[index].last = last;
            return index;
        }
        const std::uint32_t mid = first + (last - first) / 2;
        const float ex = cmax[0] - cmin[0], ey = cmax[1] - cmin[1], ez = cmax[2] - cmin[2];
        const int axis = (ex >= ey && ex >= ez) ? 0 : (ey >= ez ? 1 : 2);
        // Only the partition around mid is needed, not a full sort. As the split goes by count,
        // the recursion ends even when all centres coincide.
        std::nth_element(order_.begin() + first, order_.begin() + mid, order_.begin() + last,
                         [&](std::uint32_t a, std::uint32_t b) { return centres[a * 3 + axis] < centres[b * 3 + axis]; });
        build(first, mid, boxes, centres);
        // The left subtree has taken the indices from index + 1 on, so this is never zero. With 20
        // triangles the root's right child is node 4, after the left child 1 and its leaves 2 and
        // 3.
        nodes_[index].right = build(mid, last, boxes, centres);
        return index;
    }

    const std::vector<float>& positions_;
    std::vector<std::uint32_t> order_;
    std::vector<Node> nodes_;
};

}  // namespace varno::render::test
