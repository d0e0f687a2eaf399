// links: varno_model varno_geometry
// Commit of one changed entity against revalidating every entity of the same
// project. A project holds at most 10,000 entities, so for 100,000 the
// commit's own stages (working copy, component pass, revision pass, the copy
// kept for the undo step) are timed without validation, and the refused
// commit is timed as well.
#include "model/document/components.h"
#include "model/document/document.h"
#include "model/records/entity_compare.h"
#include "model/records/project_data.h"
#include "model/document/project_validation.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QHash>
#include <QSettings>

#include <map>
#include <memory>
#include <stdexcept>

namespace {

// Boards of distinct sizes, so no two share a validation.
std::vector<ruvo::Entity> boards(int count)
{
    std::vector<ruvo::Entity> list;
    list.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        ruvo::Entity e(ruvo::EntityKind::Rectangle);
        e.name = QStringLiteral("Board %1").arg(i);
        e.position = {700.0 * (i % 100), 500.0 * (i / 100), 0.0};
        e.width = 300.0 + i * 0.01;
        e.height = 18;
        list.push_back(std::move(e));
    }
    return list;
}

ruvo::Document& documentOf(int count)
{
    static std::map<int, std::unique_ptr<ruvo::Document>> documents;
    auto& document = documents[count];
    if (!document) {
        document = std::make_unique<ruvo::Document>();
        document->reset(boards(count));
    }
    return *document;
}

// A settings file of the size the program keeps, the undo step limit among
// its keys, since the limit is read from it at every recorded commit.
void writeProgramSettings()
{
    static const bool written = [] {
        QSettings settings(QStringLiteral("varno"), QStringLiteral("varno"));
        for (int i = 0; i < 120; ++i)
            settings.setValue(QStringLiteral("group%1/key%2").arg(i % 12).arg(i), QStringLiteral("value %1").arg(i));
        settings.setValue(QStringLiteral("performance/undoSteps"), 200);
        settings.sync();
        return true;
    }();
    (void)written;
}

void commitOneChangedEntity(benchmark::State& state)
{
    writeProgramSettings();
    ruvo::Document& document = documentOf(static_cast<int>(state.range(0)));
    const QString id = document.data().objects[document.data().objects.size() / 2].id;
    int step = 0;
    for (auto _ : state) {
        const QColor colour = (++step % 2) ? QColor(200, 10, 10) : QColor(10, 200, 10);
        document.edit(id, [&](ruvo::Entity& e) { e.color = colour; }, QStringLiteral("Paint"));
    }
    state.counters["entities"] = static_cast<double>(state.range(0));
}
BENCHMARK(commitOneChangedEntity)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The reading of the undo step limit that every recorded commit above holds.
void readUndoStepLimit(benchmark::State& state)
{
    writeProgramSettings();
    for (auto _ : state)
        benchmark::DoNotOptimize(ruvo::undoStepLimit());
}
BENCHMARK(readUndoStepLimit)->Unit(benchmark::kMillisecond);

void revalidateEveryEntity(benchmark::State& state)
{
    const ruvo::ProjectData& project = documentOf(static_cast<int>(state.range(0))).data();
    for (auto _ : state)
        ruvo::validateProjectData(project);
    state.counters["entities"] = static_cast<double>(state.range(0));
}
BENCHMARK(revalidateEveryEntity)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The commit's stages apart from validation, on lists larger than a project
// may hold. The changed revision settles the step's equality test at once.
void commitStagesWithoutValidation(benchmark::State& state)
{
    ruvo::ProjectData current;
    current.objects = boards(static_cast<int>(state.range(0)));
    const std::size_t middle = current.objects.size() / 2;
    int step = 0;
    for (auto _ : state) {
        ruvo::ProjectData next = current;
        next.objects[middle].color = (++step % 2) ? QColor(200, 10, 10) : QColor(10, 200, 10);
        ruvo::synchronizeComponents(next, current);
        QHash<QString, const ruvo::Entity*> before;
        before.reserve(static_cast<qsizetype>(current.objects.size()));
        for (const ruvo::Entity& e : current.objects)
            before.insert(e.id, &e);
        for (ruvo::Entity& e : next.objects)
            if (const ruvo::Entity* old = before.value(e.id, nullptr))
                e.revision = old->revision + (ruvo::entityUnchanged(e, *old, true) ? 0 : 1);
        ruvo::ProjectData after = next;
        benchmark::DoNotOptimize(after);
        current = std::move(next);
    }
    state.counters["entities"] = static_cast<double>(state.range(0));
}
BENCHMARK(commitStagesWithoutValidation)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A document cannot take 100,000 entities: the commit runs its stages and is
// refused by the entity limit, leaving the document as it was.
void refusedCommitOf100000(benchmark::State& state)
{
    ruvo::Document document;
    const std::vector<ruvo::Entity> list = boards(100000);
    for (auto _ : state) {
        try {
            document.transact(QStringLiteral("Import"), [&](std::vector<ruvo::Entity>& entities) { entities = list; });
            state.SkipWithError("commit of 100,000 entities was accepted");
        } catch (const std::runtime_error&) {
        }
    }
}
BENCHMARK(refusedCommitOf100000)->Unit(benchmark::kMillisecond);

} // namespace

#include "bench/bench_main.h"
