// The door leaf's box, its outer face and the hinge built on one of its edges.
#include "furniture/generators/door_hinge_geometry.h"
#include "tests/support/error_text.h"

#include "model/records/scene_hierarchy.h"

#include <gtest/gtest.h>

#include <gp_Ax1.hxx>

namespace {

// The position is relative to the parent. With the default empty parent the board stands at the
// top level.
ruvo::Entity board(const QString& id, ruvo::Vec3 at, double w, double d, double h, const QString& parent = {})
{
    ruvo::Entity e(ruvo::EntityKind::Rectangle);
    e.id = id;
    e.position = at;
    e.width = w;
    e.depth = d;
    e.height = h;
    e.parentId = parent;
    return e;
}

// Rotation is in degrees about the axes.
ruvo::Entity group(const QString& id, ruvo::Vec3 at = {}, ruvo::Vec3 rotation = {})
{
    ruvo::Entity e(ruvo::EntityKind::Group);
    e.id = id;
    e.position = at;
    e.rotation = rotation;
    return e;
}

void expectVec(const ruvo::Vec3& a, const ruvo::Vec3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-9);
    EXPECT_NEAR(a.y, b.y, 1e-9);
    EXPECT_NEAR(a.z, b.z, 1e-9);
}

using varno_test::errorOf;

// Thin along Y, with its faces at y 0 and y 18. Front numbers are twice the axis index, plus one
// for the negative direction: 2 is +Y, 3 is -Y and 4 is +Z.
const ruvo::Bounds leaf{{0, 0, 0}, {600, 18, 720}};

TEST(DoorHingeGeometry, ABoardSeenFromTheFrontHingesOnItsFrontEdges)
{
    const gp_Trsf identity;
    EXPECT_EQ(ruvo::defaultDoorFront(leaf, identity, gp_Pnt(300, -2000, 400)), 3);
    EXPECT_EQ(ruvo::defaultDoorFront(leaf, identity, gp_Pnt(300, 2000, 400)), 2);
    // The frame is right-handed, with right = up × normal. Here Z × -Y gives +X, which is right
    // for a viewer standing at negative Y.
    const ruvo::DoorFrontFrame frame = ruvo::doorFrontFrame(identity, 3);
    expectVec(frame.normal, {0, -1, 0});
    expectVec(frame.up, {0, 0, 1});
    expectVec(frame.right, {1, 0, 0});

    // Sides 0 to 3 are left, right, top and bottom as the viewer sees them. The axis follows up or
    // right whichever edge is chosen, so opposite edges need opposite signs to open the same way.
    const struct {
        int side;
        ruvo::Vec3 pivot, axisEnd;
        double angle;
    } sides[] = {
        {0, {0, 0, 0}, {0, 0, 720}, -100},
        {1, {600, 0, 0}, {600, 0, 720}, 100},
        {2, {0, 0, 720}, {600, 0, 720}, -100},
        {3, {0, 0, 0}, {600, 0, 0}, 100},
    };
    for (const auto& s : sides) {
        SCOPED_TRACE(s.side);
        const ruvo::DoorHingeMetadata hinge = ruvo::doorHingeFromSettings(leaf, identity, 3, s.side, 100, false);
        expectVec(hinge.pivot, s.pivot);
        expectVec(hinge.axisEnd, s.axisEnd);
        EXPECT_EQ(hinge.angle, s.angle);
        // Reverse changes nothing but the sign here, so it is compared with the negated angle of
        // the same row.
        EXPECT_EQ(ruvo::doorHingeFromSettings(leaf, identity, 3, s.side, 100, true).angle, -s.angle);
    }

    // Opening outwards: the free edge of a left-hinged door swings towards the viewer.
    const ruvo::DoorHingeMetadata left = ruvo::doorHingeFromSettings(leaf, identity, 3, 0, 90, false);
    // The hinge is applied as a real rotation to prove its sign. At -90° about +Z the point (600,
    // 0, 0) moves to (0, -600, 0), towards negative Y where the viewer stands. OCCT takes radians,
    // hence the conversion.
    gp_Trsf open;
    open.SetRotation(gp_Ax1(gp_Pnt(left.pivot.x, left.pivot.y, left.pivot.z),
                            gp_Dir(left.axisEnd.x - left.pivot.x, left.axisEnd.y - left.pivot.y,
                                   left.axisEnd.z - left.pivot.z)),
                     left.angle * ruvo::kRadiansPerDegree);
    gp_Pnt freeEdge(600, 0, 0);
    freeEdge.Transform(open);
    EXPECT_NEAR(freeEdge.Y(), -600, 1e-9);
}

