// links: varno_widget varno_viewport varno_geometry varno_model
// Render materials through the view on 9,000 boxes, 2,000 of them in one
// group: applying a material to the group (targets, checks and the undo
// step) beside the bare document commit of the same edit, the per-item scans
// of the object list the indexed checks replace, and the appearance summary
// of the selected group. Needs a display: run it under xvfb-run with
// QT_QPA_PLATFORM=xcb.
#include "bench/bench_viewport.h"
#include "bench/widget_bench_main.h"
#include "model/document/document.h"
#include "model/document/material_ids.h"
#include "model/records/entity.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/widget/viewport.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWindow>

#include <cstdlib>
#include <memory>

namespace {

constexpr int objectCount = 9000;
constexpr int groupMembers = 2000;

std::vector<ruvo::Entity> scene()
{
    std::vector<ruvo::Entity> entities;
    ruvo::Entity group(ruvo::EntityKind::Group);
    group.id = QStringLiteral("room");
    entities.push_back(group);
    for (int i = 0; i < objectCount; ++i) {
        ruvo::Entity e(ruvo::EntityKind::Rectangle);
        e.id = QStringLiteral("box-%1").arg(i);
        e.name = e.id;
        e.width = 200.0;
        e.depth = 150.0;
        e.height = 120.0;
        e.position = {(i % 100) * 300.0, (i / 100) * 300.0, 0.0};
        // The group's members sit at the end of the list, the worst case for a scan.
        if (i >= objectCount - groupMembers)
            e.parentId = QStringLiteral("room");
        entities.push_back(std::move(e));
    }
    return entities;
}

ruvo::RenderMaterial material(int round)
{
    ruvo::RenderMaterial m;
    m.name = QStringLiteral("Oak");
    m.tint = round % 2 ? QColor(180, 140, 90) : QColor(170, 130, 80);
    m.albedo = QStringLiteral("builtin:oak");
    return m;
}

struct MaterialScene {
    ruvo::Document document;
    std::unique_ptr<ruvo::Viewport> viewport;
    std::vector<QString> members;

    MaterialScene()
    {
        document.reset(scene());
        viewport = std::make_unique<ruvo::Viewport>(document);
        viewport->resize(1280, 800);
        showExposed(*viewport);
        viewport->syncDocument();
        viewport->grabFramebuffer(); // display records for every box
        for (const ruvo::Entity& e : document.data().objects)
            if (e.parentId == QStringLiteral("room"))
                members.push_back(e.id);
    }
};

std::unique_ptr<MaterialScene> sharedScene;

MaterialScene& materialScene()
{
    if (!sharedScene)
        sharedScene = std::make_unique<MaterialScene>();
    return *sharedScene;
}

void BM_ApplyMaterialToGroup(benchmark::State& state)
{
    MaterialScene& s = materialScene();
    int round = 0;
    for (auto _ : state) {
        const int counted = s.viewport->applyRenderMaterial(material(++round), {}, {ruvo::SelectionItem{"room", 0, 0}});
        if (counted != groupMembers)
            state.SkipWithError("not every member was counted");
    }
}
BENCHMARK(BM_ApplyMaterialToGroup)->Unit(benchmark::kMillisecond)->Iterations(10);

// The floor: the same undo step committed straight to the document.
void BM_CommitSameEditDirectly(benchmark::State& state)
{
    MaterialScene& s = materialScene();
    int round = 0;
    for (auto _ : state) {
        const ruvo::RenderMaterial m = material(++round);
        const QString id = ruvo::renderMaterialHash(m);
        s.document.commit(QStringLiteral("Apply render material"), [&](ruvo::ProjectData& project) {
            project.renderMaterials.insert(id, m);
            for (ruvo::Entity& e : project.objects)
                if (e.parentId == QStringLiteral("room")) {
                    e.renderMaterial = id;
                    e.renderFaceMaterials.clear();
                }
        });
    }
}
BENCHMARK(BM_CommitSameEditDirectly)->Unit(benchmark::kMillisecond)->Iterations(10);

// What per-item lookups in the object list would cost for the same targets:
// finding each member and walking its parent chain by scans.
void BM_PerItemScansOfTheObjectList(benchmark::State& state)
{
    MaterialScene& s = materialScene();
    const auto& objects = s.document.data().objects;
    for (auto _ : state) {
        int found = 0;
        for (const QString& id : s.members)
            if (ruvo::findEntity(objects, id) && !ruvo::isEffectivelyLocked(objects, id))
                ++found;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_PerItemScansOfTheObjectList)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SummaryOfTheSelectedGroup(benchmark::State& state)
{
    MaterialScene& s = materialScene();
    s.viewport->selection.items = {ruvo::SelectionItem{"room", 0, 0}};
    for (auto _ : state) {
        const ruvo::SelectionMaterial summary = s.viewport->selectionMaterial();
        if (summary.faceCount != groupMembers * 6)
            state.SkipWithError("not every face was counted");
    }
}
BENCHMARK(BM_SummaryOfTheSelectedGroup)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv, "xcb", [] { sharedScene.reset(); });
}
