// varno_edit's whole-object operations: their checks, dry runs, commits and
// reports, and the guards against a project that changes meanwhile.
#include "model/document/cad_task.h"
#include "model/document/components.h"
#include "tests/mcp/desktop_fixture.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QThreadPool>
#include <QTimer>

#include <future>

using mcp_test::box;
using mcp_test::Desktop;
using mcp_test::group;
using varno_test::errorOf;

namespace {

// A kitchen group of two cabinets, a loose chair and a lamp.
std::vector<ruvo::Entity> room()
{
    // The group is made first because the cabinets need its id as their parent. The order of the
    // returned list matters: Room names the objects by their index in it, from 0 for the kitchen
    // to 4 for the lamp.
    ruvo::Entity kitchen = group("Kitchen");
    return {kitchen, box("Base", {0, 0, 0}, 100, kitchen.id), box("Tall", {200, 0, 0}, 100, kitchen.id),
            box("Chair", {1000, 0, 0}), box("Lamp", {2000, 0, 0})};
}

QJsonArray ids(std::initializer_list<QString> list)
{
    QJsonArray array;
    for (const QString& each : list)
        array.append(each);
    return array;
}

// The ids are read once, when the project opens, so kitchen(), base() and the rest keep naming the
// same objects after edits add, remove or regroup some. Desktop is built before listed, so id()
// can already be used there.
struct Room : Desktop {
    Room() : Desktop(room()), listed{id(0), id(1), id(2), id(3), id(4)} {}
    QList<QString> listed; // the ids as opened
    QString kitchen() const { return listed[0]; }
    QString base() const { return listed[1]; }
    QString tall() const { return listed[2]; }
    QString chair() const { return listed[3]; }
    QString lamp() const { return listed[4]; }

    // Each call asks current() again, so edits in a row name the revision that the previous one
    // left behind. A test can therefore chain edits without tracking revisions itself.
    QJsonObject edit(const QString& operation, const QJsonArray& objectIds, QJsonObject extra = {})
    {
        extra.insert("operation", operation);
        extra.insert("object_ids", objectIds);
        return call("varno_edit", current(extra));
    }
};

// A point of a reply, within the bounds' tolerance of `expected`.
void expectPoint(const QJsonValue& point, const ruvo::Vec3& expected)
{
    // A value that isn't an array turns into an empty one, so a missing point fails the size check
    // instead of passing for the origin. The ASSERT leaves only this helper; the calling test goes
    // on.
    const QJsonArray xyz = point.toArray();
    ASSERT_EQ(xyz.size(), 3);
    EXPECT_NEAR(xyz.at(0).toDouble(), expected.x, 1e-6);
    EXPECT_NEAR(xyz.at(1).toDouble(), expected.y, 1e-6);
    EXPECT_NEAR(xyz.at(2).toDouble(), expected.z, 1e-6);
}

} // namespace

