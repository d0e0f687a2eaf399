// The published tool list: what every agent sees of the eleven tools.
#include "mcp/schemas/draw_plan_schema.h"
#include "mcp/schemas/edit_delta_schema.h"
#include "mcp/schemas/schema_builders.h"
#include "mcp/schemas/tool_list.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringList>

#include <functional>
#include <map>

namespace {

// Searches the published list by name and gives an empty object for an unknown one, so a renamed
// tool shows up as failed expectations and not as a crash.
QJsonObject tool(const char* name)
{
    for (const QJsonValue& each : ruvo::mcpToolList())
        if (each.toObject().value("name") == QLatin1String(name))
            return each.toObject();
    return {};
}

// Looks up one top-level argument in a tool's input schema. Each step turns a missing value into
// an empty object, so the chain needs no checks in between.
QJsonObject property(const char* toolName, const char* key)
{
    return tool(toolName).value("inputSchema").toObject().value("properties").toObject().value(key).toObject();
}

// Keeps the order of the array. A value that is no array gives an empty list, so a missing
// "required" and an empty one look the same here; tests that care about the difference must check
// the value itself.
QStringList strings(const QJsonValue& array)
{
    QStringList out;
    for (const QJsonValue& each : array.toArray())
        out.append(each.toString());
    return out;
}

// Calls `visit` for every schema below `schema` (itself included), with the
// keyword path that led there.
void walkSchemas(const QJsonObject& schema, const QString& path,
                 const std::function<void(const QJsonObject&, const QString&)>& visit)
{
    // The parent is visited before its children, and a visitor that returns early ends only its
    // own call. The walk still goes on into the schemas below.
    visit(schema, path);
    // Builds paths such as "varno_draw/plan/commands[]|12/radius": a slash for a property,
    // brackets for array items and a bar with the index for an anyOf variant. Failure messages
    // show this path.
    const QJsonObject properties = schema.value("properties").toObject();
    for (auto it = properties.begin(); it != properties.end(); ++it)
        walkSchemas(it.value().toObject(), path + "/" + it.key(), visit);
    // Checked first because an absent "items" would otherwise be walked as an empty schema, which
    // would be counted and fail the type check.
    if (schema.contains("items"))
        walkSchemas(schema.value("items").toObject(), path + "[]", visit);
    const QJsonArray variants = schema.value("anyOf").toArray();
    for (qsizetype i = 0; i < variants.size(); ++i)
        walkSchemas(variants.at(i).toObject(), path + "|" + QString::number(i), visit);
}

} // namespace

