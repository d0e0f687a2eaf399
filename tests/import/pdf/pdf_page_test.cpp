// Pages drawn by reportlab and Ghostscript, rendered through the platform's
// PDF layer: sizes in millimetres and pixels, where the drawing lands, and the
// messages for files that cannot be rendered.
#include "pdf_plans.h"

#include "import/pdf/pdf_page.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using pdf_test::plans;
using varno_test::errorOf;

namespace {

// One row of the size table: `pixels` is the length asked for the longer side of the image, `size`
// the image expected back, and `page` counts from zero.
struct PageCase {
    const char* file;
    int page;
    int pixels;
    QSize size;
    double widthMm;
    double heightMm;
    int pageCount;
};

} // namespace

TEST(PdfPage, RendersAtTheAskedPixelsAndReportsThePaperSize)
{
    // The shorter side follows the paper's proportions, rounded: 257 asked of the 800 by 600 page
    // gives 257 * 600 / 800 = 192.75, so 193 rows. The asked length is held between 256 and 4096,
    // which is why 100 yields 256 and 5000 yields 4096. The 1000 by 1 page would come to 0.256
    // rows and still gets one. The millimetres must not change with the pixels asked for.
    const PageCase cases[] = {
        {"dip800x600.pdf", 0, 3072, {3072, 2304}, 211.667, 158.75, 1},
        {"dip800x600.pdf", 0, 100, {256, 192}, 211.667, 158.75, 1},
        {"dip800x600.pdf", 0, 5000, {4096, 3072}, 211.667, 158.75, 1},
        {"dip800x600.pdf", 0, 257, {257, 193}, 211.667, 158.75, 1},
        {"dip1000x1.pdf", 0, 256, {256, 1}, 264.583, 0.2646, 1},
        {"plan.pdf", 0, 3072, {2172, 3072}, 210.0, 297.0, 1},
        {"a3.pdf", 0, 3072, {3072, 2172}, 420.0, 297.0, 1},
        {"twelve.pdf", 4, 3072, {3072, 3072}, 150.0, 150.0, 12},
        {"twelve.pdf", 11, 1000, {1000, 682}, 220.0, 150.0, 12},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " page " + std::to_string(c.page) + " at " + std::to_string(c.pixels));
        // Pages of twelve.pdf differ in size, so rendering the wrong page shows up in the
        // millimetres.
        const ruvo::PdfPage page = ruvo::renderPdf(plans().path(c.file), c.page, c.pixels);
        EXPECT_EQ(page.image.size(), c.size);
        EXPECT_NEAR(page.width, c.widthMm, 0.001);
        EXPECT_NEAR(page.height, c.heightMm, 0.001);
        EXPECT_EQ(page.pageCount, c.pageCount);
    }
}

// The dark pixels of one image row from column `from` on, as first and last column.
static std::pair<int, int> darkSpan(const QImage& image, int row, int from)
{
    // Both stay -1 when the row has no dark pixel, and callers test for that.
    int first = -1;
    int last = -1;
    for (int x = from; x < image.width(); ++x)
        if (qGray(image.pixel(x, row)) < 128) {
            // Only the ends are kept, so a gap inside a line goes unnoticed.
            if (first < 0)
                first = x;
            last = x;
        }
    return {first, last};
}

