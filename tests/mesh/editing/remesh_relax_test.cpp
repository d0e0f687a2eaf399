// Whole-mesh simplification within a sampled deviation, umbrella relaxing
// with its pins, limits and volume, the sampled deviation check itself, and
// the retopology that relaxes a voxel rebuild before snapping it back.

#include "editing_shapes.h"
#include "mesh/core/voxel_source.h"
#include "mesh/editing/mesh_remesh.h"
#include "mesh/editing/surface_deviation.h"
#include "mesh/editing/surface_relax.h"
#include "mesh/editing/voxel_reconstruction.h"
#include "model/records/entity.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using ruvo::Entity;
using ruvo::PolygonMesh;
using ruvo::Vec3;
using varno_test::errorOf;

namespace {

// The last triple is the bone's rotation; being non-zero, it makes this rig a pose and triggers
// the refusals below. Weights run parallel to the vertices, so pass the vertex count of the mesh
// that receives the rig; each vertex follows bone 0 fully.
ruvo::MeshRig posedRig(std::size_t vertices)
{
    return ruvo::MeshRig{{{QStringLiteral("b"), -1, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}}},
                         std::vector<ruvo::MeshWeights>(vertices, ruvo::MeshWeights{{{0, 1.0}}})};
}

// Largest | |p| - r | over the vertices and centroids: distance to the true sphere.
double sphereDistance(const PolygonMesh& mesh, double r)
{
    // The mesh must be centred on the origin, since the distance is read from the length of each
    // position. Centroids count too, because a flat triangle with all three corners exactly on the
    // sphere still dips inside it, which the corners alone would report as 0.
    double largest = 0.0;
    for (const Vec3& p : mesh.vertices)
        largest = std::max(largest, std::abs(ruvo::length(p) - r));
    for (const auto& t : mesh.triangles)
        largest = std::max(largest,
                           std::abs(ruvo::length((mesh.vertices[t[0]] + mesh.vertices[t[1]] + mesh.vertices[t[2]]) / 3.0) - r));
    return largest;
}

ruvo::DeviationCheck deviation(const PolygonMesh& samples, const PolygonMesh& reference, double tolerance)
{
    // One-way check: points are taken from `samples` and measured to the surface of `reference`,
    // so swapping the two meshes asks a different question. The empty last argument means no
    // cancel callback.
    return ruvo::surfaceDeviation(samples, ruvo::polygon_voxel::Source(reference, false), tolerance, {});
}

TEST(SurfaceDeviation, SamplesStridedVerticesThenEveryCentroid)
{
    const PolygonMesh sphere = editing_test::sphere(50.0);
    // Even a tolerance of zero has to accept a mesh measured against itself.
    const ruvo::DeviationCheck self = deviation(sphere, sphere, 0.0);
    EXPECT_TRUE(self.within);
    EXPECT_LT(self.largestMm, 1e-12); // rounding of the projection only

    // The corners lie on three tiny reference triangles, the centroid 1.3 mm away.
    PolygonMesh triangle;
    triangle.vertices = {{0, 0, 0}, {3, 0, 0}, {0, 3, 0}};
    triangle.triangles = {{0, 1, 2}};
    // The centroid is (1, 1, 0) and the nearest speck point is (0.05, 0.05, 0), so the distance is
    // 0.95 * sqrt(2) = 1.34 mm: beyond a tolerance of 0.5 and inside one of 2.0.
    PolygonMesh specks;
    for (const Vec3& c : triangle.vertices) {
        const auto base = static_cast<std::uint32_t>(specks.vertices.size());
        specks.vertices.insert(specks.vertices.end(), {c, c + Vec3{0.1, 0, 0}, c + Vec3{0, 0.1, 0}});
        specks.triangles.push_back({base, base + 1, base + 2});
    }
    EXPECT_FALSE(deviation(triangle, specks, 0.5).within);
    // The corners are sampled first, at distance 0, and the centroid then fails. The sample that
    // breaks the tolerance is not entered in `largestMm`, so after a failure that value is not the
    // true maximum.
    EXPECT_EQ(deviation(triangle, specks, 0.5).largestMm, 0.0);
    EXPECT_TRUE(deviation(triangle, specks, 2.0).within);

    // 5000 vertices: stride 3, so only vertices 0, 3, 6, ... need to lie on the plane.
    PolygonMesh strided;
    // Vertices whose index is not a multiple of 3 sit 100 mm above the plane, so sampling a single
    // one of them would fail the check.
    for (int v = 0; v < 5000; ++v)
        strided.vertices.push_back({static_cast<double>(v % 100), static_cast<double>(v / 100), v % 3 ? 100.0 : 0.0});
    // Every centroid is sampled without a stride, so the triangles may use only on-plane vertices:
    // v is a multiple of 9, which makes v, v + 3 and v + 6 all multiples of 3.
    for (std::uint32_t v = 0; v + 6 < 4000; v += 9)
        strided.triangles.push_back({v, v + 3, v + 6});
    const PolygonMesh plane = editing_test::grid(1, 200.0);
    EXPECT_TRUE(deviation(strided, plane, 0.01).within);
    // Vertex 3 is on the stride and also a corner of the first triangle, so lifting it by 1 mm
    // shows up against a tolerance of 0.01.
    strided.vertices[3].z = 1.0;
    EXPECT_FALSE(deviation(strided, plane, 0.01).within);

    EXPECT_EQ(errorOf([&] {
                  ruvo::surfaceDeviation(sphere, ruvo::polygon_voxel::Source(sphere, false), 1.0, [] { return true; });
              }),
              "Surface deviation check cancelled.");
}

