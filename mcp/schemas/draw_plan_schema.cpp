/*
 * Builds the JSON schema of a drawing plan: a name, assumptions, an optional layout and a list of
 * commands. Each command has to match at least one alternative from commandVariants, which
 * combines common properties with those of one tool. The helpers only describe the allowed input
 * and draw nothing; the lists of finishes, fronts and wall sides are shared so that the same
 * choices appear wherever they apply.
 */
#include "mcp/schemas/draw_plan_schema.h"

#include "mcp/schemas/schema_builders.h"

namespace ruvo {

namespace {

// Finishes for a single part of an object; unlike the full finish lists below, it has no glass.
const QStringList partFinishes{"white", "oak", "walnut", "charcoal", "stone", "paint"};
const QStringList fronts{"open", "solid", "glass"};
const QStringList wallSides{"front", "rear", "left", "right"};

// Perimeter entries are identified by side and need no length, while runs give their own axis,
// position and length.
QJsonObject layoutSchema(const SchemaBlocks& b)
{
    const QJsonObject opening = objectSchema({{"offset", b.number}, {"width", b.number}, {"bottom", b.number},
                                              {"top", b.number}},
                                             {"offset", "width", "bottom", "top"});
    // One openings schema serves both wall kinds. With 4 sides and 20 runs at 8 openings each, a
    // layout can hold at most 192 openings.
    const QJsonObject openings = arraySchema(opening, -1, 8);
    const QJsonObject side = objectSchema({{"side", enumSchema(wallSides)}, {"thickness", b.number},
                                           {"openings", openings}},
                                          {"side", "thickness"});
    const QJsonObject run = objectSchema({{"name", b.string}, {"axis", enumSchema({"x", "y"})}, {"at", b.pair},
                                          {"length", b.number}, {"thickness", b.number}, {"openings", openings}},
                                         {"name", "axis", "at", "length", "thickness"});
    // Perimeter and runs are not in the required list, so a layout with neither still fits the
    // schema.
    return objectSchema({{"name", b.string}, {"at", b.point}, {"yaw", b.number},
                         {"finish", enumSchema({"white", "oak", "walnut", "charcoal", "glass", "stone", "paint"})},
                         {"colour", b.string}, {"width", b.number}, {"depth", b.number}, {"wallHeight", b.number},
                         {"floorThickness", b.number}, {"floorFinish", enumSchema(partFinishes)},
                         {"perimeter", arraySchema(side, -1, 4)}, {"runs", arraySchema(run, -1, 20)}},
                        {"name", "at", "width", "depth", "wallHeight"});
}

// Returns the alternatives for anyOf, one tool per entry. The sized tools come first, because size
// is removed from common before the others are built.
QJsonArray commandVariants(const SchemaBlocks& b)
{
    const QJsonObject finish = enumSchema({"white", "oak", "walnut", "charcoal", "glass", "stone", "paint"});
    const QJsonObject partFinish = enumSchema(partFinishes);
    const QJsonObject front = enumSchema(fronts);
    QJsonObject common{{"name", b.string}, {"at", b.point}, {"size", b.point}, {"yaw", b.number},
                       {"finish", finish}, {"colour", b.string}};

    QJsonArray variants;
    // The common properties alone describe box, panel and cylinder, hence the empty braces.
    addDrawCommandVariant(variants, common, "box", {}, {});
    addDrawCommandVariant(variants, common, "panel", {}, {});
    addDrawCommandVariant(variants, common, "cylinder", {}, {});
    addDrawCommandVariant(variants, common, "cabinet",
                          {{"frameFinish", partFinish}, {"lowerFront", front}, {"lowerShelves", b.integer},
                           {"thickness", b.number}},
                          {});
    addDrawCommandVariant(variants, common, "niche_cabinet",
                          {{"counterFinish", partFinish}, {"frameFinish", partFinish}, {"lowerFront", front},
                           {"lowerHeight", b.number}, {"lowerShelves", b.integer}, {"nicheHeight", b.number},
                           {"thickness", b.number}, {"upperDepth", b.number}, {"upperFront", front},
                           {"upperShelves", b.integer}},
                          {});
    addDrawCommandVariant(variants, common, "pedestal_table",
                          {{"baseFinish", partFinish}, {"columnDiameter", b.number}, {"footDiameter", b.number},
                           {"footHeight", b.number}, {"topThickness", b.number}},
                          {});
    addDrawCommandVariant(variants, common, "room_shell",
                          {{"floorFinish", partFinish}, {"floorThickness", b.number}, {"wallThickness", b.number},
                           {"walls", arraySchema(enumSchema(wallSides), -1, 4)}},
                          {});
    // A through-cut placed by a corner or by a point.
    addDrawCommandVariant(variants, common, "subtract_box",
                          {{"anchor", enumSchema({"top_left", "top_right", "bottom_left", "bottom_right"})},
                           {"cutSize", b.pair}},
                          {"cutSize", "anchor"});
    // The same tool name appears twice because one required list cannot say "anchor or cutAt";
    // cutSize is needed in both.
    addDrawCommandVariant(variants, common, "subtract_box", {{"cutAt", b.pair}, {"cutSize", b.pair}},
                          {"cutSize", "cutAt"});

    // The rest place themselves without "size".
    common.remove("size");
    // Each call starts from a fresh copy of common and inserts the tool's own entries last, so an
    // own key replaces a common one. Circle gets 5 common keys, tool, radius and height, 8 in all;
    // sphere replaces at and ends with 7.
    const auto placed = [&](const char* tool, QJsonObject own, const char* requiredOwn) {
        QJsonObject properties = common;
        properties.insert("tool", enumSchema({QString::fromLatin1(tool)}));
        for (auto it = own.begin(); it != own.end(); ++it)
            properties.insert(it.key(), it.value());
        variants.append(objectSchema(properties, {"tool", "name", "at", QString::fromLatin1(requiredOwn)}));
    };
    const QJsonObject points = arraySchema(b.point, 2, 48);
    placed("path", {{"points", points}}, "points");
    placed("profile", {{"points", points}, {"height", b.number}}, "points");
    placed("circle", {{"radius", b.number}, {"height", b.number}}, "radius");
    // Unlike circle, sphere states its radius range, 0.1 to 10000, in the schema itself.
    QJsonObject radius = described(numberRangeSchema(0.1, 10000), "Sphere radius in millimetres.");
    placed("sphere", {{"at", described(b.point, "Centre of the 3D sphere in world millimetres.")}, {"radius", radius}},
          "radius");
    return variants;
}

} // namespace

QJsonObject drawPlanSchema()
{
    const SchemaBlocks b;
    // The list is required but may be empty, so a plan with only a layout sends an empty array.
    QJsonObject commands{{"type", "array"}, {"minItems", 0}, {"maxItems", 32},
                         {"items", QJsonObject{{"anyOf", commandVariants(b)}}}};
    return objectSchema({{"name", b.string}, {"assumptions", b.string}, {"layout", layoutSchema(b)},
                         {"commands", commands}},
                        {"name", "assumptions", "commands"});
}

} // namespace ruvo