// Compares each descriptor with the table row at the same position, so moving, adding or removing
// a tool means changing the table in the same way.
TEST(McpToolList, ElevenToolsInOrderWithTheirHintsAndRequiredArguments)
{
    struct Expected {
        const char* name;
        bool readOnly;
        bool destructive;
        QStringList required;
    };
    const Expected table[] = {
        {"varno_scene", true, false, {}},
        {"varno_measure", true, false, {}},
        {"varno_view", false, false, {}},
        {"varno_draw", false, false, {"project_id", "revision", "plan"}},
        {"varno_edit", false, true, {"project_id", "revision"}},
        {"varno_surface", false, false, {"operation"}},
        {"varno_workspace", false, false, {"operation"}},
        {"varno_project", false, true, {"operation"}},
        {"varno_walk", false, false, {"operation"}},
        {"varno_mesh", false, true, {"operation"}},
        {"varno_undo", false, true, {"project_id", "revision"}},
    };
    const QJsonArray list = ruvo::mcpToolList();
    // Must stop the test on a mismatch, because the loop uses the list position as an index into
    // the table and a longer list would read past its end.
    ASSERT_EQ(list.size(), 11);
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonObject descriptor = list.at(i).toObject();
        const Expected& expected = table[i];
        SCOPED_TRACE(expected.name);
        // QJsonObject returns its keys sorted, so the expected names are alphabetical whatever
        // order the descriptor was built in. The comparison also fails on any additional key.
        EXPECT_EQ(QStringList(descriptor.keys()), (QStringList{"annotations", "description", "inputSchema", "name"}));
        EXPECT_EQ(descriptor.value("name").toString(), QLatin1String(expected.name));
        EXPECT_EQ(descriptor.value("annotations").toObject(),
                  (QJsonObject{{"readOnlyHint", expected.readOnly}, {"destructiveHint", expected.destructive},
                               {"openWorldHint", false}}));
        const QJsonObject input = descriptor.value("inputSchema").toObject();
        EXPECT_EQ(QStringList(input.keys()), (QStringList{"additionalProperties", "properties", "required", "type"}));
        // "required" is sent even when empty.
        ASSERT_TRUE(input.value("required").isArray());
        // The order of required names matters here, as they sit in a JSON array, not in an object.
        EXPECT_EQ(strings(input.value("required")), expected.required);
        // A required name without a matching property could never be satisfied, since
        // additionalProperties is false and rejects undeclared keys.
        for (const QString& name : expected.required)
            EXPECT_TRUE(input.value("properties").toObject().contains(name)) << name.toStdString();
        EXPECT_FALSE(descriptor.value("description").toString().isEmpty());
    }
    EXPECT_EQ(list, ruvo::mcpToolList()) << "the list is constant data";
    // Measures the list as compact UTF-8 JSON. The lower bound catches descriptions or schemas
    // that have dropped out, the upper one growth in what has to be sent to an agent.
    const qsizetype bytes = QJsonDocument(list).toJson(QJsonDocument::Compact).size();
    EXPECT_GT(bytes, 50000);
    EXPECT_LT(bytes, 62000);
}

// Every nested schema closes its object, has a type agents understand and
// uses only the keywords of the list's conventions, the rare ones exactly once.
TEST(McpToolList, EverySchemaFollowsTheListConventions)
{
    const QSet<QString> types{"string", "integer", "number", "boolean", "array", "object"};
    const QSet<QString> keywords{"type", "properties", "required", "additionalProperties", "items", "minItems",
                                 "maxItems", "enum", "minimum", "maximum", "description", "anyOf", "pattern",
                                 "exclusiveMinimum", "exclusiveMaximum", "default"};
    // Declared outside the loop so the counts add up over all tools. A rare keyword used in two
    // different tools therefore gives 2 and fails the comparison at the end.
    std::map<QString, int> rare;
    int schemas = 0;
    for (const QJsonValue& each : ruvo::mcpToolList()) {
        const QJsonObject descriptor = each.toObject();
        walkSchemas(descriptor.value("inputSchema").toObject(), descriptor.value("name").toString(),
                    [&](const QJsonObject& schema, const QString& path) {
                        // Counted before the early return below, so anyOf nodes are part of the
                        // total as well as their variants.
                        ++schemas;
                        SCOPED_TRACE(path.toStdString());
                        for (const QString& key : schema.keys()) {
                            EXPECT_TRUE(keywords.contains(key)) << key.toStdString();
                            // The prefix test covers exclusiveMinimum and exclusiveMaximum
                            // together; each still gets its own counter, which starts at zero on
                            // first use.
                            if (key == "pattern" || key.startsWith("exclusive") || key == "default")
                                ++rare[key];
                        }
                        // A choice node holds nothing but its variants, so the type checks below
                        // do not apply to it. The walk visits each variant separately, where they
                        // do.
                        if (schema.contains("anyOf")) {
                            EXPECT_EQ(schema.keys(), QStringList{"anyOf"});
                            return;
                        }
                        EXPECT_TRUE(types.contains(schema.value("type").toString()));
                        // Applies to nested objects as well as to the top-level input schema, so a
                        // misspelt key is rejected at whatever depth it stands.
                        if (schema.value("type") == QLatin1String("object"))
                            EXPECT_EQ(schema.value("additionalProperties"), QJsonValue(false));
                        if (schema.contains("enum"))
                            for (const QJsonValue& word : schema.value("enum").toArray())
                                EXPECT_TRUE(word.isString());
                        for (const QString& name : strings(schema.value("required")))
                            EXPECT_TRUE(schema.value("properties").toObject().contains(name)) << name.toStdString();
                    });
    }
    // Shows that the walk really descended. If it stopped at the top level it would see only
    // eleven schemas, and the checks inside would pass almost unused.
    EXPECT_GT(schemas, 700);
    EXPECT_EQ(rare, (std::map<QString, int>{{"default", 1}, {"exclusiveMaximum", 1}, {"exclusiveMinimum", 1},
                                            {"pattern", 1}}));
}

