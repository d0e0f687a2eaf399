// Material answers are checked element by element against the capture and the
// library; the first fault refuses the whole answer with its message.
#include "ai/scene_answers/answer_validation.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

using namespace ruvo;
using namespace ruvo::ai_scene;

namespace {

// The parser's wording is pinned here letter for letter, so a reworded message must change in both
// places. One message covers part, face and preset numbers alike.
const char* const invalidNumber = "The AI proposed an invalid part, face or material number.";
const char* const outside = "The AI tried to assign a surface outside the captured selection.";
const char* const overlapping = "The AI returned overlapping material assignments.";
const char* const badTint = "The AI proposed an invalid material tint.";

// Part 1 "cab" in scope whole with faces 3 and 4; part 2 "door" only through face 7.
WhiteModelCapture capture()
{
    // An answer names a part by its position in made.parts counted from 1, so "part":1 is the
    // cabinet, whereas a face is named by its own number: 3, 4 and 7 are not positions in the face
    // lists.
    WhiteModelCapture made;
    CapturePart cabinet;
    cabinet.id = QStringLiteral("cab");
    cabinet.name = QStringLiteral("Cabinet");
    // Face 0 in an answer means the whole object. That is accepted for the cabinet, which sets
    // this flag, and refused as outside the selection for the door, which leaves it at its
    // default.
    cabinet.wholeAllowed = true;
    cabinet.faces = {{3, {0, 0, 1}, {}, 10}, {4, {1, 0, 0}, {}, 5}};
    CapturePart door;
    door.id = QStringLiteral("door");
    door.name = QStringLiteral("Door");
    door.faces = {{7, {0, -1, 0}, {}, 8}};
    made.parts = {cabinet, door};
    return made;
}

QList<RenderMaterial> library()
{
    // Presets count from 0 in list order: 0 is oak, 1 is stone, and 2 is the first number out of
    // range.
    RenderMaterial oak;
    oak.name = QStringLiteral("Oak");
    oak.tint = QColor(200, 160, 110);
    RenderMaterial stone;
    stone.name = QStringLiteral("Stone");
    stone.roughness = 0.2;
    return {oak, stone};
}

QJsonArray answer(const char* json)
{
    // The brackets let a case hold no element, one, or several parted by commas. Text that is not
    // valid JSON gives an empty array, which parses as an answer without assignments, so a refusal
    // case must be well formed to reach its fault.
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").array();
}

// The error text of a parse, or none.
std::optional<std::string> refusal(const char* json)
{
    // Only std::runtime_error counts as a refusal; an exception of another type escapes and fails
    // the test.
    try {
        parseMaterialAssignments(answer(json), capture(), library());
        return std::nullopt;
    } catch (const std::runtime_error& error) {
        return std::string(error.what());
    }
}

} // namespace

