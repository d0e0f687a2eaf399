// links: varno_subd varno_mesh_core varno_exact varno_records Qt6::Core Qt6::Gui
// One drag step of a SubD cage vertex at level 3 on a 32 x 32 quad plate
// (65,536 evaluated quads): moving the surface by the drag's response list
// against re-evaluating every level, beside the blob encoding and hashing
// both must do (OpenSSL's SHA-256 against Qt's).
#include "bench/bench_main.h"

#include "mesh/core/mesh_identity.h"
#include "mesh/subd/subd_cage.h"
#include "mesh/subd/subd_control_edit.h"
#include "model/records/entity.h"

#include <QCryptographicHash>

namespace {

ruvo::Entity plate(int n, int level)
{
    ruvo::PolygonMesh mesh;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            mesh.vertices.push_back({10.0 * i, 10.0 * j, 0.0});
    const auto at = [n](int i, int j) { return static_cast<std::uint32_t>(j * (n + 1) + i); };
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            mesh.triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            mesh.triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    }
    ruvo::Entity entity(ruvo::EntityKind::Mesh);
    QJsonObject reply;
    ruvo::makeSubdCage(reply, mesh, entity, level);
    entity.geometryData = ruvo::encodePolygonMeshData(mesh);
    return entity;
}

struct Drag {
    ruvo::Entity entity = plate(32, 3);
    ruvo::SubdControlEdit edit = ruvo::beginSubdControlEdit(entity);
    std::uint32_t control = 16 * 33 + 16;
    std::vector<ruvo::Vec3> response;

    Drag()
    {
        std::vector<ruvo::Vec3> unit(edit.cage.vertices.size());
        unit[control] = {1, 0, 0};
        response = edit.evaluate(unit);
    }
};

Drag& drag()
{
    static Drag d;
    return d;
}

void BM_DragStepWithResponse(benchmark::State& state)
{
    Drag& d = drag();
    const ruvo::Vec3 target = d.edit.cage.vertices[d.control] + ruvo::Vec3{0, 0, 5};
    for (auto _ : state)
        benchmark::DoNotOptimize(ruvo::moveSubdControls(d.edit, d.entity, {{d.control, target}}, &d.response));
}
BENCHMARK(BM_DragStepWithResponse)->Unit(benchmark::kMillisecond);

void BM_DragStepReevaluated(benchmark::State& state)
{
    Drag& d = drag();
    const ruvo::Vec3 target = d.edit.cage.vertices[d.control] + ruvo::Vec3{0, 0, 5};
    for (auto _ : state)
        benchmark::DoNotOptimize(ruvo::moveSubdControls(d.edit, d.entity, {{d.control, target}}));
}
BENCHMARK(BM_DragStepReevaluated)->Unit(benchmark::kMillisecond);

void BM_EncodeEvaluatedBlob(benchmark::State& state)
{
    Drag& d = drag();
    for (auto _ : state)
        benchmark::DoNotOptimize(ruvo::encodePolygonMeshData(d.edit.evaluated));
}
BENCHMARK(BM_EncodeEvaluatedBlob)->Unit(benchmark::kMillisecond);

void BM_HashEvaluatedBlob(benchmark::State& state)
{
    const QByteArray blob = ruvo::encodePolygonMeshData(drag().edit.evaluated);
    for (auto _ : state)
        benchmark::DoNotOptimize(ruvo::blobContentHash(blob));
}
BENCHMARK(BM_HashEvaluatedBlob)->Unit(benchmark::kMillisecond);

void BM_HashEvaluatedBlobWithQt(benchmark::State& state)
{
    const QByteArray blob = ruvo::encodePolygonMeshData(drag().edit.evaluated);
    for (auto _ : state)
        benchmark::DoNotOptimize(QCryptographicHash::hash(blob, QCryptographicHash::Sha256));
}
BENCHMARK(BM_HashEvaluatedBlobWithQt)->Unit(benchmark::kMillisecond);

} // namespace