// The same building blocks appear under several tools. Comparing them with one expected value
// makes a change to a single use show up as a difference.
TEST(McpToolList, SharedBlocksKeepTheirBounds)
{
    // Three numbers exactly, since minItems and maxItems agree. The comparison covers the whole
    // object, so adding even a description to one of these properties fails it.
    const QJsonObject point{{"type", "array"}, {"items", QJsonObject{{"type", "number"}}}, {"minItems", 3},
                            {"maxItems", 3}};
    // Has no minItems, so an empty id list is valid wherever this block is used.
    const QJsonObject idList{{"type", "array"}, {"items", QJsonObject{{"type", "string"}}}, {"maxItems", 24}};
    EXPECT_EQ(property("varno_measure", "center_mm"), point);
    EXPECT_EQ(property("varno_edit", "pivot_mm"), point);
    EXPECT_EQ(property("varno_measure", "object_ids"), idList);
    EXPECT_EQ(property("varno_project", "drawing_ids"), idList);
    // The edit tool's own ID list needs at least one.
    EXPECT_EQ(property("varno_edit", "object_ids").value("minItems"), QJsonValue(1));
    // Compared as an ordered list in four places, so the view names must keep the same sequence in
    // each tool, whether a single view or an array of views is asked for.
    const QStringList views{"front", "back", "left", "right", "top", "bottom", "iso"};
    EXPECT_EQ(strings(property("varno_view", "view").value("enum")), views);
    EXPECT_EQ(strings(property("varno_view", "views").value("items").toObject().value("enum")), views);
    EXPECT_EQ(strings(property("varno_surface", "preview_view").value("enum")), views);
    EXPECT_EQ(strings(property("varno_mesh", "preview_view").value("enum")), views);
    // Only checks that these properties exist with a type; their exact definitions are left open
    // here.
    for (const char* name : {"varno_draw", "varno_edit", "varno_surface", "varno_mesh"})
        for (const char* key : {"project_id", "revision", "dry_run"})
            EXPECT_TRUE(property(name, key).contains("type")) << name << " " << key;
    EXPECT_EQ(property("varno_view", "crop_px").value("maxItems"), QJsonValue(4));
    EXPECT_EQ(property("varno_view", "pixel").value("items").toObject().value("type"), QJsonValue("integer"));
    EXPECT_EQ(property("varno_measure", "rays").value("maxItems"), QJsonValue(128));
    EXPECT_EQ(strings(property("varno_measure", "sections").value("items").toObject().value("required")),
              (QStringList{"origin_mm", "normal", "u_axis"}));
}

// The expected objects use minimum and maximum, so both ends are valid values: turn_deg accepts
// -180 and 180 themselves. Equality also rules out a description or default on these properties.
TEST(McpToolList, WalkRangesAreInclusiveBoundedNumbers)
{
    struct Range {
        const char* key;
        // Differs between rows: max_step_mm takes whole numbers only, the others take fractions as
        // well.
        const char* type;
        double minimum;
        double maximum;
    };
    for (const Range& range : {Range{"distance_mm", "number", 0.1, 3000}, Range{"turn_deg", "number", -180, 180},
                               Range{"tilt_deg", "number", -170, 170}, Range{"max_step_mm", "integer", 50, 450},
                               Range{"field_of_view_deg", "number", 15, 120}})
        EXPECT_EQ(property("varno_walk", range.key),
                  (QJsonObject{{"type", range.type}, {"minimum", range.minimum}, {"maximum", range.maximum}}))
            << range.key;
    EXPECT_EQ(strings(property("varno_undo", "action").value("enum")), QStringList{"undo"});
    EXPECT_EQ(property("varno_project", "views").value("maxItems"), QJsonValue(7));
}

