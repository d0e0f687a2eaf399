/*
 * Checks which file names a batch of rendered images gets and what is written into each PNG. The
 * name tests ask for a path in a temporary folder and compare it with a name built by hand; the
 * write tests save a small image and read it back from disk. The long-name test joins the two: a
 * second path gets its number only because the first file has been written by then. Each test has
 * a folder of its own, so no file can take a name in another test.
 */
#include "app/shell/render_image_files.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>

namespace {

// The number is the index plus one, padded to two digits and free to grow, so 8 gives 09 and 119
// gives 120. The cut comes at 96 characters of the view name; prefix and extension are not
// counted.
TEST(RenderBatchFilePath, NumbersFilterAndCutTheViewName)
{
    QTemporaryDir folder;
    // The tab and the final 0x1F are both control characters, and each becomes one underscore:
    // tab_here_.
    const QString control = QStringLiteral("tab\there") + QChar(0x1F);
    const struct {
        int index;
        QString name;
        QString file;
    } cases[] = {
        {0, QStringLiteral("A/B"), QStringLiteral("01 - A_B.png")},
        {1, QStringLiteral("A:B"), QStringLiteral("02 - A_B.png")},
        {8, QStringLiteral("a\\b*c?d\"e<f>g|h"), QStringLiteral("09 - a_b_c_d_e_f_g_h.png")},
        {9, QStringLiteral("客廳"), QStringLiteral("10 - 客廳.png")},
        {119, QStringLiteral("x"), QStringLiteral("120 - x.png")},
        {2, control, QStringLiteral("03 - tab_here_.png")},
        {0, QString(200, QLatin1Char('n')), QStringLiteral("01 - ") + QString(96, QLatin1Char('n')) + QStringLiteral(".png")},
    };
    // The test creates no file, so index 0 can come twice without a number in brackets.
    for (const auto& each : cases)
        EXPECT_EQ(ruvo::renderBatchFilePath(folder.path(), each.index, each.name), folder.filePath(each.file))
            << each.file.toStdString();
}

TEST(RenderBatchFilePath, ExistingFilesAndLinksGetTheNextFreeNumber)
{
    QTemporaryDir folder;
    // Opening for writing creates the empty file, and the temporary QFile closes it at the end of
    // the statement.
    QFile(folder.filePath(QStringLiteral("01 - A_B.png"))).open(QIODevice::WriteOnly);
    EXPECT_EQ(ruvo::renderBatchFilePath(folder.path(), 0, QStringLiteral("A/B")), folder.filePath(QStringLiteral("01 - A_B (2).png")));
    // A dangling link still holds its name.
    QFile::link(folder.filePath(QStringLiteral("gone")), folder.filePath(QStringLiteral("01 - A_B (2).png")));
    // QFile::exists follows a link and would answer false here, since "gone" was never made. The
    // link itself has to count as taken for the number to go on to 3.
    EXPECT_EQ(ruvo::renderBatchFilePath(folder.path(), 0, QStringLiteral("A/B")), folder.filePath(QStringLiteral("01 - A_B (3).png")));
}

// Long names in scripts of three and four UTF-8 bytes a character: each batch
// file and its copy fit the system's 255-byte names and are written whole.
TEST(RenderBatchFilePath, LongChineseNamesAreCutOnWholeCharactersToFitTheFileSystem)
{
    QTemporaryDir folder;
    QImage image(4, 2, QImage::Format_RGB32);
    image.fill(Qt::green);
    const QString far = QString::fromUtf8("\xF0\xA0\x80\x80"); // U+20000, a surrogate pair in UTF-16
    // The first two names are cut by bytes: 79 × 3 = 237 and 59 × 4 = 236 are kept where 240 are
    // not. The third meets the 96-character limit, 3 + 93, at only 100 bytes. With "01 - " and "
    // (2).png" the longest comes to 5 + 237 + 8 = 250 bytes.
    const struct {
        QString name;
        QString kept; // the name as the first file carries it
    } cases[] = {
        {QString(80, QChar(0x8996)), QString(79, QChar(0x8996))}, // 80 視: 240 bytes
        {far.repeated(60), far.repeated(59)},                     // 240 bytes, cut between pairs
        {QStringLiteral("客廳 ") + QString(120, QLatin1Char('n')), QStringLiteral("客廳 ") + QString(93, QLatin1Char('n'))},
    };
    int index = 0;
    for (const auto& each : cases) {
        SCOPED_TRACE(index);
        QStringList written;
        for (int copy = 0; copy < 2; ++copy) {
            // Asked for anew on each pass: the second call finds the first file on disk and so
            // returns the name with (2).
            const QString path = ruvo::renderBatchFilePath(folder.path(), index, each.name);
            QString fileError;
            QString writerError;
            ASSERT_TRUE(ruvo::writeRenderImagePng(image, each.name, path, false, fileError, writerError))
                << fileError.toStdString() << writerError.toStdString();
            const QString file = QFileInfo(path).fileName();
            EXPECT_LE(QFile::encodeName(file).size(), 255) << file.toStdString();
            // Half a surrogate pair has no UTF-8 form; it would be replaced in encoding and decode
            // to another string.
            EXPECT_EQ(QFile::decodeName(QFile::encodeName(file)), file) << "no half character";
            written.append(file);
            // Only the file name is cut; the text inside the image keeps the view's whole name.
            EXPECT_EQ(QImageReader(path).text(QStringLiteral("ViewName")), each.name);
        }
        const QString number = QStringLiteral("%1 - ").arg(index + 1, 2, 10, QLatin1Char('0'));
        EXPECT_EQ(written[0], number + each.kept + QStringLiteral(".png"));
        EXPECT_EQ(written[1], number + each.kept + QStringLiteral(" (2).png"));
        ++index;
    }
    QStringList onDisk = QDir(folder.path()).entryList(QDir::Files);
    // Three names written twice; a replaced file or a visible leftover would change the count.
    EXPECT_EQ(onDisk.size(), 6) << onDisk.join('\n').toStdString();
}

TEST(WriteRenderImagePng, CarriesTheViewAndOnlyTheRenderKeysTheImageHas)
{
    // The version is process-wide and ends up in the Software text checked below.
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    QTemporaryDir folder;
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.setText(QStringLiteral("RenderBackend"), QStringLiteral("CPU path tracing"));
    image.setText(QStringLiteral("PathSamples"), QStringLiteral("8"));
    image.setText(QStringLiteral("Unrelated"), QStringLiteral("dropped"));
    const QString path = folder.filePath(QStringLiteral("view.png"));
    QString fileError;
    QString writerError;
    ASSERT_TRUE(ruvo::writeRenderImagePng(image, QStringLiteral("Hall"), path, false, fileError, writerError))
        << fileError.toStdString();
    QImageReader reader(path);
    QStringList keys = reader.textKeys();
    keys.sort();
    // The keys are sorted first, so their order in the file does not matter. The outer parentheses
    // keep the macro from splitting the list at its commas.
    EXPECT_EQ(keys, (QStringList{QStringLiteral("PathSamples"), QStringLiteral("RenderBackend"), QStringLiteral("Software"),
                        QStringLiteral("ViewName")}));
    EXPECT_EQ(reader.text(QStringLiteral("Software")), QStringLiteral("varno 1.0.0"));
    EXPECT_EQ(reader.text(QStringLiteral("ViewName")), QStringLiteral("Hall"));
    EXPECT_EQ(reader.read().size(), QSize(8, 4));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("view.png")});
}

TEST(WriteRenderImagePng, WithoutReplaceAnExistingFileStaysWhole)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("taken.png"));
    {
        // The block closes the file, so its bytes are on disk before the writer runs.
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("earlier");
    }
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QString fileError;
    QString writerError;
    EXPECT_FALSE(ruvo::writeRenderImagePng(image, QStringLiteral("x"), path, false, fileError, writerError));
    EXPECT_FALSE(fileError.isEmpty());
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    EXPECT_EQ(file.readAll(), QByteArray("earlier"));
    // The refused write leaves no second file beside the old one either.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("taken.png")});
}

} // namespace