TEST(RelaxSurface, PinsOpenAndSharpEdgesAndMovesTheRestTowardTheirNeighbours)
{
    // A cube: with detail kept every vertex is on a 90-degree edge and stays.
    const PolygonMesh cube = editing_test::box({0, 0, 0}, {10, 10, 10});
    PolygonMesh kept = cube;
    // The weights go in and come out: 1 lets a vertex move, 0 holds it, and the call writes 0 for
    // each vertex it pins itself. They must be refilled before the next run, or the pins would
    // carry over.
    std::vector<double> weights(8, 1.0);
    EXPECT_TRUE(ruvo::relaxMeshSurface(kept, cube, weights, 3, true, false).empty());
    EXPECT_EQ(kept.vertices, cube.vertices);
    EXPECT_EQ(weights, std::vector<double>(8, 0.0));

    // Without: one umbrella step of every vertex from the old positions at once.
    std::vector<std::set<std::uint32_t>> ring(8);
    // The other two corners of each triangle are edge neighbours. Two triangles share each cube
    // edge and name the same neighbour twice, so a set keeps the ring size right for the average.
    for (const auto& t : cube.triangles)
        for (int k = 0; k < 3; ++k) {
            ring[t[k]].insert(t[(k + 1) % 3]);
            ring[t[k]].insert(t[(k + 2) % 3]);
        }
    PolygonMesh shrunk = cube;
    weights.assign(8, 1.0);
    ruvo::relaxMeshSurface(shrunk, cube, weights, 1, false, false);
    for (std::uint32_t v = 0; v < 8; ++v) {
        // The average reads `cube`, not `shrunk`, so an update that used already moved neighbours
        // would not match. The step covers 0.42 of the way: a coordinate of 10 whose neighbours
        // average 5 goes to 10 - 0.42 * 5 = 7.9.
        Vec3 average;
        for (std::uint32_t u : ring[v])
            average += cube.vertices[u] / static_cast<double>(ring[v].size());
        EXPECT_LT(ruvo::length(shrunk.vertices[v] - (cube.vertices[v] + 0.42 * (average - cube.vertices[v]))), 1e-12);
    }
    // Each corner is pulled toward its neighbours, that is inward on a convex shape, and the
    // volume correction is off.
    EXPECT_LT(editing_test::volume(shrunk), editing_test::volume(cube));

    // Held vertices stay, and nothing is flagged.
    PolygonMesh held = cube;
    weights.assign(8, 0.0);
    EXPECT_TRUE(ruvo::relaxMeshSurface(held, cube, weights, 5, false, false).empty());
    EXPECT_EQ(held.vertices, cube.vertices);

    // An open patch with a bumpy inside: the border stays, the bumps settle,
    // and with detail kept no vertex goes further than 0.35 of its shortest edge.
    PolygonMesh patch = editing_test::grid(8, 5.0);
    // 7919 leaves 2 when divided by 13, so the heights are (2v mod 13) * 0.2: vertex 1 gets 0.4,
    // vertex 7 gets 0.2. They repeat the same way on each run and span 0 to 2.4.
    for (std::size_t v = 0; v < patch.vertices.size(); ++v)
        patch.vertices[v].z = (v * 7919 % 13) * 0.2;
    const PolygonMesh bumpy = patch;
    for (const bool detail : {false, true}) {
        PolygonMesh relaxed = bumpy;
        std::vector<double> free(bumpy.vertices.size(), 1.0);
        ruvo::relaxMeshSurface(relaxed, bumpy, free, 4, detail, false);
        double before = 0.0, after = 0.0;
        for (int j = 0; j <= 8; ++j)
            for (int i = 0; i <= 8; ++i) {
                // Eight cells give nine vertices a side, stored row by row.
                const std::size_t v = static_cast<std::size_t>(i + 9 * j);
                const bool border = i == 0 || j == 0 || i == 8 || j == 8;
                if (border) {
                    EXPECT_EQ(relaxed.vertices[v], bumpy.vertices[v]) << v;
                    EXPECT_EQ(free[v], 0.0);
                    continue;
                }
                // 1.2 is the middle of the height range 0 to 2.4, so the sums measure how rough
                // the inside is before and after.
                before += std::abs(bumpy.vertices[v].z - 1.2);
                after += std::abs(relaxed.vertices[v].z - 1.2);
                // The cells are 5 mm wide and bumps can only lengthen an edge, so 0.35 * 5 = 1.75
                // mm is never looser than the limit from a vertex's real shortest edge.
                if (detail)
                    EXPECT_LE(ruvo::length(relaxed.vertices[v] - bumpy.vertices[v]), 0.35 * 5.0 + 1e-12) << v;
            }
        EXPECT_LT(after, before) << detail;
    }

    PolygonMesh posed = cube;
    posed.rig = posedRig(8);
    weights.assign(8, 1.0);
    EXPECT_EQ(errorOf([&] { ruvo::relaxMeshSurface(posed, cube, weights, 1, false, false); }),
              "Reset the pose before relaxing rest vertices.");
}

