#pragma once

#include "render/path_tracer/path_records.h"
#include "render/path_tracer/lights_and_sky.h"
#include "render/path_tracer/surface_evaluation.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace varno::render {

// One node of the hierarchy, stored in pre-order: the left child follows its
// parent directly, `right` names the right child, and `right` == 0 marks a
// leaf over triangleOrder[first, last).
struct CpuBvhNode {
    float boundsMin[3];
    float boundsMax[3];
    std::uint32_t first;
    std::uint32_t last;
    std::uint32_t right;
};

// Four children of a node side by side, so one pass of four-lane arithmetic
// tests the ray against all their boxes. A child with `count` > 0 is a leaf
// over orderedTriangles[child, child + count); with `count` == 0 it is the
// node `child`, or an empty slot when `child` < 0 (its box lies far away).
struct alignas(16) CpuWideNode {
    float boundsMin[3][4];
    float boundsMax[3][4];
    std::int32_t child[4];
    std::uint32_t count[4];
};

// A triangle as the hit test reads it: the first corner and both edges from it.
struct CpuLeafTriangle {
    float a[3];
    float e1[3];
    float e2[3];
};

struct CpuHit {
    std::uint32_t triangle = 0;
    float distance = 0.0f;
    float b1 = 0.0f;  // barycentric weight of vertex 1
    float b2 = 0.0f;  // barycentric weight of vertex 2
    bool hit = false;
};

// Per-triangle boxes and centres, alive only while the hierarchy is built.
struct CpuBuildBoxes {
    std::vector<float> boxes;    // min xyz, max xyz per triangle
    std::vector<float> centres;  // xyz per triangle
};

// The per-image tracing scene: a hierarchy split by the surface area
// heuristic over the frame's triangles, read-only once built and shared by
// every worker.
struct CpuTraceScene {
    const DxrFrame* frame = nullptr;
    const DxrFrameConstants* constants = nullptr;
    std::vector<CpuBvhNode> nodes;
    std::vector<std::uint32_t> triangleOrder;
    // The corner and edges of triangleOrder[i] at i, so a leaf reads one run of memory.
    std::vector<CpuLeafTriangle> orderedTriangles;
    // The hierarchy above collapsed to four children per node; traversal runs on this.
    std::vector<CpuWideNode> wideNodes;
    // Levels of wideNodes below the root; a traversal keeps at most three
    // waiting children per level.
    std::uint32_t wideDepth = 0;
    const DxrScene* scene = nullptr;
    const std::atomic<bool>* cancel = nullptr;
    float rayMaxDistance = 0.0f;

    // Boxes and centres of every triangle, with a cancel check every 4096.
    // Throws std::runtime_error "Path tracing cancelled".
    CpuBuildBoxes prepare();
    std::uint32_t buildNode(std::uint32_t first, std::uint32_t last, const std::vector<float>& boxes,
                            const std::vector<float>& centres);
    // Builds wideNodes from the finished binary hierarchy.
    void collapse();

    // Closest hit with distance in (0, maxDistance); the direction is unit length.
    CpuHit intersectClosest(const float origin[3], const float direction[3], float maxDistance) const;
    // Whether any triangle lies in (0, maxDistance) along the ray.
    bool intersectAny(const float origin[3], const float direction[3], float maxDistance) const;

    // Material values, texture colours and normals of a hit; `useMaps` adds
    // the roughness, normal and height maps, `useRelief` the procedural
    // micro-relief of materials without maps.
    CpuSurface evaluateSurface(const CpuHit& hit, Vec3 rayDirection, bool useMaps, bool useRelief) const;

    // Towards the sun, uniform over its cone; draws two numbers only when the
    // cone is open.
    Vec3 sampleSunDirection(std::uint32_t& state) const;
    // One local light by reservoir sampling over those in range of `point`,
    // aimed at from `shadowOrigin`, optionally at a point of its disk and
    // through its shadow ray.
    LocalLightSample sampleLocalLight(Vec3 point, Vec3 shadowOrigin, std::uint32_t& state, bool diskSampling,
                                      bool castShadow) const;
    // What passes along a shadow ray: 1 through nothing, tinted by glass, 0
    // at the first opaque blocker or the eighth glass surface.
    Vec3 transmittance(Vec3 origin, Vec3 direction, float maxDistance) const;
    // The panorama or the procedural sky seen by a ray leaving the scene.
    Vec3 environmentRadiance(Vec3 direction) const;
    // What a camera ray that misses shows: the panorama or the background.
    Vec3 cameraMissRadiance(Vec3 direction) const;

private:
    template <bool AnyHit>
    CpuHit traverse(const float origin[3], const float direction[3], float maxDistance) const;
    bool cancelled() const { return cancel && cancel->load(std::memory_order_relaxed); }
};

// Builds the tracing scene of a validated frame: boxes, order and hierarchy.
// Throws "Path tracing cancelled" when the flag is raised meanwhile.
void buildCpuTraceScene(CpuTraceScene& traceScene, const DxrFrame& frame, const std::atomic<bool>& cancel);

}  // namespace varno::render
