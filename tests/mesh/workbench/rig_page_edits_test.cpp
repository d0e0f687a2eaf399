// The rig page's edits on a decoded mesh: the proposed new bone, the rest-pose
// rules, baking, and posing that stops short of self-contact.
#include "mesh/workbench/rig_page_edits.h"

#include "mesh/editing/skin_binding.h"
#include "model/records/polygon_mesh.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

using namespace ruvo;
using varno_test::errorOf;

namespace {

// A wall at x = 5 on the root bone and an upright arm strip on bone 1, which
// turns about the origin: turning it about Y by more than ~27° hits the wall.
PolygonMesh armAndWall()
{
    PolygonMesh mesh;
    // Vertices 0 to 3 are the wall and 4 to 7 the arm. Turned by an angle a about Y, the arm's
    // corner (0.5, 0, 10) moves to x = 0.5 cos a + 10 sin a, which reaches 5 at about 27.1°.
    mesh.vertices = {{5, -5, -5}, {5, 5, -5}, {5, 5, 20}, {5, -5, 20},
                     {-0.5, 0, 1}, {0.5, 0, 1}, {0.5, 0, 10}, {-0.5, 0, 10}};
    mesh.triangles = {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7}};
    MeshRig rig;
    // The parent is an index into this same list, -1 for the root. The arm's head at the origin is
    // its pivot.
    rig.bones = {{"root", -1, {0, 0, -5}, {0, 0, 0}, {}}, {"arm", 0, {0, 0, 0}, {0, 0, 10}, {}}};
    // A vertex has four influence slots. One carries the full weight and the others are filled
    // with bone 0 at weight 0, so the sum stays 1.
    const auto only = [](int bone) { return MeshWeights{{{bone, 1.0}, {0, 0.0}, {0, 0.0}, {0, 0.0}}}; };
    rig.weights = {only(0), only(0), only(0), only(0), only(1), only(1), only(1), only(1)};
    mesh.rig = rig;
    return mesh;
}

PolygonMesh posedArm()
{
    PolygonMesh mesh = armAndWall();
    // Below the angle of contact: at 20° the corner only reaches x = 3.9, so the mesh is posed
    // without touching the wall.
    mesh.rig->bones[1].rotation = {0, 20, 0};
    return mesh;
}

} // namespace

TEST(RigPageEdits, ProposedBoneSitsInTheBoxCentre)
{
    PolygonMesh flat;
    flat.vertices = {{0, 0, 0}, {10, 0, 2}, {0, 6, 2}};
    flat.triangles = {{0, 1, 2}};
    // Without a rig the proposal is a root bone. Its head is the middle of the box, here 10 by 6
    // by 2, so (5, 3, 1).
    MeshBone first = proposedBone(flat);
    EXPECT_EQ(first.name, "Bone 1");
    EXPECT_EQ(first.parent, -1);
    EXPECT_EQ(first.head, (Vec3{5, 3, 1}));
    EXPECT_EQ(first.tail, (Vec3{5, 3, 2})); // 1 mm: the box is under 4 mm high

    PolygonMesh mesh = armAndWall();
    EXPECT_EQ(proposedBone(mesh).name, "Bone 3");
    // A quarter of the box height: the wall runs from z = -5 to 20, and 25 / 4 = 6.25.
    EXPECT_EQ(proposedBone(mesh).tail.z - proposedBone(mesh).head.z, 6.25);

    // "Bone 1" and "Bone 3" left after removing "Bone 2": the proposal repeats a name.
    mesh.rig->bones[0].name = "Bone 1";
    mesh.rig->bones[1].name = "Bone 3";
    MeshBone repeat = proposedBone(mesh);
    // The number is the bone count plus one, with no look at the names in use: two bones give 3.
    EXPECT_EQ(repeat.name, "Bone 3");
    addBone(mesh, repeat);
    // Adding the repeated name succeeds; it is the encoding that rejects it, so a mesh like this
    // cannot be stored.
    EXPECT_EQ(errorOf([&] { encodePolygonMeshData(mesh); }),
              "A bone has an invalid name, parent, joint position or rotation.");
}

