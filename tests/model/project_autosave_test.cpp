/*
 * Runs RecoveryAutosave through its request, invalidate and takeResult calls and checks the
 * recovery file it leaves behind. A request is written on a pool thread and its result has to be
 * polled for, and the next request is refused until that result is taken. Blocking the pool keeps
 * a request queued while a test acts on it. The performance log is shared by the whole process, so
 * tests that count its samples clear it before and after.
 */
#include "project_support.h"
#include "tests/support/disk_limits.h"

#include "model/records/performance_log.h"
#include "model/document/project_document.h"
#include "model/document/recovery_autosave.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRunnable>
#include <QTemporaryDir>
#include <QThreadPool>

#include <sys/resource.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>

using namespace ruvo;
using project_test::readFile;

namespace {

// Taking the result also frees the autosave for another request, so tests call this even when they
// ignore what it returns. A second call without a new request would run into the deadline.
RecoveryAutosave::Result waitForResult(RecoveryAutosave& autosave)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (auto result = autosave.takeResult())
            return *result;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    throw std::runtime_error("autosave did not finish");
}

// Occupies the autosave's only thread until released, so a request stays queued.
struct PoolBlocker {
    std::promise<void> release;
    PoolBlocker()
    {
        // The task holds its own copy of the shared future, so it never refers to this object,
        // which may be gone before the pool thread wakes. A plain future could not be copied into
        // the lambda.
        std::shared_future<void> gate = release.get_future().share();
        RecoveryAutosave::threadPool().start(QRunnable::create([gate] { gate.wait(); }));
    }
    ~PoolBlocker() { release.set_value(); }
};

std::size_t autosaveSamples()
{
    return PerformanceLog::instance().timingsSnapshot().value(QStringLiteral("autosave_background")).count;
}

// The name makes the saved bytes of two such projects differ, so a test can tell which one reached
// the disk.
ProjectData smallProject(const char* name)
{
    ProjectData p;
    Entity e(EntityKind::Rectangle);
    e.name = QString::fromLatin1(name);
    p.objects.push_back(e);
    return p;
}

} // namespace

TEST(ProjectAutosave, WritesTheSnapshotAndRefusesWhileAResultIsUntaken)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("recovery.ruvo");
    const ProjectData project = project_test::fullProject();
    // Declared after the folder, so it is destroyed first and waits for its task while the folder
    // still exists.
    RecoveryAutosave autosave;
    EXPECT_FALSE(autosave.takeResult().has_value());
    ASSERT_TRUE(autosave.request(path, project, 7));
    // Refused whether or not the first write has finished, because its result has not been taken;
    // the outcome does not depend on timing.
    EXPECT_FALSE(autosave.request(path, project, 8));
    const RecoveryAutosave::Result result = waitForResult(autosave);
    EXPECT_TRUE(result.written);
    EXPECT_TRUE(result.message.isEmpty());
    EXPECT_EQ(result.revision, 7u);
    EXPECT_GT(result.milliseconds, 0.0);
    EXPECT_EQ(readFile(path), writeProjectJson(project));
    EXPECT_FALSE(autosave.takeResult().has_value());
    EXPECT_TRUE(autosave.request(path, project, 9));
    waitForResult(autosave);
}

TEST(ProjectAutosave, NewerContentWinsOverAnInvalidatedRequest)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("recovery.ruvo");
    PerformanceLog::instance().setEnabled(true);
    PerformanceLog::instance().clear();
    RecoveryAutosave autosave;
    const ProjectData older = smallProject("older");
    const ProjectData newer = smallProject("newer");
    {
        // With the pool thread blocked, the write cannot start before invalidate, so the request
        // is certain to be stale when it runs.
        PoolBlocker blocker;
        ASSERT_TRUE(autosave.request(path, older, 1));
        autosave.invalidate(); // the project was saved meanwhile
    }
    const RecoveryAutosave::Result stale = waitForResult(autosave);
    EXPECT_FALSE(stale.written);
    // A dropped request is not a failure: it has no message, no duration and no sample in the log.
    EXPECT_TRUE(stale.message.isEmpty());
    EXPECT_EQ(stale.milliseconds, 0.0);
    EXPECT_EQ(autosaveSamples(), 0u);
    EXPECT_FALSE(QFile::exists(path));

    // Invalidating affects the request made before it, not later ones.
    ASSERT_TRUE(autosave.request(path, newer, 2));
    EXPECT_TRUE(waitForResult(autosave).written);
    EXPECT_EQ(readFile(path), writeProjectJson(newer));
    EXPECT_EQ(autosaveSamples(), 1u);

    // Back to back: the second request only goes out after the first result is taken.
    ASSERT_TRUE(autosave.request(path, older, 3));
    EXPECT_FALSE(autosave.request(path, newer, 4));
    waitForResult(autosave);
    ASSERT_TRUE(autosave.request(path, newer, 4));
    waitForResult(autosave);
    EXPECT_EQ(readFile(path), writeProjectJson(newer));
    PerformanceLog::instance().clear();
    PerformanceLog::instance().setEnabled(false);
}