TEST(RelaxSurface, KeepsTheEnclosedVolumeWhenAsked)
{
    const PolygonMesh sphere = editing_test::sphere(40.0, 24, 12);
    const double volume = editing_test::volume(sphere);
    // The last flag turns the volume correction on. Six free steps lose more than 1 percent of the
    // sphere, so the run with `keep` has a real loss to make up.
    for (const bool keep : {false, true}) {
        PolygonMesh relaxed = sphere;
        std::vector<double> weights(sphere.vertices.size(), 1.0);
        ruvo::relaxMeshSurface(relaxed, sphere, weights, 6, false, keep);
        if (keep)
            EXPECT_NEAR(editing_test::volume(relaxed) / volume, 1.0, 2e-6);
        else
            EXPECT_LT(editing_test::volume(relaxed), 0.99 * volume);
    }
}

QJsonObject simplify(PolygonMesh& mesh, Entity& entity, QJsonObject arguments)
{
    return ruvo::remeshToTarget(mesh, entity, arguments, {});
}

TEST(RemeshToTarget, SimplifiesASphereWithinItsMeasuredDeviation)
{
    const double r = 50.0;
    const PolygonMesh sphere = editing_test::sphere(r, 64, 32);
    const double sag = sphereDistance(sphere, r); // the tessellation's own error
    const auto count = static_cast<int>(sphere.triangles.size());
    Entity entity(ruvo::EntityKind::Mesh);
    entity.faceColors.insert(1, QColor(Qt::red));

    PolygonMesh mesh = sphere;
    // Half the triangles is only the goal; the edge length, tolerance and pass limits may stop the
    // run earlier, so the check below asks for just over a quarter removed.
    const QJsonObject report = simplify(mesh, entity,
                                        {{"target_triangles", count / 2}, {"max_edge_mm", 20.0},
                                         {"max_sample_error_mm", 1.0}, {"iterations", 8}});
    const int removed = report.value("triangles_removed").toInt();
    EXPECT_EQ(removed, count - static_cast<int>(mesh.triangles.size()));
    EXPECT_GT(removed, count / 4);
    EXPECT_GE(report.value("accepted_passes").toInt(), 1);
    EXPECT_EQ(report.value("target_triangles").toInt(), count / 2);
    EXPECT_EQ(report.value("sample_tolerance_mm").toDouble(), 1.0);
    EXPECT_EQ(report.value("deviation_scope").toString(),
              "Bidirectional samples of vertices and triangle centroids on the original and simplified surfaces.");
    const double measured = report.value("max_measured_sample_error_mm").toDouble();
    EXPECT_GT(measured, 0.0);
    EXPECT_LE(measured, 1.0);
    // Independent truth: within the measured error (plus the source's own sag) of the real sphere.
    EXPECT_LE(sphereDistance(mesh, r), measured + sag + 1e-9);
    // Measures the result again from outside, at the reported error plus rounding. Both directions
    // are needed, because samples of one mesh can all lie near the other while a part of that
    // other mesh is far from the first.
    EXPECT_TRUE(deviation(mesh, sphere, measured + 1e-9).within);
    EXPECT_TRUE(deviation(sphere, mesh, measured + 1e-9).within);
    EXPECT_LT(std::abs(editing_test::volume(mesh) - editing_test::volume(sphere)), 0.02 * editing_test::volume(sphere));
    EXPECT_EQ(entity.faceColors.size(), 1); // face paint follows the collapses

    // Each row leads to a different stop reason. Collapsing an inner edge removes two triangles,
    // so an excess of one already counts as reached. The 1e-6 tolerance is too tight for a pass to
    // be accepted.
    const struct {
        const char* what;
        QJsonObject arguments;
        const char* stop;
        int passes;
    } cases[] = {
        {"excess of one", {{"target_triangles", count - 1}, {"max_edge_mm", 20.0}, {"max_sample_error_mm", 1.0}},
         "target_reached", 0},
        {"no edge short enough", {{"target_triangles", 100}, {"max_edge_mm", 0.001}, {"max_sample_error_mm", 1.0}},
         "no_safe_edge", 0},
        {"tiny tolerance", {{"target_triangles", 100}, {"max_edge_mm", 20.0}, {"max_sample_error_mm", 1e-6}},
         "sample_tolerance", 0},
        {"budget of one",
         {{"target_triangles", 100}, {"max_edge_mm", 20.0}, {"max_sample_error_mm", 5.0}, {"iterations", 1}},
         "pass_budget", 1},
    };
    for (const auto& c : cases) {
        PolygonMesh copy = sphere;
        Entity copyEntity(ruvo::EntityKind::Mesh);
        const QJsonObject result = simplify(copy, copyEntity, c.arguments);
        EXPECT_EQ(result.value("stop_reason").toString(), c.stop) << c.what;
        EXPECT_EQ(result.value("accepted_passes").toInt(), c.passes) << c.what;
        // With no accepted pass the mesh must come back exactly as it went in, and the error of a
        // rejected attempt must not appear in the report.
        if (c.passes == 0) {
            EXPECT_EQ(copy, sphere) << c.what;
            EXPECT_EQ(result.value("max_measured_sample_error_mm").toDouble(), 0.0) << c.what;
        } else {
            // Integer division rounds the excess down to an even number, since triangles go in
            // pairs: an excess of 101 allows at most 100 removed, so the result never falls below
            // the target.
            const int excess = count - 100;
            EXPECT_GT(result.value("triangles_removed").toInt(), 0) << c.what;
            EXPECT_LE(result.value("triangles_removed").toInt(), 2 * (excess / 2)) << c.what;
        }
    }
}

