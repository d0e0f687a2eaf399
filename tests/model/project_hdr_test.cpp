/*
 * Checks the Radiance RGBE decoder and the function that picks the panorama bytes for an
 * environment choice. The tests build small files in memory with rgbeFile, or load one from disk,
 * pass them to decodeRgbePanorama and compare texels, size and diffuse lighting with values worked
 * out by hand. Refusals are read through errorOf, which yields the exception text, or an empty
 * string when decoding succeeds, so one table can hold accepted and refused files. Bad input of
 * any kind tried here gives the same message.
 */
#include "project_support.h"

#include "model/records/hdr_environment_bytes.h"
#include "model/records/hdr_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace ruvo;
using project_test::errorOf;
using project_test::rgbeFile;
using project_test::Rgbe;

namespace {

const std::string refused = "Invalid or unsupported Radiance RGBE panorama";

// Texels are stored row by row, four floats to a pixel, so (1, 2) channel 1 of a 16 wide image is
// index (2 * 16 + 1) * 4 + 1 = 133. Channel 3 is the alpha. There is no range check, so tests
// assert the size first where it matters.
float channel(const HdrPanorama& p, int x, int y, int c)
{
    return p.texels[(std::size_t(y) * p.width + x) * 4 + c];
}

Rgbe value(double v)
{
    // Mantissa in 128..255 with exponent e: v = m * 2^(e - 136).
    int e = 0;
    // frexp returns a fraction from 0.5 up to but not including 1 for positive v, so m * 256 fits
    // a byte. 1.0 splits into 0.5 and exponent 1, giving mantissa 128 and exponent byte 129; 2.0
    // gives 128 and 130.
    const double m = std::frexp(v, &e);
    return Rgbe{(unsigned char)(m * 256), (unsigned char)(m * 256), (unsigned char)(m * 256),
        (unsigned char)(e + 128)};
}

} // namespace

TEST(ProjectHdr, DecodesImageMagickFileToTheValuesItWrote)
{
    const QByteArray bytes = project_test::readFile(QStringLiteral(VARNO_TEST_DATA_DIR "/imagemagick_ramp.hdr"));
    // readFile returns an empty array when the file cannot be opened, so a missing test file stops
    // here and is not reported as a decoding error.
    ASSERT_FALSE(bytes.isEmpty());
    const HdrPanorama p = decodeRgbePanorama(bytes);
    ASSERT_EQ(p.width, 16);
    ASSERT_EQ(p.height, 8);
    ASSERT_EQ(p.texels.size(), 16u * 8u * 4u);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Red rises with x, green with y, and blue stays constant. The three share one
            // exponent, so the allowed error follows the largest: 1/128 where red is 1, but
            // 0.25/128 at the black corner, where blue leads.
            const double expected[3] = {x / 15.0, y / 7.0, 0.25};
            // RGBE keeps 8 bits of mantissa relative to the brightest channel.
            const double tolerance = *std::max_element(expected, expected + 3) / 128.0;
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(channel(p, x, y, c), expected[c], tolerance) << x << "," << y << " c" << c;
            EXPECT_EQ(channel(p, x, y, 3), 1.0f);
        }
    }
}

TEST(ProjectHdr, FlatAndRunLengthRowsDecodeAlike)
{
    // The pattern makes the run-length writer use both packet kinds. Red changes at each x and
    // becomes literals, while the exponent byte forms a run of 5, a lone 0 at x = 5 and a run of
    // 26.
    auto pattern = [](int x, int y) {
        return Rgbe{(unsigned char)(128 + x), (unsigned char)(200 - y), (unsigned char)(x % 3 ? 130 : 250),
            (unsigned char)(x == 5 ? 0 : 128 + (y % 4))};
    };
    const HdrPanorama flat = decodeRgbePanorama(rgbeFile(32, 16, pattern, false));
    const HdrPanorama runs = decodeRgbePanorama(rgbeFile(32, 16, pattern, true));
    EXPECT_EQ(flat.texels, runs.texels);
    EXPECT_EQ(flat.diffuseLighting, runs.diffuseLighting);
    // Exponent byte 0 is black whatever the mantissa.
    EXPECT_EQ(channel(flat, 5, 3, 0), 0.0f);
    // At (2, 1) the red mantissa is 130 and the exponent byte 129, so the result is 130 / 128 =
    // 1.015625. The mantissa is used as it is, without adding a half.
    EXPECT_FLOAT_EQ(channel(flat, 2, 1, 0), 130.0f * std::ldexp(1.0f, 129 - 136));
}

