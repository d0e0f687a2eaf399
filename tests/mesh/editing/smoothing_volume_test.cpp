// Taubin smoothing that keeps borders, creases and the box, and volume
// preservation of an edited closed shell.
#include "mesh/editing/mesh_smoothing.h"
#include "mesh/editing/volume_preservation.h"

#include "editing_shapes.h"
#include "tests/mesh/mesh_test_shapes.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <random>

using ruvo::PolygonMesh;
using ruvo::RefineSurfaceOptions;
using ruvo::Vec3;
using varno_test::errorOf;

namespace {

// A sphere of radius 100 with every vertex pushed off by up to 3 mm.
PolygonMesh noisySphere()
{
    PolygonMesh mesh = editing_test::sphere(100.0);
    // The fixed seed gives the same noise on each call, so results from separate runs can be
    // compared.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> offset(-3.0, 3.0);
    // Scaling by the new radius over the old one moves the point along its own ray: its direction
    // stays and its length becomes 100 plus the offset.
    for (Vec3& p : mesh.vertices)
        p = p * ((100.0 + offset(random)) / ruvo::length(p));
    return mesh;
}

// Mean absolute distance of the vertices from the radius 100, in mm. The division needs a mesh
// with at least one vertex.
double radiusSpread(const PolygonMesh& mesh)
{
    double sum = 0.0;
    for (const Vec3& p : mesh.vertices)
        sum += std::abs(ruvo::length(p) - 100.0);
    return sum / static_cast<double>(mesh.vertices.size());
}

} // namespace

TEST(MeshSmoothing, SmoothsWithoutShrinkingAndKeepsBordersAndTheBox)
{
    PolygonMesh sphere = noisySphere();
    const double before = radiusSpread(sphere);
    const double volume = editing_test::volume(sphere);
    // Four passes with creases not kept, so the noise itself cannot be mistaken for edges to hold.
    ruvo::smoothMeshVertices(sphere, {4, false, false});
    // The two checks belong together: plain averaging would also cut the spread, but it would pull
    // the sphere inwards and lose volume.
    EXPECT_LT(radiusSpread(sphere), 0.5 * before);
    EXPECT_NEAR(editing_test::volume(sphere) / volume, 1.0, 0.02);

    // A bumpy open grid: the border stays exactly, the bump flattens.
    PolygonMesh patch = editing_test::grid(8, 10.0);
    // The grid has 9 by 9 vertices, so index 40 is column 4, row 4, at (40, 40), and 41 is its
    // neighbour at (50, 40). Their heights set the box's z range to -1 to 5.
    patch.vertices[40].z = 5.0; // the centre
    patch.vertices[41].z = -1.0;
    const PolygonMesh original = patch;
    ruvo::smoothMeshVertices(patch, {2, true, false});
    for (std::size_t v = 0; v < patch.vertices.size(); ++v) {
        const Vec3 p = original.vertices[v];
        // Exact comparison works here because the border coordinates are taken from the unsmoothed
        // copy, where they are whole multiples of 10.
        if (p.x == 0 || p.x == 80 || p.y == 0 || p.y == 80)
            EXPECT_EQ(patch.vertices[v], p) << v;
    }
    // The centre reached the box's top face and is pinned to it on z.
    EXPECT_EQ(patch.vertices[40].z, 5.0);
    // This vertex is the lowest point, so it is held on the bottom face of the box in the same
    // way.
    EXPECT_EQ(patch.vertices[41].z, -1.0);
    EXPECT_LT(std::abs(patch.vertices[32].z - original.vertices[32].z), 5.0);
    // Vertex 32 at (50, 30) is neither on the border nor at a height limit. It starts flat beside
    // the bump and has to move, which shows that the pinning does not freeze the whole patch.
    EXPECT_NE(patch.vertices[32], original.vertices[32]);
}

