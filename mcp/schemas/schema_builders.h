#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace ruvo {

// Appends {"name", "description", "inputSchema": {"type": "object", "properties",
// "required", "additionalProperties": false}, "annotations": {"readOnlyHint",
// "destructiveHint", "openWorldHint": false}} to `tools`.
void addToolDescriptor(QJsonArray& tools, const QString& name, const QString& description,
                       const QJsonObject& properties, const QJsonArray& required, bool readOnly, bool destructive);

// {"type": "string", "enum": values}, in the order given.
QJsonObject enumSchema(const QStringList& values);
// {"type": "number", "minimum", "maximum"}, both inclusive.
QJsonObject numberRangeSchema(double minimum, double maximum);
// An array of exactly `count` items.
QJsonObject fixedArraySchema(const QJsonObject& item, int count);
// An array of `item` with the bounds that are not negative (-1 leaves one out).
QJsonObject arraySchema(const QJsonObject& item, int minItems, int maxItems);
// A nested object: "additionalProperties" false, and "required" only when it has some.
QJsonObject objectSchema(const QJsonObject& properties, const QStringList& required = {});
// {"type": type}, for "string", "integer", "number", "boolean".
QJsonObject typeSchema(const char* type);
// The schema with a "description" added.
QJsonObject described(QJsonObject schema, const QString& description);

// One command variant of the draw plan: the base properties, "tool" naming the
// command and the command's own properties; requires "tool", "name", "at",
// "size" and then `extraRequired`.
void addDrawCommandVariant(QJsonArray& variants, const QJsonObject& base, const QString& command,
                           const QJsonObject& own, const QJsonArray& extraRequired);
// One edit step: its own properties, "tool" naming it and "target" (a whole
// number from 1); every own property is required unless listed in `optional`.
void addEditOperationVariant(QJsonArray& variants, const QString& operation, const QJsonObject& own,
                             const QJsonArray& optional);

// The building blocks that the tool schemas share.
struct SchemaBlocks {
    QJsonObject string = typeSchema("string");
    QJsonObject integer = typeSchema("integer");
    QJsonObject number = typeSchema("number");
    QJsonObject boolean = typeSchema("boolean");
    // A world position, direction, normal, axis or three factors.
    QJsonObject point = fixedArraySchema(number, 3);
    QJsonObject pair = fixedArraySchema(number, 2);
    // Object or drawing IDs as listed by varno_scene.
    QJsonObject idList = arraySchema(string, -1, 24);
    QJsonObject viewChoice = enumSchema(viewNames());
    // "project_id", "revision" and "dry_run": where the model tools start.
    QJsonObject projectBase{{"project_id", string}, {"revision", string}, {"dry_run", boolean}};

    static QStringList viewNames() { return {"front", "back", "left", "right", "top", "bottom", "iso"}; }
};

} // namespace ruvo
