/*
 * Tests shared components: groups that become instances of a definition, where an edit to one
 * instance reaches all the others. A change made through the Document first updates the definition
 * from the edited instance, then rebuilds the members of every instance from it. An entity's
 * memberId names the definition member it stands for and is the same in each instance, while
 * entity ids differ; componentId ties an instance to its definition. The rest covers refusals,
 * cycles between definitions, the listing of an instance's members and the splitting off of unique
 * copies.
 */
#include "model/document/components.h"

#include "model/document/document.h"
#include "model/records/groups.h"
#include "model/records/scene_hierarchy.h"
#include "scene_support.h"

#include <gtest/gtest.h>

#include <QSet>

namespace ruvo {
namespace {

using scene_test::DocumentState;
using scene_test::entity;
using scene_test::errorOf;

// Members (entities below an instance) in list order.
std::vector<const Entity*> membersOf(const Document& document, const QString& instance)
{
    std::vector<const Entity*> members;
    // The pointers refer to entities the document holds, so use them before the next edit, which
    // may rebuild the members.
    for (const QString& id : componentChildren(document.data().objects, instance))
        members.push_back(document.find(id));
    return members;
}

// Two instances I1 and I2 of one definition holding rectangles A and B.
struct TwoInstances : ::testing::Test {
    // The group becomes a component before it is copied; that order makes the copy a second
    // instance instead of a separate plain group. The copy's id is only known inside the
    // transaction, so the lambda stores it in second.
    TwoInstances()
    {
        Entity a = entity("A", EntityKind::Rectangle, "I1");
        Entity b = entity("B", EntityKind::Rectangle, "I1");
        // A keeps the default width of 600, so the two members can be told apart by width.
        b.width = 300;
        document.reset(std::vector<Entity>{entity("I1", EntityKind::Group), a, b, entity("free")});
        document.commit("Make component", [](ProjectData& project) { makeComponent(project, "I1"); });
        document.transact("Copy", [&](std::vector<Entity>& list) { second = duplicateEntities(list, {"I1"}).front(); });
        definition = document.data().definitions.front().id;
    }
    // Finds the entity that plays a given member's part within one instance, by memberId because
    // the entity ids differ between instances. Returns an empty string if the instance has no such
    // member.
    QString memberEntity(const QString& instance, const QString& memberOfA)
    {
        for (const Entity* member : membersOf(document, instance))
            if (member->memberId == memberOfA)
                return member->id;
        return {};
    }
    Document document;
    QString second;
    QString definition;
};

TEST_F(TwoInstances, MakeComponentTurnsTheGroupIntoAnInstance)
{
    const Entity* instance = document.find("I1");
    EXPECT_EQ(instance->componentId, definition);
    EXPECT_EQ(instance->name, "Component");
    const ComponentDefinition& def = document.data().definitions.front();
    EXPECT_EQ(def.name, "Component");
    ASSERT_EQ(def.members.size(), 2u);
    // The link runs from the scene to the definition: A carries the member's id, while the member
    // has no memberId of its own. Its parent is empty too, because it sat directly below the
    // instance and must fit under any other.
    EXPECT_EQ(def.members[0].id, document.find("A")->memberId);
    EXPECT_TRUE(def.members[0].parentId.isEmpty());
    EXPECT_TRUE(def.members[0].memberId.isEmpty());
    // The copy became a second instance with fresh entity ids for the same members.
    const auto members = membersOf(document, second);
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0]->memberId, def.members[0].id);
    EXPECT_NE(members[0]->id, "A");
    EXPECT_EQ(members[1]->width, 300);
}

TEST_F(TwoInstances, UnrelatedCommitRebuildsMembersUnchanged)
{
    // Definitions and entity are copied, not referenced, since the edit below may replace what the
    // document holds.
    const auto definitions = document.data().definitions;
    const Entity a = *document.find("A");
    document.edit("free", [](Entity& e) { e.name = "Free"; }, "Rename");
    EXPECT_TRUE(document.data().definitions == definitions);
    EXPECT_TRUE(*document.find("A") == a);
    // Members stand after every other entity.
    const auto& objects = document.data().objects;
    // The list began as I1, A, B, free; with the members moved to the end, free comes right after
    // I1.
    EXPECT_EQ(objects[0].id, "I1");
    EXPECT_EQ(objects[1].id, "free");
}

TEST_F(TwoInstances, InstanceOwnFieldsAreNotMemberChanges)
{
    const auto definitions = document.data().definitions;
    // Placement and name belong to the instance itself, so they neither change the definition nor
    // reach the second instance.
    document.edit("I1", [](Entity& e) {
        e.position = {500, 0, 0};
        e.name = "Moved";
    }, "Move");
    EXPECT_TRUE(document.data().definitions == definitions);
    EXPECT_EQ(document.find(second)->position, Vec3{});
}