TEST(McpObjectEdit, ChecksTheArgumentsInOrderBeforeChangingAnything)
{
    Room desktop;
    const QJsonArray one = ids({desktop.chair()});
    // Several rows break two rules to fix which is reported. Scale with an axis also lacks its
    // factors, and mirror with factors lacks its axis, yet the misplaced parameter is named first.
    // An empty parent_id still counts as supplied: delete refuses it, while regroup needs it to
    // mean the top level. Operation and axis names are case-sensitive, as "Delete" and "X" show.
    const struct {
        QJsonObject arguments;
        const char* error;
    } cases[] = {
        {{{"operation", "hide"}, {"object_ids", one}, {"colour", "red"}}, "Unexpected surface parameter: colour"},
        {{{"operation", "Delete"}, {"object_ids", one}}, "Choose delete, hide, unhide, group, ungroup, regroup, scale or mirror."},
        {{{"operation", "regroup"}, {"object_ids", one}, {"parent_id", ""}, {"name", "x"}},
         "A name can be supplied when creating a group."},
        {{{"operation", "delete"}, {"object_ids", one}, {"parent_id", ""}}, "parent_id is used with group and regroup."},
        {{{"operation", "regroup"}, {"object_ids", one}}, "Supply parent_id for regroup. Use an empty string for the top level."},
        {{{"operation", "hide"}, {"object_ids", one}, {"pivot_mm", QJsonArray{0, 0, 0}}},
         "Scale factors and local axes are parameters of scale. Axis belongs to mirror. Pivot is optional for both."},
        {{{"operation", "scale"}, {"object_ids", one}, {"axis", "x"}},
         "Scale factors and local axes are parameters of scale. Axis belongs to mirror. Pivot is optional for both."},
        {{{"operation", "mirror"}, {"object_ids", one}, {"scale_factors", QJsonArray{1, 1, 1}}},
         "Scale factors and local axes are parameters of scale. Axis belongs to mirror. Pivot is optional for both."},
        {{{"operation", "mirror"}, {"object_ids", one}, {"local_axes", true}},
         "Scale factors and local axes are parameters of scale. Axis belongs to mirror. Pivot is optional for both."},
        {{{"operation", "hide"}, {"object_ids", QJsonArray{}}}, "Supply between one and 24 explicit object IDs."},
        {{{"operation", "hide"}, {"object_ids", desktop.chair()}}, "Supply between one and 24 explicit object IDs."},
        {{{"operation", "hide"}, {"object_ids", QJsonArray{desktop.chair(), desktop.chair()}}},
         "Object IDs must be distinct nonempty strings."},
        {{{"operation", "hide"}, {"object_ids", QJsonArray{""}}}, "Object IDs must be distinct nonempty strings."},
        {{{"operation", "hide"}, {"object_ids", QJsonArray{3}}}, "Object IDs must be distinct nonempty strings."},
        {{{"operation", "mirror"}, {"object_ids", one}}, "Choose a mirror axis: x, y or z."},
        {{{"operation", "mirror"}, {"object_ids", one}, {"axis", "X"}}, "Unknown choice for axis"},
        {{{"operation", "scale"}, {"object_ids", one}}, "Expected world XYZ coordinates for scale_factors"},
        {{{"operation", "scale"}, {"object_ids", one}, {"scale_factors", QJsonArray{1, 1, 1}}, {"local_axes", 1}},
         "Use true or false for boolean parameters."},
        {{{"operation", "hide"}, {"object_ids", QJsonArray{"gone"}}}, "An object ID no longer exists. Read varno_scene again."},
        {{{"operation", "scale"}, {"object_ids", QJsonArray{"gone"}}, {"scale_factors", QJsonArray{2, 2, 2}}},
         "An object ID no longer exists. Read varno_scene again."},
    };
    // The 25 ids are distinct but name no object, so only a count check that runs before the
    // lookup gives the expected message.
    QJsonArray twentyFive;
    for (int i = 0; i < 25; ++i)
        twentyFive.append(QStringLiteral("id%1").arg(i));
    EXPECT_EQ(errorOf([&] { desktop.edit("hide", twentyFive); }), "Supply between one and 24 explicit object IDs.");
    for (const auto& each : cases) {
        EXPECT_EQ(errorOf([&] { desktop.call("varno_edit", desktop.current(each.arguments)); }), each.error)
            << QJsonDocument(each.arguments).toJson().toStdString();
    }
    // Not one of the refused calls may have left an undo step.
    EXPECT_EQ(desktop.document.undoIndex(), 0u);
}