TEST(DoorHingeGeometry, FrontFrameFollowsTheWorldUpDirection)
{
    // A leaf lying flat (thinnest along Z) seen from above: up falls back to world Y.
    const ruvo::Bounds flap{{0, 0, 0}, {600, 400, 18}};
    const gp_Trsf identity;
    EXPECT_EQ(ruvo::defaultDoorFront(flap, identity, gp_Pnt(0, 0, 3000)), 4);
    // Front 4 points along world Z, so Z has no component left in the face to serve as up.
    ruvo::DoorFrontFrame frame = ruvo::doorFrontFrame(identity, 4);
    expectVec(frame.up, {0, 1, 0});
    expectVec(frame.right, {1, 0, 0});

    // A cube takes X as its thickness; a board with Z equal to its thinner side never takes Z.
    EXPECT_EQ(ruvo::defaultDoorFront({{0, 0, 0}, {100, 100, 100}}, identity, gp_Pnt(-500, 50, 50)), 1);
    // Dividing by 2 drops the direction and keeps the axis, so either Y face is accepted.
    EXPECT_EQ(ruvo::defaultDoorFront({{0, 0, 0}, {600, 18, 18}}, identity, gp_Pnt(300, -500, 0)) / 2, 1);

    // A leaf in a group turned 90° about X: world Z is the leaf's +Y.
    ruvo::Entity turned = group("g", {}, {90, 0, 0});
    ruvo::Entity inside = board("b", {}, 600, 720, 18, "g");
    const std::vector<ruvo::Entity> objects{turned, inside};
    // The board has no rotation of its own, so the 90° turn comes entirely from its parent group.
    const gp_Trsf world = ruvo::worldTransform(objects, "b");
    // Up is expressed in the leaf's own frame. It equals the fallback value seen above, but here
    // it comes from world Z, since the turned face points sideways.
    frame = ruvo::doorFrontFrame(world, 4);
    expectVec(frame.up, {0, 1, 0});
    frame = ruvo::doorFrontFrame(world, 0);
    expectVec(frame.up, {0, 1, 0});
    // Y × X gives -Z, the same right = up × normal rule on another face.
    expectVec(frame.right, {0, 0, -1});

    EXPECT_EQ(errorOf([&] { (void)ruvo::doorFrontFrame(identity, 6); }), "Invalid door front");
}

