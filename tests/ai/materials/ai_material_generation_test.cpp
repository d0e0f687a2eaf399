/*
 * Checks the steps from a design brief to finished materials without running an agent: the prompt
 * text, the reading of the reply, the material made from one picture, and the four made from a
 * room atlas. A reply is treated as unreliable input, so unusable text or values lead to defaults,
 * while an unusable picture raises a runtime_error. Textures come back as PNG bytes, which the
 * tests decode again to check sizes and colours.
 */
#include "ai/materials/ai_material_generation.h"

#include <gtest/gtest.h>

#include <QImage>

#include <stdexcept>

using namespace ruvo::ai_material;

namespace {

// The format carries an alpha channel, which lets the texture test below show that the stored
// picture has lost it.
QImage filled(int w, int h, QColor colour = QColor(120, 90, 60))
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

} // namespace

TEST(AiMaterialPrompt, PartsInTheirOrder)
{
    const QString one = QString::fromUtf8(materialPrompt(QStringLiteral("橡木地板"), false, false));
    EXPECT_TRUE(one.startsWith(QStringLiteral("Use the built-in image_gen tool once to create an albedo texture tile")));
    EXPECT_TRUE(one.endsWith(QStringLiteral("\nUser's material design brief:\n橡木地板")));
    EXPECT_FALSE(one.contains(QStringLiteral("attached image")));
    const QString room = QString::fromUtf8(materialPrompt(QString(), true, true));
    // Each search text starts with a line break, so a part must also begin on its own line. A
    // missing part gives -1 and fails the comparisons below.
    const qsizetype reference = room.indexOf(QStringLiteral("\nUse the attached image to infer the style"));
    const qsizetype json = room.indexOf(QStringLiteral("\nReturn JSON with four named objects"));
    const qsizetype fields = room.indexOf(QStringLiteral("\nAfter image generation, respond only with JSON."));
    EXPECT_GT(reference, 0);
    EXPECT_GT(json, reference);
    EXPECT_GT(fields, json);
    // An empty brief keeps its heading and adds nothing after it.
    EXPECT_TRUE(room.endsWith(QStringLiteral("brief:\n")));
}

// A code fence and outer blanks are removed, but prose before the object is not skipped. Anything
// other than an object gives an empty result instead of an exception.
TEST(AiMaterialReply, FencedBlocksAndGarbage)
{
    EXPECT_EQ(parseReplyObject(QStringLiteral("  ```json\n{\"name\":\"Oak\"}\n```  ")).value("name").toString(), "Oak");
    EXPECT_EQ(parseReplyObject(QStringLiteral("{\"name\":\"Oak\"}")).value("name").toString(), "Oak");
    EXPECT_TRUE(parseReplyObject(QStringLiteral("Here: {\"name\":\"Oak\"}")).isEmpty());
    EXPECT_TRUE(parseReplyObject(QStringLiteral("[1]")).isEmpty());
}

TEST(AiMaterialFromImage, FieldsFromTheReplyWithinTheirRanges)
{
    struct Case {
        const char* reply;
        const char* category;
        double roughness, metallic, transmission;
        bool mirror;
    };
    // Surface and family match by exact case, so "Glass" and "Wood" count as unknown. A surface
    // outranks the other fields: mirror turns metallic 0.2 into 1, and glass keeps metallic at 0
    // although the family is metal, which still sets the category. A roughness out of range or
    // given as text falls back to 0.5 and is not clamped: 2 gives 0.5, not 1.
    const Case cases[] = {
        {R"({"surface":"Glass"})", "自訂", 0.5, 0, 0, false},
        {R"({"surface":"mirror","metallic":0.2})", "自訂", 0.04, 1, 0, true},
        {R"({"surface":"glass","family":"metal"})", "金屬", 0.08, 0, 0.96, false},
        {R"({"roughness":0.01})", "自訂", 0.5, 0, 0, false},
        {R"({"roughness":2})", "自訂", 0.5, 0, 0, false},
        {R"({"roughness":"0.3"})", "自訂", 0.5, 0, 0, false},
        {R"({"roughness":0.3,"family":"wood"})", "木材", 0.3, 0, 0, false},
        {R"({"family":"Wood"})", "自訂", 0.5, 0, 0, false},
        {R"({"family":"metal"})", "金屬", 0.5, 1, 0, false},
        {"not json at all", "自訂", 0.5, 0, 0, false},
    };
    for (const Case& c : cases) {
        const GeneratedMaterial generated = materialFromImage(filled(64, 64), QString::fromUtf8(c.reply), QStringLiteral("AI"));
        EXPECT_EQ(generated.material.category, QString::fromUtf8(c.category)) << c.reply;
        EXPECT_DOUBLE_EQ(generated.material.roughness, c.roughness) << c.reply;
        EXPECT_DOUBLE_EQ(generated.material.metallic, c.metallic) << c.reply;
        EXPECT_DOUBLE_EQ(generated.material.transmission, c.transmission) << c.reply;
        EXPECT_EQ(generated.material.mirror, c.mirror) << c.reply;
    }
}

