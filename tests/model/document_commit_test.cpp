/*
 * Checks how Document takes a change: a function alters the project, and the result is recorded as
 * one undo step, dropped because it equals the old state, or refused with an error that leaves
 * everything as it was. Many tests take a DocumentState first and ask afterwards whether it still
 * matches. Others follow the history through undo, redo, the step limit and the saved mark, or the
 * listeners, which run during commits, undo, redo, reset and notify. The last test feeds render
 * lights with values inside and outside their ranges through commit.
 */
#include "model/document/document.h"

#include "model/document/components.h"
#include "model/records/groups.h"
#include "model/records/scene_hierarchy.h"
#include "scene_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

namespace ruvo {
namespace {

using scene_test::DocumentState;
using scene_test::entity;
using scene_test::errorOf;

// A document holding two rectangles A and B, committed and saved.
struct TwoRectangles : ::testing::Test {
    TwoRectangles()
    {
        // A reset leaves no undo steps and an unmodified document, so the tests can count steps
        // from zero.
        document.reset(std::vector<Entity>{entity("A"), entity("B")});
    }
    Document document;
};

TEST(Document, StartsEmptyAndSaved)
{
    Document document;
    EXPECT_TRUE(document.data().objects.empty());
    EXPECT_FALSE(document.data().projectId.isEmpty());
    EXPECT_EQ(document.revision(), 0u);
    EXPECT_FALSE(document.canUndo());
    EXPECT_FALSE(document.canRedo());
    EXPECT_FALSE(document.isModified());
    EXPECT_EQ(document.find("x"), nullptr);
}

TEST_F(TwoRectangles, EditThatChangesNothingRecordsNothing)
{
    const DocumentState before(document);
    // The two ways in differ in reach: commit hands over the whole project, transact just the list
    // of objects.
    document.commit("Nothing", [](ProjectData&) {});
    // Rewriting a revision is undone by the commit itself.
    document.transact("Revision", [](std::vector<Entity>& list) { list[0].revision = 77; });
    EXPECT_TRUE(before.matches(document));
    EXPECT_FALSE(document.canUndo());
}

// Changes that project equality counts as none, through either way in: the
// document, its history and the entity itself stay exactly as they were.
TEST_F(TwoRectangles, ChangesEqualityCountsAsNoneRecordNothingThroughEditOrCommit)
{
    struct Case {
        const char* name;
        // The same function is run through edit and through transact, so both paths face an
        // identical change.
        std::function<void(Entity&)> change;
    };
    const Case cases[] = {
        {"nothing", [](Entity&) {}},
        {"revision only", [](Entity& e) { e.revision = 77; }},
        // The saved form keeps 8 bits a channel: one step of 16 bits is no change.
        {"colour beyond 8 bits", [](Entity& e) {
             QRgba64 finer = e.color.rgba64();
             finer.setRed(static_cast<quint16>(finer.red() + 1));
             e.color = QColor::fromRgba64(finer);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The change is first tried on a copy, to show that it really alters a member; a case that
        // altered nothing would prove nothing about project equality.
        Entity changed = *document.find("A");
        c.change(changed);
        if (std::string(c.name) != "nothing")
            ASSERT_FALSE(changed == *document.find("A")) << "the case must differ by member equality";

        const DocumentState before(document);
        const Entity old = *document.find("A");
        document.edit("A", c.change, "Edit");
        EXPECT_TRUE(before.matches(document));
        // Member equality is stricter than project equality, so this also shows that the ignored
        // revision or finer colour was not quietly stored.
        EXPECT_TRUE(*document.find("A") == old);
        document.transact("Commit", [&c](std::vector<Entity>& list) { c.change(list[0]); });
        EXPECT_TRUE(before.matches(document));
        EXPECT_TRUE(*document.find("A") == old);
        EXPECT_TRUE(document.steps().empty());
        EXPECT_FALSE(document.canUndo());
    }
}

TEST_F(TwoRectangles, ColourChangeRaisesOnlyThatEntitysRevision)
{
    const std::size_t revision = document.revision();
    document.edit("A", [](Entity& e) { e.color = Qt::red; }, "Paint");
    // Both entities start at revision 1. The edit raises A to 2 and leaves B at 1, while the
    // document's own revision goes up by one for the whole commit.
    EXPECT_EQ(document.find("A")->revision, 2u);
    EXPECT_EQ(document.find("B")->revision, 1u);
    EXPECT_EQ(document.revision(), revision + 1);
    ASSERT_EQ(document.steps().size(), 1u);
    EXPECT_EQ(document.steps()[0].label, "Paint");
    EXPECT_TRUE(document.canUndo());
    EXPECT_TRUE(document.isModified());

    // A second change of A counts from the revision it had before.
    document.edit("A", [](Entity& e) {
        e.color = Qt::blue;
        // The number written by the edit does not count: A had revision 2, so it gets 3 and not
        // 1001.
        e.revision = 1000;
    }, "Paint");
    EXPECT_EQ(document.find("A")->revision, 3u);
}

TEST_F(TwoRectangles, AddedEntityKeepsItsRevision)
{
    Entity c = entity("C");
    document.add(c);
    ASSERT_NE(document.find("C"), nullptr);
    // An entity that was not there before has nothing to count from, so it stays at 1 and is not
    // raised to 2.
    EXPECT_EQ(document.find("C")->revision, 1u);
    EXPECT_EQ(document.steps().back().label, "Create");
}

TEST(Document, DoorHingeFollowsAResizedPanel)
{
    struct Case {
        double oldHeight;
        double newWidth;
        double newHeight;
        Vec3 expectedPivot;
    };
    // The hinge starts at {100, 50, 9} in a panel 400 wide and 100 deep, and each coordinate
    // scales by new size over old size. Width 400 to 800 gives x = 100 * 800 / 400 = 200; height
    // 18 to 36 gives z = 9 * 36 / 18 = 18. In the third case the old height is 0, and then x stays
    // at 100 too, although the width doubles.
    const Case cases[] = {
        {18, 800, 18, {200, 50, 9}},  // width doubled: x doubles
        {18, 400, 36, {100, 50, 18}}, // height doubled: z doubles
        {0, 800, 0, {100, 50, 9}},    // flat panel: hinge untouched
    };
    for (const Case& c : cases) {
        Document document;
        Entity door = entity("door");
        door.width = 400;
        door.depth = 100;
        door.height = c.oldHeight;
        door.doorHinge = DoorHingeMetadata{{100, 50, 9}, {100, 50, 18}, 90};
        document.add(door);
        document.edit("door", [&](Entity& e) {
            e.width = c.newWidth;
            e.height = c.newHeight;
        }, "Resize");
        const DoorHingeMetadata& hinge = *document.find("door")->doorHinge;
        EXPECT_EQ(hinge.pivot, c.expectedPivot) << c.oldHeight << " " << c.newWidth;
        // The opening angle is not a length, so resizing leaves it alone.
        EXPECT_EQ(hinge.angle, 90);
    }
}

TEST(Document, UntouchedDoorDoesNotDriftOnLaterCommits)
{
    Document document;
    Entity door = entity("door");
    door.width = 400;
    door.height = 18;
    // 0.842 * 400 / 400 is not 0.842 in floating point.
    door.doorHinge = DoorHingeMetadata{{0.842, 0, 0}, {0.842, 0, 18}, 90};
    document.reset(std::vector<Entity>{door, entity("other")});
    // Just the other object changes here, but every commit is a chance to rescale the door. Three
    // rounds would let a rounding error pile up.
    for (int i = 0; i < 3; ++i)
        document.edit("other", [i](Entity& e) { e.width = 500 + i; }, "Resize");
    // The comparison is exact on purpose: a tolerance would hide the tiny drift this test is
    // about.
    EXPECT_EQ(document.find("door")->doorHinge->pivot.x, 0.842);
    EXPECT_EQ(document.find("door")->revision, 1u);
}

// A door moved, or widened only, keeps the hinge coordinates along its
// unchanged sizes bit for bit, through a one-object edit and a whole commit.
// Each value is one that times its size and then divided by it again is not
// itself in floating point.
TEST(Document, AChangedDoorKeepsItsHingeExactlyAlongTheSizesThatStayed)
{
    // One value for each axis, so that width, depth and height are all covered.
    const Vec3 pivot{0.842, 0.007, 0.015};
    const struct {
        const char* what;
        std::function<void(Entity&)> change;
        // The widened x is written as 0.842 * 800 / 400, product first, because the check below is
        // exact and rounding can depend on the order of operations.
        Vec3 expected;
    } changes[] = {
        {"moved", [](Entity& e) { e.position = {10, 20, 30}; }, pivot},
        {"widened", [](Entity& e) { e.width = 800; }, {0.842 * 800 / 400, 0.007, 0.015}},
    };
    for (const auto& c : changes) {
        // Both ways in must give the same hinge: edit touches one object, transact hands over the
        // whole list.
        for (const bool inPlace : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (inPlace ? ", one-object edit" : ", whole commit"));
            Document document;
            Entity door = entity("door");
            door.width = 400;
            door.depth = 100;
            door.height = 18;
            door.doorHinge = DoorHingeMetadata{pivot, {0.842, 0.007, 18}, 90};
            document.reset(std::vector<Entity>{door, entity("other")});
            if (inPlace) {
                document.edit("door", c.change, "Change");
            } else {
                document.transact("Change", [&](std::vector<Entity>& list) {
                    c.change(*std::find_if(list.begin(), list.end(), [](const Entity& e) { return e.id == "door"; }));
                });
            }
            const DoorHingeMetadata& hinge = *document.find("door")->doorHinge;
            EXPECT_EQ(hinge.pivot.x, c.expected.x);
            EXPECT_EQ(hinge.pivot.y, c.expected.y);
            EXPECT_EQ(hinge.pivot.z, c.expected.z);
            // The far end of the axis follows the same rule as the pivot; its y runs along the
            // unchanged depth.
            EXPECT_EQ(hinge.axisEnd.y, 0.007);
        }
    }
}

TEST_F(TwoRectangles, UndoAndRedoAtTheEndsOnlyRunTheListeners)
{
    int calls = 0;
    // The owner pointer is the key of the entry: setting a listener again for the same owner
    // replaces the earlier one.
    document.setListener(this, [&] { ++calls; });
    const std::size_t revision = document.revision();
    document.undo();
    document.redo();
    // One call for undo and one for redo, though neither had a step to take; the revision shows
    // that nothing else happened.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(document.revision(), revision);
}

TEST_F(TwoRectangles, UndoRedoRestoreExactSnapshots)
{
    // The states are kept as copies, since the document's own data changes with each step below.
    const ProjectData start = document.data();
    document.edit("A", [](Entity& e) { e.position = {5, 6, 7}; }, "Move");
    const ProjectData moved = document.data();
    document.transact("Group", [](std::vector<Entity>& list) { groupEntities(list, {"A", "B"}, {}); });
    const ProjectData grouped = document.data();
    document.commit("Component", [](ProjectData& project) { makeComponent(project, project.objects.back().id); });
    const ProjectData component = document.data();
    document.transact("Copy", [](std::vector<Entity>& list) {
        // The id is copied out first, because a reference into the list could dangle if
        // duplicating makes it grow.
        const QString instance = list.front().id;
        duplicateEntities(list, {instance});
    });
    const ProjectData copied = document.data();

    // Newest first, so i undos from the last state must land on entry i. Entry 0 is where the
    // document already stands, which is why the undo loop starts at 1.
    const ProjectData* states[] = {&copied, &component, &grouped, &moved, &start};
    for (std::size_t i = 1; i < std::size(states); ++i) {
        document.undo();
        EXPECT_TRUE(document.data() == *states[i]) << "undo " << i;
    }
    EXPECT_FALSE(document.canUndo());
    // The history is back at the state the fixture's reset marked as saved.
    EXPECT_FALSE(document.isModified());
    // The index is lowered in the condition, so with five states the body sees 3, 2, 1 and 0, and
    // the unsigned counter is not used after it passes zero.
    for (std::size_t i = std::size(states) - 1; i-- > 0;) {
        document.redo();
        EXPECT_TRUE(document.data() == *states[i]) << "redo " << i;
    }
    EXPECT_FALSE(document.canRedo());
    // The newest step undone and redone, twice over.
    for (int round = 0; round < 2; ++round) {
        document.undo();
        EXPECT_TRUE(document.data() == component) << "round " << round;
        document.redo();
        EXPECT_TRUE(document.data() == copied) << "round " << round;
    }
}

TEST_F(TwoRectangles, CommitAfterUndoDropsTheRedoSteps)
{
    document.edit("A", [](Entity& e) { e.name = "one"; }, "One");
    document.undo();
    EXPECT_TRUE(document.canRedo());
    // The new step takes the place of the undone one, so the history holds a single step and "One"
    // can no longer be reached.
    document.edit("A", [](Entity& e) { e.name = "two"; }, "Two");
    EXPECT_FALSE(document.canRedo());
    ASSERT_EQ(document.steps().size(), 1u);
    EXPECT_EQ(document.steps()[0].label, "Two");
    document.undo();
    document.redo();
    // Redo must replay the step recorded last, not the one it replaced.
    EXPECT_EQ(document.find("A")->name, "two");
}

TEST(Document, UndoStepLimitIsClamped)
{
    struct Case {
        QVariant stored;
        int limit;
    };
    // Stored values are held between 10 and 1000: 5 and -3 rise to 10, 5000 falls to 1000 and 250
    // stays. Text that is no number also ends at 10.
    const Case cases[] = {{5, 10}, {5000, 1000}, {250, 250}, {"many", 10}, {-3, 10}};
    for (const Case& c : cases) {
        scene_test::UndoStepsSetting setting(c.stored);
        EXPECT_EQ(undoStepLimit(), c.limit) << c.stored.toString().toStdString();
    }
    // The setting object of each pass has gone out of scope here, so this is the limit with
    // nothing stored.
    EXPECT_EQ(undoStepLimit(), 100);
}

TEST(Document, HistoryKeepsTheNewestSteps)
{
    // The stored 5 is raised to the minimum, so the limit in force is 10.
    scene_test::UndoStepsSetting setting(5);
    Document document;
    document.add(entity("A"));
    // Adding A is step 1 and ten resizes follow, 11 steps in all. The limit drops the add, so this
    // becomes the oldest state undo can reach.
    const ProjectData afterFirst = document.data();
    for (int i = 1; i <= 10; ++i)
        document.edit("A", [i](Entity& e) { e.width = 600 + i; }, "Resize");
    ASSERT_EQ(document.steps().size(), 10u);
    for (int i = 0; i < 10; ++i)
        document.undo();
    EXPECT_TRUE(document.data() == afterFirst);
    const std::size_t revision = document.revision();
    // An eleventh undo finds no step, so data and revision both stay.
    document.undo();
    EXPECT_TRUE(document.data() == afterFirst);
    EXPECT_EQ(document.revision(), revision);
}

TEST(Document, LoweredLimitTakesEffectAtTheNextCommit)
{
    Document document;
    document.add(entity("A"));
    for (int i = 1; i <= 30; ++i)
        document.edit("A", [i](Entity& e) { e.width = 600 + i; }, "Resize");
    // One add and 30 resizes, all kept under the default limit of 100.
    EXPECT_EQ(document.steps().size(), 31u);
    scene_test::UndoStepsSetting setting(12);
    document.edit("A", [](Entity& e) { e.width = 1; }, "Resize");
    // The commit makes 32 steps and then trims to the newest 12, numbers 21 to 32. The undo index
    // is counted within what is left.
    ASSERT_EQ(document.steps().size(), 12u);
    EXPECT_EQ(document.undoIndex(), 12u);
    while (document.canUndo())
        document.undo();
    // Undoing steps 32 down to 21 leaves the state after step 20. Step 1 was the add, so step 20
    // is the resize with i = 19, giving 600 + 19 = 619.
    EXPECT_EQ(document.data().objects[0].width, 619);
}

// The limit is read from the settings store at every recorded commit, so one
// written there from outside this program, by hand or by another instance,
// holds from the next commit on.
TEST(Document, ALimitWrittenOutsideTheProgramHoldsFromTheNextCommit)
{
    // QSettings is asked for the path, so the test writes the very file the program reads,
    // wherever the platform puts it.
    const QString file = QSettings(QStringLiteral("varno"), QStringLiteral("varno")).fileName();
    // The folder may not exist yet when no setting has ever been stored, and opening the file
    // would then fail.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    // The file as an editor writes it, each value of another length.
    const auto store = [&file](const char* steps) {
        QFile settings(file);
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        settings.write(QByteArray("[performance]\nundoSteps=") + steps + "\n");
    };
    // Each pass widens A by 1, a real change, so every call records exactly one step.
    const auto resizes = [](Document& document, int count) {
        for (int i = 0; i < count; ++i)
            document.edit("A", [](Entity& e) { e.width += 1; }, "Resize");
    };
    Document document;
    document.add(entity("A"));
    // The three values have 4, 2 and 3 digits, so the file size changes with each write and a
    // reader can notice it even if the timestamps are equal.
    store("1000");
    resizes(document, 30);
    EXPECT_EQ(document.steps().size(), 31u);
    store("12");
    resizes(document, 1);
    // 31 steps plus this one make 32, cut to the limit of 12 now in the file.
    EXPECT_EQ(document.steps().size(), 12u);
    store("500");
    resizes(document, 20);
    // A raised limit lets the history grow again but does not bring back dropped steps: 12 + 20 =
    // 32.
    EXPECT_EQ(document.steps().size(), 32u);
    // The key is removed so that later tests find the default limit again.
    QSettings(QStringLiteral("varno"), QStringLiteral("varno")).remove("performance/undoSteps");
}

TEST_F(TwoRectangles, SavedStateComesBackByUndo)
{
    document.edit("A", [](Entity& e) { e.name = "x"; }, "Rename");
    // The saved mark moves to the state after one step; the edit below leaves that state and a
    // single undo returns to it.
    document.markSaved();
    EXPECT_FALSE(document.isModified());
    document.edit("A", [](Entity& e) { e.name = "y"; }, "Rename");
    EXPECT_TRUE(document.isModified());
    document.undo();
    EXPECT_FALSE(document.isModified());
}

TEST_F(TwoRectangles, FailedOperationsLeaveTheDocumentAsItWas)
{
    document.edit("A", [](Entity& e) { e.name = "kept"; }, "Rename");
    document.undo(); // one redo step exists, so a commit would drop it
    // The locked object is not in the document. The erase case adds it to the list inside its own
    // transaction, where it must vanish along with the failure.
    Entity locked = entity("L");
    locked.locked = true;
    document.setListener(&locked, [] {});

    struct Case {
        const char* name;
        std::function<void()> run;
        // An empty message accepts any error text; the case must still raise something.
        std::string message;
    };
    const std::vector<Case> cases = {
        {"edit throws", [&] { document.commit("x", [](ProjectData&) { throw std::runtime_error("boom"); }); },
         "boom"},
        {"invalid entity",
         [&] { document.edit("A", [](Entity& e) { e.width = -5; }, "Bad"); }, ""},
        {"duplicate id", [&] { document.add(entity("A")); }, "Duplicate object ID"},
        {"dangling parent",
         [&] { document.edit("A", [](Entity& e) { e.parentId = "nowhere"; }, "Bad"); }, "Missing group parent"},
        {"missing object", [&] { document.edit("Z", [](Entity&) {}, "x"); }, "Select an object first"},
        {"missing component",
         [&] {
             // The list handed in is changed before the failure, so these cases also show that
             // changes made up to that point are discarded.
             document.transact("x", [](std::vector<Entity>& list) {
                 Entity g = entity("G", EntityKind::Group);
                 g.componentId = "no-such-definition";
                 list.push_back(g);
             });
         },
         "Missing component definition"},
        {"erase locked",
         [&] {
             document.transact("x", [&](std::vector<Entity>& list) {
                 list.push_back(locked);
                 eraseEntities(list, {"L"});
             });
         },
         "Selection is locked"},
        {"cyclic groups",
         [&] {
             // X names Y as its parent and Y names X, so following the parents never reaches a
             // root.
             document.transact("x", [](std::vector<Entity>& list) {
                 list.push_back(entity("X", EntityKind::Group, "Y"));
                 list.push_back(entity("Y", EntityKind::Group, "X"));
             });
         },
         "Cyclic group hierarchy"},
        {"instance inside a cycle",
         [&] {
             // A and Q sit under P, and P is made a component while the tree is still sound.
             // Giving P the parent Q then closes the loop P, Q, P around the instance.
             document.commit("x", [](ProjectData& project) {
                 project.objects.push_back(entity("P", EntityKind::Group));
                 project.objects.push_back(entity("Q", EntityKind::Group, "P"));
                 findEntity(project.objects, "A")->parentId = "P";
                 makeComponent(project, "P");
                 findEntity(project.objects, "P")->parentId = "Q";
             });
         },
         ""},
        {"invalid reset", [&] { document.reset(std::vector<Entity>{entity("A"), entity("A")}); },
         "Duplicate object ID"},
    };
    for (const Case& c : cases) {
        // Taken afresh for each case, because all cases share one document and a leak from one
        // would spoil the next.
        const DocumentState before(document);
        const std::string message = errorOf(c.run);
        EXPECT_FALSE(message.empty()) << c.name;
        if (!c.message.empty())
            EXPECT_EQ(message, c.message) << c.name;
        EXPECT_TRUE(before.matches(document)) << c.name;
        // A recorded commit drops the redo steps, so the one left by the undo above must outlast
        // every failure, including the refused reset.
        EXPECT_TRUE(document.canRedo()) << c.name;
    }
}

TEST_F(TwoRectangles, EmptyFunctionsRaiseBadFunctionCall)
{
    const DocumentState before(document);
    EXPECT_THROW(document.commit("x", {}), std::bad_function_call);
    // Setting an empty listener is accepted; the error comes when a pass tries to call it. Undo
    // does that even though there is no step to undo.
    document.setListener(this, {});
    EXPECT_THROW(document.undo(), std::bad_function_call);
    EXPECT_TRUE(before.matches(document));
}

TEST_F(TwoRectangles, LockedEntityCannotBeEdited)
{
    document.transact("Lock", [](std::vector<Entity>& list) {
        Entity group = entity("G", EntityKind::Group);
        group.locked = true;
        list.push_back(group);
        // A carries no lock of its own. It is locked through its parent, and the move under G
        // succeeds because A was still free when this transaction began.
        list[0].parentId = "G";
    });
    const DocumentState before(document);
    EXPECT_EQ(errorOf([&] { document.edit("A", [](Entity& e) { e.name = "n"; }, "x"); }),
              "Object or parent group is locked");
    EXPECT_TRUE(before.matches(document));
}

TEST_F(TwoRectangles, ListenersRunInOwnerOrderFromTheirSnapshot)
{
    // Elements of one array have rising addresses, so the owners compare in a known order, which
    // separate variables would not promise.
    const int owners[3] = {};
    std::vector<std::string> calls;
    document.setListener(&owners[0], [&] { calls.push_back("first-old"); });
    // Same owner as the line before, so "first-old" is replaced and must not show up in the calls.
    document.setListener(&owners[0], [&] {
        calls.push_back("first");
        // Replacing a later entry during the pass: the pass keeps the old one.
        document.setListener(&owners[1], [&] { calls.push_back("second-new"); });
        document.notify(); // nested: ignored
    });
    document.setListener(&owners[1], [&] { calls.push_back("second-old"); });
    document.notify();
    // The pass works from the set of listeners it began with: the replacement made by the first
    // listener is not seen yet, and the nested notify adds no calls.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second-old"}));
    calls.clear();
    document.notify();
    // The replacement is in the set when the second pass starts.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second-new"}));
}

TEST_F(TwoRectangles, ThrowingListenerStopsTheCommit)
{
    document.setListener(this, [] { throw std::runtime_error("Background drawing failed"); });
    const DocumentState before(document);
    // The edit itself is valid. The listener's exception passes out through edit, and the name,
    // revision and history are back at their earlier state, so a listener can stop a commit.
    EXPECT_EQ(errorOf([&] { document.edit("A", [](Entity& e) { e.name = "n"; }, "x"); }),
              "Background drawing failed");
    EXPECT_TRUE(before.matches(document));
    // The flag is cleared, so the next pass runs the listeners again.
    int calls = 0;
    document.setListener(this, [&] { ++calls; });
    document.notify();
    EXPECT_EQ(calls, 1);
}

TEST_F(TwoRectangles, NestedCommitFromAListenerProceeds)
{
    bool nested = false;
    document.setListener(this, [&] {
        // The flag is set before the inner edit, so a further call of this listener returns at
        // once and cannot start edit after edit.
        if (nested)
            return;
        nested = true;
        document.edit("B", [](Entity& e) { e.name = "inner"; }, "Inner");
    });
    document.edit("A", [](Entity& e) { e.name = "outer"; }, "Outer");
    EXPECT_EQ(document.find("A")->name, "outer");
    EXPECT_EQ(document.find("B")->name, "inner");
    // The inner edit is a step of its own and does not undo or swallow the outer one.
    EXPECT_EQ(document.steps().size(), 2u);
}

TEST_F(TwoRectangles, DuplicateAndEraseAreSingleSteps)
{
    const QString copy = document.duplicate("A");
    ASSERT_NE(document.find(copy), nullptr);
    EXPECT_EQ(document.find(copy)->name, document.find("A")->name + " copy");
    document.erase("B");
    EXPECT_EQ(document.find("B"), nullptr);
    // Both operations go through the history, one step each.
    EXPECT_EQ(document.steps().size(), 2u);
}

TEST(Document, ResetReplacesProjectAndHistory)
{
    Document document;
    document.add(entity("A"));
    ProjectData project;
    project.objects.push_back(entity("R"));
    // A new project brings its own id; it is noted before the reset to show that the document
    // takes over that id and does not keep its former one.
    const QString projectId = project.projectId;
    const std::size_t revision = document.revision();
    int calls = 0;
    document.setListener(&calls, [&] { ++calls; });
    document.reset(project);
    // A reset runs the listeners twice, so a listener must cope with being called more than once
    // for one replacement.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(document.data().projectId, projectId);
    // The revision counts on across a reset and does not start again at zero, so a larger number
    // still means a later state.
    EXPECT_EQ(document.revision(), revision + 1);
    EXPECT_FALSE(document.canUndo());
    EXPECT_FALSE(document.isModified());
}

} // namespace
} // namespace ruvo

namespace {

// A render light out of its ranges or not finite is refused with its message
// and the document keeps the light it had.
TEST(Document, RefusesRenderLightsOutsideTheirRanges)
{
    // NaN fails every ordered comparison, so a plain test for too small or too large would let it
    // through; hence its own cases. Static storage lets the lambdas below use both constants
    // without capturing them.
    static constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    static constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        std::function<void(ruvo::RenderLight&)> edit;
        // An empty message marks the case that must be accepted.
        const char* message;
    };
    // Each refused case breaks one rule and mostly sits just past a limit, such as 257 characters
    // where the last case holds 256, or a strength of 100.1.
    const Case cases[] = {
        {"empty name", [](ruvo::RenderLight& l) { l.name.clear(); }, "Invalid render light identity"},
        {"name of 257", [](ruvo::RenderLight& l) { l.name = QString(257, 'n'); }, "Invalid render light identity"},
        {"id of 129", [](ruvo::RenderLight& l) { l.id = QString(129, 'i'); }, "Invalid render light identity"},
        {"strip length NaN", [](ruvo::RenderLight& l) { l.linearLength = nan; }, "Invalid linear light length or type"},
        {"strip length 49", [](ruvo::RenderLight& l) { l.linearLength = 49; }, "Invalid linear light length or type"},
        {"spot strip", [](ruvo::RenderLight& l) { l.linearLength = 1200; l.spot = true; }, "Invalid linear light length or type"},
        {"x NaN", [](ruvo::RenderLight& l) { l.position.x = nan; }, "Invalid render light position"},
        {"y infinite", [](ruvo::RenderLight& l) { l.position.y = -inf; }, "Invalid render light position"},
        {"z beyond", [](ruvo::RenderLight& l) { l.position.z = 10'000'000.5; }, "Invalid render light position"},
        {"strength NaN", [](ruvo::RenderLight& l) { l.strength = nan; }, "Invalid render light parameters"},
        {"strength 100.1", [](ruvo::RenderLight& l) { l.strength = 100.1; }, "Invalid render light parameters"},
        {"temperature 1999", [](ruvo::RenderLight& l) { l.temperature = 1999; }, "Invalid render light parameters"},
        {"range 99", [](ruvo::RenderLight& l) { l.range = 99; }, "Invalid render light parameters"},
        {"radius 0.5", [](ruvo::RenderLight& l) { l.sourceRadius = 0.5; }, "Invalid render light parameters"},
        {"azimuth infinite", [](ruvo::RenderLight& l) { l.azimuth = inf; }, "Invalid render light parameters"},
        {"elevation 90.1", [](ruvo::RenderLight& l) { l.elevation = 90.1; }, "Invalid render light parameters"},
        {"inner 0.9", [](ruvo::RenderLight& l) { l.innerAngle = 0.9; }, "Invalid render light parameters"},
        {"outer 175.1", [](ruvo::RenderLight& l) { l.outerAngle = 175.1; }, "Invalid render light parameters"},
        {"inner at outer", [](ruvo::RenderLight& l) { l.innerAngle = l.outerAngle; }, "Invalid render light parameters"},
        {"outer NaN", [](ruvo::RenderLight& l) { l.outerAngle = nan; }, "Invalid render light parameters"},
        {"every bound held", [](ruvo::RenderLight& l) {
             // All values go in with one commit and sit within their limits. The inner angle must
             // stay below the outer one, so with the outer at 175 the inner is 174, and the strip
             // is not a spot since the two exclude each other.
             l.name = QString(256, 'n');
             l.position = {-10'000'000, 10'000'000, 0};
             l.strength = 0;
             l.temperature = 10'000;
             l.range = 100'000;
             l.sourceRadius = 1000;
             l.azimuth = -180;
             l.elevation = 90;
             l.innerAngle = 174;
             l.outerAngle = 175;
             l.linearLength = 20'000;
         }, ""},
    };
    for (const Case& c : cases) {
        // A new document for each case keeps one light from influencing the next.
        ruvo::Document document;
        ruvo::RenderLight light;
        light.id = QStringLiteral("lamp");
        // Apart from the id the light keeps its defaults. This commit is outside the try block, so
        // defaults that broke a rule would end the test here.
        document.commit(QStringLiteral("Add"), [&light](ruvo::ProjectData& p) { p.renderLights.push_back(light); });
        const std::size_t revision = document.revision();
        const std::size_t steps = document.undoIndex();
        QString error;
        try {
            document.commit(QStringLiteral("Edit"), [&c](ruvo::ProjectData& p) { c.edit(p.renderLights[0]); });
        } catch (const std::runtime_error& e) {
            // The text stays null when nothing is thrown, and a null QString equals the empty one
            // expected from the accepted case.
            error = QString::fromUtf8(e.what());
        }
        EXPECT_EQ(error, QString::fromLatin1(c.message)) << c.what;
        // Looks at the first character, which is the terminator for the accepted case; there the
        // light and the revision have rightly changed, so the checks are skipped.
        if (*c.message) {
            EXPECT_EQ(document.revision(), revision) << c.what;
            EXPECT_EQ(document.undoIndex(), steps) << c.what;
            ASSERT_EQ(document.data().renderLights.size(), 1u);
            // The local light was never edited, as the document works on its own copy, so it
            // serves as the picture of the state before.
            EXPECT_EQ(document.data().renderLights[0], light) << c.what;
        }
    }
}

} // namespace
