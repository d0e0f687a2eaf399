// The voxel source, and the mesh deviation and overlap measured with it.
#include "mcp/measure/mesh_deviation.h"
#include "mcp/measure/mesh_overlap.h"
#include "mesh/core/voxel_source.h"
#include "model/document/cad_task.h"
#include "tests/ai/observation/scene_fixtures.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <algorithm>

using namespace ruvo;
using observation_test::boxMesh;
using observation_test::boxSolid;
using observation_test::meshEntity;
using varno_test::errorOf;

namespace {

// Handed to the deviation calls that must run to their end. It is const, so no test can leave it
// set for the next; the cancellation case makes its own flag holding true.
const std::atomic<bool> notCancelled{false};

// A flat square of side `size` at height z, split into n x n cells of two triangles.
PolygonMesh gridSquare(double size, int n, double z)
{
    PolygonMesh mesh;
    // Vertices are stored row by row with i running fastest, n + 1 to a side because both loops
    // include n. For n = 8 that is 81 vertices and 8 * 8 * 2 = 128 triangles.
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            mesh.vertices.push_back({size * i / n, size * j / n, z});
    // The index must match the push order above: with n = 1, at(1, 1) is 1 * 2 + 1 = 3, the far
    // corner.
    auto at = [&](int i, int j) { return static_cast<std::uint32_t>(j * (n + 1) + i); };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // Both triangles run counter-clockwise seen from above and share the diagonal from (i,
            // j) to (i + 1, j + 1). With n = 1 they are 0-1-3 and 0-3-2, which puts the centre of
            // the square on both of them.
            mesh.triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            mesh.triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    return mesh;
}

// A negative sample is an inside one. The comparison is strict, so a value of exactly zero would
// count as outside.
std::int64_t insideCount(const std::vector<float>& values)
{
    return std::count_if(values.begin(), values.end(), [](float v) { return v < 0.0f; });
}

} // namespace

TEST(VoxelSource, NearestPoints)
{
    // The false lets an open surface such as this square through; with true the constructor throws
    // for an open mesh.
    const polygon_voxel::Source source(gridSquare(10, 1, 0), false);
    // Nothing within the radius.
    polygon_voxel::Source::Hit hit = source.nearest({5, 5, 3}, 2.0);
    // A miss is told by triangle -1 alone. The distance then repeats the search radius and the
    // point keeps its default, so neither may be read as a result.
    EXPECT_EQ(hit.triangle, -1);
    EXPECT_EQ(hit.distance, 2.0);
    EXPECT_EQ(hit.point, Vec3{});
    // A point exactly at the radius is found; on the shared diagonal the lower triangle wins.
    hit = source.nearest({5, 5, 3}, 3.0);
    // The centre (5, 5) lies on the diagonal of triangles 0 and 1, both exactly 3 away. The tie
    // goes to the lower index, which keeps the answer repeatable.
    EXPECT_EQ(hit.triangle, 0);
    EXPECT_EQ(hit.distance, 3.0);
    EXPECT_EQ(hit.point, (Vec3{5, 5, 0}));
    // Beyond an edge the nearest point lies on it, with weights that rebuild it.
    hit = source.nearest({14, 5, 3}, 10.0);
    // The query is 4 mm past the edge x = 10 and 3 mm above the plane, so the distance is sqrt(16
    // + 9) = 5.
    EXPECT_EQ(hit.point, (Vec3{10, 5, 0}));
    EXPECT_DOUBLE_EQ(hit.distance, 5.0);
    // The hit index is signed to allow -1, so it is cast only after a hit is known. The weights
    // follow the corner order of this triangle.
    const auto& t = source.triangles()[static_cast<std::size_t>(hit.triangle)];
    const Vec3 rebuilt = t[0] * hit.weights[0] + t[1] * hit.weights[1] + t[2] * hit.weights[2];
    EXPECT_NEAR(length(rebuilt - hit.point), 0.0, 1e-12);
    // A triangle whose corners coincide is never found.
    PolygonMesh point;
    point.vertices = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    point.triangles = {{0, 1, 2}};
    // The point is 1 mm away, well within the radius of 5, so only the lack of area can explain
    // the miss.
    EXPECT_EQ(polygon_voxel::Source(point, false).nearest({0, 0, 1}, 5.0).triangle, -1);
}

