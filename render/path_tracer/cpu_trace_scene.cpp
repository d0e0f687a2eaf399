#include "render/path_tracer/cpu_trace_scene.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace varno::render {

namespace {

[[noreturn]] void throwCancelled() { throw std::runtime_error(kPathTracingCancelled); }

inline void sub(const float* a, const float* b, float* r) {
    r[0] = a[0] - b[0];
    r[1] = a[1] - b[1];
    r[2] = a[2] - b[2];
}
inline void cross(const float* a, const float* b, float* r) {
    r[0] = a[1] * b[2] - a[2] * b[1];
    r[1] = a[2] * b[0] - a[0] * b[2];
    r[2] = a[0] * b[1] - a[1] * b[0];
}
inline float dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

CpuBuildBoxes CpuTraceScene::prepare() {
    const std::size_t n = scene->triangleCount();
    const float inf = std::numeric_limits<float>::infinity();
    CpuBuildBoxes out;
    out.boxes.resize(n * 6);
    out.centres.resize(n * 3);
    for (std::size_t i = 0; i < n; ++i) {
        if (i % 4096 == 0 && cancelled()) throwCancelled();
        const float* v = scene->positions.data() + i * 9;
        float* box = out.boxes.data() + i * 6;
        for (int k = 0; k < 3; ++k) {
            box[k] = inf;
            box[3 + k] = -inf;
            for (int j = 0; j < 3; ++j) {
                box[k] = std::min(box[k], v[j * 3 + k]);
                box[3 + k] = std::max(box[3 + k], v[j * 3 + k]);
            }
            out.centres[i * 3 + k] = (box[k] + box[3 + k]) * 0.5f;
        }
    }
    triangleOrder.resize(n);
    for (std::size_t i = 0; i < n; ++i) triangleOrder[i] = std::uint32_t(i);
    nodes.clear();
    nodes.reserve(n / 2 + 1);
    return out;
}

namespace {

constexpr int kBins = 16;
constexpr std::uint32_t kMaxLeaf = 8;

float halfArea(const float* lo, const float* hi) {
    const float x = hi[0] - lo[0], y = hi[1] - lo[1], z = hi[2] - lo[2];
    return x * y + y * z + z * x;
}

struct Bin {
    float lo[3];
    float hi[3];
    std::uint32_t count = 0;
    void clear() {
        const float inf = std::numeric_limits<float>::infinity();
        for (int k = 0; k < 3; ++k) lo[k] = inf, hi[k] = -inf;
        count = 0;
    }
    void grow(const float* box) {
        for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], box[k]), hi[k] = std::max(hi[k], box[3 + k]);
    }
    void grow(const Bin& b) {
        for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], b.lo[k]), hi[k] = std::max(hi[k], b.hi[k]);
        count += b.count;
    }
};

}  // namespace