TEST(MeshSmoothing, PassesAreClampedAndCreasesCanBeKept)
{
    const PolygonMesh sphere = noisySphere();
    // Each call starts from a fresh copy of the same noisy sphere, so the pass count is the sole
    // difference between results.
    const auto smoothed = [&](int passes) {
        PolygonMesh copy = sphere;
        ruvo::smoothMeshVertices(copy, {passes, false, false});
        return copy.vertices;
    };
    // Pass counts are held to 1 through 8: 0 acts as 1 and 12 as 8. The last check shows that the
    // count matters inside that range.
    EXPECT_EQ(smoothed(0), smoothed(1));
    EXPECT_EQ(smoothed(12), smoothed(8));
    EXPECT_NE(smoothed(2), smoothed(1));

    // A subdivided cube: with creases kept its edges hold every vertex there.
    PolygonMesh cube = editing_test::box({0, 0, 0}, {10, 10, 10});
    cube.vertices.push_back({5, 5, 9.5}); // a dent in the middle of the top face
    // Triangles 2 and 3 are replaced and two more added, so the top becomes a fan of four around
    // vertex 8, running through corners 4, 5, 7 and 6.
    cube.triangles[2] = {4, 5, 8};
    cube.triangles[3] = {5, 7, 8};
    cube.triangles.push_back({7, 6, 8});
    cube.triangles.push_back({6, 4, 8});
    PolygonMesh kept = cube;
    ruvo::smoothMeshVertices(kept, {3, true, false});
    for (std::size_t v = 0; v < 8; ++v)
        EXPECT_EQ(kept.vertices[v], cube.vertices[v]);
    // The dent is 0.5 deep over a reach of 5, a slope of atan(0.1), about 5.7 degrees. It is
    // therefore smoothed and rises towards the corners at z = 10.
    EXPECT_GT(kept.vertices[8].z, 9.5); // folds of about 6 degrees are no crease
}

TEST(MeshSmoothing, AuthoredNormalsFollowTheSurface)
{
    PolygonMesh sphere = noisySphere();
    sphere.normals = std::vector<Vec3>(sphere.vertices.size());
    // On a sphere about the origin the outward normal is the position divided by its length.
    for (std::size_t v = 0; v < sphere.vertices.size(); ++v)
        sphere.normals[v] = sphere.vertices[v] / ruvo::length(sphere.vertices[v]);
    const std::vector<Vec3> before = sphere.normals;
    ruvo::smoothMeshVertices(sphere, {3, false, false});
    bool turned = false;
    for (std::size_t v = 0; v < sphere.vertices.size(); ++v) {
        EXPECT_NEAR(ruvo::length(sphere.normals[v]), 1.0, 1e-9);
        // One changed normal is enough; the test asks that normals are updated and stay of unit
        // length, not by how much they turn.
        turned = turned || sphere.normals[v] != before[v];
    }
    EXPECT_TRUE(turned);
}

TEST(VolumePreservation, RestoresAShrunkSphereWithinOneMillionth)
{
    const PolygonMesh unedited = editing_test::sphere(100.0);
    const double target = editing_test::volume(unedited);
    PolygonMesh mesh = unedited;
    // Volume goes with the cube of the scale: 0.97^3 = 0.913.
    for (Vec3& p : mesh.vertices)
        p = p * 0.97; // about 9 % of the volume lost
    std::vector<bool> limited;
    // Weight 1 lets a vertex move freely. The call reports through limited which vertices were
    // held back, and here none may be.
    ruvo::preserveMeshVolume(mesh, unedited, std::vector<double>(mesh.vertices.size(), 1.0), limited);
    EXPECT_NEAR(editing_test::volume(mesh), target, 1e-6 * target);
    EXPECT_EQ(std::count(limited.begin(), limited.end(), true), 0);

    // Already right: nothing moves.
    PolygonMesh same = unedited;
    // The comparison is exact, so a mesh already at its target must not pick up even rounding
    // changes.
    ruvo::preserveMeshVolume(same, unedited, std::vector<double>(same.vertices.size(), 1.0), limited);
    EXPECT_EQ(same.vertices, unedited.vertices);
}

