// What varno_draw, varno_edit and varno_undo share: the revision the agent
// names, the idle view a change needs, and the undo tool.
#include "tests/mcp/desktop_fixture.h"
#include "tests/support/error_text.h"
#include "viewport/widget/viewport_preview_state.h"

#include <gtest/gtest.h>

#include <QJsonArray>

using mcp_test::Desktop;
using varno_test::errorOf;

namespace {

// Every stale request below must get this one text from all three tools, so the agent is told to
// read the scene again whatever was wrong with the revision it named.
constexpr const char* stale = "The open project or revision changed. Read varno_scene again before changing the model.";

Desktop oneBox()
{
    return Desktop({mcp_test::box("Cabinet", {0, 0, 0})});
}

// The operation and ids are inserted after the extras, so they win over the same keys in extra.
// The current() call then supplies the project and revision that the tools insist on.
QJsonObject hide(const Desktop& desktop, QJsonObject extra = {})
{
    extra.insert("operation", "hide");
    extra.insert("object_ids", QJsonArray{desktop.id(0)});
    return desktop.current(extra);
}

} // namespace

TEST(McpModelTools, RefuseAStaleOrMissingRevisionBeforeAnythingElse)
{
    Desktop desktop = oneBox();
    const QString projectId = desktop.document.data().projectId;
    const QString revision = QString::number(desktop.document.revision());
    // In the first case the number is right but is sent as a JSON number; only the decimal string
    // counts. The others leave out the project or the revision, name a revision one ahead, or name
    // another project.
    const QJsonObject stales[] = {
        {{"project_id", projectId}, {"revision", static_cast<double>(desktop.document.revision())}},
        {{"revision", revision}},
        {{"project_id", projectId}},
        {{"project_id", projectId}, {"revision", QString::number(desktop.document.revision() + 1)}},
        {{"project_id", "another"}, {"revision", revision}},
    };
    for (const char* tool : {"varno_draw", "varno_edit", "varno_undo"})
        for (QJsonObject arguments : stales) {
            // All three tools get the same hide arguments, even varno_draw and varno_undo, which
            // have no use for them. The stale message must still come first, ahead of any
            // complaint about the arguments.
            arguments.insert("operation", "hide");
            arguments.insert("object_ids", QJsonArray{desktop.id(0)});
            EXPECT_EQ(errorOf([&] { desktop.call(tool, arguments); }), stale) << tool;
        }
    EXPECT_TRUE(desktop.entity(desktop.id(0)).visible);
    EXPECT_EQ(desktop.document.revision(), revision.toULongLong());
}

TEST(McpModelTools, UndoStepsBackOneChangeAndRaisesTheRevision)
{
    Desktop desktop = oneBox();
    // The box that the project opens with is not an undo step.
    EXPECT_EQ(errorOf([&] { desktop.call("varno_undo", desktop.current()); }), "There is no action to undo.");
    const QJsonObject hidden = desktop.call("varno_edit", hide(desktop));
    EXPECT_FALSE(desktop.entity(desktop.id(0)).visible);
    EXPECT_EQ(desktop.document.steps().back().label, "MCP · hide");
    // This refusal must leave the hide step in place, because the undo below still needs it.
    EXPECT_EQ(errorOf([&] { desktop.call("varno_undo", desktop.current({{"action", "redo"}})); }),
              "Choose a valid Undo action.");

    const int refreshes = desktop.refreshes;
    const QJsonObject undone = desktop.call("varno_undo", desktop.current({{"action", "undo"}}));
    EXPECT_TRUE(desktop.entity(desktop.id(0)).visible);
    EXPECT_EQ(desktop.refreshes, refreshes + 1);
    EXPECT_EQ(undone.value("revision"), QJsonValue(QString::number(desktop.document.revision())));
    // Undo takes the model back but the revision forward, so a revision named before the undo
    // stays stale. The strings are compared as numbers, since "10" sorts before "9" as text.
    EXPECT_GT(undone.value("revision").toString().toULongLong(), hidden.value("revision").toString().toULongLong());
    EXPECT_EQ(undone.keys(), (QStringList{"object_count", "project_id", "revision", "units"}));
    EXPECT_EQ(errorOf([&] { desktop.call("varno_undo", desktop.current()); }), "There is no action to undo.");
}

TEST(McpModelTools, AChangeWaitsForTheViewToBeIdleWhileADryRunDoesNot)
{
    Desktop desktop = oneBox();
    // Both kinds of activity are cleared first, so each round tests one alone: 0 is a drag with a
    // valid preview, 1 a drawing whose first point is set.
    const auto busy = [&](int which) {
        desktop.viewport.transaction = ruvo::GeometryTransaction();
        desktop.viewport.previewState->firstPoint.reset();
        if (which == 0) {
            desktop.viewport.transaction.active = true;
            desktop.viewport.transaction.previewValid = true;
        } else {
            desktop.viewport.previewState->firstPoint = ruvo::Vec3{1, 2, 3};
        }
    };
    for (int which : {0, 1}) {
        busy(which);
        // Nothing has been committed, so varno_undo would otherwise answer that there is no action
        // to undo. Getting the busy message shows that the view is checked before the undo steps.
        for (const char* tool : {"varno_edit", "varno_undo"})
            EXPECT_EQ(errorOf([&] { desktop.call(tool, hide(desktop)); }), "Finish the active drawing or drag in varno first.");
        const QJsonObject dry = desktop.call("varno_edit", hide(desktop, {{"dry_run", true}}));
        EXPECT_EQ(dry.value("dry_run"), QJsonValue(true));
    }
    EXPECT_TRUE(desktop.entity(desktop.id(0)).visible);
    EXPECT_EQ(desktop.document.undoIndex(), 0u);
}

TEST(McpModelTools, AnOperationGoesToTheObjectEditWhateverElseIsThere)
{
    Desktop desktop = oneBox();
    // These arguments mix a surface edit with an object edit. The presence of "operation" decides,
    // so "edits" is refused as a parameter the object edit doesn't know.
    const QJsonArray targets{QJsonObject{{"object_id", desktop.id(0)}}};
    EXPECT_EQ(errorOf([&] { desktop.call("varno_edit", hide(desktop, {{"targets", targets}, {"edits", QJsonArray{}}})); }),
              "Unexpected surface parameter: edits");
    // Even a number as the operation takes the object route, and it is refused before the empty id
    // list is looked at.
    EXPECT_EQ(errorOf([&] { desktop.call("varno_edit", desktop.current({{"operation", 7}, {"object_ids", QJsonArray{}}})); }),
              "Choose delete, hide, unhide, group, ungroup, regroup, scale or mirror.");
}
