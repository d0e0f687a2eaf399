/*
 * Builds an array schema in which each item must fit one of the step variants, all added through
 * addEditOperationVariant with a step's own fields and the names of those it may omit.
 */
#include "mcp/schemas/edit_delta_schema.h"

#include "mcp/schemas/schema_builders.h"

namespace ruvo {

QJsonObject editDeltaSchema()
{
    const SchemaBlocks b;
    QJsonArray variants;
    addEditOperationVariant(variants, "move", {{"delta", b.point}}, {});
    addEditOperationVariant(variants, "copy", {{"delta", b.point}}, {});
    addEditOperationVariant(variants, "rotate", {{"axis", enumSchema({"x", "y", "z"})}, {"degrees", b.number}}, {});
    addEditOperationVariant(variants, "paint",
                            {{"finish", enumSchema({"white", "oak", "walnut", "charcoal", "stone", "paint", "glass"})},
                             {"colour", QJsonObject{{"type", "string"}, {"pattern", "^#[0-9A-Fa-f]{6}$"}}}},
                            {"finish", "colour"});
    addEditOperationVariant(variants, "push_pull", {{"distance", b.number}}, {});
    // Listing centre as optional lets {tool: cut_hole, target: 1, diameter: 8} pass.
    addEditOperationVariant(variants, "cut_hole", {{"diameter", b.number}, {"centre", b.pair}}, {"centre"});
    // The tool values differ, so a step can match at most one variant.
    return {{"type", "array"}, {"maxItems", 24}, {"items", QJsonObject{{"anyOf", variants}}}};
}

} // namespace ruvo
