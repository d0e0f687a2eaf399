// links: varno_tools varno_display varno_model varno_geometry
// The local-edit batch of a face move on several heavy cabinets: the owners
// computed ahead on the geometry pool against the same owners edited one by
// one, and one owner's edit alone (the floor both build on).
#include "bench/bench_main.h"

#include "geometry/exact/entity_shape.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/tools/local_edit_batch.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBndLib.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRep_Builder.hxx>
#include <Bnd_Box.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Trsf.hxx>

namespace {

constexpr int kOwners = 4;

// A 600 × 400 × 720 carcass with a 6 × 10 grid of front pockets, at x.
TopoDS_Shape cabinetShape(double x)
{
    const TopoDS_Shape body = BRepPrimAPI_MakeBox(gp_Pnt(x, 0, 0), 600, 400, 720).Shape();
    BRep_Builder builder;
    TopoDS_Compound pockets;
    builder.MakeCompound(pockets);
    // Each cell is 100 wide and 72 high, with the pocket centred in it: 20 + 60 + 20 and 14.4 +
    // 43.2 + 14.4. The boxes start at y = -1, so they cut cleanly through the front plane and
    // leave pockets 5 deep. The highest pocket ends at 705.6, which keeps the top face whole.
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 10; ++j)
            builder.Add(pockets,
                        BRepPrimAPI_MakeBox(gp_Pnt(x + i * 100.0 + 20.0, -1.0, j * 72.0 + 14.4), 60.0, 6.0, 43.2)
                            .Shape());
    return BRepAlgoAPI_Cut(body, pockets).Shape();
}

// Returns the 1-based position in the TopExp::MapShapes order, which is meaningful only for a
// shape with that same face order.
int topFace(const TopoDS_Shape& shape)
{
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    for (int i = 1; i <= faces.Extent(); ++i) {
        Bnd_Box box;
        BRepBndLib::Add(faces(i), box);
        double x0, y0, z0, x1, y1, z1;
        box.Get(x0, y0, z0, x1, y1, z1);
        // Only the top face has its lowest point near 720 and spans the full 600 width; the side
        // walls reach 720 but start at 0. The slack absorbs the tolerance that the bounding box
        // adds.
        if (z0 > 719.9 && x1 - x0 > 599.0)
            return i;
    }
    return 1;
}

// jobs[i] edits entities[i]; both are filled in the same order.
struct Scene {
    std::vector<ruvo::Entity> entities;
    std::vector<ruvo::LocalEditJob> jobs;
};

const Scene& scene()
{
    static const Scene made = [] {
        Scene s;
        // Cabinets 600 wide at a spacing of 1000 leave a gap of 400, so neighbours never touch.
        for (int i = 0; i < kOwners; ++i)
            s.entities.push_back(ruvo::makeBrepEntity(cabinetShape(i * 1000.0), QStringLiteral("Cabinet"), QString(),
                                                      s.entities));
        gp_Trsf up;
        up.SetTranslation(gp_Vec(0, 0, 25));
        // A second loop, so that each owner is placed against the complete entity list.
        for (const ruvo::Entity& e : s.entities) {
            ruvo::LocalEditJob job;
            job.ownerId = e.id;
            job.owner = ruvo::worldPlacedEntity(s.entities, e);
            job.baseOwner = job.owner;
            // The face is looked up on the world shape of the job's owner, the same shape the
            // single-owner benchmark edits with this index.
            job.subShapes = {{TopAbs_FACE, topFace(ruvo::entityWorldShape(job.owner))}};
            job.transform = gp_GTrsf(up);
            // Records whether the payload passes the heavy threshold. runBatch counts this flag
            // and then overwrites it.
            job.precompute = e.geometryData.size() > ruvo::kHeavyPayloadBytes;
            s.jobs.push_back(std::move(job));
        }
        return s;
    }();
    return made;
}

void runBatch(benchmark::State& state, bool precompute)
{
    const Scene& s = scene();
    // A copy, so that forcing the flag for one benchmark does not change the shared scene for the
    // next.
    std::vector<ruvo::LocalEditJob> jobs = s.jobs;
    int heavy = 0;
    for (ruvo::LocalEditJob& job : jobs) {
        // Counted before the overwrite below, so the counter reports how many owners are heavy by
        // size, whichever mode is being timed.
        heavy += job.precompute ? 1 : 0;
        job.precompute = precompute;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(ruvo::runLocalEditBatch(s.entities, jobs).objects.data());
    state.counters["owners"] = kOwners;
    state.counters["heavy_owners"] = heavy;
    state.counters["payload_kib"] = double(s.entities.front().geometryData.size()) / 1024.0;
}

void BM_LocalEditBatchPrecomputed(benchmark::State& state) { runBatch(state, true); }
// Wall time, because work done on pool threads does not show in the main thread's CPU time.
BENCHMARK(BM_LocalEditBatchPrecomputed)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LocalEditBatchSequential(benchmark::State& state) { runBatch(state, false); }
BENCHMARK(BM_LocalEditBatchSequential)->Unit(benchmark::kMillisecond)->UseRealTime();

// One owner's face move alone, without the batch around it.
void BM_LocalEditOneOwnerAlone(benchmark::State& state)
{
    // The timed loop also fetches the owner's world shape on each pass, so that cost is part of
    // this floor.
    const ruvo::LocalEditJob& job = scene().jobs.front();
    for (auto _ : state)
        benchmark::DoNotOptimize(ruvo::transformSubShapes(ruvo::entityWorldShape(job.owner), job.subShapes,
                                                          job.transform));
}
BENCHMARK(BM_LocalEditOneOwnerAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
