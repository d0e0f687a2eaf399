// Underlays made from rendered pages, their validation and their two-point
// calibration, checked against plans whose true sizes are known.
#include "pdf_plans.h"

#include "import/pdf/underlay_record.h"
#include "model/records/pdf_underlay_check.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>

#include <cmath>
#include <functional>
#include <limits>

using pdf_test::plans;
using varno_test::errorOf;

namespace {

// Encodes a white image of the given size as a real PNG in memory, so that a validation case can
// have a true header with chosen pixel dimensions, such as 1 x 4097.
QByteArray pngOf(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // QBuffer writes into the array it was given, and save() needs the device open for writing
    // first.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The page of the edge cases: 800 x 600 device-independent pixels at 3072.
ruvo::PdfUnderlay landscapePage()
{
    // The paper size follows from the pixels at 96 to the inch: 800 / 96 * 25.4 = 211.667 mm and
    // 600 / 96 * 25.4 = 158.75 mm. Image and paper are both 4:3, so one pixel stands for the same
    // length across and down, which the calibration tests rely on.
    ruvo::PdfPage page;
    page.image = QImage(3072, 2304, QImage::Format_RGB32);
    page.image.fill(Qt::white);
    page.width = 211.667;
    page.height = 158.75;
    page.pageCount = 1;
    return ruvo::underlayFromPage(page, QStringLiteral("plan.pdf"), 0);
}

} // namespace

TEST(UnderlayRecord, APageBecomesAPlanUnderlayOfItsPaperSize)
{
    const ruvo::PdfPage page = ruvo::renderPdf(plans().path("twelve.pdf"), 2, 1024);
    const ruvo::PdfUnderlay made = ruvo::underlayFromPage(page, QStringLiteral("twelve.pdf"), 2);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"))
                    .match(made.id).hasMatch()) << made.id.toStdString();
    EXPECT_EQ(made.name, QStringLiteral("twelve.pdf"));
    // The page index passed in counts from 0, the stored page number from 1: index 2 becomes page
    // 3.
    EXPECT_EQ(made.page, 3);
    EXPECT_EQ(made.plane, 0);
    EXPECT_EQ(made.origin, ruvo::Vec3{});
    EXPECT_NEAR(made.width, 130.0, 0.001);
    EXPECT_NEAR(made.height, 150.0, 0.001);
    EXPECT_EQ(made.angle, 0.0);
    EXPECT_EQ(made.opacity, 0.65);
    EXPECT_TRUE(made.visible);
    // QImage's comparison also looks at the pixel format, and decoding the PNG may give another
    // format than rendering did. The page is therefore converted to the decoded format before the
    // pixels are compared.
    EXPECT_EQ(QImage::fromData(made.png, "PNG"), page.image.convertToFormat(QImage::fromData(made.png).format()));
    // The same page under the same name gets a fresh id each time, so one sheet can be placed
    // twice in a project.
    EXPECT_NE(ruvo::underlayFromPage(page, QStringLiteral("twelve.pdf"), 2).id, made.id);

    EXPECT_EQ(errorOf([] { ruvo::underlayFromPage(ruvo::PdfPage{}, QStringLiteral("x.pdf"), 0); }),
        "Cannot store PDF page");
    // This page has a usable image but is narrower than the 0.01 that validation accepts, so
    // making an underlay fails with the validation message and not with the storage one.
    ruvo::PdfPage tiny = page;
    tiny.width = 0.001;
    EXPECT_EQ(errorOf([&] { ruvo::underlayFromPage(tiny, QStringLiteral("x.pdf"), 0); }),
        "Invalid PDF dimensions/plane");
}

