// links: varno_drawing_generation varno_drawing_views varno_geometry varno_model
// Plan and front drawings of a 200-object kitchen (boards, cylinders, a few
// filleted worktops) beside Open CASCADE's hidden-line removal run alone on
// the same world shapes with the same projectors.
#include "drawings/generation/drawing_generation.h"
#include "drawings/generation/source_signature.h"
#include "drawings/views/view_choices.h"
#include "drawings/views/view_frame.h"
#include "geometry/exact/brep_payload.h"
#include "geometry/exact/entity_shape.h"
#include "model/records/project_data.h"
#include "model/records/scene_hierarchy.h"

#include <benchmark/benchmark.h>

#include <BRepAdaptor_Curve.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <HLRAlgo_Projector.hxx>
#include <HLRBRep_Algo.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Ax2.hxx>

#include <chrono>

namespace {

using namespace ruvo;

// The position is read relative to the parent group, so kitchen() can lay out each cabinet's parts
// from the cabinet's own corner.
Entity board(double w, double d, double h, Vec3 at, const QString& parent)
{
    Entity e(EntityKind::Rectangle);
    e.width = w;
    e.depth = d;
    e.height = h;
    e.position = at;
    e.parentId = parent;
    return e;
}

// A worktop with its front top edge rounded.
Entity worktop(double length, Vec3 at)
{
    const TopoDS_Shape slab = BRepPrimAPI_MakeBox(length, 600, 30).Shape();
    BRepFilletAPI_MakeFillet fillet(slab);
    for (TopExp_Explorer it(slab, TopAbs_EDGE); it.More(); it.Next()) {
        const BRepAdaptor_Curve c(TopoDS::Edge(it.Current()));
        const gp_Pnt m = c.Value(0.5 * (c.FirstParameter() + c.LastParameter()));
        // The slab spans y 0 to 600 and z 0 to 30, so a midpoint at y 0 and z 30 picks out one
        // edge: for a length of 3000 it lies at (1500, 0, 30), while upright edges have z 15 and
        // the top side edges y 300.
        if (std::abs(m.Y()) < 1e-9 && std::abs(m.Z() - 30) < 1e-9)
            fillet.Add(8.0, TopoDS::Edge(it.Current()));
    }
    Entity e(EntityKind::Brep);
    // Shape() runs the fillet's build on demand and throws if it fails.
    e.geometryData = writeBrep(fillet.Shape());
    e.position = at;
    return e;
}

// 20 cabinets of seven boards and a round handle, 36 legs and four worktops:
// 200 objects in one run along a wall.
ProjectData kitchen()
{
    // The list ends up with 220 entries, because the 20 cabinet groups come on top of the 200
    // solid objects: 140 boards, 20 handles, 36 legs and 4 worktops.
    ProjectData p;
    for (int i = 0; i < 20; ++i) {
        Entity cabinet(EntityKind::Group);
        cabinet.position = {i * 600.0, 0, 100};
        p.objects.push_back(cabinet);
        const QString id = cabinet.id;
        for (const Entity& part : {board(18, 560, 720, {0, 20, 0}, id), board(18, 560, 720, {582, 20, 0}, id),
                                   board(564, 560, 18, {18, 20, 0}, id), board(564, 560, 18, {18, 20, 702}, id),
                                   board(564, 18, 684, {18, 562, 18}, id), board(564, 540, 18, {18, 30, 351}, id),
                                   board(596, 18, 716, {2, 0, 2}, id)}) {
            // Elements of a braced list are const, so the panel metadata is set on a copy.
            Entity panel = part;
            panel.panel = PanelMetadata{};
            p.objects.push_back(panel);
        }
        Entity handle(EntityKind::Circle);
        handle.radius = 6;
        handle.height = 120;
        handle.position = {500, -30, 300};
        handle.parentId = id;
        p.objects.push_back(handle);
        for (double x : {40.0, 560.0}) {
            // Only the first 18 cabinets get a pair of legs, which gives the 36 that round the
            // count to 200.
            if (i >= 18)
                break;
            Entity leg(EntityKind::Circle);
            leg.radius = 20;
            leg.height = 100;
            // Legs have no parent, so x includes the cabinet offset; they fill z 0 to 100, where
            // the cabinets begin.
            leg.position = {i * 600.0 + x, 300, 0};
            p.objects.push_back(leg);
        }
    }
    // Four lengths of 3000 cover the 20 cabinets of 600, and z 820 is the cabinet base at 100 plus
    // its height of 720.
    for (int i = 0; i < 4; ++i)
        p.objects.push_back(worktop(3000, {i * 3000.0, 0, 820}));
    return p;
}

struct Kitchen {
    ProjectData project = kitchen();
    // Members initialise in declaration order, so project must stay above views, which are made
    // from it.
    std::vector<DrawingView> views{newDrawingView(project, DrawingTop, {}), newDrawingView(project, DrawingFront, {})};
    std::vector<TopoDS_Shape> shapes;

