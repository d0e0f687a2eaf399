// links: varno_shell varno_viewport varno_model varno_geometry
// The main window's refresh in a project of boards and cylinders, with the
// changed object selected: after a one-object change and with no change, at
// 10,000 objects beside the same refresh at 100 objects (the floor). Needs a
// display: run under xvfb-run with QT_QPA_PLATFORM=xcb.
#include "app/shell/main_window.h"
#include "app/shell/startup.h"
#include "model/records/project_data.h"
#include "viewport/widget/viewport.h"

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

constexpr int columns = 100;
constexpr double spacing = 800.0;

ruvo::ProjectData sampleProject(int count)
{
    ruvo::ProjectData project;
    project.objects.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        ruvo::Entity entity;
        entity.id = QStringLiteral("part-%1").arg(i);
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
        slot->document.reset(sampleProject(count));
        slot->refresh();
        slot->viewport->selectObject(slot->document.data().objects[std::size_t(count / 2)].id);
        slot->refresh();
        if (!waitForFrame(*slot->viewport)) {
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
