// links: varno_unreal_game
// The renderer's 4K still of a sunlit room of 40 boxes (walnut boards with
// the wood detail layer among them), traced, denoised and developed with the
// camera's bloom and local exposure at the samples Movie Render Queue gives
// it: 64 spatial and 32 warm-up for a path-traced still, 1 and 32 for a
// rasterised one. Its floor in the same run is the same picture at the
// desktop's processor export settings, 8 samples denoised. The goals: a
// still within 15 times the floor (it takes 12 times the samples), and the
// development with bloom and local exposure, timed against the display curve
// alone, within a tenth of the floor.
#include "bench/bench_main.h"
#include "unreal/engine/engine_loop.h"
#include "unreal/engine/film_response.h"
#include "unreal/engine/interchange.h"
#include "unreal/engine/movie_pipeline.h"
#include "unreal/engine/scene_renderer.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Shifting the value out byte by byte puts the lowest byte first on any host, the order GLB
// requires: 2 becomes 02 00 00 00.
void append32(QByteArray& b, quint32 v) {
    for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xFF));
}

// A floor, walls and boxes in glTF metres, a camera at the door and a sun.
QByteArray roomScene() {
    QByteArray bin;
    QJsonArray views, accessors, meshes, nodes;
    // Each call adds two buffer views, two accessors, one mesh and one node, all tied together by
    // array index, so nothing may be appended out of step. A box brings 36 vertices: 108 position
    // floats (432 bytes) and then 72 texture floats (288 bytes). No normals are written.
    auto mesh = [&](const QString& name, const std::vector<float>& p, const std::vector<float>& uv, int material) {
        for (const auto* data : {&p, &uv}) {
            // The offset is the size of bin before this data goes in, so the view must be recorded
            // ahead of the append.
            views.append(QJsonObject{{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", qint64(data->size() * 4)}});
            bin.append(reinterpret_cast<const char*>(data->data()), qsizetype(data->size() * 4));
            const int n = data == &p ? 3 : 2;
            accessors.append(QJsonObject{{"bufferView", views.size() - 1}, {"componentType", 5126},
                                         {"count", qint64(data->size()) / n}, {"type", n == 3 ? "VEC3" : "VEC2"}});
        }
        // The loop has just added positions and then texture coordinates, so they are the last two
        // accessors in that order.
        const QJsonObject attributes{{"POSITION", accessors.size() - 2}, {"TEXCOORD_0", accessors.size() - 1}};
        meshes.append(QJsonObject{{"name", name}, {"primitives", QJsonArray{QJsonObject{{"attributes", attributes}, {"material", material}}}}});
        nodes.append(QJsonObject{{"name", name}, {"mesh", meshes.size() - 1}});
    };
    auto box = [&](const QString& name, float x0, float y0, float z0, float x1, float y1, float z1, int material) {
        // Corners 0 to 3 lie at z0 and 4 to 7 at z1. Each face lists its corners counterclockwise
        // as seen from outside, glTF's front side, which holds only while every lower bound is
        // below its upper one.
        const float c[8][3] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}, {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
        const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 4, 7, 3}, {1, 2, 6, 5}, {3, 7, 6, 2}, {0, 1, 5, 4}};
        const float corner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        std::vector<float> p, uv;
        for (const auto& f : faces)
            for (int k : {0, 1, 2, 0, 2, 3}) {
                p.insert(p.end(), {c[f[k]][0], c[f[k]][1], c[f[k]][2]});
                // Here k picks the texture corner directly, not through the face table, so each
                // face spans 0 to 1 in both directions whatever its size in metres.
                uv.insert(uv.end(), {corner[k][0], corner[k][1]});
            }
        mesh(name, p, uv, material);
    };
    // The slabs meet at the inner planes: the floor's top is y = 0, the back wall's front z = -4
    // and the side wall's x = -4. The +x and +z sides and the top stay open.
    box("Floor", -4, -0.1f, -4, 4, 0, 4, 0);
    box("Back wall", -4, 0, -4.1f, 4, 3, -4, 1);
    box("Side wall", -4.1f, 0, -4, -4, 3, 4, 1);
    for (int i = 0; i < 40; ++i) {
        // Eight columns 0.9 m apart and five rows 1.2 m apart leave gaps between boxes 0.6 by 0.5
        // m wide. Box 39 falls in column 7, row 4: x 2.8 to 3.4, z 1.3 to 1.8, height 0.7,
        // material 3. All stay on the floor, which ends at 4.
        const float x = -3.5f + 0.9f * float(i % 8), z = -3.5f + 1.2f * float(i / 8), h = 0.3f + 0.1f * float(i % 5);
        box(QString("Box %1").arg(i), x, 0, z, x + 0.6f, h, z + 0.5f, 2 + i % 2);
    }
    auto plain = [](const QString& name, double r, double g, double b, const QJsonObject& extras = {}) {
        QJsonObject m{{"name", name},
                      {"pbrMetallicRoughness", QJsonObject{{"baseColorFactor", QJsonArray{r, g, b, 1}}, {"metallicFactor", 0}, {"roughnessFactor", 0.6}}}};
        if (!extras.isEmpty()) m["extras"] = extras;
        return m;
    };
    // The order matters, since the boxes name their material by its index here: 0 and 1 for floor
    // and walls, 2 and 3 alternating over the 40 boxes. Only the walnut carries extras.
    const QJsonArray materials{plain("VarnoMaterial_0 Floor", 0.5, 0.45, 0.4), plain("VarnoMaterial_1 Wall", 0.8, 0.78, 0.74),
                               plain("VarnoMaterial_2 Walnut", 0.45, 0.3, 0.2, {{"category", "木材"}, {"bump", 1}, {"width", 600}, {"height", 600}}),
                               plain("VarnoMaterial_3 Paint", 0.3, 0.4, 0.6)};
    // A glTF camera looks along its own -Z, so from z = 5 it faces the back wall, and this
    // rotation tips it about 20 degrees down.
    nodes.append(QJsonObject{{"name", "Varno Active View"}, {"camera", 0}, {"translation", QJsonArray{0, 1.6, 5}},
                             {"rotation", QJsonArray{-0.17, 0, 0, 0.985}}});
    // A directional light also shines along its local -Z. The rotation turns that to roughly
    // (-0.33, -0.78, -0.52), so the sun comes in over the two open sides and falls on both walls.
    nodes.append(QJsonObject{{"name", "Varno Sun"}, {"extensions", QJsonObject{{"KHR_lights_punctual", QJsonObject{{"light", 0}}}}},
                             {"rotation", QJsonArray{-0.42, 0.25, 0.12, 0.86}}});
    // Assembled last because the arrays are copied in as they stand and byteLength needs the final
    // size of bin.
    QJsonObject json{{"asset", QJsonObject{{"version", "2.0"}}},
                     {"buffers", QJsonArray{QJsonObject{{"byteLength", bin.size()}}}},
                     {"bufferViews", views}, {"accessors", accessors}, {"meshes", meshes}, {"nodes", nodes}, {"materials", materials},
                     {"cameras", QJsonArray{QJsonObject{{"type", "perspective"},
                                                        {"perspective", QJsonObject{{"yfov", 0.9}, {"aspectRatio", 16.0 / 9.0}, {"znear", 0.01}}}}}},
                     {"extensions", QJsonObject{{"KHR_lights_punctual", QJsonObject{{"lights", QJsonArray{QJsonObject{
                                        {"name", "Varno Sun"}, {"type", "directional"}, {"intensity", 45000}}}}}}}}};
    // GLB chunks end on a 4-byte boundary, and JSON is padded with spaces: 1001 bytes would get
    // three. The binary chunk needs none, being made of 4-byte floats.
    QByteArray text = QJsonDocument(json).toJson(QJsonDocument::Compact);
    while (text.size() % 4) text.append(' ');
    QByteArray out;
    append32(out, 0x46546C67);
    append32(out, 2);
    // The total counts the 12-byte header and an 8-byte header for each chunk, and must be taken
    // after the padding.
    append32(out, quint32(12 + 8 + text.size() + 8 + bin.size()));
    append32(out, quint32(text.size()));
    append32(out, 0x4E4F534A);
    out += text;
    append32(out, quint32(bin.size()));
    append32(out, 0x004E4942);
    out += bin;
    return out;
}

// The imported room with its camera and sun, and a camera whose
// post-process settings are those the daylight model writes for 45000 lux.
struct Room {
    // Members are destroyed in reverse order, so the folder outlives the world and the camera.
    QTemporaryDir folder;
    UWorld world;
    std::shared_ptr<ACameraActor> camera;
    // Any early return leaves camera null, which still() takes as the sign that the room is
    // unusable.
    Room() {
        const QString path = QDir(folder.path()).filePath("scene.glb");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(roomScene()) <= 0) return;
        // Closing flushes the buffered bytes to disk before the importer opens the same path.
        file.close();
        // The engine keeps a plain pointer to this member, so the Room must stay at one address;
        // the static in room() sees to that.
        GEngine().World = &world;
        ImportGltfScene(path, "/Game/VarnoLiveScene", world);
        const auto cameras = world.ActorsOf<ACameraActor>();
        if (cameras.empty()) return;
        camera = cameras.front();
        FPostProcessSettings& pp = camera->GetCameraComponent()->PostProcessSettings;
        pp.Set("LocalExposureHighlightContrastScale", 0.76);
        pp.Set("LocalExposureShadowContrastScale", 0.87);
        pp.Set("BloomIntensity", 0.12);
        pp.Set("BloomThreshold", 2.0);
    }
};

