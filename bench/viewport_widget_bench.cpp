// links: varno_widget varno_viewport varno_geometry varno_model
// The OpenGL 3D view: frame time of 2,000 solids in "Shaded + Edges" over a
// 36-frame orbit, beside a bare loop of draw calls over the same vertex
// buffers (the floor of this GL), the repaint of an unchanged 10,000-object
// view beside the same triangles drawn from one vertex buffer, and the time
// from opening a 10,000-entity project file to its first painted frame. Needs a display: run it under
// xvfb-run with QT_QPA_PLATFORM=xcb.
#include "bench/bench_viewport.h"
#include "bench/widget_bench_main.h"
#include "model/document/document.h"
#include "model/document/project_file.h"
#include "model/records/entity.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_gl_state.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QOpenGLContext>
#include <QTemporaryDir>
#include <QVector4D>
#include <QWindow>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace {

// With the 10 degrees of orbitStep(), 36 frames make one full turn.
constexpr int orbitFrames = 36;

// Adds two reference painters to the bench viewport, both drawing the meshes held by sceneRenderer
// from buffers that belong to this class. The buffers are filled on first use and live until the
// destructor.
class LoopBenchViewport : public BenchViewport {
public:
    using BenchViewport::BenchViewport;

    ~LoopBenchViewport() override
    {
        // Buffers can only be deleted with their context current, and this destructor runs while
        // the base widget still has it. glDeleteBuffers ignores the name 0, so a viewport that
        // never called paintOneBuffer() needs no extra test.
        makeCurrent();
        for (const auto& [faces, edges] : ownBuffers)
            glDeleteBuffers(1, &faces), glDeleteBuffers(1, &edges);
        const GLuint merged[2] = {oneFaceBuffer, oneEdgeBuffer};
        glDeleteBuffers(2, merged);
        doneCurrent();
    }

    // The same meshes drawn with one program and no per-object state beyond the buffer binding.
    void paintBareLoop()
    {
        makeCurrent();
        // The first call finds no buffers and uploads two per object, 4,000 for the orbit scene.
        // While the object count stays the same, later calls go straight to drawing.
        if (ownBuffers.size() != sceneRenderer.objects.size()) {
            ownBuffers.clear();
            for (const ruvo::DisplayObject& object : sceneRenderer.objects)
                ownBuffers.push_back({upload(object.mesh.vertices), upload(object.mesh.lineVertices)});
        }
        beginPlainDraw();
        // ownBuffers runs parallel to sceneRenderer.objects: entry i holds the faces and edge
        // lines of object i, while the vertex counts are still read from the mesh.
        for (std::size_t i = 0; i < sceneRenderer.objects.size(); ++i) {
            const ruvo::DisplayObject& object = sceneRenderer.objects[i];
            drawBuffer(ownBuffers[i].first, GL_TRIANGLES, object.mesh.vertices.size());
            drawBuffer(ownBuffers[i].second, GL_LINES, object.mesh.lineVertices.size());
        }
        endPlainDraw();
    }

    // The floor of a frame: every object's triangles and edge lines, each from one vertex buffer.
    void paintOneBuffer()
    {
        makeCurrent();
        // Zero marks the buffers as not yet built, as glGenBuffers never hands out that name. The
        // joined arrays are made once from the objects present at that moment; a scene changed
        // afterwards is not picked up.
        if (oneFaceBuffer == 0) {
            std::vector<ruvo::MeshVertex> faces;
            std::vector<ruvo::MeshVertex> edges;
            for (const ruvo::DisplayObject& object : sceneRenderer.objects) {
                faces.insert(faces.end(), object.mesh.vertices.begin(), object.mesh.vertices.end());
                edges.insert(edges.end(), object.mesh.lineVertices.begin(), object.mesh.lineVertices.end());
            }
            oneFaceBuffer = upload(faces);
            oneEdgeBuffer = upload(edges);
            // The counts are kept because the joined arrays are gone after this block and each
            // draw call needs them.
            oneFaceCount = faces.size();
            oneEdgeCount = edges.size();
        }
        beginPlainDraw();
        drawBuffer(oneFaceBuffer, GL_TRIANGLES, oneFaceCount);
        drawBuffer(oneEdgeBuffer, GL_LINES, oneEdgeCount);
        endPlainDraw();
    }

private:
    std::vector<std::pair<GLuint, GLuint>> ownBuffers;
    GLuint oneFaceBuffer = 0;
    GLuint oneEdgeBuffer = 0;
    std::size_t oneFaceCount = 0;
    std::size_t oneEdgeCount = 0;

