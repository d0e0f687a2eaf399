// links: varno_walk varno_records Qt6::Core
// One walk tick and a longer move through a furnished floor: the box tree's
// query against handing every triangle to the navigator.
#include "bench/bench_main.h"

#include "render/walk/walk_bounds_index.h"
#include "render/walk/walk_navigation.h"
#include "tests/render/walk_triangles.h"

#include <vector>

namespace {

using ruvo::Vec3;
using ruvo::WalkNavigation;
using walk_test::addBox;
using walk_test::addQuad;
using walk_test::Triangles;

// A 40 × 40 grid of 400 mm blocks 1.2 m apart on a floor of 2 × 2 m tiles: 19,200 + 3,200 triangles.
struct Floor {
    Triangles triangles;
    ruvo::WalkBoundsIndex index;

    Floor()
    {
        for (int i = 0; i < 40; ++i)
            for (int j = 0; j < 40; ++j) {
                const double x = i * 2000.0;
                const double y = j * 2000.0;
                addQuad(triangles, {x, y, 0}, {x + 2000, y, 0}, {x + 2000, y + 2000, 0}, {x, y + 2000, 0});
                addBox(triangles, {x + 1200, y + 1200, 0}, {x + 1600, y + 1600, 900});
            }
        std::vector<ruvo::Bounds> boxes;
        for (const auto& t : triangles)
            boxes.push_back(ruvo::triangleBounds(t));
        index.build(boxes);
    }
};

const Floor& floorScene()
{
    static const Floor scene;
    return scene;
}

WalkNavigation indexed()
{
    const Floor& scene = floorScene();
    return WalkNavigation(1600, 220, -1000, [&scene](const ruvo::Bounds& box, const auto& visit) {
        scene.index.query(box, [&](std::int32_t item) { visit(scene.triangles[static_cast<std::size_t>(item)]); });
    });
}

WalkNavigation linear()
{
    const Floor& scene = floorScene();
    return WalkNavigation(1600, 220, -1000, [&scene](const ruvo::Bounds&, const auto& visit) {
        for (const auto& t : scene.triangles)
            visit(t);
    });
}

// One 16 ms tick at 1200 mm/s, diagonally into a block so the slide runs.
void walkTick(benchmark::State& state, WalkNavigation (*make)())
{
    for (auto _ : state) {
        const WalkNavigation navigator = make();
        benchmark::DoNotOptimize(navigator.move({40000 + 1030, 40000 + 1100, 0}, {13.6, 13.6, 0}));
    }
}

// A 3 m walk across the floor, past and into blocks.
void walkAcross(benchmark::State& state, WalkNavigation (*make)())
{
    for (auto _ : state) {
        const WalkNavigation navigator = make();
        benchmark::DoNotOptimize(navigator.move({40000 + 200, 40000 + 1400, 0}, {3000, 300, 0}));
    }
}

void BM_WalkTickIndexed(benchmark::State& state) { walkTick(state, indexed); }
void BM_WalkTickAllTriangles(benchmark::State& state) { walkTick(state, linear); }
void BM_WalkAcrossIndexed(benchmark::State& state) { walkAcross(state, indexed); }
void BM_WalkAcrossAllTriangles(benchmark::State& state) { walkAcross(state, linear); }

void BM_WalkBoundsIndexBuild(benchmark::State& state)
{
    std::vector<ruvo::Bounds> boxes;
    for (const auto& t : floorScene().triangles)
        boxes.push_back(ruvo::triangleBounds(t));
    for (auto _ : state) {
        ruvo::WalkBoundsIndex index(boxes);
        benchmark::DoNotOptimize(&index);
    }
}

BENCHMARK(BM_WalkTickIndexed);
BENCHMARK(BM_WalkTickAllTriangles);
BENCHMARK(BM_WalkAcrossIndexed);
BENCHMARK(BM_WalkAcrossAllTriangles);
BENCHMARK(BM_WalkBoundsIndexBuild);

} // namespace
