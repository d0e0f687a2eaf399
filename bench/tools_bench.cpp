// links: varno_tools varno_display varno_model varno_geometry
// The tools' own work beside the exact operation they drive: push/pull drag
// preview frames on a 300-face cabinet against the exact push/pull of the same
// face, and a move of 1,000 selected objects through the live-edit preview
// against the plain selection move.
#include "bench/bench_main.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/solids/push_pull.h"
#include "model/document/document.h"
#include "model/document/geometry_transaction.h"
#include "model/document/selection_transforms.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/display/display_object.h"
#include "viewport/tools/push_pull_preview.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBndLib.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRep_Builder.hxx>
#include <Bnd_Box.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Trsf.hxx>

#include <memory>

namespace {

// A 600 × 400 × 720 carcass with a 6 × 10 grid of front pockets: 306 faces.
TopoDS_Shape cabinetShape()
{
    const TopoDS_Shape body = BRepPrimAPI_MakeBox(600, 400, 720).Shape();
    BRep_Builder builder;
    TopoDS_Compound pockets;
    builder.MakeCompound(pockets);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 10; ++j)
            builder.Add(pockets, BRepPrimAPI_MakeBox(gp_Pnt(i * 100.0 + 20.0, -1.0, j * 72.0 + 14.4), 60.0, 6.0, 43.2)
                                     .Shape());
    return BRepAlgoAPI_Cut(body, pockets).Shape();
}

int topFace(const TopoDS_Shape& shape)
{
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    for (int i = 1; i <= faces.Extent(); ++i) {
        Bnd_Box box;
        BRepBndLib::Add(faces(i), box);
        double x0, y0, z0, x1, y1, z1;
        box.Get(x0, y0, z0, x1, y1, z1);
        if (z0 > 719.9 && x1 - x0 > 599.0)
            return i;
    }
    return 1;
}

struct Cabinet {
    TopoDS_Shape shape;
    int face = 1;
    ruvo::DisplayObject display;
};

const Cabinet& cabinet()
{
    static const Cabinet made = [] {
        Cabinet c;
        c.shape = cabinetShape();
        c.face = topFace(c.shape);
        std::vector<ruvo::Entity> none;
        ruvo::Entity entity = ruvo::makeBrepEntity(c.shape, QStringLiteral("Cabinet"), QString(), none);
        c.display = ruvo::prepareDisplayObject(entity, nullptr);
        return c;
    }();
    return made;
}

// One drag frame of the tool: the moved display mesh for a new distance.
void BM_PushPullDragPreviewFrame(benchmark::State& state)
{
    const Cabinet& c = cabinet();
    const auto edges = c.display.topology->faceEdges.value(c.face);
    double distance = 1.0;
    for (auto _ : state) {
        ruvo::Mesh moved = ruvo::pushPullPreviewMesh(c.display.mesh, edges, c.face, {0, 0, 1}, distance);
        benchmark::DoNotOptimize(moved.vertices.data());
        distance += 0.5;
    }
    state.counters["faces"] = c.display.topology->faces.Extent();
}
BENCHMARK(BM_PushPullDragPreviewFrame)->Unit(benchmark::kMicrosecond);

// The same frame with the face's seams merged, as a drag without Ctrl shows it.
void BM_PushPullDragPreviewFrameMergingSeams(benchmark::State& state)
{
    const Cabinet& c = cabinet();
    const auto edges = c.display.topology->faceEdges.value(c.face);
    const auto seams = ruvo::pushPullSeamEdges(*c.display.topology, c.face, {0, 0, 1});
    double distance = 1.0;
    for (auto _ : state) {
        ruvo::Mesh moved = ruvo::pushPullPreviewMesh(c.display.mesh, edges, c.face, {0, 0, 1}, distance, seams);
        benchmark::DoNotOptimize(moved.vertices.data());
        distance += 0.5;
    }
    state.counters["seams"] = double(seams.size());
}
BENCHMARK(BM_PushPullDragPreviewFrameMergingSeams)->Unit(benchmark::kMicrosecond);

// The seam search a drag runs once after the press.
void BM_PushPullSeamSearch(benchmark::State& state)
{
    const Cabinet& c = cabinet();
    for (auto _ : state)
        benchmark::DoNotOptimize(ruvo::pushPullSeamEdges(*c.display.topology, c.face, {0, 0, 1}));
}
BENCHMARK(BM_PushPullSeamSearch)->Unit(benchmark::kMicrosecond);

// The exact push/pull of the same face, what a commit computes once.
void BM_PushPullExactAlone(benchmark::State& state)
{
    const Cabinet& c = cabinet();
    for (auto _ : state)
        benchmark::DoNotOptimize(ruvo::pushPullFace(c.shape, c.face, 25.0, false));
}
BENCHMARK(BM_PushPullExactAlone)->Unit(benchmark::kMillisecond);

std::vector<ruvo::Entity> boxes(int count)
{
    std::vector<ruvo::Entity> entities;
    for (int i = 0; i < count; ++i) {
        ruvo::Entity e(ruvo::EntityKind::Rectangle);
        e.id = QStringLiteral("b%1").arg(i);
        e.width = 80;
        e.depth = 80;
        e.height = 80;
        e.position = {double(i % 40) * 100.0, double(i / 40) * 100.0, 0.0};
        entities.push_back(e);
    }
    return entities;
}

// The Move tool's preview step over 1,000 selected objects: the live edit on
// a copy of the base snapshot, validated against it.
void BM_MoveThousandThroughPreview(benchmark::State& state)
{
    ruvo::Document document;
    document.reset(boxes(1000));
    QList<QString> ids;
    for (const ruvo::Entity& e : document.data().objects)
        ids.append(e.id);
    ruvo::GeometryTransaction transaction;
    transaction.begin(document);
    double x = 1.0;
    for (auto _ : state) {
        gp_Trsf move;
        move.SetTranslation(gp_Vec(x, 0, 0));
        transaction.preview([&](std::vector<ruvo::Entity>& entities) { ruvo::transformSelection(entities, ids, move); });
        x += 1.0;
    }
}
BENCHMARK(BM_MoveThousandThroughPreview)->Unit(benchmark::kMillisecond);

// The selection move alone on the same list.
void BM_MoveThousandAlone(benchmark::State& state)
{
    const std::vector<ruvo::Entity> base = boxes(1000);
    QList<QString> ids;
    for (const ruvo::Entity& e : base)
        ids.append(e.id);
    double x = 1.0;
    for (auto _ : state) {
        std::vector<ruvo::Entity> entities = base;
        gp_Trsf move;
        move.SetTranslation(gp_Vec(x, 0, 0));
        ruvo::transformSelection(entities, ids, move);
        benchmark::DoNotOptimize(entities.data());
        x += 1.0;
    }
}
BENCHMARK(BM_MoveThousandAlone)->Unit(benchmark::kMillisecond);

} // namespace
