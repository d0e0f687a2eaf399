// links: varno_shell varno_mcp_tools varno_mesh_operations varno_mesh_editing varno_mesh_core varno_viewport varno_model varno_geometry Qt6::Widgets
// varno_mesh on a closed 200,000-triangle torus in the desktop window, shown
// on the display (run it under X, Xvfb will do): a sculpt stroke and a
// subdivision asked through the window's bridge as an agent's `varno --mcp`
// asks them, timed until the reply has arrived, committed beside the same
// call as a dry run and beside the operation alone on a decoded copy. The
// window's refresh (the 3D view, the outliner, the panels) is in the call;
// the frame drawn after the reply is not, and the window draws between
// calls, untimed. The goal is a committed call of at most 2 times its dry
// run. Undo is timed as an agent's varno_undo, until its reply.
//
// What a dry run already holds, and a commit cannot shed, are the reports
// the tool answers with over the whole mesh: the quality diagnostics of the
// mesh before and after (a sculpt limits them to its brush, yet their global
// counts still walk every triangle), the boxes and the change report; the
// ReportsAlone rows time them alone. Decoding the mesh before and encoding it
// after are whole-mesh passes too. The commit adds the document's commit and
// the refresh, in which the view moves the stroke's vertices of the shown
// mesh in place; a new triangle list is built after the reply, and the Until
// Shown rows wait for that as well. The diagnostics keep the edge structure
// of the last triangle lists they met, so repeated calls on one mesh show the
// cost of the next stroke; SculptOnANewTriangleList shows the first stroke
// on a mesh.
#include "app/shell/main_window.h"
#include "bench/bridge_call.h"
#include "bench/widget_bench_main.h"
#include "mesh/core/mesh_bounds.h"
#include "mesh/core/mesh_diagnostics.h"
#include "mesh/core/mesh_subdivision.h"
#include "mesh/editing/mesh_edit_operation.h"
#include "mesh/editing/mesh_edit_report.h"
#include "model/document/document.h"
#include "model/records/entity.h"
#include "model/records/polygon_mesh.h"
#include "model/records/project_data.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/widget/viewport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <optional>

