// links: varno_furniture_dialogs varno_furniture varno_geometry varno_model
// Quick cabinet generation of the largest preset beside building the same
// boards as plain boxes with the kernel alone (the goal: at most twice the
// kernel's time), the same with the validated solids beside checked kernel
// boxes, and one frame of the angle preview's software rasteriser
// for a 2,000-face cabinet (the goal: 30 frames per second or better) beside
// the bare buffer set-up every frame pays and Qt's own painter filling the
// same triangles without depth.
#include "furniture/dialogs/angle_raster.h"
#include "furniture/generators/quick_cabinet.h"
#include "geometry/exact/display_mesh.h"
#include "geometry/exact/entity_shape.h"
#include "geometry/exact/exact_validation.h"
#include "model/records/scene_hierarchy.h"

#include <benchmark/benchmark.h>

#include <BRepCheck_Analyzer.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <TopLoc_Location.hxx>

#include <QColor>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

int boardCount(const ruvo::QuickCabinetResult& r)
{
    return int(std::count_if(r.project.objects.begin(), r.project.objects.end(),
                             [](const ruvo::Entity& e) { return e.panel.has_value(); }));
}

// The preset that makes the most boards at its defaults.
const ruvo::QuickCabinetParameters& largestPreset()
{
    static const ruvo::QuickCabinetParameters largest = [] {
        ruvo::QuickCabinetParameters best;
        int most = -1;
        for (int kind = 0; kind < 8; ++kind) {
            const ruvo::QuickCabinetParameters p = ruvo::quickCabinetDefaults(kind);
            const int boards = boardCount(ruvo::generateQuickCabinet(p));
            if (boards > most) {
                most = boards;
                best = p;
            }
        }
        return best;
    }();
    return largest;
}

// Ours: checks, boards, groups, doors and hinges.
void BM_GenerateLargestPreset(benchmark::State& state)
{
    const ruvo::QuickCabinetParameters& p = largestPreset();
    int boards = 0;
    for (auto _ : state) {
        const ruvo::QuickCabinetResult r = ruvo::generateQuickCabinet(p);
        boards = boardCount(r);
        benchmark::DoNotOptimize(r.rootId);
    }
    state.counters["kind"] = p.kind;
    state.counters["boards"] = boards;
}
BENCHMARK(BM_GenerateLargestPreset)->Unit(benchmark::kMillisecond);

struct PlacedBox {
    double w, d, h;
    gp_Trsf placement;
};

std::vector<PlacedBox> boxesOfTheLargestPreset()
{
    std::vector<PlacedBox> boxes;
    const ruvo::QuickCabinetResult r = ruvo::generateQuickCabinet(largestPreset());
    for (const ruvo::Entity& e : r.project.objects)
        if (e.panel)
            boxes.push_back({e.width, e.depth, e.height, ruvo::worldTransform(r.project.objects, e.id)});
    return boxes;
}

// The floor: the same boards as boxes of the kernel, placed where they stand;
// `checked` also runs the kernel's validity check on each.
void BM_KernelBoxesOfTheLargestPreset(benchmark::State& state)
{
    const bool checked = state.range(0) != 0;
    const std::vector<PlacedBox> boxes = boxesOfTheLargestPreset();
    for (auto _ : state) {
        for (const PlacedBox& b : boxes) {
            const TopoDS_Shape shape = BRepPrimAPI_MakeBox(b.w, b.d, b.h).Shape().Moved(TopLoc_Location(b.placement));
            if (checked)
                benchmark::DoNotOptimize(BRepCheck_Analyzer(shape, Standard_True, Standard_False).IsValid());
            benchmark::DoNotOptimize(shape);
        }
    }
    state.counters["boards"] = double(boxes.size());
}
BENCHMARK(BM_KernelBoxesOfTheLargestPreset)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What placing or previewing adds: the generated boards' validated solids,
// from an empty validity cache as at the first generation of a session.
void BM_GenerateLargestPresetWithSolids(benchmark::State& state)
{
    const ruvo::QuickCabinetParameters& p = largestPreset();
    for (auto _ : state) {
        state.PauseTiming();
        ruvo::clearExactValidationCache(false);
        state.ResumeTiming();
        const ruvo::QuickCabinetResult r = ruvo::generateQuickCabinet(p);
        for (const ruvo::Entity& e : r.project.objects)
            if (e.panel)
                benchmark::DoNotOptimize(ruvo::entityWorldShape(ruvo::worldPlacedEntity(r.project.objects, e)));
    }
    state.counters["boards"] = double(boxesOfTheLargestPreset().size());
}
BENCHMARK(BM_GenerateLargestPresetWithSolids)->Unit(benchmark::kMillisecond);

// A cabinet of exactly 2,000 board faces, meshed as the preview meshes it,
// seen from the preview's default angle.
struct Scene {
    std::shared_ptr<ruvo::AngleDisplayMesh> mesh = std::make_shared<ruvo::AngleDisplayMesh>();
    QMatrix4x4 matrix;
    int faces = 0;
};