std::uint32_t CpuTraceScene::buildNode(std::uint32_t first, std::uint32_t last, const std::vector<float>& boxes,
                                       const std::vector<float>& centres) {
    if (cancelled()) throwCancelled();
    const float inf = std::numeric_limits<float>::infinity();
    CpuBvhNode node{{inf, inf, inf}, {-inf, -inf, -inf}, 0, 0, 0};
    float cmin[3] = {inf, inf, inf};
    float cmax[3] = {-inf, -inf, -inf};
    for (std::uint32_t i = first; i < last; ++i) {
        const std::uint32_t t = triangleOrder[i];
        for (int k = 0; k < 3; ++k) {
            node.boundsMin[k] = std::min(node.boundsMin[k], boxes[t * 6 + k]);
            node.boundsMax[k] = std::max(node.boundsMax[k], boxes[t * 6 + 3 + k]);
            cmin[k] = std::min(cmin[k], centres[t * 3 + k]);
            cmax[k] = std::max(cmax[k], centres[t * 3 + k]);
        }
    }
    const std::uint32_t index = std::uint32_t(nodes.size());
    nodes.push_back(node);
    const std::uint32_t count = last - first;
    const auto makeLeaf = [&] {
        nodes[index].first = first;
        nodes[index].last = last;
        return index;
    };
    if (count <= 2) return makeLeaf();

    // Binned surface area heuristic over the three axes of the centres' box.
    int bestAxis = -1, bestSplit = 0;
    float bestCost = std::numeric_limits<float>::infinity();
    for (int axis = 0; axis < 3; ++axis) {
        const float extent = cmax[axis] - cmin[axis];
        if (!(extent > 0.0f) || !std::isfinite(extent)) continue;
        const float scale = float(kBins) / extent;
        Bin bins[kBins];
        for (Bin& b : bins) b.clear();
        for (std::uint32_t i = first; i < last; ++i) {
            const std::uint32_t t = triangleOrder[i];
            const int b = std::min(kBins - 1, int((centres[t * 3 + axis] - cmin[axis]) * scale));
            bins[b].grow(boxes.data() + std::size_t(t) * 6);
            ++bins[b].count;
        }
        float rightArea[kBins];
        std::uint32_t rightCount[kBins];
        Bin acc;
        acc.clear();
        for (int b = kBins - 1; b > 0; --b) {
            acc.grow(bins[b]);
            rightArea[b] = acc.count ? halfArea(acc.lo, acc.hi) : 0.0f;
            rightCount[b] = acc.count;
        }
        acc.clear();
        for (int b = 0; b < kBins - 1; ++b) {
            acc.grow(bins[b]);
            if (acc.count == 0 || rightCount[b + 1] == 0) continue;
            const float cost = halfArea(acc.lo, acc.hi) * float(acc.count) + rightArea[b + 1] * float(rightCount[b + 1]);
            if (cost < bestCost) {
                bestCost = cost;
                bestAxis = axis;
                bestSplit = b + 1;
            }
        }
    }
    const float leafCost = halfArea(node.boundsMin, node.boundsMax) * float(count);
    std::uint32_t mid = 0;
    if (bestAxis >= 0 && (bestCost < leafCost || count > kMaxLeaf)) {
        const int axis = bestAxis;
        const float scale = float(kBins) / (cmax[axis] - cmin[axis]);
        const auto split = std::partition(triangleOrder.begin() + first, triangleOrder.begin() + last,
                                          [&](std::uint32_t t) {
                                              return std::min(kBins - 1, int((centres[t * 3 + axis] - cmin[axis]) * scale)) <
                                                     bestSplit;
                                          });
        mid = std::uint32_t(split - triangleOrder.begin());
    } else if (count <= kMaxLeaf) {
        return makeLeaf();
    }
    if (mid <= first || mid >= last) {
        // Centres that cannot be told apart: halve the range by position.
        mid = first + count / 2;
        const float ex = cmax[0] - cmin[0], ey = cmax[1] - cmin[1], ez = cmax[2] - cmin[2];
        const int axis = (ex >= ey && ex >= ez) ? 0 : (ey >= ez ? 1 : 2);
        std::nth_element(triangleOrder.begin() + first, triangleOrder.begin() + mid, triangleOrder.begin() + last,
                         [&](std::uint32_t a, std::uint32_t b) { return centres[a * 3 + axis] < centres[b * 3 + axis]; });
    }
    buildNode(first, mid, boxes, centres);
    const std::uint32_t right = buildNode(mid, last, boxes, centres);
    nodes[index].right = right;
    return index;
}

namespace {

// Entry distance of the ray into a node's box within (0, far), or infinity.
inline float entry(const CpuBvhNode& node, const float* o, const float* inv, const bool* slab, float far) {
    float near = 0.0f;
    for (int k = 0; k < 3; ++k) {
        if (slab[k]) {
            const float t1 = (node.boundsMin[k] - o[k]) * inv[k];
            const float t2 = (node.boundsMax[k] - o[k]) * inv[k];
            near = std::max(near, std::min(t1, t2));
            far = std::min(far, std::max(t1, t2));
            if (near > far) return std::numeric_limits<float>::infinity();
        } else if (o[k] < node.boundsMin[k] || o[k] > node.boundsMax[k]) {
            return std::numeric_limits<float>::infinity();
        }
    }
    return near;
}

}  // namespace

