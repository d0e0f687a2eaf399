// links: varno_geometry varno_model varno_occt_checks
// What the exact-validation cache buys on a large solid: the first check of a
// shape against a second check of the unchanged shape and a check of the same
// shape with one face changed. The floor is the indexed analyzer run directly.
#include "geometry/exact/exact_validation.h"
#include "occt_checks/ruvo_indexed_analyzer.h"

#include <benchmark/benchmark.h>

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>

#include <chrono>
#include <cmath>
#include <stdexcept>

namespace {

constexpr int kGrid = 20;  // 6 x 20 x 20 = 2,400 faces

// A cube whose six sides are grids of square faces, sewn into one solid.
// Building it twice gives two shapes with equal proofs.
TopoDS_Shape gridCube()
{
    constexpr double step = 10.0;
    constexpr double side = kGrid * step;
    BRepBuilderAPI_Sewing sewing(1e-6);
    auto point = [](int axis, double w, double u, double v) {
        double c[3];
        c[axis] = w;
        c[(axis + 1) % 3] = u;
        c[(axis + 2) % 3] = v;
        return gp_Pnt(c[0], c[1], c[2]);
    };
    for (int axis = 0; axis < 3; ++axis)
        for (int level = 0; level < 2; ++level)
            for (int i = 0; i < kGrid; ++i)
                for (int j = 0; j < kGrid; ++j) {
                    const double w = level * side, u0 = i * step, u1 = u0 + step, v0 = j * step, v1 = v0 + step;
                    BRepBuilderAPI_MakePolygon quad(point(axis, w, u0, v0), point(axis, w, u1, v0),
                                                    point(axis, w, u1, v1), point(axis, w, u0, v1), Standard_True);
                    sewing.Add(BRepBuilderAPI_MakeFace(quad.Wire(), Standard_True).Face());
                }
    sewing.Perform();
    TopExp_Explorer shell(sewing.SewedShape(), TopAbs_SHELL);
    return BRepBuilderAPI_MakeSolid(TopoDS::Shell(shell.Current())).Solid();
}

const TopoDS_Shape& original()
{
    static const TopoDS_Shape shape = gridCube();
    return shape;
}

// The same solid built again, except that one face carries another tolerance.
const TopoDS_Shape& oneFaceChanged()
{
    static const TopoDS_Shape shape = [] {
        const TopoDS_Shape copy = gridCube();
        TopTools_IndexedMapOfShape faces;
        TopExp::MapShapes(copy, TopAbs_FACE, faces);
        const TopoDS_Face face = TopoDS::Face(faces(faces.Extent() / 2));
        BRep_Builder().UpdateFace(face, BRep_Tool::Tolerance(face) * 2.0);
        return copy;
    }();
    return shape;
}

void requireValid(const TopoDS_Shape& shape)
{
    if (!ruvo::checkExactShape(shape))
        throw std::runtime_error("benchmark shape is invalid");
}

void prepare()
{
    original();
    oneFaceChanged();
    ruvo::setExactValidationCacheBudget(1ull << 30);
    ruvo::clearExactValidationCache(true);
}

void BM_AnalyzerFloor(benchmark::State& state)
{
    prepare();
    for (auto _ : state) {
        RuvoIndexedAnalyzer analyzer(original(), Standard_True, Standard_False, {});
        benchmark::DoNotOptimize(analyzer.IsValid());
    }
}

void BM_FirstValidation(benchmark::State& state)
{
    prepare();
    for (auto _ : state) {
        state.PauseTiming();
        ruvo::clearExactValidationCache(true);
        state.ResumeTiming();
        requireValid(original());
    }
}

void BM_SecondValidationUnchanged(benchmark::State& state)
{
    prepare();
    requireValid(original());
    for (auto _ : state)
        requireValid(original());
}

void BM_ValidationOneFaceChanged(benchmark::State& state)
{
    prepare();
    for (auto _ : state) {
        state.PauseTiming();
        ruvo::clearExactValidationCache(true);
        requireValid(original());
        state.ResumeTiming();
        requireValid(oneFaceChanged());
    }
}

double millisecondsOf(const TopoDS_Shape& shape)
{
    const auto start = std::chrono::steady_clock::now();
    requireValid(shape);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The three cases in one run, as ratios against the first check.
void BM_CacheRatios(benchmark::State& state)
{
    double first = 0, unchanged = 0, changed = 0;
    for (auto _ : state) {
        prepare();
        first += millisecondsOf(original());
        unchanged += millisecondsOf(original());
        changed += millisecondsOf(oneFaceChanged());
    }
    state.counters["first_ms"] = benchmark::Counter(first, benchmark::Counter::kAvgIterations);
    state.counters["unchanged_ms"] = benchmark::Counter(unchanged, benchmark::Counter::kAvgIterations);
    state.counters["one_face_ms"] = benchmark::Counter(changed, benchmark::Counter::kAvgIterations);
    state.counters["first_over_unchanged"] = first / unchanged;
    state.counters["first_over_one_face"] = first / changed;
}

}  // namespace

BENCHMARK(BM_AnalyzerFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstValidation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SecondValidationUnchanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidationOneFaceChanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CacheRatios)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
