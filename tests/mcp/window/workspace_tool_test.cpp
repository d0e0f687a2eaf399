// varno_workspace: the tool, the panels, Space, the edit group and the
// selection of the window, as an agent reads and sets them.
#include "tests/mcp/desktop_fixture.h"
#include "tests/mcp/window/window_support.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_tool_state.h"

#include <QAction>
#include <QDockWidget>
#include <QSettings>
#include <QTest>

using mcp_test::box;
using mcp_test::group;

namespace {

// Reads and sets the window's working state through varno_workspace and compares the replies with
// the real docks, viewport and settings. A shared scene supplies a visible group, a hidden group
// with another group inside it, and a loose object, so the tests can tell apart the reasons for
// refusing a group. Inspecting and showing panels work without naming the project, while
// selection, edit group and tool changes go through current(). Later steps rely on the state left
// by earlier ones, such as the group entered or the tool suspended.
class WorkspaceTool : public mcp_test::WindowToolTest {
protected:
    ruvo::MainWindow& room()
    {
        const ruvo::Entity cabinets = group("Cabinets");
        ruvo::Entity hidden = group("Hidden");
        hidden.visible = false;
        // Inner's own visible flag is left alone; it is hidden only through its parent. That
        // separates a check of the whole parent chain from one that looks at the group alone.
        const ruvo::Entity inner = group("Inner", hidden.id);
        // The tests address objects by their position in this list, so the order here and in the
        // append below must stay as it is.
        ids = {cabinets.id, hidden.id, inner.id};
        const ruvo::Entity cabinet = box("Cabinet", {0, 0, 0}, 100, cabinets.id);
        const ruvo::Entity chair = box("Chair", {500, 0, 0});
        ids += {cabinet.id, chair.id};
        return shownWith({cabinets, hidden, inner, cabinet, chair});
    }

    QJsonObject workspace(const QJsonObject& arguments) { return call("varno_workspace", arguments); }

    // Searches each category and returns the first match. An unknown ID gives an empty object,
    // whose fields compare unequal to true and false alike, so a missing panel cannot pass for a
    // hidden one.
    static QJsonObject panel(const QJsonObject& inspected, const QString& id)
    {
        for (const QJsonValue& category : inspected.value("categories").toArray())
            for (const QJsonValue& each : category.toObject().value("panels").toArray())
                if (each.toObject().value("panel_id") == QJsonValue(id))
                    return each.toObject();
        return {};
    }

    QList<QString> ids; // cabinets, hidden, inner, cabinet, chair
};

} // namespace

TEST_F(WorkspaceTool, InspectListsThePanelsByCategoryAndShowsOrHidesThem)
{
    ruvo::MainWindow& main = room();
    // The revision given here need not match, since inspect is answered without a project ID.
    const QJsonObject inspected = workspace({{"operation", "inspect"}, {"revision", 3}});
    EXPECT_EQ(inspected.value("project_id"), QJsonValue(main.document.data().projectId));
    EXPECT_EQ(inspected.value("active_tool"), QJsonValue("Select"));
    EXPECT_EQ(inspected.value("preview_active"), QJsonValue(false));
    // The field appears only while a tool is suspended; the Space test below sees it present.
    EXPECT_FALSE(inspected.contains("return_tool"));
    QStringList categories;
    for (const QJsonValue& each : inspected.value("categories").toArray())
        categories.append(each.toObject().value("category").toString());
    for (const char* never : {"common", "furniture", "file", "all"})
        EXPECT_FALSE(categories.contains(never)) << never;
    EXPECT_TRUE(categories.contains("edit"));
    EXPECT_EQ(panel(inspected, "outlinerDock").value("visible"), QJsonValue(true));

    auto* outliner = main.findChild<QDockWidget*>("outlinerDock");
    ASSERT_NE(outliner, nullptr);
    // Panel visibility belongs to the window and not to the document, so no project or revision is
    // sent.
    const QJsonObject hidden =
        workspace({{"operation", "set_panel_visibility"}, {"panel_id", "outlinerDock"}, {"visible", false}});
    EXPECT_TRUE(outliner->isHidden());
    // Compares the whole object, so an extra or renamed field in the reply fails here too.
    EXPECT_EQ(panel(hidden, "outlinerDock"),
              (QJsonObject{{"panel_id", "outlinerDock"}, {"title", outliner->windowTitle()}, {"visible", false},
                           {"available", true}}));
    // The layout is already in the settings when the call returns; it is not left until the window
    // closes.
    EXPECT_EQ(QSettings().value("workspace").toByteArray(), main.saveState(0));

    // A named dock the map does not know sits under "settings".
    auto* extra = new QDockWidget("Extra", &main);
    extra->setObjectName("extraDock");
    main.addDockWidget(Qt::RightDockWidgetArea, extra);
    extra->show();
    const QJsonObject again = workspace({{"operation", "inspect"}});
    for (const QJsonValue& category : again.value("categories").toArray())
        if (category.toObject().value("category") == QJsonValue("settings"))
            EXPECT_FALSE(panel(QJsonObject{{"categories", QJsonArray{category}}}, "extraDock").isEmpty());

    // A dock whose toggle action is disabled counts as unavailable, even though it is on screen.
    // The refused call must leave it showing, which the last check of this test confirms.
    extra->toggleViewAction()->setEnabled(false);
    // The string "true" is refused in the same words as an unknown panel: visible has to be a JSON
    // boolean.
    const struct {
        QJsonObject arguments;
        const char* error;
    } refusals[] = {
        {{{"operation", "set_panel_visibility"}, {"panel_id", "outlinerDock"}, {"visible", "true"}},
         "Use a panel_id from varno_workspace inspect and a boolean visible."},
        {{{"operation", "set_panel_visibility"}, {"panel_id", "noSuchDock"}, {"visible", true}},
         "Use a panel_id from varno_workspace inspect and a boolean visible."},
        {{{"operation", "set_panel_visibility"}, {"panel_id", "extraDock"}, {"visible", false}},
         "This panel is unavailable in the current workspace."},
        {{{"operation", "rearrange"}}, "Unknown workspace operation."},
    };
    for (const auto& each : refusals)
        EXPECT_EQ(errorOf("varno_workspace", each.arguments), each.error);
    EXPECT_FALSE(extra->isHidden());
}

