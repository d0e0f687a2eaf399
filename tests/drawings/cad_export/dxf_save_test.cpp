// Where the written file goes: atomic replacement, refused targets, a full
// disk and a file changed under the writer.
#include "drawings/cad_export/dxf_writer.h"
#include "drawings/cad_export/verified_save.h"

#include "cad_export_support.h"
#include "tests/support/disk_limits.h"
#include "tests/support/error_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "qt_print.h"

#include <gtest/gtest.h>

using namespace ruvo;
using namespace cad_test;
using varno_test::errorOf;

namespace {

// Hidden entries are listed too, so a staging file left behind under a dotted name would show up
// in the comparisons.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
}

// A drawing whose DXF is far larger than its reports.
DrawingDocument manyLines(int count)
{
    // The lines are 1000 long and one unit apart, so the file grows with the count while the
    // drawing stays simple.
    DrawingDocument d;
    for (int i = 0; i < count; ++i)
        d.curves.push_back(lineCurve({0, double(i)}, {1000, double(i)}));
    return d;
}

} // namespace

TEST(DxfSave, ReplacesAnExistingFileWholeAndKeepsItsPermissions)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("plan.dxf");
    // The old content and its permissions have to be there before the export, since the test is
    // about what replacing a file keeps.
    writeAll(path, "old");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    DxfWriter().write(path, boxDrawing());
    EXPECT_TRUE(readAll(path).startsWith("0\nSECTION\n"));
    // Qt reports the rights of the current user next to those of the owner. The test runs as the
    // owner, so the User flags mirror the Owner flags that were set.
    EXPECT_EQ(QFile::permissions(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                            | QFileDevice::ReadUser | QFileDevice::WriteUser);
    // The drawing and its two reports are all that remains; a leftover staging file would make the
    // list longer.
    EXPECT_EQ(filesIn(dir.path()), (QStringList{"plan.dxf", "plan.dxf.export.log", "plan.dxf.validation.json"}));

    // Through a link the file it names is replaced and the link stays.
    const QString link = dir.filePath("link.dxf");
    // Without the link the next write would simply create link.dxf as a new file, so the test
    // stops here if linking fails.
    ASSERT_TRUE(QFile::link(path, link));
    DrawingDocument other = boxDrawing();
    other.curves.pop_back();
    DxfWriter().write(link, other);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(link), readAll(path));
}

TEST(DxfSave, RefusedTargetsNameTheirReason)
{
    QTemporaryDir dir;
    writeAll(dir.filePath("file"), "a regular file");
    QDir().mkpath(dir.filePath("folder.dxf"));
    struct Case {
        const char* name;
        QString path;
        // The beginning of the message. For the first two cases the rest comes from the system and
        // is only required to be there.
        std::string error;
        // Whether the reports can be written next to the target. They can where the target is a
        // folder, because its parent exists, but not where the parent itself is missing or is a
        // regular file.
        bool reports;
    } cases[] = {
        // A folder below a regular file cannot exist, for root as well.
        {"folder under a file", dir.filePath("file/plan.dxf"), "DXF save failed: ", false},
        {"vanished folder", dir.filePath("gone/plan.dxf"), "DXF save failed: ", false},
        {"target is a folder", dir.filePath("folder.dxf"), "DXF save failed: Is a directory", true},
    };
    for (const Case& c : cases) {
        const std::string error = errorOf([&] { DxfWriter().write(c.path, boxDrawing()); });
        // rfind with position 0 can match at the start only, so this asks whether the message
        // begins with the expected text.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.name << ": " << error;
        EXPECT_GT(error.size(), std::string("DXF save failed: ").size()) << c.name;
        EXPECT_EQ(QFile::exists(c.path + ".export.log"), c.reports) << c.name;
    }
    EXPECT_TRUE(QFileInfo(dir.filePath("folder.dxf")).isDir());
    // Failed exports create neither the vanished folder nor any staging file that stays behind.
    EXPECT_EQ(filesIn(dir.path()),
              (QStringList{"file", "folder.dxf", "folder.dxf.export.log", "folder.dxf.validation.json"}));
    EXPECT_TRUE(readAll(dir.filePath("folder.dxf.export.log")).contains("Writer Status: FAILED: DXF save failed: "));
}

TEST(DxfSave, AFileChangedBeforeItsReadBackIsRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("plan.dxf");
    writeAll(path, "previous drawing");
    // Receives the path of the staged file between the write and the read-back. Opening with
    // ReadWrite does not truncate, so overwriting the byte at offset 3 turns SECTION into SXCTION
    // and keeps the length. A comparison of sizes alone would miss it.
    const auto tamper = [](const QString& staged) {
        QFile file(staged);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek(3);
        file.write("X");
    };
    EXPECT_EQ(errorOf([&] { saveVerifiedDxf(path, "0\nSECTION\n0\nEOF\n", tamper); }), "DXF disk read-back mismatch");
    EXPECT_EQ(readAll(path), "previous drawing");
    // saveVerifiedDxf is called directly here and writes no reports; those come with DxfWriter.
    EXPECT_EQ(filesIn(dir.path()), QStringList{"plan.dxf"});
}

