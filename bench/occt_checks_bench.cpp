// links: varno_occt_checks TKPrim TKBO TKGeomAlgo
// RuvoIndexedAnalyzer against Open CASCADE's BRepCheck_Analyzer on large valid
// shapes: plates with grids of boolean-cut holes and a sewn mesh-like solid.
// Shapes 0, 1 and 2 are plates of 100, 400 and 900 holes (all holes in one
// face, where the face and wire checks are costliest), 3 a mesh of about
// 20,000 faces. The summary after the table gives the speed-up and how time
// grows with the face count.
#include "occt_checks/ruvo_indexed_analyzer.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRep_Builder.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS_Solid.hxx>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>
#include <stdexcept>

namespace {

// A square plate with a side x side grid of through holes, cut in one boolean.
TopoDS_Shape perforatedPlate(int side)
{
    const double pitch = 20.0;
    const double size = side * pitch;
    const TopoDS_Shape plate = BRepPrimAPI_MakeBox(size, size, 10.0).Shape();
    TopTools_ListOfShape tools;
    for (int i = 0; i < side; ++i) {
        for (int j = 0; j < side; ++j) {
            const gp_Ax2 axis(gp_Pnt(pitch * (i + 0.5), pitch * (j + 0.5), -1.0), gp_Dir(0, 0, 1));
            tools.Append(BRepPrimAPI_MakeCylinder(axis, 5.0, 12.0).Shape());
        }
    }
    TopTools_ListOfShape arguments;
    arguments.Append(plate);
    BRepAlgoAPI_Cut cut;
    cut.SetArguments(arguments);
    cut.SetTools(tools);
    cut.SetRunParallel(Standard_True);
    cut.Build();
    if (!cut.IsDone())
        throw std::runtime_error("plate cut failed");
    return cut.Shape();
}

// A closed mesh-like solid: every side of a cube split into k x k planar quads,
// each a face of its own, sewn into one shell the way an imported mesh is.
TopoDS_Shape sewnMeshCube(int k)
{
    const double size = 100.0;
    const double step = size / k;
    BRepBuilderAPI_Sewing sewing(1e-4);
    // Each side: an origin corner and two directions along it.
    const gp_Pnt origins[6] = {{0, 0, 0}, {0, 0, size}, {0, 0, 0}, {0, size, 0}, {0, 0, 0}, {size, 0, 0}};
    const gp_Vec us[6] = {{0, 1, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 1}, {0, 1, 0}};
    const gp_Vec vs[6] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int side = 0; side < 6; ++side) {
        for (int i = 0; i < k; ++i) {
            for (int j = 0; j < k; ++j) {
                const auto at = [&](int a, int b) {
                    return origins[side].Translated(us[side] * (a * step) + vs[side] * (b * step));
                };
                BRepBuilderAPI_MakePolygon quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1), Standard_True);
                sewing.Add(BRepBuilderAPI_MakeFace(quad.Wire(), Standard_True).Face());
            }
        }
    }
    sewing.Perform();
    TopExp_Explorer shells(sewing.SewedShape(), TopAbs_SHELL);
    if (!shells.More())
        throw std::runtime_error("sewing gave no shell");
    BRep_Builder builder;
    TopoDS_Solid solid;
    builder.MakeSolid(solid);
    builder.Add(solid, shells.Current());
    return solid;
}

int faceCount(const TopoDS_Shape& shape)
{
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    return faces.Extent();
}

const TopoDS_Shape& shapeFor(int id)
{
    static std::map<int, TopoDS_Shape> shapes;
    auto found = shapes.find(id);
    if (found != shapes.end())
        return found->second;
    const auto start = std::chrono::steady_clock::now();
    TopoDS_Shape shape;
    switch (id) {
    case 0: shape = perforatedPlate(10); break;
    case 1: shape = perforatedPlate(20); break;
    case 2: shape = perforatedPlate(30); break;
    case 3: shape = sewnMeshCube(58); break;
    default: throw std::logic_error("unknown shape");
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "shape %d: %d faces, built in %.1f s\n", id, faceCount(shape), seconds);
    return shapes.emplace(id, shape).first->second;
}