TEST_F(WorkspaceTool, SetsTheSelectionAndEntersAndLeavesGroups)
{
    ruvo::MainWindow& main = room();
    // Kept for the last check. Selection and edit group are not part of the model, so the revision
    // must be the same at the end.
    const std::size_t revision = main.document.revision();
    EXPECT_EQ(errorOf("varno_workspace", {{"operation", "set_selection"}, {"object_ids", QJsonArray{}}}),
              "The open project or revision changed. Read varno_scene again.");

    showDrawingTab();
    // The chair comes before the cabinets here, and the reply must keep that order instead of
    // sorting by scene position.
    const QJsonObject selected = workspace(current({{"operation", "set_selection"}, {"object_ids", QJsonArray{ids[4], ids[0]}}}));
    EXPECT_EQ(selected.value("object_ids"), (QJsonArray{ids[4], ids[0]}));
    EXPECT_EQ(selected.value("edit_context"), QJsonValue(""));
    EXPECT_TRUE(viewportTabShown());
    // An empty list is a valid request that clears the selection, not a missing argument.
    EXPECT_EQ(workspace(current({{"operation", "set_selection"}, {"object_ids", QJsonArray{}}})).value("object_ids"),
              QJsonArray{});
    EXPECT_TRUE(main.viewport->selection.items.empty());

    // In turn: a box that is no group, a hidden group, a group hidden through its parent and an ID
    // that does not exist. One message covers the four.
    for (const QString& refused : {ids[4], ids[1], ids[2], QString("missing")})
        EXPECT_EQ(errorOf("varno_workspace", current({{"operation", "enter_group"}, {"group_id", refused}})),
                  "Choose an existing visible group or component ID.");
    // Selects the chair first, so that the empty object_ids below proves that entering a group
    // clears the selection.
    main.viewport->selectObjects({ids[4]});
    const QJsonObject entered = workspace(current({{"operation", "enter_group"}, {"group_id", ids[0]}}));
    EXPECT_EQ(entered.value("edit_context"), QJsonValue(ids[0]));
    EXPECT_EQ(entered.value("object_ids"), QJsonArray{});
    // The mismatch must not leave the group: the next call names the right one.
    EXPECT_EQ(errorOf("varno_workspace", current({{"operation", "exit_group"}, {"group_id", ids[2]}})),
              "The active edit group differs from the supplied group_id.");
    EXPECT_EQ(workspace(current({{"operation", "exit_group"}, {"group_id", ids[0]}})).value("edit_context"), QJsonValue(""));
    // With no group open, exit_group still succeeds and reports an empty context.
    EXPECT_EQ(workspace(current({{"operation", "exit_group"}})).value("edit_context"), QJsonValue(""));

    // Never while the view is busy; none of this changes the model.
    main.viewport->previewState->firstPoint = ruvo::Vec3{};
    EXPECT_EQ(errorOf("varno_workspace", current({{"operation", "enter_group"}, {"group_id", ids[0]}})),
              "Finish the active drawing or drag in varno before changing the selection or edit group.");
    main.viewport->previewState->firstPoint.reset();
    EXPECT_EQ(main.document.revision(), revision);
}

TEST_F(WorkspaceTool, SpaceSuspendsTheDrawingToolAndStartsItAgain)
{
    ruvo::MainWindow& main = room();
    main.activateTool(2); // Rectangle
    // The key press is sent to the window, which passes it on to the widget with focus. Without
    // keyboard focus in the viewport, the checks below would say nothing about Space.
    ASSERT_TRUE(focus(main, *main.viewport));
    QTest::keyClick(main.windowHandle(), Qt::Key_Space);
    EXPECT_EQ(main.viewport->toolState->tool, 0);
    const QJsonObject inspected = workspace({{"operation", "inspect"}});
    EXPECT_EQ(inspected.value("active_tool"), QJsonValue("Select"));
    // The suspended tool is reported by its action's command ID, not by the number 2 used inside
    // the viewport.
    EXPECT_EQ(inspected.value("return_tool"), QJsonValue(main.toolActions.at(2)->property("commandId").toString()));

    QTest::keyClick(main.windowHandle(), Qt::Key_Space);
    EXPECT_EQ(main.viewport->toolState->tool, 2);
    // The agent's Space does the same, once it names the open project.
    EXPECT_EQ(errorOf("varno_workspace", {{"operation", "select_or_return"}}),
              "The open project or revision changed. Read varno_scene again.");
    // The same operation goes both ways: with a drawing tool active it selects, and called again
    // it brings that tool back.
    EXPECT_EQ(workspace(current({{"operation", "select_or_return"}})).value("active_tool"), QJsonValue("Select"));
    EXPECT_EQ(workspace(current({{"operation", "select_or_return"}})).value("active_tool"),
              QJsonValue(main.toolActions.at(2)->property("commandId").toString()));
}