// Fixes the sizes of the descriptions, operation lists and parameter sets. Adding an operation or
// rewording a description means updating the matching number here.
TEST(McpToolList, SurfaceAndMeshToolsCarryTheirWholeVocabulary)
{
    const QString surface = tool("varno_surface").value("description").toString();
    const QString mesh = tool("varno_mesh").value("description").toString();
    // QString::size counts UTF-16 units, not bytes, so a dash like the one in "8–128" adds one to
    // the length although it takes three bytes in UTF-8.
    EXPECT_EQ(surface.size(), 2588);
    EXPECT_TRUE(surface.startsWith("Use exact CAD tools. Coordinates are world XYZ in mm. Draw line"));
    EXPECT_TRUE(surface.endsWith("Use dry_run for measurements without changing the project."));
    EXPECT_EQ(mesh.size(), 10248);
    EXPECT_TRUE(mesh.contains("zero-based triangle indices. Ellipsoid takes radii"));
    EXPECT_TRUE(mesh.contains("segments (8–128, divisible by 4)"));
    EXPECT_TRUE(mesh.endsWith("Use varno_edit for whole-object paint, move, rotate or copy."));

    const QStringList surfaceOperations = strings(property("varno_surface", "operation").value("enum"));
    EXPECT_EQ(surfaceOperations.size(), 39);
    // First and last names, together with the count, anchor the list without repeating all of it.
    // A swap in the middle would not show.
    EXPECT_EQ(surfaceOperations.first(), "line");
    EXPECT_EQ(surfaceOperations.last(), "refine_nurbs");
    const QStringList meshOperations = strings(property("varno_mesh", "operation").value("enum"));
    EXPECT_EQ(meshOperations.size(), 52);
    EXPECT_TRUE(meshOperations.contains("remove_bone"));
    EXPECT_EQ(meshOperations.last(), "bake_pose");

    const QJsonObject surfaceParameters = property("varno_surface", "parameters").value("properties").toObject();
    EXPECT_EQ(surfaceParameters.size(), 45);
    // A curve given flat or nested has the same definitions; only the nested one requires points.
    const QJsonObject curve = surfaceParameters.value("curve").toObject();
    // The parameters hold these six keys both at their own level and inside "curve". Each pair
    // must stay equal, so change the definition for both places at once.
    for (const char* key : {"points", "mode", "closed", "degree", "weights", "knots"})
        EXPECT_EQ(curve.value("properties").toObject().value(key), surfaceParameters.value(key)) << key;
    EXPECT_EQ(strings(curve.value("required")), QStringList{"points"});
    EXPECT_EQ(surfaceParameters.value("knots").toObject().value("maxItems"), QJsonValue(211));
    // Both ends are excluded: 0.5 is valid, 0 and 1 are not. This property accounts for the single
    // exclusiveMinimum and exclusiveMaximum that the convention test allows.
    EXPECT_EQ(surfaceParameters.value("knot_fraction").toObject(),
              (QJsonObject{{"type", "number"}, {"exclusiveMinimum", 0}, {"exclusiveMaximum", 1}}));
    // The key is absent here, not an empty array. That differs from a tool's input schema, where
    // "required" must be present even with nothing in it.
    EXPECT_FALSE(surfaceParameters.value("precise_cut").toObject().contains("required"));
    EXPECT_EQ(strings(surfaceParameters.value("cut_plane").toObject().value("required")),
              (QStringList{"origin", "normal"}));
    EXPECT_EQ(property("varno_surface", "targets").value("maxItems"), QJsonValue(64));
    EXPECT_FALSE(property("varno_surface", "targets").contains("minItems"));

    const QJsonObject meshParameters = property("varno_mesh", "parameters").value("properties").toObject();
    EXPECT_EQ(meshParameters.size(), 116);
    // The two regions share one definition, so a field added to one has to be added to the other.
    EXPECT_EQ(meshParameters.value("region"), meshParameters.value("protect_region"));
    EXPECT_FALSE(meshParameters.value("region").toObject().contains("required"));
    const QJsonObject guard = meshParameters.value("protect_vertices").toObject();
    // Indices mean something only for one particular mesh topology, so topology_id must come along
    // with them.
    EXPECT_EQ(strings(guard.value("required")), (QStringList{"topology_id", "indices"}));
    EXPECT_EQ(guard.value("properties").toObject().value("indices").toObject().value("maxItems"), QJsonValue(24000));
    const QJsonObject sample = meshParameters.value("fit_samples").toObject().value("items").toObject();
    EXPECT_EQ(strings(sample.value("required")), (QStringList{"triangle", "barycentric", "direction", "offset_mm"}));
    // The weight is left out of the required keys above, and its default of 1 is the only
    // "default" the convention test allows in the whole list.
    EXPECT_EQ(sample.value("properties").toObject().value("weight").toObject(),
              (QJsonObject{{"type", "number"}, {"minimum", 0.0001}, {"maximum", 10000}, {"default", 1}}));
    EXPECT_EQ(meshParameters.value("quad_vertices").toObject().value("items").toObject().value("maxItems"),
              QJsonValue(4));
    EXPECT_FALSE(meshParameters.value("updates").toObject().contains("maxItems"));
}

