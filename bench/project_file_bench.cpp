// links: varno_model varno_geometry
// Saving and opening a 10,000-entity project (a fifth of them exact B-rep solids)
// against the floor it builds on: Qt serialising and parsing the same JSON.
#include "geometry/exact/brep_payload.h"
#include "model/document/components.h"
#include "model/document/objects_array_split.h"
#include "model/records/project_data.h"
#include "model/document/project_document.h"
#include "model/document/project_file.h"
#include "model/document/project_validation.h"

#include <BRepPrimAPI_MakeBox.hxx>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTemporaryDir>

namespace {

struct Fixture {
    ruvo::ProjectData project;
    QByteArray bytes;
    QJsonObject object;
    QTemporaryDir dir;
    QString path;

    Fixture()
    {
        for (int i = 0; i < 10'000; ++i) {
            ruvo::Entity e(i % 5 == 0 ? ruvo::EntityKind::Brep
                    : i % 5 == 1      ? ruvo::EntityKind::Line
                    : i % 5 == 2      ? ruvo::EntityKind::Circle
                                      : ruvo::EntityKind::Rectangle);
            e.position = {double(i % 100) * 700.0, double(i / 100) * 700.0, 0.0};
            e.height = i % 2 ? 720.0 : 0.0;
            if (e.kind == ruvo::EntityKind::Brep)
                e.geometryData = ruvo::writeBrep(BRepPrimAPI_MakeBox(300.0 + i % 97, 400.0 + i % 89, 18.0 + i % 7).Shape());
            project.objects.push_back(e);
        }
        bytes = ruvo::writeProjectJson(project);
        object = QJsonDocument::fromJson(bytes).object();
        path = dir.filePath(QStringLiteral("bench.ruvo"));
        ruvo::saveProjectFile(path, project, true);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void setBytes(benchmark::State& state)
{
    state.SetBytesProcessed(std::int64_t(state.iterations()) * fixture().bytes.size());
    state.counters["MiB"] = double(fixture().bytes.size()) / (1 << 20);
}

void BM_ProjectSaveFile(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
        ruvo::saveProjectFile(f.path, f.project, true);
    setBytes(state);
}

void BM_ProjectOpenFile(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(ruvo::loadProjectFile(f.path));
    setBytes(state);
}

void BM_ProjectWriteJson(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(ruvo::writeProjectJson(f.project));
    setBytes(state);
}

void BM_ProjectReadJson(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(ruvo::readProjectJson(f.bytes));
    setBytes(state);
}

// The share of opening that runs on one core before the items are parsed on all:
// finding where they lie.
void BM_ProjectSplitItems(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(ruvo::splitObjectsArray(f.bytes, 10'000));
    setBytes(state);
}

// The share of both paths that goes to checking the project (entities and B-rep included).
void BM_ProjectValidate(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
        ruvo::validateProjectData(f.project);
    setBytes(state);
}

// A commit of a project made of 2,500 instances of one component: every instance is
// compared with its definition.
void BM_ProjectValidateInstances(benchmark::State& state)
{
    static const ruvo::ProjectData project = [] {
        ruvo::ProjectData p;
        ruvo::Entity group(ruvo::EntityKind::Group);
        ruvo::Entity a(ruvo::EntityKind::Line);
        a.end = {100.0, 0.0, 0.0};
        a.parentId = group.id;
        ruvo::Entity b(ruvo::EntityKind::Line);
        b.end = {0.0, 100.0, 0.0};
        b.parentId = group.id;
        p.objects = {group, a, b};
        ruvo::makeComponent(p, group.id);
        const std::vector<ruvo::Entity> first = p.objects;
        for (int i = 1; i < 2500; ++i) {
            const QString id = QStringLiteral("instance-%1").arg(i);
            for (ruvo::Entity e : first) {
                e.id = e.parentId.isEmpty() ? id : e.id + QStringLiteral("-%1").arg(i);
                if (!e.parentId.isEmpty())
                    e.parentId = id;
                p.objects.push_back(e);
            }
        }
        return p;
    }();
    for (auto _ : state)
        ruvo::validateProjectChange(project, project);
    state.counters["objects"] = double(project.objects.size());
}
BENCHMARK(BM_ProjectValidateInstances)->Unit(benchmark::kMillisecond);

// The floor: Qt alone on the same document.
void BM_QtSerialise(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument(f.object).toJson(QJsonDocument::Indented));
    setBytes(state);
}

void BM_QtParse(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(f.bytes).object());
    setBytes(state);
}

// Qt's floor for the file round: serialise and write through a save file, read
// and parse the whole file in one document, as opening did before its items
// were parsed apart.
void BM_QtSaveFile(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString path = f.dir.filePath(QStringLiteral("qt.json"));
    for (auto _ : state) {
        QSaveFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(QJsonDocument(f.object).toJson(QJsonDocument::Indented));
        file.commit();
    }
    setBytes(state);
}

void BM_QtOpenFile(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        QFile file(f.path);
        file.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(QJsonDocument::fromJson(file.readAll()).object());
    }
    setBytes(state);
}

} // namespace

BENCHMARK(BM_QtSerialise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectWriteJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtSaveFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectSaveFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectValidate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectSplitItems)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectReadJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtOpenFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectOpenFile)->Unit(benchmark::kMillisecond);

#include "bench/bench_main.h"
