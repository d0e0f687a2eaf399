// links: varno_mesh_editing varno_subd varno_mesh_core varno_exact varno_records Qt6::Core Qt6::Gui
// One stroke of the draw brush (the stroke built from the mesh and one stamp)
// on a closed sphere of about 1,000,000 triangles, against the floor of
// moving the same vertices with the same falloff in a plain loop; and the
// stamp alone on a stroke built beforehand.
#include "bench/bench_main.h"

#include "mesh/editing/polygon_stroke.h"
#include "model/records/polygon_mesh.h"

#include <cmath>
#include <numbers>

namespace {

// A latitude-longitude sphere of radius 500 mm: 1,000 segments and 500
// bands give 998,000 triangles on 499,002 vertices.
const ruvo::PolygonMesh& sphere()
{
    static const ruvo::PolygonMesh mesh = [] {
        ruvo::PolygonMesh m;
        const int segments = 1000, bands = 500;
        const double r = 500.0;
        m.vertices.push_back({0, 0, -r});
        for (int j = 1; j < bands; ++j) {
            const double theta = std::numbers::pi * j / bands - std::numbers::pi / 2;
            for (int i = 0; i < segments; ++i) {
                const double phi = 2 * std::numbers::pi * i / segments;
                m.vertices.push_back({r * std::cos(theta) * std::cos(phi), r * std::cos(theta) * std::sin(phi),
                                      r * std::sin(theta)});
            }
        }
        m.vertices.push_back({0, 0, r});
        const auto ring = [&](int j, int i) { return static_cast<std::uint32_t>(1 + (j - 1) * segments + (i % segments)); };
        const auto top = static_cast<std::uint32_t>(m.vertices.size() - 1);
        for (int i = 0; i < segments; ++i) {
            m.triangles.push_back({0, ring(1, i + 1), ring(1, i)});
            m.triangles.push_back({top, ring(bands - 1, i), ring(bands - 1, i + 1)});
        }
        for (int j = 1; j < bands - 1; ++j)
            for (int i = 0; i < segments; ++i) {
                m.triangles.push_back({ring(j, i), ring(j, i + 1), ring(j + 1, i + 1)});
                m.triangles.push_back({ring(j, i), ring(j + 1, i + 1), ring(j + 1, i)});
            }
        return m;
    }();
    return mesh;
}

ruvo::BrushStamp stamp(double strength)
{
    ruvo::BrushStamp s;
    s.centre = {500, 0, 0};
    s.normal = {1, 0, 0};
    s.radius = 60.0;
    s.strength = strength;
    return s;
}

// Alternating signs keep the mesh where it started over the run.
void BM_DrawStroke(benchmark::State& state)
{
    ruvo::PolygonMesh mesh = sphere();
    double sign = 1.0;
    for (auto _ : state) {
        ruvo::PolygonStroke stroke(ruvo::BrushKind::Draw, mesh, false, false);
        benchmark::DoNotOptimize(stroke.apply(mesh, stamp(2.0 * sign)));
        sign = -sign;
    }
    state.counters["triangles"] = static_cast<double>(mesh.triangles.size());
}
BENCHMARK(BM_DrawStroke)->Unit(benchmark::kMillisecond);

void BM_DrawStampOnBuiltStroke(benchmark::State& state)
{
    ruvo::PolygonMesh mesh = sphere();
    ruvo::PolygonStroke stroke(ruvo::BrushKind::Draw, mesh, false, false);
    double sign = 1.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(stroke.apply(mesh, stamp(2.0 * sign)));
        sign = -sign;
    }
}
BENCHMARK(BM_DrawStampOnBuiltStroke)->Unit(benchmark::kMillisecond);

// The floor: the same vertices, the same smooth falloff, along the brush normal.
void BM_DrawFloorLoop(benchmark::State& state)
{
    ruvo::PolygonMesh mesh = sphere();
    double sign = 1.0;
    for (auto _ : state) {
        const ruvo::BrushStamp s = stamp(2.0 * sign);
        const double r2 = s.radius * s.radius;
        bool changed = false;
        for (ruvo::Vec3& p : mesh.vertices) {
            const ruvo::Vec3 offset = p - s.centre;
            const double squared = ruvo::dot(offset, offset);
            if (squared >= r2)
                continue;
            const double x = 1.0 - std::sqrt(squared) / s.radius;
            p = p + (x * x * (3.0 - 2.0 * x) * s.strength) * s.normal;
            changed = true;
        }
        benchmark::DoNotOptimize(changed);
        sign = -sign;
    }
}
BENCHMARK(BM_DrawFloorLoop)->Unit(benchmark::kMillisecond);

} // namespace
