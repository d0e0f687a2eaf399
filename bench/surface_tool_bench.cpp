// links: varno_mcp_tools varno_surface_operations varno_widget varno_viewport varno_geometry varno_model
// The varno_surface tool's cost around the kernel in a 200-object kitchen: a
// fillet of one cabinet edge and a subtraction of a drill from a worktop, each
// through the whole call (argument checks, copies, the background hand-off,
// validation, the commit and the reply), against the kernel operation alone
// on the same shapes. The undo after each call is not timed.
#include "bench/widget_bench_main.h"
#include "geometry/exact/entity_shape.h"
#include "geometry/solids/solid_boolean.h"
#include "geometry/solids/solid_fillet.h"
#include "mcp/tools/tool_dispatcher.h"
#include "model/document/document.h"
#include "model/records/project_data.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/widget/viewport.h"

#include <BRepPrimAPI_MakeCylinder.hxx>
#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonObject>

#include <memory>

namespace {

struct Kitchen {
    ruvo::Document document;
    std::unique_ptr<ruvo::Viewport> viewport;
    QString cabinet;
    QString worktop;
    QString drill;

    Kitchen()
    {
        ruvo::ProjectData project;
        for (int run = 0; run < 20; ++run) {
            ruvo::Entity group(ruvo::EntityKind::Group);
            group.name = QStringLiteral("Run %1").arg(run);
            project.objects.push_back(group);
            for (int i = 0; i < 9; ++i) {
                ruvo::Entity board(ruvo::EntityKind::Rectangle);
                board.name = QStringLiteral("Board %1").arg(i);
                board.parentId = group.id;
                board.position = {run * 700.0, i * 20.0, 0.0};
                board.width = 600;
                board.depth = 18;
                board.height = 720;
                project.objects.push_back(board);
            }
        }
        ruvo::Entity cabinetBox(ruvo::EntityKind::Rectangle);
        cabinetBox.name = "Cabinet";
        cabinetBox.position = {0, 2000, 0};
        cabinetBox.width = 600;
        cabinetBox.depth = 560;
        cabinetBox.height = 720;
        cabinet = cabinetBox.id;
        project.objects.push_back(cabinetBox);
        ruvo::Entity top(ruvo::EntityKind::Rectangle);
        top.name = "Worktop";
        top.position = {1000, 2000, 900};
        top.width = 2400;
        top.depth = 600;
        top.height = 40;
        worktop = top.id;
        project.objects.push_back(top);
        ruvo::Entity hole = ruvo::makeBrepEntity(
            BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(1300, 2300, 850), gp_Dir(0, 0, 1)), 30, 200).Shape(), "Drill",
            QString(), project.objects);
        drill = hole.id;
        project.objects.push_back(hole);
        while (project.objects.size() < 200) {
            ruvo::Entity filler(ruvo::EntityKind::Rectangle);
            filler.name = "Plinth";
            filler.position = {project.objects.size() * 100.0, -1000, 0};
            filler.width = filler.depth = filler.height = 80;
            project.objects.push_back(filler);
        }
        document.reset(project);
        viewport = std::make_unique<ruvo::Viewport>(document);
        viewport->syncDocument();
    }

    TopoDS_Shape shape(const QString& id) const
    {
        return ruvo::entityWorldShape(ruvo::worldPlacedEntity(document.data().objects, *document.find(id)));
    }

    void call(const QJsonObject& arguments)
    {
        QJsonObject full = arguments;
        full.insert("project_id", document.data().projectId);
        full.insert("revision", QString::number(document.revision()));
        const QJsonObject reply = ruvo::varnoMcpAction(document, *viewport, "varno_surface", full, [] {}, {});
        benchmark::DoNotOptimize(reply);
    }
};

Kitchen& kitchen()
{
    static Kitchen* made = new Kitchen;
    return *made;
}

const QJsonObject filletCall(const Kitchen& k)
{
    return {{"operation", "fillet"},
            {"targets", QJsonArray{QJsonObject{{"object_id", k.cabinet}, {"edge", 1}}}},
            {"parameters", QJsonObject{{"radius", 20}}}};
}

const QJsonObject subtractCall(const Kitchen& k)
{
    return {{"operation", "subtract_solids"},
            {"targets", QJsonArray{QJsonObject{{"object_id", k.worktop}}, QJsonObject{{"object_id", k.drill}}}}};
}

// The whole call each iteration; its undo step is taken back untimed.
void timeToolCall(benchmark::State& state, const QJsonObject& arguments)
{
    Kitchen& k = kitchen();
    for (auto _ : state) {
        k.call(arguments);
        state.PauseTiming();
        k.document.undo();
        state.ResumeTiming();
    }
}

void KernelFillet(benchmark::State& state)
{
    const TopoDS_Shape shape = kitchen().shape(kitchen().cabinet);
    for (auto _ : state)
        benchmark::DoNotOptimize(ruvo::filletGeometry(shape, 20, {1}, {}));
}
BENCHMARK(KernelFillet)->Unit(benchmark::kMillisecond);

void ToolFillet(benchmark::State& state)
{
    timeToolCall(state, filletCall(kitchen()));
}
BENCHMARK(ToolFillet)->Unit(benchmark::kMillisecond);

void KernelSubtract(benchmark::State& state)
{
    const TopoDS_Shape target = kitchen().shape(kitchen().worktop);
    const TopoDS_Shape tool = kitchen().shape(kitchen().drill);
    for (auto _ : state)
        benchmark::DoNotOptimize(ruvo::solidBoolean(target, tool, false));
}
BENCHMARK(KernelSubtract)->Unit(benchmark::kMillisecond);

void ToolSubtract(benchmark::State& state)
{
    timeToolCall(state, subtractCall(kitchen()));
}
BENCHMARK(ToolSubtract)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv, "offscreen");
}
