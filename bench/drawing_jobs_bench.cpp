// links: varno_tools varno_display varno_model varno_geometry
// A rectangle drawn on the top face of a heavy solid (a prism over a 600-gon,
// its exact payload well above the live-imprint limit): what the live preview
// does for it (the stroke's edges as a pending entity and its B-rep text)
// against the background job's exact imprint, and that imprint with the
// owner's display object prepared as the job does.
#include "bench/bench_main.h"

#include "geometry/exact/brep_payload.h"
#include "geometry/exact/entity_shape.h"
#include "geometry/exact/face_frame.h"
#include "geometry/exact/subshape_lookup.h"
#include "geometry/solids/planar_primitives.h"
#include "geometry/topology/sketch_imprint.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/display/display_object.h"

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRep_Builder.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>

#include <cmath>
#include <numbers>

namespace {

struct Drum {
    std::vector<ruvo::Entity> entities;
    int topFace = 0;
    ruvo::FaceFrame frame;
    TopoDS_Shape stroke;
};

const Drum& drum()
{
    static const Drum made = [] {
        BRepBuilderAPI_MakePolygon polygon;
        for (int i = 0; i < 600; ++i) {
            const double a = 2 * std::numbers::pi * i / 600;
            polygon.Add(gp_Pnt(500 * std::cos(a), 500 * std::sin(a), 0));
        }
        polygon.Close();
        const TopoDS_Shape shape =
            BRepPrimAPI_MakePrism(BRepBuilderAPI_MakeFace(polygon.Wire()).Face(), gp_Vec(0, 0, 300)).Shape();
        Drum d;
        d.entities.push_back(ruvo::makeBrepEntity(shape, QStringLiteral("drum"), {}, {}));
        TopTools_IndexedMapOfShape faces;
        TopExp::MapShapes(shape, TopAbs_FACE, faces);
        for (int i = 1; i <= faces.Extent(); ++i) {
            const ruvo::FaceFrame frame = ruvo::planarFaceFrame(TopoDS::Face(faces(i)), {});
            if (frame.normal.z > 0.999 && std::abs(frame.origin.z - 300) < 1e-6) {
                d.topFace = i;
                d.frame = frame;
            }
        }
        ruvo::FaceFrame top;
        top.origin = {0, 0, 300};
        d.stroke = ruvo::makeRectangleFace(top, gp_Pnt(-200, -100, 300), gp_Pnt(-50, -20, 300));
        return d;
    }();
    return made;
}

// The live preview's share: the stroke's edges as an entity and the job record's B-rep text.
void BM_PendingStrokePreview(benchmark::State& state)
{
    const Drum& d = drum();
    for (auto _ : state) {
        TopTools_IndexedMapOfShape edges;
        TopExp::MapShapes(d.stroke, TopAbs_EDGE, edges);
        BRep_Builder builder;
        TopoDS_Compound compound;
        builder.MakeCompound(compound);
        for (int i = 1; i <= edges.Extent(); ++i)
            builder.Add(compound, edges(i));
        ruvo::Entity pending = ruvo::makeBrepEntity(compound, QStringLiteral("pending"), {}, d.entities);
        QByteArray text = ruvo::writeBrep(d.stroke);
        benchmark::DoNotOptimize(pending.geometryData.data());
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_PendingStrokePreview)->Unit(benchmark::kMillisecond);

// The exact imprint alone, as the background job runs it.
void BM_ImprintAlone(benchmark::State& state)
{
    const Drum& d = drum();
    for (auto _ : state) {
        std::vector<ruvo::Entity> entities = d.entities;
        ruvo::imprintEntityLocal(entities, entities.front().id, d.topFace, d.stroke, false, d.frame);
        benchmark::DoNotOptimize(entities.front().geometryData.data());
    }
}
BENCHMARK(BM_ImprintAlone)->Unit(benchmark::kMillisecond);

// The whole job body: the imprint and the owner's display object.
void BM_DrawingJobBody(benchmark::State& state)
{
    const Drum& d = drum();
    for (auto _ : state) {
        std::vector<ruvo::Entity> entities = d.entities;
        ruvo::imprintEntityLocal(entities, entities.front().id, d.topFace, d.stroke, false, d.frame);
        ruvo::DisplayObject display =
            ruvo::prepareDisplayObject(ruvo::worldPlacedEntity(entities, entities.front()), nullptr);
        benchmark::DoNotOptimize(display.mesh.vertices.data());
    }
}
BENCHMARK(BM_DrawingJobBody)->Unit(benchmark::kMillisecond);

} // namespace
