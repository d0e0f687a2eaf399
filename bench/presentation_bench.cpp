// links: varno_widget varno_viewport varno_geometry varno_model
// The presentation display on a 200-object kitchen at 1280 x 720: repainting
// an unchanged view from its frame key against an ordinary modelling repaint
// (goal: at most 1.2 times), a full presentation frame against the ordinary
// shaded frame with the time of its passes, and a frame with 64 interior
// lights against one with 4 (goal: at most 2 times), and a frame with its mirrors
// drawn into the optical buffer against one without. Each ratio is measured
// in one run. Needs a display: run it under xvfb-run with QT_QPA_PLATFORM=xcb.
#include "bench/bench_viewport.h"
#include "bench/widget_bench_main.h"
#include "model/document/document.h"
#include "model/records/entity.h"
#include "model/records/performance_log.h"
#include "viewport/widget/viewport_presentation_state.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>

#include <chrono>
#include <ctime>
#include <memory>

namespace {

// Floor, walls, two runs of base and wall cabinets, an island and loose boxes: 200 solids.
std::vector<ruvo::Entity> kitchen()
{
    std::vector<ruvo::Entity> entities;
    // The id is taken from the list size before the push, so it equals the entity's index: the
    // first call makes k-0 and the last k-199.
    const auto add = [&entities](double x, double y, double z, double w, double d, double h, QColor colour) {
        ruvo::Entity e(ruvo::EntityKind::Rectangle);
        e.id = QStringLiteral("k-%1").arg(entities.size());
        e.name = e.id;
        e.position = {x, y, z};
        e.width = w;
        e.depth = d;
        e.height = h;
        e.color = colour;
        entities.push_back(std::move(e));
    };
    // The floor slab is 20 thick and starts at z = -20, so its top lies at z = 0, where the walls,
    // the base cabinets and the boxes begin.
    add(0, 0, -20, 6000, 4000, 20, QColor(190, 180, 160));
    // The back wall must stay the second call, because mirrorWall() picks it as objects[1].
    add(0, 0, 0, 6000, 100, 2700, QColor(235, 235, 230));
    add(0, 0, 0, 100, 4000, 2700, QColor(235, 235, 230));
    // The count starts at 3 after the floor and walls, so row 0 gets slots 3 to 39 (37 pieces) and
    // the other four rows get 40 each: 3 + 37 + 160 = 200.
    while (entities.size() < 200) {
        const int i = static_cast<int>(entities.size());
        // Slot is the place within a run of 40 and row picks the run. For i = 87 that gives slot 7
        // in row 2, a cabinet at y = 750 + 7 * 75 = 1275.
        const int slot = i % 40;
        const int row = (i / 40) % 5;
        switch (row) {
        case 0: add(150 + slot * 145.0, 120, 0, 140, 580, 860, QColor(120, 90, 60)); break;
        case 1: add(150 + slot * 145.0, 120, 1450, 140, 330, 720, QColor(200, 200, 205)); break;
        case 2: add(120, 750 + slot * 75.0, 0, 580, 70, 860, QColor(120, 90, 60)); break;
        // The island is a grid of ten columns by four rows at a pitch of 160, which leaves gaps of
        // 10 between the 150 wide boxes. Slot 27 lands at x = 2200 + 7 * 160 = 3320, y = 1800 + 2
        // * 160 = 2120.
        case 3: add(2200 + (slot % 10) * 160.0, 1800 + (slot / 10) * 160.0, 0, 150, 150, 900, QColor(90, 90, 95)); break;
        default: add(1000 + slot * 100.0, 3000, 0, 80, 80, 400 + (slot % 5) * 100.0, QColor(160, 60, 50)); break;
        }
    }
    return entities;
}

class PresentationBenchViewport : public BenchViewport {
public:
    using BenchViewport::BenchViewport;

    // A frame whose key is new, so every pass runs.
    void paintFullFrame()
    {
        // With the stored key empty, the next paint cannot match it and reuse the finished frame.
        // Shadow maps are kept under keys of their own, which stay as they are here.
        presentationState->cachedFrameKey.clear();
        paintFrame();
    }
};

struct KitchenScene {
    // Declared before the viewport that is built on it, so that it is constructed first and
    // destroyed last.
    ruvo::Document document;
    std::unique_ptr<PresentationBenchViewport> viewport;

