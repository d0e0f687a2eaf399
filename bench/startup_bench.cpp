// links: varno_shell varno_viewport varno_model varno_geometry
// The desktop start with a 10,000-object project named on the command line:
// from building the main window to the first frame it paints with the
// project's objects (beside reading the same file alone), and the refresh
// that follows a one-object change in it (beside a refresh with no change).
// Needs a display: run under xvfb-run with QT_QPA_PLATFORM=xcb.
#include "app/shell/main_window.h"
#include "app/shell/startup.h"
#include "model/document/project_file.h"
#include "model/records/project_data.h"
#include "viewport/widget/viewport.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <cstdlib>
#include <memory>

namespace {

constexpr int projectObjects = 10000;
constexpr int columns = 100;
constexpr double spacing = 800.0;

QString& projectPath()
{
    static QString path;
    return path;
}

// Boards and cylinders standing in a grid, each of its own size.
ruvo::ProjectData sampleProject()
{
    ruvo::ProjectData project;
    project.objects.reserve(projectObjects);
    for (int i = 0; i < projectObjects; ++i) {
        ruvo::Entity entity;
        entity.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        entity.name = QStringLiteral("Part %1").arg(i);
        entity.kind = i % 5 == 4 ? ruvo::EntityKind::Circle : ruvo::EntityKind::Rectangle;
        entity.width = 400.0 + i % 17;
        entity.depth = 300.0 + i % 13;
        entity.radius = 120.0 + i % 11;
        entity.height = 18.0 + i % 7;
        entity.position = {(i % columns) * spacing, (i / columns) * spacing, 0.0};
        project.objects.push_back(entity);
    }
    return project;
}

// Serves events until the viewport has swapped a frame, at most 60 s.
bool waitForFrame(ruvo::Viewport& viewport)
{
    QEventLoop loop;
    bool painted = false;
    const auto swapped = QObject::connect(&viewport, &QOpenGLWidget::frameSwapped, &loop, [&] {
        painted = true;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    viewport.update();
    loop.exec();
    QObject::disconnect(swapped);
    return painted;
}

void BM_ReadProjectAlone(benchmark::State& state)
{
    for (auto _ : state) {
        ruvo::ProjectData project = ruvo::loadProjectFile(projectPath());
        benchmark::DoNotOptimize(project.objects.data());
    }
}

void BM_StartToFirstFrame(benchmark::State& state)
{
    for (auto _ : state) {
        auto window = std::make_unique<ruvo::MainWindow>();
        window->show();
        window->openPath(projectPath());
        if (!waitForFrame(*window->viewport)) {
            state.SkipWithError("no frame painted");
            break;
        }
        state.PauseTiming();
        window->document.markSaved();
        window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["objects"] = projectObjects;
}

void refreshBench(benchmark::State& state, bool change)
{
    auto window = std::make_unique<ruvo::MainWindow>();
    window->show();
    window->openPath(projectPath());
    if (!waitForFrame(*window->viewport)) {
        state.SkipWithError("no frame painted");
        return;
    }
    const QString id = window->document.data().objects[projectObjects / 2].id;
    double x = 0.0;
    for (auto _ : state) {
        if (change) {
            x += 1.0;
            window->document.edit(id, [x](ruvo::Entity& entity) { entity.position.x = x; }, QStringLiteral("Move"));
        }
        window->refresh();
    }
    window->document.markSaved();
}

void BM_RefreshWithoutChange(benchmark::State& state)
{
    refreshBench(state, false);
}

void BM_RefreshAfterOneObjectChange(benchmark::State& state)
{
    refreshBench(state, true);
}

BENCHMARK(BM_ReadProjectAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RefreshWithoutChange)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_RefreshAfterOneObjectChange)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    const QByteArray root = home.path().toUtf8();
    setenv("XDG_CONFIG_HOME", (root + "/config").constData(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").constData(), 1);
    ruvo::prepareOpenGl(false);
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("varno"));
    QCoreApplication::setApplicationName(QStringLiteral("varno"));
    QSettings().setValue(QStringLiteral("autosave/enabled"), false);

    projectPath() = home.filePath(QStringLiteral("large.ruvo"));
    ruvo::saveProjectFile(projectPath(), sampleProject(), false);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
