// links: varno_mcp_tools varno_mcp_measure varno_observation varno_geometry varno_model
// What an agent's measurements cost against the kernel's own calls for the
// same numbers: the geometry report of 24 filleted cabinets against
// BRepGProp's area and volume of the same shapes, and 1,000 rays through a
// 200-cabinet kitchen against IntCurvesFace_ShapeIntersector on the same
// boxes.
#include "bench/bench_main.h"
#include "geometry/exact/brep_payload.h"
#include "geometry/exact/entity_shape.h"
#include "mcp/measure/mesh_profiles.h"
#include "mcp/tools/geometry_report.h"
#include "model/document/cad_task.h"
#include "model/records/polygon_mesh.h"
#include "model/records/project_data.h"
#include "model/records/scene_hierarchy.h"

#include <QJsonArray>

#include <BRepBndLib.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRep_Builder.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <IntCurvesFace_ShapeIntersector.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Lin.hxx>

#include <random>

namespace {

using ruvo::Entity;
using ruvo::EntityKind;

// 24 cabinets of 600 x 560 x 720 mm with every edge rounded by 8 mm.
ruvo::ProjectData cabinets(QJsonArray& ids)
{
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(600, 560, 720).Shape();
    BRepFilletAPI_MakeFillet fillet(box);
    // The explorer reaches each of the 12 edges twice, once from each face that shares it, so the
    // same edge comes to Add more than once.
    for (TopExp_Explorer edges(box, TopAbs_EDGE); edges.More(); edges.Next())
        fillet.Add(8.0, TopoDS::Edge(edges.Current()));
    // The fillet is computed and written once, and all 24 cabinets take the same bytes. They
    // differ only in id, name and position.
    const QByteArray brep = ruvo::writeBrep(fillet.Shape());
    ruvo::ProjectData project;
    for (int i = 0; i < 24; ++i) {
        Entity cabinet(EntityKind::Brep);
        cabinet.name = QStringLiteral("Cabinet %1").arg(i);
        cabinet.geometryData = brep;
        // Two rows of twelve: i = 13 gives column 1, row 1, so (700, 800, 0). The 700 mm step
        // leaves 100 mm between cabinets 600 mm wide.
        cabinet.position = {700.0 * (i % 12), 800.0 * (i / 12), 0};
        project.objects.push_back(cabinet);
        ids.append(cabinet.id);
    }
    return project;
}

void BM_GeometryReport24Cabinets(benchmark::State& state)
{
    QJsonArray ids;
    // This call fills ids, so it has to come before the arguments are built from them. It also
    // keeps the filleting out of the timed loop.
    const ruvo::ProjectData project = cabinets(ids);
    const QJsonObject arguments{{"object_ids", ids}};
    for (auto _ : state)
        benchmark::DoNotOptimize(ruvo::mcpGeometryReport(project, {}, arguments, {}));
}
BENCHMARK(BM_GeometryReport24Cabinets)->Unit(benchmark::kMillisecond);

// The floor: the same world shapes, read from the same bytes, and the
// kernel's tight bounds, area and volume of each.
void BM_KernelProperties24Cabinets(benchmark::State& state)
{
    QJsonArray ids;
    // The ids are only there to satisfy the signature; the loop walks the objects themselves.
    const ruvo::ProjectData project = cabinets(ids);
    for (auto _ : state) {
        for (const Entity& entity : project.objects) {
            // Placed and read inside the timed loop, so that the cost of getting from bytes to a
            // shape counts in the floor too.
            const TopoDS_Shape shape = ruvo::entityWorldShape(ruvo::worldPlacedEntity(project.objects, entity));
            Bnd_Box bounds;
            // The two false flags ask for bounds from the exact geometry, not from a
            // triangulation, and without widening them by the shape's tolerances.
            BRepBndLib::AddOptimal(shape, bounds, Standard_False, Standard_False);
            GProp_GProps area;
            GProp_GProps volume;
            // The flags differ by position between these two calls. Here the first true skips
            // repeated shared faces; for the volume it admits closed shells only. The last false
            // in both keeps the integration on exact surfaces.
            BRepGProp::SurfaceProperties(shape, area, Standard_True, Standard_False);
            BRepGProp::VolumeProperties(shape, volume, Standard_True, Standard_False, Standard_False);
            benchmark::DoNotOptimize(area.Mass() + volume.Mass() + bounds.CornerMax().X());
        }
    }
}
BENCHMARK(BM_KernelProperties24Cabinets)->Unit(benchmark::kMillisecond);

// 200 cabinets in 10 rows of 20, as meshes and as exact boxes.
constexpr int kColumns = 20;
constexpr int kRows = 10;

ruvo::Vec3 corner(int i)
{
    // Index 45 is column 5 of row 2, so (3500, 1600, 0). The mesh scene and the exact one both
    // place their boxes by this, which keeps them comparable.
    return {700.0 * (i % kColumns), 800.0 * (i / kColumns), 0};
}

ruvo::PolygonMesh box(double w, double d, double h)
{
    ruvo::PolygonMesh mesh;
    // The bits of i choose the corner: bit 0 for x, bit 1 for y, bit 2 for z. Vertex 5 (binary
    // 101) is (w, 0, h).
    for (int i = 0; i < 8; ++i)
        mesh.vertices.push_back({(i & 1) ? w : 0, (i & 2) ? d : 0, (i & 4) ? h : 0});
    // Two triangles a side, in the order bottom, top, front, back, left, right, wound so that the
    // normals point outwards. The indices depend on the bit order above.
    mesh.triangles = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                      {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    return mesh;
}

ruvo::MeshProfileRequest kitchenRays()
{
    ruvo::MeshProfileRequest request;
    const QByteArray mesh = ruvo::encodePolygonMeshData(box(600, 560, 720));
    for (int i = 0; i < kColumns * kRows; ++i) {
        Entity cabinet(EntityKind::Mesh);
        cabinet.geometryData = mesh;
        cabinet.position = corner(i);
        request.project.objects.push_back(cabinet);
        request.objectIds.append(cabinet.id);
    }
    // Rays along the rows, each crossing up to ten cabinets.
    std::mt19937 random(29);
    // The generator's fixed seed gives the same rays on every call, which the kernel rows rely on.
    // A cabinet fills 600 of each 700 mm, so about one ray in seven runs down a gap and hits
    // nothing.
    std::uniform_real_distribution<double> across(0.0, 700.0 * kColumns);
    // Stays 1 mm clear of the bottom and top faces at 0 and 720, so no ray grazes them.
    std::uniform_real_distribution<double> up(1.0, 719.0);
    for (int i = 0; i < 1000; ++i) {
        ruvo::ProfileRay ray;
        // Braced initialisers are evaluated left to right, so x is drawn before z and the sequence
        // is well defined.
        ray.origin = {across(random), -500.0, up(random)};
        ray.direction = {0, 1, 0};
        // The last row ends at y = 9 * 800 + 560 = 7760, which is 8260 from the origin at -500, so
        // a ray reaches through all ten rows.
        ray.maxDistance = 9000.0;
        request.rays.push_back(ray);
    }
    // Ten cabinets entered and left make 20 face crossings on a ray, well below this limit.
    request.maxHits = 64;
    // The scene has 200 * 12 = 2,400 triangles, far under the budget.
    request.sceneOptions.triangleBudget = 1'500'000;
    request.progress = std::make_shared<ruvo::CadTaskProgress>();
    return request;
}

std::size_t hitCount(const QJsonObject& reply)
{
    // A reply without "rays", or a ray without "hits", reads as an empty array and adds nothing.
    std::size_t hits = 0;
    for (const QJsonValue& ray : reply.value("rays").toArray())
        hits += static_cast<std::size_t>(ray.toObject().value("hits").toArray().size());
    return hits;
}

// The whole profile task: the scene built from the meshes, then the rays.
void BM_RayProfile1000Rays200Cabinets(benchmark::State& state)
{
    const ruvo::MeshProfileRequest request = kitchenRays();
    std::size_t hits = 0;
    for (auto _ : state)
        hits = hitCount(ruvo::measureMeshProfiles(request).first);
    state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_RayProfile1000Rays200Cabinets)->Unit(benchmark::kMillisecond);

// A further probe of the same objects: the kept scene is reused.
void BM_RayProfile1000RaysKeptScene(benchmark::State& state)
{
    ruvo::MeshProfileRequest request = kitchenRays();
    // One untimed run builds the scene, the second half of the returned pair; the first half is
    // the reply that hitCount reads.
    request.cachedScene = ruvo::measureMeshProfiles(request).second;
    std::size_t hits = 0;
    for (auto _ : state)
        hits = hitCount(ruvo::measureMeshProfiles(request).first);
    state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_RayProfile1000RaysKeptScene)->Unit(benchmark::kMillisecond);

TopoDS_Compound exactKitchen()
{
    TopoDS_Compound kitchen;
    BRep_Builder builder;
    // The compound is null until this call, so it must come before the first Add. The boxes stay
    // separate solids in it.
    builder.MakeCompound(kitchen);
    for (int i = 0; i < kColumns * kRows; ++i) {
        const ruvo::Vec3 at = corner(i);
        builder.Add(kitchen, BRepPrimAPI_MakeBox(gp_Pnt(at.x, at.y, at.z), 600, 560, 720).Shape());
    }
    return kitchen;
}

// The floor: the kernel's intersector loaded with the same boxes, then every
// crossing of the same rays.
void kernelRays(benchmark::State& state, bool loadEachTime)
{
    const TopoDS_Compound kitchen = exactKitchen();
    // Only the rays are kept; the meshes made along with them are dropped before timing starts.
    const std::vector<ruvo::ProfileRay> rays = kitchenRays().rays;
    IntCurvesFace_ShapeIntersector loaded;
    loaded.Load(kitchen, 1e-6);
    std::size_t hits = 0;
    for (auto _ : state) {
        IntCurvesFace_ShapeIntersector fresh;
        if (loadEachTime)
            fresh.Load(kitchen, 1e-6);
        // With loadEachTime the load falls inside the timing; otherwise the intersector loaded
        // before the loop serves every round and the fresh one stays empty.
        IntCurvesFace_ShapeIntersector& intersector = loadEachTime ? fresh : loaded;
        // Reset each round, so the counter reports one pass over the rays however many iterations
        // run.
        hits = 0;
        for (const ruvo::ProfileRay& ray : rays) {
            // gp_Dir normalises the direction, so the parameters along the line, and the two
            // limits, are distances in millimetres.
            intersector.Perform(gp_Lin(gp_Pnt(ray.origin.x, ray.origin.y, ray.origin.z),
                                       gp_Dir(ray.direction.x, ray.direction.y, ray.direction.z)),
                                ray.minDistance, ray.maxDistance);
            hits += static_cast<std::size_t>(intersector.NbPnt());
            // The kernel numbers its points from 1 to NbPnt() inclusive.
            for (int k = 1; k <= intersector.NbPnt(); ++k)
                benchmark::DoNotOptimize(intersector.WParameter(k));
        }
    }
    state.counters["hits"] = static_cast<double>(hits);
}

void BM_KernelRays1000Rays200Boxes(benchmark::State& state)
{
    kernelRays(state, true);
}
BENCHMARK(BM_KernelRays1000Rays200Boxes)->Unit(benchmark::kMillisecond);

void BM_KernelRays1000RaysLoaded(benchmark::State& state)
{
    kernelRays(state, false);
}
BENCHMARK(BM_KernelRays1000RaysLoaded)->Unit(benchmark::kMillisecond);

} // namespace
