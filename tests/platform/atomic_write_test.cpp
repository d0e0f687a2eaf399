// The one way files are written: on a real file system that refuses the
// write (a file-size limit, a full disk), below and above the size Qt
// buffers, the earlier file stays whole and the reason is the system's; what
// a killed writer left is cleared by the next, what a live one holds is not.
#include "platform/atomic_write.h"
#include "platform/file_name_fit.h"
#include "platform/staging_folder.h"

#include "tests/support/disk_limits.h"
#include "tests/support/file_bytes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

using namespace ruvo;
using varno_test::FileSizeLimit;
using varno_test::TinyDisk;
using varno_test::fileBytes;
using varno_test::filesIn;

namespace {

void writePlain(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
}

QByteArray pattern(qint64 size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(seed + i % 61);
    return bytes;
}

// Qt writes through a buffer of this size; what is left in it at the end is
// where a lost write used to go unseen.
constexpr qint64 qtBuffer = 16 * 1024;

} // namespace

TEST(AtomicWrite, ReplacesWholeKeepsPermissionsFollowsLinksAndLeavesNothingBehind)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("plan.json");
    QString error;
    ASSERT_TRUE(writeFileAtomically(path, "first", error)) << error.toStdString();
    EXPECT_EQ(fileBytes(path), "first");
    // A new file gets what the creation mask gives any new file.
    const QFileDevice::Permissions fresh = QFileInfo(path).permissions();
    EXPECT_TRUE(fresh & QFileDevice::ReadOwner && fresh & QFileDevice::WriteOwner);

    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray large = pattern(3 * qtBuffer + 5, 'a');
    ASSERT_TRUE(writeFileAtomically(path, large, error)) << error.toStdString();
    EXPECT_EQ(fileBytes(path), large);
    EXPECT_EQ(QFileInfo(path).permissions() & 0x0077, QFileDevice::Permissions()) << "group and others still shut out";

    const QString link = dir.filePath("link.json");
    ASSERT_TRUE(QFile::link(path, link));
    ASSERT_TRUE(writeFileAtomically(link, "through the link", error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(fileBytes(path), "through the link");
    EXPECT_EQ(filesIn(dir.path()), (QStringList{"link.json", "plan.json"}));
}

TEST(AtomicWrite, AnUncommittedOrRefusedFileLeavesTheTargetAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("kept.txt");
    writePlain(path, "earlier");
    {
        AtomicFile file(path);
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write("never committed"));
        EXPECT_TRUE(QFileInfo::exists(file.stagedPath()));
        EXPECT_EQ(QFileInfo(file.stagedPath()).absolutePath(), QFileInfo(path).absolutePath());
    }
    EXPECT_EQ(fileBytes(path), "earlier");

    AtomicFile exclusive(path);
    ASSERT_TRUE(exclusive.open());
    ASSERT_TRUE(exclusive.write("new"));
    EXPECT_FALSE(exclusive.commit(false)) << "an existing file is never replaced without asking";
    EXPECT_EQ(exclusive.errorString(), QStringLiteral("File exists"));
    EXPECT_EQ(fileBytes(path), "earlier");

    // Refusals for root as well: a folder where the file should be, a file where a folder should be.
    QDir().mkpath(dir.filePath("folder"));
    QString error;
    EXPECT_FALSE(writeFileAtomically(dir.filePath("folder"), "x", error));
    EXPECT_EQ(error, QStringLiteral("Is a directory"));
    EXPECT_FALSE(writeFileAtomically(dir.filePath("kept.txt/below"), "x", error));
    EXPECT_EQ(error, QStringLiteral("Not a directory"));
    EXPECT_EQ(filesIn(dir.path()), QStringList{"kept.txt"});
}

