// Seeds of the construction plan target: documents written from the schemas
// the program generates, one plan per part kind and one with all of them,
// each value made from its schema node, and the modelling brief; then plans
// that build, as the reader's tests write them.
#include "ai/photo_draft/plan_schema.h"
#include "tests/ai/photo_draft/plan_fixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <functional>

namespace {

// A value the schema node accepts; `key` names the property it is for, so
// colours, kinds and sizes get values the reader accepts too.
QJsonValue instance(const QJsonObject& node, const QString& key, int depth)
{
    // Checked before `type`, since a node with alternatives need not carry one. The first
    // alternative is taken at the same depth, so the list must not be empty and its order in the
    // schema decides what the seeds hold.
    if (node.contains(QLatin1String("anyOf")))
        return instance(node.value(QLatin1String("anyOf")).toArray().first().toObject(), key, depth);
    // Must come before the string case: a listed word would otherwise be replaced by the "Part
    // ..." text, which the schema does not list.
    if (node.contains(QLatin1String("enum")))
        return node.value(QLatin1String("enum")).toArray().first();
    const QString type = node.value(QLatin1String("type")).toString();
    if (type == QLatin1String("object")) {
        QJsonObject object;
        const QJsonObject properties = node.value(QLatin1String("properties")).toObject();
        // Each property the schema names is filled in, required or not, and its key goes down with
        // it so that the leaves can choose by name.
        for (auto it = properties.begin(); it != properties.end(); ++it)
            object.insert(it.key(), instance(it.value().toObject(), it.key(), depth + 1));
        return object;
    }
    if (type == QLatin1String("array")) {
        QJsonArray array;
        // The shortest array allowed: a node without `minItems` yields 0 here and so an empty
        // array.
        const int count = node.value(QLatin1String("minItems")).toInt();
        for (int i = 0; i < count; ++i) {
            // The items get the array's own key. Number items, integers included, are then
            // overwritten by position and depth: three of them in an array at depth 2 become 120,
            // 220 and 320.
            QJsonValue item = instance(node.value(QLatin1String("items")).toObject(), key, depth + 1);
            // Points spread out, so sections and meshes are not all one point.
            if (item.isDouble())
                item = 100.0 * (i + 1) + 10.0 * depth;
            array.append(item);
        }
        return array;
    }
    if (type == QLatin1String("string"))
        return key == QLatin1String("color") ? QStringLiteral("#A89068") : QStringLiteral("Part ") + key;
    if (type == QLatin1String("integer"))
        return 0;
    if (type == QLatin1String("boolean"))
        return true;
    // Sills and offsets get zero and other numbers 300.
    if (type == QLatin1String("number"))
        return key == QLatin1String("sill") || key == QLatin1String("offset") ? 0.0 : 300.0;
    // Reached for a null type and for a node whose `type` is not a single string, which reads as
    // empty text above.
    return QJsonValue::Null;
}

} // namespace

void writePlanSeeds(const std::function<void(const QString&, const QString&, const QByteArray&)>& write)
{
    const QJsonObject schema = ruvo::constructionPlanSchema();
    const QJsonObject properties = schema.value(QLatin1String("properties")).toObject();
    const QJsonArray variants = properties.value(QLatin1String("parts")).toObject().value(QLatin1String("items"))
                                    .toObject().value(QLatin1String("anyOf")).toArray();
    // Here `parts` holds only as many entries as its `minItems` asks for; the plans below replace
    // it, except empty.json.
    QJsonObject base = instance(schema, {}, 0).toObject();
    base.insert(QStringLiteral("camera"),
                instance(properties.value(QLatin1String("camera")).toObject(), QStringLiteral("camera"), 1));
    QJsonArray every;
    for (const QJsonValue& variant : variants) {
        const QJsonObject part = instance(variant.toObject(), {}, 1).toObject();
        every.append(part);
        QJsonObject plan = base;
        plan.insert(QStringLiteral("parts"), QJsonArray{part});
        // The file is named after the part's own `type`, so two variants sharing a type would be
        // written under one name.
        write("construction_plan", part.value(QLatin1String("type")).toString() + QStringLiteral(".json"),
              QJsonDocument(plan).toJson(QJsonDocument::Compact));
    }
    QJsonObject all = base;
    all.insert(QStringLiteral("parts"), every);
    all.insert(QStringLiteral("scope"), QStringLiteral("interior"));
    write("construction_plan", "every-kind.json", QJsonDocument(all).toJson(QJsonDocument::Indented));
    // Changed only now, because the plans above were copied from `base` and keep their camera.
    base.insert(QStringLiteral("camera"), QJsonValue::Null);
    write("construction_plan", "empty.json", QJsonDocument(base).toJson(QJsonDocument::Compact));
    using namespace photo_test;
    write("construction_plan", "room.json", text(roomPlan()));
    // The `plan` of the loop is out of scope here, so this name finds the fixture function brought
    // in by the using directive.
    QJsonObject furniture = plan({boxPart("box", vec(0, 0, 450), vec(600, 400, 900), vec(0, 0, 30), "Cabinet"),
                                  cylinderPart(vec(900, 0, 500), 150, 1000), meshPart(), loftPart(true),
                                  boxPart("ellipsoid", vec(-900, 0, 300), vec(400, 300, 600))},
                                 QStringLiteral("arrangement"));
    // Replaces whatever camera the fixture's plan came with.
    furniture.insert(QStringLiteral("camera"), QJsonObject{{"eye", vec(0, -4000, 1500)}, {"target", vec(0, 0, 450)},
                                                           {"verticalFov", 50}});
    write("construction_plan", "furniture.json", text(furniture));
    // The same generator run on a second schema, so a new kind of node in either one has to be
    // handled in `instance`.
    write("construction_plan", "brief.json",
          QJsonDocument(instance(ruvo::modellingBriefSchema(), {}, 0).toObject()).toJson(QJsonDocument::Compact));
}
