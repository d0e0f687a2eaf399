/*
 * Builds a bounding volume hierarchy over a frame's triangles and finds where rays hit them.
 * buildCpuTraceScene runs the steps in a fixed order: prepare computes boxes and centres and
 * resets the lists, buildNode splits ranges recursively while permuting triangleOrder, the corners
 * and edges are copied in that final order, and collapse packs the binary nodes into four-wide
 * ones. Both ray queries go through traverse, which reads wideNodes, orderedTriangles and
 * triangleOrder without changing them. A raised cancel flag ends the build with an exception and
 * leaves the scene partly filled.
 */
#include "render/path_tracer/cpu_trace_scene.h"

#include <algorithm>
#include <xmmintrin.h>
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
            // An inverted infinite box is neutral for min and max, so the first vertex replaces
            // both ends. Vertices at x = 2, 5 and 3 give the box 2 to 5 and the centre 3.5.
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
    // This is a starting capacity, not a limit: buildNode may push more nodes and move the array.
    nodes.reserve(n / 2 + 1);
    return out;
}

namespace {

constexpr int kBins = 16;
// Ranges above this size are split even when the cost favours a leaf.
constexpr std::uint32_t kMaxLeaf = 8;

// Half the surface area is enough because the costs are only compared with one another. A box of 1
// by 2 by 3 gives 2 + 6 + 3 = 11.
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
    // Widens the box but leaves `count` to the caller, unlike the overload for bins, which adds
    // the counts too.
    void grow(const float* box) {
        for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], box[k]), hi[k] = std::max(hi[k], box[3 + k]);
    }
    void grow(const Bin& b) {
        for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], b.lo[k]), hi[k] = std::max(hi[k], b.hi[k]);
        count += b.count;
    }
};

}  // namespace

