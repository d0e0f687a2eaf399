// links: varno_snapping varno_display varno_geometry varno_model Qt6::Gui
// Snap queries and picks under a moving cursor over 10,000 boxes, through the
// renderer's screen-space candidates, against a linear scan over every object
// of the same scene in the same run.
#include "bench/bench_main.h"
#include "model/records/entity.h"
#include "viewport/display/display_ray.h"
#include "viewport/display/preview_renderer.h"
#include "viewport/snapping/snap_settings.h"

#include <gp_Dir.hxx>
#include <gp_Lin.hxx>
#include <gp_Pnt.hxx>

#include <cmath>
#include <memory>

namespace {

using namespace ruvo;

// Measures snapping and picking over one static scene, a 100 by 100 grid of boxes seen from above.
// Each loop turns its step count into a cursor position, then either asks the renderer for the
// objects near that pixel or goes through all of them. Snap queries pass those indices to the
// settings' search, while picks intersect a downward ray with each object's topology. Both sides
// of a comparison walk the same cursor path, so their times can be set against each other.
constexpr int perSide = 100;
// Tied to the view matrix and to downRay, which both assume 10 mm per pixel: 10,000 mm across
// 1,000 pixels. Changing this alone makes the pick rays miss the point under the cursor.
constexpr int pixels = 1000;
const QSize viewSize(pixels, pixels);

struct Scene {
    PreviewRenderer renderer;
    QMatrix4x4 matrix;
    SnapSettings settings;
};

Scene& scene()
{
    // Built on the first call and kept for the whole run. Benchmarks call this before their loops,
    // so the rebuild is not timed.
    static std::unique_ptr<Scene> s = [] {
        auto made = std::make_unique<Scene>();
        std::vector<Entity> boxes;
        for (int j = 0; j < perSide; ++j)
            for (int i = 0; i < perSide; ++i) {
                Entity e(EntityKind::Rectangle);
                e.id = QStringLiteral("b%1_%2").arg(i).arg(j);
                e.width = e.depth = e.height = 50.0;
                // Boxes start every 100 mm and are 50 mm wide, which is 10 and 5 pixels in the
                // view below.
                e.position = {i * 100.0, j * 100.0, 0.0};
                boxes.push_back(e);
            }
        made->renderer.rebuild(boxes, QString());
        // Top view, 10 mm per pixel, looking down.
        made->matrix.ortho(-50.0f, 9950.0f, -50.0f, 9950.0f, -1000.0f, 1000.0f);
        made->settings.restoreDefaults();
        return made;
    }();
    return *s;
}

// The cursor walks a diagonal across the view, one step per iteration.
QPointF cursorAt(std::int64_t step)
{
    // Wraps after 997 steps, so t stays below 1. Step 0 gives (20, 30), and the path ends just
    // short of (980, 970), inside the view.
    const double t = static_cast<double>(step % 997) / 997.0;
    return {20.0 + t * (pixels - 40), 30.0 + t * (pixels - 60)};
}

QPointF project(const QMatrix4x4& m, const Vec3& p) { return projectWithW(m, viewSize, p).position; }

// Without ids the search covers every object; with them, only those indices. The face callback
// returns no point, so nothing is snapped through it.
std::vector<SnapResult> snapWith(Scene& s, const QPointF& cursor, const std::optional<std::vector<std::int32_t>>& ids)
{
    const QMatrix4x4 m = s.matrix;
    return s.settings.findCandidates(cursor, s.renderer.objects, [m](const Vec3& p) { return project(m, p); },
        [](const QPointF&, const FaceFrame&) { return std::optional<Vec3>(); }, std::nullopt, std::nullopt,
        std::nullopt, SnapGrid{}, {}, ids, false, s.matrix, viewSize);
}

void BM_SnapQuery(benchmark::State& state)
{
    Scene& s = scene();
    std::int64_t step = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        const QPointF cursor = cursorAt(step++);
        // The linear scan uses this same radius, so both look equally far around the cursor.
        const auto ids = s.renderer.spatialCandidates(cursor, s.settings.sensitivity + 3.0, s.matrix, viewSize);
        const auto results = snapWith(s, cursor, ids);
        found += results.size();
        benchmark::DoNotOptimize(results.data());
    }
    // Averages the snap results per query, not the object indices the spatial lookup returned.
    state.counters["candidates"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SnapQuery)->Unit(benchmark::kMicrosecond);

// The same search handed every object: each object's own screen index is asked.
void BM_SnapQueryAllObjects(benchmark::State& state)
{
    Scene& s = scene();
    std::int64_t step = 0;
    for (auto _ : state) {
        const auto results = snapWith(s, cursorAt(step++), std::nullopt);
        benchmark::DoNotOptimize(results.data());
    }
}
BENCHMARK(BM_SnapQueryAllObjects)->Unit(benchmark::kMicrosecond);

// The floor the index saves: project every vertex and edge segment of the scene.
void BM_SnapLinearScan(benchmark::State& state)
{
    Scene& s = scene();
    std::int64_t step = 0;
    const double reach = s.settings.sensitivity + 3.0;
    for (auto _ : state) {
        const QPointF cursor = cursorAt(step++);
        std::size_t near = 0;
        for (const DisplayObject& object : s.renderer.objects) {
            if (!object.topology)
                continue;
            for (const Vec3& p : object.topology->vertexPoints) {
                const QPointF q = project(s.matrix, p) - cursor;
                // The comparison adds 1 for a vertex within reach and 0 otherwise.
                near += std::hypot(q.x(), q.y()) <= reach;
            }
            const auto& lines = object.mesh.lineVertices;
            // Vertices come in pairs, one pair per segment. Testing v + 1 also covers an empty
            // list, where size() - 1 would wrap around.
            for (std::size_t v = 0; v + 1 < lines.size(); v += 2) {
                const auto& a = lines[v].position;
                const auto& b = lines[v + 1].position;
                near += segmentPixels(cursor, project(s.matrix, {a[0], a[1], a[2]}),
                                      project(s.matrix, {b[0], b[1], b[2]})) < reach;
            }
        }
        benchmark::DoNotOptimize(near);
    }
}
BENCHMARK(BM_SnapLinearScan)->Unit(benchmark::kMicrosecond);

gp_Lin downRay(const QPointF& cursor)
{
    // Inverse of the top view: pixel to world x, y; the ray looks down.
    const double x = -50.0 + cursor.x() * 10.0;
    // Pixel y grows downward and world y upward, hence the subtraction. Cursor (20, 30) becomes x
    // = -50 + 200 = 150 and y = 9950 - 300 = 9650.
    const double y = 9950.0 - cursor.y() * 10.0;
    return gp_Lin(gp_Pnt(x, y, 1000.0), gp_Dir(0, 0, -1));
}

void BM_PickSpatial(benchmark::State& state)
{
    Scene& s = scene();
    std::int64_t step = 0;
    for (auto _ : state) {
        const QPointF cursor = cursorAt(step++);
        const gp_Lin ray = downRay(cursor);
        // Stands for no hit, and stays so when the ray passes between boxes.
        double best = 1e100;
        // The returned values are indices into the renderer's objects, so they hold only until the
        // next rebuild.
        for (const std::int32_t i : s.renderer.spatialCandidates(cursor, 8.0, s.matrix, viewSize))
            for (const DisplayRayHit& hit : displayRayHits(*s.renderer.objects[static_cast<std::size_t>(i)].topology, ray))
                best = std::min(best, hit.distance);
        benchmark::DoNotOptimize(best);
    }
}
BENCHMARK(BM_PickSpatial)->Unit(benchmark::kMicrosecond);

void BM_PickLinearScan(benchmark::State& state)
{
    Scene& s = scene();
    std::int64_t step = 0;
    for (auto _ : state) {
        const gp_Lin ray = downRay(cursorAt(step++));
        double best = 1e100;
        // Runs the exact ray test on each object that has topology, with no screen-space filter
        // first.
        for (DisplayObject& object : s.renderer.objects)
            if (object.topology)
                for (const DisplayRayHit& hit : displayRayHits(*object.topology, ray))
                    best = std::min(best, hit.distance);
        benchmark::DoNotOptimize(best);
    }
}
BENCHMARK(BM_PickLinearScan)->Unit(benchmark::kMicrosecond);

} // namespace
