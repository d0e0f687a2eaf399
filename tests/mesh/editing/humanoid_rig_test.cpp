// The humanoid skeleton placed from a figure's box and its measured arms.
#include "mesh/editing/humanoid_rig.h"

#include "editing_shapes.h"
#include "mesh/core/ellipsoid_mesh.h"
#include "model/records/polygon_mesh.h"
#include "tests/mesh/mesh_test_shapes.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

using ruvo::PolygonMesh;
using ruvo::Vec3;
using varno_test::errorOf;

namespace {

const ruvo::MeshBone& boneNamed(const PolygonMesh& mesh, const char* name)
{
    for (const ruvo::MeshBone& bone : mesh.rig->bones)
        if (bone.name == QLatin1String(name))
            return bone;
    throw std::runtime_error(name);
}

// A torso from z = 250 to 950 with arms hanging at x = -200 and 200 from
// z = 320 to 920: H = 700, W = 450, narrow enough to cut for the arms.
PolygonMesh figure()
{
    PolygonMesh mesh;
    mesh_test::append(mesh, ruvo::makeEllipsoidMesh({120, 80, 350}, 32, 32), {0, 0, 600});
    const PolygonMesh arm = ruvo::makeEllipsoidMesh({25, 25, 300}, 32, 16);
    mesh_test::append(mesh, arm, {-200, 0, 620});
    mesh_test::append(mesh, arm, {200, 0, 620});
    return mesh;
}

} // namespace

TEST(HumanoidRig, ACubeIsAWideFigureWithHeldOutArms)
{
    PolygonMesh cube = editing_test::box({0, 0, 0}, {100, 100, 100});
    ruvo::bindHumanoidRig(cube, false);
    ASSERT_TRUE(cube.rig);
    ASSERT_EQ(cube.rig->bones.size(), 19u);
    const char* names[] = {"Pelvis", "Spine", "Chest", "Neck", "Head", "Clavicle.L", "Upper arm.L", "Forearm.L",
                           "Hand.L", "Thigh.L", "Shin.L", "Foot.L", "Clavicle.R", "Upper arm.R", "Forearm.R",
                           "Hand.R", "Thigh.R", "Shin.R", "Foot.R"};
    const int parents[] = {-1, 0, 1, 2, 3, 2, 5, 6, 7, 0, 9, 10, 2, 12, 13, 14, 0, 16, 17};
    for (std::size_t b = 0; b < 19; ++b) {
        EXPECT_EQ(cube.rig->bones[b].name, QLatin1String(names[b]));
        EXPECT_EQ(cube.rig->bones[b].parent, parents[b]);
        EXPECT_EQ(cube.rig->bones[b].rotation, Vec3{});
    }
    // Shoulders at 0.198 W from the centre line (not measured on a cube), ".L" at negative x.
    EXPECT_NEAR(boneNamed(cube, "Upper arm.L").head.x, 50 - 19.8, 1e-9);
    EXPECT_NEAR(boneNamed(cube, "Upper arm.R").head.x, 50 + 19.8, 1e-9);
    EXPECT_NEAR(boneNamed(cube, "Upper arm.L").head.z, 76.5, 1e-9);
    EXPECT_NEAR(boneNamed(cube, "Hand.L").tail.x, 50 - 49, 1e-9);
    EXPECT_NEAR(boneNamed(cube, "Head").tail.z, 98.0, 1e-9);
    EXPECT_EQ(cube.rig->weights.size(), cube.vertices.size());
}

TEST(HumanoidRig, HangingArmsAreFoundByTheirCutsAndKeepTheirWeights)
{
    PolygonMesh mesh = figure();
    ruvo::bindHumanoidRig(mesh, false);
    // Elbow, wrist and hand end at the arm centres of the cuts 0.635, 0.505 and 0.47.
    const ruvo::MeshBone& forearm = boneNamed(mesh, "Forearm.L");
    EXPECT_NEAR(forearm.head.x, -200.0, 1e-9);
    EXPECT_NEAR(forearm.head.y, 0.0, 1e-9);
    EXPECT_NEAR(forearm.head.z, 250 + 0.635 * 700, 1e-9);
    EXPECT_NEAR(forearm.tail.z, 250 + 0.505 * 700, 1e-9);
    EXPECT_NEAR(boneNamed(mesh, "Hand.R").tail.x, 200.0, 1e-9);
    EXPECT_NEAR(boneNamed(mesh, "Hand.R").tail.z, 250 + 0.47 * 700, 1e-9);

    // The torso keeps no arm weight at the centre line; the arms keep theirs
    // above the height where a hanging hand meets the thighs.
    const auto armWeight = [&](std::size_t v) {
        double sum = 0.0;
        for (const ruvo::MeshInfluence& in : mesh.rig->weights[v]) {
            const QString& name = mesh.rig->bones[static_cast<std::size_t>(in.bone)].name;
            if (name.startsWith("Clavicle") || name.startsWith("Upper arm") || name.startsWith("Forearm")
                || name.startsWith("Hand"))
                sum += in.weight;
        }
        return sum;
    };
    for (std::size_t v = 0; v < mesh.vertices.size(); ++v) {
        const Vec3& p = mesh.vertices[v];
        if (std::abs(p.x) < 1.0 && p.z > 600 && p.z < 800)
            EXPECT_EQ(armWeight(v), 0.0) << v;
        if (std::abs(std::abs(p.x) - 200) < 30 && p.z > 560 && p.z < 700)
            EXPECT_GT(armWeight(v), 0.5) << v;
    }
}

TEST(HumanoidRig, Refusals)
{
    PolygonMesh flat = editing_test::grid(4, 10.0);
    EXPECT_EQ(errorOf([&] { ruvo::bindHumanoidRig(flat, false); }),
              "The humanoid binding needs a 3D mesh standing along local Z.");
    EXPECT_FALSE(flat.rig);

    PolygonMesh rigged = editing_test::box({0, 0, 0}, {100, 100, 100});
    ruvo::bindHumanoidRig(rigged, false);
    const PolygonMesh bound = rigged;
    EXPECT_EQ(errorOf([&] { ruvo::bindHumanoidRig(rigged, false); }), "The mesh already has a rig.");
    rigged.rig->bones[3].rotation = {0, 0, 10};
    EXPECT_EQ(errorOf([&] { ruvo::bindHumanoidRig(rigged, true); }), "Reset the pose before rebuilding the humanoid rig.");
    rigged.rig->bones[3].rotation = {};
    ruvo::bindHumanoidRig(rigged, true);
    EXPECT_EQ(rigged, bound);
}