TEST(AiMaterialFromImage, TextureNameAndTileSize)
{
    // The longer side is reduced to 2048 and the other follows: 1500 * 2048 / 3000 = 1024. The
    // tile height does not follow the picture, which would give 300 for a width of 600; without a
    // value in the reply it stays at 500.
    const GeneratedMaterial wide =
        materialFromImage(filled(3000, 1500), QStringLiteral(R"({"tileWidthMm":600,"coat":0.3})"), QStringLiteral("AI"));
    ASSERT_EQ(wide.textures.size(), 1);
    // The material refers to its texture by key, so the two must match for the picture to be
    // found.
    EXPECT_EQ(wide.textures.firstKey(), wide.material.albedo);
    const QImage stored = QImage::fromData(wide.textures.first(), "PNG");
    EXPECT_EQ(stored.size(), QSize(2048, 1024));
    EXPECT_FALSE(stored.hasAlphaChannel());
    EXPECT_DOUBLE_EQ(wide.material.width, 600);
    EXPECT_DOUBLE_EQ(wide.material.height, 500);
    EXPECT_DOUBLE_EQ(wide.material.coat, 0.3);

    const QString longName(200, QLatin1Char('n'));
    EXPECT_EQ(materialFromImage(filled(8, 8), "{\"name\":\"" + longName + "\"}", "AI").material.name.size(), 120);
    // A name of blanks counts as missing and takes the fallback passed by the caller.
    EXPECT_EQ(materialFromImage(filled(8, 8), QStringLiteral(R"({"name":"   "})"), QStringLiteral("預設")).material.name,
              QStringLiteral("預設"));
    EXPECT_EQ(materialFromImage(filled(8, 8), QStringLiteral(R"({"name":"  Warm   oak "})"), "AI").material.name,
              QStringLiteral("Warm oak"));
    // Written out instead of EXPECT_THROW so that the message can be compared too.
    try {
        materialFromImage(QImage(), QString(), QStringLiteral("AI"));
        FAIL() << "a null image was accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Missing generated material image.");
    }
}

// Quarters are numbered by rows: floor top left, wall top right, ceiling bottom left, furniture
// bottom right. Each of 512 pixels loses 10 on every side, leaving 492.
TEST(AiMaterialAtlas, QuadrantsInsetAndNamed)
{
    QImage atlas(1024, 1024, QImage::Format_RGB32);
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    for (int i = 0; i < 4; ++i)
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; ++x)
                atlas.setPixelColor(x + (i % 2) * 512, y + (i / 2) * 512, colours[i]);
    // A one-pixel border of another colour that the inset keeps out.
    for (int x = 0; x < 1024; ++x)
        atlas.setPixelColor(x, 0, Qt::white);
    // The last argument picks the language of the default names: true gives "AI wall" and the
    // like, false the Chinese ones.
    const auto materials = roomMaterialsFromAtlas(
        atlas, QStringLiteral(R"({"floor":{"name":"Oak","family":"wood"},"wall":{"surface":"mirror"}})"), true);
    const char* names[] = {"Oak", "AI wall", "AI ceiling", "AI furniture"};
    for (int i = 0; i < 4; ++i) {
        const QImage texture = QImage::fromData(materials[i].textures.first(), "PNG");
        EXPECT_EQ(texture.size(), QSize(492, 492)) << i;
        // PNG is lossless, so the colour compares exactly; in the top two quarters a missing inset
        // would show white here.
        EXPECT_EQ(texture.pixelColor(0, 0), colours[i]) << i;
        EXPECT_EQ(materials[i].material.name, QString::fromLatin1(names[i])) << i;
    }
    EXPECT_TRUE(materials[1].material.mirror);
    EXPECT_EQ(roomMaterialsFromAtlas(QImage(128, 128, QImage::Format_RGB32), QString(), false)[2].material.name,
              QStringLiteral("AI 天花"));
    // The inset shrinks with the atlas: a quarter of 64 pixels loses 1 on every side, leaving 62.
    EXPECT_EQ(QImage::fromData(roomMaterialsFromAtlas(QImage(128, 128, QImage::Format_RGB32), QString(), false)[0]
                                   .textures.first())
                  .size(),
              QSize(62, 62));
    // One side below 128 is enough for refusal, however long the other is.
    EXPECT_THROW(roomMaterialsFromAtlas(QImage(127, 512, QImage::Format_RGB32), QString(), true), std::runtime_error);
}
