// Posing as far as the moving part stays clear of the rest of the mesh.
#include "mesh/editing/pose_contact_limits.h"

#include "model/records/polygon_mesh.h"
#include "tests/support/error_text.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using ruvo::MeshBone;
using ruvo::PolygonMesh;
using ruvo::Vec3;
using varno_test::errorOf;

namespace {

// A wall in the plane x = `wallX` bound to the root bone, and an arm strip
// in the plane y = 0 from z = 1 to 10, x in [-0.5, 0.5], bound to bone 1,
// which turns about the origin. Bone 2 (child of 1) and bone 3 (a sibling
// of 1) carry no weight unless `weightedLeaves`; then bone 2 holds a small
// tab on top of the arm and bone 3 one far away.
PolygonMesh armAndWall(double wallX, bool weightedLeaves = false)
{
    PolygonMesh mesh;
    mesh.vertices = {{wallX, -5, -5}, {wallX, 5, -5}, {wallX, 5, 20}, {wallX, -5, 20},
                     {-0.5, 0, 1},   {0.5, 0, 1},    {0.5, 0, 10},  {-0.5, 0, 10}};
    mesh.triangles = {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7}};
    ruvo::MeshRig rig;
    rig.bones = {{QStringLiteral("root"), -1, {0, 0, -5}, {0, 0, 0}, {}},
                 {QStringLiteral("arm"), 0, {0, 0, 0}, {0, 0, 10}, {}},
                 {QStringLiteral("hand"), 1, {0, 0, 10}, {0, 0, 12}, {}},
                 {QStringLiteral("other"), 0, {0, 0, 0}, {0, 10, 0}, {}}};
    const auto only = [](int bone) { return ruvo::MeshWeights{{{bone, 1.0}, {0, 0.0}, {0, 0.0}, {0, 0.0}}}; };
    rig.weights = {only(0), only(0), only(0), only(0), only(1), only(1), only(1), only(1)};
    if (weightedLeaves) {
        for (int leaf : {2, 3}) {
            const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
            const Vec3 at = leaf == 2 ? Vec3{0, 0, 11} : Vec3{-40, 0, 0};
            mesh.vertices.insert(mesh.vertices.end(), {at, at + Vec3{0.2, 0, 0}, at + Vec3{0, 0, 0.2}});
            mesh.triangles.push_back({base, base + 1, base + 2});
            rig.weights.insert(rig.weights.end(), 3, only(leaf));
        }
    }
    mesh.rig = rig;
    return mesh;
}

// Writes the requested angles of one bone and runs the limited pose.
QJsonObject pose(PolygonMesh& mesh, int bone, Vec3 angles, const std::atomic<bool>* cancel = nullptr)
{
    const std::vector<MeshBone> start = mesh.rig->bones;
    mesh.rig->bones[static_cast<std::size_t>(bone)].rotation = angles;
    return ruvo::applyLimitedPose(start, mesh, cancel);
}

// How far the arm reaches along +x turned by `degrees` about y.
double armReach(double degrees)
{
    const double a = degrees * std::numbers::pi / 180.0;
    return 0.5 * std::cos(a) + 10.0 * std::sin(a);
}

} // namespace

TEST(PoseContactLimits, ClearRequestsApplyAsGiven)
{
    // Nothing changed: no check, nothing affected.
    PolygonMesh still = armAndWall(5.0);
    QJsonObject report = pose(still, 1, {});
    EXPECT_EQ(report.value("status").toString(), "requested_pose_clear");
    EXPECT_EQ(report.value("fraction").toDouble(), 1.0);
    EXPECT_EQ(report.value("affected_triangles").toInt(), 0);
    EXPECT_TRUE(report.value("joints").toArray().isEmpty());

    // A joint without skin weight is taken as requested, without a check.
    PolygonMesh unweighted = armAndWall(5.0);
    report = pose(unweighted, 2, {0, 90, 0});
    EXPECT_EQ(report.value("affected_triangles").toInt(), 0);
    EXPECT_EQ(unweighted.rig->bones[2].rotation, (Vec3{0, 90, 0}));

    // 20 degrees keeps the arm 1.6 mm short of the wall.
    PolygonMesh clear = armAndWall(5.0);
    report = pose(clear, 1, {0, 20, 0});
    EXPECT_EQ(report.value("status").toString(), "requested_pose_clear");
    EXPECT_EQ(report.value("affected_triangles").toInt(), 2);
    EXPECT_EQ(report.value("requested_contacts").toInt(), 0);
    const QJsonObject joint = report.value("joints").toArray().at(0).toObject();
    EXPECT_EQ(joint.value("bone").toInt(), 1);
    EXPECT_EQ(joint.value("applied_rotation_deg").toArray(), (QJsonArray{0, 20, 0}));
    EXPECT_EQ(clear.rig->bones[1].rotation, (Vec3{0, 20, 0}));

    // Turning the arm marks its child and not its sibling.
    PolygonMesh leaves = armAndWall(5.0, true);
    EXPECT_EQ(pose(leaves, 1, {0, 20, 0}).value("affected_triangles").toInt(), 3);
    PolygonMesh root = armAndWall(5.0, true);
    EXPECT_EQ(pose(root, 0, {0, 0, 1}).value("affected_triangles").toInt(), 6);
}