TEST_F(TwoInstances, MemberEditReachesEveryInstance)
{
    const QString a2 = memberEntity(second, document.find("A")->memberId);
    // Read before the edit, so the last check can show that the entity never touched directly
    // still goes up by exactly one revision.
    const std::uint64_t revision = document.find(a2)->revision;
    document.edit("A", [](Entity& e) { e.width = 750; }, "Resize");
    EXPECT_EQ(document.data().definitions.front().members[0].width, 750);
    EXPECT_EQ(document.find(a2)->width, 750);
    EXPECT_EQ(document.find(a2)->revision, revision + 1);
}

// Edits that keep the list's length and ids, so only the entities that
// differ tell which instances changed: an entity moved in or out, a plain
// group moved in with its content, a change deep inside a group.
TEST_F(TwoInstances, EditsInPlaceReachEveryInstance)
{
    auto memberCount = [&](const QString& instance) { return membersOf(document, instance).size(); };
    // A new parent alone makes free a member: the definition grows from two to three, and the
    // second instance gets an entity of its own with the same memberId.
    document.edit("free", [](Entity& e) { e.parentId = "I1"; }, "Move in");
    EXPECT_EQ(document.data().definitions.front().members.size(), 3u);
    EXPECT_EQ(memberCount(second), 3u);
    EXPECT_FALSE(memberEntity(second, document.find("free")->memberId).isEmpty());

    document.edit("free", [](Entity& e) { e.parentId.clear(); }, "Move out");
    EXPECT_EQ(document.data().definitions.front().members.size(), 2u);
    EXPECT_EQ(memberCount(second), 2u);

    // The group and its rectangle are first added outside any instance. Setting the group's parent
    // afterwards must bring both in, 2 + 2 = 4 members, though the rectangle itself did not
    // change.
    document.transact("Group", [](std::vector<Entity>& list) {
        list.push_back(entity("G", EntityKind::Group));
        list.push_back(entity("R", EntityKind::Rectangle, "G"));
    });
    document.edit("G", [](Entity& e) { e.parentId = "I1"; }, "Move group in");
    EXPECT_EQ(document.data().definitions.front().members.size(), 4u);
    ASSERT_EQ(memberCount(second), 4u);
    const QString r2 = memberEntity(second, document.find("R")->memberId);
    ASSERT_FALSE(r2.isEmpty());

    // This edit starts from the second instance and sits two levels down; R in the first must
    // follow, so neither instance is the master.
    document.edit(r2, [](Entity& e) { e.width = 333; }, "Resize deep");
    EXPECT_EQ(document.find("R")->width, 333);
}

TEST_F(TwoInstances, AddedAndDeletedMembersFollow)
{
    // The new circle has no memberId when it is added; the transaction gives it one and creates
    // its twin in the second instance.
    document.transact("Add", [](std::vector<Entity>& list) { list.push_back(entity("N", EntityKind::Circle, "I1")); });
    ASSERT_NE(document.find("N"), nullptr);
    const QString member = document.find("N")->memberId;
    EXPECT_FALSE(member.isEmpty());
    const QString copy = memberEntity(second, member);
    ASSERT_FALSE(copy.isEmpty());
    // The entity that was added keeps its id, and only the twin gets a fresh one.
    EXPECT_NE(copy, "N");
    EXPECT_EQ(document.find(copy)->kind, EntityKind::Circle);

    // Deleting the twin removes the member from the definition, so N disappears from the first
    // instance as well.
    document.erase(copy);
    EXPECT_EQ(document.find("N"), nullptr);
    EXPECT_EQ(document.data().definitions.front().members.size(), 2u);
}

TEST_F(TwoInstances, ConflictingEditsAreRefused)
{
    const QString a2 = memberEntity(second, document.find("A")->memberId);
    // Two instances changed in one transaction are accepted as long as both lead to the same
    // definition.
    document.transact("Same", [&](std::vector<Entity>& list) {
        findEntity(list, "A")->width = 111;
        findEntity(list, a2)->width = 111;
    });
    EXPECT_EQ(document.find(a2)->width, 111);

    // The state is kept to show that a refused transaction leaves the document as it was.
    const DocumentState before(document);
    EXPECT_EQ(errorOf([&] {
                  document.transact("Different", [&](std::vector<Entity>& list) {
                      // One member cannot be both 222 and 333 wide, so no single definition fits
                      // both instances.
                      findEntity(list, "A")->width = 222;
                      findEntity(list, a2)->width = 333;
                  });
              }),
              "Conflicting edits to shared component instances");
    EXPECT_TRUE(before.matches(document));
}