// Checks the plan on its own and as part of varno_draw, then goes through the command variants by
// position.
TEST(McpDrawPlan, ThirteenCommandVariantsWithTheirRequiredKeys)
{
    const QJsonObject plan = ruvo::drawPlanSchema();
    EXPECT_EQ(plan, property("varno_draw", "plan"));
    EXPECT_EQ(strings(plan.value("required")), (QStringList{"name", "assumptions", "commands"}));
    const QJsonObject commands = plan.value("properties").toObject().value("commands").toObject();
    // An empty command list is valid by the schema, but the key itself is still required by the
    // plan.
    EXPECT_EQ(commands.value("minItems"), QJsonValue(0));
    EXPECT_EQ(commands.value("maxItems"), QJsonValue(32));
    const QJsonArray variants = commands.value("items").toObject().value("anyOf").toArray();
    struct Variant {
        const char* tool;
        QStringList required;
        // Tells whether the variant has a size property at all. The ones without it are described
        // by points or a radius.
        bool sized;
    };
    // The keys shared by the commands with a box-like extent. subtract_box appends its own to the
    // end, and the order is compared too.
    const QStringList placed{"tool", "name", "at", "size"};
    // subtract_box appears twice because one required list cannot express a choice: the first form
    // asks for an anchor, the second for cutAt. Both carry the same tool name, so the name alone
    // does not identify a variant.
    const Variant table[] = {
        {"box", placed, true},
        {"panel", placed, true},
        {"cylinder", placed, true},
        {"cabinet", placed, true},
        {"niche_cabinet", placed, true},
        {"pedestal_table", placed, true},
        {"room_shell", placed, true},
        {"subtract_box", placed + QStringList{"cutSize", "anchor"}, true},
        {"subtract_box", placed + QStringList{"cutSize", "cutAt"}, true},
        {"path", {"tool", "name", "at", "points"}, false},
        {"profile", {"tool", "name", "at", "points"}, false},
        {"circle", {"tool", "name", "at", "radius"}, false},
        {"sphere", {"tool", "name", "at", "radius"}, false},
    };
    // Guards the indexing of table below, and the fixed positions 0, 3 and 12 used after the loop.
    ASSERT_EQ(variants.size(), 13);
    for (qsizetype i = 0; i < variants.size(); ++i) {
        const QJsonObject variant = variants.at(i).toObject();
        const QJsonObject properties = variant.value("properties").toObject();
        SCOPED_TRACE(i);
        // The tool name is an enum of one word, which ties a command to its variant.
        EXPECT_EQ(strings(properties.value("tool").toObject().value("enum")), QStringList{table[i].tool});
        EXPECT_EQ(strings(variant.value("required")), table[i].required);
        EXPECT_EQ(properties.contains("size"), table[i].sized);
        EXPECT_EQ(strings(properties.value("finish").toObject().value("enum")),
                  (QStringList{"white", "oak", "walnut", "charcoal", "glass", "stone", "paint"}));
        EXPECT_EQ(properties.value("colour").toObject(), (QJsonObject{{"type", "string"}}));
    }
    // Position 12 is the last table row, the sphere. It has its own description for "at", while
    // the box at position 0 has none, so the sphere's wording must not leak into the other
    // commands.
    const QJsonObject sphere = variants.at(12).toObject().value("properties").toObject();
    EXPECT_EQ(sphere.value("radius").toObject(),
              (QJsonObject{{"type", "number"}, {"description", "Sphere radius in millimetres."}, {"minimum", 0.1},
                           {"maximum", 10000}}));
    EXPECT_EQ(sphere.value("at").toObject().value("description"),
              QJsonValue("Centre of the 3D sphere in world millimetres."));
    EXPECT_FALSE(variants.at(0).toObject().value("properties").toObject().value("at").toObject().contains("description"));
    // Position 3 is the cabinet. Its frame takes the same finishes as above except glass.
    EXPECT_EQ(strings(variants.at(3).toObject().value("properties").toObject().value("frameFinish").toObject().value("enum")),
              (QStringList{"white", "oak", "walnut", "charcoal", "stone", "paint"}));

    const QJsonObject layout = plan.value("properties").toObject().value("layout").toObject();
    EXPECT_EQ(strings(layout.value("required")), (QStringList{"name", "at", "width", "depth", "wallHeight"}));
    // Up to 20 runs, with no lower bound, so a layout may give an empty list.
    const QJsonObject runs = layout.value("properties").toObject().value("runs").toObject();
    EXPECT_EQ(runs.value("maxItems"), QJsonValue(20));
    EXPECT_FALSE(runs.contains("minItems"));
    EXPECT_EQ(strings(runs.value("items").toObject().value("required")),
              (QStringList{"name", "axis", "at", "length", "thickness"}));
}

