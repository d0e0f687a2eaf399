// links: varno_path_tracer embree
// Closest-hit throughput of the processor path tracer's hierarchy against its
// floor, Embree's rtcIntersect1, on the same rays into the same 200-box
// kitchen, one thread each. The goal is at least half of Embree's rate.
#include "render/path_tracer/cpu_trace_scene.h"
#include "tests/render/path_tracer/embree_reference.h"
#include "tests/render/path_tracer/trace_scenes.h"

#include <benchmark/benchmark.h>

namespace {

using namespace varno::render;

struct Fixture {
    std::shared_ptr<DxrScene> scene = test::kitchenScene();
    std::vector<test::TestRay> rays;
    DxrFrame frame;
    std::atomic<bool> cancel{false};
    CpuTraceScene trace;
    test::EmbreeScene embree{*scene};

    Fixture() {
        const float lo[3] = {10.0f, 10.0f, 10.0f}, hi[3] = {5990.0f, 3990.0f, 2790.0f};
        rays = test::randomRays(1 << 16, lo, hi, 3);
        frame.scene = scene;
        frame.constants.traceDistance = 1e9f;
        buildCpuTraceScene(trace, frame, cancel);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_HierarchyClosestHit(benchmark::State& state) {
    Fixture& f = fixture();
    std::size_t i = 0;
    for (auto _ : state) {
        const test::TestRay& r = f.rays[i++ & (f.rays.size() - 1)];
        benchmark::DoNotOptimize(f.trace.intersectClosest(r.origin, r.direction, 1e9f));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HierarchyClosestHit);

void BM_EmbreeClosestHit(benchmark::State& state) {
    Fixture& f = fixture();
    std::size_t i = 0;
    for (auto _ : state) {
        const test::TestRay& r = f.rays[i++ & (f.rays.size() - 1)];
        benchmark::DoNotOptimize(f.embree.intersect(r, 1e9f));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EmbreeClosestHit);

}  // namespace

BENCHMARK_MAIN();