namespace {

constexpr int around = 500;
constexpr int across = 200; // 2 x 500 x 200 triangles

ruvo::PolygonMesh torus()
{
    ruvo::PolygonMesh mesh;
    for (int j = 0; j < across; ++j)
        for (int i = 0; i < around; ++i) {
            const double u = 2.0 * std::numbers::pi * i / around;
            const double v = 2.0 * std::numbers::pi * j / across;
            const double r = 400.0 + 120.0 * std::cos(v);
            mesh.vertices.push_back({r * std::cos(u), r * std::sin(u), 120.0 * std::sin(v)});
        }
    const auto at = [](int i, int j) { return static_cast<std::uint32_t>((j % across) * around + (i % around)); };
    for (int j = 0; j < across; ++j)
        for (int i = 0; i < around; ++i) {
            mesh.triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            mesh.triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    return mesh;
}

const QJsonObject stroke{{"center", QJsonArray{520, 0, 0}}, {"normal", QJsonArray{1, 0, 0}}, {"radius", 40},
                         {"brush", "draw"}};

struct Desk {
    std::unique_ptr<ruvo::MainWindow> window = std::make_unique<ruvo::MainWindow>();
    ruvo::PolygonMesh mesh = torus();
    QByteArray original;
    QString id;
    bool ready = false;

    Desk()
    {
        ruvo::Entity entity(ruvo::EntityKind::Mesh);
        entity.geometryData = ruvo::encodePolygonMeshData(mesh);
        original = entity.geometryData;
        id = entity.id;
        ruvo::ProjectData project;
        project.objects.push_back(entity);
        window->document.reset(std::move(project));
        window->refresh();
        ready = prepareShownWindow(*window);
        window->viewport->fitAll();
        letWindowDraw();
    }

    ruvo::Document& document() { return window->document; }

    // An agent's call; its result, or an empty object when it failed.
    QJsonObject call(const QString& operation, const QJsonObject& parameters, bool dryRun,
                     std::chrono::steady_clock::duration* elapsed = nullptr)
    {
        const QJsonObject arguments{{"operation", operation},
                                    {"object_id", id},
                                    {"parameters", parameters},
                                    {"dry_run", dryRun},
                                    {"project_id", document().data().projectId},
                                    {"revision", QString::number(document().revision())}};
        const BridgeReply answer = callThroughBridge(*window, QStringLiteral("varno_mesh"), arguments);
        if (elapsed)
            *elapsed = answer.elapsed;
        return answer.reply.value("result").toObject();
    }

    // An agent's undo of the last call, or nothing when it was refused.
    std::optional<std::chrono::steady_clock::duration> agentUndo()
    {
        const QJsonObject arguments{{"action", "undo"},
                                    {"project_id", document().data().projectId},
                                    {"revision", QString::number(document().revision())}};
        const BridgeReply answer = callThroughBridge(*window, QStringLiteral("varno_undo"), arguments);
        if (!answer.reply.contains("result"))
            return std::nullopt;
        return answer.elapsed;
    }

    // The view's object of the mesh, or null.
    const ruvo::DisplayObject* shown() const
    {
        const ruvo::Viewport& view = *window->viewport;
        const std::int32_t slot = view.sceneRenderer.objectPosition(id);
        return slot < 0 ? nullptr : &view.sceneRenderer.objects[static_cast<std::size_t>(slot)];
    }

    // Whether the view shows the mesh the document holds, of that many triangles.
    bool showsDocument(std::size_t triangles) const
    {
        const ruvo::DisplayObject* object = shown();
        const ruvo::Entity* held = window->document.find(id);
        return object && held && object->entity.geometryData == held->geometryData
            && object->mesh.vertices.size() == 3 * triangles;
    }

    // Lets the window finish what it does after a reply (a new triangle
    // list, its frames), up to a minute.
    bool settle()
    {
        const ruvo::Entity* held = window->document.find(id);
        if (!held)
            return false;
        const std::size_t triangles = ruvo::decodePolygonMeshData(held->geometryData).triangles.size();
        QElapsedTimer clock;
        clock.start();
        while (!showsDocument(triangles) && clock.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        letWindowDraw();
        return showsDocument(triangles);
    }

    void undo()
    {
        window->viewport->resetToolState();
        document().undo();
        window->refresh();
    }
};

Desk& desk()
{
    static Desk* shared = new Desk;
    return *shared;
}

void SculptAlone(benchmark::State& state)
{
    const ruvo::PolygonMesh& source = desk().mesh;
    for (auto _ : state) {
        ruvo::PolygonMesh mesh = source;
        ruvo::runMeshEditOperation(mesh, "sculpt", stroke, nullptr, {});
        benchmark::DoNotOptimize(mesh.vertices.data());
    }
}

bool shownWindow(benchmark::State& state)
{
    if (desk().ready)
        return true;
    state.SkipWithError("the window is not shown or does not let agents in (run under X)");
    return false;
}

// A dry run each round, timed until its reply (UseManualTime).
void dryRun(benchmark::State& state, const QString& operation, const QJsonObject& parameters)
{
    Desk& d = desk();
    if (!shownWindow(state))
        return;
    for (auto _ : state) {
        const std::size_t revision = d.document().revision();
        std::chrono::steady_clock::duration elapsed{};
        const QJsonObject reply = d.call(operation, parameters, true, &elapsed);
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        if (!reply.contains("mesh") || d.document().revision() != revision) {
            state.SkipWithError("the dry run did not report, or committed");
            return;
        }
        letWindowDraw();
    }
}

void SculptDryRun(benchmark::State& state)
{
    dryRun(state, "sculpt", stroke);
}

// A committed call, each round beside a dry run of the same call; the
// counter "times_dry_run" is the fastest committed call over the fastest dry
// run, both until their replies. `untilShown`: the timing goes on until the
// view shows the new mesh. Rounds are timed by hand (UseManualTime).
void committed(benchmark::State& state, const QString& operation, const QJsonObject& parameters,
               std::size_t triangleFactor, bool untilShown)
{
    Desk& d = desk();
    if (!shownWindow(state))
        return;
    using Clock = std::chrono::steady_clock;
    Clock::duration fastestDry = Clock::duration::max();
    Clock::duration fastest = Clock::duration::max();
    for (auto _ : state) {
        const std::size_t revision = d.document().revision();
        Clock::duration dryElapsed{};
        const bool dry = d.call(operation, parameters, true, &dryElapsed).contains("mesh")
            && d.document().revision() == revision;
        fastestDry = std::min(fastestDry, dryElapsed);
        letWindowDraw();
        const Clock::time_point start = Clock::now();
        Clock::duration elapsed{};
        d.call(operation, parameters, false, &elapsed);
        const bool shown = d.document().revision() != revision && d.settle()
            && d.shown()->mesh.vertices.size() == 3 * triangleFactor * d.mesh.triangles.size();
        if (untilShown)
            elapsed = Clock::now() - start;
        fastest = std::min(fastest, elapsed);
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        d.undo();
        d.settle();
        if (!dry || !shown) {
            state.SkipWithError("the dry run committed, or the commit did not reach the view");
            return;
        }
    }
    state.counters["times_dry_run"] = std::chrono::duration<double>(fastest).count()
        / std::chrono::duration<double>(fastestDry).count();
}

void SculptCommitted(benchmark::State& state)
{
    committed(state, "sculpt", stroke, 1, false);
}

// An agent's undo of a committed stroke, timed until its reply.
void SculptUndo(benchmark::State& state)
{
    Desk& d = desk();
    if (!shownWindow(state))
        return;
    for (auto _ : state) {
        d.call("sculpt", stroke, false);
        const bool changed = d.settle() && d.shown()->entity.geometryData != d.original;
        const auto elapsed = d.agentUndo();
        const bool back = changed && elapsed && d.settle() && d.shown()->entity.geometryData == d.original;
        if (!back) {
            state.SkipWithError("the undo did not reach the view");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(*elapsed).count());
    }
}

// The same sculpt on a mesh whose triangle list the diagnostics have not met
// yet: each round turns every triangle's corners once more (three lists in
// turn, more than the diagnostics keep), so the edge structure is built anew.
void SculptOnANewTriangleList(benchmark::State& state)
{
    Desk& d = desk();
    int turn = 0;
    if (!shownWindow(state))
        return;
    for (auto _ : state) {
        ruvo::PolygonMesh turned = d.mesh;
        turn = (turn + 1) % 3;
        for (auto& t : turned.triangles)
            std::rotate(t.begin(), t.begin() + turn, t.end());
        const QByteArray blob = ruvo::encodePolygonMeshData(turned);
        d.document().commit(QStringLiteral("turn"), [&](ruvo::ProjectData& project) {
            ruvo::findEntity(project.objects, d.id)->geometryData = blob;
        });
        d.window->refresh();
        d.settle();
        std::chrono::steady_clock::duration elapsed{};
        d.call("sculpt", stroke, false, &elapsed);
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        const bool shown = d.settle();
        d.undo();
        d.undo();
        d.settle();
        if (!shown) {
            state.SkipWithError("the commit did not reach the view");
            return;
        }
    }
}

void SubdivideAlone(benchmark::State& state)
{
    const ruvo::PolygonMesh& source = desk().mesh;
    for (auto _ : state) {
        ruvo::Entity entity(ruvo::EntityKind::Mesh);
        benchmark::DoNotOptimize(ruvo::subdivideMesh(source, true, &entity).vertices.data());
    }
}

void SubdivideDryRun(benchmark::State& state)
{
    dryRun(state, "subdivide", {});
}

void SubdivideCommitted(benchmark::State& state)
{
    committed(state, "subdivide", {}, 4, false);
}

void SubdivideCommittedUntilShown(benchmark::State& state)
{
    committed(state, "subdivide", {}, 4, true);
}

// An agent's undo of a subdivision, timed until its reply, or with
// `untilShown` until the view shows the coarse mesh again.
void subdivideUndo(benchmark::State& state, bool untilShown)
{
    Desk& d = desk();
    if (!shownWindow(state))
        return;
    for (auto _ : state) {
        d.call("subdivide", {}, false);
        d.settle();
        const auto start = std::chrono::steady_clock::now();
        auto elapsed = d.agentUndo();
        const bool back = elapsed && d.settle() && d.shown()->mesh.vertices.size() == 3 * d.mesh.triangles.size();
        if (!back) {
            state.SkipWithError("the undo did not reach the view");
            return;
        }
        if (untilShown)
            elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(*elapsed).count());
    }
}

void SubdivideUndo(benchmark::State& state)
{
    subdivideUndo(state, false);
}

void SubdivideUndoUntilShown(benchmark::State& state)
{
    subdivideUndo(state, true);
}

// The whole-mesh reports of a call, which its dry run holds too: the quality
// diagnostics of the mesh before and after (limited to the brush for a
// sculpt, yet with the global counts over every triangle), the boxes and the
// change report, on meshes decoded beforehand.
void reportsAlone(benchmark::State& state, const ruvo::PolygonMesh& after, const std::optional<ruvo::MeshSphereRegion>& region,
                  bool stableIndices)
{
    const ruvo::PolygonMesh& before = desk().mesh;
    for (auto _ : state) {
        const ruvo::Bounds beforeBox = ruvo::ownMeshBounds(before);
        const ruvo::Bounds afterBox = ruvo::ownMeshBounds(after);
        const QJsonObject qualityBefore = ruvo::meshDiagnostics(before, false, region, nullptr, &beforeBox);
        const QJsonObject quality = ruvo::meshDiagnostics(after, false, region, nullptr, &afterBox);
        const QJsonObject changes = ruvo::meshEditReport(&before, after, gp_Trsf(), stableIndices, qualityBefore,
                                                         quality, &afterBox, &beforeBox);
        if (!quality.contains("surface_area_mm2") || !changes.contains("after_bounds_world")) {
            state.SkipWithError("the reports came back incomplete");
            return;
        }
    }
}

void SculptReportsAlone(benchmark::State& state)
{
    ruvo::PolygonMesh after = desk().mesh;
    ruvo::runMeshEditOperation(after, "sculpt", stroke, nullptr, {});
    reportsAlone(state, after, ruvo::MeshSphereRegion{{520, 0, 0}, 40}, false);
}

void SubdivideReportsAlone(benchmark::State& state)
{
    ruvo::Entity entity(ruvo::EntityKind::Mesh);
    reportsAlone(state, ruvo::subdivideMesh(desk().mesh, true, &entity), std::nullopt, true);
}

} // namespace

BENCHMARK(SculptAlone)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(SculptReportsAlone)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(SculptDryRun)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(SculptCommitted)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(SculptUndo)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(SculptOnANewTriangleList)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(SubdivideAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SubdivideReportsAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SubdivideDryRun)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(SubdivideCommitted)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(SubdivideCommittedUntilShown)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(SubdivideUndo)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(SubdivideUndoUntilShown)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

int main(int argc, char** argv)
{
    // A home of the run's own, so the window's bridge is this run's alone.
    QTemporaryDir home;
    setenv("HOME", home.path().toUtf8().constData(), 1);
    return runWidgetBenchmarks(argc, argv, "xcb", [] {
        Desk& d = desk();
        d.document().markSaved();
        d.window.reset();
    });
}
