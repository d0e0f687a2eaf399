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
    if (last - first <= 8) {
        nodes[index].first = first;
        nodes[index].last = last;
        return index;
    }
    const std::uint32_t mid = first + (last - first) / 2;
    const float ex = cmax[0] - cmin[0], ey = cmax[1] - cmin[1], ez = cmax[2] - cmin[2];
    const int axis = (ex >= ey && ex >= ez) ? 0 : (ey >= ez ? 1 : 2);
    std::nth_element(triangleOrder.begin() + first, triangleOrder.begin() + mid, triangleOrder.begin() + last,
                     [&](std::uint32_t a, std::uint32_t b) { return centres[a * 3 + axis] < centres[b * 3 + axis]; });
    buildNode(first, mid, boxes, centres);
    const std::uint32_t right = buildNode(mid, last, boxes, centres);
    nodes[index].right = right;
    return index;
}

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
    float best = maxDistance;
    const float* positions = scene->positions.data();
    std::uint32_t stack[64];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const CpuBvhNode& node = nodes[stack[--top]];
        float near = 0.0f, far = best;
        bool rejected = false;
        for (int k = 0; k < 3 && !rejected; ++k) {
            if (slab[k]) {
                const float t1 = (node.boundsMin[k] - o[k]) * inv[k];
                const float t2 = (node.boundsMax[k] - o[k]) * inv[k];
                near = std::max(near, std::min(t1, t2));
                far = std::min(far, std::max(t1, t2));
                rejected = near > far;
            } else {
                rejected = o[k] < node.boundsMin[k] || o[k] > node.boundsMax[k];
            }
        }
        if (rejected) continue;
        if (node.right != 0) {
            stack[top++] = node.right;
            stack[top++] = std::uint32_t(&node - nodes.data()) + 1;
            continue;
        }
        for (std::uint32_t i = node.first; i < node.last; ++i) {
            const std::uint32_t t = triangleOrder[i];
            const float* a = positions + std::size_t(t) * 9;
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
                hit = CpuHit{t, dist, b1, b2, true};
                best = dist;
                if constexpr (AnyHit) return hit;
            }
        }
    }
    return hit;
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
}

}  // namespace varno::render
