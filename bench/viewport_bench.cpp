// links: varno_viewport varno_geometry varno_model
// Display objects of a 2,000-solid scene built on the geometry pool with 1, 2,
// 4 and all threads (beside meshing the same solids with Open CASCADE alone on
// one thread), then pick and snap queries against the built scene.
#include "geometry/exact/entity_shape.h"
#include "model/records/entity.h"
#include "viewport/display/display_ray.h"
#include "viewport/display/geometry_pool.h"
#include "viewport/display/preview_renderer.h"

#include <benchmark/benchmark.h>

#include <BRepMesh_IncrementalMesh.hxx>

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <cstdlib>
#include <map>
#include <memory>
#include <random>

namespace {

constexpr int sceneSolids = 2000;
constexpr int columns = 50;
constexpr double spacing = 300.0;
constexpr int viewSize = 1000;

// Boxes and cylinders of slightly different sizes, so none shares a mesh.
std::vector<ruvo::Entity> scene()
{
    // Widths, depths and heights of the boxes cycle with periods 37, 23 and 41, so a combination
    // returns only after 34,891 solids. A cylinder's radius and height repeat together after 29 ×
    // 41 = 1,189 indices, and that step leads from an index with i % 4 == 3 to one that makes a
    // box. Other counts or periods have to be checked the same way.
    std::vector<ruvo::Entity> entities;
    entities.reserve(sceneSolids);
    for (int i = 0; i < sceneSolids; ++i) {
        const bool round = i % 4 == 3;
        ruvo::Entity e(round ? ruvo::EntityKind::Circle : ruvo::EntityKind::Rectangle);
        e.id = QStringLiteral("solid%1").arg(i);
        e.width = 120.0 + (i % 37);
        e.depth = 90.0 + (i % 23);
        e.radius = 60.0 + (i % 29);
        e.height = 200.0 + (i % 41);
        // Integer division gives the row: solid 123 stands in column 23 of row 2, at (6900, 600).
        // The pitch of 300 exceeds the largest width, 156, and the largest diameter, 176, so
        // neighbours stay apart.
        e.position = {(i % columns) * spacing, (i / columns) * spacing, 0.0};
        entities.push_back(e);
    }
    return entities;
}

const std::vector<ruvo::Entity>& sceneEntities()
{
    static const std::vector<ruvo::Entity> entities = scene();
    return entities;
}

int allThreads()
{
    return std::min(QThread::idealThreadCount(), 64);
}

// Mean build time by thread count, kept between runs of the benchmark so that a later run can
// compare itself with the one-thread entry.
std::map<int, double>& buildMilliseconds()
{
    static std::map<int, double> times;
    return times;
}

void BM_BuildSceneDisplayObjects(benchmark::State& state)
{
    // The resolved count, not the 0, goes into the setting and becomes the key in
    // buildMilliseconds(). On a four-thread machine the last run therefore replaces the entry of
    // Arg(4).
    const int threads = state.range(0) == 0 ? allThreads() : static_cast<int>(state.range(0));
    QSettings().setValue("performance/geometryThreads", threads);
    const auto& entities = sceneEntities();
    double total = 0.0;
    for (auto _ : state) {
        ruvo::PreviewRenderer renderer;
        // Timed by hand because the iteration also holds the renderer's construction; `total`
        // covers rebuild() alone and feeds the speed-up.
        const auto start = std::chrono::steady_clock::now();
        renderer.rebuild(entities, {});
        const auto stop = std::chrono::steady_clock::now();
        total += std::chrono::duration<double, std::milli>(stop - start).count();
        benchmark::DoNotOptimize(renderer.objects.data());
        state.PauseTiming();
        renderer = ruvo::PreviewRenderer(); // destroying 2,000 objects is not part of the build
        state.ResumeTiming();
    }
    const double mean = total / static_cast<double>(state.iterations());
    buildMilliseconds()[threads] = mean;
    state.counters["threads"] = threads;
    state.counters["solids"] = sceneSolids;
    // If a filter leaves out the one-thread run, there is no entry to compare with and the counter
    // is not reported.
    if (buildMilliseconds().count(1))
        state.counters["speedup_vs_1"] = buildMilliseconds()[1] / mean;
}

// The floor: Open CASCADE meshing the same world shapes on one thread.
void BM_OcctMeshSceneOneThread(benchmark::State& state)
{
    const auto& entities = sceneEntities();
    for (auto _ : state) {
        // Making each shape is timed along with meshing it. The linear deflection of 0.4 is
        // absolute, the angular one is 0.15 radians, and the last argument keeps the mesher from
        // running in parallel.
        for (const ruvo::Entity& e : entities) {
            const TopoDS_Shape shape = ruvo::entityWorldShape(e);
            BRepMesh_IncrementalMesh mesh(shape, 0.4, false, 0.15, false);
            benchmark::DoNotOptimize(mesh.IsDone());
        }
    }
    state.counters["solids"] = sceneSolids;
}

// The view, the cursor formula and rayUnder() each spell out the same extents, -150 to 15,000
// across and -150 to 12,000 up, so they have to change together.
struct BuiltScene {
    ruvo::PreviewRenderer renderer;
    QMatrix4x4 view;
    std::vector<QPointF> cursors;

