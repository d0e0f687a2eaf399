// links: varno_subd varno_mesh_core varno_exact varno_records Qt6::Core Qt6::Gui osdCPU
// Catmull-Clark evaluation of creased torus cages (a sharpness-2 ring, a
// fully sharp ring, a semi-sharp edge and a sharp corner) against
// OpenSubdiv's uniform refinement of the same cage, in double precision,
// at three sizes: 100,000 quads to level 1, 25,000 to level 2 and 1,000 to
// level 3. Both go from the cage's faces and creases to the last level's
// points; OpenSubdiv with its fastest settings for that (no full topology in
// the last level, points interpolated level by level into one buffer).
// Then OpenSubdiv's interpolation alone over a topology refined beforehand.
#include "tests/mesh/osd_reference.h"

#include "bench/bench_main.h"

#include "mesh/subd/subd_evaluation.h"
#include "tests/mesh/creased_cages.h"

#include <map>

namespace {

// Arguments: quads around, quads across the tube, level.
const creased_cages::Cage& cage(const benchmark::State& state)
{
    static std::map<std::pair<int, int>, creased_cages::Cage> cages;
    const std::pair key{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
    auto it = cages.find(key);
    if (it == cages.end())
        it = cages.emplace(key, creased_cages::creasedTorus(key.first, key.second)).first;
    return it->second;
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Args({400, 250, 1})->Args({200, 125, 2})->Args({40, 25, 3})->ArgNames({"around", "tube", "level"});
    b->Unit(benchmark::kMillisecond);
}

void BM_SubdLevelsOurs(benchmark::State& state)
{
    const creased_cages::Cage& c = cage(state);
    const int level = static_cast<int>(state.range(2));
    for (auto _ : state) {
        std::vector<ruvo::Vec3> points = c.points;
        ruvo::SubdCreases creases = c.creases;
        const ruvo::SubdQuads quads = ruvo::catmullClarkLevels(points, c.faces, &creases, level, false);
        benchmark::DoNotOptimize(points.data());
        benchmark::DoNotOptimize(quads.corner.data());
    }
}
BENCHMARK(BM_SubdLevelsOurs)->Apply(sizes);

void BM_SubdLevelsOpenSubdiv(benchmark::State& state)
{
    const creased_cages::Cage& c = cage(state);
    const int level = static_cast<int>(state.range(2));
    for (auto _ : state) {
        osd_reference::Refined refined = osd_reference::refine(c.points, c.faces, c.creases, level);
        benchmark::DoNotOptimize(refined.points.data());
    }
}
BENCHMARK(BM_SubdLevelsOpenSubdiv)->Apply(sizes);

void BM_SubdLevelsOpenSubdivInterpolationOnly(benchmark::State& state)
{
    const creased_cages::Cage& c = cage(state);
    const int level = static_cast<int>(state.range(2));
    osd_reference::Refined refined = osd_reference::refine(c.points, c.faces, c.creases, level);
    for (auto _ : state) {
        osd_reference::interpolate(refined);
        benchmark::DoNotOptimize(refined.points.data());
    }
}
BENCHMARK(BM_SubdLevelsOpenSubdivInterpolationOnly)->Apply(sizes);

} // namespace