TEST(UnderlayRecord, ValidationNamesTheFirstBrokenRule)
{
    const ruvo::PdfUnderlay good = landscapePage();
    // Each change breaks or just meets one rule, and an empty message means the record passes. The
    // limits are tried from both sides: 12 MiB is 12,582,912 bytes, so padding to 12,582,913 is
    // one too many. In a PNG the header chunk's type stands at byte 12, the width at 16 to 19 and
    // the height at 20 to 23. Cutting at 23 loses the last height byte, and clearing bytes 18 and
    // 19 turns a width of 3072 (0x0C00) into 0. Such unreadable headers share the message for too
    // many pixels.
    const std::pair<std::function<void(ruvo::PdfUnderlay&)>, std::string> cases[] = {
        {[](ruvo::PdfUnderlay& u) { u.opacity = 0; }, ""},
        {[](ruvo::PdfUnderlay& u) { u.opacity = 1; }, ""},
        {[](ruvo::PdfUnderlay& u) { u.width = 0.01; }, ""},
        {[](ruvo::PdfUnderlay& u) { u.id = QString(128, 'a'); }, ""},
        {[](ruvo::PdfUnderlay& u) { u.png = pngOf({4096, 1}); }, ""},
        {[](ruvo::PdfUnderlay& u) { u.opacity = 1.0001; }, "Invalid PDF dimensions/plane"},
        {[](ruvo::PdfUnderlay& u) { u.plane = 3; }, "Invalid PDF dimensions/plane"},
        {[](ruvo::PdfUnderlay& u) { u.height = 0.0099; }, "Invalid PDF dimensions/plane"},
        {[](ruvo::PdfUnderlay& u) { u.id = QString(129, 'a'); }, "Invalid PDF underlay data (12 MiB/page limit)"},
        {[](ruvo::PdfUnderlay& u) { u.id.clear(); }, "Invalid PDF underlay data (12 MiB/page limit)"},
        {[](ruvo::PdfUnderlay& u) { u.png.clear(); }, "Invalid PDF underlay data (12 MiB/page limit)"},
        {[](ruvo::PdfUnderlay& u) { u.png[1] = 'Q'; }, "Invalid PDF underlay data (12 MiB/page limit)"},
        {[](ruvo::PdfUnderlay& u) { u.png.append(QByteArray(12'582'913 - u.png.size(), '\0')); },
            "Invalid PDF underlay data (12 MiB/page limit)"},
        {[](ruvo::PdfUnderlay& u) { u.page = 0; }, "Invalid PDF underlay data (12 MiB/page limit)"},
        {[](ruvo::PdfUnderlay& u) { u.angle = 10'000'001; }, "Invalid PDF placement"},
        {[](ruvo::PdfUnderlay& u) { u.angle = std::numeric_limits<double>::quiet_NaN(); }, "Invalid PDF placement"},
        {[](ruvo::PdfUnderlay& u) { u.origin.z = -std::numeric_limits<double>::infinity(); }, "Invalid PDF placement"},
        {[](ruvo::PdfUnderlay& u) { u.png = pngOf({1, 4097}); }, "PDF image exceeds 4096 pixels"},
        {[](ruvo::PdfUnderlay& u) { u.png.truncate(12); }, "PDF image exceeds 4096 pixels"},
        {[](ruvo::PdfUnderlay& u) { u.png.truncate(23); }, "PDF image exceeds 4096 pixels"},
        {[](ruvo::PdfUnderlay& u) { u.png[19] = 0; u.png[18] = 0; }, "PDF image exceeds 4096 pixels"},
        {[](ruvo::PdfUnderlay& u) { u.png[12] = 'X'; }, "PDF image exceeds 4096 pixels"},
    };
    int row = 0;
    for (const auto& [change, message] : cases) {
        // The row number is the only way to tell which case failed, since a lambda cannot be
        // printed.
        SCOPED_TRACE(row++);
        // Each case starts from a fresh copy, otherwise one broken rule would carry over into the
        // next case.
        ruvo::PdfUnderlay u = good;
        change(u);
        EXPECT_EQ(errorOf([&] { ruvo::validatePdfUnderlay(u); }), message);
    }
}

TEST(UnderlayRecord, CalibrationScalesThePageAboutItsCorner)
{
    ruvo::PdfUnderlay u = landscapePage();
    // Origin, angle and plane get values other than their defaults, so that a calibration which
    // reset them would show.
    u.origin = {5, 6, 7};
    u.angle = 30;
    u.plane = 1;
    // The points are in image pixels. 1000 pixels stand for 5000 mm, which is 5 mm a pixel, so the
    // width becomes 3072 * 5 = 15360 and the height 2304 * 5 = 11520.
    ruvo::calibrateUnderlay(u, QPointF(1000, 500), QPointF(2000, 500), 5000);
    // 211.667 mm stands for 800 pixels of 1/96 inch, so the sizes are a hair off round.
    EXPECT_NEAR(u.width, 15360.0, 0.05);
    EXPECT_NEAR(u.height, 11520.0, 0.05);
    EXPECT_EQ(u.origin, (ruvo::Vec3{5, 6, 7}));
    EXPECT_EQ(u.angle, 30.0);
    EXPECT_EQ(u.plane, 1);
}