TEST(VoxelSource, InsideSamplesOfAClosedMesh)
{
    const PolygonMesh cube = boxMesh({0, 0, 0}, {40, 30, 20});
    const polygon_voxel::Lattice lattice = polygon_voxel::checkVoxelSize({{0, 0, 0}, {40, 30, 20}}, 1.0);
    // At a cell of 1 mm the 40 mm side takes 45 samples: five more than its cells, which leaves
    // room outside the box at both ends. The other two axes follow the same rule.
    EXPECT_EQ(lattice.nx, 45);
    EXPECT_EQ(lattice.ny, 35);
    EXPECT_EQ(lattice.nz, 25);
    // The three offsets differ and none is a whole cell, so no sample falls on a face of this box.
    // Along x the samples run -2.17, -1.17, -0.17, 0.83 and so on up to 39.83, 40.83 and 41.83:
    // exactly 40 of them lie between 0 and 40.
    EXPECT_EQ(lattice.origin, (Vec3{-2.17, -2.31, -2.43}));
    // Samples sit at fractional offsets, so exactly 40 x 30 x 20 of them lie inside.
    const std::vector<float> values = polygon_voxel::sampleVoxels(polygon_voxel::Source(cube, true), lattice, {});
    EXPECT_EQ(insideCount(values), 40 * 30 * 20);
    // A value near zero would make the sign, and with it the count, a matter of rounding. Here the
    // nearest sample is 0.17 mm from a face, far above this floor.
    for (float v : values)
        EXPECT_GE(std::abs(v), 1e-4f);
    // Wound inside out the same samples read as inside.
    PolygonMesh reversed = cube;
    // Swapping two corners in every triangle turns the winding of the whole mesh but keeps it
    // consistent, so the constructor still accepts it as closed.
    for (auto& tri : reversed.triangles)
        std::swap(tri[1], tri[2]);
    EXPECT_EQ(insideCount(polygon_voxel::sampleVoxels(polygon_voxel::Source(reversed, true), lattice, {})), 24000);

    // The cube is closed, yet it is refused: what counts is that the source was built with false,
    // not the shape of the mesh.
    EXPECT_EQ(errorOf([&] { polygon_voxel::sampleVoxels(polygon_voxel::Source(cube, false), lattice, {}); }),
              "Interior sampling requires a closed mesh source.");
    PolygonMesh open = cube;
    // Without its last triangle the cube has three edges with a triangle on one side only.
    open.triangles.pop_back();
    EXPECT_EQ(errorOf([&] { polygon_voxel::Source(open, true); }),
              "Voxel solid operations need a closed, consistently wound mesh. Inspect and repair its boundary and "
              "winding first.");
    // The last argument is a callback that stops the sampling by returning true. The calls above
    // pass an empty one, which means no cancellation.
    EXPECT_EQ(errorOf([&] { polygon_voxel::sampleVoxels(polygon_voxel::Source(cube, true), lattice, [] { return true; }); }),
              "Voxel sampling cancelled.");
}

