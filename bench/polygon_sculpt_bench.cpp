// links: varno_polygon_workbench varno_mesh_editing varno_widget varno_viewport varno_model
// Sculpting a 500,000-triangle mesh through the polygon workbench: one frame
// of a dragged stroke (the sample's stamps, the live preview and the painted
// frame that uploads it) beside the same frame redrawn with nothing changed
// and the bare stamps of PolygonStroke on the same mesh, with the floor of
// the same mesh drawn from a static indexed buffer timed between its frames;
// and the commit of a stroke at release beside its mesh edit alone.
// Needs a display: run it under xvfb-run with QT_QPA_PLATFORM=xcb.
#include "bench/bench_viewport.h"
#include "bench/widget_bench_main.h"
#include "mesh/editing/polygon_stroke.h"
#include "mesh/workbench/polygon_workbench.h"
#include "model/document/document.h"
#include "model/records/entity.h"
#include "model/records/polygon_mesh.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/display/display_object.h"
#include "viewport/display/indexed_corners.h"
#include "viewport/widget/viewport.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QWindow>

#include <chrono>
#include <cmath>
#include <memory>
#include <utility>

namespace {

constexpr int side = 500; // 500 x 500 squares, two triangles each
constexpr double spacing = 2.0;

// A gently waved sheet of 500,000 triangles, 1 m across, facing +z.
ruvo::PolygonMesh sheet()
{
    ruvo::PolygonMesh mesh;
    mesh.vertices.reserve((side + 1) * (side + 1));
    for (int j = 0; j <= side; ++j)
        for (int i = 0; i <= side; ++i)
            mesh.vertices.push_back({spacing * i, spacing * j, 8.0 * std::sin(0.02 * i) * std::cos(0.02 * j)});
    const auto at = [](int i, int j) { return static_cast<std::uint32_t>(j * (side + 1) + i); };
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            mesh.triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            mesh.triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    return mesh;
}

// Draws the sheet as it stands from a static indexed buffer made once: the
// floor of a stroke frame.
class FloorViewport : public BenchViewport {
public:
    using BenchViewport::BenchViewport;

    ~FloorViewport() override
    {
        makeCurrent();
        const GLuint names[2] = {vertices, indices};
        glDeleteBuffers(2, names);
        doneCurrent();
    }

    void paintIndexedFloor(const QString& id)
    {
        makeCurrent();
        if (vertices == 0) {
            const ruvo::DisplayObject& object
                = sceneRenderer.objects.at(static_cast<std::size_t>(sceneRenderer.objectPosition(id)));
            const ruvo::PolygonMeshPicker& picker = *object.topology->meshPicker;
            ruvo::IndexedCorners mesh;
            mesh.build(object.mesh.vertices, picker.triangles(), picker.mesh.vertices.size());
            glGenBuffers(1, &vertices);
            glGenBuffers(1, &indices);
            glBindBuffer(GL_ARRAY_BUFFER, vertices);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(ruvo::MeshVertex)),
                         mesh.vertices.data(), GL_STATIC_DRAW);
            glBindVertexArray(glState->vertexArray);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
                         mesh.indices.data(), GL_STATIC_DRAW);
            glBindVertexArray(0);
            indexCount = mesh.indices.size();
        }
        beginPlainDraw();
        glBindBuffer(GL_ARRAY_BUFFER, vertices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(12));
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_INT, nullptr);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindVertexArray(0);
        glState->modelProgram.release();
        glFinish();
    }

private:
    GLuint vertices = 0;
    GLuint indices = 0;
    std::size_t indexCount = 0;
};

struct SculptScene {
    ruvo::Document document;
    QMainWindow window;
    FloorViewport* viewport = nullptr;
    ruvo::PolygonWorkbench* workbench = nullptr;
    ruvo::PolygonMesh mesh = sheet();

    SculptScene()
    {
        ruvo::Entity entity(ruvo::EntityKind::Mesh);
        entity.id = QStringLiteral("sheet");
        entity.geometryData = ruvo::encodePolygonMeshData(mesh);
        entity.width = entity.depth = spacing * side;
        entity.height = 16.0;
        ruvo::ProjectData project;
        project.objects.push_back(entity);
        document.reset(project);
        viewport = new FloorViewport(document, &window);
        window.setCentralWidget(viewport);
        ruvo::PolygonWorkbenchHost host;
        host.window = &window;
        host.viewport = viewport;
        host.document = &document;
        host.refresh = [this] { viewport->syncDocument(); };
        host.activateTool = [this](int tool) { viewport->setTool(tool); };
        workbench = new ruvo::PolygonWorkbench(host, true);
        window.addDockWidget(Qt::RightDockWidgetArea, workbench);
        window.resize(1280, 800);
        showExposed(window);
        viewport->grabFramebuffer();
        viewport->setStandardView(0);
        viewport->fitAll();
        viewport->selectObject(QStringLiteral("sheet"));
        workbench->syncTarget();
        workbench->findChild<QTabWidget*>(QStringLiteral("polygonTabs"))->setCurrentIndex(1);
        workbench->findChild<QPushButton*>(QStringLiteral("polygonStartSculpt"))->click();
        viewport->paintFrame();
    }

    QPointF screen(double x, double y) const
    {
        return viewport->projectToScreen({x, y, 0.0});
    }

    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }

    // What the view shows of the sheet: its build and its in-place moves.
    std::pair<std::int64_t, std::int64_t> shown() const
    {
        const ruvo::DisplayObject& object = viewport->sceneRenderer.objects.at(
            static_cast<std::size_t>(viewport->sceneRenderer.objectPosition(QStringLiteral("sheet"))));
        return {object.meshSerial, object.editSerial};
    }
};