TEST(RigPageEdits, RefusalsLeaveTheMeshAsItWas)
{
    PolygonMesh bare = armAndWall();
    bare.rig.reset();
    // The rig has bones 0 and 1 only, so indices 2 and 5 stand for a bone that is gone. Meshes
    // without a rig fail on any index.
    const struct {
        const char* name;
        PolygonMesh mesh;
        std::function<void(PolygonMesh&)> edit;
        const char* message;
    } cases[] = {
        {"edit posed", posedArm(), [](PolygonMesh& m) { replaceBone(m, 1, m.rig->bones[1]); },
         "Reset the pose before editing the bind skeleton."},
        {"remove posed", posedArm(), [](PolygonMesh& m) { removeRestBone(m, 1); }, "Reset the pose before removing a bone."},
        {"rebind posed", posedArm(), rebindWeights, "Reset the pose before rebinding."},
        {"rebind bare", bare, rebindWeights, "Add bones before binding."},
        {"bake bare", bare, bakeRigPose, "There is no bone rig to bake."},
        {"edit gone bone", armAndWall(), [](PolygonMesh& m) { replaceBone(m, 2, {}); }, "Select a bone."},
        {"pose gone bone", armAndWall(), [](PolygonMesh& m) { poseBone(m, 5, {1, 0, 0}, false, nullptr); },
         "Select a bone."},
        {"pose bare", bare, [](PolygonMesh& m) { poseBone(m, 0, {1, 0, 0}, true, nullptr); }, "Select a bone."},
    };
    for (const auto& c : cases) {
        // The edit runs on a copy, leaving the case's own mesh as the reference for the comparison
        // after the refusal.
        PolygonMesh mesh = c.mesh;
        EXPECT_EQ(errorOf([&] { c.edit(mesh); }), c.message) << c.name;
        EXPECT_EQ(mesh, c.mesh) << c.name;
    }
}

TEST(RigPageEdits, BakeKeepsThePosedShapeAndDropsTheRig)
{
    PolygonMesh mesh = posedArm();
    // Filled in so that the check for empty normals at the end means something.
    mesh.normals.assign(mesh.vertices.size(), {0, 0, 1});
    // Must be computed before baking, which removes the rig it is derived from.
    const std::vector<Vec3> posed = mesh.rig->posedVertices(mesh);
    const auto triangles = mesh.triangles;
    bakeRigPose(mesh);
    // Exact equality: baking stores the same positions the pose produced, without a tolerance.
    EXPECT_EQ(mesh.vertices, posed);
    EXPECT_EQ(mesh.triangles, triangles);
    EXPECT_FALSE(mesh.rig);
    EXPECT_TRUE(mesh.normals.empty());
}

TEST(RigPageEdits, PoseStopsShortOfTheWallWhenAsked)
{
    PolygonMesh free = armAndWall();
    // With the limit off the arm goes straight through the wall to 60°, and the report is empty.
    EXPECT_TRUE(poseBone(free, 1, {0, 60, 0}, false, nullptr).isEmpty());
    EXPECT_EQ(free.rig->bones[1].rotation, (Vec3{0, 60, 0}));

    PolygonMesh clear = armAndWall();
    const QJsonObject ok = poseBone(clear, 1, {0, 10, 0}, true, nullptr);
    // At 10° the corner reaches only x = 2.2, so the full angle is applied and there is no message
    // to show.
    EXPECT_EQ(ok.value("status").toString(), "requested_pose_clear");
    EXPECT_EQ(clear.rig->bones[1].rotation, (Vec3{0, 10, 0}));
    EXPECT_TRUE(limitedPoseMessage(ok, true).isEmpty());

    PolygonMesh limited = armAndWall();
    const QJsonObject report = poseBone(limited, 1, {0, 60, 0}, true, nullptr);
    ASSERT_EQ(report.value("status").toString(), "limited");
    const double fraction = report.value("fraction").toDouble();
    // Contact comes at about 27.1 of 60 degrees, a fraction near 0.45. The bounds allow stops
    // between 18° and 30°.
    EXPECT_GT(fraction, 0.3);
    EXPECT_LT(fraction, 0.5);
    // The fraction scales the change from the starting angle, which is 0 here: 0.45 would give
    // 27°.
    EXPECT_NEAR(limited.rig->bones[1].rotation.y, 60 * fraction, 1e-9);
}

// The fraction 0.625 needs its decimal, 62.5%, so rounding to whole percents would fail. The flag
// picks the English text or the Chinese one.
TEST(RigPageEdits, LimitedPoseMessageShowsOneDecimal)
{
    const QJsonObject report{{"status", "limited"}, {"fraction", 0.625}};
    EXPECT_EQ(limitedPoseMessage(report, true), "Applied 62.5% of the requested angle change to avoid mesh intersections.");
    EXPECT_EQ(limitedPoseMessage(report, false), QString::fromUtf8("為避免網格穿插，已套用所要求角度變化的 62.5%。"));
}