const Scene& cabinetScene()
{
    static const Scene scene = [] {
        Scene s;
        std::vector<ruvo::AngleVertex> lines;
        ruvo::Bounds all{{1e100, 1e100, 1e100}, {-1e100, -1e100, -1e100}};
        const ruvo::QuickCabinetResult r = ruvo::generateQuickCabinet(largestPreset());
        for (int copy = 0; s.faces < 2000; ++copy) {
            for (const ruvo::Entity& board : r.project.objects) {
                if (!board.panel || s.faces >= 2000)
                    continue;
                ruvo::Entity placed = ruvo::worldPlacedEntity(r.project.objects, board);
                placed.position.x += copy * (largestPreset().width + 100);
                const TopoDS_Shape shape = ruvo::entityWorldShape(placed);
                all.unite(ruvo::shapeBounds(shape));
                const ruvo::Mesh mesh = ruvo::tessellateShape(shape, false);
                const quint32 colour = QColor::fromHsv((s.faces * 7) % 360, 90, 200).rgba();
                for (const ruvo::MeshRange& face : mesh.faceRanges) {
                    if (s.faces >= 2000)
                        break;
                    for (std::uint64_t i = face.first; i < face.first + face.count; ++i) {
                        const auto& p = mesh.vertices[i].position;
                        s.mesh->vertices.push_back({p[0], p[1], p[2], colour});
                    }
                    ++s.faces;
                }
                for (const ruvo::MeshVertex& v : mesh.lineVertices)
                    lines.push_back({v.position[0], v.position[1], v.position[2], 0});
            }
        }
        s.mesh->triangleVertexCount = s.mesh->vertices.size();
        s.mesh->vertices.insert(s.mesh->vertices.end(), lines.begin(), lines.end());

        // The preview's camera: yaw 45, pitch 30, fitted to the bounds.
        const ruvo::Vec3 c = (all.min + all.max) * 0.5;
        const QVector3D target(float(c.x), float(c.y), float(c.z));
        const double radius = 1.15 * ruvo::length(all.max - all.min);
        const float cy = std::cos(float(45 * ruvo::kRadiansPerDegree)), sy = std::sin(float(45 * ruvo::kRadiansPerDegree));
        const float cp = std::cos(float(30 * ruvo::kRadiansPerDegree)), sp = std::sin(float(30 * ruvo::kRadiansPerDegree));
        QMatrix4x4 view;
        view.lookAt(target + float(2 * radius) * QVector3D(sy * cp, -cy * cp, sp), target, QVector3D(0, 0, 1));
        QMatrix4x4 projection;
        const float h = float(0.5 * radius);
        projection.ortho(-h * 4 / 3, h * 4 / 3, -h, h, float(-10 * radius), float(10 * radius));
        s.matrix = projection * view;
        return s;
    }();
    return scene;
}

void setFrameCounters(benchmark::State& state)
{
    state.counters["faces"] = cabinetScene().faces;
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_AngleRasterFrame(benchmark::State& state)
{
    const Scene& scene = cabinetScene();
    const int width = int(state.range(0)), height = int(state.range(1));
    const auto cancel = std::make_shared<std::atomic<bool>>(false);
    for (auto _ : state) {
        const QImage image = ruvo::renderAngleFrame(scene.mesh, scene.matrix, width, height, width / 800.0, cancel);
        benchmark::DoNotOptimize(image.constBits());
    }
    setFrameCounters(state);
}
BENCHMARK(BM_AngleRasterFrame)->Args({800, 600})->Args({1600, 1200})->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor every frame pays: the image cleared and two depth buffers set.
void BM_AngleFrameBuffersOnly(benchmark::State& state)
{
    const int width = int(state.range(0)), height = int(state.range(1));
    for (auto _ : state) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(0xfff5f2ed);
        std::vector<float> depth(std::size_t(width) * height, 1.0f), lineDepth(depth.size(), 1.0f);
        benchmark::DoNotOptimize(depth.data());
        benchmark::DoNotOptimize(lineDepth.data());
        benchmark::DoNotOptimize(image.constBits());
    }
    setFrameCounters(state);
}
BENCHMARK(BM_AngleFrameBuffersOnly)->Args({800, 600})->Args({1600, 1200})->Unit(benchmark::kMillisecond)->UseRealTime();

// Qt's painter filling the same projected triangles in order and stroking
// the outlines, with no depth test (so not the same picture).
void BM_QPainterSameTriangles(benchmark::State& state)
{
    const Scene& scene = cabinetScene();
    const int width = int(state.range(0)), height = int(state.range(1));
    std::vector<QPointF> screen;
    for (const ruvo::AngleVertex& v : scene.mesh->vertices) {
        const QVector3D p = scene.matrix.map(QVector3D(v.x, v.y, v.z));
        screen.emplace_back((p.x() + 1) * width * 0.5, (1 - p.y()) * height * 0.5);
    }
    const std::size_t triangles = scene.mesh->triangleVertexCount;
    for (auto _ : state) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(0xfff5f2ed);
        QPainter painter(&image);
        painter.setPen(Qt::NoPen);
        for (std::size_t i = 0; i + 2 < triangles; i += 3) {
            painter.setBrush(QColor::fromRgba(scene.mesh->vertices[i].color));
            const QPointF corners[3] = {screen[i], screen[i + 1], screen[i + 2]};
            painter.drawPolygon(corners, 3);
        }
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0x30, 0x35, 0x3a), 1.5));
        for (std::size_t i = triangles; i + 1 < screen.size(); i += 2)
            painter.drawLine(screen[i], screen[i + 1]);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    setFrameCounters(state);
}
BENCHMARK(BM_QPainterSameTriangles)->Args({800, 600})->Args({1600, 1200})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

#include "bench/bench_main.h"
