// Fixture answers become lights at the fixtures; faults refuse the answer,
// implausible fixtures, unlisted faces and repeats are dropped silently.
#include "ai/scene_answers/fixture_lights.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <cmath>
#include <optional>

using namespace ruvo;
using namespace ruvo::ai_scene;

namespace {

// The id doubles as the name, which is why the spot's name is expected to end in "P1 down".
// Length, cross length and heading keep their defaults unless the caller sets them.
CapturePart part(const char* id, const Bounds& bounds)
{
    CapturePart made;
    made.id = QString::fromLatin1(id);
    made.name = QString::fromLatin1(id);
    made.bounds = bounds;
    return made;
}

// 1: a 200 mm downlight with a downward face 3 and a wall face 4;
// 2: a 5 mm stud; 3: a 1200 x 40 strip at 30 degrees; 4: a 140 mm strip;
// 5: a 1000 x 500 panel measured as a strip.
std::vector<CapturePart> parts()
{
    CapturePart down = part("down", {{900, 900, 2500}, {1100, 1100, 2600}});
    // Each face holds its number, outward normal, centre and area; the expected light positions
    // and aims follow from the normal and the centre.
    down.faces = {{3, {0, 0, -1}, {1000, 1000, 2500}, 31000}, {4, {1, 0, 0}, {1100, 1000, 2550}, 5000}};
    CapturePart stud = part("stud", {{0, 0, 0}, {5, 5, 5}});
    // The bounds follow the axes, so the turned strip spans only about 1200 x cos 30 = 1040 mm
    // along X. The light's length has to come from horizontalLength instead.
    CapturePart strip = part("strip", {{0, 0, 2600}, {1040, 600, 2620}});
    strip.horizontalLength = 1200;
    strip.crossLength = 40;
    strip.heading = 30;
    CapturePart shortStrip = part("short", {{0, 0, 0}, {140, 20, 20}});
    shortStrip.horizontalLength = 140;
    shortStrip.crossLength = 20;
    CapturePart panel = part("panel", {{0, 0, 0}, {1000, 500, 20}});
    panel.horizontalLength = 1000;
    panel.crossLength = 500;
    return {down, stud, strip, shortStrip, panel};
}

QJsonArray answer(const char* json)
{
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").array();
}

// When the parse throws, lights stays empty because the assignment never happens. Roles is filled
// through a reference, though, so it could keep entries from before the fault, and the refusal
// test checks it separately.
struct Outcome {
    std::vector<RenderLight> lights;
    QHash<QString, QString> roles;
    std::optional<std::string> error;
};

// The project argument stands for lights already in the project. The empty list passed after it
// stands for lights found by earlier sections.
Outcome run(const char* json, const std::vector<RenderLight>& project = {})
{
    Outcome outcome;
    try {
        outcome.lights = fixtureLights(answer(json), parts(), project, {}, outcome.roles);
    } catch (const std::runtime_error& error) {
        outcome.error = error.what();
    }
    return outcome;
}

} // namespace

TEST(FixtureAnswers, InvalidAnswersAreRefusedWholeWithTheirMessages)
{
    const char* const invalid = "The AI proposed an invalid part, face or material number.";
    // With five parts, 6 is the first number out of range. Face 0 is valid and names no particular
    // face, but leaving the face out is a fault, and type names are case-sensitive.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"part":0,"type":"bulb","face":0})", invalid},
        {R"({"part":2.5,"type":"bulb","face":0})", invalid},
        {R"({"part":6,"type":"bulb","face":0})", invalid},
        {R"({"part":"1","type":"bulb","face":0})", invalid},
        {R"({"part":1,"type":"bulb","face":0.5})", invalid},
        {R"({"part":1,"type":"bulb"})", invalid},
        {R"({"part":1,"type":"Bulb","face":0})", "The AI proposed an unknown fixture type."},
        // The stud is dropped as implausible, yet naming it again is a repeat.
        {R"({"part":2,"type":"bulb","face":0},{"part":2,"type":"spot","face":0})", "The AI repeated a fixture."},
        // A good light before the fault goes with the answer.
        {R"({"part":1,"type":"spot","face":3,"role":"task"},{"part":1,"type":"spot","face":3})",
         "The AI repeated a fixture."},
    };
    for (const auto& [json, message] : cases) {
        const Outcome outcome = run(json);
        EXPECT_EQ(outcome.error.value_or("accepted"), message) << json;
        EXPECT_TRUE(outcome.roles.isEmpty()) << json;
    }
}