// A whole-object element overlaps one for a face of the same part in either order, while faces 3
// and 4 can take different presets. A tint needs the # and six hex digits in either case; the
// trailing newline is a case of its own because a pattern ending in $ can let it through. A
// missing tint passes like an empty one.
TEST(MaterialAnswers, EachFaultIsRefusedWithItsMessage)
{
    struct Case {
        const char* json;
        const char* message; // null: accepted
    };
    // JSON numbers arrive as doubles, so 2.0 is a valid part and 2.5 is not. The numeric range is
    // checked apart from the selection: face 1000001 is an invalid number, but face 5 is a
    // plausible number the cabinet does not list, hence the other message.
    const Case cases[] = {
        {R"({"part":2.0,"face":7,"preset":0,"tint":""})", nullptr},
        {R"({"part":2.5,"face":7,"preset":0,"tint":""})", invalidNumber},
        {R"({"part":0,"face":0,"preset":0,"tint":""})", invalidNumber},
        {R"({"part":3,"face":0,"preset":0,"tint":""})", invalidNumber},
        {R"({"part":"2","face":7,"preset":0,"tint":""})", invalidNumber},
        {R"({"face":7,"preset":0,"tint":""})", invalidNumber},
        {R"({"part":1,"face":-1,"preset":0,"tint":""})", invalidNumber},
        {R"({"part":1,"face":1000001,"preset":0,"tint":""})", invalidNumber},
        {R"({"part":1,"face":3.5,"preset":0,"tint":""})", invalidNumber},
        {R"({"part":1,"face":5,"preset":0,"tint":""})", outside},
        {R"({"part":2,"face":0,"preset":0,"tint":""})", outside},
        {R"({"part":1,"face":3,"preset":0,"tint":""},{"part":1,"face":3,"preset":1,"tint":""})", overlapping},
        {R"({"part":1,"face":0,"preset":0,"tint":""},{"part":1,"face":3,"preset":1,"tint":""})", overlapping},
        {R"({"part":1,"face":3,"preset":0,"tint":""},{"part":1,"face":0,"preset":1,"tint":""})", overlapping},
        {R"({"part":1,"face":3,"preset":0,"tint":""},{"part":1,"face":4,"preset":1,"tint":""})", nullptr},
        {R"({"part":1,"face":3,"preset":2,"tint":""})", invalidNumber},
        {R"({"part":1,"face":3,"preset":-1,"tint":""})", invalidNumber},
        {R"({"part":1,"face":3,"preset":0.5,"tint":""})", invalidNumber},
        {R"({"part":1,"face":3,"preset":0,"tint":"#A0b1C2"})", nullptr},
        {R"({"part":1,"face":3,"preset":0,"tint":"#abc"})", badTint},
        {R"({"part":1,"face":3,"preset":0,"tint":"a0b1c2"})", badTint},
        {R"({"part":1,"face":3,"preset":0,"tint":"#a0b1c2 "})", badTint},
        {R"({"part":1,"face":3,"preset":0,"tint":"#a0b1c2\n"})", badTint},
        {R"({"part":1,"face":3,"preset":0})", nullptr},
        // The first fault of an element wins: a bad part before a bad tint.
        {R"({"part":9,"face":3,"preset":0,"tint":"red"})", invalidNumber},
        {R"(7)", invalidNumber},
    };
    for (const Case& c : cases) {
        // An accepted answer turns into the word "accepted" below, so a fault that slips through
        // fails with a readable difference.
        const std::optional<std::string> got = refusal(c.json);
        if (c.message)
            EXPECT_EQ(got.value_or("accepted"), c.message) << c.json;
        else
            EXPECT_FALSE(got) << c.json << ": " << got.value_or("");
    }
}

TEST(MaterialAnswers, ElementsGroupByMaterialAndTargetWholeObjectsOrFaces)
{
    // Faces 3 and 7 share preset 0 without a tint and form the first group; face 4 has the same
    // preset with its own tint and opens a second one. Groups stand in order of first use, and
    // targets in answer order.
    const std::vector<MaterialMatch> matches = parseMaterialAssignments(
        answer(R"({"part":1,"face":3,"preset":0,"tint":""},{"part":2,"face":7,"preset":0,"tint":""},
                  {"part":1,"face":4,"preset":0,"tint":"#102030"})"),
        capture(), library());
    ASSERT_EQ(matches.size(), 2u) << "one preset with two tints is two materials";
    EXPECT_EQ(matches[0].material.tint, QColor(200, 160, 110)) << "an empty tint keeps the preset's";
    // The middle number of a target is 1 for a single face and 0 for a whole object, whose face
    // number is then 0 as well.
    EXPECT_EQ(matches[0].targets,
              (std::vector<MaterialTarget>{{QStringLiteral("cab"), 1, 3}, {QStringLiteral("door"), 1, 7}}));
    EXPECT_EQ(matches[1].material.tint, QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(matches[1].material.name, QStringLiteral("Oak"));
    EXPECT_TRUE(matches[1].textures.isEmpty());

    const std::vector<MaterialMatch> whole
        = parseMaterialAssignments(answer(R"({"part":1,"face":0,"preset":1,"tint":""})"), capture(), library());
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0].targets, (std::vector<MaterialTarget>{{QStringLiteral("cab"), 0, 0}}));
    EXPECT_EQ(whole[0].material, library()[1]);
    // An empty answer is valid and yields no matches, not an error.
    EXPECT_TRUE(parseMaterialAssignments(QJsonArray(), capture(), library()).empty());
}

TEST(DuplicateLights, SameIdAnywhereOrCloserThan25Millimetres)
{
    RenderLight existing;
    existing.id = QStringLiteral("a");
    existing.position = {1000, 1000, 2400};
    const std::vector<RenderLight> lights{existing};
    RenderLight proposed;
    proposed.id = QStringLiteral("b");
    // The ids differ here, so only the distance of 24.9 mm can make this a duplicate. The next
    // position is sqrt(15² + 20²) = 25 mm away, and the limit itself no longer counts.
    proposed.position = {1000 + 24.9, 1000, 2400};
    EXPECT_TRUE(isDuplicateLight(lights, proposed));
    proposed.position = {1000, 1000 + 15, 2400 + 20}; // exactly 25 mm away
    EXPECT_FALSE(isDuplicateLight(lights, proposed));
    proposed.id = QStringLiteral("a");
    // More than six metres away, so only the shared id can match.
    proposed.position = {-5000, 0, 0};
    EXPECT_TRUE(isDuplicateLight(lights, proposed));
    EXPECT_FALSE(isDuplicateLight({}, proposed));
}