TEST(McpObjectEdit, ADryRunReportsWhatACommitDoes)
{
    Room desktop;
    const std::size_t revision = desktop.document.revision();
    // Deleting the kitchen takes its two cabinets along, and the chair makes four. Of the five
    // objects only the lamp would be left.
    const QJsonObject dry = desktop.edit("delete", ids({desktop.kitchen(), desktop.chair()}), {{"dry_run", true}});
    EXPECT_EQ(dry.value("operation"), QJsonValue("delete"));
    EXPECT_EQ(dry.value("dry_run"), QJsonValue(true));
    EXPECT_EQ(dry.value("removed_count"), QJsonValue(4));
    EXPECT_EQ(dry.value("resulting_object_count"), QJsonValue(1));
    // In a dry run object_count still tells what the document holds, 5, while
    // resulting_object_count tells what a commit would leave, 1.
    EXPECT_EQ(dry.value("object_count"), QJsonValue(5));
    EXPECT_EQ(desktop.objects().size(), 5u);
    EXPECT_EQ(desktop.document.revision(), revision);
    EXPECT_EQ(desktop.document.undoIndex(), 0u);

    const QJsonObject done = desktop.edit("delete", ids({desktop.kitchen(), desktop.chair()}));
    // The whole replies are compared, so a commit must report just what its dry run did, apart
    // from the three keys replaced here. A key that only one of the two replies has would fail the
    // test.
    QJsonObject expected = dry;
    expected.insert("dry_run", false);
    expected.insert("object_count", 1);
    expected.insert("revision", QString::number(desktop.document.revision()));
    EXPECT_EQ(done, expected);
    EXPECT_EQ(desktop.objects().size(), 1u);
    EXPECT_EQ(desktop.document.undoIndex(), 1u);
    EXPECT_EQ(desktop.document.steps().back().label, "MCP · delete");
}

TEST(McpObjectEdit, GroupsInTheSharedParentWithATidiedName)
{
    Room desktop;
    // Both cabinets lie in the kitchen, so the new group would go there too. A dry run creates no
    // group and so has no group_id to give.
    const QJsonObject dry = desktop.edit("group", ids({desktop.base(), desktop.tall()}), {{"dry_run", true}});
    EXPECT_EQ(dry.value("parent_id"), QJsonValue(desktop.kitchen()));
    EXPECT_FALSE(dry.contains("group_id"));

    // Runs of spaces shrink to one and the ends are trimmed, a name of 120 letters is cut to 96,
    // and a name of spaces alone falls back to "Group".
    const struct {
        QString given;
        QString stored;
    } names[] = {{"  Base   and  tall ", "Base and tall"}, {QString(120, 'n'), QString(96, 'n')}, {"    ", "Group"}};
    for (const auto& each : names) {
        const QJsonObject done = desktop.edit("group", ids({desktop.base(), desktop.tall()}), {{"name", each.given}});
        const QString groupId = done.value("group_id").toString();
        ASSERT_TRUE(desktop.document.find(groupId));
        EXPECT_EQ(desktop.entity(groupId).name, each.stored);
        EXPECT_EQ(desktop.entity(groupId).parentId, desktop.kitchen());
        EXPECT_EQ(desktop.entity(desktop.base()).parentId, groupId);
        EXPECT_EQ(desktop.document.steps().back().label, "MCP · group");
        // Undoing puts the cabinets straight back into the kitchen, so the next name starts from
        // the same tree. It also leaves no step behind, which is why the count at the end of the
        // test is 1.
        desktop.call("varno_undo", desktop.current());
    }
    // Objects of different parents are grouped at the top level.
    const QJsonObject mixed = desktop.edit("group", ids({desktop.base(), desktop.chair()}));
    // The cabinet's parent is the kitchen and the chair has none, so there is no shared parent to
    // put the group in.
    EXPECT_EQ(mixed.value("parent_id"), QJsonValue(""));
    EXPECT_EQ(desktop.entity(mixed.value("group_id").toString()).parentId, "");
    EXPECT_EQ(desktop.document.undoIndex(), 1u);
}

