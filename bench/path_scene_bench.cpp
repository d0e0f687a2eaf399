// links: varno_widget varno_viewport varno_geometry varno_model
// The ray-tracing scene snapshot of a 10,000-object project against the bare
// copy of the same triangles out of the display objects: their positions and
// one plain material record each, the least a scene holds (the floor the
// snapshot builds on). Goal: the snapshot within 2x the copy at its fastest.
// The snapshot shares its work with the free threads of the pool, so the copy
// is measured that way too; the one-thread figures show both without them.
#include "bench/widget_bench_main.h"
#include "model/document/document.h"
#include "model/records/entity.h"
#include "model/records/render_settings.h"
#include "render/path_tracer/path_records.h"
#include "viewport/widget/pool_share.h"
#include "viewport/widget/viewport.h"

#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct Project {
    std::unique_ptr<ruvo::Document> document;
    std::unique_ptr<ruvo::Viewport> viewport;

    Project()
    {
        ruvo::ProjectData data;
        data.projectId = "snapshot-bench";
        for (int i = 0; i < 10000; ++i) {
            ruvo::Entity e(ruvo::EntityKind::Rectangle);
            e.id = QStringLiteral("box-%1").arg(i);
            e.name = e.id;
            e.width = 400;
            e.depth = 300;
            e.height = 200 + i % 7 * 50;
            e.position = {double(i % 100) * 600.0, double(i / 100) * 500.0, 0.0};
            e.color = QColor(120 + i % 100, 90, 60);
            if (i % 3 == 0)
                e.renderMaterial = "oak";
            data.objects.push_back(e);
        }
        ruvo::RenderMaterial oak;
        oak.name = "Oak";
        oak.tint = QColor(180, 140, 90);
        data.renderMaterials.insert("oak", oak);
        varno::render::Settings settings;
        data.renderConfiguration = ruvo::renderSettingsToJson(settings, false);
        document = std::make_unique<ruvo::Document>();
        document->reset(std::move(data));
        viewport = std::make_unique<ruvo::Viewport>(*document);
        viewport->resize(640, 480);
        viewport->syncDocument();
        viewport->analyzeRenderScene();
    }
};

std::unique_ptr<Project> kept;

Project& project()
{
    if (!kept)
        kept = std::make_unique<Project>();
    return *kept;
}

void BM_TriangleCopy(benchmark::State& state)
{
    Project& p = project();
    std::size_t triangles = 0;
    for (auto _ : state) {
        std::size_t count = 0;
        for (const ruvo::DisplayObject& object : p.viewport->sceneRenderer.objects)
            count += object.mesh.vertices.size();
        std::vector<float> positions;
        std::vector<varno::render::DxrTriangle> records;
        positions.reserve(count * 3);
        records.reserve(count / 3);
        const varno::render::DxrTriangle plain;
        for (const ruvo::DisplayObject& object : p.viewport->sceneRenderer.objects) {
            for (const ruvo::MeshVertex& v : object.mesh.vertices)
                positions.insert(positions.end(), v.position.begin(), v.position.end());
            records.insert(records.end(), object.mesh.vertices.size() / 3, plain);
        }
        triangles = positions.size() / 9;
        benchmark::DoNotOptimize(positions.data());
        benchmark::DoNotOptimize(records.data());
    }
    state.counters["triangles"] = double(triangles);
    state.counters["objects"] = double(p.viewport->sceneRenderer.objects.size());
}

// The same copy shared with the free threads of the pool as the snapshot
// shares its own work, each object written into its range: the floor at its
// fastest on this machine.
void BM_TriangleCopyOnFreeThreads(benchmark::State& state)
{
    Project& p = project();
    const std::vector<ruvo::DisplayObject>& objects = p.viewport->sceneRenderer.objects;
    std::size_t triangles = 0;
    for (auto _ : state) {
        std::vector<std::size_t> first(objects.size() + 1, 0);
        for (std::size_t i = 0; i < objects.size(); ++i)
            first[i + 1] = first[i] + objects[i].mesh.vertices.size();
        std::vector<float> positions(first.back() * 3);
        std::vector<varno::render::DxrTriangle> records(first.back() / 3);
        constexpr std::size_t run = 512;
        ruvo::shareWithFreePoolThreads((objects.size() + run - 1) / run, [&](std::size_t part) {
            for (std::size_t i = part * run; i < std::min(objects.size(), part * run + run); ++i) {
                float* out = positions.data() + 3 * first[i];
                for (const ruvo::MeshVertex& v : objects[i].mesh.vertices)
                    out = std::copy(v.position.begin(), v.position.end(), out);
            }
        });
        triangles = positions.size() / 9;
        benchmark::DoNotOptimize(positions.data());
        benchmark::DoNotOptimize(records.data());
    }
    state.counters["triangles"] = double(triangles);
}

void BM_SceneSnapshot(benchmark::State& state)
{
    Project& p = project();
    std::size_t triangles = 0;
    std::uint64_t budget = 1ull << 30;
    for (auto _ : state) {
        // A budget one byte different makes a new key, so every round builds.
        budget ^= 1;
        const auto scene = p.viewport->snapshotDxrScene(true, budget, 2048, true);
        if (!scene) {
            state.SkipWithError(p.viewport->rayTracingError().toUtf8().constData());
            return;
        }
        triangles = scene->triangleCount();
        benchmark::DoNotOptimize(scene.get());
    }
    state.counters["triangles"] = double(triangles);
}

// The same on the calling thread alone: what the snapshot costs where no
// pool thread is free.
void BM_SceneSnapshotOneThread(benchmark::State& state)
{
    QThreadPool& pool = *QThreadPool::globalInstance();
    const int threads = pool.maxThreadCount();
    pool.setMaxThreadCount(1);
    BM_SceneSnapshot(state);
    pool.setMaxThreadCount(threads);
}

// An unchanged model: only the key is made and compared.
void BM_UnchangedSnapshot(benchmark::State& state)
{
    Project& p = project();
    for (auto _ : state)
        benchmark::DoNotOptimize(p.viewport->snapshotDxrScene(true, 1ull << 30, 2048, true).get());
}

BENCHMARK(BM_TriangleCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TriangleCopyOnFreeThreads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneSnapshot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneSnapshotOneThread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnchangedSnapshot)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv, "offscreen", [] { kept.reset(); });
}