// Returns the index of the node made for triangleOrder[first, last) and reorders just that range,
// so sibling subtrees never disturb each other. An empty range still yields one leaf with first ==
// last, which collapse recognises.
std::uint32_t CpuTraceScene::buildNode(std::uint32_t first, std::uint32_t last, const std::vector<float>& boxes,
                                       const std::vector<float>& centres) {
    if (cancelled()) throwCancelled();
    const float inf = std::numeric_limits<float>::infinity();
    // `right` stays 0 until both subtrees exist. Zero can mean "leaf" because index 0 is the root,
    // which is nobody's right child.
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
    // The node is addressed by index from here on, since the push_back calls in the recursion may
    // reallocate the array and would leave a reference dangling.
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
        // With no spread there is nothing to separate and the scale would divide by zero. The
        // negated comparison also turns away NaN.
        if (!(extent > 0.0f) || !std::isfinite(extent)) continue;
        const float scale = float(kBins) / extent;
        Bin bins[kBins];
        for (Bin& b : bins) b.clear();
        for (std::uint32_t i = first; i < last; ++i) {
            const std::uint32_t t = triangleOrder[i];
            // The centre at the far end lands on kBins itself, hence the clamp. With cmin 0 and
            // extent 8 the scale is 2: centre 3 goes to bin 6, and centre 8 gives 16, clamped to
            // 15.
            const int b = std::min(kBins - 1, int((centres[t * 3 + axis] - cmin[axis]) * scale));
            bins[b].grow(boxes.data() + std::size_t(t) * 6);
            ++bins[b].count;
        }
        float rightArea[kBins];
        std::uint32_t rightCount[kBins];
        Bin acc;
        acc.clear();
        // Sweeping from the right first stores the box area and count of bins b to 15, so the left
        // sweep below can price a split in constant time. Entry 0 stays unset and is not read,
        // because that sweep starts at b + 1 = 1.
        for (int b = kBins - 1; b > 0; --b) {
            acc.grow(bins[b]);
            rightArea[b] = acc.count ? halfArea(acc.lo, acc.hi) : 0.0f;
            rightCount[b] = acc.count;
        }
        acc.clear();
        for (int b = 0; b < kBins - 1; ++b) {
            acc.grow(bins[b]);
            // A split with an empty side separates nothing, and the inverted box of an empty side
            // has no usable area.
            if (acc.count == 0 || rightCount[b + 1] == 0) continue;
            // Area stands for the chance that a ray enters a side, count for the tests it then
            // costs. Half areas 11 and 5 with 3 and 4 triangles cost 33 + 20 = 53.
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
        // The scale and the bin formula must match the binning loop exactly. A different rounding
        // could send triangles to the other side from where they were counted, even leaving one
        // side empty.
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
    // This also catches a range too large for a leaf that found no usable axis: `mid` is still 0
    // then, which is never above `first`.
    if (mid <= first || mid >= last) {
        // Centres that cannot be told apart: halve the range by position.
        mid = first + count / 2;
        const float ex = cmax[0] - cmin[0], ey = cmax[1] - cmin[1], ez = cmax[2] - cmin[2];
        const int axis = (ex >= ey && ex >= ez) ? 0 : (ey >= ez ? 1 : 2);
        // Puts the lower half along the widest axis before `mid`. Both sides are non-empty, so the
        // recursion ends even for identical centres: 9 triangles from position 20 split at 24 into
        // 4 and 5.
        std::nth_element(triangleOrder.begin() + first, triangleOrder.begin() + mid, triangleOrder.begin() + last,
                         [&](std::uint32_t a, std::uint32_t b) { return centres[a * 3 + axis] < centres[b * 3 + axis]; });
    }
    // The left subtree must be built first, because its root has to land at index + 1. The right
    // child's index is known only once the left subtree is complete.
    buildNode(first, mid, boxes, centres);
    const std::uint32_t right = buildNode(mid, last, boxes, centres);
    nodes[index].right = right;
    return index;
}

// Works through a list of pending nodes instead of recursing. A wide node's slot is reserved when
// its parent is written and filled when its job is taken, so the parent can store the index at
// once.
void CpuTraceScene::collapse() {
    wideNodes.clear();
    if (nodes.empty()) return;
    wideNodes.reserve(nodes.size() / 2 + 1);
    // A single leaf still gets a node above it, so traversal always starts at a wide node.
    struct Pending {
        std::uint32_t binary;
        std::uint32_t wide;
        std::uint32_t depth;
    };
    std::vector<Pending> work;
    wideNodes.emplace_back();
    work.push_back({0, 0, 0});
    wideDepth = 0;
    const auto area = [&](std::uint32_t n) { return halfArea(nodes[n].boundsMin, nodes[n].boundsMax); };
    while (!work.empty()) {
        const Pending job = work.back();
        work.pop_back();
        wideDepth = std::max(wideDepth, job.depth);
        // Open the largest inner child until four children stand side by side.
        std::uint32_t children[4];
        int count = 0;
        // Only the root can be a leaf here, since leaves further down are stored as ranges in
        // their parent and never become jobs.
        if (nodes[job.binary].right == 0) {
            children[count++] = job.binary;
        } else {
            children[count++] = job.binary + 1;
            children[count++] = nodes[job.binary].right;
        }
        // Opening a child replaces it by its own two, so the count rises by one a round. With
        // inner children A of area 10 and B of area 4, A is opened first, leaving A's left, B and
        // A's right. The loop ends at four children or when just leaves remain.
        while (count < 4) {
            int open = -1;
            float largest = -1.0f;
            for (int c = 0; c < count; ++c)
                if (nodes[children[c]].right != 0 && area(children[c]) > largest) {
                    largest = area(children[c]);
                    open = c;
                }
            if (open < 0) break;
            const std::uint32_t n = children[open];
            children[open] = n + 1;
            children[count++] = nodes[n].right;
        }
        CpuWideNode wide{};
        for (int c = 0; c < 4; ++c) {
            if (c >= count) {
                for (int k = 0; k < 3; ++k) wide.boundsMin[k][c] = wide.boundsMax[k][c] = 1e30f;
                wide.child[c] = -1;
                wide.count[c] = 0;
                continue;
            }
            const CpuBvhNode& n = nodes[children[c]];
            for (int k = 0; k < 3; ++k) {
                wide.boundsMin[k][c] = n.boundsMin[k];
                wide.boundsMax[k][c] = n.boundsMax[k];
            }
            if (n.right == 0 && n.last == n.first) {
                wide.child[c] = -1; // the leaf of an empty scene
                wide.count[c] = 0;
            } else if (n.right == 0) {
                // A leaf may start at position 0, so it is the non-zero count that tells it from a
                // node index.
                wide.child[c] = std::int32_t(n.first);
                wide.count[c] = n.last - n.first;
            } else {
                wide.child[c] = std::int32_t(wideNodes.size());
                wide.count[c] = 0;
                wideNodes.emplace_back();
                work.push_back({children[c], std::uint32_t(wide.child[c]), job.depth + 1});
            }
        }
        // Written by index at the end, because emplace_back above may have moved the array.
        wideNodes[job.wide] = wide;
    }
}

// With AnyHit the search stops at the first triangle in range, which need not be the closest. A
// miss returns `hit` false with the distance still at maxDistance.
template <bool AnyHit>
CpuHit CpuTraceScene::traverse(const float o[3], const float d[3], float maxDistance) const {
    CpuHit hit;
    hit.distance = maxDistance;
    if (wideNodes.empty()) return hit;
    // An axis the ray does not move along is a containment test, not a slab.
    __m128 origin[3], inverse[3];
    bool slab[3];
    for (int k = 0; k < 3; ++k) {
        slab[k] = d[k] != 0.0f;  // NaN counts as not zero
        origin[k] = _mm_set1_ps(o[k]);
        // The 0 is a filler that the box test skips. A real reciprocal would be infinite, and an
        // origin lying on a box plane would then give 0 times infinity, which is NaN.
        inverse[k] = _mm_set1_ps(slab[k] ? 1.0f / d[k] : 0.0f);
    }
    const bool allSlabs = slab[0] && slab[1] && slab[2];
    const __m128 zero = _mm_setzero_ps();
    float best = maxDistance;
    const CpuLeafTriangle* triangles = orderedTriangles.data();
    // Children waiting with the distance at which the ray enters them.
    struct Entry {
        std::int32_t child;
        std::uint32_t count;
        float near;
    };
    Entry local[256];
    Entry* stack = local;
    // Only a hierarchy deeper than any real scene's needs the heap.
    std::vector<Entry> deep;
    // Taking a node frees one slot and adds at most four, a net three per level. Depth 84 needs 3
    // * 84 + 4 = 256 entries and just fits, while depth 85 needs 259 and goes to the heap.
    if (3 * std::size_t(wideDepth) + 4 > std::size(local)) {
        deep.resize(3 * std::size_t(wideDepth) + 4);
        stack = deep.data();
    }
    int top = 0;
    stack[top++] = {0, 0, 0.0f};
    while (top > 0) {
        const Entry e = stack[--top];
        // `best` may have shrunk since this entry was pushed, so the whole subtree can be dropped.
        if (e.near > best) continue;
        if (e.count != 0) {
            for (std::uint32_t i = std::uint32_t(e.child), end = i + e.count; i < end; ++i) {
                const CpuLeafTriangle& t = triangles[i];
                float p[3], s[3], q[3];
                cross(d, t.e2, p);
                const float det = dot(t.e1, p);
                // A determinant near zero means the ray runs along the triangle's plane or the
                // triangle has no area, and the negated test rejects NaN too. Taking the absolute
                // value lets both faces be hit.
                if (!(std::fabs(det) >= 1e-10f)) continue;
                sub(o, t.a, s);
                // For a = (0,0,0), e1 = (1,0,0), e2 = (0,1,0), a ray from (0.25,0.25,1) along
                // (0,0,-1) has p = (1,0,0) and det = 1. That gives b1 = 0.25, b2 = 0.25 and
                // distance 1.
                const float b1 = dot(s, p) / det;
                if (b1 < 0.0f || b1 > 1.0f) continue;
                cross(s, t.e1, q);
                const float b2 = dot(d, q) / det;
                if (b2 < 0.0f || b1 + b2 > 1.0f) continue;
                const float dist = dot(t.e2, q) / det;
                if (dist > 0.0f && dist < best) {
                    // `i` is a position in leaf order, so triangleOrder translates it back to the
                    // scene's own triangle number.
                    hit = CpuHit{triangleOrder[i], dist, b1, b2, true};
                    best = dist;
                    if constexpr (AnyHit) return hit;
                }
            }
            continue;
        }
        const CpuWideNode& node = wideNodes[std::size_t(e.child)];
        // Starting from 0 and `best` makes boxes behind the origin or beyond the closest hit so
        // far fail the final near <= far test.
        __m128 near = zero, far = _mm_set1_ps(best);
        __m128 inside = _mm_cmpeq_ps(zero, zero);
        for (int k = 0; k < 3; ++k) {
            const __m128 lo = _mm_load_ps(node.boundsMin[k]), hi = _mm_load_ps(node.boundsMax[k]);
            if (allSlabs || slab[k]) {
                const __m128 t1 = _mm_mul_ps(_mm_sub_ps(lo, origin[k]), inverse[k]);
                const __m128 t2 = _mm_mul_ps(_mm_sub_ps(hi, origin[k]), inverse[k]);
                // Min and max put the two crossings in order whatever the ray's sign. From origin
                // 6 along -1, the box 2 to 4 gives t1 = 4 and t2 = 2, so it is entered at 2 and
                // left at 4.
                near = _mm_max_ps(near, _mm_min_ps(t1, t2));
                far = _mm_min_ps(far, _mm_max_ps(t1, t2));
            } else {
                inside = _mm_and_ps(inside, _mm_and_ps(_mm_cmple_ps(lo, origin[k]), _mm_cmple_ps(origin[k], hi)));
            }
        }
        int mask = _mm_movemask_ps(_mm_and_ps(_mm_cmple_ps(near, far), inside));
        if (mask == 0) continue;
        alignas(16) float nears[4];
        _mm_store_ps(nears, near);
        // Sorted into the stack as they come, farthest lowest, so the nearest is taken next.
        const int base = top;
        while (mask) {
            const int c = __builtin_ctz(unsigned(mask));
            mask &= mask - 1;
            if (node.child[c] < 0) continue;
            const Entry candidate{node.child[c], node.count[c], nears[c]};
            int j = top++;
            // Insertion sort over this node's children only; entries below `base` belong to
            // earlier nodes and stay put. Distances 5, 2 and 7 end up as 7, 5, 2 with 2 on top.
            while (j > base && stack[j - 1].near < candidate.near) {
                stack[j] = stack[j - 1];
                --j;
            }
            stack[j] = candidate;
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

// Keeps plain pointers to the frame, its scene and the cancel flag, so these must outlive the
// trace scene. The frame must hold a scene, as prepare reads it unchecked.
void buildCpuTraceScene(CpuTraceScene& traceScene, const DxrFrame& frame, const std::atomic<bool>& cancel) {
    traceScene.frame = &frame;
    traceScene.constants = &frame.constants;
    traceScene.scene = frame.scene.get();
    traceScene.cancel = &cancel;
    traceScene.rayMaxDistance = frame.constants.traceDistance;
    CpuBuildBoxes build = traceScene.prepare();
    traceScene.buildNode(0, std::uint32_t(traceScene.triangleOrder.size()), build.boxes, build.centres);
    const std::vector<float>& positions = traceScene.scene->positions;
    traceScene.orderedTriangles.resize(traceScene.triangleOrder.size());
    // This copy has to wait for buildNode, which permutes triangleOrder until its last split. A
    // scene triangle is nine consecutive floats, three per corner.
    for (std::size_t i = 0; i < traceScene.triangleOrder.size(); ++i) {
        const float* v = positions.data() + std::size_t(traceScene.triangleOrder[i]) * 9;
        CpuLeafTriangle& t = traceScene.orderedTriangles[i];
        std::copy_n(v, 3, t.a);
        sub(v + 3, v, t.e1);
        sub(v + 6, v, t.e2);
    }
    traceScene.collapse();
}

}  // namespace varno::render