TEST(McpObjectEdit, RegroupMovesRootsAndRefusesComponentDestinations)
{
    Room desktop;
    // An empty parent_id stands for the top level, so this takes the cabinet out of the kitchen.
    // The component made below then has only the tall cabinet as a member.
    const QJsonObject moved = desktop.edit("regroup", ids({desktop.base()}), {{"parent_id", ""}});
    EXPECT_EQ(moved.value("parent_id"), QJsonValue(""));
    EXPECT_EQ(desktop.entity(desktop.base()).parentId, "");

    // The component is made in a copy of the project, which reset() then puts into the document.
    // The object ids stay the same, so the names from Room still work.
    ruvo::ProjectData project = desktop.document.data();
    ruvo::makeComponent(project, desktop.kitchen());
    desktop.document.reset(project);
    EXPECT_EQ(errorOf([&] { desktop.edit("regroup", ids({desktop.chair()}), {{"parent_id", desktop.kitchen()}}); }),
              "Use an ordinary destination group. Edits inside linked components affect their instances.");
    // A member of a component can't be edited by its own id, not even to hide it. Scale refuses
    // the same member with a message of its own, about size and handedness.
    EXPECT_EQ(errorOf([&] { desktop.edit("hide", ids({desktop.tall()})); }),
              "Target the linked component instance as a whole or explode it before editing its members by ID.");
    EXPECT_EQ(errorOf([&] { desktop.edit("scale", ids({desktop.tall()}), {{"scale_factors", QJsonArray{2, 2, 2}}}); }),
              "Select the whole linked component before changing its size or handedness.");
    // The instance itself is listed as a whole.
    EXPECT_EQ(desktop.edit("hide", ids({desktop.kitchen()})).value("object_ids"), ids({desktop.kitchen()}));
}

TEST(McpObjectEdit, HideAndUnhideWorkOnLockedObjectsAndReportVisibility)
{
    Room desktop;
    // The lock stops a delete but not a hide. The chair is locked here so that the hide below
    // covers a locked object together with a group and its child.
    desktop.document.edit(desktop.chair(), [](ruvo::Entity& entity) { entity.locked = true; }, "Lock");
    EXPECT_EQ(errorOf([&] { desktop.edit("delete", ids({desktop.chair()})); }), "The object or parent group is locked.");
    // The base cabinet lies inside the kitchen, which is listed too, so object_ids names only the
    // two outermost objects. The objects list still reports on all three that were asked for.
    const QJsonObject hidden = desktop.edit("hide", ids({desktop.kitchen(), desktop.base(), desktop.chair()}));
    EXPECT_EQ(hidden.value("object_ids"), ids({desktop.kitchen(), desktop.chair()}));
    const QJsonArray objects = hidden.value("objects").toArray();
    ASSERT_EQ(objects.size(), 3);
    // The cabinet's own flag stays true; it is out of sight only because its parent is hidden.
    // That is why the reply gives visible and effective_visible separately, with a reason.
    EXPECT_EQ(objects.at(1).toObject(), (QJsonObject{{"object_id", desktop.base()}, {"visible", true},
                                                     {"effective_visible", false},
                                                     {"visibility_reason", "父群組隱藏 / Parent hidden"}}));
    EXPECT_EQ(objects.at(2).toObject().value("visibility_reason"), QJsonValue("物件自身隱藏 / Hidden"));
    // One hide call leaves one batch, and it holds the outermost objects only, not the cabinet
    // that went with its group.
    EXPECT_EQ(desktop.document.data().visibility.hiddenBatches.back(), (QStringList{desktop.kitchen(), desktop.chair()}));

    // Unlike hide, unhide reports both ids although one object holds the other. With the kitchen
    // shown again the cabinet is in view too.
    const QJsonObject shown = desktop.edit("unhide", ids({desktop.kitchen(), desktop.base()}));
    EXPECT_EQ(shown.value("object_ids"), ids({desktop.kitchen(), desktop.base()}));
    EXPECT_EQ(shown.value("objects").toArray().at(1).toObject().value("visibility_reason"), QJsonValue("可見 / Visible"));
}

