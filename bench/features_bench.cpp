// links: varno_geometry varno_model
// Fillet of outer edges on a cabinet carcass with a few hundred faces (shelf-pin
// holes), against the kernel's fillet builder alone on the same edges.
#include "geometry/solids/solid_fillet.h"
#include "geometry/solids/wire_fillet.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAdaptor_Curve.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRep_Builder.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <vector>

namespace {

struct Carcass {
    TopoDS_Shape shape;
    std::vector<int> edges;
    int faces = 0;
};

// 600 x 560 x 720 mm carcass of 18 mm panels, open at the front, with two rows of
// 5 mm shelf-pin holes every 16 mm in both sides; the four outer vertical edges are filleted.
const Carcass& carcass()
{
    static const Carcass built = [] {
        const TopoDS_Shape outer = BRepPrimAPI_MakeBox(600, 560, 720).Shape();
        const TopoDS_Shape cavity = BRepPrimAPI_MakeBox(gp_Pnt(18, -1, 18), gp_Pnt(582, 542, 702)).Shape();
        BRep_Builder builder;
        TopoDS_Compound holes;
        builder.MakeCompound(holes);
        for (double y : {37.0, 505.0}) {
            for (double z = 100; z <= 650; z += 16) {
                builder.Add(holes, BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(8, y, z), gp_Dir(1, 0, 0)), 2.5, 10).Shape());
                builder.Add(holes,
                            BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(592, y, z), gp_Dir(-1, 0, 0)), 2.5, 10).Shape());
            }
        }
        const TopoDS_Shape shell = BRepAlgoAPI_Cut(outer, cavity).Shape();
        Carcass result;
        result.shape = BRepAlgoAPI_Cut(shell, holes).Shape();
        TopTools_IndexedMapOfShape edges;
        TopExp::MapShapes(result.shape, TopAbs_EDGE, edges);
        for (int i = 1; i <= edges.Extent(); ++i) {
            BRepAdaptor_Curve curve(TopoDS::Edge(edges(i)));
            const gp_Pnt a = curve.Value(curve.FirstParameter());
            const gp_Pnt b = curve.Value(curve.LastParameter());
            const bool vertical = curve.GetType() == GeomAbs_Line && std::abs(a.X() - b.X()) < 1e-9
                                  && std::abs(a.Y() - b.Y()) < 1e-9 && std::abs(std::abs(a.Z() - b.Z()) - 720) < 1e-9;
            const bool outside = (a.X() < 1e-9 || a.X() > 600 - 1e-9) && (a.Y() < 1e-9 || a.Y() > 560 - 1e-9);
            if (vertical && outside)
                result.edges.push_back(i);
        }
        TopTools_IndexedMapOfShape faces;
        TopExp::MapShapes(result.shape, TopAbs_FACE, faces);
        result.faces = faces.Extent();
        if (result.edges.size() != 4)
            throw std::runtime_error("carcass edges not found");
        return result;
    }();
    return built;
}

void BM_FilletGeometry(benchmark::State& state)
{
    const Carcass& c = carcass();
    for (auto _ : state) {
        TopoDS_Shape rounded = ruvo::filletGeometry(c.shape, 3.0, c.edges, {});
        benchmark::DoNotOptimize(rounded);
    }
    state.counters["faces"] = c.faces;
}
BENCHMARK(BM_FilletGeometry)->Unit(benchmark::kMillisecond);

// The floor: the kernel's fillet builder on the same edges, no copy and no checks.
void BM_KernelFillet(benchmark::State& state)
{
    const Carcass& c = carcass();
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(c.shape, TopAbs_EDGE, edges);
    for (auto _ : state) {
        BRepFilletAPI_MakeFillet fillet(c.shape, ChFi3d_Rational);
        for (int i : c.edges)
            fillet.Add(3.0, TopoDS::Edge(edges(i)));
        fillet.Build();
        if (!fillet.IsDone())
            state.SkipWithError("kernel fillet failed");
        TopoDS_Shape rounded = fillet.Shape();
        benchmark::DoNotOptimize(rounded);
    }
    state.counters["faces"] = c.faces;
}
BENCHMARK(BM_KernelFillet)->Unit(benchmark::kMillisecond);

// The result check alone: the validity analysis of the rounded carcass.
void BM_FilletResultCheck(benchmark::State& state)
{
    const Carcass& c = carcass();
    const TopoDS_Shape rounded = ruvo::filletGeometry(c.shape, 3.0, c.edges, {});
    for (auto _ : state)
        benchmark::DoNotOptimize(ruvo::checkFilletResult(rounded));
}
BENCHMARK(BM_FilletResultCheck)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
