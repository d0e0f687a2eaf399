// links: varno_unreal_scene varno_widget varno_model varno_geometry
// The render scene GLB of the 10,000-object board project against its floor:
// the same entities tessellated by the same call and their vertex buffers
// (positions, normals and texture coordinates in glTF's layout, the
// triangles unindexed as the file keeps them) written to one file through
// the same atomic save. What the export adds is the conversion, materials,
// accessors and JSON. Goal: the export within 2x the floor.
#include "bench/bench_main.h"
#include "bench/board_project.h"

#include "geometry/exact/display_mesh.h"
#include "geometry/exact/entity_shape.h"
#include "model/records/render_settings.h"
#include "model/records/scene_hierarchy.h"
#include "platform/atomic_write.h"
#include "unreal_bridge/scene/render_scene_export.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <cstring>

namespace {

const ruvo::ProjectData& project()
{
    static const ruvo::ProjectData data = [] {
        ruvo::ProjectData p = bench::boardProject(10000, false);
        p.renderConfiguration = ruvo::renderSettingsToJson(varno::render::Settings(), false);
        return p;
    }();
    return data;
}

void exportRenderScene(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("scene.glb");
    for (auto _ : state) {
        const QJsonObject summary = ruvo::exportRenderSceneGlb(project(), path, "varno", std::nullopt, {0, true, true});
        benchmark::DoNotOptimize(summary);
    }
}
BENCHMARK(exportRenderScene)->Unit(benchmark::kMillisecond)->Iterations(3);

void writeVertexBuffersAlone(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("buffers.bin");
    for (auto _ : state) {
        QByteArray bytes;
        for (const ruvo::Entity& entity : ruvo::flattened(project().objects)) {
            const ruvo::Mesh mesh = ruvo::tessellateShape(ruvo::entityWorldShape(entity), false);
            const qsizetype at = bytes.size();
            bytes.resize(at + qsizetype(mesh.vertices.size()) * 8 * 4);
            float* out = reinterpret_cast<float*>(bytes.data() + at);
            for (const ruvo::MeshVertex& v : mesh.vertices) {
                std::memcpy(out, v.position.data(), 12);
                std::memcpy(out + 3, v.normal.data(), 12);
                out[6] = out[7] = 0.0f;
                out += 8;
            }
        }
        QString error;
        if (!ruvo::writeFileAtomically(path, bytes, error))
            state.SkipWithError(error.toStdString().c_str());
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(writeVertexBuffersAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