TEST(McpObjectEdit, UngroupReportsTheFreedChildren)
{
    Room desktop;
    EXPECT_EQ(errorOf([&] { desktop.edit("ungroup", ids({desktop.chair()})); }), "Ungroup requires group IDs.");
    // The base cabinet is no group, yet it causes no refusal here: it lies inside the listed
    // kitchen, so only the kitchen is worked on. The chair above stands alone and is refused.
    const QJsonObject done = desktop.edit("ungroup", ids({desktop.kitchen(), desktop.base()}));
    EXPECT_EQ(done.value("object_ids"), ids({desktop.kitchen()}));
    // Both cabinets are freed, although only one of them was named in the call. The one object
    // removed is the group itself, and its children move up to the top level.
    EXPECT_EQ(done.value("child_ids"), ids({desktop.base(), desktop.tall()}));
    EXPECT_EQ(done.value("removed_count"), QJsonValue(1));
    EXPECT_EQ(desktop.entity(desktop.base()).parentId, "");
}

TEST(McpObjectEdit, DeletingForgetsTheIdsOfHiddenBatchesAndTheIsolation)
{
    Room desktop;
    ruvo::ProjectData project = desktop.document.data();
    // Deleting the chair and the tall cabinet empties the first batch, which must vanish, and
    // leaves the lamp alone in the second. The chair is also the only isolated object, so
    // isolation must end rather than stay active with nothing to show.
    project.visibility.hiddenBatches = {{desktop.chair()}, {desktop.lamp(), desktop.tall()}};
    project.visibility.isolated = {desktop.chair()};
    project.visibility.isolateActive = true;
    desktop.document.reset(project);
    desktop.edit("delete", ids({desktop.chair(), desktop.tall()}));
    const ruvo::VisibilitySettings& visibility = desktop.document.data().visibility;
    EXPECT_EQ(visibility.hiddenBatches, (std::vector<QStringList>{{desktop.lamp()}}));
    EXPECT_TRUE(visibility.isolated.isEmpty());
    EXPECT_FALSE(visibility.isolateActive);

    // The copy is taken afresh because the delete has changed the document; putting the old one
    // back would bring the deleted objects back. This time the lamp remains isolated after the
    // delete, so isolation stays on.
    project = desktop.document.data();
    project.visibility.isolated = {desktop.lamp(), desktop.base()};
    project.visibility.isolateActive = true;
    desktop.document.reset(project);
    desktop.edit("delete", ids({desktop.base()}));
    EXPECT_EQ(desktop.document.data().visibility.isolated, QStringList{desktop.lamp()});
    EXPECT_TRUE(desktop.document.data().visibility.isolateActive);
}