TEST(AtomicWrite, AFileSizeLimitKeepsTheEarlierFileAndNamesTheReason)
{
    struct Case {
        const char* what;
        qint64 earlier;
        qint64 limit;
        qint64 next;
    } cases[] = {
        {"all of it within Qt's buffer", 3000, 5 * 1024, 8000},
        {"the limit inside the last buffered part", 20000, 40000, 40000 + qtBuffer / 2},
        {"far past the buffer", 20000, 40000, 10 * qtBuffer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath("project.ruvo");
        const QByteArray earlier = pattern(c.earlier, 'e');
        writePlain(path, earlier);
        QString error;
        {
            const FileSizeLimit limit(c.limit);
            EXPECT_FALSE(writeFileAtomically(path, pattern(c.next, 'n'), error));
        }
        EXPECT_EQ(error, QStringLiteral("File too large"));
        EXPECT_EQ(fileBytes(path), earlier);
        EXPECT_EQ(filesIn(dir.path()), QStringList{"project.ruvo"}) << "no temporary file is left";
    }
}

TEST(AtomicWrite, AFullDiskKeepsTheEarlierFileAndNamesTheReason)
{
    const TinyDisk disk(QStringLiteral("64k"));
    if (!disk.mounted())
        GTEST_SKIP() << "the system refuses a tmpfs mount here";
    const QString path = disk.filePath("project.ruvo");
    const QByteArray earlier = pattern(4408, 'e');
    writePlain(path, earlier);
    ASSERT_TRUE(disk.fillUpTo(8192));
    for (const qint64 size : {qtBuffer - 1000, 3 * qtBuffer}) {
        SCOPED_TRACE(size);
        QString error;
        EXPECT_FALSE(writeFileAtomically(path, pattern(size, 'n'), error));
        EXPECT_EQ(error, QStringLiteral("No space left on device"));
        EXPECT_EQ(fileBytes(path), earlier);
        EXPECT_EQ(filesIn(disk.path()), (QStringList{"filler", "project.ruvo"}));
    }
    // What still fits is written whole.
    QString error;
    const QByteArray fits = pattern(2000, 'f');
    EXPECT_TRUE(writeFileAtomically(path, fits, error)) << error.toStdString();
    EXPECT_EQ(fileBytes(path), fits);
}

// Every name the file system takes is written whole, up to the longest in
// three-byte characters, and so is its ".bak" sibling: a name with no room
// for the suffix is cut and marked, so two long names never share one.
TEST(AtomicWrite, TheLongestNamesTheFileSystemTakesAreWrittenAndSoAreTheirSiblings)
{
    QTemporaryDir dir;
    ASSERT_EQ(fileNameByteLimit(dir.path()), 255);
    const QString see(QChar(0x8996)); // 視, three bytes
    const struct {
        QString name;
        bool siblingCut;
    } cases[] = {
        {see.repeated(78) + QStringLiteral(".ruvo"), false},                   // 239 bytes, ".bak" fits
        {see.repeated(80) + QStringLiteral(".ruvo"), false},                   // 245 bytes
        {QStringLiteral("a") + see.repeated(83) + QStringLiteral(".ruvo"), true}, // 255 bytes, the longest
        {see.repeated(85), true},                                              // 255 bytes, no extension
    };
    QStringList siblings;
    for (const auto& c : cases) {
        SCOPED_TRACE(QFile::encodeName(c.name).size());
        QTemporaryDir folder;
        const QString path = folder.filePath(c.name);
        QString error;
        ASSERT_TRUE(writeFileAtomically(path, "project", error)) << error.toStdString();
        EXPECT_EQ(fileBytes(path), "project");
        const QString sibling = siblingPath(path, QStringLiteral(".bak"));
        ASSERT_TRUE(writeFileAtomically(sibling, "backup", error)) << error.toStdString();
        EXPECT_EQ(fileBytes(sibling), "backup");
        EXPECT_EQ(sibling == path + QStringLiteral(".bak"), !c.siblingCut) << sibling.toStdString();
        EXPECT_TRUE(QFileInfo(sibling).fileName().endsWith(c.name.endsWith(QStringLiteral(".ruvo")) ? ".ruvo.bak" : ".bak"));
        EXPECT_EQ(filesIn(folder.path()).size(), 2) << filesIn(folder.path()).join('\n').toStdString();
        siblings << QFileInfo(sibling).fileName();
    }
    // Two longest names that differ only at their end keep siblings apart.
    const QString other = QStringLiteral("b") + see.repeated(83) + QStringLiteral(".ruvo");
    EXPECT_NE(QFileInfo(siblingPath(dir.filePath(other), QStringLiteral(".bak"))).fileName(), siblings[2]);
    EXPECT_EQ(siblingPath(dir.filePath("plan.ruvo"), QStringLiteral(".bak")), dir.filePath("plan.ruvo.bak"));

    // One byte more is a name no file system here takes.
    QString error;
    EXPECT_FALSE(writeFileAtomically(dir.filePath(QStringLiteral("ab") + see.repeated(83) + QStringLiteral(".ruvo")), "x", error));
    EXPECT_EQ(error, QStringLiteral("File name too long"));
    EXPECT_TRUE(filesIn(dir.path()).isEmpty());
}

// A report written beside another file replaces a link at its name, and the
// file the link named keeps its bytes; a file the user chose is written
// through its link.
TEST(AtomicWrite, ASideFileReplacesALinkAtItsNameAndLeavesWhatTheLinkNamed)
{
    QTemporaryDir dir;
    const QString precious = dir.filePath("precious.txt");
    writePlain(precious, "precious");
    const QString link = dir.filePath("plan.dxf.export.log");
    ASSERT_TRUE(QFile::link(precious, link));
    const QString dangling = dir.filePath("plan.dxf.validation.json");
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), dangling));
    for (const QString& side : {link, dangling}) {
        SCOPED_TRACE(side.toStdString());
        QString error;
        ASSERT_TRUE(writeFileAtomically(side, "report", error, LinkAtTarget::Replace)) << error.toStdString();
        EXPECT_FALSE(QFileInfo(side).isSymLink());
        EXPECT_EQ(fileBytes(side), "report");
    }
    EXPECT_EQ(fileBytes(precious), "precious");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("nowhere")));
    EXPECT_EQ(filesIn(dir.path()), (QStringList{"plan.dxf.export.log", "plan.dxf.validation.json", "precious.txt"}));
}

