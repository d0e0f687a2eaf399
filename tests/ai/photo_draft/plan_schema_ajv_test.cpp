// The generated schemas against a validator that no one here wrote: they
// compile, the good documents pass, and what the readers refuse for a reason
// a schema can say is refused by the schema too.
#include "ai/photo_draft/plan_build.h"
#include "ai/photo_draft/plan_schema.h"
#include "ai/photo_draft/photo_prompts.h"
#include "plan_fixtures.h"
#include "tests/support/ajv_schemas.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

using namespace ruvo;
using namespace photo_test;

namespace {

// One row feeds both judges: the kind picks the reader and the schema, and the same flag is the
// verdict expected of each. The name also becomes the key in the verdict map, so it has to be
// unique.
struct SchemaCase {
    const char* name;
    const char* kind; // "plan" or "brief"
    QJsonObject document;
    bool readerAccepts;
};

// The object comes in by value, so a document used by several rows stays as it was. Assigning
// through the key inserts a new field or replaces an old one, which serves both the unknown-field
// rows and the wrong-value rows.
QJsonObject with(QJsonObject object, const char* key, const QJsonValue& value)
{
    object[key] = value;
    return object;
}

QJsonObject without(QJsonObject object, const char* key)
{
    object.remove(key);
    return object;
}

QJsonObject onePart(const QJsonObject& part)
{
    return plan({part});
}

// A brief counts as accepted when the parser returns a value. A plan has to get through the whole
// draft build with an empty error text, so faults found after parsing count as refusals too.
bool readerAccepts(const SchemaCase& c)
{
    if (QLatin1String(c.kind) == QLatin1String("brief"))
        return parseModellingBrief(text(c.document)).has_value();
    return varno_test::errorOf([&] { buildPhotoDraft(text(c.document), 0, 0, 0, nullptr, {}); }).empty();
}

} // namespace

TEST(PlanSchemaAjv, SchemasRefuseWhatTheReadersRefuse)
{
    const QJsonObject box = boxPart("box", vec(0, 0, 450), vec(600, 400, 900));
    QJsonObject camera = plan({box});
    camera["camera"] = QJsonObject{{"eye", vec(0, -3000, 1200)}, {"target", vec(0, 0, 450)}, {"verticalFov", 50}};
    QJsonArray many;
    for (int i = 0; i < 73; ++i)
        many.append(boxPart("box", vec(i * 10, 0, 0), vec(5, 5, 5)));
    QJsonObject threeTriangles = meshPart();
    // Three of the four faces of a tetrahedron over points 0 to 3; the face 1, 2, 3 is left out.
    threeTriangles["triangles"] = QJsonArray{vec(0, 2, 1), vec(0, 1, 3), vec(0, 3, 2)};
    QJsonObject halfIndex = meshPart();
    // Four triangles, so the count is not what is wrong here: the last index is 2.5, a valid JSON
    // number but no index.
    halfIndex["triangles"] = QJsonArray{vec(0, 2, 1), vec(0, 1, 3), vec(0, 3, 2), vec(1, 2, 2.5)};
    QJsonObject oneSection = loftPart(false);
    oneSection["sections"] = QJsonArray{oneSection["sections"][0]};
    QJsonArray nine;
    for (int i = 0; i < 9; ++i)
        nine.append(opening(i * 300, 100, 0, 100));
    const QJsonObject wall = wallPart(vec(0, 0, 0), vec(4000, 0, 0), 100, 2600, {opening(1000, 900, 0, 2100)});
    QJsonObject openingExtra = wall;
    openingExtra["openings"] = QJsonArray{with(opening(1000, 900, 0, 2100), "depth", 5)};
    const QJsonObject brief{{"scope", "object"}, {"modellingPrompt", "Build"}, {"checkpoints", QJsonArray{"four legs"}}};

    // The good rows are the controls for the rest: two-coordinates, for example, changes only the
    // center of the box that good-box passes, so its refusal comes from that change.
    const std::vector<SchemaCase> cases{
        {"good-box", "plan", plan({box}), true},
        {"good-room", "plan", roomPlan(), true},
        {"good-every-kind", "plan", plan({box, boxPart("ellipsoid", vec(0, 0, 1200), vec(300, 300, 300)),
                                          cylinderPart(vec(900, 0, 500), 100, 1000), meshPart(), loftPart(true), wall}),
         true},
        {"good-camera", "plan", camera, true},
        {"good-empty", "plan", plan({}), true},
        {"good-brief", "brief", brief, true},
        {"plan-unknown-field", "plan", with(plan({box}), "colour", "#FFFFFF"), false},
        {"part-unknown-field", "plan", onePart(with(box, "material", "oak")), false},
        {"opening-unknown-field", "plan", onePart(openingExtra), false},
        {"camera-unknown-field", "plan", with(camera, "camera", with(camera["camera"].toObject(), "roll", 0)), false},
        {"two-coordinates", "plan", onePart(with(box, "center", QJsonArray{0, 0})), false},
        {"numeric-string", "plan", onePart(with(box, "size", QJsonArray{"600", 400, 900})), false},
        {"too-many-parts", "plan", plan(many), false},
        {"parts-object", "plan", with(plan({}), "parts", QJsonObject{}), false},
        {"no-assumptions", "plan", without(plan({box}), "assumptions"), false},
        {"three-triangles", "plan", onePart(threeTriangles), false},
        {"fractional-index", "plan", onePart(halfIndex), false},
        {"smooth-string", "plan", onePart(with(loftPart(true), "smooth", "yes")), false},
        {"one-section", "plan", onePart(oneSection), false},
        {"nine-openings", "plan", onePart(with(wall, "openings", nine)), false},
        {"no-openings", "plan", onePart(without(wall, "openings")), false},
        {"unknown-kind", "plan", onePart(with(box, "type", "sphere")), false},
        {"brief-extra-key", "brief", with(brief, "notes", "x"), false},
        {"brief-no-checkpoint", "brief", with(brief, "checkpoints", QJsonArray{}), false},
        {"brief-nine-checkpoints", "brief", with(brief, "checkpoints", QJsonArray{"1", "2", "3", "4", "5", "6", "7", "8", "9"}), false},
        {"brief-scope-case", "brief", with(brief, "scope", "Interior"), false},
        {"brief-number-checkpoint", "brief", with(brief, "checkpoints", QJsonArray{3}), false},
    };

    std::vector<varno_test::AjvCase> checks;
    for (const SchemaCase& c : cases) {
        // The reader is checked first and a mismatch stops the test, so the validator is only
        // asked once the readers have confirmed every expected verdict.
        ASSERT_EQ(readerAccepts(c), c.readerAccepts) << c.name;
        checks.push_back({QString::fromLatin1(c.name), QString::fromLatin1(c.kind), c.document});
    }
    // All documents go over in one call. The map keys brief and plan are the words used in the
    // kind column, which is how a document meets its schema.
    const QMap<QString, bool> verdicts = varno_test::ajvVerdicts(
        {{QStringLiteral("brief"), modellingBriefSchema()}, {QStringLiteral("plan"), constructionPlanSchema()}}, checks);
    // A name missing from the map reads as false, which would look like a refusal. Equal sizes
    // rule that out, and also catch two rows with the same name, since they would share one map
    // entry.
    ASSERT_EQ(verdicts.size(), static_cast<qsizetype>(cases.size()));
    for (const SchemaCase& c : cases)
        EXPECT_EQ(verdicts.value(QString::fromLatin1(c.name)), c.readerAccepts) << c.name;
}
