// links: varno_model varno_geometry
// One unrelated one-entity commit in a scene of 800 groups of 10 boards,
// once as instances of one component and once as plain groups. Every commit
// carries instance edits back and rebuilds all instances, so the component
// scene should cost at most twice the plain one. The boards are extruded
// rectangles, whose shapes every check builds and analyses again, or B-rep
// boards, whose payloads the exact-validation cache already knows.
#include "geometry/exact/brep_payload.h"
#include "model/document/document.h"
#include "model/records/component_definition.h"
#include "model/records/project_data.h"

#include <benchmark/benchmark.h>

#include <BRepPrimAPI_MakeBox.hxx>

#include <QColor>

#include <memory>

namespace {

constexpr int memberCount = 10;

ruvo::Entity board(int i, bool brep)
{
    ruvo::Entity e(brep ? ruvo::EntityKind::Brep : ruvo::EntityKind::Rectangle);
    e.name = QStringLiteral("Board %1").arg(i);
    e.position = {0.0, 40.0 * i, 0.0};
    e.width = 300.0 + i;
    e.height = 18;
    if (brep) {
        e.depth = 400;
        e.geometryData = ruvo::writeBrep(BRepPrimAPI_MakeBox(e.width, e.depth, e.height).Shape());
    }
    return e;
}

// Groups of 10 boards and one loose board last; with components the groups
// are instances of one definition.
ruvo::ProjectData scene(bool components, int instanceCount, bool brep)
{
    ruvo::ProjectData project;
    ruvo::ComponentDefinition definition;
    definition.id = ruvo::newId();
    definition.name = QStringLiteral("Component");
    for (int m = 0; m < memberCount; ++m) {
        ruvo::Entity member = board(m, brep);
        member.id = ruvo::newId();
        definition.members.push_back(member);
    }
    for (int i = 0; i < instanceCount; ++i) {
        ruvo::Entity group(ruvo::EntityKind::Group);
        group.name = QStringLiteral("Cabinet %1").arg(i);
        group.position = {900.0 * (i % 40), 900.0 * (i / 40), 0.0};
        if (components)
            group.componentId = definition.id;
        const QString groupId = group.id;
        project.objects.push_back(std::move(group));
        for (const ruvo::Entity& member : definition.members) {
            ruvo::Entity copy = member;
            copy.id = ruvo::newId();
            copy.parentId = groupId;
            if (components)
                copy.memberId = member.id;
            project.objects.push_back(std::move(copy));
        }
    }
    project.objects.push_back(board(memberCount, brep));
    if (components)
        project.definitions.push_back(std::move(definition));
    return project;
}

void commitOneEntity(benchmark::State& state)
{
    const bool components = state.range(0) != 0;
    const int instances = static_cast<int>(state.range(1));
    const bool brep = state.range(2) != 0;
    ruvo::Document document;
    document.reset(scene(components, instances, brep));
    const QString id = document.data().objects.back().id;
    int step = 0;
    for (auto _ : state) {
        const QColor colour = (++step % 2) ? QColor(200, 10, 10) : QColor(10, 200, 10);
        document.edit(id, [&](ruvo::Entity& e) { e.color = colour; }, QStringLiteral("Paint"));
    }
    state.SetLabel(QStringLiteral("%1 %2 of %3")
                       .arg(instances)
                       .arg(components ? "component instances" : "plain groups")
                       .arg(brep ? "B-rep boards" : "extruded rectangles")
                       .toStdString());
    state.counters["entities"] = static_cast<double>(document.data().objects.size());
}
// The 50-instance pair shows how the cost grows with the scene.
BENCHMARK(commitOneEntity)
    ->Args({0, 800, 0})
    ->Args({1, 800, 0})
    ->Args({0, 50, 0})
    ->Args({1, 50, 0})
    ->Args({0, 800, 1})
    ->Args({1, 800, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace

#include "bench/bench_main.h"
