// links: varno_subd varno_mesh_core varno_exact varno_records Qt6::Core Qt6::Gui osdCPU
// Level-3 Catmull-Clark evaluation of a creased 1,000-quad cage (a torus
// with a sharpness-2 ring, a fully sharp ring, a semi-sharp edge and a sharp
// corner) against OpenSubdiv's uniform refinement of the same cage: both
// from the cage's faces and creases to the level-3 points, OpenSubdiv in
// double precision; and OpenSubdiv's interpolation alone over a topology
// refined beforehand.
#include "tests/mesh/osd_reference.h"

#include "bench/bench_main.h"

#include "mesh/subd/subd_evaluation.h"
#include "tests/mesh/creased_cages.h"

namespace {

const creased_cages::Cage& cage()
{
    static const creased_cages::Cage c = creased_cages::creasedTorus(40, 25);
    return c;
}

void BM_SubdLevel3Ours(benchmark::State& state)
{
    const creased_cages::Cage& c = cage();
    for (auto _ : state) {
        std::vector<ruvo::Vec3> points = c.points;
        std::vector<ruvo::SubdFace> faces = c.faces;
        ruvo::SubdCreases creases = c.creases;
        for (int l = 0; l < 3; ++l)
            ruvo::catmullClarkStep(points, faces, &creases);
        benchmark::DoNotOptimize(points.data());
    }
}
BENCHMARK(BM_SubdLevel3Ours)->Unit(benchmark::kMillisecond);

void BM_SubdLevel3OpenSubdiv(benchmark::State& state)
{
    const creased_cages::Cage& c = cage();
    for (auto _ : state) {
        osd_reference::Refined refined = osd_reference::refine(c.points, c.faces, c.creases, 3);
        benchmark::DoNotOptimize(refined.levels.back().data());
    }
}
BENCHMARK(BM_SubdLevel3OpenSubdiv)->Unit(benchmark::kMillisecond);

void BM_SubdLevel3OpenSubdivInterpolationOnly(benchmark::State& state)
{
    const creased_cages::Cage& c = cage();
    const osd_reference::Refined refined = osd_reference::refine(c.points, c.faces, c.creases, 3);
    osd_reference::Far::PrimvarRefinerReal<double> primvar(*refined.refiner);
    std::vector<std::vector<osd_reference::Point>> levels = refined.levels;
    for (auto _ : state) {
        for (int l = 1; l <= 3; ++l)
            primvar.Interpolate(l, levels[static_cast<std::size_t>(l) - 1], levels[static_cast<std::size_t>(l)]);
        benchmark::DoNotOptimize(levels.back().data());
    }
}
BENCHMARK(BM_SubdLevel3OpenSubdivInterpolationOnly)->Unit(benchmark::kMillisecond);

} // namespace
