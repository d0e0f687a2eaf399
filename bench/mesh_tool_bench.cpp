// links: varno_mcp_tools varno_mesh_operations varno_mesh_editing varno_viewport varno_model
// varno_mesh on a closed 200,000-triangle torus: a sculpt stroke and a
// subdivision through the whole tool call (argument checks, copies, the
// background hand-off, encoding, diagnostics, change report, commit and
// reply) beside the same operation alone on a decoded copy. The goal is a
// call of at most 1.3 times the operation alone. The diagnostics keep the
// edge structure of the last triangle lists they met, so repeated calls on
// one mesh show the cost of the next stroke; SculptOnANewTriangleList shows
// the first stroke on a mesh.
#include "bench/widget_bench_main.h"
#include "mcp/tools/tool_dispatcher.h"
#include "mesh/core/mesh_subdivision.h"
#include "mesh/editing/mesh_edit_operation.h"
#include "model/document/document.h"
#include "model/records/entity.h"
#include "model/records/polygon_mesh.h"
#include "model/records/project_data.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/widget/viewport.h"

#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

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
    ruvo::Document document;
    std::unique_ptr<ruvo::Viewport> viewport;
    ruvo::PolygonMesh mesh = torus();
    QString id;

    Desk()
    {
        ruvo::Entity entity(ruvo::EntityKind::Mesh);
        entity.geometryData = ruvo::encodePolygonMeshData(mesh);
        id = entity.id;
        ruvo::ProjectData project;
        project.objects.push_back(entity);
        document.reset(std::move(project));
        viewport = std::make_unique<ruvo::Viewport>(document);
    }

    void call(const QString& operation, const QJsonObject& parameters)
    {
        const QJsonObject arguments{{"operation", operation}, {"object_id", id}, {"parameters", parameters},
                                    {"project_id", document.data().projectId},
                                    {"revision", QString::number(document.revision())}};
        benchmark::DoNotOptimize(ruvo::varnoMcpAction(document, *viewport, "varno_mesh", arguments, [] {},
                                                      [](const QString&, const QJsonObject&) { return QJsonObject(); }));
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

void SculptThroughTheTool(benchmark::State& state)
{
    Desk& d = desk();
    for (auto _ : state) {
        d.call("sculpt", stroke);
        state.PauseTiming();
        d.document.undo();
        state.ResumeTiming();
    }
}

// The same sculpt on a mesh whose triangle list the diagnostics have not met
// yet: each round turns every triangle's corners once more (three lists in
// turn, more than the diagnostics keep), so the edge structure is built anew.
void SculptOnANewTriangleList(benchmark::State& state)
{
    Desk& d = desk();
    int turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ruvo::PolygonMesh turned = d.mesh;
        turn = (turn + 1) % 3;
        for (auto& t : turned.triangles)
            std::rotate(t.begin(), t.begin() + turn, t.end());
        const QByteArray blob = ruvo::encodePolygonMeshData(turned);
        d.document.commit(QStringLiteral("turn"), [&](ruvo::ProjectData& project) {
            ruvo::findEntity(project.objects, d.id)->geometryData = blob;
        });
        state.ResumeTiming();
        d.call("sculpt", stroke);
        state.PauseTiming();
        d.document.undo();
        d.document.undo();
        state.ResumeTiming();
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

void SubdivideThroughTheTool(benchmark::State& state)
{
    Desk& d = desk();
    for (auto _ : state) {
        d.call("subdivide", {});
        state.PauseTiming();
        d.document.undo();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(SculptAlone)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(SculptThroughTheTool)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(SculptOnANewTriangleList)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(SubdivideAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SubdivideThroughTheTool)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv, "offscreen");
}
