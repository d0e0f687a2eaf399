// links: varno_shell varno_mcp_tools varno_surface_operations varno_widget varno_viewport varno_geometry varno_model Qt6::Widgets
// The varno_surface tool's cost around the kernel in a 200-object kitchen: a
// fillet of one cabinet edge and a subtraction of a drill from a worktop, each
// through the whole call (argument checks, copies, the background hand-off,
// validation, the commit and the reply), against the kernel operation alone
// on the same shapes at its fastest. Goal: a committed fillet within 1.3x the
// kernel's fillet. Between the two, for the fillet:
// - the operation: the kernel's fillet on a copy of the body with the result
//   check every fillet makes;
// - what the tool cannot leave out: the target's exact shape built from the
//   object, the operation on it, the reports of the result and of the target
//   in the world, and one B-rep text write of the result.
// Every call rounds with a radius of its own, so that each result is new to
// the validation cache as an edit is. The undo after each call is not timed.
// The tool's own rows pass an empty change callback. The InWindow rows ask
// the desktop window, shown on the display (run them under X, Xvfb will do),
// through its bridge as an agent's `varno --mcp` does, and time the call
// until its reply has arrived: the window's refresh (the 3D view's meshes,
// the outliner, the panels) is in it, the frame drawn after the reply is not.
// The MeetingFillet rows round the edge where a cabinet's top meets a round
// made before, with half its radius: the result has a torus face, whose exact
// box is far dearer than the fillet itself.
#include "app/shell/main_window.h"
#include "bench/bridge_call.h"
#include "bench/widget_bench_main.h"
#include "geometry/exact/entity_shape.h"
#include "geometry/exact/subshape_lookup.h"
#include "geometry/solids/solid_boolean.h"
#include "geometry/solids/solid_fillet.h"
#include "mcp/tools/surface_request.h"
#include "mcp/tools/tool_dispatcher.h"
#include "model/document/document.h"
#include "model/records/project_data.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/widget/viewport.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <TopoDS.hxx>
#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <string>

namespace {

// The kitchen: 20 runs of nine boards, a cabinet, a worktop and a drill
// through it, and plinths up to 200 objects.
struct KitchenIds {
    QString cabinet;
    QString worktop;
    QString drill;
    QString rounded; // a cabinet with one vertical edge rounded already
    int meetingEdge = 0; // its edge along the top that meets the round
};

constexpr double kEarlierRadius = 20.0;

ruvo::ProjectData kitchenProject(KitchenIds& ids)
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
    ids.cabinet = cabinetBox.id;
    project.objects.push_back(cabinetBox);
    ruvo::Entity top(ruvo::EntityKind::Rectangle);
    top.name = "Worktop";
    top.position = {1000, 2000, 900};
    top.width = 2400;
    top.depth = 600;
    top.height = 40;
    ids.worktop = top.id;
    project.objects.push_back(top);
    ruvo::Entity hole = ruvo::makeBrepEntity(
        BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(1300, 2300, 850), gp_Dir(0, 0, 1)), 30, 200).Shape(), "Drill",
        QString(), project.objects);
    ids.drill = hole.id;
    project.objects.push_back(hole);
    {
        const TopoDS_Shape box = BRepPrimAPI_MakeBox(gp_Pnt(3000, 2000, 0), 600, 560, 720).Shape();
        BRepFilletAPI_MakeFillet round(box);
        round.Add(kEarlierRadius, TopoDS::Edge(ruvo::subShape(box, TopAbs_EDGE, 1)));
        ruvo::Entity rounded = ruvo::makeBrepEntity(round.Shape(), "Rounded cabinet", QString(), project.objects);
        ids.rounded = rounded.id;
        const TopoDS_Shape stored = ruvo::entityWorldShape(rounded);
        for (int i = 1; i <= ruvo::subShapeCount(stored, TopAbs_EDGE) && ids.meetingEdge == 0; ++i)
            if (BRepAdaptor_Curve(TopoDS::Edge(ruvo::subShape(stored, TopAbs_EDGE, i))).GetType() == GeomAbs_Circle)
                ids.meetingEdge = i;
        project.objects.push_back(rounded);
    }
    while (project.objects.size() < 200) {
        ruvo::Entity filler(ruvo::EntityKind::Rectangle);
        filler.name = "Plinth";
        filler.position = {project.objects.size() * 100.0, -1000, 0};
        filler.width = filler.depth = filler.height = 80;
        project.objects.push_back(filler);
    }
    return project;
}

struct Kitchen : KitchenIds {
    ruvo::Document document;
    std::unique_ptr<ruvo::Viewport> viewport;

    Kitchen()
    {
        document.reset(kitchenProject(*this));
        viewport = std::make_unique<ruvo::Viewport>(document);
        viewport->syncDocument();
    }

