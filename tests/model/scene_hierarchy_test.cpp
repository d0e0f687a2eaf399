/*
 * Builds small entity lists by hand and checks how parent links turn local placements into world
 * ones, and how flags and id queries follow those links. Entities sit in a flat vector and name
 * their parent by id, so a list can hold a missing parent or a loop. For such lists the transform
 * functions throw, while the flag and id queries still return a finite answer.
 */
#include "model/records/scene_hierarchy.h"
#include "model/document/components.h"
#include "model/records/entity_compare.h"
#include "scene_support.h"

#include <gtest/gtest.h>

#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

#include <cmath>

namespace ruvo {
namespace {

using scene_test::entity;
using scene_test::errorOf;

// A gp_Vec takes only the linear part of a gp_Trsf, so the entity's position has no effect on the
// result.
gp_Vec mapped(const Entity& e, const gp_Vec& v)
{
    return v.Transformed(localTransform(e));
}

void expectVec(const gp_Vec& actual, double x, double y, double z)
{
    EXPECT_NEAR(actual.X(), x, 1e-9);
    EXPECT_NEAR(actual.Y(), y, 1e-9);
    EXPECT_NEAR(actual.Z(), z, 1e-9);
}

TEST(SceneHierarchy, RotationIsExtrinsicXThenYThenZ)
{
    Entity e = entity("e");
    e.rotation = {90, 0, 0};
    expectVec(mapped(e, gp_Vec(0, 1, 0)), 0, 0, 1);
    e.rotation = {0, 0, 90};
    expectVec(mapped(e, gp_Vec(1, 0, 0)), 0, 1, 0);
    // It takes two angles to show the order: Y turns to Z about X and then stays there about Z.
    // With Z applied first, Y would go to -X and end at (-1, 0, 0).
    e.rotation = {90, 0, 90};
    expectVec(mapped(e, gp_Vec(0, 1, 0)), 0, 0, 1);
    expectVec(mapped(e, gp_Vec(1, 0, 0)), 0, 1, 0);
}

TEST(SceneHierarchy, ChildInRotatedGroupGetsWorldPlacement)
{
    Entity group = entity("g", EntityKind::Group);
    group.position = {1000, 0, 0};
    group.rotation = {0, 0, 90};
    Entity child = entity("c", EntityKind::Rectangle, "g");
    child.position = {100, 0, 0};
    const std::vector<Entity> list{group, child};

    // The group's 90 degrees turn (100, 0, 0) into (0, 100, 0), and its position then adds 1000 to
    // x, giving (1000, 100, 0).
    const Entity placed = worldPlacedEntity(list, child);
    EXPECT_NEAR(placed.position.x, 1000, 1e-9);
    EXPECT_NEAR(placed.position.y, 100, 1e-9);
    EXPECT_NEAR(placed.position.z, 0, 1e-9);
    EXPECT_NEAR(placed.rotation.x, 0, 1e-9);
    EXPECT_NEAR(placed.rotation.y, 0, 1e-9);
    EXPECT_NEAR(placed.rotation.z, 90, 1e-9);

    // The group itself is dropped. The child keeps its parentId although its position is now in
    // world space, so a flattened entity must not be placed through its parent again.
    const std::vector<Entity> flat = flattened(list);
    ASSERT_EQ(flat.size(), 1u);
    EXPECT_EQ(flat[0].id, "c");
    EXPECT_EQ(flat[0].parentId, "g");
    EXPECT_NEAR(flat[0].position.y, 100, 1e-9);
}

TEST(SceneHierarchy, SetLocalTransformRoundTrips)
{
    Entity e = entity("e");
    e.position = {10, -20, 30};
    // With Y past 90 degrees the angles are ambiguous: (-10, 85, 140) is the same rotation. The
    // test therefore compares where points land, not the angles.
    e.rotation = {170, 95, -40};
    const gp_Trsf original = localTransform(e);
    Entity copy = entity("f");
    setLocalTransform(copy, original);
    const gp_Trsf again = localTransform(copy);
    // Four points that share no plane fix an affine map completely, translation included.
    for (const gp_Pnt& p : {gp_Pnt(1, 0, 0), gp_Pnt(0, 1, 0), gp_Pnt(0, 0, 1), gp_Pnt(3, -7, 11)})
        EXPECT_LT(p.Transformed(original).Distance(p.Transformed(again)), 1e-9);
}

// Flattening an unrotated top-level entity must not change its bytes: a -0.0
// angle would change its geometry signature and defeat display reuse.
TEST(SceneHierarchy, FlatteningKeepsAnUnrotatedEntityIdentical)
{
    Entity e = entity("e");
    e.position = {10, 20, 30};
    const std::vector<Entity> placed = flattened({e});
    ASSERT_EQ(placed.size(), 1u);
    // -0.0 == 0.0 is true, so an equality check would miss the sign.
    EXPECT_FALSE(std::signbit(placed[0].rotation.x));
    EXPECT_FALSE(std::signbit(placed[0].rotation.y));
    EXPECT_FALSE(std::signbit(placed[0].rotation.z));
    EXPECT_EQ(geometrySignature(placed[0]), geometrySignature(e));
}

TEST(SceneHierarchy, BrokenHierarchiesAreReported)
{
    std::vector<Entity> dangling{entity("a", EntityKind::Rectangle, "nowhere")};
    EXPECT_EQ(errorOf([&] { worldTransform(dangling, "zzz"); }), "Missing scene object");
    EXPECT_EQ(errorOf([&] { worldTransform(dangling, "a"); }), "Invalid scene hierarchy");
    EXPECT_EQ(errorOf([&] { flattened(dangling); }), "Invalid scene hierarchy");

    // a and b are each other's parent and c hangs below the loop, so a walk up from c never
    // reaches the top level.
    std::vector<Entity> cycle{entity("a", EntityKind::Group, "b"), entity("b", EntityKind::Group, "a"),
                              entity("c", EntityKind::Rectangle, "a")};
    EXPECT_EQ(errorOf([&] { worldTransform(cycle, "c"); }), "Invalid scene hierarchy");
    EXPECT_EQ(errorOf([&] { flattened(cycle); }), "Invalid scene hierarchy");
    // The walks that never throw stop on a loop instead of hanging.
    EXPECT_FALSE(isEffectivelyVisible(cycle, "c"));
    // A broken chain counts as hidden and locked, the answer that permits the least.
    EXPECT_TRUE(isEffectivelyLocked(cycle, "c"));
    EXPECT_EQ(contextChild(cycle, "c", "zzz"), "");
    EXPECT_EQ(selectionRoots(cycle, {"c"}), QList<QString>{"c"});
    EXPECT_EQ(descendantIds(cycle, "a", false).count("c"), 1);
    EXPECT_EQ(subtreeIds(cycle, {"a"}), (QSet<QString>{"a", "b", "c"}));
    EXPECT_EQ(componentChildren(cycle, "a").count("c"), 1);
}

TEST(SceneHierarchy, EffectiveFlagsFollowTheGroups)
{
    Entity hidden = entity("h", EntityKind::Group);
    hidden.visible = false;
    Entity locked = entity("l", EntityKind::Group);
    locked.locked = true;
    const std::vector<Entity> list{hidden, locked, entity("a", EntityKind::Rectangle, "h"),
                                   entity("b", EntityKind::Rectangle, "l"),
                                   entity("orphan", EntityKind::Rectangle, "gone"), entity("free")};
    EXPECT_FALSE(isEffectivelyVisible(list, "a"));
    EXPECT_FALSE(isEffectivelyLocked(list, "a"));
    EXPECT_TRUE(isEffectivelyVisible(list, "b"));
    EXPECT_TRUE(isEffectivelyLocked(list, "b"));
    // A missing parent and an unknown id get the same answer as a loop.
    EXPECT_FALSE(isEffectivelyVisible(list, "orphan"));
    EXPECT_TRUE(isEffectivelyLocked(list, "orphan"));
    EXPECT_FALSE(isEffectivelyVisible(list, "missing"));
    EXPECT_TRUE(isEffectivelyLocked(list, "missing"));
    // h is left out because it is hidden, and orphan because its parentId is not empty, even
    // though that parent does not exist.
    EXPECT_EQ(visibleChildren(list, ""), (QList<QString>{"l", "free"}));
    EXPECT_EQ(visibleChildren(list, "l"), QList<QString>{"b"});
}

TEST(SceneHierarchy, IdListOperations)
{
    const std::vector<Entity> list{entity("G", EntityKind::Group), entity("X", EntityKind::Rectangle, "G"),
                                   entity("I", EntityKind::Group, "G"), entity("C", EntityKind::Rectangle, "I"),
                                   entity("D", EntityKind::Rectangle, "C"), entity("Y", EntityKind::Rectangle, "G")};
    EXPECT_EQ(selectionRoots(list, {"G", "C", "C", "nope"}), QList<QString>{"G"});
    EXPECT_EQ(selectionRoots(list, {"C", "G"}), QList<QString>{"G"});
    EXPECT_EQ(selectionRoots(list, {"C", "X", "C"}), (QList<QString>{"C", "X"}));
    // Only groups are descended into: D names a rectangle as parent.
    EXPECT_EQ(descendantIds(list, "G", false), (QList<QString>{"X", "I", "C", "Y"}));
    EXPECT_EQ(descendantIds(list, "G", true), (QList<QString>{"G", "X", "I", "C", "Y"}));
    EXPECT_EQ(contextChild(list, "C", "G"), "I");
    EXPECT_EQ(contextChild(list, "C", ""), "G");
    EXPECT_EQ(contextChild(list, "C", "X"), "");
    EXPECT_EQ(contextChild(list, "missing", ""), "");
    EXPECT_EQ(subtreeIds(list, {"I", "X"}), (QSet<QString>{"I", "C", "X"}));
}

} // namespace
} // namespace ruvo