TEST(VoxelSource, LatticeBudgets)
{
    // Each row expects one error text, and an empty text means the call must succeed. The value
    // 1e-7 is positive but still refused, so the accepted cell sizes start somewhere above it; NaN
    // and infinity get the same message.
    struct Case {
        Bounds box;
        double cell;
        const char* error;
    } cases[] = {
        {{{0, 0, 0}, {507, 1, 1}}, 1.0, ""},
        {{{0, 0, 0}, {507.001, 1, 1}}, 1.0, "This voxel size exceeds the lattice dimension budget. Use a larger cell size."},
        {{{0, 0, 0}, {1, 1, 1}}, 1e-7, "Use a positive voxel size in millimetres."},
        {{{0, 0, 0}, {1, 1, 1}}, std::nan(""), "Use a positive voxel size in millimetres."},
        {{{0, 0, 0}, {1, 1, 1}}, std::numeric_limits<double>::infinity(), "Use a positive voxel size in millimetres."},
        // 200 x 200 x 70 cells: 205 * 205 * 75 samples, above 2.5 million.
        {{{0, 0, 0}, {200, 200, 70}}, 1.0, "This voxel size exceeds the 2.5-million-sample budget. Use a larger cell size."},
    };
    // The 200 x 200 x 70 row keeps each axis within the dimension limit, so only the product,
    // 3,151,875 samples, can trip the second budget.
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { polygon_voxel::checkVoxelSize(c.box, c.cell); }), c.error) << c.box.max.x;
    // The largest extent that fits at this cell size: 507 cells and five more samples make 512.
    EXPECT_EQ(polygon_voxel::checkVoxelSize({{0, 0, 0}, {507, 1, 1}}, 1.0).nx, 512);
}

TEST(MeshDeviation, AMeshDisplacedByAKnownDistance)
{
    // The same square 3 mm higher: every sample finds its nearest point straight below or above.
    const PolygonMesh low = gridSquare(200, 8, 0);
    const PolygonMesh high = gridSquare(200, 8, 3);
    // The arguments after the meshes are the samples per direction, the search limit in mm, an
    // optional region and the cancel flag.
    const QJsonObject reply = measureMeshDeviation(low, high, 256, 100, std::nullopt, notCancelled);
    for (const char* direction : {"first_to_second", "second_to_first"}) {
        const QJsonObject report = reply.value(direction).toObject();
        EXPECT_EQ(report.value("status"), QJsonValue("measured")) << direction;
        EXPECT_EQ(report.value("sample_count"), QJsonValue(256));
        EXPECT_EQ(report.value("unmatched_samples"), QJsonValue(0));
        // No region is given, so all 8 * 8 * 2 triangles of the sampled square are candidates.
        EXPECT_EQ(report.value("candidate_triangles"), QJsonValue(128));
        // All distances are equal, so mean, root mean square, percentile and maximum must agree. A
        // wrong weighting of the samples would not show here.
        for (const char* key : {"mean_mm", "rms_mm", "p95_mm", "max_mm"})
            EXPECT_NEAR(report.value(key).toDouble(), 3.0, 1e-9) << key;
        const QJsonObject far = report.value("farthest_sample").toObject();
        // The two points differ in height by 3 mm, with opposite signs in the two directions,
        // hence the absolute value.
        EXPECT_NEAR(std::abs(far.value("source_mm").toArray()[2].toDouble() - far.value("target_mm").toArray()[2].toDouble()),
                    3.0, 1e-9);
    }
    EXPECT_EQ(reply.value("requested_samples_per_direction"), QJsonValue(256));
    EXPECT_EQ(reply.value("approximate"), QJsonValue(true));
    EXPECT_FALSE(reply.contains("region"));
    // The same call gives the same samples.
    EXPECT_EQ(measureMeshDeviation(low, high, 256, 100, std::nullopt, notCancelled), reply);

    // A search limit below the gap matches nothing.
    const QJsonObject limited = measureMeshDeviation(low, high, 64, 2.5, std::nullopt, notCancelled)
                                    .value("first_to_second").toObject();
    // The limit of 2.5 mm is short of the 3 mm gap. That is reported as a status and not thrown as
    // an error.
    EXPECT_EQ(limited.value("status"), QJsonValue("search_limit_reached"));
    EXPECT_EQ(limited.value("measured_samples"), QJsonValue(0));
    // The key stays but holds null, because a mean of 0 would read as a perfect match.
    EXPECT_EQ(limited.value("mean_mm"), QJsonValue(QJsonValue::Null));
    EXPECT_FALSE(limited.contains("farthest_sample"));

    // A region that touches no triangle reports exactly that.
    const QJsonObject away = measureMeshDeviation(low, high, 64, 100, MeshSphereRegion{{1000, 1000, 0}, 10}, notCancelled);
    // The sphere of radius 10 around (1000, 1000) is far from squares that end at 200. The whole
    // object is compared, so the reply may not carry statistics or any other key in this case.
    EXPECT_EQ(away.value("first_to_second").toObject(),
              (QJsonObject{{"candidate_triangles", 0}, {"status", "no_surface_in_region"}, {"sample_count", 0}}));
    EXPECT_EQ(away.value("region").toObject().value("radius_mm"), QJsonValue(10));
    const std::atomic<bool> cancelled{true};
    EXPECT_EQ(errorOf([&] { measureMeshDeviation(low, high, 64, 100, std::nullopt, cancelled); }),
              "Surface comparison cancelled.");
}