TEST(RemeshToTarget, RefusesBadArgumentsAPoseAndACancel)
{
    const PolygonMesh sphere = editing_test::sphere(20.0, 16, 8);
    const double count = static_cast<double>(sphere.triangles.size());
    const QJsonObject good{{"target_triangles", 50}, {"max_edge_mm", 20.0}, {"max_sample_error_mm", 1.0}};
    // Changes one setting of an otherwise valid request, so the error can only come from that
    // setting. An undefined value stands for a missing key.
    const auto with = [&](const char* key, QJsonValue value) {
        QJsonObject a = good;
        if (value.isUndefined())
            a.remove(key);
        else
            a.insert(key, value);
        return a;
    };
    const std::string whole = "Use a whole number for topology indices, degrees of curves and regions.";
    const std::string range = "AI 回覆的設定超出範圍。 / An AI setting is out of range.";
    // The limits are tested from just outside: the target must be below the current count and
    // above 0, 9 iterations is one more than the 8 accepted earlier, and 1e-7 lies below the 1e-6
    // accepted there.
    const struct {
        QJsonObject arguments;
        std::string error;
    } cases[] = {
        {with("level", 2), "Unexpected surface parameter: level"},
        {with("target_triangles", count), range},
        {with("target_triangles", 0), range},
        {with("target_triangles", 2.5), whole},
        {with("iterations", 9), range},
        {with("iterations", 1.5), whole},
        {with("max_edge_mm", QJsonValue::Undefined), "Missing or invalid number: max_edge_mm"},
        {with("max_sample_error_mm", 1e-7), range},
    };
    for (const auto& c : cases) {
        PolygonMesh mesh = sphere;
        Entity entity(ruvo::EntityKind::Mesh);
        EXPECT_EQ(errorOf([&] { simplify(mesh, entity, c.arguments); }), c.error);
        // A refused request must leave the mesh untouched.
        EXPECT_EQ(mesh, sphere);
    }
    PolygonMesh posed = sphere;
    posed.rig = posedRig(sphere.vertices.size());
    Entity entity(ruvo::EntityKind::Mesh);
    EXPECT_EQ(errorOf([&] { simplify(posed, entity, good); }), "Reset the pose before simplifying the mesh.");
    PolygonMesh mesh = sphere;
    EXPECT_EQ(errorOf([&] { ruvo::remeshToTarget(mesh, entity, good, [] { return true; }); }),
              "Simplification cancelled.");
}

