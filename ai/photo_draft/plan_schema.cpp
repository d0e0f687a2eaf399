/*
 * Assembles the JSON Schemas for the construction plan and the modelling brief from small node
 * helpers, and answers whether a plan object uses known keys. The key check reads its lists out of
 * constructionPlanSchema itself, so a property added to a schema node is accepted by the check
 * without a second edit. In return, planFieldLists depends on the exact shape of that schema and
 * must be changed along with it.
 */
#include "ai/photo_draft/plan_schema.h"

#include <QHash>
#include <QStringList>

#include <algorithm>

namespace ruvo {
namespace {

QJsonObject typed(const char* type)
{
    return QJsonObject{{QStringLiteral("type"), QString::fromLatin1(type)}};
}

// Both counts are inclusive limits on the number of items.
QJsonObject arrayNode(const QJsonObject& items, int minItems, int maxItems)
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("array")},
                       {QStringLiteral("items"), items},
                       {QStringLiteral("minItems"), minItems},
                       {QStringLiteral("maxItems"), maxItems}};
}

// "required" lists every property, in ascending key order.
QJsonObject objectNode(const QJsonObject& properties)
{
    // Since all properties become required and others are forbidden, a value that may be left out
    // has to be given a null alternative, as the plan's camera is.
    QStringList keys = properties.keys();
    std::sort(keys.begin(), keys.end());
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("object")},
                       {QStringLiteral("properties"), properties},
                       {QStringLiteral("required"), QJsonArray::fromStringList(keys)},
                       {QStringLiteral("additionalProperties"), false}};
}

// Exactly three numbers, used for positions as well as for sizes and rotations.
QJsonObject point()
{
    return arrayNode(typed("number"), 3, 3);
}

QJsonObject scope()
{
    QJsonObject node = typed("string");
    node.insert(QStringLiteral("enum"), photoDraftScopes());
    return node;
}

// One alternative of the "parts" list. The single-word enum on "type" tells the alternatives
// apart, and planFieldLists reads the same word back as the lookup key. `own` is taken by value
// because the four shared properties are added to it; a property of the same name passed in would
// be replaced.
QJsonObject variant(const char* kind, QJsonObject own)
{
    QJsonObject type = typed("string");
    // In this node "type" and "enum" are schema keywords, whereas the "type" inserted into `own`
    // below is the name of a property of the part.
    type.insert(QStringLiteral("enum"), QJsonArray{QString::fromLatin1(kind)});
    own.insert(QStringLiteral("type"), type);
    own.insert(QStringLiteral("name"), typed("string"));
    own.insert(QStringLiteral("color"), typed("string"));
    own.insert(QStringLiteral("group"), typed("string"));
    return objectNode(own);
}

QJsonObject placed()
{
    return QJsonObject{{QStringLiteral("center"), point()},
                       {QStringLiteral("size"), point()},
                       {QStringLiteral("rotation"), point()}};
}

// The property names of every object node of the plan schema, by node.
QHash<QString, QStringList> planFieldLists()
{
    QHash<QString, QStringList> lists;
    const QJsonObject plan = constructionPlanSchema();
    const QJsonObject properties = plan.value(QLatin1String("properties")).toObject();
    lists.insert(QStringLiteral("#plan"), properties.keys());
    // The camera object must stay the first alternative, ahead of null. A lookup that misses
    // yields an empty object rather than an error, so swapping the two would leave "#camera" with
    // no keys and make planFieldsKnown reject any camera that has fields.
    lists.insert(QStringLiteral("#camera"), properties.value(QLatin1String("camera"))
                                               .toObject().value(QLatin1String("anyOf")).toArray().at(0)
                                               .toObject().value(QLatin1String("properties")).toObject().keys());
    const QJsonArray variants = properties.value(QLatin1String("parts")).toObject().value(QLatin1String("items"))
                                    .toObject().value(QLatin1String("anyOf")).toArray();
    for (const QJsonValue& value : variants) {
        const QJsonObject variantProperties = value.toObject().value(QLatin1String("properties")).toObject();
        // The kind is the only word of the variant's "type" enum, for example "box" or "wall".
        const QString kind = variantProperties.value(QLatin1String("type")).toObject().value(QLatin1String("enum"))
                                 .toArray().at(0).toString();
        lists.insert(kind, variantProperties.keys());
        // Openings are objects nested inside a wall, so they get a list of their own; the wall's
        // list holds just the name "openings".
        if (kind == QLatin1String("wall"))
            lists.insert(QStringLiteral("#opening"), variantProperties.value(QLatin1String("openings")).toObject()
                                                        .value(QLatin1String("items")).toObject()
                                                        .value(QLatin1String("properties")).toObject().keys());
    }
    return lists;
}

} // namespace