TEST(MeshDeviation, WorldMeshesFollowTheirPlacement)
{
    // Both meshes hold the same local coordinates and differ only in placement, 10 against 17 in
    // height. Comparing local coordinates would give 0 instead of 7.
    const Entity a = meshEntity(gridSquare(100, 2, 0), "A", {0, 0, 10});
    Entity b = meshEntity(gridSquare(100, 2, 0), "B", {0, 0, 17});
    const std::vector<Entity> objects{a, b};
    const QJsonObject reply = measureMeshDeviation(worldPolygonMesh(objects, a.id), worldPolygonMesh(objects, b.id), 64,
                                                   100, std::nullopt, notCancelled);
    EXPECT_NEAR(reply.value("first_to_second").toObject().value("max_mm").toDouble(), 7.0, 1e-9);
}

TEST(MeshOverlap, TwoBoxesOverlappingByAKnownVolume)
{
    // Far from the origin, so the geometry is measured relative to the first object.
    const Vec3 far{2.5e6, -1.0e6, 3000};
    const Entity a = meshEntity(boxMesh({0, 0, 0}, {100, 100, 100}), "A", far);
    const Entity b = meshEntity(boxMesh({0, 0, 0}, {100, 100, 100}), "B", far + Vec3{60, 30, 0});
    // The second box is shifted by 60 in x and 30 in y, so the shared part is 100 - 60 = 40 by 100
    // - 30 = 70 by the full height of 100, or 280,000 mm3.
    const double known = 40.0 * 70.0 * 100.0;
    const auto progress = std::make_shared<CadTaskProgress>();
    const QJsonObject report = measureMeshOverlap({a, b}, {a.id, b.id}, 1.0, progress);
    EXPECT_EQ(report.value("method"), QJsonValue("closed_mesh_occupancy_sampling"));
    EXPECT_EQ(report.value("status"), QJsonValue("sampled_overlap"));
    EXPECT_EQ(report.value("has_overlap"), QJsonValue(true));
    EXPECT_EQ(report.value("contact_status"), QJsonValue("not_tested"));
    EXPECT_NEAR(report.value("overlap_mm3").toDouble(), known, 1e-9) << "fractional offsets count whole cells";
    // At a cell of 1 mm each occupied sample stands for 1 mm3, so the count equals the volume.
    EXPECT_EQ(report.value("occupied_samples"), QJsonValue(40 * 70 * 100));

    // A closed CAD solid in place of the second mesh, given first: the same volume.
    const Entity solid = boxSolid("Solid", far + Vec3{60, 30, 0}, 100, 100, 100);
    // The ids come in the opposite order to the objects, so the result may not depend on the mesh
    // being named first.
    const QJsonObject mixed = measureMeshOverlap({a, solid}, {solid.id, a.id}, 2.0, progress);
    EXPECT_EQ(mixed.value("method"), QJsonValue("mesh_occupancy_and_exact_cad_point_sampling"));
    // Three percent is 8,400 mm3 of slack at the coarser 2 mm cell, unlike the exact count
    // demanded above.
    EXPECT_NEAR(mixed.value("overlap_mm3").toDouble(), known, 0.03 * known);
    // A sample counts as occupied only when the solid contains it too, so at least that many
    // points were classified. The test leaves the surplus open.
    EXPECT_GE(mixed.value("cad_points_classified").toInt(), mixed.value("occupied_samples").toInt());
    EXPECT_EQ(mixed.value("cad_points_unknown"), QJsonValue(0));

    // Boxes that only touch are disjoint by their bounds.
    const Entity touching = meshEntity(boxMesh({0, 0, 0}, {100, 100, 100}), "C", far + Vec3{100, 0, 0});
    // Here zero is a proven answer, so has_overlap is false and not null. The comparison covers
    // the whole object, which shows that no sample count is reported when the bounds settle the
    // matter.
    EXPECT_EQ(measureMeshOverlap({a, touching}, {a.id, touching.id}, 1.0, progress),
              (QJsonObject{{"method", "closed_mesh_occupancy_sampling"},
                           {"cell_mm", 1.0},
                           {"contact_status", "not_tested"},
                           {"status", "disjoint_interiors_by_bounds"},
                           {"has_overlap", false},
                           {"overlap_mm3", 0}}));
    // A sliver thinner than a cell leaves the overlap unresolved.
    const Entity sliver = meshEntity(boxMesh({0, 0, 0}, {100, 100, 100}), "D", far + Vec3{99.9, 0, 0});
    // The shared slab is 0.1 mm thick, from 99.9 to 100, and samples 5 mm apart can step over it.
    // The bounds do overlap, so the reply gives null where zero would claim that the boxes are
    // apart.
    const QJsonObject unresolved = measureMeshOverlap({a, sliver}, {a.id, sliver.id}, 5.0, progress);
    EXPECT_EQ(unresolved.value("status"), QJsonValue("unresolved_at_cell_size"));
    EXPECT_EQ(unresolved.value("has_overlap"), QJsonValue(QJsonValue::Null));
    EXPECT_EQ(unresolved.value("overlap_mm3"), QJsonValue(QJsonValue::Null));
    // Samples were really taken, unlike for the touching pair.
    EXPECT_GT(unresolved.value("sample_count").toInt(), 0);
}