// A limit that stops the drawing but not its reports: far past Qt's 16 KiB
// write buffer, and inside the last part of it, where a lost write used to go
// unseen. The program's own signal handling keeps the process alive.
TEST(DxfSave, WriteUnderFileSizeLimit)
{
    // Sizes are measured in a folder of their own, so that the trial export does not appear in the
    // file list checked below.
    QTemporaryDir measure;
    struct Case {
        const char* name;
        DrawingDocument drawing;
        qint64 limit; // 0: a kilobyte below the drawing's own size
    } cases[] = {{"far past the buffer", manyLines(2000), 65536}, {"in the last buffered part", boxDrawing(), 0}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The drawing is exported once without a limit to learn its size. For a file of 20000
        // bytes the limit becomes 18976, so the write fails only near the end.
        if (c.limit == 0) {
            const QString sized = measure.filePath("sized.dxf");
            DxfWriter().write(sized, c.drawing);
            c.limit = QFileInfo(sized).size() - 1024;
            // The limit applies to the reports as well, and they have to fit under it for the
            // checks on their content to make sense.
            ASSERT_GT(c.limit, 4096) << "the reports still fit";
        }
        QTemporaryDir dir;
        const QString path = dir.filePath("plan.dxf");
        writeAll(path, "previous drawing");
        std::string error;
        {
            // The limit lives for this inner block only. The previous drawing is written before it
            // and the results are read after it.
            const varno_test::FileSizeLimit limit(rlim_t(c.limit));
            error = errorOf([&] { DxfWriter().write(path, c.drawing); });
        }
        EXPECT_EQ(error, "DXF save failed: File too large");
        EXPECT_EQ(readAll(path), "previous drawing");
        EXPECT_EQ(filesIn(dir.path()), (QStringList{"plan.dxf", "plan.dxf.export.log", "plan.dxf.validation.json"}));
        // The same reason has to reach the caller, the log and the validation report.
        EXPECT_TRUE(readAll(path + ".export.log").contains("Writer Status: FAILED: DXF save failed: File too large"));
        EXPECT_TRUE(readAll(path + ".validation.json").contains("DXF save failed: File too large"));
    }
}

TEST(DxfSave, AFullDiskKeepsTheEarlierDrawingWhole)
{
    const varno_test::TinyDisk disk(QStringLiteral("64k"));
    // Mounting a file system usually needs rights that a test run may not have, so a refusal skips
    // the test and does not fail it.
    if (!disk.mounted())
        GTEST_SKIP() << "the system refuses a tmpfs mount here";
    const QString path = disk.filePath("plan.dxf");
    // The earlier drawing is stored while there is still room. Its 9000 equal bytes make a partly
    // overwritten file easy to tell from a whole one.
    writeAll(path, QByteArray(9000, 'p'));
    ASSERT_TRUE(disk.fillUpTo(12 * 1024));
    const std::string error = errorOf([&] { DxfWriter().write(path, manyLines(200)); });
    EXPECT_EQ(error, "DXF save failed: No space left on device");
    EXPECT_EQ(readAll(path), QByteArray(9000, 'p'));
    // Which reports fit on the full disk is left open. What does exist must not be a .part file
    // and must not be empty.
    for (const QString& name : filesIn(disk.path())) {
        EXPECT_FALSE(name.endsWith(".part")) << name.toStdString();
        EXPECT_GT(QFileInfo(disk.filePath(name)).size(), 0) << name.toStdString() << ": a report is whole or missing";
    }
}

TEST(DxfSave, AConverterPathEndsInThePausedMessageAfterStaging)
{
    QTemporaryDir dir;
    // A converter path alone changes the outcome: the same drawing exports normally when DxfWriter
    // is built without one.
    const QString converter = converterStub(dir.path());
    const QString path = dir.filePath("plan.dxf");
    // The message says that the ODA/DWG function is paused and that DXF should be used. It
    // contains full-width punctuation, so it has to match the writer's text character for
    // character.
    EXPECT_EQ(errorOf([&] { DxfWriter(converter).write(path, boxDrawing()); }), "ODA／DWG 功能已暫停；請使用 DXF。");
    // No drawing appears at the target, yet the log is written and records the failure.
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(QString::fromUtf8(readAll(path + ".export.log"))
                    .contains("Writer Status: FAILED: ODA／DWG 功能已暫停；請使用 DXF。"));
}
