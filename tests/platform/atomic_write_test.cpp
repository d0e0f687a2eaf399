// The one way files are written: on a real file system that refuses the
// write (a file-size limit, a full disk), below and above the size Qt
// buffers, the earlier file stays whole and the reason is the system's.
#include "platform/atomic_write.h"

#include "tests/support/disk_limits.h"
#include "tests/support/file_bytes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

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
