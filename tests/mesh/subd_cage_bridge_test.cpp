// Bridging two SubD cages: the joined, evaluated receiver and its report,
// and refusals that leave the receiver as it was.

#include "mesh/cage/subd_cage_bridge.h"
#include "tests/mesh/cage_shapes.h"
#include "tests/mesh/subd_test_support.h"
#include "tests/support/error_text.h"

#include <gp_Ax1.hxx>
#include <gp_Pnt.hxx>

#include <gtest/gtest.h>

using namespace ruvo;

namespace {

// Triangles of the cube fixture's +X and -X squares.
const std::vector<std::int32_t> plusX{10, 11};
// The cube spans -10 to 10, so these squares lie at x = 10 and x = -10 in their own cage's frame.
const std::vector<std::int32_t> minusX{8, 9};

// Places the donor relative to the receiver. A shift of 50 puts the donor cube at x = 40 to 60,
// which leaves its -X square facing the receiver's +X square across the gap from 10 to 40.
gp_Trsf shiftX(double dx)
{
    gp_Trsf t;
    t.SetTranslation(gp_Vec(dx, 0, 0));
    return t;
}

} // namespace

TEST(SubdCageBridge, JoinsTwoFacingSquaresWithARingOfQuads)
{
    const PolygonMesh cube = subd_test::cube(10.0);
    PolygonMesh receiver = cube;
    Entity entity = cage_shapes::pairedEntity(cube);
    const Entity donor = cage_shapes::pairedEntity(cube);
    // Both cages are passed in their own coordinates; the transform alone moves the donor into the
    // receiver's frame. The receiver mesh and its entity are changed in place.
    const QJsonObject report = bridgeSubdCages(receiver, entity, {plusX, {}, {}}, cube, donor, {minusX, {}, {}},
                                               shiftX(50.0), std::nullopt, nullptr);
    // Four boundary edges on either side pair up one to one, so the ring is all quads and needs no
    // transition triangles.
    EXPECT_EQ(report.value("bridge_quads").toInt(), 4);
    EXPECT_EQ(report.value("bridge_transition_triangles").toInt(), 0);
    EXPECT_EQ(report.value("receiver_boundary_edges").toInt(), 4);
    EXPECT_EQ(report.value("donor_boundary_edges").toInt(), 4);
    EXPECT_DOUBLE_EQ(report.value("patch_centre_distance_mm").toDouble(), 30.0);
    // The joined cage (16 vertices, 10 + 10 + 8 triangles) evaluated at level 1.
    EXPECT_EQ(report.value("subd_level").toInt(), 1);
    // One level splits a quad into four, so its two triangles become eight. The 28 cage triangles
    // therefore give 112.
    EXPECT_EQ(receiver.triangles.size(), 4u * 28u);
    const Bounds box = polygonMeshBounds(receiver, gp_Trsf());
    // The control points reach from x = -10 to 60, but smoothing pulls corners inwards. These
    // loose limits just show that both cubes are in the result, the donor at its placed position.
    EXPECT_GT(box.max.x, 45.0);
    EXPECT_LT(box.min.x, -5.0);
    EXPECT_TRUE(entity.meshEditing.contains("subd"));
}

TEST(SubdCageBridge, RefusalsLeaveTheReceiverAsItWas)
{
    const PolygonMesh cube = subd_test::cube(10.0);
    const Entity donor = cage_shapes::pairedEntity(cube);
    gp_Trsf mirrored = shiftX(50.0);
    // The negative scale reverses handedness, which would turn the donor's faces inside out.
    mirrored.SetScaleFactor(-1.0);
    struct Case {
        std::vector<std::int32_t> receiverPatch;
        std::vector<std::int32_t> donorPatch;
        gp_Trsf placement;
        std::optional<std::int32_t> picked;
        const char* message;
    };
    // In the first case both patches face +X. A shift of -50 puts the donor behind the receiver,
    // so the patches look away from each other. A shift of 20 brings the donor's square to x = 10,
    // onto the receiver's, with no gap left. The last case picks triangle 12, one past the cube's
    // 0 to 11.
    const Case cases[] = {
        {plusX, plusX, shiftX(50.0), {}, "Place two outward-facing patches across a gap before bridging."},
        {plusX, minusX, shiftX(-50.0), {}, "Place two outward-facing patches across a gap before bridging."},
        {plusX, minusX, shiftX(20.0), {}, "Place two outward-facing patches across a gap before bridging."},
        {plusX, minusX, mirrored, {}, "Bake the donor mirror before bridging its control cage."},
        {plusX, minusX, shiftX(50.0), 12, "The receiver picked triangle is outside the evaluated mesh."},
    };
    for (const Case& c : cases) {
        PolygonMesh receiver = cube;
        Entity entity = cage_shapes::pairedEntity(cube);
        // The entity is compared as well as the mesh, since a successful bridge writes a record
        // into it.
        const Entity before = entity;
        EXPECT_EQ(varno_test::errorOf([&] {
                      bridgeSubdCages(receiver, entity, {c.receiverPatch, c.picked, {}}, cube, donor,
                                      {c.donorPatch, {}, {}}, c.placement, std::nullopt, nullptr);
                  }),
                  c.message);
        EXPECT_EQ(receiver, cube);
        EXPECT_EQ(entity, before);
    }
}