    KitchenScene()
    {
        document.reset(kitchen());
        viewport = std::make_unique<PresentationBenchViewport>(document);
        viewport->resize(1280, 720);
        showExposed(*viewport);
        // The first grab comes after the widget is sized and exposed. The camera is then set and
        // one more frame painted, so that this first drawing stays out of the timings.
        viewport->grabFramebuffer();
        viewport->setStandardView(5);
        viewport->fitAll();
        viewport->paintFrame();
    }

    // Replaces the lights rather than adding to them, so benchmarks sharing a scene can each ask
    // for their own number and 0 removes them all. The edit is made on a copy of the project,
    // which then goes back through reset() and has to be synced to the viewport.
    void lights(int count)
    {
        ruvo::ProjectData project = document.data();
        project.renderLights.clear();
        for (int i = 0; i < count; ++i) {
            ruvo::RenderLight light;
            light.id = QStringLiteral("light-%1").arg(i);
            // Lights fill rows of eight. Number 63 stands at x = 300 + 7 * 700 = 5200, y = 300 + 7
            // * 450 = 3450, still within the 6000 x 4000 floor and below the 2700 wall top. With a
            // range of 3000 and neighbours 700 or 450 apart, their reaches overlap heavily.
            light.position = {300.0 + (i % 8) * 700.0, 300.0 + (i / 8) * 450.0, 2500.0};
            light.range = 3000.0;
            project.renderLights.push_back(light);
        }
        document.reset(project);
        viewport->syncDocument();
    }

    // The inner face of the back wall becomes a mirror.
    void mirrorWall()
    {
        ruvo::ProjectData project = document.data();
        ruvo::RenderMaterial silvered;
        silvered.name = QStringLiteral("Mirror");
        silvered.mirror = true;
        silvered.roughness = 0.04;
        // The material and the wall that refers to it by this key go into the same copy, so the
        // document receives both in one reset.
        project.renderMaterials.insert(QStringLiteral("mirror"), silvered);
        project.objects[1].renderMaterial = QStringLiteral("mirror");
        document.reset(project);
        viewport->syncDocument();
    }

    // Returns true at once when the mode is already as wanted. Callers that turn presentation on
    // treat false as a failure and report lastRenderError().
    bool present(bool on)
    {
        if (viewport->presentationMode() == on)
            return true;
        return viewport->setPresentationMode(on);
    }
};

// Shared by several benchmarks, and it keeps the lights and mode the last one left, so each sets
// its own lights before timing.
std::unique_ptr<KitchenScene> sharedScene;

KitchenScene& scene()
{
    // Built on the first call and not as a static object, whose constructor would run before main
    // has set up Qt.
    if (!sharedScene)
        sharedScene = std::make_unique<KitchenScene>();
    return *sharedScene;
}

// CPU time of the whole process, the software renderer's threads included: steadier
// than the wall clock on a loaded machine.
double processCpuMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    // Seconds and nanoseconds are joined into milliseconds: 2 s and 500,000,000 ns give 2500.
    // Threads add up, so the difference between two readings can exceed the wall time.
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1.0e6;
}

// Returns the mean wall time of one call, so frames must be at least 1. Whatever the callable does
// besides painting, such as clearing a cache, is timed too.
template <typename Paint>
double millisecondsPerFrame(int frames, Paint&& paint)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i)
        paint();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
}