TEST(ProjectHdr, LargePanoramaIsAveragedIntoTheGrid)
{
    // Even rows: 1 in the left half, 2 in the right; odd rows black.
    const Rgbe one = value(1.0);
    const Rgbe two = value(2.0);
    // Halving the size merges blocks of 2 by 2 pixels. On the left that is (1 + 1 + 0 + 0) / 4 =
    // 0.5 and on the right (2 + 2) / 4 = 1. Picking one row instead of averaging would give 0 or
    // the full value.
    const QByteArray bytes = rgbeFile(4096, 2048, [&](int x, int y) {
        if (y % 2)
            return Rgbe{0, 0, 0, 0};
        return x < 2048 ? one : two;
    }, true);
    const HdrPanorama p = decodeRgbePanorama(bytes);
    ASSERT_EQ(p.width, 2048);
    ASSERT_EQ(p.height, 1024);
    EXPECT_FLOAT_EQ(channel(p, 0, 0, 0), 0.5f);
    // Texel 1023 covers source columns 2046 and 2047, the last of the left half, and texel 1024
    // starts at 2048. The pair shows that the two halves do not bleed into each other.
    EXPECT_FLOAT_EQ(channel(p, 1023, 511, 1), 0.5f);
    EXPECT_FLOAT_EQ(channel(p, 1024, 1023, 2), 1.0f);

    // A width of 2000 is below the 2048 grid and keeps its own size; it is not scaled up.
    const HdrPanorama full = decodeRgbePanorama(rgbeFile(2000, 1000, project_test::unitPixel, true));
    EXPECT_EQ(full.width, 2000);
    EXPECT_EQ(full.height, 1000);
}

TEST(ProjectHdr, UniformPanoramaLighting)
{
    const HdrPanorama p = decodeRgbePanorama(rgbeFile(256, 128, project_test::unitPixel, true));
    for (int c = 0; c < 3; ++c) {
        // The lighting holds nine spherical harmonic terms of three channels, indexed term * 3 +
        // c. For radiance 1 the constant term is the sphere's area times the basis value, 4 * pi *
        // 0.282095, about 3.545, and the other eight integrate to zero.
        EXPECT_NEAR(p.diffuseLighting[c], 4 * M_PI * 0.282095, 1e-3);
        for (int term = 1; term < 9; ++term)
            EXPECT_NEAR(p.diffuseLighting[term * 3 + c], 0.0, 1e-3) << term;
    }
    // Bright sky, dark ground: the z term points up.
    const HdrPanorama sky = decodeRgbePanorama(rgbeFile(64, 32, [](int, int y) {
        return y < 16 ? project_test::unitPixel(0, 0) : Rgbe{0, 0, 0, 0};
    }, false));
    EXPECT_GT(sky.diffuseLighting[2 * 3], 0.5f);
    EXPECT_NEAR(sky.diffuseLighting[1 * 3], 0.0, 1e-3);
}

TEST(ProjectHdr, ClampsVeryBrightPixels)
{
    // Red decodes to 255 * 2^114, about 5.3e36, far above the limit. Channels are clamped one by
    // one, so red and green end up equal although their mantissas differ, and a zero mantissa
    // stays zero.
    const HdrPanorama p = decodeRgbePanorama(rgbeFile(8, 4, [](int, int) {
        return Rgbe{255, 10, 0, 250};
    }, false));
    EXPECT_EQ(channel(p, 0, 0, 0), 60000.0f);
    EXPECT_EQ(channel(p, 0, 0, 1), 60000.0f);
    EXPECT_EQ(channel(p, 0, 0, 2), 0.0f);
}

