// Voxel sources, lattices and samples, and the surface extracted from a
// sampled field.
#include "mesh/core/voxel_source.h"
#include "mesh/editing/voxel_surface.h"

#include "editing_shapes.h"
#include "mesh/core/mesh_diagnostics.h"
#include "tests/mesh/mesh_test_shapes.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <map>

using ruvo::PolygonMesh;
using ruvo::Vec3;
using ruvo::polygon_voxel::Lattice;
using ruvo::polygon_voxel::Source;
using varno_test::errorOf;

namespace {

// The count n is of sample points per axis, so there are n - 1 cells between them and a field
// needs n * n * n values.
Lattice cube(int n, double cell = 1.0) { return {n, n, n, {0, 0, 0}, cell}; }

// Position of a sample in the flat field, with i running fastest, then j, then k. In a lattice of
// 5, point (2, 2, 2) is 2 + 5 * (2 + 5 * 2) = 62.
std::size_t index(const Lattice& l, int i, int j, int k)
{
    return static_cast<std::size_t>(i + l.nx * (j + l.ny * k));
}

// Every edge used exactly once each way: closed and consistently wound.
bool closedAndConsistent(const PolygonMesh& mesh)
{
    // Counts each edge in the direction its triangle runs along it. Neighbours with matching
    // winding cross their shared edge in opposite directions.
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> directed;
    for (const auto& t : mesh.triangles)
        for (std::size_t k = 0; k < 3; ++k)
            ++directed[{t[k], t[(k + 1) % 3]}];
    // A missing reverse edge means a border, and a count of 2 means a flipped or extra triangle.
    // An empty mesh passes, so callers must check for triangles separately.
    for (const auto& [edge, count] : directed)
        if (count != 1 || directed.count({edge.second, edge.first}) != 1)
            return false;
    return true;
}

} // namespace

TEST(VoxelSurface, OneInsidePointGivesASmallClosedOutwardShell)
{
    const Lattice lattice = cube(5);
    std::vector<float> field(125, 1.0f);
    // From -1 to 1 the field crosses zero in the middle of an edge. The farthest such crossing is
    // half a cell diagonal away, sqrt(3) / 2 or about 0.866.
    field[index(lattice, 2, 2, 2)] = -1.0f;
    const PolygonMesh mesh = ruvo::extractVoxelSurface(lattice, field, {});
    ASSERT_FALSE(mesh.triangles.empty());
    ruvo::validatePolygonMesh(mesh);
    EXPECT_TRUE(closedAndConsistent(mesh));
    EXPECT_GT(editing_test::volume(mesh), 0.0);
    // Crossings sit half-way, each lattice edge giving one shared vertex.
    for (const Vec3& p : mesh.vertices)
        EXPECT_LE(ruvo::length(p - Vec3{2, 2, 2}), std::sqrt(3.0) / 2.0 + 1e-12);

    // A field without a negative sample gives an empty mesh, not an error.
    EXPECT_TRUE(ruvo::extractVoxelSurface(lattice, std::vector<float>(125, 0.5f), {}).triangles.empty());
    EXPECT_EQ(errorOf([&] { ruvo::extractVoxelSurface(lattice, field, [] { return true; }); }),
              "Surface extraction cancelled.");
}

TEST(VoxelSurface, AZeroCornerCountsAsOutsideAndTheCrossingStaysOffIt)
{
    const Lattice lattice = cube(3);
    std::vector<float> field(27, 1.0f);
    field[index(lattice, 1, 1, 1)] = -1.0f;
    // Plain interpolation between -1 at x = 1 and 0 at x = 2 would put the crossing on the lattice
    // point itself. It is held at 0.998 of the edge instead, which gives x = 1.998.
    field[index(lattice, 2, 1, 1)] = 0.0f;
    const PolygonMesh mesh = ruvo::extractVoxelSurface(lattice, field, {});
    // Without this flag the test would pass if no vertex matched the filter. The limit x > 1.5
    // leaves out the crossing on the opposite side, at 0.5.
    bool found = false;
    for (const Vec3& p : mesh.vertices)
        if (std::abs(p.y - 1.0) < 1e-12 && std::abs(p.z - 1.0) < 1e-12 && p.x > 1.5) {
            EXPECT_NEAR(p.x, 1.998, 1e-12);
            found = true;
        }
    EXPECT_TRUE(found);
}

