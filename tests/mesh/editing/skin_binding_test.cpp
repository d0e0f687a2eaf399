// Skin binding to bones, adding and removing bones, resetting and baking a pose.
#include "mesh/editing/skin_binding.h"

#include "editing_shapes.h"
#include "model/records/polygon_mesh.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

using ruvo::MeshBone;
using ruvo::PolygonMesh;
using ruvo::Vec3;
using varno_test::errorOf;

namespace {

// Parent -1 marks a root bone. The last field, the rotation, stays zero, so a new bone is in its
// rest pose until a test turns it.
MeshBone bone(Vec3 head, Vec3 tail, int parent = -1)
{
    return {QStringLiteral("b"), parent, head, tail, {}};
}

PolygonMesh meshWithPoints(std::vector<Vec3> points)
{
    PolygonMesh mesh;
    mesh.vertices = std::move(points);
    return mesh;
}

} // namespace

TEST(SkinBinding, WeightsFollowTheNearestBonesByInverseSquaredDistance)
{
    // Bone 0 along x from 0 to 10, bone 1 parallel to it 4 mm away, bone 2 far.
    ruvo::MeshRig rig;
    // Bones 0 and 1 are both 10 mm long; the expected eps further down is worked out from that
    // length.
    rig.bones = {bone({0, 0, 0}, {10, 0, 0}), bone({0, 4, 0}, {10, 4, 0}), bone({0, 100, 0}, {10, 100, 0})};
    const PolygonMesh mesh = meshWithPoints({{5, 0, 0}, {5, 2, 0}, {-3, 0, 0}});
    ruvo::bindSkinToBones(rig, mesh);
    ASSERT_EQ(rig.weights.size(), 3u);

    // On bone 0: the others weigh (eps / (d + eps))^2 against 1, eps = (5 % of 10 mm)^2 + 1e-8.
    const double eps = 0.0025 * 100.0 + 1e-8;
    // Vertex (5, 0, 0) lies on bone 0, so the squared distances to the other two are 4 * 4 = 16
    // and 100 * 100 = 10000. With eps near 0.25, w1 is about (0.25 / 16.25)^2 = 0.00024, and
    // dividing by the sum makes the shares add up to one.
    const double w1 = std::pow(eps / (16.0 + eps), 2), w2 = std::pow(eps / (10000.0 + eps), 2);
    const double sum = 1.0 + w1 + w2;
    const auto& onBone = rig.weights[0];
    EXPECT_EQ(onBone[0].bone, 0);
    EXPECT_NEAR(onBone[0].weight, 1.0 / sum, 1e-15);
    EXPECT_EQ(onBone[1].bone, 1);
    EXPECT_NEAR(onBone[1].weight, w1 / sum, 1e-15);
    EXPECT_EQ(onBone[2].bone, 2);
    // Three bones fill three of the four slots; the spare one must carry zero weight.
    EXPECT_EQ(onBone[3].weight, 0.0);

    // Half-way between bones 0 and 1: equal shares, the later bone first.
    EXPECT_EQ(rig.weights[1][0].bone, 1);
    EXPECT_EQ(rig.weights[1][1].bone, 0);
    EXPECT_NEAR(rig.weights[1][0].weight, rig.weights[1][1].weight, 1e-15);

    // Beyond the head the distance is to the head itself: 9 and 9 + 16.
    const double far1 = std::pow((9.0 + eps) / (25.0 + eps), 2);
    // Taking the ratio of two weights cancels the normalising sum, leaving about (9.25 / 25.25)^2
    // = 0.134.
    EXPECT_NEAR(rig.weights[2][1].weight / rig.weights[2][0].weight, far1, 1e-12);

    ruvo::MeshRig single;
    // A lone bone takes the full weight however far away the vertex is, and the unused slots read
    // bone 0 with weight 0.
    single.bones = {bone({0, 0, 0}, {0, 0, 1})};
    ruvo::bindSkinToBones(single, mesh);
    for (const auto& record : single.weights)
        EXPECT_EQ(record, (ruvo::MeshWeights{{{0, 1.0}, {0, 0.0}, {0, 0.0}, {0, 0.0}}}));
}