template <bool AnyHit>
CpuHit CpuTraceScene::traverse(const float o[3], const float d[3], float maxDistance) const {
    CpuHit hit;
    hit.distance = maxDistance;
    if (nodes.empty()) return hit;
    float inv[3];
    bool slab[3];
    for (int k = 0; k < 3; ++k) {
        slab[k] = d[k] != 0.0f;  // NaN counts as not zero
        inv[k] = slab[k] ? 1.0f / d[k] : 0.0f;
    }
    const float inf = std::numeric_limits<float>::infinity();
    float best = maxDistance;
    const float* positions = orderedPositions.data();
    // Nodes waiting with the distance at which the ray enters them.
    std::uint32_t stack[64];
    float stackNear[64];
    int top = 0;
    if (entry(nodes[0], o, inv, slab, best) == inf) return hit;
    std::uint32_t current = 0;
    for (;;) {
        const CpuBvhNode& node = nodes[current];
        if (node.right != 0) {
            const std::uint32_t left = current + 1;
            const float nl = entry(nodes[left], o, inv, slab, best);
            const float nr = entry(nodes[node.right], o, inv, slab, best);
            if (nl != inf || nr != inf) {
                // The nearer child first; the other waits.
                const bool leftFirst = nl <= nr;
                const std::uint32_t nearChild = leftFirst ? left : node.right;
                const float farNear = leftFirst ? nr : nl;
                if (farNear != inf) {
                    stack[top] = leftFirst ? node.right : left;
                    stackNear[top++] = farNear;
                }
                current = nearChild;
                continue;
            }
        } else {
            for (std::uint32_t i = node.first; i < node.last; ++i) {
                const float* a = positions + std::size_t(i) * 9;
                float e1[3], e2[3], p[3], s[3], q[3];
                sub(a + 3, a, e1);
                sub(a + 6, a, e2);
                cross(d, e2, p);
                const float det = dot(e1, p);
                if (!(std::fabs(det) >= 1e-10f)) continue;
                sub(o, a, s);
                const float b1 = dot(s, p) / det;
                if (b1 < 0.0f || b1 > 1.0f) continue;
                cross(s, e1, q);
                const float b2 = dot(d, q) / det;
                if (b2 < 0.0f || b1 + b2 > 1.0f) continue;
                const float dist = dot(e2, q) / det;
                if (dist > 0.0f && dist < best) {
                    hit = CpuHit{triangleOrder[i], dist, b1, b2, true};
                    best = dist;
                    if constexpr (AnyHit) return hit;
                }
            }
        }
        // The next waiting node the ray can still reach before the best hit.
        for (;;) {
            if (top == 0) return hit;
            --top;
            if (stackNear[top] <= best) break;
        }
        current = stack[top];
    }
}

CpuHit CpuTraceScene::intersectClosest(const float origin[3], const float direction[3], float maxDistance) const {
    return traverse<false>(origin, direction, maxDistance);
}

bool CpuTraceScene::intersectAny(const float origin[3], const float direction[3], float maxDistance) const {
    return traverse<true>(origin, direction, maxDistance).hit;
}

void buildCpuTraceScene(CpuTraceScene& traceScene, const DxrFrame& frame, const std::atomic<bool>& cancel) {
    traceScene.frame = &frame;
    traceScene.constants = &frame.constants;
    traceScene.scene = frame.scene.get();
    traceScene.cancel = &cancel;
    traceScene.rayMaxDistance = frame.constants.traceDistance;
    CpuBuildBoxes build = traceScene.prepare();
    traceScene.buildNode(0, std::uint32_t(traceScene.triangleOrder.size()), build.boxes, build.centres);
    const std::vector<float>& positions = traceScene.scene->positions;
    traceScene.orderedPositions.resize(positions.size());
    for (std::size_t i = 0; i < traceScene.triangleOrder.size(); ++i)
        std::copy_n(positions.data() + std::size_t(traceScene.triangleOrder[i]) * 9, 9,
                    traceScene.orderedPositions.data() + i * 9);
}

}  // namespace varno::render
