// Closed meshes rebuilt through a voxel lattice, alone or combined with a tool.
#include "mesh/editing/voxel_reconstruction.h"

#include "editing_shapes.h"
#include "mesh/editing/mesh_uv_editing.h"
#include "tests/mesh/mesh_test_shapes.h"
#include "tests/support/error_text.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using ruvo::PolygonMesh;
using ruvo::Vec3;
using ruvo::VoxelMode;
using varno_test::errorOf;

namespace {

// The sphere is built about the origin and then shifted, so an empty centre leaves it there.
PolygonMesh sphereAt(double radius, Vec3 centre)
{
    PolygonMesh mesh = editing_test::sphere(radius, 64, 32);
    for (Vec3& p : mesh.vertices)
        p += centre;
    return mesh;
}

// Volume of the ideal ball. The meshes are faceted and resampled, so tests compare against it with
// a margin.
double sphereVolume(double r) { return 4.0 / 3.0 * std::numbers::pi * r * r * r; }

} // namespace

TEST(VoxelReconstruction, ASphereComesBackWithinOneCell)
{
    const double cell = 4.0;
    const PolygonMesh sphere = sphereAt(50.0, {});
    // No tool mesh is passed, as remeshing works on one source, and the empty callback means the
    // run cannot be cancelled.
    const ruvo::ReconstructedMesh rebuilt = ruvo::reconstructMesh(sphere, nullptr, cell, VoxelMode::Remesh, {});
    ASSERT_GT(rebuilt.mesh.triangles.size(), 1000u);
    for (const Vec3& p : rebuilt.mesh.vertices)
        EXPECT_NEAR(ruvo::length(p), 50.0, cell);
    // Closed and wound outward: the volume of a ball, within the cell's reach.
    const double volume = editing_test::volume(rebuilt.mesh);
    // The limits are balls of radius 46 and 54, about 408,000 and 660,000 cubic mm around the
    // ideal 524,000. An inward-wound result would have a negative volume and fail the lower one.
    EXPECT_GT(volume, sphereVolume(50.0 - cell));
    EXPECT_LT(volume, sphereVolume(50.0 + cell));
    const QJsonObject& report = rebuilt.report;
    EXPECT_EQ(report.value("method").toString(), "voxel_isosurface");
    EXPECT_EQ(report.value("approximate").toBool(), true);
    // With the unmeasured count at zero, the deviation figures below cover the whole rebuilt
    // surface.
    EXPECT_EQ(report.value("measured_vertices").toInteger(), static_cast<qint64>(rebuilt.mesh.vertices.size()));
    EXPECT_EQ(report.value("unmeasured_vertices").toInteger(), 0);
    EXPECT_LE(report.value("max_sample_deviation_mm").toDouble(), cell);
    // A root mean square cannot exceed the largest value it is taken over, so this ties the two
    // figures together.
    EXPECT_LE(report.value("rms_sample_deviation_mm").toDouble(), report.value("max_sample_deviation_mm").toDouble());
    // The default is true so that a missing key fails the check instead of passing as false.
    EXPECT_EQ(report.value("reprojected_uv").toBool(true), false);
    EXPECT_TRUE(rebuilt.mesh.uvs.empty());

    // A cube of 100 mm with 10 mm cells: 15 lattice points per axis.
    const PolygonMesh cube = editing_test::box({0, 0, 0}, {100, 100, 100});
    const ruvo::ReconstructedMesh block = ruvo::reconstructMesh(cube, nullptr, 10.0, VoxelMode::Remesh, {});
    // 100 mm is 10 cells, and the lattice carries further points beyond the box on both sides so
    // that the surface can close inside it.
    EXPECT_EQ(block.report.value("grid").toArray(), (QJsonArray{15, 15, 15}));
    EXPECT_EQ(block.report.value("unmeasured_vertices").toInteger(), 0);
}

TEST(VoxelReconstruction, UvsAreCarriedFromTheNearestSourcePoint)
{
    PolygonMesh sphere = sphereAt(50.0, {});
    // The source gets its UVs before the rebuild, since their presence is what makes the result
    // carry UVs too.
    ruvo::projectMeshUvs(sphere, static_cast<int>(ruvo::UvProjection::PlanarZ));
    const ruvo::ReconstructedMesh rebuilt = ruvo::reconstructMesh(sphere, nullptr, 5.0, VoxelMode::Remesh, {});
    EXPECT_EQ(rebuilt.report.value("reprojected_uv").toBool(), true);
    // UVs are stored per triangle corner, not per vertex: corner c of triangle t is entry 3 * t +
    // c.
    ASSERT_EQ(rebuilt.mesh.uvs.size(), 3 * rebuilt.mesh.triangles.size());
    // Planar Z maps x and y over the box to [0, 1]: each corner near its place.
    for (std::size_t t = 0; t < rebuilt.mesh.triangles.size(); ++t)
        for (int c = 0; c < 3; ++c) {
            const Vec3& p = rebuilt.mesh.vertices[rebuilt.mesh.triangles[t][c]];
            // The box runs from -50 to 50, so x = 0 maps to 0.5. The tolerance 0.06 stands for 6
            // mm, slightly more than one 5 mm cell.
            EXPECT_NEAR(rebuilt.mesh.uvs[3 * t + c][0], (p.x + 50.0) / 100.0, 0.06);
            EXPECT_NEAR(rebuilt.mesh.uvs[3 * t + c][1], (p.y + 50.0) / 100.0, 0.06);
        }
}

