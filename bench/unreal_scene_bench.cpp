// links: varno_unreal_scene varno_widget varno_model varno_geometry Qt6::Concurrent
// The render scene GLB of the 10,000-object board project, its entities
// already tessellated as a live session's update scene finds them in the
// scene written before, against its floor: the same
// tessellations' vertex buffers (positions, normals and texture coordinates
// in glTF's layout, the triangles unindexed as the file keeps them) turned
// into one body on every core and written alone through the same atomic
// save. What the export adds is the conversion, materials, accessors and
// JSON. Goal: the export within 2x the floor. A third run meshes every
// entity itself, as the first scene of a session does.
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
#include <QtConcurrent/QtConcurrentMap>

#include <TopAbs_ShapeEnum.hxx>

#include <cstring>
#include <numeric>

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

// The entities' meshes, made once as the export makes them.
const std::shared_ptr<const ruvo::GlbTessellations>& shown()
{
    static const std::shared_ptr<const ruvo::GlbTessellations> tessellations = [] {
        const std::vector<ruvo::Entity> placed = ruvo::flattened(project().objects);
        std::vector<ruvo::GlbTessellation> made(placed.size());
        std::vector<std::size_t> order(placed.size());
        std::iota(order.begin(), order.end(), std::size_t(0));
        QtConcurrent::blockingMap(order, [&](std::size_t i) {
            const TopoDS_Shape shape = ruvo::entityWorldShape(placed[i]);
            made[i] = {placed[i], std::make_shared<const ruvo::Mesh>(ruvo::tessellateShape(shape, false)),
                       shape.ShapeType() == TopAbs_SOLID};
        });
        auto all = std::make_shared<ruvo::GlbTessellations>();
        for (ruvo::GlbTessellation& t : made)
            all->insert(t.entity.id, std::move(t));
        return all;
    }();
    return tessellations;
}

std::uint64_t shownTriangles()
{
    std::uint64_t triangles = 0;
    for (const ruvo::GlbTessellation& t : *shown())
        triangles += t.mesh->vertices.size() / 3;
    return triangles;
}

void exportRenderScene(benchmark::State& state, bool withShownMeshes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("scene.glb");
    ruvo::GlbExportAids aids;
    if (withShownMeshes)
        aids.tessellations = shown();
    const std::uint64_t expected = shownTriangles();
    for (auto _ : state) {
        const QJsonObject summary = ruvo::exportRenderSceneGlb(project(), path, "varno", std::nullopt, {0, true, true}, aids);
        if (summary["meshes"].toInt() != 10000 || std::uint64_t(summary["triangles"].toInteger()) != expected)
            state.SkipWithError("the scene is not the whole project");
    }
    state.counters["triangles"] = double(expected);
}

void exportRenderSceneFromShownMeshes(benchmark::State& state)
{
    exportRenderScene(state, true);
}
BENCHMARK(exportRenderSceneFromShownMeshes)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void writeVertexBuffersAlone(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("buffers.bin");
    std::vector<const ruvo::Mesh*> meshes;
    std::vector<qsizetype> offsets{0};
    for (const ruvo::Entity& entity : ruvo::flattened(project().objects)) {
        meshes.push_back(shown()->value(entity.id).mesh.get());
        offsets.push_back(offsets.back() + qsizetype(meshes.back()->vertices.size()) * 8 * 4);
    }
    std::vector<std::size_t> order(meshes.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    for (auto _ : state) {
        QByteArray bytes(offsets.back(), Qt::Uninitialized);
        QtConcurrent::blockingMap(order, [&](std::size_t i) {
            float* out = reinterpret_cast<float*>(bytes.data() + offsets[i]);
            for (const ruvo::MeshVertex& v : meshes[i]->vertices) {
                out[0] = 0.001f * v.position[0];
                out[1] = 0.001f * v.position[2];
                out[2] = -0.001f * v.position[1];
                out[3] = v.normal[0];
                out[4] = v.normal[2];
                out[5] = -v.normal[1];
                out[6] = out[7] = 0.0f;
                out += 8;
            }
        });
        QString error;
        if (!ruvo::writeFileAtomically(path, bytes, error))
            state.SkipWithError(error.toStdString().c_str());
        if (QFileInfo(path).size() != qint64(shownTriangles() * 3 * 32))
            state.SkipWithError("the buffers are not all written");
    }
}
BENCHMARK(writeVertexBuffersAlone)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void exportRenderSceneMeshingEveryEntity(benchmark::State& state)
{
    exportRenderScene(state, false);
}
BENCHMARK(exportRenderSceneMeshingEveryEntity)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