TEST(MeshOverlap, Refusals)
{
    const Entity cube = meshEntity(boxMesh({0, 0, 0}, {100, 100, 100}), "Cube");
    // A box of zero height has no volume, so it fails as a closed solid although it comes from the
    // same helper as the valid one.
    Entity flat = boxSolid("Flat", {0, 0, 0}, 100, 100, 0);
    Entity line(EntityKind::Line);
    PolygonMesh openMesh = boxMesh({0, 0, 0}, {100, 100, 100});
    openMesh.triangles.pop_back();
    const Entity open = meshEntity(openMesh, "Open");
    const auto progress = std::make_shared<CadTaskProgress>();
    for (const Entity& other : {flat, line})
        EXPECT_EQ(errorOf([&] { measureMeshOverlap({cube, other}, {cube.id, other.id}, 1.0, progress); }),
                  "Supply a single closed CAD solid with the polygon mesh.");
    EXPECT_EQ(errorOf([&] { measureMeshOverlap({cube, open}, {cube.id, open.id}, 1.0, progress); }),
              "Voxel solid operations need a closed, consistently wound mesh. Inspect and repair its boundary and "
              "winding first.");
    // 100 mm at a cell of 0.01 mm is 10,000 cells along each axis, far beyond the limit of 512
    // samples. The cube is paired with itself, so the bounds cannot end the call early.
    EXPECT_EQ(errorOf([&] { measureMeshOverlap({cube, cube}, {cube.id, cube.id}, 0.01, progress); }),
              "This voxel size exceeds the lattice dimension budget. Use a larger cell size.");
    // Set last, because the calls above share this progress object and would be cancelled as well.
    progress->cancelled = true;
    EXPECT_EQ(errorOf([&] { measureMeshOverlap({cube, cube}, {cube.id, cube.id}, 1.0, progress); }),
              "Voxel sampling cancelled.");
}