TEST(DoorHingeGeometry, SettingsOutOfRangeAndFacesWithoutWidthAreRefused)
{
    const gp_Trsf identity;
    // NaN is listed because it makes every range comparison false, so a check written as two plain
    // comparisons would let it through.
    for (double angle : {0.5, 170.5, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(errorOf([&] { (void)ruvo::doorHingeFromSettings(leaf, identity, 3, 0, angle, false); }),
                  "Invalid door hinge settings");
    EXPECT_EQ(errorOf([&] { (void)ruvo::doorHingeFromSettings(leaf, identity, 3, 4, 100, false); }),
              "Invalid door hinge settings");
    // Both limits, 1 and 170, are accepted. The results are negative because side 0 is the left
    // edge.
    EXPECT_EQ(ruvo::doorHingeFromSettings(leaf, identity, 3, 0, 1, false).angle, -1);
    EXPECT_EQ(ruvo::doorHingeFromSettings(leaf, identity, 3, 0, 170, false).angle, -170);
    // Front 0 looks along X, so the width of the face is the sheet's Y extent, which is zero.
    const ruvo::Bounds sheet{{0, 0, 0}, {600, 0, 720}};
    // Looking at the sheet's edge along X: no width left.
    EXPECT_EQ(errorOf([&] { (void)ruvo::doorHingeFromSettings(sheet, identity, 0, 0, 100, false); }),
              "請選門板的正面方向；目前方向沒有足夠闊度或高度。");
}

TEST(DoorHingeGeometry, LeafBoundsCoverTheGroupInItsOwnFrame)
{
    // The group is moved and turned so that any use of world coordinates would show up in the
    // expected box.
    ruvo::Entity door = group("door", {1000, 500, 0}, {0, 0, 90});
    ruvo::Entity panel = board("panel", {0, 0, 0}, 400, 18, 700, "door");
    // Reaches from y -30 to 0, in front of the panel, which is where the minimum of -30 comes
    // from. In x and z it stays within the panel.
    ruvo::Entity knob = board("knob", {350, -30, 300}, 20, 30, 40, "door");
    ruvo::Entity guide = board("guide", {-5000, 0, 0}, 10, 10, 10, "door");
    // If guides were counted, this one would pull the minimum x to -5000.
    guide.guide = true;
    ruvo::Entity sub = group("sub", {0, 0, 0});
    sub.parentId = "door";
    const std::vector<ruvo::Entity> objects{door, panel, knob, guide, sub};
    const ruvo::Bounds box = ruvo::doorLeafBounds(objects, "door");
    expectVec(box.min, {0, -30, 0});
    expectVec(box.max, {400, 18, 700});
    // Asked for by itself, a board reports its bare size from the origin. Its position in the
    // group is left out.
    expectVec(ruvo::doorLeafBounds(objects, "knob").max, {20, 30, 40});

    EXPECT_EQ(errorOf([&] { (void)ruvo::doorLeafBounds(objects, "missing"); }), "請先選一塊門板或只包含門板的群組。");
    // The group exists but holds no boards, so it gets a different message from an unknown id.
    EXPECT_EQ(errorOf([&] { (void)ruvo::doorLeafBounds(objects, "sub"); }),
              "所選物件沒有面；請選門板本身，或只包含門板的群組。");
}

TEST(DoorHingeGeometry, AStoredHingeIsRecognised)
{
    const gp_Trsf identity;
    for (int front : {2, 3}) {
        for (int side = 0; side < 4; ++side) {
            for (bool reverse : {false, true}) {
                const ruvo::DoorHingeMetadata stored =
                    ruvo::doorHingeFromSettings(leaf, identity, front, side, 95, reverse);
                // Front, side and reverse may legitimately differ from the inputs, so the choice
                // is turned back into a hinge and that hinge is compared with the stored one.
                const auto choice = ruvo::recogniseDoorHinge(leaf, identity, stored, 95);
                ASSERT_TRUE(choice);
                // The same axis can be told from the front or the back of a thin
                // leaf; the thinner direction of the two is kept.
                const ruvo::DoorHingeMetadata again =
                    ruvo::doorHingeFromSettings(leaf, identity, choice->front, choice->side, 95, choice->reverse);
                expectVec(again.pivot, stored.pivot);
                expectVec(again.axisEnd, stored.axisEnd);
                EXPECT_EQ(again.angle, stored.angle);
                // Either face across the thin Y axis may be chosen, but never one of the narrow
                // edges.
                EXPECT_EQ(choice->front / 2, 1);
            }
        }
    }
    // A hinge whose sign does not match its side opens the dialog reversed.
    ruvo::DoorHingeMetadata inwards = ruvo::doorHingeFromSettings(leaf, identity, 3, 1, 100, false);
    // Side 1 gives +100 by default. With -100 on the same axis the hinge has to be read as front
    // 3, side 1, reversed.
    inwards.angle = -inwards.angle;
    const auto choice = ruvo::recogniseDoorHinge(leaf, identity, inwards, 100);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->front, 3);
    EXPECT_EQ(choice->side, 1);
    EXPECT_TRUE(choice->reverse);
}

} // namespace
