// links: varno_surface_operations varno_geometry varno_model
// A loft through 20 circular sections and the sewing of a 2,000-face sheet,
// each through the surface operation dispatcher and as Open CASCADE's own
// builder alone on the same input. The dispatcher's share on top is its
// input checks, the validity check of the result and, for a solid loft, the
// closed-solid statistics.
#include "geometry/exact/exact_validation.h"
#include "surfaces/operations/surface_operation.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepOffsetAPI_ThruSections.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Circ.hxx>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Circles rising 50 mm apart whose radii swell and narrow like a turned leg.
std::vector<TopoDS_Shape> loftSections()
{
    std::vector<TopoDS_Shape> sections;
    for (int i = 0; i < 20; ++i) {
        const double radius = 40.0 + 15.0 * std::sin(i * 0.6);
        const gp_Circ circle(gp_Ax2(gp_Pnt(0, 0, 50.0 * i), gp::DZ()), radius);
        sections.push_back(BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(circle).Edge()).Wire());
    }
    return sections;
}

// 50 × 40 loose squares of 10 mm, touching edge to edge, each its own face.
std::vector<TopoDS_Shape> looseSheet()
{
    std::vector<TopoDS_Shape> faces;
    for (int i = 0; i < 50; ++i) {
        for (int j = 0; j < 40; ++j) {
            BRepBuilderAPI_MakePolygon square(gp_Pnt(10.0 * i, 10.0 * j, 0), gp_Pnt(10.0 * (i + 1), 10.0 * j, 0),
                                              gp_Pnt(10.0 * (i + 1), 10.0 * (j + 1), 0),
                                              gp_Pnt(10.0 * i, 10.0 * (j + 1), 0), Standard_True);
            faces.push_back(BRepBuilderAPI_MakeFace(square.Wire(), Standard_True).Face());
        }
    }
    return faces;
}

void BM_LoftDispatcher(benchmark::State& state)
{
    const std::vector<TopoDS_Shape> sections = loftSections();
    ruvo::SurfaceOptions options;
    options.solid = true;
    for (auto _ : state) {
        // Each result is new geometry: no validity proof is cached between runs.
        ruvo::clearExactValidationCache(false);
        benchmark::DoNotOptimize(
            ruvo::computeSurfaceOperation(ruvo::SurfaceOperation::Loft, sections, options, nullptr, {}));
    }
}
BENCHMARK(BM_LoftDispatcher)->Unit(benchmark::kMillisecond);

void BM_LoftKernelAlone(benchmark::State& state)
{
    const std::vector<TopoDS_Shape> sections = loftSections();
    for (auto _ : state) {
        BRepOffsetAPI_ThruSections builder(Standard_True, Standard_False, 1e-7);
        for (const TopoDS_Shape& section : sections)
            builder.AddWire(TopoDS::Wire(section));
        builder.CheckCompatibility(Standard_True);
        builder.Build();
        benchmark::DoNotOptimize(builder.Shape());
    }
}
BENCHMARK(BM_LoftKernelAlone)->Unit(benchmark::kMillisecond);

void BM_SewDispatcher(benchmark::State& state)
{
    const std::vector<TopoDS_Shape> faces = looseSheet();
    for (auto _ : state) {
        ruvo::clearExactValidationCache(false);
        benchmark::DoNotOptimize(ruvo::computeSurfaceOperation(ruvo::SurfaceOperation::Sew, faces, {}, nullptr, {}));
    }
}
BENCHMARK(BM_SewDispatcher)->Unit(benchmark::kMillisecond);

void BM_SewKernelAlone(benchmark::State& state)
{
    const std::vector<TopoDS_Shape> faces = looseSheet();
    for (auto _ : state) {
        BRepBuilderAPI_Sewing sewing(1e-7, Standard_True, Standard_True, Standard_True, Standard_False);
        for (const TopoDS_Shape& face : faces)
            sewing.Add(face);
        sewing.Perform();
        benchmark::DoNotOptimize(sewing.SewedShape());
    }
}
BENCHMARK(BM_SewKernelAlone)->Unit(benchmark::kMillisecond);

} // namespace

#include "bench/bench_main.h"
