// links: varno_mesh_core varno_exact varno_records Qt6::Core Qt6::Gui CGAL::CGAL
// The mesh checks on a closed torus of 1,000,000 triangles against CGAL's
// polygon-mesh processing on the same mesh: the diagnostics report against
// the border-cycle and volume functions (with and without building CGAL's
// halfedge mesh from the triangle list, which our report starts from), and
// the self-intersection pass against does_self_intersect.
#include "tests/mesh/cgal_reference.h"

#include "bench/bench_main.h"

#include "mesh/core/mesh_contacts.h"
#include "mesh/core/mesh_diagnostics.h"
#include "tests/mesh/mesh_test_shapes.h"

namespace {

const ruvo::PolygonMesh& torus()
{
    static const ruvo::PolygonMesh mesh = mesh_test::torus(1000, 500, 1000.0, 300.0);
    return mesh;
}

const cgal_reference::SurfaceMesh& cgalTorus()
{
    static const cgal_reference::SurfaceMesh mesh = cgal_reference::surfaceMesh(torus());
    return mesh;
}

void BM_DiagnosticsReport(benchmark::State& state)
{
    for (auto _ : state) {
        const QJsonObject report = ruvo::meshDiagnostics(torus(), false, {}, nullptr);
        benchmark::DoNotOptimize(report);
    }
}
BENCHMARK(BM_DiagnosticsReport)->Unit(benchmark::kMillisecond);

void BM_CgalBordersAndVolume(benchmark::State& state)
{
    const cgal_reference::SurfaceMesh& mesh = cgalTorus();
    for (auto _ : state) {
        benchmark::DoNotOptimize(cgal_reference::borderCycles(mesh));
        benchmark::DoNotOptimize(cgal_reference::volume(mesh));
    }
}
BENCHMARK(BM_CgalBordersAndVolume)->Unit(benchmark::kMillisecond);

void BM_CgalBuildBordersAndVolume(benchmark::State& state)
{
    for (auto _ : state) {
        const cgal_reference::SurfaceMesh mesh = cgal_reference::surfaceMesh(torus());
        benchmark::DoNotOptimize(cgal_reference::borderCycles(mesh));
        benchmark::DoNotOptimize(cgal_reference::volume(mesh));
    }
}
BENCHMARK(BM_CgalBuildBordersAndVolume)->Unit(benchmark::kMillisecond);

void BM_SelfIntersectionPass(benchmark::State& state)
{
    const ruvo::PolygonMesh& mesh = torus();
    for (auto _ : state) {
        const std::vector<ruvo::Bounds> boxes = ruvo::paddedTriangleBounds(mesh.vertices, mesh.triangles);
        ruvo::BoundsTree index;
        index.build(boxes);
        const QJsonObject report =
            ruvo::polygon_diagnostics::intersections(mesh.vertices, mesh.triangles, {}, boxes, index, false, nullptr);
        state.counters["tested"] = static_cast<double>(report.value("tested_candidates").toInteger());
        state.counters["bounds"] = static_cast<double>(report.value("bounds_candidates").toInteger());
        state.counters["complete"] = report.value("status").toString() == QLatin1String("checked") ? 1 : 0;
    }
}
BENCHMARK(BM_SelfIntersectionPass)->Unit(benchmark::kMillisecond);

void BM_CgalDoesSelfIntersect(benchmark::State& state)
{
    const cgal_reference::SurfaceMesh& mesh = cgalTorus();
    for (auto _ : state)
        benchmark::DoNotOptimize(cgal_reference::selfIntersects(mesh));
}
BENCHMARK(BM_CgalDoesSelfIntersect)->Unit(benchmark::kMillisecond);

} // namespace