TEST(FixtureAnswers, ImplausibleFixturesAndUnlistedFacesAreDropped)
{
    // Each answer falls for its own reason: the stud is too small, the 140 mm strip too short, the
    // panel too wide for a strip, and face 9 is not listed for part 1. Unlike in material answers,
    // an unlisted face is no error here.
    for (const char* json : {R"({"part":2,"type":"bulb","face":0})", R"({"part":4,"type":"strip","face":0})",
                             R"({"part":5,"type":"strip","face":0})", R"({"part":1,"type":"spot","face":9})"}) {
        const Outcome outcome = run(json);
        EXPECT_FALSE(outcome.error) << json;
        EXPECT_TRUE(outcome.lights.empty()) << json;
    }
}

TEST(FixtureAnswers, LightsSitAtTheirFixturesAndAimOutOfTheirFaces)
{
    const Outcome outcome = run(R"({"part":1,"type":"spot","face":3,"temperature":9000,"role":"accent"})");
    ASSERT_EQ(outcome.lights.size(), 1u);
    const RenderLight& spot = outcome.lights[0];
    // The light sits 22 mm off the face centre along its normal: 2500 - 22 = 2478 for the downward
    // face, 1100 + 22 = 1122 for the wall face.
    EXPECT_EQ(spot.position, (Vec3{1000, 1000, 2500 - 22}));
    EXPECT_NEAR(spot.azimuth, 0, 1e-9);
    EXPECT_NEAR(spot.elevation, -90, 1e-9);
    EXPECT_TRUE(spot.spot);
    EXPECT_DOUBLE_EQ(spot.strength, 2.8);
    // Temperatures are clamped to 2400 to 6500: 9000 becomes 6500 and 1800 further down becomes
    // 2400.
    EXPECT_DOUBLE_EQ(spot.temperature, 6500);
    EXPECT_DOUBLE_EQ(spot.innerAngle, 38);
    EXPECT_DOUBLE_EQ(spot.outerAngle, 74);
    EXPECT_DOUBLE_EQ(spot.sourceRadius, 72);
    EXPECT_EQ(spot.name, QStringLiteral("射燈 / Spot · P1 down"));
    EXPECT_EQ(outcome.roles.value(spot.id), QStringLiteral("accent"));
    // The id derives from the part id alone, not from type or face, so identifying the same
    // fixture again gives the same id.
    EXPECT_EQ(spot.id, fixtureLightId(QStringLiteral("down")));
    EXPECT_EQ(spot.id.size(), 36) << "no braces";

    const Outcome wall = run(R"({"part":1,"type":"spot","face":4,"role":"glow"})");
    ASSERT_EQ(wall.lights.size(), 1u);
    EXPECT_EQ(wall.lights[0].position, (Vec3{1122, 1000, 2550}));
    EXPECT_NEAR(wall.lights[0].azimuth, 0, 1e-9);
    EXPECT_NEAR(wall.lights[0].elevation, 0, 1e-9);
    EXPECT_DOUBLE_EQ(wall.lights[0].temperature, 3200) << "no temperature given";
    EXPECT_TRUE(wall.roles.isEmpty()) << "an unknown role records nothing";

    const Outcome bulb = run(R"({"part":1,"type":"bulb","face":0,"temperature":1800})");
    ASSERT_EQ(bulb.lights.size(), 1u);
    // Without a face the light hangs 22 mm under the middle of the part's bounds, whose underside
    // is at 2500, and points straight down.
    EXPECT_EQ(bulb.lights[0].position, (Vec3{1000, 1000, 2478}));
    EXPECT_FALSE(bulb.lights[0].spot);
    EXPECT_DOUBLE_EQ(bulb.lights[0].temperature, 2400);
    EXPECT_DOUBLE_EQ(bulb.lights[0].elevation, -90);

    // The position is again the centre of the bounds, (520, 300), 22 mm under the underside at
    // 2600, while the direction comes from the measured heading.
    const Outcome strip = run(R"({"part":3,"type":"strip","face":0,"role":"task"})");
    ASSERT_EQ(strip.lights.size(), 1u);
    EXPECT_DOUBLE_EQ(strip.lights[0].linearLength, 1200);
    EXPECT_DOUBLE_EQ(strip.lights[0].azimuth, 30);
    EXPECT_DOUBLE_EQ(strip.lights[0].strength, 4.5);
    EXPECT_EQ(strip.lights[0].position, (Vec3{520, 300, 2578}));
    EXPECT_DOUBLE_EQ(strip.lights[0].sourceRadius, 120);
}

TEST(FixtureAnswers, IdentifyingAgainYieldsTheSameIdsAndDropsThem)
{
    const char* json = R"({"part":1,"type":"bulb","face":0},{"part":3,"type":"strip","face":0})";
    const Outcome first = run(json);
    ASSERT_EQ(first.lights.size(), 2u);
    // The second run proposes the same ids at the same positions, so nothing new is left once the
    // first run's lights are in the project.
    EXPECT_TRUE(run(json, first.lights).lights.empty());
    // Lights of earlier sections count as well.
    QHash<QString, QString> roles;
    EXPECT_TRUE(fixtureLights(answer(json), parts(), {}, first.lights, roles).empty());
}