    // Needs a current context and leaves the new buffer bound. The caller owns the returned name;
    // here the destructor deletes it.
    GLuint upload(const std::vector<ruvo::MeshVertex>& vertices)
    {
        GLuint buffer = 0;
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(ruvo::MeshVertex)),
                     vertices.data(), GL_STATIC_DRAW);
        return buffer;
    }

    void drawBuffer(GLuint buffer, GLenum mode, std::size_t count)
    {
        // The buffer has to be bound first, because glVertexAttribPointer records whichever one is
        // bound at that moment. A vertex is read as two groups of three floats, at bytes 0 and 12
        // of a 24-byte stride, so a change to the layout of MeshVertex has to be repeated here.
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(12));
        glDrawArrays(mode, 0, static_cast<GLsizei>(count));
    }

    void endPlainDraw()
    {
        glBindVertexArray(0);
        glState->modelProgram.release();
        // Waits until the GPU has finished, so a clock read after the painter returns includes the
        // drawing and not just the queueing of commands.
        glFinish();
    }
};

// Only the kind and seven heights vary, so the whole scene has 14 different solids, however many
// are asked for. With 100 columns, solid 205 is a rectangle 160 high at (1500, 600): 205 % 3 is 1,
// 205 % 7 is 2, and it sits in column 5 of row 2.
std::vector<ruvo::Entity> solids(int count, int columns)
{
    std::vector<ruvo::Entity> entities;
    entities.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        ruvo::Entity e(i % 3 == 2 ? ruvo::EntityKind::Circle : ruvo::EntityKind::Rectangle);
        e.id = QString("solid-%1").arg(i);
        e.name = e.id;
        e.width = 200.0;
        e.depth = 150.0;
        e.height = 120.0 + (i % 7) * 20.0;
        e.radius = 80.0;
        e.position = {(i % columns) * 300.0, (i / columns) * 300.0, 0.0};
        entities.push_back(std::move(e));
    }
    return entities;
}

void showAndWait(QWidget& widget)
{
    // Sized before it is shown, so that frames are measured at the same widget size from the first
    // one on.
    widget.resize(1280, 800);
    showExposed(widget);
}

// The viewport is built on the document, so the document is declared first: members are destroyed
// in reverse order and the viewport goes before it.
struct OrbitScene {
    ruvo::Document document;
    std::unique_ptr<LoopBenchViewport> viewport;

    OrbitScene()
    {
        document.reset(solids(2000, 50));
        viewport = std::make_unique<LoopBenchViewport>(document);
        showAndWait(*viewport);
        // Makes the widget render once by its own route, so its GL set-up is done before
        // paintFrame() is called directly.
        viewport->grabFramebuffer();
        viewport->setDisplayMode(0);
        viewport->fitAll();
        viewport->paintFrame(); // uploads every object once
    }
};

// Built on first use, destroyed before the application object goes.
std::unique_ptr<OrbitScene> sharedOrbitScene;

// Both orbit benchmarks get the same scene, whichever of them runs first. The reference holds
// until main's teardown resets the pointer.
OrbitScene& orbitScene()
{
    if (!sharedOrbitScene)
        sharedOrbitScene = std::make_unique<OrbitScene>();
    return *sharedOrbitScene;
}

// The yaw is computed from the frame number and not added to the last one: frame 0 looks from 40
// degrees, frame 35 from 390. Each round, and each of the two benchmarks, thus draws the same 36
// views. The projection is updated after the pose is set, since it depends on it.
void orbitStep(LoopBenchViewport& viewport, int frame)
{
    ruvo::CameraPose pose = viewport.cameraPose();
    pose.yaw = 40.0 + 10.0 * frame;
    viewport.setCameraPose(pose);
    viewport.updateViewProjection();
}