    Kitchen()
    {
        // The kernel knows nothing of groups, so it is handed shapes already placed in the world.
        for (const Entity& entity : flattened(project.objects))
            shapes.push_back(entityWorldShape(entity));
    }
};

// Built on the first call and then shared by the three benchmarks, so both sides measure the same
// scene.
const Kitchen& scene()
{
    static const Kitchen k;
    return k;
}

double generationMs()
{
    // The clock starts before scene() is called, so a caller must have built the scene already or
    // its construction is counted.
    const auto start = std::chrono::steady_clock::now();
    for (const DrawingView& view : scene().views)
        benchmark::DoNotOptimize(generateDrawing(scene().project, view));
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The floor: the kernel's exact hidden-line removal of the same shapes, one
// algorithm per view with every shape in it, as generation runs it.
double hiddenLineMs()
{
    const auto start = std::chrono::steady_clock::now();
    for (const DrawingView& view : scene().views) {
        const DrawingViewFrame f = drawingViewFrame(scene().project, view);
        Handle(HLRBRep_Algo) algo = new HLRBRep_Algo();
        algo->Projector(HLRAlgo_Projector(gp_Ax2(gp_Pnt(f.origin.x, f.origin.y, f.origin.z),
                                                 gp_Dir(f.direction.x, f.direction.y, f.direction.z),
                                                 gp_Dir(f.xAxis.x, f.xAxis.y, f.xAxis.z))));
        // The zero asks for no isoparametric lines. Every shape goes into the same algorithm so
        // that they can hide one another.
        for (const TopoDS_Shape& shape : scene().shapes)
            algo->Add(shape, 0);
        // Update() prepares the projected data that Hide() works on, so it has to come first.
        algo->Update();
        algo->Hide();
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_KitchenGeneration(benchmark::State& state)
{
    scene(); // built, and its shapes proven valid, before the clock runs
    // SetIterationTime takes seconds, hence the division; it counts only because the registration
    // asks for manual time.
    for (auto _ : state)
        state.SetIterationTime(generationMs() / 1000.0);
    state.counters["objects"] = double(scene().shapes.size());
}
BENCHMARK(BM_KitchenGeneration)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_KitchenKernelHiddenLines(benchmark::State& state)
{
    scene();
    for (auto _ : state)
        state.SetIterationTime(hiddenLineMs() / 1000.0);
    state.counters["shapes"] = double(scene().shapes.size());
}
BENCHMARK(BM_KitchenKernelHiddenLines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Both in one run, alternating; the goal is a ratio of at most 1.5.
void BM_KitchenGenerationOverHiddenLines(benchmark::State& state)
{
    double ours = 0.0;
    double floor = 0.0;
    scene();
    for (auto _ : state) {
        floor += hiddenLineMs();
        ours += generationMs();
    }
    state.counters["generation_ms"] = benchmark::Counter(ours, benchmark::Counter::kAvgIterations);
    state.counters["hidden_lines_ms"] = benchmark::Counter(floor, benchmark::Counter::kAvgIterations);
    // Both sums cover the same iterations, so they divide directly without averaging: 900 ms over
    // 600 ms gives 1.5.
    state.counters["ratio"] = ours / floor;
}
// Without manual time, the reported time of an iteration covers both runs together; the separate
// figures are in the counters.
BENCHMARK(BM_KitchenGenerationOverHiddenLines)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

#include "bench/bench_main.h"
