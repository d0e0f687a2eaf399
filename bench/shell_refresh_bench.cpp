// links: varno_shell varno_viewport varno_model varno_geometry Qt6::Widgets Qt6::OpenGLWidgets
// The main window's refresh after a one-entity change in a 10,000-entity
// project, against the document commit alone that it follows.
#include "app/shell/main_window.h"
#include "viewport/widget/viewport.h"
#include "platform/settings_format.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace {

// Times document commits and window refreshes on one 10,000-board project. The first benchmark to
// run builds the shared window and does its first refresh before its timed loop, and later ones
// reuse it with the edits already made. One loop times the commit alone and another the commit
// plus refresh, so their difference shows what the refresh adds. The remaining loops refresh or
// sync with no edit between passes.
std::vector<ruvo::Entity> boards(int count)
{
    std::vector<ruvo::Entity> list;
    list.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        ruvo::Entity board(ruvo::EntityKind::Rectangle);
        board.position = {double(i % 100) * 700.0, double(i / 100) * 500.0, 0.0};
        board.height = 18.0;
        list.push_back(board);
    }
    return list;
}

// One window for all benchmarks, closed before the application object goes.
std::unique_ptr<ruvo::MainWindow> shared;

ruvo::MainWindow& window()
{
    if (!shared) {
        shared = std::make_unique<ruvo::MainWindow>();
        shared->document.reset(boards(10000));
        shared->refresh();
    }
    return *shared;
}

void widen(ruvo::MainWindow& main, double& width)
{
    // Steps through 600 to 701 and then wraps, so two calls in a row never ask for the same width:
    // 700 gives 701, and 701 gives 600.
    width = width > 700.0 ? 600.0 : width + 1.0;
    const QString id = main.document.data().objects[5000].id;
    main.document.edit(id, [&](ruvo::Entity& entity) { entity.width = width; }, QStringLiteral("Properties"));
}

void BM_CommitOneEntity(benchmark::State& state)
{
    auto& main = window();
    double width = 600.0;
    for (auto _ : state)
        widen(main, width);
    // Runs after the timed loop, so the commits piled up there are not left for the next
    // benchmark's first refresh.
    main.refresh();
}
BENCHMARK(BM_CommitOneEntity)->Unit(benchmark::kMillisecond);

void BM_CommitAndRefresh(benchmark::State& state)
{
    auto& main = window();
    double width = 600.0;
    for (auto _ : state) {
        widen(main, width);
        main.refresh();
    }
}
BENCHMARK(BM_CommitAndRefresh)->Unit(benchmark::kMillisecond);

void BM_RefreshUnchanged(benchmark::State& state)
{
    auto& main = window();
    for (auto _ : state)
        main.refresh();
}
BENCHMARK(BM_RefreshUnchanged)->Unit(benchmark::kMillisecond);

// The view's own share of the refresh.
void BM_ViewportSyncUnchanged(benchmark::State& state)
{
    auto& main = window();
    for (auto _ : state)
        main.viewport->syncDocument();
}
BENCHMARK(BM_ViewportSyncUnchanged)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    ruvo::useSettingsFormat();
    QTemporaryDir home;
    const QByteArray root = home.path().toUtf8();
    // Set before the application and window exist, so settings and data go to the temporary
    // folder.
    setenv("XDG_CONFIG_HOME", (root + "/config").constData(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").constData(), 1);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("varno"));
    QCoreApplication::setApplicationName(QStringLiteral("varno"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (shared)
        shared->document.markSaved();
    // Static objects outlive main's locals, and widgets must be destroyed while the QApplication
    // still exists.
    shared.reset();
    return 0;
}