TEST(ProjectHdr, HeaderAndShapeRules)
{
    // The 64 KiB of filler is more than the small shapes need: 8 by 4 flat pixels take 128 bytes.
    // Those cases are therefore refused for their resolution line and not for missing data.
    auto withResolution = [](const QByteArray& line) {
        return QByteArray("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n") + line + "\n" + QByteArray(1 << 16, '\x80');
    };
    struct Case {
        const char* what;
        QByteArray bytes;
        bool ok;
    };
    // mid(11) drops the "#?RADIANCE" line with its newline so that another magic line can take its
    // place. The oversized header puts a newline at offset 4000, so it is made of more than one
    // line. Pixel 1, 1, 1 is the repeat marker of the older Radiance run coding, which is refused.
    const Case cases[] = {
        {"width 7", withResolution("-Y 3 +X 7"), false},
        {"width 8194", withResolution("-Y 4097 +X 8194"), false},
        {"odd width", withResolution("-Y 4 +X 9"), false},
        {"height not half", withResolution("-Y 5 +X 8"), false},
        {"upside down", withResolution("+Y 4 +X 8"), false},
        {"five tokens", withResolution("-Y 4 +X 8 9"), false},
        {"rgbe magic and extra lines",
            QByteArray("#?RGBE\n# made by hand\nEXPOSURE=1.0\n") + rgbeFile(8, 4, project_test::unitPixel, false).mid(11), true},
        {"no format line", QByteArray("#?RADIANCE\n\n-Y 4 +X 8\n") + QByteArray(128, '\x80'), false},
        {"wrong magic", QByteArray("#?RADIANCEX\nFORMAT=32-bit_rle_rgbe\n\n-Y 4 +X 8\n") + QByteArray(128, '\x80'), false},
        {"header beyond 64 KiB",
            QByteArray("#?RADIANCE\n") + QByteArray(70'000, '#').replace(4000, 1, "\n") + "\nFORMAT=32-bit_rle_rgbe\n\n-Y 4 +X 8\n"
                + QByteArray(128, '\x80'),
            false},
        {"trailing bytes", rgbeFile(8, 4, project_test::unitPixel, true) + "tail", true},
        {"old run marker in a flat row",
            rgbeFile(8, 4, [](int x, int) { return x == 3 ? Rgbe{1, 1, 1, 130} : Rgbe{128, 128, 128, 129}; }, false), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { decodeRgbePanorama(c.bytes); }), c.ok ? std::string() : refused) << c.what;

    // A run-length row that announces another width.
    QByteArray wrongWidth = rgbeFile(16, 8, project_test::unitPixel, true);
    const int row = wrongWidth.indexOf("\x02\x02\x00\x10");
    ASSERT_GT(row, 0);
    // The row marker is 2, 2 and then the width with its high byte first. Changing the low byte
    // from 0x10 to 0x0f makes the row claim 15 pixels while the header still says 16.
    wrongWidth[row + 3] = 0x0f;
    EXPECT_EQ(errorOf([&] { decodeRgbePanorama(wrongWidth); }), refused);
}

TEST(ProjectHdr, EveryTruncationIsRefused)
{
    const QByteArray files[] = {
        project_test::readFile(QStringLiteral(VARNO_TEST_DATA_DIR "/imagemagick_ramp.hdr")),
        rgbeFile(16, 8, [](int x, int y) { return Rgbe{(unsigned char)(128 + x), (unsigned char)(128 + y), 140, 129}; }, false),
    };
    // Both files end exactly with their last pixel data, so even a prefix that lacks one byte must
    // fail. Length 0 covers the empty input, and the complete file is decoded last to show that
    // the refusals come from the cut.
    for (const QByteArray& file : files) {
        ASSERT_FALSE(file.isEmpty());
        for (qsizetype n = 0; n < file.size(); ++n) {
            // A copy of exactly n bytes: nothing beyond it is readable memory of the input.
            const QByteArray prefix(file.constData(), n);
            EXPECT_EQ(errorOf([&] { decodeRgbePanorama(prefix); }), refused) << n;
        }
        EXPECT_NO_THROW(decodeRgbePanorama(file));
    }
}

TEST(ProjectHdr, TheDaylightChoiceReadsTheShippedPanoramaAndTheOthersPassTheirBytes)
{
    const QByteArray shipped = project_test::readFile(QStringLiteral(VARNO_DAYLIGHT_PANORAMA));
    ASSERT_FALSE(shipped.isEmpty());
    // Choice 1 ignores the bytes passed in, whether they are present or empty.
    EXPECT_EQ(hdrEnvironmentBytes(1, QByteArrayLiteral("imported")), shipped);
    EXPECT_EQ(hdrEnvironmentBytes(1, {}), shipped);
    const HdrPanorama p = decodeRgbePanorama(shipped);
    ASSERT_EQ(p.width, 1024);
    ASSERT_EQ(p.height, 512);
    // A blue zenith, a paler horizon and a warm ground below it.
    EXPECT_GT(channel(p, 0, 0, 2), 2.5 * channel(p, 0, 0, 0));
    // Of 512 rows, 255 is the last one above the horizon and 300 lies below it, so these checks
    // would also catch a panorama stored upside down.
    EXPECT_LT(channel(p, 0, 255, 2), 1.5 * channel(p, 0, 255, 0));
    EXPECT_GT(channel(p, 0, 300, 0), channel(p, 0, 300, 2));

    const QByteArray imported = rgbeFile(16, 8, project_test::unitPixel, true);
    for (int choice : {0, 2})
        EXPECT_EQ(hdrEnvironmentBytes(choice, imported), imported) << choice;
    // Choice 2 without imported bytes stays empty and does not fall back to the shipped panorama.
    EXPECT_TRUE(hdrEnvironmentBytes(2, {}).isEmpty());
}
