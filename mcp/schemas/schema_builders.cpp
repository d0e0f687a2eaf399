/*
 * Turns C++ values into the JSON Schema fragments from which the tool descriptions are assembled.
 * Small builders make leaf types, arrays and objects; the two variant builders append alternatives
 * to a caller's array, and addToolDescriptor wraps a finished property set as a tool. They keep no
 * state and return or append new objects, so their results can be reused freely.
 */
#include "mcp/schemas/schema_builders.h"

namespace ruvo {

void addToolDescriptor(QJsonArray& tools, const QString& name, const QString& description,
                       const QJsonObject& properties, const QJsonArray& required, bool readOnly, bool destructive)
{
    const QJsonObject inputSchema{{"type", "object"}, {"properties", properties}, {"required", required},
                                  {"additionalProperties", false}};
    const QJsonObject annotations{{"readOnlyHint", readOnly}, {"destructiveHint", destructive},
                                  {"openWorldHint", false}};
    tools.append(QJsonObject{{"name", name}, {"description", description}, {"inputSchema", inputSchema},
                             {"annotations", annotations}});
}

QJsonObject enumSchema(const QStringList& values)
{
    return {{"type", "string"}, {"enum", QJsonArray::fromStringList(values)}};
}

QJsonObject numberRangeSchema(double minimum, double maximum)
{
    return {{"type", "number"}, {"minimum", minimum}, {"maximum", maximum}};
}

QJsonObject fixedArraySchema(const QJsonObject& item, int count)
{
    return arraySchema(item, count, count);
}

QJsonObject arraySchema(const QJsonObject& item, int minItems, int maxItems)
{
    QJsonObject schema{{"type", "array"}, {"items", item}};
    // Zero is a real bound and is written out; only a negative value omits the keyword.
    if (minItems >= 0)
        schema.insert("minItems", minItems);
    if (maxItems >= 0)
        schema.insert("maxItems", maxItems);
    return schema;
}

QJsonObject objectSchema(const QJsonObject& properties, const QStringList& required)
{
    QJsonObject schema{{"type", "object"}, {"properties", properties}, {"additionalProperties", false}};
    if (!required.isEmpty())
        schema.insert("required", QJsonArray::fromStringList(required));
    return schema;
}

QJsonObject typeSchema(const char* type)
{
    return {{"type", QString::fromLatin1(type)}};
}

QJsonObject described(QJsonObject schema, const QString& description)
{
    // The schema was passed by value, so the caller's shared block gains no description.
    schema.insert("description", description);
    return schema;
}

void addDrawCommandVariant(QJsonArray& variants, const QJsonObject& base, const QString& command,
                           const QJsonObject& own, const QJsonArray& extraRequired)
{
    QJsonObject properties = base;
    properties.insert("tool", enumSchema({command}));
    // Own properties go in last, so one with the same key replaces the base property, and even
    // "tool".
    for (auto it = own.begin(); it != own.end(); ++it)
        properties.insert(it.key(), it.value());
    QJsonArray required{"tool", "name", "at", "size"};
    for (const QJsonValue& name : extraRequired)
        required.append(name);
    variants.append(QJsonObject{{"type", "object"}, {"additionalProperties", false}, {"required", required},
                                {"properties", properties}});
}

void addEditOperationVariant(QJsonArray& variants, const QString& operation, const QJsonObject& own,
                             const QJsonArray& optional)
{
    QJsonArray required{"tool", "target"};
    // Whatever is not listed as optional becomes required: rotate ends up with tool, target, axis
    // and degrees, while paint keeps just tool and target. A misspelt name in optional matches
    // nothing and leaves its field required.
    for (auto it = own.begin(); it != own.end(); ++it) {
        if (!optional.contains(it.key()))
            required.append(it.key());
    }
    QJsonObject properties = own;
    // Written after the own properties, so a step cannot redefine tool or target.
    properties.insert("tool", QJsonObject{{"type", "string"}, {"enum", QJsonArray{operation}}});
    properties.insert("target", QJsonObject{{"type", "integer"}, {"minimum", 1}});
    variants.append(QJsonObject{{"type", "object"}, {"additionalProperties", false}, {"required", required},
                                {"properties", properties}});
}

} // namespace ruvo