TEST(PoseContactLimits, AContactingRequestStopsAtTheLastClearFraction)
{
    // From 10 to 90 degrees the arm would pass through the wall at x = 5.
    PolygonMesh mesh = armAndWall(5.0);
    mesh.rig->bones[1].rotation = {0, 10, 0};
    const QJsonObject report = pose(mesh, 1, {0, 90, 0});
    EXPECT_EQ(report.value("status").toString(), "limited");
    EXPECT_GE(report.value("requested_contacts").toInt(), 1);
    EXPECT_EQ(report.value("requested_contact_examples").toArray().size(), report.value("requested_contacts").toInt());
    EXPECT_EQ(report.value("applied_contacts").toInt(), 0);
    const double f = report.value("fraction").toDouble();
    // A multiple of 1/1024 just short of the touching angle, and the next one touches.
    EXPECT_EQ(f * 1024.0, std::floor(f * 1024.0));
    EXPECT_LT(armReach(10 + 80 * f), 5.0);
    EXPECT_GE(armReach(10 + 80 * (f + 1.0 / 1024.0)), 5.0 - 1e-7);
    EXPECT_DOUBLE_EQ(mesh.rig->bones[1].rotation.y, 10 + 80 * f);
    const QJsonObject joint = report.value("joints").toArray().at(0).toObject();
    EXPECT_EQ(joint.value("requested_rotation_deg").toArray(), (QJsonArray{0, 90, 0}));
    EXPECT_DOUBLE_EQ(joint.value("applied_rotation_deg").toArray().at(1).toDouble(), 10 + 80 * f);
    EXPECT_EQ(report.value("scope").toString(),
              "Non-adjacent triangle contacts involving the affected mesh region at the checked pose.");
}

TEST(PoseContactLimits, RefusesWhatItCannotLimit)
{
    std::atomic<bool> cancel{true};
    struct Case {
        double wallX;
        Vec3 start;
        const char* message;
        const std::atomic<bool>* cancel = nullptr;
    };
    // 31 degrees already reach x = 5.58; a wall 1e-4 mm beyond the arm at
    // 29.5 degrees is crossed by the first step of a change to 90.
    const Case cases[] = {
        {5.0, {0, 31, 0},
         "The current pose already has contacts in the moving part of the mesh. Reset the pose or correct that area first."},
        {armReach(29.5) + 1e-4, {0, 29.5, 0}, "No contact-free change was found along the requested pose."},
        {5.0, {0, 10, 0}, "Pose contact check cancelled.", &cancel},
    };
    for (const Case& c : cases) {
        PolygonMesh mesh = armAndWall(c.wallX);
        mesh.rig->bones[1].rotation = c.start;
        EXPECT_EQ(errorOf([&] { pose(mesh, 1, {0, 90, 0}, c.cancel); }), c.message);
    }

    // 250,000 triangles are checked, one more is refused before any work.
    for (const std::size_t extra : {250'000u - 4u, 250'001u - 4u}) {
        PolygonMesh big = armAndWall(5.0);
        big.triangles.insert(big.triangles.end(), extra, {0, 1, 2});
        const std::string error = errorOf([&] { pose(big, 1, {0, 20, 0}); });
        if (big.triangles.size() > 250'000)
            EXPECT_EQ(error, "Pose contact checking supports up to 250,000 triangles on this mesh.");
        else
            EXPECT_EQ(error, "");
    }
}