    BuiltScene()
    {
        QSettings().setValue("performance/geometryThreads", 0);
        renderer.rebuild(sceneEntities(), {});
        // Top view over the whole grid, one pixel about 15 mm.
        view.ortho(-150.0f, columns * spacing, -150.0f, (sceneSolids / columns) * spacing, -10000.0f, 10000.0f);
        // Half the cursors over a solid's middle, half anywhere.
        std::mt19937 random(7);
        std::uniform_real_distribution<double> pixel(0.0, viewSize);
        std::uniform_int_distribution<int> solid(0, sceneSolids - 1);
        const double width = columns * spacing + 150.0;
        const double height = (sceneSolids / columns) * spacing + 150.0;
        for (int i = 0; i < 512; ++i) {
            if (i % 2) {
                cursors.emplace_back(pixel(random), pixel(random));
                continue;
            }
            // Solid 123 gives the point (6950, 640), which lands on pixel (468.6, 935.0): 7100 /
            // 15150 of the width, and 790 / 12150 of the height counted from the bottom, because
            // pixel y runs down.
            const int k = solid(random);
            const double x = (k % columns) * spacing + 50.0;
            const double y = (k / columns) * spacing + 40.0;
            cursors.emplace_back((x + 150.0) / width * viewSize, (1.0 - (y + 150.0) / height) * viewSize);
        }
    }

    gp_Lin rayUnder(const QPointF& cursor) const
    {
        // Undoes the cursor formula, flip of y included: pixel (468.6, 935.0) leads back to about
        // (6950, 640). The ray starts at z = 5000, far above solids at most 240 high, and points
        // straight down.
        const double x = -150.0 + cursor.x() / viewSize * (columns * spacing + 150.0);
        const double y = -150.0 + (1.0 - cursor.y() / viewSize) * ((sceneSolids / columns) * spacing + 150.0);
        return gp_Lin(gp_Pnt(x, y, 5000.0), gp_Dir(0, 0, -1));
    }
};

BuiltScene& builtScene()
{
    static BuiltScene built;
    return built;
}

// Candidates under the cursor, then the nearest exact face hit among them.
void BM_PickQuery(benchmark::State& state)
{
    BuiltScene& s = builtScene();
    std::size_t i = 0;
    std::int64_t hits = 0;
    for (auto _ : state) {
        const QPointF cursor = s.cursors[i++ % s.cursors.size()];
        const auto candidates = s.renderer.spatialCandidates(cursor, 3.0, s.view, {viewSize, viewSize});
        const gp_Lin ray = s.rayUnder(cursor);
        // 1e300 means no hit: it survives when there are no candidates or the ray misses them all,
        // and `hits` then grows by 0.
        double nearest = 1e300;
        for (int c : candidates) {
            for (const ruvo::DisplayRayHit& hit :
                 ruvo::displayRayHits(*s.renderer.objects[static_cast<std::size_t>(c)].topology, ray))
                nearest = std::min(nearest, hit.distance);
        }
        hits += nearest < 1e300;
        benchmark::DoNotOptimize(nearest);
    }
    state.counters["hit_ratio"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

// Vertex and edge candidates of the objects under the cursor, in a still view.
void BM_SnapQuery(benchmark::State& state)
{
    BuiltScene& s = builtScene();
    std::size_t i = 0;
    std::int64_t found = 0;
    for (auto _ : state) {
        const QPointF cursor = s.cursors[i++ % s.cursors.size()];
        for (int c : s.renderer.spatialCandidates(cursor, 9.0, s.view, {viewSize, viewSize})) {
            // A mutable reference, since build() works on the index stored in the shared scene.
            // View and size are the same in each call, so what one query leaves there belongs to
            // the projection of the next.
            ruvo::DisplayTopology& t = *s.renderer.objects[static_cast<std::size_t>(c)].topology;
            t.snapIndex.build(t, s.view, {viewSize, viewSize});
            found += static_cast<std::int64_t>(ruvo::SnapIndex::query(t.snapIndex.pointTree, cursor, 9.0).size());
            found += static_cast<std::int64_t>(ruvo::SnapIndex::query(t.snapIndex.edgeTree, cursor, 9.0).size());
        }
    }
    state.counters["items_per_query"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}

} // namespace

// The one-thread run has to come first, as the others divide its mean by their own. Wall time is
// used because the work of pool threads does not show in the main thread's CPU time.
BENCHMARK(BM_BuildSceneDisplayObjects)->Arg(1)->Arg(2)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3)
    ->UseRealTime();
BENCHMARK(BM_OcctMeshSceneOneThread)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PickQuery)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SnapQuery)->Unit(benchmark::kMicrosecond);

#include "bench/bench_main.h"
