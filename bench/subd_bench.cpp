// links: varno_subd varno_mesh_core varno_exact varno_records Qt6::Core Qt6::Gui
// One drag step of a SubD cage vertex at level 3 on a 32 x 32 quad plate
// (65,536 evaluated quads): moving the surface by the drag's response list
// against re-evaluating every level, beside the blob encoding and hashing
// both must do (OpenSSL's SHA-256 against Qt's). Then applying SubD level
// 1 to a 100,000-quad torus mesh (cage checks, quad pairing, evaluation,
// the record and the blob, stored as the workbench stores it) against the
// refinement alone, and refusing level 3 on it, which is over the limits.
#include "bench/bench_main.h"

#include "mesh/core/mesh_entity_store.h"
#include "mesh/core/mesh_identity.h"
#include "mesh/subd/subd_cage.h"
#include "mesh/subd/subd_control_edit.h"
#include "mesh/subd/subd_evaluation.h"
#include "mesh/subd/subd_layout.h"
#include "model/records/entity.h"

#include <QCryptographicHash>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace {

// The returned entity carries the mesh as makeSubdCage leaves it, because encoding happens after
// that call; encoding first would store the bare plate. A plate of n by n quads needs (n + 1)
// squared vertices, so 32 gives 1,089.
ruvo::Entity plate(int n, int level)
{
    ruvo::PolygonMesh mesh;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            mesh.vertices.push_back({10.0 * i, 10.0 * j, 0.0});
    // Row-major index with a stride of n + 1 vertices, not n. For n = 32, at(16, 16) is 16 * 33 +
    // 16 = 544.
    const auto at = [n](int i, int j) { return static_cast<std::uint32_t>(j * (n + 1) + i); };
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            // Both triangles run along the diagonal from (i, j) to (i + 1, j + 1) and wind the
            // same way, so together they make one quad facing +z.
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

// Member order matters: edit is built from entity, so entity must be declared, and therefore
// initialised, before it.
struct Drag {
    ruvo::Entity entity = plate(32, 3);
    ruvo::SubdControlEdit edit = ruvo::beginSubdControlEdit(entity);
    // Vertex 544, the centre of the 33 by 33 grid at (160, 160, 0). The 33 is tied to the plate's
    // size of 32 and must change with it.
    std::uint32_t control = 16 * 33 + 16;
    std::vector<ruvo::Vec3> response;

    Drag()
    {
        // Subdivision is linear in the cage points. Evaluating a cage that is zero except for a 1
        // in x at the control leaves that control's weight in each result's x, and a drag by d
        // then shifts each point by its weight times d.
        std::vector<ruvo::Vec3> unit(edit.cage.vertices.size());
        unit[control] = {1, 0, 0};
        response = edit.evaluate(unit);
    }
};

Drag& drag()
{
    // Built on first use and shared by the drag, encoding and hashing benchmarks, which all fetch
    // it before their timed loops, so the setup is not measured.
    static Drag d;
    return d;
}

void BM_DragStepWithResponse(benchmark::State& state)
{
    Drag& d = drag();
    // The target is an absolute position fixed before the loop, so each iteration asks for the
    // same one.
    const ruvo::Vec3 target = d.edit.cage.vertices[d.control] + ruvo::Vec3{0, 0, 5};
    for (auto _ : state)
        benchmark::DoNotOptimize(ruvo::moveSubdControls(d.edit, d.entity, {{d.control, target}}, &d.response));
}
BENCHMARK(BM_DragStepWithResponse)->Unit(benchmark::kMillisecond);

void BM_DragStepReevaluated(benchmark::State& state)
{
    // Same step as above but without the response list, which leaves moveSubdControls to evaluate
    // the levels.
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
    // Encoded ahead of the loop so that only the hash is timed.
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

// A bumped torus of quads, each split along one diagonal, with no saved
// pairing: applying SubD pairs it first.
ruvo::PolygonMesh torus(int around, int tube)
{
    ruvo::PolygonMesh mesh;
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < tube; ++j) {
            const double u = 2 * std::numbers::pi * i / around;
            const double v = 2 * std::numbers::pi * j / tube;
            // The bump's phase uses the row index j as radians, so neighbouring rows are displaced
            // differently. At i = 0, j = 0 it is zero and r is 1300.
            const double r = 1000 + (300 + 2 * std::sin(3 * u + j)) * std::cos(v);
            mesh.vertices.push_back({r * std::cos(u), r * std::sin(u), 300 * std::sin(v)});
        }
    // The modulo closes both seams without duplicate vertices: with 400 by 250, at(400, 0) is
    // vertex 0 again.
    const auto at = [&](int i, int j) { return static_cast<std::uint32_t>((i % around) * tube + (j % tube)); };
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < tube; ++j) {
            mesh.triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            mesh.triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    return mesh;
}

const ruvo::PolygonMesh& bigCage()
{
    static const ruvo::PolygonMesh mesh = torus(400, 250);
    return mesh;
}

void BM_ApplySubd100kQuads(benchmark::State& state)
{
    for (auto _ : state) {
        // A fresh copy each time, since the shared cage must stay unrefined; the copy is part of
        // the measured time.
        ruvo::PolygonMesh mesh = bigCage();
        ruvo::Entity entity(ruvo::EntityKind::Mesh);
        QJsonObject reply;
        QByteArray encoded;
        ruvo::makeSubdCage(reply, mesh, entity, 1, nullptr, &encoded);
        ruvo::storeMeshInEntity(entity, mesh, encoded);
        benchmark::DoNotOptimize(entity.geometryData.constData());
    }
}
BENCHMARK(BM_ApplySubd100kQuads)->Unit(benchmark::kMillisecond);

void BM_RefineSubd100kQuads(benchmark::State& state)
{
    ruvo::Entity entity(ruvo::EntityKind::Mesh);
    QJsonObject layout;
    // Found once before the loop, so the quad pairing stays out of the refinement's time.
    const std::vector<ruvo::SubdFace> control = ruvo::subdControlFaces(bigCage(), entity, false, layout);
    for (auto _ : state) {
        // Points and creases start afresh each iteration because the refinement works on them in
        // place.
        std::vector<ruvo::Vec3> points = bigCage().vertices;
        ruvo::SubdCreases creases;
        const ruvo::SubdQuads quads = ruvo::catmullClarkLevels(points, control, &creases, 1, false);
        benchmark::DoNotOptimize(points.data());
        benchmark::DoNotOptimize(quads.corner.data());
    }
}
BENCHMARK(BM_RefineSubd100kQuads)->Unit(benchmark::kMillisecond);

void BM_RefuseSubdLevel3On100kQuads(benchmark::State& state)
{
    for (auto _ : state) {
        ruvo::PolygonMesh mesh = bigCage();
        ruvo::Entity entity(ruvo::EntityKind::Mesh);
        QJsonObject reply;
        // The throw is the expected outcome: level 3 would make 100,000 * 64 = 6.4 million quads.
        // Returning normally marks the benchmark as failed.
        try {
            ruvo::makeSubdCage(reply, mesh, entity, 3);
            state.SkipWithError("level 3 was not refused");
        } catch (const std::runtime_error&) {
        }
    }
}
BENCHMARK(BM_RefuseSubdLevel3On100kQuads)->Unit(benchmark::kMillisecond);

} // namespace
