// The tools of the window around the model: workspace, project file, walkthrough, undo.
#include "mcp/schemas/tool_schemas.h"

namespace ruvo {

// The fields of six operations share one flat property set: panel_id and visible go with
// set_panel_visibility, group_id with enter_group, object_ids with set_selection. The schema
// requires just operation, so a call lacking the field its operation needs still matches it.
void addWorkspaceTool(QJsonArray& tools, const SchemaBlocks& b)
{
    const QString description = QString::fromUtf8(
        "Inspect tools and panels, set_panel_visibility, or select_or_return for the Space "
        "shortcut. Use enter_group with group_id, exit_group to step back to the parent, or "
        "set_selection with exact object_ids (an empty list clears it). These operations use the "
        "latest project_id and revision.");
    const QJsonObject properties{
        {"operation", enumSchema({"inspect", "set_panel_visibility", "select_or_return", "enter_group", "exit_group",
                                  "set_selection"})},
        {"panel_id", b.string},
        {"visible", b.boolean},
        {"group_id", b.string},
        {"object_ids", b.idList},
        {"project_id", b.string},
        {"revision", b.string},
    };
    addToolDescriptor(tools, "varno_workspace", description, properties, {"operation"}, false, false);
}

// path has a different meaning per operation: the new .ruvo file for save_as, an existing one for
// open, the .dxf target for export. A plain save uses the current file. The schema sees one
// string, so the description has to carry these rules.
void addProjectTool(QJsonArray& tools, const SchemaBlocks& b)
{
    const QString description = QString::fromUtf8(
        "Open, save and export the active varno project. inspect gives the current file, unsaved "
        "state and drawing IDs. Use save for the current RUVO file, save_as for a new absolute "
        ".ruvo path, or open for an existing absolute .ruvo path. Save unsaved work first or pass "
        "save_current to save to its current path before opening. Export accepts an absolute .dxf "
        "path with saved drawing_ids or views and optional object_ids. Explicit overwrite is "
        "required to replace an existing file. Pass project_id and revision for file operations.");
    // views takes 1 to 7 entries and its enum has seven names, so one export can ask for each view
    // once. A new view name needs the upper limit raised with it.
    const QJsonObject properties{
        {"operation", enumSchema({"inspect", "save", "save_as", "open", "export"})},
        {"project_id", b.string},
        {"revision", b.string},
        {"path", b.string},
        {"overwrite", b.boolean},
        {"save_current", b.boolean},
        {"object_ids", b.idList},
        {"drawing_ids", b.idList},
        {"hidden_lines", b.boolean},
        {"views", arraySchema(enumSchema({"plan", "front", "back", "left", "right", "iso", "section"}), 1, 7)},
        {"section_depth_mm", b.number},
    };
    // The last flag is true here and for varno_undo, but false for varno_workspace and varno_walk;
    // don't copy a call from one tool to another without checking it.
    addToolDescriptor(tools, "varno_project", description, properties, {"operation"}, false, true);
}

void addWalkTool(QJsonArray& tools, const SchemaBlocks& b)
{
    const QString description = QString::fromUtf8(
        "Control client walkthrough in the open project. Inspect returns the camera, collision "
        "settings and project reference. Start enters the 3D walkthrough from the current view. "
        "Stop returns to the prior modelling view. Move takes a direction and distance_mm and "
        "returns the actual world displacement; it follows stair treads and stops at obstructions "
        "when collision is on. Up and down require free walkthrough. Look turns right by turn_deg "
        "and up by tilt_deg (negative reverses direction). Configure sets collision, max_step_mm "
        "and field_of_view_deg, using the same settings as the walkthrough panel. Supply the "
        "latest project_id and revision for every operation except inspect. These actions do not "
        "edit model geometry. Use varno_view to see the result.");
    // distance_mm starts at 0.1, so zero and negative distances don't match: going back is
    // direction "backward", not a minus sign. The angles do carry a sign: turn_deg -90 looks left,
    // tilt_deg -30 looks down. max_step_mm is written out because it is a whole number with
    // bounds: 175 matches, 175.5 and 40 do not.
    const QJsonObject properties{
        {"operation", enumSchema({"inspect", "start", "stop", "move", "look", "configure"})},
        {"project_id", b.string},
        {"revision", b.string},
        {"direction", enumSchema({"forward", "backward", "left", "right", "up", "down"})},
        {"distance_mm", numberRangeSchema(0.1, 3000)},
        {"turn_deg", numberRangeSchema(-180, 180)},
        {"tilt_deg", numberRangeSchema(-170, 170)},
        {"collision", b.boolean},
        {"max_step_mm", QJsonObject{{"type", "integer"}, {"minimum", 50}, {"maximum", 450}}},
        {"field_of_view_deg", numberRangeSchema(15, 120)},
    };
    addToolDescriptor(tools, "varno_walk", description, properties, {"operation"}, false, false);
}

// Unlike the other tools in this group, this one has no operation property and requires project_id
// and revision, tying each undo to the exact state the caller last saw.
void addUndoTool(QJsonArray& tools, const SchemaBlocks& b)
{
    const QString description = QString::fromUtf8(
        "Undo one action in the open project. Use the exact project ID and revision from "
        "varno_scene or the last tool result.");
    // action has a single legal value and is not required, so a call with just the two references
    // is complete.
    const QJsonObject properties{
        {"project_id", b.string},
        {"revision", b.string},
        {"action", enumSchema({"undo"})},
    };
    addToolDescriptor(tools, "varno_undo", description, properties, {"project_id", "revision"}, false, true);
}

} // namespace ruvo