TEST(VoxelSurface, RefusesPastTheFaceBudget)
{
    // Alternating samples give twelve triangles per cell: the face budget
    // runs out well before the vertex budget.
    const Lattice lattice = cube(100);
    // A million samples make 99^3 = 970,299 cells, so twelve triangles in each would come to more
    // than 11.6 million.
    std::vector<float> field(lattice.nx * lattice.ny * lattice.nz);
    for (int k = 0; k < 100; ++k)
        for (int j = 0; j < 100; ++j)
            for (int i = 0; i < 100; ++i)
                field[index(lattice, i, j, k)] = ((i + j + k) % 2) ? 1.0f : -1.0f;
    EXPECT_EQ(errorOf([&] { ruvo::extractVoxelSurface(lattice, field, {}); }),
              "The reconstructed surface exceeds the mesh face budget.");
}

TEST(VoxelSource, NearestPointIsExactAndPrefersTheLowerTriangle)
{
    const PolygonMesh square = editing_test::grid(1, 10.0); // diagonal 0-3 shared by triangles 0 and 1
    const Source source(square, false);
    // The query sits above the middle of the diagonal, 3 mm from both triangles. The tie goes to
    // the lower index.
    const Source::Hit onEdge = source.nearest({5, 5, 3}, 4.0);
    EXPECT_EQ(onEdge.triangle, 0);
    EXPECT_EQ(onEdge.point, (Vec3{5, 5, 0}));
    EXPECT_DOUBLE_EQ(onEdge.distance, 3.0);
    EXPECT_NEAR(onEdge.weights[0] + onEdge.weights[1] + onEdge.weights[2], 1.0, 1e-15);
    // The search radius is inclusive: a point at exactly 3.0 is still found.
    const Source::Hit atRadius = source.nearest({5, 5, 3}, 3.0);
    EXPECT_EQ(atRadius.triangle, 0);
    // A miss returns triangle -1 with the radius as its distance and a zero point, so the triangle
    // index is what tells a miss from a hit.
    const Source::Hit none = source.nearest({5, 5, 3}, 2.9);
    EXPECT_EQ(none.triangle, -1);
    EXPECT_EQ(none.distance, 2.9);
    EXPECT_EQ(none.point, Vec3{});
    // Outside the square the nearest point is on a border edge.
    const Source::Hit beside = source.nearest({-2, 5, 0}, 5.0);
    EXPECT_EQ(beside.point, (Vec3{0, 5, 0}));
}

TEST(VoxelSource, LatticeBudgets)
{
    struct Case {
        double cells;
        double cell;
        // An empty message means that the size is accepted.
        std::string message;
    };
    const std::vector<Case> cases = {
        {507.0, 1.0, ""},
        {507.001, 1.0, "This voxel size exceeds the lattice dimension budget. Use a larger cell size."},
        {10.0, 1e-7, "Use a positive voxel size in millimetres."},
        {10.0, std::numeric_limits<double>::quiet_NaN(), "Use a positive voxel size in millimetres."},
    };
    // The box is cells * cell long on x, so the first number in a case is the cell count along
    // that axis; 507 is the last that fits.
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { ruvo::polygon_voxel::checkVoxelSize({{0, 0, 0}, {c.cells * c.cell, 1, 1}}, c.cell); }),
                  c.message)
            << c.cells;
    // 140 cells stay well under the per-axis limit but need at least 141^3 = 2,803,221 samples, so
    // the total budget is what refuses them.
    EXPECT_EQ(errorOf([&] { ruvo::polygon_voxel::checkVoxelSize({{0, 0, 0}, {140, 140, 140}}, 1.0); }),
              "This voxel size exceeds the 2.5-million-sample budget. Use a larger cell size.");
    const Lattice placed = ruvo::polygon_voxel::checkVoxelSize({{0, 0, 0}, {100, 100, 100}}, 10.0);
    EXPECT_EQ(placed.nx, 15);
    EXPECT_EQ(placed.ny, 15);
    EXPECT_EQ(placed.nz, 15);
    // The offsets differ per axis and are not whole cells. Sample planes on x therefore fall at
    // -1.7 and 8.3 and miss the box walls at 0 and 100; the last one lies at 118.3.
    EXPECT_EQ(placed.origin, (Vec3{-21.7, -23.1, -24.3}));
    EXPECT_EQ(placed.cell, 10.0);
}