// The edit steps follow the same pattern as the draw commands: one variant per tool name, matched
// by position, with the schema also checked where varno_edit uses it.
TEST(McpDrawPlan, EditStepsNameTheirTargetByPosition)
{
    const QJsonObject edits = ruvo::editDeltaSchema();
    EXPECT_EQ(edits, property("varno_edit", "edits"));
    EXPECT_EQ(edits.value("maxItems"), QJsonValue(24));
    EXPECT_FALSE(edits.contains("minItems"));
    const QJsonArray variants = edits.value("items").toObject().value("anyOf").toArray();
    const std::pair<const char*, QStringList> table[] = {
        {"move", {"tool", "target", "delta"}},
        {"copy", {"tool", "target", "delta"}},
        {"rotate", {"tool", "target", "axis", "degrees"}},
        {"paint", {"tool", "target"}},
        {"push_pull", {"tool", "target", "distance"}},
        {"cut_hole", {"tool", "target", "diameter"}},
    };
    ASSERT_EQ(variants.size(), 6);
    for (qsizetype i = 0; i < variants.size(); ++i) {
        const QJsonObject properties = variants.at(i).toObject().value("properties").toObject();
        EXPECT_EQ(strings(properties.value("tool").toObject().value("enum")), QStringList{table[i].first});
        EXPECT_EQ(strings(variants.at(i).toObject().value("required")), table[i].second);
        // Counting starts at 1, so a target of 0 is outside the schema. The upper end is not
        // limited here.
        EXPECT_EQ(properties.value("target").toObject(), (QJsonObject{{"type", "integer"}, {"minimum", 1}}));
    }
    const QJsonObject paint = variants.at(3).toObject().value("properties").toObject();
    // Takes a hash and exactly six hex digits: "#1A2b3C" matches, "#FFF" does not. This is the one
    // "pattern" in the list, while the colour of a draw command is plain text.
    EXPECT_EQ(paint.value("colour").toObject().value("pattern"), QJsonValue("^#[0-9A-Fa-f]{6}$"));
    // The same seven finishes as in the draw plan, but with glass at the end. The comparison is
    // ordered, so the two lists cannot be swapped for each other.
    EXPECT_EQ(strings(paint.value("finish").toObject().value("enum")),
              (QStringList{"white", "oak", "walnut", "charcoal", "stone", "paint", "glass"}));
    const QJsonObject target = property("varno_edit", "targets").value("items").toObject();
    EXPECT_EQ(strings(target.value("required")), QStringList{"object_id"});
    // Unlike the edits, which may be an empty list, targets must name at least one object.
    EXPECT_EQ(property("varno_edit", "targets").value("minItems"), QJsonValue(1));
}

