// links: varno_unreal_game
// The renderer's import of a 10,000-object render scene (each object a box of
// 12 triangles with normals and UVs, its own node and one of 64 materials, as
// the desktop exports them) beside its floor: reading the file's bytes. The
// import is what the renderer does with the file before it can show it: the
// importer's read and actor spawn, the JSON chunk read, the start of the
// collision build (which runs on beside it) and the material pass. The goal
// is at most three times the floor.
#include "bench/bench_main.h"
#include "unreal/VarnoUnreal/glb_json_reader.h"
#include "unreal/VarnoUnreal/varno_render_game_mode.h"
#include "unreal/engine/engine_services.h"
#include "unreal/engine/interchange.h"
#include "unreal/engine/json_object_reader.h"
#include "unreal/engine/json_view.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr int kObjects = 10000;

void append32(QByteArray& b, quint32 v) {
    for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xFF));
}

QString writeScene(const QString& folder) {
    QByteArray bin;
    QJsonArray views, accessors, meshes, nodes, materials;
    for (int m = 0; m < 64; ++m)
        materials.append(QJsonObject{{"name", QString("VarnoMaterial_%1 Oak").arg(m)},
                                     {"pbrMetallicRoughness", QJsonObject{{"baseColorFactor", QJsonArray{0.6, 0.5, 0.4, 1}}, {"roughnessFactor", 0.6}}}});
    auto addView = [&](const std::vector<float>& f, int components) {
        const int view = int(views.size());
        views.append(QJsonObject{{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", qint64(f.size() * 4)}});
        bin.append(reinterpret_cast<const char*>(f.data()), qsizetype(f.size() * 4));
        accessors.append(QJsonObject{{"bufferView", view}, {"componentType", 5126}, {"count", qint64(f.size() / components)},
                                     {"type", components == 3 ? "VEC3" : "VEC2"}});
        return int(accessors.size()) - 1;
    };
    for (int i = 0; i < kObjects; ++i) {
        const float x = float(i % 100) * 1.2f, z = float(i / 100) * 1.2f;
        std::vector<float> p, n, uv;
        const float c[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
        const int faces[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7}, {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}};
        for (const auto& f : faces)
            for (int k : {0, 1, 2, 0, 2, 3}) {
                p.insert(p.end(), {c[f[k]][0] + x, c[f[k]][1], c[f[k]][2] + z});
                n.insert(n.end(), {0, 1, 0});
                uv.insert(uv.end(), {c[f[k]][0], c[f[k]][2]});
            }
        const int pa = addView(p, 3), na = addView(n, 3), ta = addView(uv, 2);
        nodes.append(QJsonObject{{"name", QString("Object %1").arg(i)}, {"mesh", i}, {"extras", QJsonObject{{"varnoId", i}}}});
        const QJsonObject attributes{{"POSITION", pa}, {"NORMAL", na}, {"TEXCOORD_0", ta}};
        const QJsonObject primitive{{"attributes", attributes}, {"material", i % 64}};
        meshes.append(QJsonObject{{"name", QString("Object %1").arg(i)}, {"primitives", QJsonArray{primitive}}});
    }
    nodes.append(QJsonObject{{"name", "Varno Active View"}, {"camera", 0}, {"translation", QJsonArray{60, 30, -20}}});
    const QJsonObject json{{"asset", QJsonObject{{"version", "2.0"}}}, {"buffers", QJsonArray{QJsonObject{{"byteLength", bin.size()}}}},
                           {"bufferViews", views}, {"accessors", accessors}, {"meshes", meshes}, {"nodes", nodes},
                           {"materials", materials},
                           {"cameras", QJsonArray{QJsonObject{{"type", "perspective"}, {"perspective", QJsonObject{{"yfov", 1.0}, {"znear", 0.01}}}}}},
                           {"extras", QJsonObject{{"renderConfiguration", QJsonObject{}}}}};
    QByteArray text = QJsonDocument(json).toJson(QJsonDocument::Compact);
    while (text.size() % 4) text.append(' ');
    QByteArray file;
    append32(file, 0x46546C67);
    append32(file, 2);
    append32(file, quint32(28 + text.size() + bin.size()));
    append32(file, quint32(text.size()));
    append32(file, 0x4E4F534A);
    file += text;
    append32(file, quint32(bin.size()));
    append32(file, 0x004E4942);
    file += bin;
    const QString path = folder + "/scene.glb";
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size()) std::abort();
    return path;
}

struct SceneFile {
    QTemporaryDir folder;
    QString path = writeScene(folder.path());
};

SceneFile& scene() {
    static SceneFile file;
    return file;
}

void BM_ReadSceneBytes(benchmark::State& state) {
    scene();
    for (auto _ : state) {
        QFile file(scene().path);
        if (!file.open(QIODevice::ReadOnly)) return state.SkipWithError("cannot read the scene");
        const QByteArray bytes = file.readAll();
        if (bytes.size() != file.size()) return state.SkipWithError("short read");
        benchmark::DoNotOptimize(bytes.constData());
    }
}
BENCHMARK(BM_ReadSceneBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// Teardown is left out: the renderer shows the scene it imported and never
// takes it down before it exits. The counters hold the floor at its fastest
// in this run and the fastest import as a multiple of it.
void BM_RendererSceneImport(benchmark::State& state) {
    scene();
    using Clock = std::chrono::steady_clock;
    double floor = 1e9, fastest = 1e9;
    for (auto _ : state) {
        state.PauseTiming();
        const auto read = Clock::now();
        QFile file(scene().path);
        if (!file.open(QIODevice::ReadOnly) || file.readAll().size() != file.size()) return state.SkipWithError("cannot read the scene");
        floor = std::min(floor, std::chrono::duration<double>(Clock::now() - read).count());
        state.ResumeTiming();
        const auto start = Clock::now();
        auto world = std::make_unique<UWorld>();
        GEngine().World = world.get();
        const int actors = ImportGltfScene(scene().path, "/Game/VarnoLiveScene", *world);
        auto mode = std::make_shared<AVarnoRenderGameMode>();
        auto root = ReadGlbJson(scene().path);
        if (root) mode->BeginGround(root, scene().path);
        if (root) mode->ApplySceneMaterials(root, scene().path, false);
        fastest = std::min(fastest, std::chrono::duration<double>(Clock::now() - start).count());
        state.PauseTiming();
        // The collision triangles are built beside the import and joined at the first walk step.
        auto ground = mode->CollisionGround();
        const bool whole = actors == kObjects + 1 && ground && ground->Triangles.size() == std::size_t(12 * kObjects) &&
                           mode->Statistics.MaterialSlotsRebound == kObjects;
        GEngine().World = nullptr;
        mode.reset(), ground.reset(), root.reset(), world.reset();
        ForgetParsedJson();
        state.ResumeTiming();
        if (!whole) return state.SkipWithError("the scene was not imported whole");
    }
    state.counters["floorMs"] = floor * 1e3;
    state.counters["timesFloor"] = fastest / floor;
}
BENCHMARK(BM_RendererSceneImport)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Where the import's time goes: the importer (which reads the JSON chunk with
// simdjson, while Qt's reading of the same chunk for the renderer runs beside
// it), the renderer's own read of the JSON chunk (which takes that reading),
// the importer's and Qt's readings of the chunk alone, and the collision
// triangles.
namespace {
void BM_StageImporter(benchmark::State& state) {
    scene();
    for (auto _ : state) {
        UWorld world;
        if (ImportGltfScene(scene().path, "/Game/VarnoLiveScene", world) != kObjects + 1)
            return state.SkipWithError("the scene was not imported whole");
        state.PauseTiming();
        ForgetParsedJson();  // Qt's reading ends here, untimed
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StageImporter)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_StageJson(benchmark::State& state) {
    {
        UWorld world;
        ImportGltfScene(scene().path, "/Game/VarnoLiveScene", world);
    }
    for (auto _ : state)
        if (!ReadGlbJson(scene().path)) return state.SkipWithError("the chunk was not read");
}
BENCHMARK(BM_StageJson)->Unit(benchmark::kMillisecond)->UseRealTime();
// The scene's JSON chunk as it stands in the file.
QByteArray jsonChunk() {
    QFile file(scene().path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    quint32 length = 0;
    for (int i = 3; i >= 0; --i) length = (length << 8) | quint8(bytes[12 + i]);
    return bytes.mid(20, length);
}
// One parse of the JSON chunk by Qt's reader alone.
void BM_StageJsonParse(benchmark::State& state) {
    const QByteArray chunk = jsonChunk();
    for (auto _ : state)
        if (!QJsonDocument::fromJson(chunk).isObject()) return state.SkipWithError("the chunk did not parse");
    state.counters["chunkMiB"] = double(chunk.size()) / 1048576.0;
}
BENCHMARK(BM_StageJsonParse)->Unit(benchmark::kMillisecond)->UseRealTime();
// The importer's own reading of the chunk.
void BM_StageJsonSimdjson(benchmark::State& state) {
    QByteArray chunk = jsonChunk();
    chunk.reserve(chunk.size() + qsizetype(simdjson::SIMDJSON_PADDING));
    for (auto _ : state) {
        bool qt = false;
        const auto read = FJsonDocument::Read(chunk, [&] { return qt = true, std::optional<QJsonObject>(); });
        if (!read || qt || read->Root()["nodes"].ToArray().size() != std::size_t(kObjects + 1))
            return state.SkipWithError("simdjson did not read the chunk");
    }
}
BENCHMARK(BM_StageJsonSimdjson)->Unit(benchmark::kMillisecond)->UseRealTime();
// The engine's reader of the same chunk, its long arrays read in parts.
void BM_StageJsonInParts(benchmark::State& state) {
    const QByteArray chunk = jsonChunk();
    for (auto _ : state)
        if (!ReadJsonObjectInParts(chunk)) return state.SkipWithError("the chunk did not parse");
}
BENCHMARK(BM_StageJsonInParts)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_StageGround(benchmark::State& state) {
    const auto root = ReadGlbJson(scene().path);
    auto mode = std::make_shared<AVarnoRenderGameMode>();
    for (auto _ : state)
        if (const auto ground = mode->BuildGround(root, scene().path); !ground || ground->Triangles.size() != std::size_t(12 * kObjects))
            return state.SkipWithError("the collision triangles were not built whole");
}
BENCHMARK(BM_StageGround)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