TEST(VoxelReconstruction, BooleansCombineTheFields)
{
    // The centres are 80 mm apart and the radii add up to 60, leaving a 20 mm gap. The union is
    // therefore two separate balls with twice the volume of one.
    const PolygonMesh a = sphereAt(30.0, {-40, 0, 0});
    const PolygonMesh b = sphereAt(30.0, {40, 0, 0});
    const ruvo::ReconstructedMesh both = ruvo::reconstructMesh(a, &b, 3.0, VoxelMode::Union, {});
    EXPECT_NEAR(editing_test::volume(both.mesh), 2 * sphereVolume(30.0), 0.1 * 2 * sphereVolume(30.0));
    // Deviation from a single source is not reported when two meshes are combined.
    EXPECT_FALSE(both.report.contains("measured_vertices"));
    bool left = false, right = false;
    for (const Vec3& p : both.mesh.vertices) {
        // The balls reach x = -70 and x = 70, so vertices past 60 on both sides prove that neither
        // operand was lost.
        left = left || p.x < -60;
        right = right || p.x > 60;
    }
    EXPECT_TRUE(left && right);

    // Overlapping spheres: the lens lies inside both, the bite inside the
    // first and outside the second, each within a cell.
    const Vec3 cc{20, 0, 0}, dc{-20, 0, 0};
    // Sphere c spans x from -10 to 50 and d from -50 to 10, so they overlap in a lens 20 mm thick.
    const PolygonMesh c = sphereAt(30.0, cc);
    const PolygonMesh d = sphereAt(30.0, dc);
    const double cell = 2.0;
    const ruvo::ReconstructedMesh lens = ruvo::reconstructMesh(c, &d, cell, VoxelMode::Intersection, {});
    ASSERT_FALSE(lens.mesh.vertices.empty());
    for (const Vec3& p : lens.mesh.vertices) {
        EXPECT_LE(ruvo::length(p - cc), 30.0 + cell);
        EXPECT_LE(ruvo::length(p - dc), 30.0 + cell);
    }
    // Order matters for a difference: d is cut out of c, so the result stays within c and keeps
    // outside d.
    const ruvo::ReconstructedMesh bite = ruvo::reconstructMesh(c, &d, cell, VoxelMode::Difference, {});
    ASSERT_FALSE(bite.mesh.vertices.empty());
    for (const Vec3& p : bite.mesh.vertices) {
        EXPECT_LE(ruvo::length(p - cc), 30.0 + cell);
        EXPECT_GE(ruvo::length(p - dc), 30.0 - cell);
    }
    // Lens and bite split sphere c between them, so their volumes must add up to one ball, here
    // within 10 %.
    EXPECT_LT(editing_test::volume(lens.mesh) + editing_test::volume(bite.mesh), 1.1 * sphereVolume(30.0));
    EXPECT_GT(editing_test::volume(lens.mesh) + editing_test::volume(bite.mesh), 0.9 * sphereVolume(30.0));
}

TEST(VoxelReconstruction, RefusesWhatHasNoSolidResultOrNoClosedSource)
{
    const char* none = "The sampled operation has no solid result at this resolution.";
    const PolygonMesh small = editing_test::box({0, 0, 0}, {10, 10, 10});
    // The box is half a cell wide, so it can slip between the lattice points without one falling
    // inside it.
    EXPECT_EQ(errorOf([&] { ruvo::reconstructMesh(small, nullptr, 20.0, VoxelMode::Remesh, {}); }), none);
    const PolygonMesh inner = editing_test::box({10, 10, 10}, {90, 90, 90});
    const PolygonMesh outer = editing_test::box({0, 0, 0}, {100, 100, 100});
    // The inner box lies 10 mm, or two cells, within the outer one, so subtracting the outer
    // leaves nothing.
    EXPECT_EQ(errorOf([&] { ruvo::reconstructMesh(inner, &outer, 5.0, VoxelMode::Difference, {}); }), none);
    // An open sheet has no interior to sample, and is refused before a lattice result is
    // attempted.
    EXPECT_EQ(errorOf([&] { ruvo::reconstructMesh(editing_test::grid(4, 10.0), nullptr, 5.0, VoxelMode::Remesh, {}); }),
              "Voxel solid operations need a closed, consistently wound mesh. Inspect and repair its boundary and "
              "winding first.");
    // 100 mm at 0.001 mm would need 100,000 cells along an axis.
    EXPECT_EQ(errorOf([&] { ruvo::reconstructMesh(outer, nullptr, 1e-3, VoxelMode::Remesh, {}); }),
              "This voxel size exceeds the lattice dimension budget. Use a larger cell size.");
    EXPECT_EQ(errorOf([&] { ruvo::reconstructMesh(outer, nullptr, 5.0, VoxelMode::Remesh, [] { return true; }); }),
              "Voxel sampling cancelled.");
}
