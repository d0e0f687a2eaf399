// links: varno_shell varno_render_workspace varno_viewport varno_model varno_geometry Qt6::Widgets Qt6::OpenGLWidgets
// Dragging the render workspace's sun-direction slider over a live
// presentation view of a 200-box room: each drag step previews the sun and
// repaints, against a plain repaint of the same live view that draws the
// whole frame again (goal: at most 1.5 times). The drag must not rebuild the
// scene: a changed display revision fails the benchmark. Needs a display:
// run it under xvfb-run with QT_QPA_PLATFORM=xcb.
#include "app/shell/main_window.h"
#include "bench/widget_bench_main.h"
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

// One synchronous frame of the view, finished on the GPU.
void repaintNow(ruvo::Viewport& view)
{
    view.repaint();
    view.makeCurrent();
    view.context()->functions()->glFinish();
    view.doneCurrent();
}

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
    repaintNow(view);
    const auto revision = view.sceneRenderer.version;
    double plain = 0.0, drag = 0.0;
    for (auto _ : state) {
        plain += millisecondsPerFrame(10, [&](int) {
            view.presentationState->cachedFrameKey.clear();
            repaintNow(view);
        });
        track->setSliderDown(true);
        emit track->sliderPressed();
        drag += millisecondsPerFrame(10, [&](int i) {
            emit track->sliderMoved(track->value() + (i % 2 ? -40 - i : 40 + i));
            repaintNow(view);
        });
        track->setSliderDown(false);
        emit track->sliderReleased();
    }
    if (view.sceneRenderer.version != revision)
        state.SkipWithError("the drag preview rebuilt the scene");
    const double n = static_cast<double>(state.iterations());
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