TEST(PdfPage, TheDrawingLandsWherePaperPlacesItOnWhite)
{
    const ruvo::PdfPage page = ruvo::renderPdf(plans().path("plan.pdf"), 0, 3072);
    // Stops here on a wrong size, because the scale and the fixed pixel positions below hold for
    // this image only.
    ASSERT_EQ(page.image.size(), QSize(2172, 3072));
    // About 10.343 pixels per millimetre, and 2172 / 210 gives the same across, so one scale
    // serves both directions.
    const double pixelsPerMm = 3072 / 297.0;
    // The 100 mm line 100 mm above the bottom edge, from 50 to 150 mm across.
    const int row = int(std::round((297.0 - 100.0) * pixelsPerMm));
    // Columns left of 40 mm hold the other, upright line.
    const int from = int(40.0 * pixelsPerMm);
    int line = -1;
    // Image rows count from the top and the drawing from the bottom, so the line is expected 197
    // mm down, at row 2038. Rows 2035 to 2041 are tried and the first with a dark pixel is taken,
    // which allows for rounding and line thickness.
    for (int y = row - 3; y <= row + 3 && line < 0; ++y)
        if (darkSpan(page.image, y, from).first >= 0)
            line = y;
    ASSERT_GE(line, 0) << "no line near row " << row;
    const auto [left, right] = darkSpan(page.image, line, from);
    // The upright line 30 mm from the left edge runs from 50 to 250 mm up.
    const auto [upLeft, upRight] = darkSpan(page.image, int(150 * pixelsPerMm), 0);
    // The last column is inclusive, hence the + 1: columns 309 to 311 cover 309 to 312, with their
    // middle at 310.5, against 310.3 expected.
    EXPECT_NEAR((upLeft + upRight + 1) / 2.0, 30.0 * pixelsPerMm, 1.0);
    EXPECT_NEAR(left, 50.0 * pixelsPerMm, 2.0);
    EXPECT_NEAR(right, 150.0 * pixelsPerMm, 2.0);
    // Paper that holds no drawing is opaque white.
    EXPECT_EQ(page.image.pixel(1000, 100), qRgb(255, 255, 255));
    EXPECT_EQ(qAlpha(page.image.pixel(5, 5)), 255);
}

TEST(PdfPage, FilesThatCannotBeRenderedSayWhy)
{
    QTemporaryDir folder;
    // The file closes when the lambda returns, so its bytes are on disk before anything renders
    // it.
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    // Sets the length without writing content, for the cases on either side of the size limit.
    const auto sized = [&](const char* name, qint64 size) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.resize(size)); // sparse: no disk is spent on it
        return file.fileName();
    };
    QFile plan(plans().path("plan.pdf"));
    ASSERT_TRUE(plan.open(QIODevice::ReadOnly));
    QByteArray damaged = plan.readAll();
    // Keep the header, wipe every object and the cross-reference table.
    for (qsizetype i = 16; i < damaged.size(); ++i)
        damaged[i] = 'x';

    // Each entry is a path, optionally followed by `|` and a page index. Twelve pages end at index
    // 11, so 12 is the first one out of range. 128 MiB is 134,217,728 bytes: a file of exactly
    // that size passes the limit and fails later as damaged, while one more byte is refused for
    // its size.
    const std::pair<QString, std::string> cases[] = {
        {plans().path("twelve.pdf") + "|12", "PDF page out of range"},
        {plans().path("twelve.pdf") + "|-1", "PDF page out of range"},
        {write("empty.pdf", {}), "Cannot read PDF (128 MiB limit)"},
        {sized("huge.pdf", 134'217'729), "Cannot read PDF (128 MiB limit)"},
        {sized("limit.pdf", 134'217'728), "Windows could not render the PDF: The file is damaged or is not a PDF document."},
        {write("damaged.pdf", damaged), "Windows could not render the PDF: The file is damaged or is not a PDF document."},
        {write("text.pdf", "not a PDF at all\n"), "Windows could not render the PDF: The file is damaged or is not a PDF document."},
        {plans().path("locked.pdf"), "Windows could not render the PDF: The document is protected by a password."},
        {folder.filePath("missing.pdf"), "Windows could not render the PDF: No such file or directory"},
    };
    for (const auto& [spec, message] : cases) {
        SCOPED_TRACE(spec.toStdString());
        const QStringList parts = spec.split('|');
        // Entries without an index ask for the first page.
        const int index = parts.size() > 1 ? parts[1].toInt() : 0;
        EXPECT_EQ(errorOf([&] { ruvo::renderPdf(parts[0], index, 3072); }), message);
    }
}

TEST(PdfPage, AnOwnerPasswordAloneDoesNotKeepThePageFromRendering)
{
    QTemporaryDir folder;
    const QString restricted = folder.filePath("restricted.pdf");
    // No user password is set, unlike in locked.pdf, so the file opens without one.
    ASSERT_EQ(pdf_test::run("gs", {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
        "-sOwnerPassword=owner", "-dEncryptionR=3", "-dKeyLength=128", "-dPermissions=-3904", "-sOutputFile=" + restricted, plans().path("plan.pdf")}),
        QString());
    const ruvo::PdfPage page = ruvo::renderPdf(restricted, 0, 512);
    // The page is upright, so the 512 pixels asked for are its height.
    EXPECT_EQ(page.image.height(), 512);
    EXPECT_NEAR(page.width, 210.0, 0.01);
}
