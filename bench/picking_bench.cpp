// links: varno_widget varno_viewport varno_geometry varno_model
// The 3D view's picks under a moving cursor over 10,000 boxes seen from the
// top: the main pick with edges preferred, the Tab candidate list (also with
// its id index read afresh, as on the first move after an added or removed
// object), a Select tool mouse move as the window gets it and the surface
// pick, each through the screen-space index, against the same edge-and-ray
// test run over every display object in the same run. Needs a display: run
// it under xvfb-run with QT_QPA_PLATFORM=xcb.
#include "bench/bench_viewport.h"
#include "bench/widget_bench_main.h"
#include "model/document/document.h"
#include "model/records/entity.h"
#include "viewport/display/display_ray.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_scene_index_state.h"
#include "viewport/widget/viewport_tool_state.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWindow>

#include <gp_Dir.hxx>
#include <gp_Lin.hxx>
#include <gp_Pnt.hxx>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

constexpr int perSide = 100;

struct PickScene {
    ruvo::Document document;
    std::unique_ptr<ruvo::Viewport> viewport;

    PickScene()
    {
        std::vector<ruvo::Entity> boxes;
        for (int j = 0; j < perSide; ++j)
            for (int i = 0; i < perSide; ++i) {
                ruvo::Entity e(ruvo::EntityKind::Rectangle);
                e.id = QStringLiteral("b%1_%2").arg(i).arg(j);
                e.width = 60.0;
                e.depth = 60.0;
                e.height = 40.0 + (i + j) % 5 * 10.0;
                e.position = {i * 100.0, j * 100.0, 0.0};
                boxes.push_back(std::move(e));
            }
        document.reset(std::move(boxes));
        viewport = std::make_unique<ruvo::Viewport>(document);
        viewport->resize(1000, 1000);
        showExposed(*viewport);
        viewport->grabFramebuffer();
        viewport->setStandardView(0);
        ruvo::CameraPose pose = viewport->cameraPose();
        pose.target = {4950, 4950, 0};
        pose.distance = 10000;
        viewport->setCameraPose(pose);
        viewport->toolState->tool = 0;
    }
};

std::unique_ptr<PickScene> sharedScene;

PickScene& scene()
{
    if (!sharedScene)
        sharedScene = std::make_unique<PickScene>();
    return *sharedScene;
}

// A cursor sweeping the view on a diagonal, crossing boxes, gaps and edges.
QPointF cursorAt(std::int64_t step)
{
    const double t = static_cast<double>(step % 4000);
    return {50.0 + std::fmod(t * 0.937, 900.0), 50.0 + std::fmod(t * 0.611, 900.0)};
}

void BM_PickPreferEdges(benchmark::State& state)
{
    PickScene& s = scene();
    std::int64_t step = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(s.viewport->pick(cursorAt(step++), true, true));
}
BENCHMARK(BM_PickPreferEdges)->Unit(benchmark::kMicrosecond);

void BM_PickCandidateList(benchmark::State& state)
{
    PickScene& s = scene();
    std::int64_t step = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(s.viewport->pickCandidates(cursorAt(step++)));
}
BENCHMARK(BM_PickCandidateList)->Unit(benchmark::kMicrosecond);

void BM_PickCandidateListFreshIndex(benchmark::State& state)
{
    PickScene& s = scene();
    std::int64_t step = 0;
    for (auto _ : state) {
        s.viewport->sceneIndexState->objects = ruvo::EntityIdIndex();
        benchmark::DoNotOptimize(s.viewport->pickCandidates(cursorAt(step++)));
    }
}
BENCHMARK(BM_PickCandidateListFreshIndex)->Unit(benchmark::kMicrosecond);

// The whole hover of the Select tool: the cycled pick and the state the overlay shows.
void BM_SelectHoverMouseMove(benchmark::State& state)
{
    PickScene& s = scene();
    std::int64_t step = 0;
    for (auto _ : state) {
        const QPointF at = cursorAt(step++);
        QMouseEvent move(QEvent::MouseMove, at, s.viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(s.viewport.get(), &move);
    }
}
BENCHMARK(BM_SelectHoverMouseMove)->Unit(benchmark::kMicrosecond);

void BM_PickSurface(benchmark::State& state)
{
    PickScene& s = scene();
    std::int64_t step = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(s.viewport->pickExactObjects(cursorAt(step++), true));
}
BENCHMARK(BM_PickSurface)->Unit(benchmark::kMicrosecond);

// The floor: every object's faces by ray and every edge segment by screen
// distance, without the index and without the occlusion test.
void BM_PickLinearScan(benchmark::State& state)
{
    PickScene& s = scene();
    ruvo::Viewport& view = *s.viewport;
    std::int64_t step = 0;
    for (auto _ : state) {
        const QPointF cursor = cursorAt(step++);
        const ruvo::PickRay ray = view.pickRay(cursor);
        const gp_Lin line(gp_Pnt(ray.origin.x, ray.origin.y, ray.origin.z),
                          gp_Dir(ray.direction.x, ray.direction.y, ray.direction.z));
        double depth = 1e100;
        double pixels = 8.0;
        for (ruvo::DisplayObject& object : view.sceneRenderer.objects) {
            if (!object.topology)
                continue;
            for (const ruvo::DisplayRayHit& hit : ruvo::displayRayHits(*object.topology, line))
                depth = std::min(depth, hit.distance);
            const auto& points = object.mesh.lineVertices;
            for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
                const QPointF a = view.projectToScreen({points[i].position[0], points[i].position[1], points[i].position[2]});
                const QPointF b =
                    view.projectToScreen({points[i + 1].position[0], points[i + 1].position[1], points[i + 1].position[2]});
                const QPointF d = b - a;
                const double size = QPointF::dotProduct(d, d);
                const double t = size > 0.0 ? std::clamp(QPointF::dotProduct(cursor - a, d) / size, 0.0, 1.0) : 0.0;
                const QPointF q = a + t * d - cursor;
                pixels = std::min(pixels, std::hypot(q.x(), q.y()));
            }
        }
        benchmark::DoNotOptimize(depth);
        benchmark::DoNotOptimize(pixels);
    }
}
BENCHMARK(BM_PickLinearScan)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv, "xcb", [] { sharedScene.reset(); });
}