TEST(Retopology, RelaxesTheVoxelRebuildAndSnapsItOntoTheSource)
{
    const double r = 30.0;
    const PolygonMesh sphere = editing_test::sphere(r, 64, 32);
    const ruvo::ReconstructedMesh rebuilt = ruvo::reconstructMesh(sphere, nullptr, 3.0, ruvo::VoxelMode::Retopology, {});
    const QJsonObject& report = rebuilt.report;
    EXPECT_EQ(report.value("method").toString(), "reprojected_triangular_topology");
    const auto vertices = static_cast<int>(rebuilt.mesh.vertices.size());
    // Multiplying before dividing keeps the integer result close to 90 percent; 9 / 10 on its own
    // would be 0.
    EXPECT_GT(report.value("reprojection_moved_vertices").toInt(), vertices * 9 / 10);
    // Under about 1 percent may hit the movement limit. The + 1 keeps the bound above zero for
    // fewer than 100 vertices.
    EXPECT_LT(report.value("reprojection_limited_vertices").toInt(), vertices / 100 + 1);
    EXPECT_EQ(report.value("measured_vertices").toInt(), vertices);
    // Snapped onto the tessellated source, so within its sag of the true sphere.
    double largest = 0.0;
    // Only vertices are measured here, unlike in `sphereDistance`, because they are what the snap
    // places; centroids would add the sag of the new triangles.
    for (const Vec3& p : rebuilt.mesh.vertices)
        largest = std::max(largest, std::abs(ruvo::length(p) - r));
    EXPECT_LT(largest, sphereDistance(sphere, r) + 0.05);
    // Relaxing alone shrinks a closed shape, so a volume within 2 percent shows that the snap
    // brought the surface back out.
    EXPECT_NEAR(editing_test::volume(rebuilt.mesh) / editing_test::volume(sphere), 1.0, 0.02);
}

} // namespace
