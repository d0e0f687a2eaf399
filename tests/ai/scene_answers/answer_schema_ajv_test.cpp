// The answer schemas against a validator that no one here wrote: they compile
// in strict mode, the good answers pass, and what the answer checks refuse
// for a reason a schema can say is refused by the schema too.
//
// The schemas carry types, required keys and the enumerations only, so these
// refusals are the checks' alone and have no case here: a part number of 0 or
// past the capture, a face below 0, above 1000000 or not listed for the part,
// face 0 for a part not in scope whole, overlapping faces, a preset below 0 or
// past the library, a tint not of the form #RRGGBB, and a repeated fixture.
#include "ai/scene_answers/answer_validation.h"
#include "ai/scene_answers/fixture_lights.h"
#include "ai/scene_answers/scene_prompts.h"
#include "tests/support/ajv_schemas.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

using namespace ruvo;
using namespace ruvo::ai_scene;

namespace {

struct SchemaCase {
    const char* name;
    bool fixtures;
    const char* answer; // the whole answer file
    bool accepted;
};

// Part 1 in scope whole with face 3; part 2 only through face 7.
WhiteModelCapture materialCapture()
{
    WhiteModelCapture capture;
    CapturePart cabinet;
    cabinet.id = QStringLiteral("cab");
    cabinet.wholeAllowed = true;
    cabinet.faces = {{3, {0, 0, 1}, {}, 10}};
    CapturePart door;
    door.id = QStringLiteral("door");
    door.faces = {{7, {0, -1, 0}, {}, 8}};
    capture.parts = {cabinet, door};
    return capture;
}

// One 200 mm downlight with a downward face 3.
std::vector<CapturePart> fixtureParts()
{
    CapturePart down;
    down.id = QStringLiteral("down");
    down.bounds = {{900, 900, 2500}, {1100, 1100, 2600}};
    down.faces = {{3, {0, 0, -1}, {1000, 1000, 2500}, 31000}};
    return {down};
}

bool checksAccept(const SchemaCase& c)
{
    return varno_test::errorOf([&] {
        const QJsonArray assignments = answerAssignments(c.answer);
        if (c.fixtures) {
            QHash<QString, QString> roles;
            fixtureLights(assignments, fixtureParts(), {}, {}, roles);
        } else {
            RenderMaterial oak;
            oak.name = QStringLiteral("Oak");
            parseMaterialAssignments(assignments, materialCapture(), {oak, RenderMaterial{}});
        }
    }).empty();
}

} // namespace

TEST(AnswerSchemaAjv, SchemasRefuseWhatTheAnswerChecksRefuse)
{
    const SchemaCase cases[] = {
        {"material-good", false,
         R"({"summary":"Oak","assignments":[{"part":1,"face":3,"preset":0,"tint":""},
             {"part":2,"face":7,"preset":1,"tint":"#A0b1C2"}]})", true},
        {"material-good-whole", false, R"({"summary":"","assignments":[{"part":1,"face":0,"preset":1,"tint":""}]})", true},
        {"material-good-empty", false, R"({"summary":"Nothing certain","assignments":[]})", true},
        {"material-no-assignments", false, R"({"summary":"Oak"})", false},
        {"material-assignments-object", false, R"({"summary":"","assignments":{"part":1,"face":3,"preset":0,"tint":""}})", false},
        {"material-element-number", false, R"({"summary":"","assignments":[7]})", false},
        {"material-part-string", false, R"({"summary":"","assignments":[{"part":"2","face":7,"preset":0,"tint":""}]})", false},
        {"material-part-fraction", false, R"({"summary":"","assignments":[{"part":1.5,"face":3,"preset":0,"tint":""}]})", false},
        {"material-no-part", false, R"({"summary":"","assignments":[{"face":7,"preset":0,"tint":""}]})", false},
        {"material-face-fraction", false, R"({"summary":"","assignments":[{"part":1,"face":3.5,"preset":0,"tint":""}]})", false},
        {"material-no-face", false, R"({"summary":"","assignments":[{"part":1,"preset":0,"tint":""}]})", false},
        {"material-face-null", false, R"({"summary":"","assignments":[{"part":1,"face":null,"preset":0,"tint":""}]})", false},
        {"material-preset-fraction", false, R"({"summary":"","assignments":[{"part":1,"face":3,"preset":0.5,"tint":""}]})", false},
        {"material-preset-string", false, R"({"summary":"","assignments":[{"part":1,"face":3,"preset":"0","tint":""}]})", false},
        {"material-no-preset", false, R"({"summary":"","assignments":[{"part":1,"face":3,"tint":""}]})", false},
        {"fixture-good", true,
         R"({"summary":"One downlight","assignments":[{"part":1,"face":3,"type":"spot","role":"task",
             "temperature":3000,"reason":"round aperture"}]})", true},
        {"fixture-good-empty", true, R"({"summary":"No fixtures","assignments":[]})", true},
        {"fixture-no-assignments", true, R"({"summary":""})", false},
        {"fixture-assignments-string", true, R"({"summary":"","assignments":"none"})", false},
        {"fixture-element-array", true, R"({"summary":"","assignments":[[1,3]]})", false},
        {"fixture-part-string", true,
         R"({"summary":"","assignments":[{"part":"1","face":0,"type":"bulb","role":"task","temperature":3000,"reason":""}]})", false},
        {"fixture-part-fraction", true,
         R"({"summary":"","assignments":[{"part":0.5,"face":0,"type":"bulb","role":"task","temperature":3000,"reason":""}]})", false},
        {"fixture-no-part", true,
         R"({"summary":"","assignments":[{"face":0,"type":"bulb","role":"task","temperature":3000,"reason":""}]})", false},
        {"fixture-face-fraction", true,
         R"({"summary":"","assignments":[{"part":1,"face":0.5,"type":"bulb","role":"task","temperature":3000,"reason":""}]})", false},
        {"fixture-no-face", true,
         R"({"summary":"","assignments":[{"part":1,"type":"bulb","role":"task","temperature":3000,"reason":""}]})", false},
        {"fixture-type-case", true,
         R"({"summary":"","assignments":[{"part":1,"face":0,"type":"Bulb","role":"task","temperature":3000,"reason":""}]})", false},
        {"fixture-type-unknown", true,
         R"({"summary":"","assignments":[{"part":1,"face":0,"type":"lamp","role":"task","temperature":3000,"reason":""}]})", false},
        {"fixture-no-type", true,
         R"({"summary":"","assignments":[{"part":1,"face":0,"role":"task","temperature":3000,"reason":""}]})", false},
    };

    std::vector<varno_test::AjvCase> checks;
    for (const SchemaCase& c : cases) {
        ASSERT_EQ(checksAccept(c), c.accepted) << c.name;
        const QJsonDocument document = QJsonDocument::fromJson(c.answer);
        ASSERT_TRUE(document.isObject()) << c.name;
        checks.push_back({QString::fromLatin1(c.name),
                          c.fixtures ? QStringLiteral("fixtures") : QStringLiteral("materials"), document.object()});
    }
    const QMap<QString, bool> verdicts = varno_test::ajvVerdicts(
        {{QStringLiteral("fixtures"), answerSchema(true)}, {QStringLiteral("materials"), answerSchema(false)}}, checks);
    ASSERT_EQ(verdicts.size(), static_cast<qsizetype>(std::size(cases)));
    for (const SchemaCase& c : cases)
        EXPECT_EQ(verdicts.value(QString::fromLatin1(c.name)), c.accepted) << c.name;
}
