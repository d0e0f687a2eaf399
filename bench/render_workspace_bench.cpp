// links: varno_shell varno_render_workspace varno_viewport varno_model varno_geometry Qt6::Widgets Qt6::OpenGLWidgets
// Dragging the render workspace's sun-direction slider over a live
// presentation view of a 200-box room: each drag step previews the sun and
// draws the frame, against a plain frame of the same live view drawn whole
// again (goal: at most 1.5 times). Every step must draw a full presentation
// frame, counted by the view itself, and the drag must not rebuild the scene;
// otherwise the benchmark fails. Needs a display: run it under xvfb-run with
// QT_QPA_PLATFORM=xcb.
#include "app/shell/main_window.h"
#include "bench/widget_bench_main.h"
#include "model/records/performance_log.h"
#include "render/workspace/render_parameter_track.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_presentation_state.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QCoreApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPaintEvent>
#include <QWindow>

#include <chrono>
#include <memory>

namespace {

std::vector<ruvo::Entity> room()
{
    std::vector<ruvo::Entity> entities;
    for (int i = 0; i < 200; ++i) {
        ruvo::Entity e(ruvo::EntityKind::Rectangle);
        e.id = QStringLiteral("b-%1").arg(i);
        e.name = e.id;
        e.position = {(i % 20) * 300.0, (i / 20) * 400.0, 0.0};
        e.width = 250.0;
        e.depth = 300.0;
        e.height = 400.0 + (i % 7) * 150.0;
        entities.push_back(std::move(e));
    }
    return entities;
}

std::unique_ptr<ruvo::MainWindow> shared;

ruvo::MainWindow& window()
{
    if (!shared) {
        shared = std::make_unique<ruvo::MainWindow>();
        ruvo::ProjectData project;
        project.objects = room();
        shared->document.reset(project);
        shared->refresh();
        shared->resize(1600, 900);
        shared->show();
        QElapsedTimer wait;
        wait.start();
        QWindow* handle = shared->windowHandle();
        while (!(handle && handle->isExposed()) && wait.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        shared->viewport->grabFramebuffer();
        shared->viewport->setStandardView(5);
        shared->viewport->fitAll();
        shared->showRenderSettings();
        shared->findChild<QAction*>(QStringLiteral("liveRender"))->setChecked(true);
        QCoreApplication::processEvents();
    }
    return *shared;
}

// One frame of the view drawn now and finished on the GPU. A repaint()
// asked for faster than the window presents is only queued, so the paint
// event is handed to the view directly; it draws into the view's own buffer.
void drawNow(ruvo::Viewport& view)
{
    view.makeCurrent();
    QPaintEvent paint(view.rect());
    QCoreApplication::sendEvent(&view, &paint);
    view.context()->functions()->glFinish();
    view.doneCurrent();
}

// What the view counted of its presentation frames.
struct FrameCount {
    double frames = 0.0;
    double cacheHits = 0.0;
    static FrameCount now()
    {
        const QMap<QString, double> counters = ruvo::PerformanceLog::instance().countersSnapshot();
        return {counters.value(QStringLiteral("presentation_frames")),
                counters.value(QStringLiteral("photographic_frame_cache_hits"))};
    }
    // Frames drawn whole since `start`: counted frames less those the cache answered.
    double drawnSince(const FrameCount& start) const { return (frames - start.frames) - (cacheHits - start.cacheHits); }
};

template <typename Step> double millisecondsPerFrame(int frames, Step&& step)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i)
        step(i);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
}

void BM_SunSliderDragAgainstPlainRepaint(benchmark::State& state)
{
    ruvo::MainWindow& main = window();
    ruvo::Viewport& view = *main.viewport;
    if (!view.presentationMode()) {
        state.SkipWithError(view.lastRenderError().toStdString().c_str());
        return;
    }
    auto* track = main.findChild<ruvo::RenderParameterTrack*>(QStringLiteral("renderAzimuthSlider"));
    if (!track) {
        state.SkipWithError("no azimuth slider");
        return;
    }
    ruvo::PerformanceLog& log = ruvo::PerformanceLog::instance();
    const bool wasLogging = log.isEnabled();
    log.setEnabled(true);
    drawNow(view);
    const auto revision = view.sceneRenderer.version;
    constexpr int steps = 10;
    double plain = 0.0, drag = 0.0;
    double plainDrawn = 0.0, dragDrawn = 0.0;
    for (auto _ : state) {
        FrameCount start = FrameCount::now();
        plain += millisecondsPerFrame(steps, [&](int) {
            view.presentationState->cachedFrameKey.clear();
            drawNow(view);
        });
        plainDrawn += FrameCount::now().drawnSince(start);
        track->setSliderDown(true);
        emit track->sliderPressed();
        start = FrameCount::now();
        drag += millisecondsPerFrame(steps, [&](int i) {
            emit track->sliderMoved(track->value() + (i % 2 ? -40 - i : 40 + i));
            drawNow(view);
        });
        dragDrawn += FrameCount::now().drawnSince(start);
        track->setSliderDown(false);
        emit track->sliderReleased();
    }
    log.setEnabled(wasLogging);
    const double n = static_cast<double>(state.iterations());
    if (plainDrawn != steps * n || dragDrawn != steps * n) {
        const std::string why = "frames drawn: plain " + std::to_string(int(plainDrawn)) + ", drag "
            + std::to_string(int(dragDrawn)) + " of " + std::to_string(int(steps * n)) + " each";
        state.SkipWithError(why.c_str());
        return;
    }
    if (view.sceneRenderer.version != revision)
        state.SkipWithError("the drag preview rebuilt the scene");
    state.counters["frames_drawn"] = plainDrawn + dragDrawn;
    state.counters["plain_repaint_ms"] = plain / n;
    state.counters["drag_repaint_ms"] = drag / n;
    state.counters["ratio"] = drag / plain;
    state.counters["goal_ratio"] = 1.5;
}
BENCHMARK(BM_SunSliderDragAgainstPlainRepaint)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv, "xcb", [] {
        if (shared)
            shared->document.markSaved();
        shared.reset();
    });
}
