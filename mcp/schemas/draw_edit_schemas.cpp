// The tools that add and change geometry from a plan or a list of edits.
#include "mcp/schemas/draw_plan_schema.h"
#include "mcp/schemas/edit_delta_schema.h"
#include "mcp/schemas/tool_schemas.h"

namespace ruvo {

// Builds the descriptor for creating geometry: the shared project properties plus one plan, with
// project_id, revision and plan required. The plan's structure comes from drawPlanSchema, while
// the description tells the caller which command suits which shape.
void addDrawTool(QJsonArray& tools, const SchemaBlocks& b)
{
    const QString description = QString::fromUtf8(
        "Create editable CAD geometry in the open project. Use a plan with name, assumptions and "
        "commands. For a 3D sphere use tool sphere, at [x,y,z] for the centre and radius in mm "
        "(half the requested diameter). Circle uses at and radius for a flat face, or height for "
        "a cylinder. A box uses at and size. Use path for a 3D polyline, profile for a closed XY "
        "face or extrusion, and subtract_box for a rectangular through-cut. Use dry_run for exact "
        "measurements without adding geometry. Get project_id and revision from varno_scene.");
    // A copy, so adding the plan does not leak into the blocks that other tools share.
    QJsonObject properties = b.projectBase;
    properties.insert("plan", drawPlanSchema());
    addToolDescriptor(tools, "varno_draw", description, properties, {"project_id", "revision", "plan"}, false,
                      false);
}

// Offers two forms in one flat schema: operation with object_ids for whole objects, or targets
// with edits for CAD changes. Fields of one form cannot be demanded of the other, so only
// project_id and revision are required and the description explains the rest.
void addEditTool(QJsonArray& tools, const SchemaBlocks& b)
{
    const QString description = QString::fromUtf8(
        "Read project_id and revision from varno_scene. For whole objects or groups, supply "
        "operation and object_ids. delete removes the specified object or group with its "
        "contents. hide and unhide change object visibility. group creates a group, optionally "
        "named, under parent_id or the shared parent of the objects. If their parents differ, the "
        "default is the top level. ungroup removes one group level and keeps its children. "
        "regroup moves the given IDs into an existing parent_id (or use an empty string for top "
        "level). Scale uses three positive scale_factors and optional local_axes with one object "
        "or group. Mirror reflects across a world plane normal to axis x, y or z. Both accept "
        "pivot_mm and otherwise use the center of the selection bounds. Grouping keeps world "
        "position and orientation. For CAD edits instead supply targets and edits, using 1-based "
        "target positions for move, copy, rotate, paint, push_pull and cut_hole. Both forms "
        "support dry_run and applied edits are undoable.");
    QJsonObject properties = b.projectBase;
    // Leaving out face lets a target name a whole object. An edit refers to a target by its
    // position in this array, so target 2 is the second element.
    const QJsonObject target = objectSchema({{"object_id", b.string}, {"face", b.integer}}, {"object_id"});
    properties.insert("targets", arraySchema(target, 1, 24));
    properties.insert("edits", editDeltaSchema());
    properties.insert("operation",
                      enumSchema({"delete", "hide", "unhide", "group", "ungroup", "regroup", "scale", "mirror"}));
    properties.insert("object_ids", arraySchema(b.string, 1, 24));
    // Missing and empty differ: for group, a missing parent means the objects' shared parent, an
    // empty string the top level. That regroup needs it is said in words, because a required entry
    // would bind every operation.
    properties.insert("parent_id", described(b.string, "Destination group ID, or an empty string for the top level. "
                                                       "Required for regroup and optional for group."));
    properties.insert("name", described(b.string, "Optional name for a new group."));
    // Three factors fit the shape of a point, one per axis; [2, 1, 1] stretches along x alone.
    properties.insert("scale_factors", b.point);
    properties.insert("axis", enumSchema({"x", "y", "z"}));
    properties.insert("pivot_mm", b.point);
    properties.insert("local_axes", b.boolean);
    addToolDescriptor(tools, "varno_edit", description, properties, {"project_id", "revision"}, false, true);
}

} // namespace ruvo