// Looks at the object's own keys and nothing deeper: missing keys and wrong values pass, and
// nested objects need a call with their own node name, as addWall makes for each opening. A "box"
// with a "radius" gives false, while an empty object gives true.
bool planFieldsKnown(const QJsonObject& object, const QString& node)
{
    // Built on the first call and kept for the life of the program. C++ guarantees that this
    // initialisation happens once, even when threads call at the same time.
    static const QHash<QString, QStringList> lists = planFieldLists();
    const auto found = lists.find(node);
    if (found == lists.end())
        return true;
    for (auto it = object.begin(); it != object.end(); ++it)
        if (!found->contains(it.key()))
            return false;
    return true;
}

// Both schemas take their "scope" enum from this list, so a word added here is offered in the
// brief and in the plan.
QJsonArray photoDraftScopes()
{
    return QJsonArray{QStringLiteral("object"), QStringLiteral("arrangement"), QStringLiteral("interior"),
                      QStringLiteral("exterior")};
}

// Written out by hand instead of through objectNode, which keeps "required" in the order given
// here rather than sorted. A property added below must therefore also be added to "required".
// planFieldsKnown has no node for the brief.
QJsonObject modellingBriefSchema()
{
    return QJsonObject{
        {QStringLiteral("type"), QStringLiteral("object")},
        {QStringLiteral("additionalProperties"), false},
        {QStringLiteral("required"),
         QJsonArray{QStringLiteral("scope"), QStringLiteral("modellingPrompt"), QStringLiteral("checkpoints")}},
        {QStringLiteral("properties"),
         QJsonObject{{QStringLiteral("scope"), scope()},
                     {QStringLiteral("modellingPrompt"), typed("string")},
                     {QStringLiteral("checkpoints"), arrayNode(typed("string"), 1, 8)}}}};
}

QJsonObject constructionPlanSchema()
{
    const QJsonObject opening = objectNode(QJsonObject{{QStringLiteral("offset"), typed("number")},
                                                       {QStringLiteral("width"), typed("number")},
                                                       {QStringLiteral("sill"), typed("number")},
                                                       {QStringLiteral("height"), typed("number")}});
    const QJsonObject camera = objectNode(QJsonObject{{QStringLiteral("eye"), point()},
                                                      {QStringLiteral("target"), point()},
                                                      {QStringLiteral("verticalFov"), typed("number")}});
    // The item limits repeat those enforced by the builders: 2 to 12 loft sections of 3 to 32
    // points, 4 to 720 mesh vertices, 4 to 1400 triangles and up to 8 wall openings. Change a
    // limit in both places, or replies that follow the schema will be refused.
    const QJsonArray variants{
        variant("box", placed()),
        variant("ellipsoid", placed()),
        variant("floor", placed()),
        variant("cylinder", QJsonObject{{QStringLiteral("center"), point()},
                                        {QStringLiteral("radius"), typed("number")},
                                        {QStringLiteral("height"), typed("number")},
                                        {QStringLiteral("rotation"), point()}}),
        variant("loft", QJsonObject{{QStringLiteral("sections"), arrayNode(arrayNode(point(), 3, 32), 2, 12)},
                                    {QStringLiteral("smooth"), typed("boolean")}}),
        variant("mesh", QJsonObject{{QStringLiteral("vertices"), arrayNode(point(), 4, 720)},
                                    {QStringLiteral("triangles"), arrayNode(arrayNode(typed("integer"), 3, 3), 4, 1400)}}),
        variant("wall", QJsonObject{{QStringLiteral("start"), point()},
                                    {QStringLiteral("end"), point()},
                                    {QStringLiteral("thickness"), typed("number")},
                                    {QStringLiteral("height"), typed("number")},
                                    {QStringLiteral("openings"), arrayNode(opening, 0, 8)}}),
    };
    // An empty "parts" list satisfies this schema, and 72 is the most it allows.
    return objectNode(QJsonObject{
        {QStringLiteral("name"), typed("string")},
        {QStringLiteral("assumptions"), typed("string")},
        {QStringLiteral("scope"), scope()},
        {QStringLiteral("camera"), QJsonObject{{QStringLiteral("anyOf"), QJsonArray{camera, typed("null")}}}},
        {QStringLiteral("parts"), arrayNode(QJsonObject{{QStringLiteral("anyOf"), variants}}, 0, 72)}});
}

} // namespace ruvo