TEST(McpObjectEdit, ScaleAndMirrorWorkAboutTheCentreOfTheBounds)
{
    Room desktop;
    // The chair fills x 1000 to 1100 and y and z 0 to 100, so without a pivot it scales about
    // (1050, 50, 50). Doubling moves each side from 50 to 100 away from that point, which gives a
    // minimum of 1050 - 100 = 950 in x and 50 - 100 = -50 in y and z.
    const QJsonObject scaled = desktop.edit("scale", ids({desktop.chair()}), {{"scale_factors", QJsonArray{2, 2, 2}}});
    expectPoint(scaled.value("pivot_mm"), {1050, 50, 50});
    expectPoint(scaled.value("bounds_before").toObject().value("size_mm"), {100, 100, 100});
    expectPoint(scaled.value("bounds_after").toObject().value("size_mm"), {200, 200, 200});
    expectPoint(scaled.value("bounds_after").toObject().value("min_mm"), {950, -50, -50});
    EXPECT_EQ(desktop.document.steps().back().label, "MCP · scale");
    // A committed edit refreshes the desktop once, however many parts the work has.
    EXPECT_EQ(desktop.refreshes, 1);

    // The cabinets fill x 0 to 100 and 200 to 300, so the mirror plane is at x = 150 and they
    // trade places within the same bounds. The comparison is exact, without the tolerance of
    // expectPoint. The cabinet listed beside its group is not mirrored a second time.
    const QJsonObject mirrored = desktop.edit("mirror", ids({desktop.kitchen(), desktop.base()}), {{"axis", "x"}});
    EXPECT_EQ(mirrored.value("object_ids"), ids({desktop.kitchen()}));
    EXPECT_EQ(mirrored.value("bounds_after"), mirrored.value("bounds_before"));
    EXPECT_EQ(desktop.document.steps().back().label, "MCP · mirror");

    const std::size_t steps = desktop.document.undoIndex();
    // With the pivot on the lamp's lower corner, x grows from 2000 to 2000 + 3 × 100 = 2300 and y
    // and z stay at 100. About the centre it would reach only 2050 + 150 = 2200, so the result
    // shows that the given pivot is used.
    const QJsonObject dry = desktop.edit("scale", ids({desktop.lamp()}), {{"scale_factors", QJsonArray{3, 1, 1}},
                                                                         {"pivot_mm", QJsonArray{2000, 0, 0}},
                                                                         {"dry_run", true}});
    expectPoint(dry.value("bounds_after").toObject().value("max_mm"), {2300, 100, 100});
    EXPECT_EQ(desktop.document.undoIndex(), steps);

    // A factor of 0 would flatten the object and lies below the least allowed, 0.001. Local axes
    // need a single root, and the lamp and chair are two.
    const struct {
        QJsonObject extra;
        QJsonArray objectIds;
        const char* error;
    } refusals[] = {
        {{{"scale_factors", QJsonArray{0, 1, 1}}}, ids({desktop.lamp()}), "Scale must be 0.001–1000"},
        {{{"scale_factors", QJsonArray{2, 2, 2}}, {"local_axes", true}}, ids({desktop.lamp(), desktop.chair()}),
         "Use local axes with one object or group."},
    };
    for (const auto& each : refusals)
        EXPECT_EQ(errorOf([&] { desktop.edit("scale", each.objectIds, each.extra); }), each.error);
    // One object and the group that holds it are one root.
    desktop.edit("scale", ids({desktop.kitchen(), desktop.tall()}), {{"scale_factors", QJsonArray{1, 1, 2}}, {"local_axes", true}});
    // Hiding the lamp leaves the scale below with no visible geometry to work on.
    desktop.edit("hide", ids({desktop.lamp()}));
    EXPECT_EQ(errorOf([&] { desktop.edit("scale", ids({desktop.lamp()}), {{"scale_factors", QJsonArray{2, 2, 2}}}); }),
              "Select visible geometry");
}

TEST(McpObjectEdit, AnEditWhileTheTransformRunsDiscardsItsResult)
{
    Room desktop;
    // The CAD worker runs one job at a time: hold it until the project has
    // changed, so the transform starts only after the change.
    std::promise<void> release;
    // The job given to the pool must be copyable, and a plain future can only be moved, so the
    // lambda holds a shared one.
    std::shared_future<void> released = release.get_future().share();
    ruvo::cadWorkerPool()->start([released] { released.wait(); });
    // The timer fires only once an event loop runs, which happens while the edit below waits for
    // its transform. The rename so lands after the edit has accepted its revision. It must also
    // come before set_value(), or the transform could start on an unchanged project.
    QTimer::singleShot(0, [&] {
        desktop.document.edit(desktop.lamp(), [](ruvo::Entity& entity) { entity.name = "Moved meanwhile"; }, "Rename");
        release.set_value();
    });
    // The timer hasn't fired yet, so this count doesn't include the rename. The one step more at
    // the end is the rename alone, and the chair keeps its width of 100.
    const std::size_t steps = desktop.document.undoIndex();
    EXPECT_EQ(errorOf([&] { desktop.edit("scale", ids({desktop.chair()}), {{"scale_factors", QJsonArray{2, 2, 2}}}); }),
              "The project or edit context changed. Read varno_scene again.");
    EXPECT_EQ(desktop.document.undoIndex(), steps + 1);
    EXPECT_EQ(desktop.entity(desktop.chair()).width, 100.0);
}
