// What one section run sends: the answer schema, the prompt and the image.
#include "ai/scene_answers/scene_prompts.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

using namespace ruvo;
using namespace ruvo::ai_scene;

namespace {

// Only partData is filled, the JSON that the prompt quotes. The name is not ASCII, so the prompt's
// UTF-8 encoding is exercised too.
WhiteModelCapture oneBox()
{
    WhiteModelCapture capture;
    capture.partData.append(QJsonObject{{QStringLiteral("part"), 1}, {QStringLiteral("name"), QStringLiteral("柜")}});
    return capture;
}

// A value that is not an array gives an empty list, so a wrong path into the schema shows up as a
// mismatch.
QStringList strings(const QJsonValue& value)
{
    QStringList out;
    for (const QJsonValue& each : value.toArray())
        out << each.toString();
    return out;
}

} // namespace

TEST(ScenePrompts, SchemasRequireEveryPropertyInSortedOrderAndNothingElse)
{
    // The flag picks the answer kind: true for fixtures, false for materials.
    const QJsonObject fixtures = answerSchema(true);
    EXPECT_EQ(strings(fixtures[QStringLiteral("required")]), (QStringList{"assignments", "summary"}));
    EXPECT_EQ(fixtures[QStringLiteral("additionalProperties")], QJsonValue(false));
    const QJsonObject item = fixtures[QStringLiteral("properties")][QStringLiteral("assignments")][QStringLiteral("items")].toObject();
    // QJsonObject sorts its keys but an array keeps its order, so the required names must already
    // be listed alphabetically. The role values further down are not sorted.
    EXPECT_EQ(strings(item[QStringLiteral("required")]),
              (QStringList{"face", "part", "reason", "role", "temperature", "type"}));
    EXPECT_EQ(strings(item[QStringLiteral("properties")][QStringLiteral("type")][QStringLiteral("enum")]),
              (QStringList{"bulb", "spot", "strip"}));
    EXPECT_EQ(strings(item[QStringLiteral("properties")][QStringLiteral("role")][QStringLiteral("enum")]),
              (QStringList{"ambient", "task", "accent", "decorative"}));
    const QJsonObject materials = answerSchema(false);
    EXPECT_EQ(strings(materials[QStringLiteral("properties")][QStringLiteral("assignments")][QStringLiteral("items")]
                               [QStringLiteral("required")]),
              (QStringList{"face", "part", "preset", "tint"}));
    // Compact output drops only the layout and leaves string contents alone, so this also bars any
    // schema text that contains a space.
    const QByteArray compact = QJsonDocument(materials).toJson(QJsonDocument::Compact);
    EXPECT_FALSE(compact.contains(' '));
    EXPECT_FALSE(compact.contains('\n'));
}

TEST(ScenePrompts, FixturePromptsEndWithThePartsAndMaterialPromptsWithTheBrief)
{
    RenderMaterial oak;
    oak.name = QStringLiteral("Oak");
    oak.category = QStringLiteral("Wood");
    oak.tint = QColor(0xC8, 0xA0, 0x6E);
    oak.roughness = 0.5;
    // The brief passed here must not reach the prompt: only material prompts carry the user's
    // style.
    const QString fixtures = QString::fromUtf8(analysisPrompt(oneBox(), true, {oak}, QStringLiteral("ignored"), false));
    EXPECT_TRUE(fixtures.startsWith(QStringLiteral("Recognize actual existing light fittings")));
    EXPECT_TRUE(fixtures.contains(QStringLiteral("\nSTYLE REFERENCE attached: no\n")));
    // Keys come out sorted, so name precedes part although oneBox() inserts part first.
    EXPECT_TRUE(fixtures.endsWith(QStringLiteral("PARTS (millimetres, X/Y horizontal, Z up):\n[{\"name\":\"柜\",\"part\":1}]")))
        << fixtures.right(80).toStdString();
    EXPECT_FALSE(fixtures.contains(QStringLiteral("ignored")));

    const QString materials
        = QString::fromUtf8(analysisPrompt(oneBox(), false, {oak}, QStringLiteral("淺木"), true));
    EXPECT_TRUE(materials.startsWith(QStringLiteral("You are assigning editable CAD materials")));
    EXPECT_TRUE(materials.contains(QStringLiteral("\nSTYLE REFERENCE attached: yes\n")));
    // The row starts with the preset number, counted from 0 as in the answers. The tint is written
    // in lower-case hex, and transmission and mirror show the material's defaults.
    EXPECT_TRUE(materials.contains(QStringLiteral(
        "\nNATIVE MATERIALS [preset, category, name, tint, roughness, transmission, mirror]:\n"
        "[[0,\"Wood\",\"Oak\",\"#c8a06e\",0.5,0,false]]\nUser style brief:\n淺木")));
    EXPECT_TRUE(materials.endsWith(QStringLiteral("淺木")));
}

TEST(ScenePrompts, PointsRoundToTenthsHalvesAwayFromZero)
{
    // 1.25 is exact in binary and so a true half: it goes to 1.3 and -1.25 to -1.3, while 0.04
    // drops to 0.
    EXPECT_EQ(pointJson({1.25, -1.25, 0.04}), (QJsonArray{1.3, -1.3, 0.0}));
}

TEST(ScenePrompts, TheStyleReferenceStandsBesideTheCaptureScaledIntoItsBox)
{
    QImage labelled(1280, 476, QImage::Format_RGB32);
    labelled.fill(Qt::gray);
    // Without a reference the capture passes through unchanged.
    EXPECT_EQ(composeStyleReference(labelled, QImage()), labelled);
    QImage reference(1600, 1200, QImage::Format_RGB32);
    reference.fill(Qt::red);
    // The width limit decides the scale: 800 / 1600 = 0.5 is less than 725 / 1200. The reference
    // starts 26 pixels down, so the height is 26 + 600 = 626.
    const QImage composed = composeStyleReference(labelled, reference);
    // 1600 x 1200 into 800 x 725: 800 x 600.
    EXPECT_EQ(composed.size(), QSize(1280 + 800, 626));
    EXPECT_EQ(composed.pixelColor(1280 + 400, 26 + 300), QColor(Qt::red));
    // This pixel lies below the 476 rows of the capture, where the taller composition shows its
    // background.
    EXPECT_EQ(composed.pixelColor(100, 600), QColor(QStringLiteral("#202631")));
}