    ruvo::Entity placed(const QString& id) const
    {
        return ruvo::worldPlacedEntity(document.data().objects, *document.find(id));
    }

    TopoDS_Shape shape(const QString& id) const { return ruvo::entityWorldShape(placed(id)); }

    QJsonObject call(const QJsonObject& arguments)
    {
        QJsonObject full = arguments;
        full.insert("project_id", document.data().projectId);
        full.insert("revision", QString::number(document.revision()));
        return ruvo::varnoMcpAction(document, *viewport, "varno_surface", full, [] {}, {});
    }
};

Kitchen& kitchen()
{
    static Kitchen* made = new Kitchen;
    return *made;
}

// The same kitchen in the desktop window, shown, with agents let in.
struct KitchenWindow : KitchenIds {
    std::unique_ptr<ruvo::MainWindow> window = std::make_unique<ruvo::MainWindow>();
    bool ready = false;

    KitchenWindow()
    {
        window->document.reset(kitchenProject(*this));
        window->refresh();
        ready = prepareShownWindow(*window);
    }

    ruvo::Document& document() { return window->document; }

    // An agent's call.
    BridgeReply call(const QJsonObject& arguments)
    {
        QJsonObject full = arguments;
        full.insert("project_id", document().data().projectId);
        full.insert("revision", QString::number(document().revision()));
        return callThroughBridge(*window, QStringLiteral("varno_surface"), full);
    }

    // Whether the view shows the object as the document holds it.
    bool shows(const QString& id) const
    {
        const ruvo::Entity* held = window->document.find(id);
        const ruvo::Viewport& view = *window->viewport;
        const std::int32_t slot = view.sceneRenderer.objectPosition(id);
        return held && slot >= 0
            && view.sceneRenderer.objects[static_cast<std::size_t>(slot)].entity.geometryData == held->geometryData;
    }

    // Takes the call back and lets the window draw, as it would before the
    // agent's next call.
    void undo()
    {
        window->viewport->resetToolState();
        document().undo();
        window->refresh();
        letWindowDraw();
    }
};

KitchenWindow& kitchenWindow()
{
    static KitchenWindow* made = new KitchenWindow;
    return *made;
}

// A radius of each call's own in the whole run, repetitions included, so
// that no result repeats an earlier one.
double nextRadius()
{
    static std::int64_t calls = 0;
    return 20.0 + 1e-6 * static_cast<double>(calls++ % 1000000);
}

// The fastest single call of a run: other load on the machine only ever adds
// time, and a call that ran undisturbed shows what the code costs.
class Fastest {
public:
    explicit Fastest(benchmark::State& state) : state(state) {}
    ~Fastest() { state.counters["fastest_ms"] = best; }

    template <typename Work>
    void time(Work&& work)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        note(std::chrono::steady_clock::now() - start);
    }

    // A time measured elsewhere (an agent's wait for its reply).
    void note(std::chrono::steady_clock::duration elapsed)
    {
        best = std::min(best, std::chrono::duration<double, std::milli>(elapsed).count());
    }

private:
    benchmark::State& state;
    double best = std::numeric_limits<double>::infinity();
};

int faceCount(const TopoDS_Shape& shape)
{
    return ruvo::subShapeCount(shape, TopAbs_FACE);
}

// The box keeps its six faces and gains the round.
constexpr int kFilletedFaces = 7;

// The kernel's fillet at its fastest: on the cabinet's shape copied
// beforehand, so that no location is carried through it, and unchecked.
void KernelFillet(benchmark::State& state)
{
    const TopoDS_Shape shape = BRepBuilderAPI_Copy(kitchen().shape(kitchen().cabinet)).Shape();
    const TopoDS_Edge edge = TopoDS::Edge(ruvo::subShape(shape, TopAbs_EDGE, 1));
    Fastest fastest(state);
    for (auto _ : state) {
        std::unique_ptr<BRepFilletAPI_MakeFillet> fillet;
        fastest.time([&] {
            fillet = std::make_unique<BRepFilletAPI_MakeFillet>(shape);
            fillet->Add(nextRadius(), edge);
            fillet->Build();
        });
        if (!fillet->IsDone() || faceCount(fillet->Shape()) != kFilletedFaces)
            state.SkipWithError("the kernel did not round the edge");
    }
}
BENCHMARK(KernelFillet)->Unit(benchmark::kMillisecond)->Repetitions(7);

