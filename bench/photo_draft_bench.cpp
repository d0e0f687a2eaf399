// links: varno_photo_draft varno_document varno_records
// A construction plan of 200 parts (eight boxes and 64 walls, each wall cut
// by a door into three pieces) built from its text: parse, every bounded
// read, groups, calibration and bounds; beside the floor it builds on, the
// same entities made directly and measured once. The goal is at most 1.5
// times the floor.
#include "bench/bench_main.h"
#include "ai/photo_draft/plan_build.h"
#include "model/document/selection_transforms.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QJsonArray vec(double x, double y, double z)
{
    return QJsonArray{x, y, z};
}

// Builds the plan's JSON on the first call and returns the same bytes afterwards, so both
// benchmarks work from identical input.
const QByteArray& planText()
{
    static const QByteArray text = [] {
        QJsonArray parts;
        // Centres 700 apart with boxes 600 wide leave gaps of 100; a centre height of 450 is half
        // of 900, so each box stands on z = 0.
        for (int i = 0; i < 8; ++i)
            parts.append(QJsonObject{{"type", "box"}, {"name", "Cabinet"}, {"color", "#A89068"}, {"group", "Cabinets"},
                                     {"center", vec(i * 700.0, 3000, 450)}, {"size", vec(600, 400, 900)},
                                     {"rotation", vec(0, 0, 0)}});
        // The door spans 1000 to 1900 of a 4000 wall, leaving 1000 before it, 2100 after it and a
        // 500 piece above (2600 - 2100). With the sill at 0 nothing remains below, hence 3 pieces
        // a wall and 8 + 64 x 3 = 200 parts.
        for (int i = 0; i < 64; ++i) {
            const double y = i * 200.0;
            parts.append(QJsonObject{
                {"type", "wall"}, {"name", "Wall"}, {"color", "#EEEEEE"}, {"group", "Shell"},
                {"start", vec(0, y, 0)}, {"end", vec(4000, y, 0)}, {"thickness", 100}, {"height", 2600},
                {"openings", QJsonArray{QJsonObject{{"offset", 1000}, {"width", 900}, {"sill", 0}, {"height", 2100}}}}});
        }
        const QJsonObject plan{{"name", "Bench"}, {"assumptions", "None."}, {"scope", "object"},
                               {"camera", QJsonValue::Null}, {"parts", parts}};
        return QJsonDocument(plan).toJson(QJsonDocument::Compact);
    }();
    return text;
}

void planBuild(benchmark::State& state)
{
    for (auto _ : state) {
        ruvo::PhotoDraftResult draft = ruvo::buildPhotoDraft(planText(), 4000, 0, 0, nullptr, {});
        // A plan that lost parts would be quicker to build and make the time look better than it
        // is, so any other count is reported as an error.
        if (draft.partCount != 200)
            state.SkipWithError("the plan did not build its 200 parts");
        benchmark::DoNotOptimize(draft);
    }
}
BENCHMARK(planBuild)->Unit(benchmark::kMillisecond);

void directEntities(benchmark::State& state)
{
    // Built with planBuild's arguments but ahead of the loop, so its cost is untimed and the floor
    // makes the same entities.
    const ruvo::PhotoDraftResult model = ruvo::buildPhotoDraft(planText(), 4000, 0, 0, nullptr, {});
    for (auto _ : state) {
        std::vector<ruvo::Entity> entities;
        // One allocation up front keeps regrowth of the vector out of the floor.
        entities.reserve(model.entities.size());
        for (const ruvo::Entity& source : model.entities) {
            // Starts from the kind alone and sets only the fields below; anything else keeps what
            // the constructor gave it.
            ruvo::Entity entity(source.kind);
            entity.id = source.id;
            entity.name = source.name;
            entity.parentId = source.parentId;
            entity.color = source.color;
            entity.position = source.position;
            entity.rotation = source.rotation;
            entity.width = source.width;
            entity.depth = source.depth;
            entity.height = source.height;
            entities.push_back(std::move(entity));
        }
        // Measures from the first entity's id only; front() needs the plan to have yielded at
        // least one entity.
        const ruvo::Bounds box = ruvo::selectionBounds(entities, {entities.front().id});
        benchmark::DoNotOptimize(box);
        benchmark::DoNotOptimize(entities);
    }
}
BENCHMARK(directEntities)->Unit(benchmark::kMillisecond);

} // namespace
