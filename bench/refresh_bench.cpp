// links: varno_shell varno_viewport varno_model varno_geometry
// The main window's refresh in a project of boards and cylinders, with the
// changed object selected: after a one-object change and with no change, at
// 10,000 objects beside the same refresh at 100 objects (the floor), and the
// 100-object refresh after a commit in a 10,000-object project. Needs a
// display: run under xvfb-run with QT_QPA_PLATFORM=xcb.
#include "app/shell/main_window.h"
#include "bench/board_project.h"
#include "app/shell/startup.h"
#include "model/records/project_data.h"
#include "viewport/widget/viewport.h"
#include "platform/settings_format.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>
#include <map>
#include <memory>

namespace {

// One shown window per project size, kept for all benchmarks of that size.
std::map<int, std::unique_ptr<ruvo::MainWindow>> windows;

ruvo::MainWindow* window(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    auto& slot = windows[count];
    if (!slot) {
        slot = std::make_unique<ruvo::MainWindow>();
        slot->resize(1280, 900);
        slot->show();
        slot->document.reset(bench::boardProject(count, false));
        slot->refresh();
        slot->viewport->selectObject(slot->document.data().objects[std::size_t(count / 2)].id);
        slot->refresh();
        if (!bench::waitForFrame(*slot->viewport)) {
            state.SkipWithError("no frame painted");
            return nullptr;
        }
    }
    return slot.get();
}

void BM_RefreshAfterOneObjectChange(benchmark::State& state)
{
    ruvo::MainWindow* main = window(state);
    if (!main)
        return;
    const QString id = main->viewport->selectedId();
    double x = main->document.find(id)->position.x;
    for (auto _ : state) {
        state.PauseTiming();
        x += 1.0;
        main->document.edit(id, [x](ruvo::Entity& entity) { entity.position.x = x; }, QStringLiteral("Move"));
        state.ResumeTiming();
        main->refresh();
    }
}
BENCHMARK(BM_RefreshAfterOneObjectChange)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The 100-object refresh with the caches as a commit in a 10,000-object
// project leaves them: that commit copies and checks every entity, so what
// the refresh reads afterwards comes from memory. Shows how much of the large
// refresh is the commit's footprint rather than the refresh's own work.
void BM_RefreshAfterOneObjectChangeBesideLargeCommit(benchmark::State& state)
{
    ruvo::MainWindow* main = window(state);
    if (!main)
        return;
    ruvo::Document large;
    large.reset(bench::boardProject(10000, false));
    const QString largeId = large.data().objects[5000].id;
    const QString id = main->viewport->selectedId();
    double x = main->document.find(id)->position.x;
    for (auto _ : state) {
        state.PauseTiming();
        x += 1.0;
        large.edit(largeId, [x](ruvo::Entity& entity) { entity.position.x = x; }, QStringLiteral("Move"));
        main->document.edit(id, [x](ruvo::Entity& entity) { entity.position.x = x; }, QStringLiteral("Move"));
        state.ResumeTiming();
        main->refresh();
    }
}
BENCHMARK(BM_RefreshAfterOneObjectChangeBesideLargeCommit)->Arg(100)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_RefreshWithoutChange(benchmark::State& state)
{
    ruvo::MainWindow* main = window(state);
    if (!main)
        return;
    for (auto _ : state)
        main->refresh();
}
BENCHMARK(BM_RefreshWithoutChange)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    ruvo::useSettingsFormat();
    QTemporaryDir home;
    const QByteArray root = home.path().toUtf8();
    setenv("XDG_CONFIG_HOME", (root + "/config").constData(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").constData(), 1);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    ruvo::prepareOpenGl(false);
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("varno"));
    QCoreApplication::setApplicationName(QStringLiteral("varno"));
    QSettings().setValue(QStringLiteral("autosave/enabled"), false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (auto& [count, main] : windows)
        main->document.markSaved();
    windows.clear();
    benchmark::Shutdown();
    return 0;
}