void BM_OrbitShadedEdges(benchmark::State& state)
{
    OrbitScene& scene = orbitScene();
    double milliseconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int frame = 0; frame < orbitFrames; ++frame) {
            orbitStep(*scene.viewport, frame);
            scene.viewport->paintFrame();
        }
        milliseconds += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    // Three iterations of 36 frames make 108 frames to divide by.
    state.counters["ms_per_frame"] = milliseconds / (static_cast<double>(state.iterations()) * orbitFrames);
}
BENCHMARK(BM_OrbitShadedEdges)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_OrbitBareDrawLoop(benchmark::State& state)
{
    OrbitScene& scene = orbitScene();
    double milliseconds = 0.0;
    for (auto _ : state) {
        // The loop matches BM_OrbitShadedEdges step for step, camera update included, so the two
        // ms_per_frame values differ only by the painter.
        const auto start = std::chrono::steady_clock::now();
        for (int frame = 0; frame < orbitFrames; ++frame) {
            orbitStep(*scene.viewport, frame);
            scene.viewport->paintBareLoop();
        }
        milliseconds += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["ms_per_frame"] = milliseconds / (static_cast<double>(state.iterations()) * orbitFrames);
}
BENCHMARK(BM_OrbitBareDrawLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The 10,000-object view repainted with nothing changed, through the batches
// (1) or object by object (0), with the floor of the same triangles and edge
// lines drawn from one vertex buffer timed between its frames.
struct LargeScene {
    ruvo::Document document;
    std::unique_ptr<LoopBenchViewport> viewport;

    LargeScene()
    {
        document.reset(solids(10000, 100));
        viewport = std::make_unique<LoopBenchViewport>(document);
        showAndWait(*viewport);
        viewport->grabFramebuffer();
        viewport->setDisplayMode(0);
        viewport->fitAll();
        viewport->updateViewProjection();
        viewport->paintFrame();
        viewport->paintOneBuffer();
    }
};

std::unique_ptr<LargeScene> sharedLargeScene;

void BM_RepaintTenThousandUnchanged(benchmark::State& state)
{
    // Both arguments use one scene, made by whichever runs first. Its constructor has already
    // called paintOneBuffer(), so joining and uploading the big arrays does not fall into the
    // timed rounds.
    if (!sharedLargeScene)
        sharedLargeScene = std::make_unique<LargeScene>();
    LoopBenchViewport& view = *sharedLargeScene->viewport;
    view.glState->sceneBatches.enabled = state.range(0) != 0;
    // One untimed frame after the switch takes up the cost of changing modes; the loop then sees
    // only repaints.
    view.paintFrame();
    double frameMs = 0.0;
    double floorMs = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        view.paintFrame();
        const double frame = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // The floor frame is kept out of the benchmark's own time but still measured by hand.
        // Taking it right after each normal frame exposes both to the same load on the machine.
        state.PauseTiming();
        start = std::chrono::steady_clock::now();
        view.paintOneBuffer();
        floorMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.ResumeTiming();
        frameMs += frame;
    }
    // The flag lives in the shared scene, so the run with argument 0 must not leave it off for
    // later users.
    view.glState->sceneBatches.enabled = true;
    const double n = static_cast<double>(state.iterations());
    state.counters["frame_ms"] = frameMs / n;
    state.counters["floor_ms"] = floorMs / n;
    // A ratio of sums, in which the iteration count cancels out: frames totalling 60 ms over a
    // floor of 40 ms give 1.5.
    state.counters["floor_ratio"] = frameMs / floorMs;
}
BENCHMARK(BM_RepaintTenThousandUnchanged)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_OpenProjectToFirstFrame(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("large.ruvo");
    {
        // The inner block drops the 10,000 source entities once they are saved, before any timing
        // starts.
        ruvo::ProjectData project;
        project.objects = solids(10000, 100);
        ruvo::saveProjectFile(path, project, false);
    }
    ruvo::Document document;
    LoopBenchViewport viewport(document);
    showAndWait(viewport);
    viewport.grabFramebuffer();
    double readMs = 0.0, resetMs = 0.0, sceneMs = 0.0, paintMs = 0.0;
    for (auto _ : state) {
        // A fresh scene: nothing displayed, nothing cached, no buffers of the last round.
        viewport.sceneRenderer = ruvo::PreviewRenderer();
        // Painting the emptied renderer comes before `start`, so whatever this frame has to clear
        // up is not charged to opening the file.
        viewport.paintFrame();
        const auto start = std::chrono::steady_clock::now();
        ruvo::ProjectData loaded = ruvo::loadProjectFile(path);
        const auto t1 = std::chrono::steady_clock::now();
        document.reset(std::move(loaded));
        const auto t2 = std::chrono::steady_clock::now();
        // Called explicitly between two clock readings, so that building the scene can be told
        // apart from painting it.
        viewport.syncDocument();
        const auto t3 = std::chrono::steady_clock::now();
        viewport.fitAll();
        viewport.paintFrame();
        const auto t4 = std::chrono::steady_clock::now();
        const auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
        readMs += ms(start, t1);
        resetMs += ms(t1, t2);
        sceneMs += ms(t2, t3);
        paintMs += ms(t3, t4);
        const auto stop = std::chrono::steady_clock::now();
        // Manual timing expects seconds, while the counters use milliseconds. The four phases
        // follow one another without a gap, so together they make up nearly all of this time.
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
        // An object may have buffers of its own or be part of a batch, so only the sum tells:
        // 9,000 batched and 1,000 separate ones pass. The check comes after `stop` and costs no
        // measured time.
        if (std::size_t(viewport.glState->meshBuffers.size()) + ruvo::batchedObjectCount(viewport.glState->sceneBatches)
            < 10000)
            state.SkipWithError("not every object was drawn");
    }
    // Where the time goes: reading the file, taking it into the document,
    // building the display objects, and framing plus the first frame.
    const double n = static_cast<double>(state.iterations());
    state.counters["read_ms"] = readMs / n;
    state.counters["document_ms"] = resetMs / n;
    state.counters["scene_ms"] = sceneMs / n;
    state.counters["first_frame_ms"] = paintMs / n;
}
BENCHMARK(BM_OpenProjectToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // The platform name is only a fallback for an unset QT_QPA_PLATFORM. The teardown destroys
    // both scenes while the application still exists; left to the end of the program, the
    // viewports would outlive it.
    return runWidgetBenchmarks(argc, argv, "xcb", [] {
        sharedOrbitScene.reset();
        sharedLargeScene.reset();
    });
}
