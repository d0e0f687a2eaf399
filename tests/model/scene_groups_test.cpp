/*
 * Checks grouping, moving between groups, exploding, duplicating and erasing on a plain entity
 * list. These operations relink parent ids, and the first three must keep objects where they are
 * in the world, so the tests record a transformed point beforehand and compare it afterwards.
 * Locks count along the parent chain, and a refusal surfaces as an error text read through
 * errorOf. Component and member ids are checked as well, since moving or copying an object can cut
 * its link to a component.
 */
#include "model/records/groups.h"

#include "model/records/scene_hierarchy.h"
#include "scene_support.h"

#include <gtest/gtest.h>

#include <gp_Pnt.hxx>

namespace ruvo {
namespace {

using scene_test::entity;
using scene_test::errorOf;

// World position of a local point of an entity.
gp_Pnt worldPoint(const std::vector<Entity>& list, const QString& id, const gp_Pnt& local = gp_Pnt(10, 20, 30))
{
    // The default point has three different non-zero coordinates, so a wrong rotation shifts it;
    // the local origin would reveal an error in position alone.
    return local.Transformed(worldTransform(list, id));
}

// Compares by distance because rebuilding a local placement through rotations leaves small
// rounding errors.
void expectSamePoint(const gp_Pnt& a, const gp_Pnt& b)
{
    EXPECT_LT(a.Distance(b), 1e-9) << a.X() << "," << a.Y() << "," << a.Z() << " vs " << b.X() << "," << b.Y()
                                   << "," << b.Z();
}

// A rotated, moved group R holding a rotated rectangle A, plus a free B.
std::vector<Entity> scene()
{
    Entity r = entity("R", EntityKind::Group);
    r.position = {1000, 0, 0};
    r.rotation = {0, 0, 90};
    Entity a = entity("A", EntityKind::Rectangle, "R");
    a.position = {100, 0, 0};
    a.rotation = {30, 0, 0};
    Entity b = entity("B");
    b.position = {0, 500, 0};
    return {r, a, b};
}

TEST(Groups, GroupingKeepsWorldPlacementAndAppendsTheGroup)
{
    std::vector<Entity> list = scene();
    const gp_Pnt before = worldPoint(list, "A");
    // The last argument is the edit context, which becomes the parent of the new group. The group
    // gets zero position and rotation, so A needs no new local placement to stay where it was.
    const QString group = groupEntities(list, {"A"}, "R");
    ASSERT_EQ(list.back().id, group);
    EXPECT_EQ(list.back().name, "Group");
    EXPECT_EQ(list.back().kind, EntityKind::Group);
    EXPECT_EQ(list.back().parentId, "R");
    EXPECT_EQ(list.back().position, Vec3{});
    EXPECT_EQ(list.back().rotation, Vec3{});
    EXPECT_EQ(findEntity(list, "A")->parentId, group);
    expectSamePoint(worldPoint(list, "A"), before);
}

TEST(Groups, GroupingRefusals)
{
    std::vector<Entity> list = scene();
    EXPECT_EQ(errorOf([&] { groupEntities(list, {}, {}); }), "Select objects to group");
    // Ids that match nothing count as an empty selection.
    EXPECT_EQ(errorOf([&] { groupEntities(list, {"nope"}, {}); }), "Select objects to group");
    // A lives inside R while B is at the top level, so no single context holds both.
    EXPECT_EQ(errorOf([&] { groupEntities(list, {"A", "B"}, {}); }),
              "Group selection must be unlocked and in one edit context");
    // A itself is unlocked; the lock on its parent is what refuses the grouping.
    findEntity(list, "R")->locked = true;
    EXPECT_EQ(errorOf([&] { groupEntities(list, {"A"}, "R"); }),
              "Group selection must be unlocked and in one edit context");
}

TEST(Groups, MoveIntoGroupKeepsWorldPlacement)
{
    std::vector<Entity> list = scene();
    // A member id has meaning within the old parent, so the move must clear it.
    findEntity(list, "B")->memberId = "m";
    const gp_Pnt before = worldPoint(list, "B");
    moveIntoGroup(list, {"B"}, "R");
    EXPECT_EQ(findEntity(list, "B")->parentId, "R");
    EXPECT_TRUE(findEntity(list, "B")->memberId.isEmpty());
    expectSamePoint(worldPoint(list, "B"), before);

    // Back to the top level.
    moveIntoGroup(list, {"B"}, "");
    EXPECT_TRUE(findEntity(list, "B")->parentId.isEmpty());
    expectSamePoint(worldPoint(list, "B"), before);

    // Already in the destination: left exactly as it was.
    findEntity(list, "A")->memberId = "keep";
    const Entity a = *findEntity(list, "A");
    // Moving to the current parent is a no-op for the entity, so even the member id survives,
    // unlike in a real move.
    moveIntoGroup(list, {"A"}, "R");
    EXPECT_TRUE(*findEntity(list, "A") == a);
}

TEST(Groups, MoveIntoGroupRefusals)
{
    std::vector<Entity> list = scene();
    list.push_back(entity("Inner", EntityKind::Group, "R"));
    // Putting R under its own child would close a loop in the parent chain.
    EXPECT_EQ(errorOf([&] { moveIntoGroup(list, {"R"}, "Inner"); }),
              "A group cannot be moved into itself or one of its descendants.");
    EXPECT_EQ(errorOf([&] { moveIntoGroup(list, {"R"}, "R"); }),
              "A group cannot be moved into itself or one of its descendants.");
    // B exists but is a rectangle, so it cannot take children; an unknown id gets the same
    // message.
    EXPECT_EQ(errorOf([&] { moveIntoGroup(list, {"A"}, "B"); }), "Choose an unlocked destination group.");
    EXPECT_EQ(errorOf([&] { moveIntoGroup(list, {"A"}, "missing"); }), "Choose an unlocked destination group.");
    findEntity(list, "B")->locked = true;
    EXPECT_EQ(errorOf([&] { moveIntoGroup(list, {"B"}, "R"); }), "The object or a parent group is locked.");
    findEntity(list, "R")->locked = true;
    // B is still locked here, yet the message is about the destination, so that is checked first.
    // Inner is unlocked itself and is refused because of its parent R.
    EXPECT_EQ(errorOf([&] { moveIntoGroup(list, {"B"}, "Inner"); }), "Choose an unlocked destination group.");
}

TEST(Groups, ExplodeReleasesDirectChildrenInPlace)
{
    std::vector<Entity> list = scene();
    list.push_back(entity("Inner", EntityKind::Group, "R"));
    list.push_back(entity("Deep", EntityKind::Rectangle, "Inner"));
    findEntity(list, "A")->memberId = "m";
    const gp_Pnt a = worldPoint(list, "A");
    const gp_Pnt deep = worldPoint(list, "Deep");
    // B is not a group and is skipped, since the selection also holds a real one. The ids that
    // come back are R's direct children in list order, and Deep is not among them.
    const QList<QString> released = explodeGroups(list, {"R", "B"});
    EXPECT_EQ(released, (QList<QString>{"A", "Inner"}));
    EXPECT_EQ(findEntity(list, "R"), nullptr);
    EXPECT_TRUE(findEntity(list, "A")->parentId.isEmpty());
    EXPECT_TRUE(findEntity(list, "A")->memberId.isEmpty());
    // Deep stays under Inner, which keeps its placement right once Inner's own has absorbed that
    // of R.
    EXPECT_EQ(findEntity(list, "Deep")->parentId, "Inner");
    expectSamePoint(worldPoint(list, "A"), a);
    expectSamePoint(worldPoint(list, "Deep"), deep);
}

TEST(Groups, ExplodeRefusals)
{
    std::vector<Entity> list = scene();
    EXPECT_EQ(errorOf([&] { explodeGroups(list, {"B"}); }), "Select a group to explode");
    list.push_back(entity("Inner", EntityKind::Group, "R"));
    // The lock on R also protects the unlocked group inside it.
    findEntity(list, "R")->locked = true;
    EXPECT_EQ(errorOf([&] { explodeGroups(list, {"Inner"}); }), "Group is locked");
}

TEST(Groups, DuplicateCopiesTheSubtreeBesideItsSource)
{
    std::vector<Entity> list = scene();
    // This reference may dangle once duplicating grows the vector, so the final comparison looks A
    // up again.
    Entity& a = *findEntity(list, "A");
    a.locked = true;
    a.revision = 9;
    // A locked source may be copied; the copy starts unlocked and at revision 1 instead of
    // inheriting 9.
    const QList<QString> copies = duplicateEntities(list, {"A"});
    ASSERT_EQ(copies.size(), 1);
    const Entity& copy = list.back();
    EXPECT_EQ(copy.id, copies[0]);
    EXPECT_EQ(copy.id.size(), 36);
    EXPECT_EQ(copy.name, "Rectangle copy");
    EXPECT_FALSE(copy.locked);
    EXPECT_EQ(copy.revision, 1u);
    EXPECT_EQ(copy.parentId, "R");
    // The copy shares the parent R, so an equal local position puts it exactly on top of its
    // source.
    EXPECT_EQ(copy.position, findEntity(list, "A")->position);
}

TEST(Groups, DuplicatingAPlainGroupDropsComponentLinks)
{
    std::vector<Entity> list{entity("P", EntityKind::Group)};
    Entity instance = entity("I", EntityKind::Group, "P");
    instance.componentId = "def";
    instance.memberId = "mi";
    Entity member = entity("M", EntityKind::Rectangle, "I");
    member.memberId = "mm";
    list.push_back(instance);
    list.push_back(member);
    duplicateEntities(list, {"P"});
    ASSERT_EQ(list.size(), 6u);
    for (std::size_t i = 3; i < 6; ++i) {
        EXPECT_TRUE(list[i].componentId.isEmpty());
        EXPECT_TRUE(list[i].memberId.isEmpty());
    }
    // Parent links inside the copied subtree point to the new ids; left unchanged, the copies
    // would hang under the originals.
    EXPECT_EQ(list[4].parentId, list[3].id);
    EXPECT_EQ(list[5].parentId, list[4].id);

    // A copied instance stays an instance whose members keep their member ids.
    duplicateEntities(list, {"I"});
    EXPECT_EQ(list[6].componentId, "def");
    // The copied root loses its member id because it no longer fills that role in an enclosing
    // component, while the ids below it still match the component it instantiates.
    EXPECT_TRUE(list[6].memberId.isEmpty());
    EXPECT_EQ(list[6].parentId, "P");
    EXPECT_EQ(list[7].memberId, "mm");
}

TEST(Groups, EraseRemovesSubtreesUnlessLocked)
{
    std::vector<Entity> list = scene();
    findEntity(list, "A")->locked = true;
    // A lock on a descendant does not stop its group from being erased: A goes along with R.
    eraseEntities(list, {"R"});
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].id, "B");

    std::vector<Entity> locked = scene();
    // Locks do act downwards, so a locked R refuses the removal of its child A.
    findEntity(locked, "R")->locked = true;
    EXPECT_EQ(errorOf([&] { eraseEntities(locked, {"A"}); }), "Selection is locked");
}

} // namespace
} // namespace ruvo