TEST_F(TwoInstances, StalePastedCopyIsResetToTheDefinition)
{
    document.transact("Paste", [&](std::vector<Entity>& list) {
        // The copy is an instance the document has not seen before, so its changed content does
        // not count as an edit. The definition wins, and every entity standing for A, the pasted
        // one included, is 600 wide again.
        const QList<QString> copies = duplicateEntities(list, {"I1"});
        for (Entity& e : list)
            if (e.parentId == copies.front())
                e.width = 5; // stale content in a new instance
    });
    for (const Entity& e : document.data().objects)
        if (!e.memberId.isEmpty() && e.memberId == document.find("A")->memberId)
            EXPECT_EQ(e.width, 600);
}

TEST_F(TwoInstances, UndoReturnsTheEarlierProject)
{
    const ProjectData before = document.data();
    // The resize changes the definition and the members of both instances, and a single undo must
    // take all of it back.
    document.edit("A", [](Entity& e) { e.width = 750; }, "Resize");
    document.undo();
    EXPECT_TRUE(document.data() == before);
}

TEST_F(TwoInstances, MakeUniqueDetachesOneInstance)
{
    // The second instance moves to a definition of its own, which makes two, and edits to the
    // first no longer reach it.
    document.commit("Unique", [&](ProjectData& project) { makeComponentUnique(project, second); });
    ASSERT_EQ(document.data().definitions.size(), 2u);
    EXPECT_NE(document.find(second)->componentId, definition);
    document.edit("A", [](Entity& e) { e.width = 750; }, "Resize");
    // Looking it up by A's memberId works only because the new definition keeps the member ids of
    // the old one.
    const QString a2 = memberEntity(second, document.find("A")->memberId);
    EXPECT_EQ(document.find(a2)->width, 600);
}

TEST(Components, CreationRefusals)
{
    ProjectData project;
    project.objects = {entity("G", EntityKind::Group), entity("R")};
    EXPECT_EQ(errorOf([&] { makeComponent(project, "R"); }), "Make a group first");
    EXPECT_EQ(errorOf([&] { makeComponent(project, "nope"); }), "Make a group first");
    EXPECT_EQ(errorOf([&] { makeComponentUnique(project, "G"); }), "Select a component instance");
    // The group now names a definition the project does not have. Making it unique is refused, yet
    // makeComponent below goes by the set componentId and leaves it alone.
    project.objects[0].componentId = "gone";
    EXPECT_EQ(errorOf([&] { makeComponentUnique(project, "G"); }), "Missing component definition");
    const ProjectData before = project;
    makeComponent(project, "G"); // already an instance: nothing changes
    EXPECT_TRUE(project == before);
}

TEST(Components, GraphChecks)
{
    ProjectData project;
    Entity nested = entity("n", EntityKind::Group);
    nested.componentId = "missing";
    project.definitions.push_back({"d1", "One", {nested}});
    EXPECT_EQ(errorOf([&] { validateComponentGraph(project); }), "Missing nested component definition");

    Entity loop = entity("l", EntityKind::Group);
    loop.componentId = "d1";
    // Each definition holds an instance of the other, d1 to d2 and back to d1, so the check has to
    // follow the chain beyond direct containment. The inline lambda turns a copy of loop into the
    // instance of d2.
    project.definitions = {{"d1", "One", {entity("x"), [&] { Entity e = loop; e.componentId = "d2"; return e; }()}},
                           {"d2", "Two", {loop}}};
    EXPECT_EQ(errorOf([&] { validateComponentGraph(project); }), "A component cannot contain itself recursively");
}

TEST(Components, ChildrenStopAtNestedInstances)
{
    Entity inner = entity("inner", EntityKind::Group, "outer");
    inner.componentId = "d";
    const std::vector<Entity> list{entity("outer", EntityKind::Group), entity("a", EntityKind::Group, "outer"),
                                   inner, entity("b", EntityKind::Rectangle, "a"),
                                   entity("hidden", EntityKind::Rectangle, "inner")};
    // The walk goes depth first: b follows its group a, although inner comes earlier in the list.
    // The nested instance is itself a child, but what lies below it belongs to its own definition.
    EXPECT_EQ(componentChildren(list, "outer"), (QList<QString>{"a", "b", "inner"}));
}

// The walk as the scene hierarchy's own visitor takes it, to hold the
// listing to on lists that are out of order, repeat ids or loop.
QList<QString> childrenByVisitor(const std::vector<Entity>& list, const QString& instance)
{
    QList<QString> result;
    // Starting with the instance already marked as entered ends any loop that leads back to it.
    QSet<QString> entered{instance};
    // The first function decides whether to go below a child, which happens only for those that
    // are not instances; the second collects each child met.
    visitDescendants(
        childrenByParent(list), instance, entered, [](const Entity& child) { return child.componentId.isEmpty(); },
        [&result](const Entity& child) { result.append(child.id); });
    return result;
}