void BM_Indexed(benchmark::State& state)
{
    const TopoDS_Shape& shape = shapeFor(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const RuvoIndexedAnalyzer analyzer(shape, true, false, {});
        if (!analyzer.IsValid())
            state.SkipWithError("indexed analyzer: invalid");
    }
    state.counters["faces"] = faceCount(shape);
}

// As the exact-geometry services call it after an edit: every face but one is
// already proven valid and the filter skips it.
void BM_IndexedKnownFaces(benchmark::State& state)
{
    const TopoDS_Shape& shape = shapeFor(static_cast<int>(state.range(0)));
    TopTools_MapOfShape known;
    TopExp_Explorer faces(shape, TopAbs_FACE);
    for (faces.Next(); faces.More(); faces.Next())
        known.Add(faces.Current());
    for (auto _ : state) {
        const RuvoIndexedAnalyzer analyzer(shape, true, false,
                                           [&](const TopoDS_Shape& face) { return known.Contains(face); });
        if (!analyzer.IsValid())
            state.SkipWithError("indexed analyzer: invalid");
    }
    state.counters["faces"] = faceCount(shape);
}

void BM_OpenCascade(benchmark::State& state)
{
    const TopoDS_Shape& shape = shapeFor(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const BRepCheck_Analyzer analyzer(shape, Standard_True);
        if (!analyzer.IsValid())
            state.SkipWithError("BRepCheck_Analyzer: invalid");
    }
    state.counters["faces"] = faceCount(shape);
}

// The console table, then Open CASCADE's time over ours per shape and the
// growth of each from the smaller to the larger shape of a kind.
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type == Run::RT_Aggregate)
                continue;
            const std::string name = run.benchmark_name();
            const auto slash = name.find('/');
            // CPU time: the checks run on one thread, and a busy machine inflates wall time.
            // The fastest repetition: other load on the machine only ever adds time.
            const double seconds = run.GetAdjustedCPUTime() / 1000.0; // reported in ms
            auto& best = times[name.substr(0, slash)];
            const int id = std::stoi(name.substr(slash + 1));
            best[id] = best.count(id) ? std::min(best[id], seconds) : seconds;
            auto found = run.counters.find("faces");
            if (found != run.counters.end())
                faces[std::stoi(name.substr(slash + 1))] = found->second.value;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        auto& ours = times["BM_Indexed"];
        auto& theirs = times["BM_OpenCascade"];
        std::printf("\nshape  faces   indexed cpu s  BRepCheck cpu s  speed-up\n");
        for (const auto& [id, seconds] : ours) {
            if (theirs.count(id))
                std::printf("%5d %6.0f %15.3f %16.3f %8.2fx\n", id, faces[id], seconds, theirs[id],
                            theirs[id] / seconds);
        }
        const auto growth = [&](const char* what, int small, int large) {
            if (!ours.count(small) || !ours.count(large) || !theirs.count(small) || !theirs.count(large))
                return;
            const double faceRatio = faces[large] / faces[small];
            std::printf("%s: faces x%.2f, indexed time x%.2f (exponent %.2f), BRepCheck time x%.2f (exponent %.2f)\n",
                        what, faceRatio, ours[large] / ours[small],
                        std::log(ours[large] / ours[small]) / std::log(faceRatio), theirs[large] / theirs[small],
                        std::log(theirs[large] / theirs[small]) / std::log(faceRatio));
        };
        growth("plates of 100 to 400 holes", 0, 1);
        growth("plates of 400 to 900 holes", 1, 2);
        if (ours.count(1) && ours.count(2) && theirs.count(2))
            std::printf("900-hole plate: %.1fx faster than BRepCheck (goal 8x); 400 to 900 holes: time x%.2f for faces x%.2f\n",
                        theirs[2] / ours[2], ours[2] / ours[1], faces[2] / faces[1]);
    }

private:
    std::map<std::string, std::map<int, double>> times;
    std::map<int, double> faces;
};

} // namespace

BENCHMARK(BM_Indexed)->DenseRange(0, 3)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCascade)->DenseRange(0, 3)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexedKnownFaces)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