TEST(VoxelSource, SamplesAreNegativeExactlyInsideEitherWinding)
{
    PolygonMesh box = editing_test::box({0, 0, 0}, {10, 6, 4});
    PolygonMesh reversed = box;
    for (auto& t : reversed.triangles)
        std::swap(t[1], t[2]);
    // Both windings are closed and consistent, so both must load, and the sign has to mean inside
    // or outside regardless of which way the faces point.
    for (const PolygonMesh& mesh : {box, reversed}) {
        const Source source(mesh, true);
        const Lattice lattice = ruvo::polygon_voxel::checkVoxelSize(source.bounds(), 1.0);
        const std::vector<float> values = ruvo::polygon_voxel::sampleVoxels(source, lattice, {});
        for (int k = 0; k < lattice.nz; ++k)
            for (int j = 0; j < lattice.ny; ++j)
                for (int i = 0; i < lattice.nx; ++i) {
                    const Vec3 p = lattice.origin + lattice.cell * Vec3{double(i), double(j), double(k)};
                    const bool inside = p.x > 0 && p.x < 10 && p.y > 0 && p.y < 6 && p.z > 0 && p.z < 4;
                    // Values of magnitude 1 or more are not compared with the wall distance; for
                    // them the sign is what counts.
                    const float value = values[index(lattice, i, j, k)];
                    ASSERT_EQ(value < 0.0f, inside) << i << " " << j << " " << k;
                    // The magnitude is the distance along x to the box's wall.
                    if (inside && std::abs(value) < 1.0f)
                        EXPECT_NEAR(std::abs(value), std::min(p.x, 10.0 - p.x), 1e-5);
                }
    }
    // The box is closed, but its source was built without asking for that, so sampling refuses it
    // whatever the lattice holds.
    EXPECT_EQ(errorOf([&] { ruvo::polygon_voxel::sampleVoxels(Source(box, false), {}, {}); }),
              "Interior sampling requires a closed mesh source.");
    // Here the constructor itself throws, as the closed requirement is checked when the source is
    // built.
    EXPECT_EQ(errorOf([&] { Source(editing_test::grid(2), true); }),
              "Voxel solid operations need a closed, consistently wound mesh. Inspect and repair its boundary and "
              "winding first.");
    const Source source(box, true);
    EXPECT_EQ(errorOf([&] {
                  ruvo::polygon_voxel::sampleVoxels(source, ruvo::polygon_voxel::checkVoxelSize(source.bounds(), 1.0),
                                                    [] { return true; });
              }),
              "Voxel sampling cancelled.");
}

TEST(VoxelSurface, ASampledSphereComesBackWithinOneCell)
{
    const PolygonMesh sphere = editing_test::sphere(50.0, 64, 32);
    // The steps run in a fixed order: the source gives the bounds, the bounds place the lattice,
    // and the samples follow the lattice's indexing, so extraction must get the same lattice.
    const Source source(sphere, true);
    const double cell = 4.0;
    const Lattice lattice = ruvo::polygon_voxel::checkVoxelSize(source.bounds(), cell);
    const std::vector<float> field = ruvo::polygon_voxel::sampleVoxels(source, lattice, {});
    const PolygonMesh rebuilt = ruvo::extractVoxelSurface(lattice, field, {});
    ruvo::validatePolygonMesh(rebuilt);
    EXPECT_TRUE(closedAndConsistent(rebuilt));
    for (const Vec3& p : rebuilt.vertices)
        ASSERT_NEAR(ruvo::length(p), 50.0, cell);
    // The ideal ball holds about 523,600 cubic mm. The 5 % margin covers both the facets of the
    // input and the 4 mm cells.
    const double exact = 4.0 / 3.0 * std::numbers::pi * 50.0 * 50.0 * 50.0;
    EXPECT_NEAR(editing_test::volume(rebuilt) / exact, 1.0, 0.05);
}
