// links: varno_shell varno_viewport varno_model varno_geometry
// The desktop start with a 10,000-object project named on the command line:
// from building the main window to the first frame it paints with the
// project's objects, beside its floor (reading the same file, then building
// every object's shape and display mesh on all cores, no window) and at a
// quarter and a half of the size to show how it grows (10,000 objects is the
// most a project holds); and the refresh that follows a one-object change in
// it (beside a refresh with no change).
// Memory as well: the peak of opening the project three times in one window
// beside the peak of one open, and what 100 one-object edits with their undo
// steps add to the memory the open project takes.
// Needs a display: run under xvfb-run with QT_QPA_PLATFORM=xcb.
#include "app/shell/main_window.h"
#include "bench/board_project.h"
#include "app/shell/startup.h"
#include "geometry/exact/display_mesh.h"
#include "geometry/exact/entity_shape.h"
#include "model/document/project_file.h"
#include "model/records/project_data.h"
#include "viewport/widget/viewport.h"
#include "platform/process_memory.h"
#include "platform/settings_format.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int projectObjects = 10000;
QString& projectFolder()
{
    static QString folder;
    return folder;
}

// Boards and cylinders standing in a grid, each of its own size.
// The sample project of that many objects, written once.
QString projectPath(int objects = projectObjects)
{
    static std::map<int, QString> paths;
    QString& path = paths[objects];
    if (path.isEmpty()) {
        path = projectFolder() + QStringLiteral("/large-%1.ruvo").arg(objects);
        ruvo::saveProjectFile(path, bench::boardProject(objects, true), false);
    }
    return path;
}

void BM_ReadProjectAlone(benchmark::State& state)
{
    const QString path = projectPath();
    for (auto _ : state) {
        ruvo::ProjectData project = ruvo::loadProjectFile(path);
        benchmark::DoNotOptimize(project.objects.data());
    }
}

// The floor of the start: the file read, then every object's exact shape and
// display mesh built by the kernel on every core.
void BM_ReadAndMeshOnAllCores(benchmark::State& state)
{
    const QString path = projectPath(int(state.range(0)));
    for (auto _ : state) {
        const ruvo::ProjectData project = ruvo::loadProjectFile(path);
        std::vector<ruvo::Mesh> meshes(project.objects.size());
        std::atomic<std::size_t> next{0};
        const auto work = [&] {
            for (std::size_t i = next++; i < meshes.size(); i = next++)
                meshes[i] = ruvo::tessellateShape(ruvo::entityWorldShape(project.objects[i]), false);
        };
        std::vector<std::thread> threads;
        for (unsigned i = 1; i < std::max(1u, std::thread::hardware_concurrency()); ++i)
            threads.emplace_back(work);
        work();
        for (std::thread& thread : threads)
            thread.join();
        benchmark::DoNotOptimize(meshes.data());
    }
    state.counters["objects"] = double(state.range(0));
}