std::unique_ptr<SculptScene> sharedScene;

SculptScene& scene()
{
    if (!sharedScene)
        sharedScene = std::make_unique<SculptScene>();
    return *sharedScene;
}

// Lets the stroke's sample throttle (at most 150 ms) run out, untimed.
void awaitNextSample()
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 160)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_StrokeFrameThroughWorkbench(benchmark::State& state)
{
    SculptScene& s = scene();
    // Escape at the end of a run leaves the sculpt mode; a repetition starts it again.
    if (s.workbench->toolMode() != 2)
        s.workbench->findChild<QPushButton*>(QStringLiteral("polygonStartSculpt"))->click();
    s.mouse(QEvent::MouseButtonPress, s.screen(300, 500), Qt::LeftButton, Qt::LeftButton);
    int step = 0;
    int shownFrames = 0;
    double sampleMs = 0.0;
    double frameMs = 0.0;
    double floorMs = 0.0;
    s.viewport->paintIndexedFloor(QStringLiteral("sheet"));
    for (auto _ : state) {
        awaitNextSample();
        const auto before = s.shown();
        const QPointF at = s.screen(300.0 + 12.0 * (++step % 30), 500.0);
        const auto start = std::chrono::steady_clock::now();
        s.mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
        sampleMs += millisecondsSince(start);
        s.viewport->paintFrame();
        const double frame = millisecondsSince(start);
        state.SetIterationTime(frame / 1000.0);
        frameMs += frame;
        shownFrames += s.shown() != before;
        const auto floorStart = std::chrono::steady_clock::now();
        s.viewport->paintIndexedFloor(QStringLiteral("sheet"));
        floorMs += millisecondsSince(floorStart);
    }
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(s.viewport, &escape);
    if (shownFrames == 0)
        state.SkipWithError("the stroke showed no frame");
    state.counters["previewed_frames"] = shownFrames;
    // The sample's stamps and the in-place update of the shown mesh, without the painted frame.
    state.counters["sample_ms"] = sampleMs / static_cast<double>(state.iterations());
    state.counters["floor_ms"] = floorMs / static_cast<double>(state.iterations());
    state.counters["floor_ratio"] = frameMs / floorMs;
}
BENCHMARK(BM_StrokeFrameThroughWorkbench)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// The floor of the painted frame: the same view redrawn with nothing changed.
void BM_StrokeFrameDrawAlone(benchmark::State& state)
{
    SculptScene& s = scene();
    s.viewport->paintFrame();
    for (auto _ : state)
        s.viewport->paintFrame();
}
BENCHMARK(BM_StrokeFrameDrawAlone)->Unit(benchmark::kMillisecond)->Iterations(20);

// The floor: the stamps of one such sample on the same mesh, nothing shown.
void BM_StrokeFrameStampsAlone(benchmark::State& state)
{
    ruvo::PolygonMesh mesh = scene().mesh;
    ruvo::PolygonStroke stroke(ruvo::BrushKind::Draw, mesh, true, false);
    ruvo::BrushStamp stamp;
    stamp.normal = {0, 0, 1};
    stamp.radius = 65.0;
    stamp.strength = 8.0;
    int step = 0;
    for (auto _ : state) {
        stamp.centre = {300.0 + 12.0 * (++step % 30), 500.0, 0.0};
        stamp.face = static_cast<std::int32_t>(2 * (250 * side + 150 + 6 * (step % 30)));
        benchmark::DoNotOptimize(stroke.apply(mesh, stamp));
    }
}
BENCHMARK(BM_StrokeFrameStampsAlone)->Unit(benchmark::kMillisecond)->Iterations(20);


// A stroke of 8 samples, then its commit at release; the share of the commit
// in the whole is reported.
void BM_StrokeCommitAgainstItsEdit(benchmark::State& state)
{
    SculptScene& s = scene();
    double editMs = 0.0;
    double commitMs = 0.0;
    if (s.workbench->toolMode() != 2)
        s.workbench->findChild<QPushButton*>(QStringLiteral("polygonStartSculpt"))->click();
    for (auto _ : state) {
        s.mouse(QEvent::MouseButtonPress, s.screen(300, 400), Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= 8; ++i) {
            awaitNextSample();
            const auto start = std::chrono::steady_clock::now();
            s.mouse(QEvent::MouseMove, s.screen(300.0 + 15.0 * i, 400.0), Qt::NoButton, Qt::LeftButton);
            editMs += millisecondsSince(start);
        }
        awaitNextSample();
        const std::size_t steps = s.document.undoIndex();
        const auto start = std::chrono::steady_clock::now();
        s.mouse(QEvent::MouseButtonRelease, s.screen(300.0 + 15.0 * 8, 400.0), Qt::LeftButton, Qt::NoButton);
        commitMs += millisecondsSince(start);
        if (s.document.undoIndex() != steps + 1)
            state.SkipWithError("the stroke did not commit");
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["edit_ms"] = editMs / n;
    state.counters["commit_ms"] = commitMs / n;
    state.counters["commit_share"] = commitMs / (commitMs + editMs);
}
BENCHMARK(BM_StrokeCommitAgainstItsEdit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv, "xcb", [] { sharedScene.reset(); });
}