TEST(VolumePreservation, ACapMakesUpWhatItCanAndHeldVerticesNothing)
{
    const PolygonMesh unedited = editing_test::sphere(100.0);
    const double target = editing_test::volume(unedited);
    PolygonMesh shrunk = unedited;
    // 0.999^3 is about 0.997, a loss of 0.3 %, small enough for a part of the surface to make up.
    for (Vec3& p : shrunk.vertices)
        p = p * 0.999;
    // Only the vertices near the north pole may move: the cap bulges out.
    std::vector<double> weights(shrunk.vertices.size(), 0.0);
    // Points above z = 80 on a radius of 100 form the movable cap; weight 0 holds the rest in
    // place.
    for (std::size_t v = 0; v < weights.size(); ++v)
        weights[v] = unedited.vertices[v].z > 80.0 ? 1.0 : 0.0;
    PolygonMesh cap = shrunk;
    std::vector<bool> limited;
    ruvo::preserveMeshVolume(cap, unedited, weights, limited);
    EXPECT_NEAR(editing_test::volume(cap), target, 1e-6 * target);
    for (std::size_t v = 0; v < weights.size(); ++v) {
        // Held vertices must match bit for bit, while the movable ones must end farther from the
        // centre, since they alone supply the missing volume.
        if (weights[v] == 0.0)
            EXPECT_EQ(cap.vertices[v], shrunk.vertices[v]);
        else
            EXPECT_GT(ruvo::length(cap.vertices[v]), ruvo::length(shrunk.vertices[v]));
    }
    const std::string cannot = "The selected vertices cannot preserve the requested volume. Widen the editable region.";
    // With zero weights no vertex can move, so the call has to fail, and it must leave the shrunk
    // mesh as it was.
    PolygonMesh held = shrunk;
    EXPECT_EQ(errorOf([&] {
                  ruvo::preserveMeshVolume(held, unedited, std::vector<double>(held.vertices.size(), 0.0), limited);
              }),
              cannot);
    EXPECT_EQ(held.vertices, shrunk.vertices);
    // A single pole vertex cannot take 9 % of the volume away without
    // pushing its fan through the sphere, which the fold guard stops.
    PolygonMesh lost = unedited;
    // 1.03^3 is about 1.093, so the volume must come down again through vertex 0 alone.
    for (Vec3& p : lost.vertices)
        p = p * 1.03;
    std::vector<double> pole(lost.vertices.size(), 0.0);
    pole[0] = 1.0;
    EXPECT_EQ(errorOf([&] { ruvo::preserveMeshVolume(lost, unedited, pole, limited); }), cannot);
}

TEST(VolumePreservation, RefusesWhatHasNoSingleOutwardVolume)
{
    const std::string message = "Volume preservation needs one closed, consistently outward-wound shell.";
    PolygonMesh two = editing_test::sphere(10.0, 8, 4);
    // The copy sits 50 mm away with a radius of 10, so the spheres do not touch and form two
    // separate shells.
    mesh_test::append(two, editing_test::sphere(10.0, 8, 4), {50, 0, 0});
    PolygonMesh inward = editing_test::sphere(10.0, 8, 4);
    // Swapping two corners reverses a triangle's winding, which turns the shell's signed volume
    // negative.
    for (auto& t : inward.triangles)
        std::swap(t[1], t[2]);
    for (const PolygonMesh& bad : {editing_test::grid(3), two, inward}) {
        PolygonMesh mesh = bad;
        // Shrinking gives the call a volume difference to restore, so a missing refusal would move
        // vertices and fail the check below.
        for (Vec3& p : mesh.vertices)
            p = p * 0.9;
        std::vector<bool> limited;
        EXPECT_EQ(errorOf([&] {
                      ruvo::preserveMeshVolume(mesh, bad, std::vector<double>(mesh.vertices.size(), 1.0), limited);
                  }),
                  message);
        for (std::size_t v = 0; v < mesh.vertices.size(); ++v)
            EXPECT_EQ(mesh.vertices[v], bad.vertices[v] * 0.9);
    }
}
