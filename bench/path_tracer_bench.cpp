// links: varno_path_tracer embree
// Closest-hit throughput of the processor path tracer's hierarchy against its
// floor, Embree's rtcIntersect1, on the same rays into the same 200-box
// kitchen, one thread each. The goal is at least half of Embree's rate.
// The plain hierarchy of median splits with leaves of eight gives the same
// hits; its queries and its build are measured beside the tracer's.
// Then one image of the kitchen traced on one worker and on all of them, and
// the goal's own 640 x 360 image at 16 samples on one core and on all cores;
// the goal is a speed-up of at least 0.8 x the cores.
#include "render/path_tracer/cpu_trace_scene.h"
#include "render/path_tracer/path_driver.h"
#include "tests/render/path_tracer/embree_reference.h"
#include "tests/render/path_tracer/median_split_reference.h"
#include "tests/render/path_tracer/trace_scenes.h"

#include <benchmark/benchmark.h>

#include <QThread>

#include <chrono>

namespace {

using namespace varno::render;

struct Fixture {
    std::shared_ptr<DxrScene> scene = test::kitchenScene();
    std::vector<test::TestRay> rays;
    DxrFrame frame;
    std::atomic<bool> cancel{false};
    CpuTraceScene trace;
    test::EmbreeScene embree{*scene};
    test::MedianSplitHierarchy medianSplit{*scene};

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

void BM_MedianSplitClosestHit(benchmark::State& state) {
    Fixture& f = fixture();
    std::size_t i = 0;
    for (auto _ : state) {
        const test::TestRay& r = f.rays[i++ & (f.rays.size() - 1)];
        benchmark::DoNotOptimize(f.medianSplit.intersectClosest(r.origin, r.direction, 1e9f));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MedianSplitClosestHit);

// The kitchen 40 times over, each copy shifted along x: 96,000 triangles.
const std::shared_ptr<DxrScene>& largeScene() {
    static const std::shared_ptr<DxrScene> scene = [] {
        auto kitchen = test::kitchenScene();
        auto s = std::make_shared<DxrScene>();
        for (int copy = 0; copy < 40; ++copy)
            for (std::size_t i = 0; i < kitchen->positions.size(); ++i)
                s->positions.push_back(kitchen->positions[i] + (i % 3 == 0 ? 6500.0f * float(copy) : 0.0f));
        s->triangles.resize(s->triangleCount());
        return s;
    }();
    return scene;
}

void BM_BuildHierarchy(benchmark::State& state) {
    DxrFrame frame;
    frame.scene = largeScene();
    frame.constants.traceDistance = 1e9f;
    std::atomic<bool> cancel{false};
    for (auto _ : state) {
        CpuTraceScene trace;
        buildCpuTraceScene(trace, frame, cancel);
        benchmark::DoNotOptimize(trace.wideNodes.data());
    }
    state.counters["triangles"] = double(largeScene()->triangleCount());
}
BENCHMARK(BM_BuildHierarchy)->Unit(benchmark::kMillisecond);

void BM_BuildMedianSplit(benchmark::State& state) {
    for (auto _ : state) {
        const test::MedianSplitHierarchy plain(*largeScene());
        benchmark::DoNotOptimize(plain.nodeCount());
    }
    state.counters["triangles"] = double(largeScene()->triangleCount());
}
BENCHMARK(BM_BuildMedianSplit)->Unit(benchmark::kMillisecond);

// Rays through the whole row of kitchens, from points all along it.
template <typename Query>
void closestHitsInLargeScene(benchmark::State& state, Query query) {
    const float lo[3] = {10.0f, 10.0f, 10.0f}, hi[3] = {40 * 6500.0f - 510.0f, 3990.0f, 2790.0f};
    static const std::vector<test::TestRay> rays = test::randomRays(1 << 16, lo, hi, 41);
    std::size_t i = 0;
    for (auto _ : state) {
        const test::TestRay& r = rays[i++ & (rays.size() - 1)];
        benchmark::DoNotOptimize(query(r));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_LargeSceneHierarchyClosestHit(benchmark::State& state) {
    static const struct Large {
        DxrFrame frame;
        std::atomic<bool> cancel{false};
        CpuTraceScene trace;
        Large() {
            frame.scene = largeScene();
            frame.constants.traceDistance = 1e9f;
            buildCpuTraceScene(trace, frame, cancel);
        }
    } large;
    closestHitsInLargeScene(state, [](const test::TestRay& r) {
        return large.trace.intersectClosest(r.origin, r.direction, 1e9f);
    });
}
BENCHMARK(BM_LargeSceneHierarchyClosestHit);

void BM_LargeSceneMedianSplitClosestHit(benchmark::State& state) {
    static const test::MedianSplitHierarchy plain(*largeScene());
    closestHitsInLargeScene(state, [](const test::TestRay& r) { return plain.intersectClosest(r.origin, r.direction, 1e9f); });
}
BENCHMARK(BM_LargeSceneMedianSplitClosestHit);

DxrFrame kitchenImageFrame() {
    DxrFrame frame;
    auto scene = test::kitchenScene();
    for (std::size_t i = 0; i < scene->triangles.size(); ++i) {
        DxrTriangle& t = scene->triangles[i];
        t.tint[0] = t.tint[1] = t.tint[2] = 0.3f + 0.05f * float(i % 12);
        t.roughness = 0.3f + 0.05f * float(i % 13);
    }
    frame.scene = scene;
    frame.constants.traceDistance = 1e6f;
    test::lookDownCamera(frame.constants, 3000, 2000, 2800, 1900, 2800, 200);
    frame.localLights = {test::pointLight(3000, 2000, 1000, 3, 8000, 60)};
    frame.constants.localLightCount = 1;
    frame.constants.localShadows = 1.0f;
    return frame;
}

void BM_TraceKitchenImage(benchmark::State& state) {
    static const DxrFrame frame = kitchenImageFrame();
    PathOptions options;
    options.width = 128;
    options.height = 96;
    options.samples = 4;
    options.maxDepth = 4;
    std::atomic<bool> cancel{false};
    const int workers = state.range(0) == 0 ? cpuPathWorkerCount(QThread::idealThreadCount()) : int(state.range(0));
    for (auto _ : state) {
        const PathResult r = traceCpuPathImageOn(frame, options, cancel, {}, workers);
        if (!r.error.isEmpty()) state.SkipWithError(qPrintable(r.error));
        benchmark::DoNotOptimize(r.pixels.data());
    }
    state.counters["workers"] = workers;
}
// 1 = one worker; 0 = the driver's own count for this machine.
BENCHMARK(BM_TraceKitchenImage)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The scaling goal's own image: 640 x 360 at 16 samples, on every core
// against one, both in each iteration so that a changing load weighs alike.
void BM_KitchenScalingOnAllCores(benchmark::State& state) {
    static const DxrFrame frame = kitchenImageFrame();
    PathOptions options;
    options.width = 640;
    options.height = 360;
    options.samples = 16;
    options.maxDepth = 4;
    std::atomic<bool> cancel{false};
    const int cores = QThread::idealThreadCount();
    double one = 0.0, all = 0.0;
    for (auto _ : state) {
        for (const int workers : {1, cores}) {
            const auto start = std::chrono::steady_clock::now();
            const PathResult r = traceCpuPathImageOn(frame, options, cancel, {}, workers);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            if (!r.error.isEmpty()) state.SkipWithError(qPrintable(r.error));
            (workers == 1 ? one : all) += ms;
        }
    }
    const double n = double(state.iterations());
    state.counters["one_core_ms"] = one / n;
    state.counters["all_cores_ms"] = all / n;
    state.counters["cores"] = cores;
    state.counters["speed_up"] = one / all;
    state.counters["speed_up_per_core"] = one / all / cores;
    state.counters["goal_per_core"] = 0.8;
}
BENCHMARK(BM_KitchenScalingOnAllCores)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