TEST(UnderlayRecord, RefusedCalibrationsLeaveTheUnderlayAsItWas)
{
    const ruvo::PdfUnderlay good = landscapePage();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        QPointF first;
        QPointF second;
        double distance;
        std::string message;
    };
    // Points 1 or 1.118 pixels apart are too close, while 1.414 (one step across and one down) is
    // enough. A point half a pixel past the right edge is outside. The last case has good points
    // and a positive distance, yet would make the page 1e12 wide, so it is the outcome that gets
    // refused.
    const Case cases[] = {
        {{3072, 0}, {0, 2304}, 1000, ""}, // the image's edges are inside
        {{100, 100}, {100, 101}, 1000, "Calibration points are too close"},
        {{100, 100}, {101, 100.5}, 1e3, "Calibration points are too close"},
        {{100, 100}, {101, 101}, 1e3, ""},
        {{100, 100}, {200, 100}, 0, "Select two points inside the page and enter a positive distance"},
        {{100, 100}, {200, 100}, -5, "Select two points inside the page and enter a positive distance"},
        {{100, 100}, {200, 100}, nan, "Select two points inside the page and enter a positive distance"},
        {{100, 100}, {3072.5, 100}, 1000, "Select two points inside the page and enter a positive distance"},
        {{-0.1, 100}, {200, 100}, 1000, "Select two points inside the page and enter a positive distance"},
        {{nan, 100}, {200, 100}, 1000, "Select two points inside the page and enter a positive distance"},
        {{0, 0}, {3072, 0}, 1e12, "Invalid PDF placement"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ruvo::PdfUnderlay u = good;
        const std::string error = errorOf([&] { ruvo::calibrateUnderlay(u, c.first, c.second, c.distance); });
        EXPECT_EQ(error, c.message);
        // The record is changed in place, so after a refusal the whole of it is compared with the
        // original. An accepted calibration does change it and is left out here.
        if (!error.empty())
            EXPECT_EQ(u, good);
    }
    ruvo::PdfUnderlay unreadable = good;
    // Eight bytes of PNG signature and six of rubbish. The points and the distance would do, so
    // the image is what gets refused.
    unreadable.png = QByteArray("\x89PNG\r\n\x1a\nbroken", 14);
    EXPECT_EQ(errorOf([&] { ruvo::calibrateUnderlay(unreadable, {0, 0}, {100, 0}, 10); }), "Unreadable underlay image");
}

TEST(UnderlayRecord, TwoPointsOnADrawnWallGiveThePlanItsTrueSize)
{
    // plan.pdf is an A4 sheet at 1:50 whose 100 mm line stands for 5 m of wall.
    const ruvo::PdfPage page = ruvo::renderPdf(plans().path("plan.pdf"), 0, 3072);
    ruvo::PdfUnderlay u = ruvo::underlayFromPage(page, QStringLiteral("plan.pdf"), 0);
    const QImage image = QImage::fromData(u.png, "PNG");
    // The wall line lies 100 mm above the bottom edge while image rows count from the top: (297 -
    // 100) * 3072 / 297 is about 2037.7, so row 2038.
    const int row = int(std::round((297.0 - 100.0) * 3072 / 297.0));
    // With nothing dark found both stay -1, and the assertion below stops the test before a
    // calibration on meaningless points.
    int left = -1;
    int right = -1;
    // From 40 mm across: the upright line at 30 mm is not the wall.
    for (int y = row - 3; y <= row + 3 && left < 0; ++y)
        for (int x = int(40 * 3072 / 297.0); x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                // The first dark pixel fixes the left end and each later one moves the right end.
                // The outer loop stops after the first of the seven rows that has a dark pixel, so
                // both ends come from one row.
                if (left < 0)
                    left = x;
                right = x;
            }
    ASSERT_GT(right, left);
    // One is added to reach the far edge of the last dark pixel, so that the distance covers the
    // full line, about 100 * 3072 / 297 = 1034 pixels.
    ruvo::calibrateUnderlay(u, QPointF(left, row), QPointF(right + 1, row), 5000.0);
    // At 1:50 the 210 mm sheet covers 10,500 mm. The 0.3 % allowed is about three pixels of the
    // measured line, room for soft line ends.
    EXPECT_NEAR(u.width, 210.0 * 50, 210.0 * 50 * 0.003);
    EXPECT_NEAR(u.height, 297.0 * 50, 297.0 * 50 * 0.003);
    // Both sides are scaled by one factor, so an error in picking the points cancels out and the
    // ratio can be held much tighter than the sizes.
    EXPECT_NEAR(u.width / u.height, 210.0 / 297.0, 1e-6);
}

TEST(UnderlayRecord, AChunkLongerThanTheImageBytesIsRefusedBeforeDecoding)
{
    ruvo::PdfUnderlay u = landscapePage();
    // The untouched image has to decode first, otherwise the null image below would prove nothing
    // about the chunk.
    ASSERT_FALSE(ruvo::underlayImage(u.png).isNull());
    // A text chunk after the header that claims 700 MB: the decoder would
    // reserve that much for a file of a few kilobytes.
    QByteArray chunk("\x2a\x00\x00\x00tEXtcomment", 15);
    // The header chunk ends at byte 33: 8 of signature, 4 of length, 4 of type, 13 of data and 4
    // of checksum. The new chunk's length field, 0x2a000000, claims 704,643,072 bytes. Its own
    // size of 15 is given explicitly because the literal contains zero bytes.
    u.png.insert(33, chunk);
    EXPECT_TRUE(ruvo::underlayImage(u.png).isNull());
    EXPECT_EQ(errorOf([&] { ruvo::validatePdfUnderlay(u); }), ""); // the header alone still reads
    const ruvo::PdfUnderlay before = u;
    // A record can pass validation and still have an image that does not decode, so calibration
    // has to deal with that itself and leave the record alone.
    EXPECT_EQ(errorOf([&] { ruvo::calibrateUnderlay(u, {0, 0}, {100, 0}, 10); }), "Unreadable underlay image");
    EXPECT_EQ(u, before);
    // A file cut short inside a chunk does not decode either.
    EXPECT_TRUE(ruvo::underlayImage(landscapePage().png.left(60)).isNull());
}