Room& room() {
    // Built on the first call and shared by both still benchmarks and the floor, so the import is
    // paid for once.
    static Room r;
    return r;
}

// Floor and stills differ in the sample count alone; size, bounces and denoising must stay common
// for their ratio to mean anything.
FSceneRenderRequest stillRequest(int samples) {
    FSceneRenderRequest request;
    request.Width = 3840;
    request.Height = 2160;
    request.Samples = samples;
    request.MaxBounces = 4;
    request.bDenoise = true;
    return request;
}

// The floor: the same view at the desktop's processor export settings.
double floorSeconds() {
    // Measured once and reused by both stills. The room must already exist, or its import would
    // count towards the floor; still() ensures this by checking the camera first. A failed render
    // is kept as -1, which still() rejects.
    static const double seconds = [] {
        const auto start = std::chrono::steady_clock::now();
        const FSceneRenderResult frame = RenderSceneView(room().world, *room().camera, stillRequest(8));
        if (frame.Image.isNull()) return -1.0;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }();
    return seconds;
}

void still(benchmark::State& state, int spatial) {
    if (!room().camera) return state.SkipWithError("the room did not import");
    UMoviePipelineAntiAliasingSetting aa;
    aa.SpatialSampleCount = spatial;
    aa.RenderWarmUpCount = aa.EngineWarmUpCount = 32;
    aa.bRenderWarmUpFrames = true;
    const int samples = StillSampleCount(aa);
    // Taken before the loop so that the floor's render stays out of the benchmark's own time.
    const double floor = floorSeconds();
    if (floor <= 0) return state.SkipWithError("the floor failed");
    double fastest = 1e9;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const FSceneRenderResult frame = RenderSceneView(room().world, *room().camera, stillRequest(samples));
        fastest = std::min(fastest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (frame.Image.isNull()) return state.SkipWithError("the still failed");
    }
    state.counters["samples"] = samples;
    state.counters["floorMs"] = floor * 1e3;
    // Both are in seconds, so this is a plain multiple: 30 s over a floor of 2.5 s would give 12.
    state.counters["timesFloor"] = fastest / floor;
}
void BM_PathTracedStill(benchmark::State& state) { still(state, 64); }
void BM_RasterisedStill(benchmark::State& state) { still(state, 1); }
// One iteration means the fastest time is that single render. Wall time is reported because the
// default, the calling thread's CPU time, would miss work done on other threads.
BENCHMARK(BM_PathTracedStill)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RasterisedStill)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The development of a traced 4K picture with the camera's bloom and local
// exposure, against the same development without them.
void BM_DevelopFilmWithEffects(benchmark::State& state) {
    std::vector<float> pixels(std::size_t(3840) * 2160 * 4);
    // A repeatable scatter from 0 to just under 2.5, so that many values lie above 1: index 1
    // gives 761 / 400 = 1.9025. The fourth channel is filled the same way.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = float((i * 2654435761u) % 1000) / 400.0f;
    FFilmResponse plain;
    plain.BloomIntensity = 0.0;
    // This floor is the plain development, not the 8-sample render that still() divides by.
    double floor = 1e9, fastest = 1e9;
    for (auto _ : state) {
        // Both developments run in every iteration, so a slow spell of the machine tends to touch
        // both. The benchmark's own time is therefore their sum, and only the counters tell them
        // apart.
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(DevelopFilm(pixels, 3840, 2160, plain));
        floor = std::min(floor, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        FFilmResponse film;
        film.LocalExposureHighlightContrastScale = 0.76;
        film.LocalExposureShadowContrastScale = 0.87;
        film.BloomIntensity = 0.22;
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(DevelopFilm(pixels, 3840, 2160, film));
        fastest = std::min(fastest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["floorMs"] = floor * 1e3;
    // The cost of the effects is this less floorMs; each is the best of the three iterations.
    state.counters["effectsMs"] = fastest * 1e3;
    state.counters["timesFloor"] = fastest / floor;
}
BENCHMARK(BM_DevelopFilmWithEffects)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
