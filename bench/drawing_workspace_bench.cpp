// links: varno_drawing_workspace varno_drawing_generation varno_model varno_geometry Qt6::Widgets
// The 2D tab's refresh with 20 current views of a 200-object kitchen, against
// the 20 signature checks it cannot avoid; and the canvas scene rebuilt for a
// 50,000-curve drawing, against the same number of plain path items.
#include "bench/widget_bench_main.h"
#include "drawings/generation/source_signature.h"
#include "drawings/views/view_choices.h"
#include "drawings/workspace/drawing_workspace.h"
#include "model/document/document.h"
#include "model/records/project_data.h"

#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QGraphicsView>

#include <cmath>
#include <memory>

namespace {

using namespace ruvo;

Entity part(double w, double d, double h, Vec3 at, const QString& parent)
{
    Entity e(EntityKind::Rectangle);
    e.width = w;
    e.depth = d;
    e.height = h;
    e.position = at;
    e.parentId = parent;
    return e;
}

// 20 cabinet groups of eight boards and a leg beside each: 200 objects.
ProjectData kitchen()
{
    ProjectData project;
    for (int i = 0; i < 20; ++i) {
        Entity cabinet(EntityKind::Group);
        cabinet.position = {i * 600.0, 0, 100};
        project.objects.push_back(cabinet);
        const QString id = cabinet.id;
        for (const Entity& board : {part(18, 560, 720, {0, 20, 0}, id), part(18, 560, 720, {582, 20, 0}, id),
                                    part(564, 560, 18, {18, 20, 0}, id), part(564, 560, 18, {18, 20, 702}, id),
                                    part(564, 18, 684, {18, 562, 18}, id), part(564, 540, 18, {18, 30, 351}, id),
                                    part(564, 540, 18, {18, 30, 180}, id), part(596, 18, 716, {2, 0, 2}, id)})
            project.objects.push_back(board);
        project.objects.push_back(part(40, 40, 100, {i * 600.0 + 280, 300, 0}, {}));
    }
    return project;
}

struct Tab {
    Document document;
    std::unique_ptr<DrawingWorkspace> workspace;

    Tab()
    {
        ProjectData project = kitchen();
        const int kinds[] = {DrawingTop, DrawingFront, DrawingRight, DrawingLeft, DrawingBack};
        for (int i = 0; i < 20; ++i) {
            DrawingView view = newDrawingView(project, kinds[i % 5], {});
            view.name += QString::number(i);
            view.generatedSignature = drawingSourceSignature(project, view);
            project.drawings.push_back(view);
        }
        document.reset(project);
        workspace = std::make_unique<DrawingWorkspace>(document);
        workspace->resize(1200, 800);
        workspace->show();
        workspace->refresh();
    }
};

Tab& tab()
{
    static Tab* shared = new Tab;
    return *shared;
}

// A refresh that cannot be skipped: the list is rebuilt with each view's
// state and the held drawing of the current view is drawn again.
void BM_WorkspaceRefresh20Views(benchmark::State& state)
{
    Tab& t = tab();
    for (auto _ : state) {
        t.workspace->shownRevision = -1;
        t.workspace->refresh();
    }
}
BENCHMARK(BM_WorkspaceRefresh20Views)->Unit(benchmark::kMillisecond);

void BM_SignatureChecks20Views(benchmark::State& state)
{
    Tab& t = tab();
    for (auto _ : state)
        for (const DrawingView& view : t.document.data().drawings)
            benchmark::DoNotOptimize(drawingIsOutdated(t.document.data(), view));
}
BENCHMARK(BM_SignatureChecks20Views)->Unit(benchmark::kMillisecond);

constexpr int curveCount = 50000;

// Lines, arcs and closed polylines on a grid, as a large projected plan has them.
DrawingDocument largeDrawing()
{
    DrawingDocument drawing;
    drawing.curves.reserve(curveCount);
    for (int i = 0; i < curveCount; ++i) {
        DrawingCurve c;
        c.source = QStringLiteral("part-%1").arg(i / 20);
        c.layer = QStringLiteral("Visible");
        const QPointF at(double(i % 250) * 40.0, double(i / 250) * 40.0);
        if (i % 10 == 9) {
            c.type = 2;
            c.center = at;
            c.radius = 12;
            c.startAngle = 0;
            c.endAngle = M_PI;
        } else if (i % 10 == 8) {
            c.type = 4;
            c.points = {at, at + QPointF(30, 0), at + QPointF(30, 30), at + QPointF(0, 30)};
            c.closed = true;
        } else {
            c.type = 0;
            c.start = at;
            c.end = at + QPointF(35, double(i % 7) * 5);
        }
        c.hidden = i % 6 == 0;
        drawing.curves.push_back(c);
    }
    return drawing;
}

struct Canvas {
    QGraphicsScene scene;
    QGraphicsView view{&scene};
    DrawingDocument drawing = largeDrawing();
};

Canvas& canvas()
{
    static Canvas* shared = new Canvas;
    return *shared;
}

void BM_SceneRebuild50kCurves(benchmark::State& state)
{
    Canvas& c = canvas();
    for (auto _ : state)
        DrawingWorkspace::renderDocument(&c.scene, &c.view, c.drawing, {}, {});
    state.counters["items"] = double(c.scene.items().size());
}
BENCHMARK(BM_SceneRebuild50kCurves)->Unit(benchmark::kMillisecond);

// The floor: the scene cleared and one ready path item added per curve.
void BM_PlainPathItems50k(benchmark::State& state)
{
    Canvas& c = canvas();
    for (auto _ : state) {
        c.scene.clear();
        for (const DrawingCurve& curve : c.drawing.curves) {
            QPainterPath path(curve.start);
            path.lineTo(curve.end);
            c.scene.addItem(new QGraphicsPathItem(path));
        }
    }
}
BENCHMARK(BM_PlainPathItems50k)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv, "offscreen", [] {
        delete &tab();
        delete &canvas();
    });
}