void OperationFillet(benchmark::State& state)
{
    const TopoDS_Shape shape = kitchen().shape(kitchen().cabinet);
    Fastest fastest(state);
    for (auto _ : state) {
        TopoDS_Shape result;
        fastest.time([&] { result = ruvo::filletGeometry(shape, nextRadius(), {1}, {}); });
        if (faceCount(result) != kFilletedFaces)
            state.SkipWithError("the operation did not round the edge");
    }
}
BENCHMARK(OperationFillet)->Unit(benchmark::kMillisecond)->Repetitions(7);

void InherentFillet(benchmark::State& state)
{
    Kitchen& k = kitchen();
    const ruvo::Entity stored = *k.document.find(k.cabinet);
    const TopLoc_Location placement(ruvo::worldTransform(k.document.data().objects, k.cabinet));
    Fastest fastest(state);
    for (auto _ : state) {
        QJsonObject report;
        QJsonObject before;
        ruvo::StoredShape text;
        fastest.time([&] {
            const TopoDS_Shape own = ruvo::entityShape(stored);
            const TopoDS_Shape result = ruvo::filletGeometry(own, nextRadius(), {1}, {});
            report = ruvo::exactShapeReport(result.Moved(placement));
            before = ruvo::exactShapeReport(ruvo::subShape(own.Moved(placement), TopAbs_EDGE, 1));
            text = ruvo::storedLocalShape(stored, result);
        });
        if (report.value("faces").toInt() != kFilletedFaces || report.value("valid") != QJsonValue(true)
            || before.value("edges").toInt() != 1 || text.geometry.isEmpty())
            state.SkipWithError("the reports or the text are missing");
    }
}
BENCHMARK(InherentFillet)->Unit(benchmark::kMillisecond)->Repetitions(7);