TEST(ProjectAutosave, NothingReappearsAfterInvalidateAndRemove)
{
    // The window's sequence on save: invalidate, then delete the recovery file. Whatever
    // stage the write is in at that moment, the file must stay gone.
    QTemporaryDir dir;
    const QString path = dir.filePath("recovery.ruvo");
    ProjectData project = project_test::fullProject();
    // 4 << 20 is 4 MiB, which lengthens the write so that the growing delays can land in different
    // stages of it.
    project.hdrImage.append(QByteArray(4 << 20, '\x7f'));
    RecoveryAutosave autosave;
    int stale = 0;
    for (int i = 0; i < 24; ++i) {
        ASSERT_TRUE(autosave.request(path, project, i));
        // The delay grows from 0 in the first round to 11,500 microseconds in the last.
        std::this_thread::sleep_for(std::chrono::microseconds(500 * i));
        autosave.invalidate();
        // Removing first would leave a gap in which a write could still put the file back before
        // being invalidated.
        QFile::remove(path);
        const RecoveryAutosave::Result result = waitForResult(autosave);
        EXPECT_FALSE(QFile::exists(path)) << "iteration " << i;
        // A write that finished before invalidate may count as written, so just one stale round
        // among the 24 is required, as proof that the race was met.
        stale += result.written ? 0 : 1;
    }
    EXPECT_GT(stale, 0);
}

TEST(ProjectAutosave, FailuresAreReportedAndLeaveTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("recovery.ruvo");
    project_test::writeFile(path, "previous copy");
    PerformanceLog::instance().setEnabled(true);
    PerformanceLog::instance().clear();
    RecoveryAutosave autosave;
    ProjectData invalid = smallProject("bad");
    invalid.projectId.clear();
    ASSERT_TRUE(autosave.request(path, invalid, 1));
    RecoveryAutosave::Result result = waitForResult(autosave);
    EXPECT_FALSE(result.written);
    EXPECT_EQ(result.message, QStringLiteral("Invalid project ID"));
    EXPECT_EQ(readFile(path), "previous copy");
    // A failed write is timed like a finished one.
    EXPECT_EQ(autosaveSamples(), 1u);
    EXPECT_GT(result.milliseconds, 0.0);
    PerformanceLog::instance().clear();
    PerformanceLog::instance().setEnabled(false);

    // A regular file stands where the path needs a folder, so this failure comes from the file
    // system and not from the project's content.
    project_test::writeFile(dir.filePath("plain"), "x");
    ASSERT_TRUE(autosave.request(dir.filePath("plain/recovery.ruvo"), smallProject("ok"), 2));
    result = waitForResult(autosave);
    EXPECT_FALSE(result.written);
    EXPECT_FALSE(result.message.isEmpty());
}

using varno_test::FileSizeLimit;

// The first write stops short at the limit without an error; only the next
// one tells why, and that reason must reach the message. A copy smaller than
// Qt's 16 KiB write buffer is refused as well and replaces nothing.
TEST(ProjectAutosave, ShortWriteReportsTheSystemReason)
{
    ProjectData large = project_test::fullProject();
    large.hdrImage.append(QByteArray(600'000, '\x7f'));
    const ProjectData small = smallProject("small");
    struct Case {
        const char* what;
        const ProjectData& project;
        rlim_t limit;
    } cases[] = {{"large", large, 65'536}, {"within the buffer", small, 512}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath("recovery.ruvo");
        project_test::writeFile(path, "previous copy");
        // If the document fitted within the limit, the write would succeed and the case would show
        // nothing.
        ASSERT_GT(writeProjectJson(c.project).size(), qsizetype(c.limit));
        RecoveryAutosave autosave;
        RecoveryAutosave::Result result;
        {
            // The write happens on another thread, so the limit has to last until the result is
            // in.
            FileSizeLimit limit(c.limit);
            ASSERT_TRUE(autosave.request(path, c.project, 3));
            result = waitForResult(autosave);
        }
        EXPECT_FALSE(result.written);
        EXPECT_EQ(result.message, QString::fromLocal8Bit(std::strerror(EFBIG)));
        EXPECT_EQ(readFile(path), "previous copy");
        // Hidden files are listed too, so a temporary file left by the failed write would show up.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"recovery.ruvo"});
    }
}

TEST(ProjectAutosave, DestructionWaitsForAQueuedTaskWhichStopsStale)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("recovery.ruvo");
    auto blocker = std::make_unique<PoolBlocker>();
    std::thread release;
    {
        RecoveryAutosave autosave;
        ASSERT_TRUE(autosave.request(path, smallProject("late"), 1));
        // Another thread has to release the pool, because this one is by then inside the
        // autosave's destructor; releasing after the block would wait forever.
        release = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            blocker.reset();
        });
    } // waits for the task, which finds itself invalidated
    release.join();
    EXPECT_FALSE(QFile::exists(path));
    RecoveryAutosave idle; // destroying one with no task returns at once
}