// Calls the builders directly with small inputs, so a fault in them shows up apart from the
// contents of the real tool list.
TEST(McpSchemaBuilders, DescriptorAndVariantBuilders)
{
    QJsonArray tools;
    ruvo::addToolDescriptor(tools, "varno_x", "text", {}, {}, true, true);
    // Empty inputs still produce "properties" and "required", as an empty object and an empty
    // array. The openWorldHint below stays false although both trailing flags are passed as true.
    EXPECT_EQ(tools.at(0).toObject().value("inputSchema").toObject(),
              (QJsonObject{{"type", "object"}, {"properties", QJsonObject{}}, {"required", QJsonArray{}},
                           {"additionalProperties", false}}));
    EXPECT_EQ(tools.at(0).toObject().value("annotations").toObject().value("openWorldHint"), QJsonValue(false));
    EXPECT_EQ(ruvo::fixedArraySchema(QJsonObject{{"type", "number"}}, 3).value("minItems"), QJsonValue(3));

    QJsonArray variants;
    const QJsonObject number{{"type", "number"}};
    // The last argument names the optional keys, and the remaining properties become required
    // after tool and target. Here centre is taken out, leaving diameter; in the paint call both
    // keys are optional, so only tool and target remain.
    ruvo::addEditOperationVariant(variants, "cut_hole", {{"diameter", number}, {"centre", number}}, {"centre"});
    ruvo::addEditOperationVariant(variants, "paint", {{"finish", number}, {"colour", number}}, {"finish", "colour"});
    // Passes "name" twice, as a number in the base properties and as text in the command's own. It
    // must still appear just once among the required keys, which begin with tool, name, at and
    // size.
    ruvo::addDrawCommandVariant(variants, {{"name", number}}, "box", {{"name", QJsonObject{{"type", "string"}}}}, {});
    // All three calls append to the same array, so the results stand in call order: cut_hole,
    // paint, box.
    EXPECT_EQ(strings(variants.at(0).toObject().value("required")), (QStringList{"tool", "target", "diameter"}));
    EXPECT_EQ(strings(variants.at(1).toObject().value("required")), (QStringList{"tool", "target"}));
    EXPECT_EQ(strings(variants.at(2).toObject().value("required")), (QStringList{"tool", "name", "at", "size"}));
    // The command's own property replaces the base one of the same name.
    EXPECT_EQ(variants.at(2).toObject().value("properties").toObject().value("name"),
              QJsonValue(QJsonObject{{"type", "string"}}));
}