// The whole call each iteration, checked to have committed the rounded
// cabinet; its undo step is taken back untimed.
void ToolFillet(benchmark::State& state)
{
    Kitchen& k = kitchen();
    Fastest fastest(state);
    for (auto _ : state) {
        const std::size_t revision = k.document.revision();
        QJsonObject reply;
        fastest.time([&] {
            reply = k.call({{"operation", "fillet"},
                            {"targets", QJsonArray{QJsonObject{{"object_id", k.cabinet}, {"edge", 1}}}},
                            {"parameters", QJsonObject{{"radius", nextRadius()}}}});
        });
        state.PauseTiming();
        const bool committed = k.document.revision() == revision + 1 && faceCount(k.shape(k.cabinet)) == kFilletedFaces
            && reply.value("geometry").toObject().value("faces").toInt() == kFilletedFaces;
        k.document.undo();
        if (!committed) {
            state.SkipWithError("the fillet was not committed");
            break;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(ToolFillet)->Unit(benchmark::kMillisecond)->Repetitions(7);

// The same call asked of the shown window; the view must show the rounded
// cabinet when the reply is back. Between calls the window draws, untimed.
void filletInWindow(benchmark::State& state, bool meeting)
{
    KitchenWindow& k = kitchenWindow();
    if (!k.ready) {
        state.SkipWithError("the window is not shown or does not let agents in (run under X)");
        return;
    }
    const QString& id = meeting ? k.rounded : k.cabinet;
    const int edge = meeting ? k.meetingEdge : 1;
    letWindowDraw();
    Fastest fastest(state);
    for (auto _ : state) {
        const std::size_t revision = k.document().revision();
        const double radius = meeting ? nextRadius() - 10.0 : nextRadius();
        const BridgeReply answer = k.call({{"operation", "fillet"},
                                           {"targets", QJsonArray{QJsonObject{{"object_id", id}, {"edge", edge}}}},
                                           {"parameters", QJsonObject{{"radius", radius}}}});
        fastest.note(answer.elapsed);
        state.PauseTiming();
        const int faces = answer.reply.value("result").toObject().value("geometry").toObject().value("faces").toInt();
        const bool committed = k.document().revision() == revision + 1 && k.shows(id)
            && faces == (meeting ? kFilletedFaces + 3 : kFilletedFaces);
        k.undo();
        if (!committed) {
            state.SkipWithError("the fillet was not committed and shown");
            break;
        }
        state.ResumeTiming();
    }
}

void ToolFilletInWindow(benchmark::State& state)
{
    filletInWindow(state, false);
}
BENCHMARK(ToolFilletInWindow)->Unit(benchmark::kMillisecond)->Repetitions(7);

// The kernel's fillet where the cabinet's top meets the earlier round.
void KernelFilletMeetingFillet(benchmark::State& state)
{
    const TopoDS_Shape shape = BRepBuilderAPI_Copy(kitchen().shape(kitchen().rounded)).Shape();
    const TopoDS_Edge edge = TopoDS::Edge(ruvo::subShape(shape, TopAbs_EDGE, kitchen().meetingEdge));
    Fastest fastest(state);
    for (auto _ : state) {
        std::unique_ptr<BRepFilletAPI_MakeFillet> fillet;
        const double radius = nextRadius() - 10.0;
        fastest.time([&] {
            fillet = std::make_unique<BRepFilletAPI_MakeFillet>(shape);
            fillet->Add(radius, edge);
            fillet->Build();
        });
        if (!fillet->IsDone() || faceCount(fillet->Shape()) != kFilletedFaces + 3)
            state.SkipWithError("the kernel did not round the edge");
    }
}
BENCHMARK(KernelFilletMeetingFillet)->Unit(benchmark::kMillisecond)->Repetitions(7);

void ToolFilletMeetingFilletInWindow(benchmark::State& state)
{
    filletInWindow(state, true);
}
BENCHMARK(ToolFilletMeetingFilletInWindow)->Unit(benchmark::kMillisecond)->Repetitions(7);

void KernelSubtract(benchmark::State& state)
{
    const TopoDS_Shape target = kitchen().shape(kitchen().worktop);
    const TopoDS_Shape tool = kitchen().shape(kitchen().drill);
    Fastest fastest(state);
    for (auto _ : state) {
        std::unique_ptr<BRepAlgoAPI_Cut> cut;
        fastest.time([&] { cut = std::make_unique<BRepAlgoAPI_Cut>(target, tool); });
        if (!cut->IsDone() || faceCount(cut->Shape()) != 7)
            state.SkipWithError("the kernel did not drill the worktop");
    }
}
BENCHMARK(KernelSubtract)->Unit(benchmark::kMillisecond)->Repetitions(7);

void OperationSubtract(benchmark::State& state)
{
    const TopoDS_Shape target = kitchen().shape(kitchen().worktop);
    const TopoDS_Shape tool = kitchen().shape(kitchen().drill);
    Fastest fastest(state);
    for (auto _ : state) {
        TopoDS_Shape result;
        fastest.time([&] { result = ruvo::solidBoolean(target, tool, false); });
        if (faceCount(result) != 7)
            state.SkipWithError("the operation did not drill the worktop");
    }
}
BENCHMARK(OperationSubtract)->Unit(benchmark::kMillisecond)->Repetitions(7);

void ToolSubtract(benchmark::State& state)
{
    Kitchen& k = kitchen();
    Fastest fastest(state);
    for (auto _ : state) {
        const std::size_t revision = k.document.revision();
        fastest.time([&] {
            k.call({{"operation", "subtract_solids"},
                    {"targets", QJsonArray{QJsonObject{{"object_id", k.worktop}}, QJsonObject{{"object_id", k.drill}}}}});
        });
        state.PauseTiming();
        const bool committed = k.document.revision() == revision + 1 && faceCount(k.shape(k.worktop)) == 7;
        k.document.undo();
        if (!committed) {
            state.SkipWithError("the subtraction was not committed");
            break;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(ToolSubtract)->Unit(benchmark::kMillisecond)->Repetitions(7);

// The console table, then each call's fastest single run over its floors'.
// Wall time: the call's work runs on the GUI thread and the CAD worker in turn.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto found = run.counters.find("fastest_ms");
            if (run.error_occurred || run.run_type == Run::RT_Aggregate || found == run.counters.end())
                continue;
            const std::string name = run.benchmark_name().substr(0, run.benchmark_name().find('/'));
            const double time = found->second.value;
            fastest[name] = fastest.count(name) ? std::min(fastest[name], time) : time;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto ratio = [&](const char* call, const char* floor) {
            if (fastest.count(call) && fastest.count(floor))
                std::printf("%s / %s at their fastest: %.2fx (%.2f ms over %.2f ms)\n", call, floor,
                            fastest[call] / fastest[floor], fastest[call], fastest[floor]);
        };
        ratio("ToolFillet", "KernelFillet");
        ratio("ToolFillet", "OperationFillet");
        ratio("ToolFillet", "InherentFillet");
        ratio("ToolFilletInWindow", "KernelFillet");
        ratio("ToolFilletInWindow", "ToolFillet");
        ratio("ToolFilletMeetingFilletInWindow", "KernelFilletMeetingFillet");
        ratio("InherentFillet", "KernelFillet");
        ratio("ToolSubtract", "KernelSubtract");
        ratio("ToolSubtract", "OperationSubtract");
    }

private:
    std::map<std::string, double> fastest;
};

} // namespace

int main(int argc, char** argv)
{
    // A home of the run's own, so the window's bridge is this run's alone.
    QTemporaryDir home;
    setenv("HOME", home.path().toUtf8().constData(), 1);
    RatioReporter reporter;
    return runWidgetBenchmarks(
        argc, argv, "xcb",
        [] {
            kitchenWindow().document().markSaved();
            kitchenWindow().window.reset();
        },
        &reporter);
}