void BM_CachedPresentationRepaint(benchmark::State& state)
{
    KitchenScene& kitchen = scene();
    kitchen.lights(0);
    double modelling = 0.0, cached = 0.0;
    for (auto _ : state) {
        kitchen.present(false);
        modelling += millisecondsPerFrame(10, [&] { kitchen.viewport->paintFrame(); });
        if (!kitchen.present(true)) {
            state.SkipWithError(kitchen.viewport->lastRenderError().toStdString().c_str());
            return;
        }
        // One untimed full frame stores the key for the current view. Without it the first of the
        // ten repaints would do the full work and raise the cached mean.
        kitchen.viewport->paintFullFrame();
        cached += millisecondsPerFrame(10, [&] { kitchen.viewport->paintFrame(); });
    }
    // The sums already hold per-frame means, so they are divided by the iterations and not by the
    // ten frames. Sums of 30 and 33 over 3 iterations give 10 ms, 11 ms and a ratio of 1.1.
    const double n = static_cast<double>(state.iterations());
    state.counters["modelling_ms"] = modelling / n;
    state.counters["cached_ms"] = cached / n;
    state.counters["ratio"] = cached / modelling;
    state.counters["goal_ratio"] = 1.2;
}
// The time the library prints covers the whole loop body, mode switches included; the counters
// hold the figures to compare.
BENCHMARK(BM_CachedPresentationRepaint)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FullPresentationFrame(benchmark::State& state)
{
    KitchenScene& kitchen = scene();
    kitchen.lights(4);
    ruvo::PerformanceLog& log = ruvo::PerformanceLog::instance();
    double shaded = 0.0, full = 0.0;
    for (auto _ : state) {
        kitchen.present(false);
        shaded += millisecondsPerFrame(5, [&] { kitchen.viewport->paintFrame(); });
        if (!kitchen.present(true)) {
            state.SkipWithError(kitchen.viewport->lastRenderError().toStdString().c_str());
            return;
        }
        log.setEnabled(true);
        // Cleared in each round, so the snapshot after the loop describes the last five
        // presentation frames alone.
        log.clear();
        full += millisecondsPerFrame(5, [&] {
            kitchen.viewport->presentationState->gl.sun.signature.clear(); // the shadow passes run too
            kitchen.viewport->presentationState->gl.localShadows.cache.clear();
            kitchen.viewport->paintFullFrame();
        });
        log.setEnabled(false);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["shaded_ms"] = shaded / n;
    state.counters["presentation_ms"] = full / n;
    state.counters["ratio"] = full / shaded;
    // Where a frame's time goes (CPU side, the last round).
    const auto timings = log.timingsSnapshot();
    for (const char* pass : {"presentation_cpu", "presentation_sun_shadow", "local_shadow_update", "presentation_surfaces",
                             "volumetric_cpu", "presentation_photographic_resolve", "render_cpu"}) {
        const auto found = timings.find(QString::fromLatin1(pass));
        // A pass with no records gets no counter, which also avoids dividing by zero. The value is
        // the mean per record: 12 ms over 5 records gives 2.4, and a pass recorded twice in a
        // frame shows the time of one run.
        if (found != timings.end() && found->count > 0)
            state.counters[pass] = found->totalMs / static_cast<double>(found->count);
    }
}
BENCHMARK(BM_FullPresentationFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

// The mirror capture of the optical pass: the kitchen with a mirror wall, drawn
// with the mirrors captured and with the capture left out (the mirror images
// come from their cache in both).
std::unique_ptr<KitchenScene> mirrorScene;

void BM_MirrorCapturePass(benchmark::State& state)
{
    if (!mirrorScene) {
        // A scene of its own, because the mirror wall stays in the document and would change the
        // other benchmarks' frames.
        mirrorScene = std::make_unique<KitchenScene>();
        mirrorScene->mirrorWall();
    }
    KitchenScene& kitchen = *mirrorScene;
    if (!kitchen.present(true)) {
        state.SkipWithError(kitchen.viewport->lastRenderError().toStdString().c_str());
        return;
    }
    kitchen.viewport->paintFullFrame();
    ruvo::ViewportPresentationState& p = *kitchen.viewport->presentationState;
    // A copy, taken after a full frame, since the loop below empties and refills the set in the
    // viewport's state. If it were empty, both variants would paint the same thing, so the run is
    // skipped.
    const QSet<QString> mirrors = p.mirrorCaptureIds;
    if (mirrors.isEmpty()) {
        state.SkipWithError("no mirror in view");
        return;
    }
    ruvo::PerformanceLog& log = ruvo::PerformanceLog::instance();
    double with = 0.0, without = 0.0, captures = 0.0, withCpu = 0.0, withoutCpu = 0.0;
    for (auto _ : state) {
        // The two variants take turns one frame at a time, so a drift in machine load falls on
        // both.
        for (int round = 0; round < 3; ++round) {
            log.setEnabled(true);
            log.clear();
            double cpu = processCpuMilliseconds();
            with += millisecondsPerFrame(1, [&] {
                // The previous round left the set empty, so it is put back before the frame with
                // captures.
                p.mirrorCaptureIds = mirrors;
                kitchen.viewport->paintFullFrame();
            });
            withCpu += processCpuMilliseconds() - cpu;
            // Read before the log is switched off and the other variant painted, so the count
            // belongs to the frames with captures.
            captures += log.countersSnapshot().value(QStringLiteral("opaque_mirror_depth_passes"));
            log.setEnabled(false);
            cpu = processCpuMilliseconds();
            without += millisecondsPerFrame(1, [&] {
                p.mirrorCaptureIds.clear();
                kitchen.viewport->paintFullFrame();
            });
            withoutCpu += processCpuMilliseconds() - cpu;
        }
    }
    p.mirrorCaptureIds = mirrors;
    // The factor 3 must match the rounds in the loop: 2 iterations make 6 frames per variant. Sums
    // of 180 and 150 ms then give 30, 25 and a capture cost of 5 ms.
    const double frames = 3.0 * static_cast<double>(state.iterations());
    state.counters["with_capture_ms"] = with / frames;
    state.counters["without_capture_ms"] = without / frames;
    state.counters["capture_ms"] = (with - without) / frames;
    state.counters["ratio"] = with / without;
    state.counters["with_capture_cpu_ms"] = withCpu / frames;
    state.counters["without_capture_cpu_ms"] = withoutCpu / frames;
    state.counters["cpu_ratio"] = withCpu / withoutCpu;
    state.counters["captures_per_frame"] = captures / frames;
}
BENCHMARK(BM_MirrorCapturePass)->Unit(benchmark::kMillisecond)->Iterations(2);

// Two kitchens side by side, one with 4 lights and one with 64, painted in
// turn so that a changing machine load weighs on both alike.
std::unique_ptr<KitchenScene> manyLightsScene;

void BM_SixtyFourLightsAgainstFour(benchmark::State& state)
{
    KitchenScene& few = scene();
    if (!manyLightsScene)
        manyLightsScene = std::make_unique<KitchenScene>();
    KitchenScene& many = *manyLightsScene;
    // The shared scene may come with other lights from an earlier benchmark, so both counts are
    // set here.
    few.lights(4);
    many.lights(64);
    for (KitchenScene* kitchen : {&few, &many}) {
        if (!kitchen->present(true)) {
            state.SkipWithError(kitchen->viewport->lastRenderError().toStdString().c_str());
            return;
        }
        kitchen->viewport->paintFullFrame(); // the lights' shadow maps, kept while they stand still
    }
    ruvo::PerformanceLog& log = ruvo::PerformanceLog::instance();
    double four = 0.0, sixtyFour = 0.0, shadowFaces = 0.0, gridBuilds = 0.0, fourCpu = 0.0, sixtyFourCpu = 0.0;
    for (auto _ : state) {
        for (int round = 0; round < 3; ++round) {
            double cpu = processCpuMilliseconds();
            four += millisecondsPerFrame(1, [&] { few.viewport->paintFullFrame(); });
            fourCpu += processCpuMilliseconds() - cpu;
            // The log runs only around the frame with 64 lights, so the shadow face and grid
            // counts leave out the 4-light scene.
            log.setEnabled(true);
            log.clear();
            cpu = processCpuMilliseconds();
            sixtyFour += millisecondsPerFrame(1, [&] { many.viewport->paintFullFrame(); });
            sixtyFourCpu += processCpuMilliseconds() - cpu;
            log.setEnabled(false);
            const auto counters = log.countersSnapshot();
            shadowFaces += counters.value(QStringLiteral("local_shadow_faces_rendered"));
            gridBuilds += counters.value(QStringLiteral("light_grid_builds"));
        }
    }
    const double frames = 3.0 * static_cast<double>(state.iterations());
    state.counters["four_lights_ms"] = four / frames;
    state.counters["sixty_four_lights_ms"] = sixtyFour / frames;
    state.counters["ratio"] = sixtyFour / four;
    state.counters["goal_ratio"] = 2.0;
    state.counters["four_lights_cpu_ms"] = fourCpu / frames;
    state.counters["sixty_four_lights_cpu_ms"] = sixtyFourCpu / frames;
    state.counters["cpu_ratio"] = sixtyFourCpu / fourCpu;
    // Zero here means that the timed frames recorded no local shadow faces and worked from the
    // maps made before the loop.
    state.counters["shadow_faces_per_frame"] = shadowFaces / frames;
    state.counters["grid_builds_per_frame"] = gridBuilds / frames;
}
BENCHMARK(BM_SixtyFourLightsAgainstFour)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    // The scenes own widgets, which Qt needs destroyed while the application object exists. Left
    // alone, these static pointers would release them only after main returns.
    return runWidgetBenchmarks(argc, argv, "xcb", [] {
        mirrorScene.reset();
        manyLightsScene.reset();
        sharedScene.reset();
    });
}