TEST(Components, ChildrenListingMatchesTheHierarchyWalk)
{
    Entity nested = entity("n", EntityKind::Group, "g1");
    nested.componentId = "d";
    // These two groups are each other's parent. The list that uses them adds another la below I,
    // which makes the loop reachable from the instance.
    Entity loopA = entity("la", EntityKind::Group, "lb");
    Entity loopB = entity("lb", EntityKind::Group, "la");
    const std::vector<std::vector<Entity>> lists{
        // children before their group, and deep plain groups
        {entity("r1", EntityKind::Rectangle, "g2"), entity("I", EntityKind::Group), entity("g1", EntityKind::Group, "I"),
         entity("g2", EntityKind::Group, "g1"), entity("r2", EntityKind::Rectangle, "I"), nested,
         entity("hidden", EntityKind::Rectangle, "n"), entity("r3", EntityKind::Rectangle, "g1")},
        // an id used twice, once as a group with children
        {entity("I", EntityKind::Group), entity("x", EntityKind::Group, "I"), entity("x", EntityKind::Rectangle, "I"),
         entity("y", EntityKind::Rectangle, "x")},
        // a loop of groups hanging below the instance
        {entity("I", EntityKind::Group), entity("la", EntityKind::Group, "I"), loopB, loopA,
         entity("z", EntityKind::Rectangle, "lb")},
        // an instance without children
        {entity("I", EntityKind::Group), entity("other", EntityKind::Rectangle)},
    };
    for (const std::vector<Entity>& list : lists)
        EXPECT_EQ(componentChildren(list, "I"), childrenByVisitor(list, "I"));
}

// Entities below instances are taken out by id before the rebuild, so a
// loose entity that repeats a member's id goes with the members.
TEST_F(TwoInstances, LooseEntityRepeatingAMemberIdGoesWithTheMembers)
{
    const std::size_t count = document.data().objects.size();
    const QString member = memberEntity(second, document.data().definitions.front().members.front().id);
    ASSERT_FALSE(member.isEmpty());
    // Adds a loose rectangle under an id the second instance already uses. The rebuild removes
    // both and creates only the member again, so the count stays the same.
    document.transact("Add", [&](std::vector<Entity>& list) { list.push_back(entity(member)); });
    const std::vector<Entity>& objects = document.data().objects;
    EXPECT_EQ(objects.size(), count);
    EXPECT_EQ(std::count_if(objects.begin(), objects.end(), [&](const Entity& e) { return e.id == member; }), 1);
    // The entity left under that id is the member, not the loose one.
    EXPECT_EQ(document.find(member)->memberId, document.data().definitions.front().members.front().id);
}

TEST(Components, NestedSharedInstancesBecomeUniqueInsideOut)
{
    // Definition B (a rectangle), definition A holding an instance of B;
    // two instances of A, so both levels are shared.
    Document document;
    // The groups are nested as A1, then B1, then r. B becomes a component first, so A's definition
    // takes in B1 as an instance instead of a plain group.
    document.reset(std::vector<Entity>{entity("A1", EntityKind::Group), entity("B1", EntityKind::Group, "A1"),
                                       entity("r", EntityKind::Rectangle, "B1")});
    document.commit("B", [](ProjectData& p) { makeComponent(p, "B1"); });
    document.commit("A", [](ProjectData& p) { makeComponent(p, "A1"); });
    // Copying A1 makes A shared, and copying B1 gives B a further instance.
    document.transact("Copy", [](std::vector<Entity>& list) { duplicateEntities(list, {"A1"}); });
    document.transact("Copy B", [](std::vector<Entity>& list) { duplicateEntities(list, {"B1"}); });
    const QString oldA = document.find("A1")->componentId;
    const QString oldB = document.find("B1")->componentId;

    // Only the innermost rectangle is named; both instances around it have to receive new
    // definitions.
    document.commit("Unique", [](ProjectData& p) { makeInstancesUnique(p, {"r"}); });
    const QString newA = document.find("A1")->componentId;
    const QString newB = document.find("B1")->componentId;
    EXPECT_NE(newA, oldA);
    EXPECT_NE(newB, oldB);
    const ComponentDefinition* definitionA = nullptr;
    for (const ComponentDefinition& d : document.data().definitions)
        if (d.id == newA)
            definitionA = &d;
    // Both checks must stop the test, since the last line reads through the pointer and takes the
    // first member.
    ASSERT_NE(definitionA, nullptr);
    ASSERT_FALSE(definitionA->members.empty());
    // The new A has to contain the new B. If it still named the old one, the instance inside A1
    // would remain tied to the shared definition.
    EXPECT_EQ(definitionA->members[0].componentId, newB);
}

} // namespace
} // namespace ruvo
