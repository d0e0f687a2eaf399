// links: varno_geometry varno_model
// Push/pull and Boolean on a cabinet-sized solid with a few hundred faces, and
// display tessellation of a 2,000-face solid cold and after a one-face edit,
// each beside Open CASCADE's own call on the same shape.
#include "geometry/exact/display_mesh.h"
#include "geometry/exact/exact_validation.h"
#include "geometry/solids/push_pull.h"
#include "geometry/solids/solid_boolean.h"
#include "model/records/performance_log.h"

#include <benchmark/benchmark.h>

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Face.hxx>

#include <QCoreApplication>

#include <memory>
#include <sstream>
#include <string>

namespace {

// A 600 × 400 × 720 cabinet carcass whose front carries a grid of shallow
// pockets; each pocket adds five faces.
TopoDS_Shape pocketedCabinet(int columns, int rows)
{
    const TopoDS_Shape body = BRepPrimAPI_MakeBox(600, 400, 720).Shape();
    BRep_Builder builder;
    TopoDS_Compound pockets;
    builder.MakeCompound(pockets);
    const double cellX = 600.0 / columns;
    const double cellZ = 720.0 / rows;
    for (int i = 0; i < columns; ++i) {
        for (int j = 0; j < rows; ++j) {
            builder.Add(pockets, BRepPrimAPI_MakeBox(gp_Pnt(i * cellX + cellX * 0.2, -1.0, j * cellZ + cellZ * 0.2),
                                                     cellX * 0.6, 6.0, cellZ * 0.6)
                                     .Shape());
        }
    }
    BRepAlgoAPI_Cut cut(body, pockets);
    return cut.Shape();
}

std::string brepText(const TopoDS_Shape& shape)
{
    std::ostringstream out;
    BRepTools::Write(shape, out);
    return out.str();
}

// Fresh topology and geometry each time, as a payload read gives.
TopoDS_Shape readText(const std::string& text)
{
    std::istringstream in(text);
    TopoDS_Shape shape;
    BRep_Builder builder;
    BRepTools::Read(shape, in, builder);
    return shape;
}

int faceCount(const TopoDS_Shape& shape)
{
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    return faces.Extent();
}

// Index of the first face whose bounds (x0, y0, z0, x1, y1, z1) pass the test, else 1.
template <typename Test>
int faceWhere(const TopoDS_Shape& shape, Test test)
{
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    for (int i = 1; i <= faces.Extent(); ++i) {
        Bnd_Box box;
        BRepBndLib::Add(faces(i), box);
        double x0, y0, z0, x1, y1, z1;
        box.Get(x0, y0, z0, x1, y1, z1);
        if (test(x0, y0, z0, x1, y1, z1))
            return i;
    }
    return 1;
}

// The carcass top.
int topFace(const TopoDS_Shape& shape)
{
    return faceWhere(shape, [](double x0, double, double z0, double x1, double, double) {
        return z0 > 719.9 && x1 - x0 > 599.0;
    });
}

// One pocket floor: a face lying at y = 5 (pockets are 5 mm deep).
int pocketFloor(const TopoDS_Shape& shape)
{
    return faceWhere(shape, [](double, double y0, double, double, double y1, double) { return y0 > 4.9 && y1 < 5.1; });
}

struct Cabinet {
    std::string text;
    int faces = 0;
    int top = 0;
};

const Cabinet& cabinet()
{
    static const Cabinet c = [] {
        const TopoDS_Shape shape = pocketedCabinet(10, 6); // 6 + 60 × 5 = 306 faces
        return Cabinet{brepText(shape), faceCount(shape), topFace(shape)};
    }();
    return c;
}

void BM_PushPullCabinetTop(benchmark::State& state)
{
    const Cabinet& c = cabinet();
    const bool keepSeams = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        ruvo::clearExactValidationCache(false);
        const TopoDS_Shape shape = readText(c.text);
        state.ResumeTiming();
        benchmark::DoNotOptimize(ruvo::pushPullFace(shape, c.top, 25.0, keepSeams));
    }
    state.counters["faces"] = c.faces;
}
BENCHMARK(BM_PushPullCabinetTop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The floor: the kernel's prism and fuse alone, no validation or seam merge.
void BM_OcctPrismFuseCabinetTop(benchmark::State& state)
{
    const Cabinet& c = cabinet();
    for (auto _ : state) {
        state.PauseTiming();
        const TopoDS_Shape shape = readText(c.text);
        TopTools_IndexedMapOfShape faces;
        TopExp::MapShapes(shape, TopAbs_FACE, faces);
        const TopoDS_Face top = TopoDS::Face(faces(c.top));
        state.ResumeTiming();
        BRepPrimAPI_MakePrism prism(top, gp_Vec(0, 0, 25), Standard_True, Standard_True);
        BRepAlgoAPI_Fuse fuse(shape, prism.Shape());
        benchmark::DoNotOptimize(fuse.Shape());
    }
    state.counters["faces"] = c.faces;
}
BENCHMARK(BM_OcctPrismFuseCabinetTop)->Unit(benchmark::kMillisecond);

void BM_SolidBooleanCabinetCut(benchmark::State& state)
{
    const Cabinet& c = cabinet();
    const TopoDS_Shape tool = BRepPrimAPI_MakeBox(gp_Pnt(-10, 200, 300), 620, 250, 30).Shape(); // a shelf groove
    for (auto _ : state) {
        state.PauseTiming();
        ruvo::clearExactValidationCache(false);
        const TopoDS_Shape shape = readText(c.text);
        state.ResumeTiming();
        benchmark::DoNotOptimize(ruvo::solidBoolean(shape, tool, false));
    }
    state.counters["faces"] = c.faces;
}
BENCHMARK(BM_SolidBooleanCabinetCut)->Unit(benchmark::kMillisecond);

void BM_OcctCutCabinet(benchmark::State& state)
{
    const Cabinet& c = cabinet();
    const TopoDS_Shape tool = BRepPrimAPI_MakeBox(gp_Pnt(-10, 200, 300), 620, 250, 30).Shape();
    for (auto _ : state) {
        state.PauseTiming();
        const TopoDS_Shape shape = readText(c.text);
        state.ResumeTiming();
        BRepAlgoAPI_Cut cut(shape, tool);
        benchmark::DoNotOptimize(cut.Shape());
    }
}
BENCHMARK(BM_OcctCutCabinet)->Unit(benchmark::kMillisecond);

// ---- Display tessellation of a 2,000-face solid --------------------------------

struct Large {
    std::string text;
    std::string edited;
    int faces = 0;
    std::shared_ptr<ruvo::TessellationSnapshot> snapshot;
};

const Large& large()
{
    static const Large l = [] {
        Large result;
        const TopoDS_Shape shape = pocketedCabinet(25, 16); // 6 + 400 × 5 = 2006 faces
        result.text = brepText(shape);
        result.faces = faceCount(shape);
        // One face edit: the floor of one pocket pushed 1 mm deeper.
        result.edited = brepText(ruvo::pushPullFace(shape, pocketFloor(shape), -1.0, false));
        result.snapshot = std::make_shared<ruvo::TessellationSnapshot>();
        ruvo::tessellateFaces(readText(result.text), false, nullptr, &result.snapshot->faces, true, false);
        return result;
    }();
    return l;
}

void BM_TessellateCold(benchmark::State& state)
{
    const Large& l = large();
    for (auto _ : state) {
        state.PauseTiming();
        const TopoDS_Shape shape = readText(l.text);
        ruvo::FaceMeshSlots faceSlots;
        state.ResumeTiming();
        benchmark::DoNotOptimize(ruvo::tessellateFaces(shape, false, nullptr, &faceSlots, true, false));
    }
    state.counters["faces"] = l.faces;
}
BENCHMARK(BM_TessellateCold)->Unit(benchmark::kMillisecond);

void BM_TessellateAfterOneFaceEdit(benchmark::State& state)
{
    const Large& l = large();
    for (auto _ : state) {
        state.PauseTiming();
        const TopoDS_Shape shape = readText(l.edited);
        ruvo::FaceMeshSlots faceSlots;
        state.ResumeTiming();
        benchmark::DoNotOptimize(ruvo::tessellateFaces(shape, false, l.snapshot, &faceSlots, true, false));
    }
    state.counters["faces"] = l.faces;
    // How many faces the edit made the mesher visit, counted outside the timing.
    ruvo::PerformanceLog& log = ruvo::PerformanceLog::instance();
    log.setEnabled(true);
    log.clear();
    ruvo::FaceMeshSlots faceSlots;
    ruvo::tessellateFaces(readText(l.edited), false, l.snapshot, &faceSlots, true, false);
    state.counters["meshed"] = log.countersSnapshot().value(QStringLiteral("display_faces_meshed"));
    log.setEnabled(false);
}
BENCHMARK(BM_TessellateAfterOneFaceEdit)->Unit(benchmark::kMillisecond);

// The floor: the kernel's mesher on the same shape, same deflections, no
// display arrays, keys or edges.
void BM_OcctIncrementalMesh(benchmark::State& state)
{
    const Large& l = large();
    const bool edited = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        const TopoDS_Shape shape = readText(edited ? l.edited : l.text);
        state.ResumeTiming();
        BRepMesh_IncrementalMesh mesher(shape, 0.4, Standard_False, 0.15, Standard_False);
        benchmark::DoNotOptimize(mesher.IsDone());
    }
    state.counters["faces"] = l.faces;
}
BENCHMARK(BM_OcctIncrementalMesh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

#include "bench/bench_main.h"