// The start as it comes: the window opens the project, whose display objects
// build on every core behind the read's progress dialog.
void BM_StartToFirstFrame(benchmark::State& state)
{
    const QString path = projectPath(int(state.range(0)));
    for (auto _ : state) {
        auto window = std::make_unique<ruvo::MainWindow>();
        window->show();
        window->openPath(path);
        if (!bench::waitForFrame(*window->viewport)) {
            state.SkipWithError("no frame painted");
            break;
        }
        state.PauseTiming();
        window->document.markSaved();
        window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["objects"] = double(state.range(0));
}

void refreshBench(benchmark::State& state, bool change)
{
    auto window = std::make_unique<ruvo::MainWindow>();
    window->show();
    const int objects = int(state.range(0));
    window->openPath(projectPath(objects));
    if (!bench::waitForFrame(*window->viewport)) {
        state.SkipWithError("no frame painted");
        return;
    }
    const QString id = window->document.data().objects[std::size_t(objects / 2)].id;
    double x = 0.0;
    for (auto _ : state) {
        if (change) {
            x += 1.0;
            window->document.edit(id, [x](ruvo::Entity& entity) { entity.position.x = x; }, QStringLiteral("Move"));
        }
        window->refresh();
    }
    window->document.markSaved();
    state.counters["objects"] = double(objects);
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
BENCHMARK(BM_ReadAndMeshOnAllCores)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime()->Arg(projectObjects);
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime()
    ->Arg(projectObjects / 4)->Arg(projectObjects / 2)->Arg(projectObjects);
// At 100 objects the same edit is the floor the 10,000-object edit is held to.
BENCHMARK(BM_RefreshWithoutChange)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime()
    ->Arg(projectObjects);
BENCHMARK(BM_RefreshAfterOneObjectChange)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime()
    ->Arg(100)->Arg(projectObjects);

constexpr double mebibyte = 1048576.0;

void BM_PeakOfThreeOpens(benchmark::State& state)
{
    const QString path = projectPath();
    for (auto _ : state) {
        auto window = std::make_unique<ruvo::MainWindow>();
        window->show();
        QCoreApplication::processEvents();
        if (!ruvo::resetPeakResident()) {
            state.SkipWithError("the peak cannot be reset here");
            break;
        }
        std::int64_t onePeak = 0;
        for (int open = 0; open < 3; ++open) {
            window->openPath(path);
            if (!bench::waitForFrame(*window->viewport)) {
                state.SkipWithError("no frame painted");
                return;
            }
            window->document.markSaved();
            if (open == 0)
                onePeak = ruvo::processMemory().peakResidentBytes;
        }
        const std::int64_t threePeak = ruvo::processMemory().peakResidentBytes;
        state.counters["one_open_peak_MiB"] = double(onePeak) / mebibyte;
        state.counters["three_opens_peak_MiB"] = double(threePeak) / mebibyte;
        state.counters["three_to_one"] = double(threePeak) / double(onePeak);
        window.reset();
        QCoreApplication::processEvents();
    }
}

void BM_MemoryOfHundredEdits(benchmark::State& state)
{
    for (auto _ : state) {
        auto window = std::make_unique<ruvo::MainWindow>();
        window->show();
        window->openPath(projectPath());
        if (!bench::waitForFrame(*window->viewport)) {
            state.SkipWithError("no frame painted");
            break;
        }
        const std::int64_t opened = ruvo::processMemory().residentBytes;
        const QString id = window->document.data().objects[projectObjects / 2].id;
        for (int edit = 1; edit <= 100; ++edit) {
            window->document.edit(id, [edit](ruvo::Entity& entity) { entity.position.x = edit; }, QStringLiteral("Move"));
            window->refresh();
        }
        if (!bench::waitForFrame(*window->viewport)) {
            state.SkipWithError("no frame painted");
            break;
        }
        const std::int64_t edited = ruvo::processMemory().residentBytes;
        // Against all the process holds with the project open: what came
        // before in this process may have left freed pages resident.
        state.counters["open_MiB"] = double(opened) / mebibyte;
        state.counters["hundred_edits_MiB"] = double(edited - opened) / mebibyte;
        state.counters["edits_share"] = double(edited - opened) / double(opened);
        window->document.markSaved();
        window.reset();
        QCoreApplication::processEvents();
    }
}

BENCHMARK(BM_PeakOfThreeOpens)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_MemoryOfHundredEdits)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    ruvo::useSettingsFormat();
    QTemporaryDir home;
    const QByteArray root = home.path().toUtf8();
    setenv("XDG_CONFIG_HOME", (root + "/config").constData(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").constData(), 1);
    ruvo::prepareOpenGl(false);
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("varno"));
    QCoreApplication::setApplicationName(QStringLiteral("varno"));
    QSettings().setValue(QStringLiteral("autosave/enabled"), false);

    projectFolder() = home.path();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