// Whether a file can be written is known before the work for it is done:
// for root too, a read-only folder, a name too long and a folder in the way
// say why, and a check leaves nothing behind.
TEST(AtomicWrite, AFileIsCheckedBeforeItIsWrittenAndTheCheckSaysWhy)
{
    const varno_test::ReadOnlyFolder shut([](const QString& folder) { writePlain(QDir(folder).filePath("kept.png"), "kept"); });
    if (!shut.mounted())
        GTEST_SKIP() << "the system refuses a tmpfs mount here";
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("folder"));
    const struct {
        QString path;
        const char* reason;
    } cases[] = {
        {shut.filePath("still.png"), "Read-only file system"},
        {shut.filePath("kept.png"), "Read-only file system"},
        {dir.filePath(QString(256, QLatin1Char('n'))), "File name too long"},
        {dir.filePath("folder"), "Is a directory"},
        {dir.filePath("missing/still.png"), "No such file or directory"},
        {dir.filePath("still.png"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QString error;
        EXPECT_EQ(canWriteFile(c.path, error), QByteArray(c.reason).isEmpty());
        EXPECT_EQ(error, QString::fromUtf8(c.reason));
    }
    EXPECT_TRUE(filesIn(dir.path()).isEmpty());
    EXPECT_EQ(fileBytes(shut.filePath("kept.png")), "kept");
}

// A writer killed before its commit leaves its temporary file, which nobody
// holds any more. The next write of the same file removes such leftovers and
// nothing else: not the one of a writer still at work, not another file's,
// not a name or a kind of entry the writer never makes, not through a link.
TEST(AtomicWrite, TheNextWriteRemovesOnlyItsOwnFilesLeftoversThatNobodyHolds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("plan.json");
    AtomicFile live(path);
    ASSERT_TRUE(live.open() && live.write("live"));
    writePlain(dir.filePath("linked"), "linked");
    enum class Kind { File, WriteOnlyFile, Folder, Link };
    const struct {
        const char* name;
        Kind kind;
        bool goes;
    } cases[] = {
        {"plan.json.Ab3dE9fG.part", Kind::File, true},
        {"plan.json.00000000.part", Kind::File, true},
        // A write-only target's temporary file is as write-only as the target.
        {"plan.json.wrOnly12.part", Kind::WriteOnlyFile, true},
        {"plan.json.Ab3dE9f.part", Kind::File, false},
        {"plan.json.Ab3dE9fGh.part", Kind::File, false},
        {"plan.json.Ab3d-9fG.part", Kind::File, false},
        {"plan.json.Ab3dE9fG.part~", Kind::File, false},
        {"other.json.Ab3dE9fG.part", Kind::File, false},
        {"plan.json.bak.Ab3dE9fG.part", Kind::File, false},
        {"plan.json.Zz9yXx8w.part", Kind::Folder, false},
        {"plan.json.Yy8xWw7v.part", Kind::Link, false},
    };
    for (const auto& c : cases) {
        const QString at = dir.filePath(QString::fromLatin1(c.name));
        switch (c.kind) {
        case Kind::File:
            writePlain(at, "left");
            break;
        case Kind::WriteOnlyFile:
            writePlain(at, "left");
            ASSERT_TRUE(QFile::setPermissions(at, QFileDevice::WriteOwner));
            break;
        case Kind::Folder:
            ASSERT_TRUE(QDir().mkpath(at));
            break;
        case Kind::Link:
            ASSERT_TRUE(QFile::link(dir.filePath("linked"), at));
            break;
        }
    }

    QString error;
    ASSERT_TRUE(writeFileAtomically(path, "second", error)) << error.toStdString();
    EXPECT_EQ(fileBytes(path), "second");
    for (const auto& c : cases) {
        const QFileInfo left(dir.filePath(QString::fromLatin1(c.name)));
        EXPECT_EQ(left.exists() || left.isSymLink(), !c.goes) << c.name;
    }
    EXPECT_EQ(fileBytes(dir.filePath("linked")), "linked");
    // The live writer's file stayed, and it still takes the name.
    EXPECT_TRUE(QFileInfo::exists(live.stagedPath()));
    ASSERT_TRUE(live.commit()) << live.errorString().toStdString();
    EXPECT_EQ(fileBytes(path), "live");
}

// The folder a file is written in before it takes its name: gone with all it
// holds when done. One that a killed program left, and nobody holds, goes
// when the next is made beside it, and nothing else does.
TEST(StagingFolder, ANewOneRemovesTheLeftoversNobodyHoldsWithAllTheyHold)
{
    QTemporaryDir dir;
    auto live = std::make_unique<StagingFolder>(dir.path());
    ASSERT_TRUE(live->isValid()) << live->errorString().toStdString();
    writePlain(live->filePath("plan.ruvo"), "live");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("kept/inner")));
    writePlain(dir.filePath("kept/inner/work.txt"), "kept");

    enum class Kind { Folder, File, Link };
    const struct {
        const char* name;
        Kind kind;
        bool goes;
    } cases[] = {
        {".varno-output-Ab3dE9", Kind::Folder, true},
        {".varno-output-000000", Kind::Folder, true},
        {".varno-output-Ab3dE", Kind::Folder, false},
        {".varno-output-Ab3dE9x", Kind::Folder, false},
        {".varno-output-Ab3d_9", Kind::Folder, false},
        {"varno-output-Ab3dE9", Kind::Folder, false},
        {".varno-output-Cd4eF0", Kind::File, false},
        {".varno-output-Ef5gH1", Kind::Link, false},
    };
    for (const auto& c : cases) {
        const QString at = dir.filePath(QString::fromLatin1(c.name));
        switch (c.kind) {
        case Kind::Folder:
            // As a killed save leaves it: its staged file, and deeper entries.
            ASSERT_TRUE(QDir().mkpath(at + "/deeper"));
            writePlain(at + "/plan.ruvo.Ab3dE9fG.part", "half");
            writePlain(at + "/deeper/more", "more");
            break;
        case Kind::File:
            writePlain(at, "left");
            break;
        case Kind::Link:
            ASSERT_TRUE(QFile::link(dir.filePath("kept"), at));
            break;
        }
    }

    auto next = std::make_unique<StagingFolder>(dir.path());
    ASSERT_TRUE(next->isValid()) << next->errorString().toStdString();
    EXPECT_TRUE(QFileInfo(next->path()).isDir());
    EXPECT_EQ(QFileInfo(next->path()).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(next->path()).fileName().startsWith(".varno-output-"));
    for (const auto& c : cases) {
        const QFileInfo left(dir.filePath(QString::fromLatin1(c.name)));
        EXPECT_EQ(left.exists() || left.isSymLink(), !c.goes) << c.name;
    }
    EXPECT_EQ(fileBytes(dir.filePath("kept/inner/work.txt")), "kept");
    EXPECT_EQ(fileBytes(live->filePath("plan.ruvo")), "live");

    const QString nextPath = next->path();
    const QString livePath = live->path();
    next.reset();
    EXPECT_FALSE(QFileInfo::exists(nextPath));
    EXPECT_TRUE(QFileInfo::exists(livePath));
    live.reset();
    EXPECT_FALSE(QFileInfo::exists(livePath));
}