TEST(SkinBinding, RefusesBonesWithoutLengthOrTooManyAndKeepsTheRecords)
{
    const PolygonMesh mesh = meshWithPoints({{0, 0, 0}});
    const std::string message = "Add bones with two distinct endpoints before binding.";
    ruvo::MeshRig rig;
    // The record names bone 3, which the rig does not have, so a refused call that still rebinds
    // would show up in the comparison with kept.
    rig.weights = {ruvo::MeshWeights{{{3, 1.0}}}};
    const auto kept = rig.weights;
    EXPECT_EQ(errorOf([&] { ruvo::bindSkinToBones(rig, mesh); }), message);
    // The second bone is 5e-8 long, which counts as no length, and one such bone is enough to
    // refuse the whole rig.
    rig.bones = {bone({0, 0, 0}, {1, 0, 0}), bone({2, 0, 0}, {2, 0, 5e-8})};
    EXPECT_EQ(errorOf([&] { ruvo::bindSkinToBones(rig, mesh); }), message);
    rig.bones.assign(129, bone({0, 0, 0}, {1, 0, 0}));
    EXPECT_EQ(errorOf([&] { ruvo::bindSkinToBones(rig, mesh); }), message);
    EXPECT_EQ(rig.weights, kept);
    // 128 bones are the most that bind; the 129 above are one too many.
    rig.bones.resize(128);
    EXPECT_EQ(errorOf([&] { ruvo::bindSkinToBones(rig, mesh); }), "");
}

TEST(SkinBinding, AddingAndRemovingBonesKeepsTheChainAndRebinds)
{
    // Three by three vertices, 10 mm apart with x running fastest, so index 8 is the corner (20,
    // 20).
    PolygonMesh mesh = editing_test::grid(2, 10.0);
    // There is no rig yet, so even index 0 is out of range.
    EXPECT_EQ(errorOf([&] { ruvo::removeBone(mesh, 0); }), "Select a bone.");
    ruvo::addBone(mesh, bone({0, 0, 0}, {20, 0, 0}));
    ruvo::addBone(mesh, bone({0, 10, 0}, {20, 10, 0}, 0));
    ruvo::addBone(mesh, bone({0, 20, 0}, {20, 20, 0}, 1));
    ASSERT_TRUE(mesh.rig);
    ASSERT_EQ(mesh.rig->weights.size(), mesh.vertices.size());
    EXPECT_EQ(mesh.rig->weights[8][0].bone, 2); // vertex (20, 20) lies on bone 2

    // Old bone 2 moves down to index 1. Its parent was the removed bone, so it inherits that
    // bone's parent, 0, and vertex 8 must now name index 1.
    ruvo::removeBone(mesh, 1);
    ASSERT_EQ(mesh.rig->bones.size(), 2u);
    EXPECT_EQ(mesh.rig->bones[1].parent, 0);
    EXPECT_EQ(mesh.rig->bones[1].head, (Vec3{0, 20, 0}));
    EXPECT_EQ(mesh.rig->weights[8][0].bone, 1);
    EXPECT_EQ(errorOf([&] { ruvo::removeBone(mesh, 2); }), "Select a bone.");

    // Adding a bone rebinds the weights to the rest shape, so a non-zero rotation has to be
    // cleared first.
    mesh.rig->bones[0].rotation = {0, 0, 10};
    EXPECT_EQ(errorOf([&] { ruvo::addBone(mesh, bone({0, 0, 0}, {1, 0, 0})); }), "Reset the pose before adding bones.");
    mesh.rig->bones[0].rotation = {};
    // Index 0 is used twice because the surviving bone moves down to fill the gap.
    ruvo::removeBone(mesh, 0);
    ruvo::removeBone(mesh, 0);
    EXPECT_FALSE(mesh.rig); // the last bone takes the rig with it
}

TEST(SkinBinding, BakingKeepsThePosedShapeAndResettingTheRestShape)
{
    PolygonMesh mesh = editing_test::grid(2, 10.0);
    // Normals are filled in so that baking has something to drop; they describe the unposed grid.
    mesh.normals.assign(mesh.vertices.size(), {0, 0, 1});
    ruvo::addBone(mesh, bone({0, 0, 0}, {20, 0, 0}));
    mesh.rig->bones[0].rotation = {90, 0, 0}; // about x through the head
    // With one bone each vertex has weight 1 and turns rigidly, so vertex 8 goes from (20, 20, 0)
    // to (20, 0, 20).
    const std::vector<Vec3> posed = mesh.rig->posedVertices(mesh);
    // Turning the grid 90 degrees about x lifts (x, y, 0) to (x, 0, y).
    EXPECT_NEAR(posed[8].z, 20.0, 1e-9);
    EXPECT_EQ(ruvo::posedPositions(mesh), posed);

    // Resetting works on a copy, because the bake below still needs the turned bone.
    PolygonMesh reset = mesh;
    ruvo::resetPose(reset);
    EXPECT_FALSE(reset.rig->isPosed());
    EXPECT_EQ(reset.vertices, mesh.vertices);
    EXPECT_EQ(ruvo::posedPositions(reset), mesh.vertices);

    ruvo::bakePose(mesh);
    EXPECT_EQ(mesh.vertices, posed);
    EXPECT_FALSE(mesh.rig);
    EXPECT_TRUE(mesh.normals.empty());
    EXPECT_EQ(mesh.triangles, editing_test::grid(2, 10.0).triangles);
}
