// varno_workspace: what an agent sees and changes of the window's working
// state (the active tool, the panels, Space, the edit group and the
// selection) without editing the model.
#include "app/settings/tool_palette.h"
#include "app/shell/main_window.h"

#include "mcp/tools/tool_arguments.h"
#include "mcp/tools/tool_replies.h"
#include "mcp/tools/viewport_activity.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_tool_state.h"

#include <QAction>
#include <QJsonArray>
#include <QSettings>

namespace ruvo {

namespace {

// Handles two families of request with different replies. Selection and edit group changes need a
// matching revision and an idle view, and return the resulting edit context and selected IDs.
// Inspect, panel visibility and select_or_return end in a full workspace report, built after the
// change so that it shows the new state. The panel IDs in that report are the widgets' object
// names, and a visibility request finds its panel by the same names, so renaming a panel widget
// changes what agents must send.
constexpr const char* staleRevision = "The open project or revision changed. Read varno_scene again.";

// The selection is read back from the view, so the reply shows what was really selected and not
// the IDs that were sent.
QJsonObject selectionResult(const Document& document, const Viewport& viewport)
{
    const QJsonObject summary = mcpProjectSummary(document);
    return {{"project_id", summary.value("project_id")},
            {"revision", summary.value("revision")},
            {"edit_context", viewport.selection.editContext},
            {"object_ids", QJsonArray::fromStringList(viewport.selection.selectedIds())}};
}

} // namespace

QJsonObject MainWindow::mcpWorkspace(const QJsonObject& arguments)
{
    const QString operation = arguments.value("operation").toString();
    if (operation == "enter_group" || operation == "exit_group" || operation == "set_selection") {
        requireTrue(mcpRevisionMatches(document, arguments), staleRevision);
        const ViewportActivity activity = viewportActivity(*viewport);
        // These operations would pull the selection from under a running tool or a queued job, so
        // any such activity refuses them.
        requireTrue(!activity.preview && !activity.drawing && !activity.temporaryTool && !activity.queuedJobs,
                    "Finish the active drawing or drag in varno before changing the selection or edit group.");
        if (operation == "set_selection") {
            viewport->selectObjects(readObjectIds(arguments.value("object_ids"), document.data().objects, 0));
        } else if (operation == "exit_group") {
            // The group_id is optional when leaving a group. If it is given it must name the
            // active group, which stops an agent from leaving a different one than it believes it
            // is in.
            requireTrue(!arguments.contains("group_id")
                            || arguments.value("group_id") == QJsonValue(viewport->selection.editContext),
                        "The active edit group differs from the supplied group_id.");
            viewport->exitGroup();
        } else {
            const QString groupId = arguments.value("group_id").toString();
            const Entity* group = document.find(groupId);
            // The pointer is tested first, so an unknown ID is refused before its kind is read. A
            // group hidden through a parent also fails.
            requireTrue(group && group->kind == EntityKind::Group
                            && isEffectivelyVisible(document.data().objects, groupId),
                        "Choose an existing visible group or component ID.");
            // Walk mode is ended before the group is entered, so that editing does not begin in
            // the middle of a walkthrough.
            viewport->setWalkMode(false);
            viewport->enterGroup(groupId);
        }
        bringViewportForward();
        return selectionResult(document, *viewport);
    }

    const QList<WorkspacePanel> panels = workspacePanels(settingsHost);
    if (operation == "set_panel_visibility") {
        const QString panelId = arguments.value("panel_id").toString();
        const auto panel = std::find_if(panels.begin(), panels.end(),
                                        [&](const WorkspacePanel& each) { return each.widget->objectName() == panelId; });
        // The end iterator must be ruled out before panel is dereferenced below. A visible value
        // that is not a boolean is refused, since toBool would silently read it as false.
        requireTrue(panel != panels.end() && arguments.value("visible").isBool(),
                    "Use a panel_id from varno_workspace inspect and a boolean visible.");
        requireTrue(panel->toggleAction->isEnabled(), "This panel is unavailable in the current workspace.");
        panel->widget->setVisible(arguments.value("visible").toBool());
        // The layout is stored at once, so the change outlasts the session. The 0 is the state
        // version, and restoreState must be given the same number to accept the data.
        QSettings().setValue(QStringLiteral("workspace"), saveState(0));
    } else if (operation == "select_or_return") {
        requireTrue(mcpRevisionMatches(document, arguments), staleRevision);
        selectOrReturn();
    } else {
        requireTrue(operation == "inspect", "Unknown workspace operation.");
    }

    QJsonArray categories;
    for (const auto& [id, title] : toolCategories(settingsHost)) {
        // Panels are grouped under the category order of toolCategories, and a category without
        // panels is left out. Visibility is taken from isHidden, so a panel that was not
        // explicitly hidden still counts as visible while the window itself is not shown.
        QJsonArray listed;
        for (const WorkspacePanel& panel : panels)
            if (panel.category == id)
                listed.append(QJsonObject{{"panel_id", panel.widget->objectName()},
                                          {"title", panel.widget->windowTitle()},
                                          {"visible", !panel.widget->isHidden()},
                                          {"available", panel.toggleAction->isEnabled()}});
        if (!listed.isEmpty())
            categories.append(QJsonObject{{"category", id}, {"title", title}, {"panels", listed}});
    }
    QJsonObject reply{{"project_id", document.data().projectId},
                      {"revision", mcpProjectSummary(document).value("revision")},
                      {"active_tool", toolCommandId(settingsHost, viewport->toolState->tool)},
                      {"preview_active", viewportActivity(*viewport).preview},
                      {"categories", categories}};
    // An interrupted tool takes precedence over the last repeatable one. If there is neither, the
    // reply has no return_tool key.
    std::optional<int> returnTool;
    if (viewport->toolState->interruptedTool)
        returnTool = viewport->toolState->interruptedTool->tool;
    else
        returnTool = viewport->repeatableTool();
    if (returnTool)
        reply.insert("return_tool", toolCommandId(settingsHost, *returnTool));
    return reply;
}

} // namespace ruvo
