/*
 * Checks the two halves of colour grading: turning a model's JSON reply into six numeric controls,
 * and applying those controls to an image. The parser tests edit one valid all-zero answer in a
 * single place, so each refusal has one cause. The grading tests use tiny images and compare
 * single pixels, with one expected value worked out from the curve itself.
 */
#include "ai/services/colour_grade.h"

#include <gtest/gtest.h>

#include <QColorSpace>
#include <QJsonArray>
#include <QJsonDocument>

using namespace ruvo::render_photo;

namespace {

// Wraps the text as a reply with a single text block. The default stop reason is the one the
// parser accepts.
QJsonObject answer(const QByteArray& text, const char* stop = "end_turn")
{
    return QJsonObject{{QStringLiteral("stop_reason"), QString::fromLatin1(stop)},
                       {QStringLiteral("content"),
                        QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                                               {QStringLiteral("text"), QString::fromUtf8(text)}}}}};
}

// Valid as it stands. It must stay free of blanks, because the helper below searches for the exact
// text of a name followed by :0.
const QByteArray zeros = R"({"exposureStops":0,"contrast":0,"saturation":0,"warmth":0,"shadows":0,"highlights":0})";

// The value is pasted in as raw JSON, so a test can also put in a string or null: warmth with
// -0.12 gives "warmth":-0.12. A name that is not in the text changes nothing.
QByteArray with(const char* name, const char* value)
{
    QByteArray text = zeros;
    const QByteArray key = QByteArray("\"") + name + "\":0";
    return text.replace(key, QByteArray("\"") + name + "\":" + value);
}

} // namespace

TEST(ColourSettings, OnlyExactlySixControlsWithinTheirLimits)
{
    const auto edge = parseColourSettings(answer(with("exposureStops", "0.45")));
    ASSERT_TRUE(edge);
    EXPECT_DOUBLE_EQ(edge->exposureStops, 0.45);
    EXPECT_TRUE(parseColourSettings(answer(with("warmth", "-0.12"))));
    // Values past a limit are refused, not clamped: 0.45 stops pass above, 0.4501 do not. A
    // seventh control, a missing one, a value of the wrong type and any text around the object are
    // refused too.
    for (const QByteArray& bad :
         {with("exposureStops", "0.4501"), with("contrast", "0.19"), with("warmth", "\"0.1\""), with("shadows", "null"),
          QByteArray(zeros).replace("}", ",\"gamma\":0}"), QByteArray(zeros).replace(",\"highlights\":0", ""),
          "Here you go: " + zeros, "```json\n" + zeros + "\n```", QByteArray("[]"), QByteArray()})
        EXPECT_FALSE(parseColourSettings(answer(bad))) << bad.constData();
    // The text itself is valid here; a reply cut off at the token limit is refused for its stop
    // reason alone.
    EXPECT_FALSE(parseColourSettings(answer(zeros, "max_tokens")));
    EXPECT_FALSE(parseColourSettings(QJsonObject{}));

    // Only the first text block counts.
    QJsonObject twoBlocks = answer("Some prose first");
    QJsonArray content = twoBlocks.value(QStringLiteral("content")).toArray();
    // Blocks of other types are skipped, so the prose is still the first text block and hides the
    // valid one after it.
    content.prepend(QJsonObject{{QStringLiteral("type"), QStringLiteral("thinking")}});
    content.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), QString::fromLatin1(zeros)}});
    twoBlocks.insert(QStringLiteral("content"), content);
    EXPECT_FALSE(parseColourSettings(twoBlocks));
    // Takes out the prose, leaving the thinking block and the valid text.
    content.removeAt(1);
    twoBlocks.insert(QStringLiteral("content"), content);
    EXPECT_TRUE(parseColourSettings(twoBlocks));
}

namespace {

// Builds an image one row high. ARGB32 stores colour apart from alpha, so a fully transparent
// pixel keeps its colour values.
QImage pixels(std::initializer_list<QRgb> values)
{
    QImage image(int(values.size()), 1, QImage::Format_ARGB32);
    int x = 0;
    for (QRgb value : values)
        image.setPixel(x++, 0, value);
    return image;
}

} // namespace

// All-zero settings must hand back the same format as well as the same pixels, which the indexed
// and premultiplied images would show. A null image stays null even with a control set.
TEST(ColourGrade, ZeroSettingsReturnTheImageUntouched)
{
    QImage indexed(4, 4, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(1, 2, 3)});
    indexed.fill(0);
    const QImage same = applyColourGrade(indexed, ColourSettings{});
    EXPECT_EQ(same.format(), QImage::Format_Indexed8);
    EXPECT_EQ(same, indexed);
    QImage premultiplied(2, 2, QImage::Format_ARGB32_Premultiplied);
    premultiplied.fill(qRgba(10, 10, 10, 128));
    EXPECT_EQ(applyColourGrade(premultiplied, ColourSettings{}).format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_TRUE(applyColourGrade(QImage(), ColourSettings{.warmth = 0.1}).isNull());
}

TEST(ColourGrade, ExposureWarmthAndTransparencyFollowTheCurve)
{
    ColourSettings brighter;
    brighter.exposureStops = 0.45;
    const QImage up = applyColourGrade(pixels({qRgb(255, 255, 255), qRgb(128, 128, 128)}), brighter);
    EXPECT_EQ(up.format(), QImage::Format_ARGB32);
    EXPECT_EQ(up.colorSpace(), QColorSpace(QColorSpace::SRgb));
    // The roll-off holds white in place: at linear 1 the curve gives f / ((f - 1) + 1), which is
    // 1.
    EXPECT_EQ(up.pixel(0, 0), qRgb(255, 255, 255));
    // Mid grey computed here from the curve: linear 0.2158, times f, rolled off, back to sRGB.
    const double f = std::pow(2.0, 0.45);
    const double lin = std::pow((128 / 255.0 + 0.055) / 1.055, 2.4);
    // With f about 1.366 and lin about 0.2159, e is about 0.2899, which comes back to sRGB as 147.
    const double e = f * lin / ((f - 1) * lin * lin + 1);
    const int expected = int(std::lround((1.055 * std::pow(e, 1 / 2.4) - 0.055) * 255));
    EXPECT_EQ(qRed(up.pixel(1, 0)), expected);
    EXPECT_GT(expected, 128);

    ColourSettings darker;
    darker.exposureStops = -0.45;
    // Darkening must lower white, so it cannot share the roll-off, which returns 1 there for any
    // f.
    EXPECT_LT(qRed(applyColourGrade(pixels({qRgb(255, 255, 255)}), darker).pixel(0, 0)), 255);

    ColourSettings warm;
    warm.warmth = 0.12;
    const QImage warmed = applyColourGrade(pixels({qRgb(128, 128, 128), qRgb(0, 0, 0), qRgb(255, 255, 255),
                                                   qRgba(7, 8, 9, 0)}), warm);
    const QRgb grey = warmed.pixel(0, 0);
    EXPECT_GT(qRed(grey), 128);
    EXPECT_EQ(qGreen(grey), 128);
    // Red rises by as much as blue falls while green stays. Black and white do not move, and a
    // fully transparent pixel keeps even its hidden colour.
    EXPECT_EQ(qRed(grey) - 128, 128 - qBlue(grey));
    EXPECT_EQ(warmed.pixel(1, 0), qRgb(0, 0, 0));
    EXPECT_EQ(warmed.pixel(2, 0), qRgb(255, 255, 255));
    EXPECT_EQ(warmed.pixel(3, 0), qRgba(7, 8, 9, 0));
}
