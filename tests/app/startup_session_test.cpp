/*
 * Exercises the single-instance lock over a real local socket. The fixture takes the lock on a
 * temporary folder and starts listening. A worker thread then plays the second instance with
 * blocking socket calls, while the test thread keeps the Qt event loop turning so the server can
 * answer. Accepted paths wait in the lock's queue, which the tests empty on their own thread once
 * the client is finished.
 */
#include "app/shell/session_lock.h"
#include "platform/local_peer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <functional>
#include <thread>

namespace {

// Runs `client` on its own thread while this (server) thread serves events.
void serveWhile(const std::function<void()>& client)
{
    // Written by the worker and polled by this thread, hence atomic.
    std::atomic<bool> done = false;
    std::thread worker([&] {
        client();
        done = true;
    });
    // Without WaitForMoreEvents the call returns as soon as nothing is pending, so the loop
    // notices the flag soon after the client ends.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The join must come before returning: the worker refers to locals of this function and its
    // caller, and destroying a joinable std::thread terminates the program.
    worker.join();
    // One last pass handles what arrived as the client finished, such as its disconnect.
    QCoreApplication::processEvents();
}

// One raw connection: writes the pieces (pausing between them) and collects the
// reply until the server closes.
QByteArray exchange(const QString& socketPath, const QList<QByteArray>& pieces, int pauseMs = 0)
{
    // Filled on the worker thread; reading it below is fine because serveWhile has joined that
    // thread.
    QByteArray reply;
    serveWhile([&] {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        // A failed connection leaves the reply empty, which shows up as a mismatch wherever QUEUED
        // or REJECTED is expected.
        if (!socket.waitForConnected(2000))
            return;
        for (const QByteArray& piece : pieces) {
            socket.write(piece);
            // Pushes the piece out before the pause, so the server can see it as a separate read.
            socket.waitForBytesWritten(1000);
            QThread::msleep(pauseMs);
        }
        while (socket.state() == QLocalSocket::ConnectedState && socket.waitForReadyRead(2000))
            reply += socket.readAll();
        // The wait reports false once the server has closed, even if its last bytes are still
        // buffered; this picks them up.
        reply += socket.readAll();
    });
    return reply;
}

class SessionLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body. The lock is taken before listening because
        // listen() refuses an instance that does not hold it.
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(lock.tryLock());
        ASSERT_TRUE(lock.listen());
    }

    std::vector<QString> drain()
    {
        std::vector<QString> paths;
        // Tests whether there is an entry, not its text: an empty path is a valid queued request
        // and must not end the loop.
        while (const auto path = lock.takeQueuedPath())
            paths.push_back(*path);
        return paths;
    }

    // Declared before the lock, whose initializer reads the path, and so also destroyed after it.
    QTemporaryDir folder;
    ruvo::SessionLock lock{folder.path()};
};

TEST_F(SessionLockTest, NamesItsSocketAfterTheDataFolderInsideTheUsersSocketFolder)
{
    EXPECT_TRUE(lock.serverName().startsWith("varno-project-"));
    // The prefix has 14 characters and 32 more follow.
    EXPECT_EQ(lock.serverName().size(), 14 + 32);
    EXPECT_EQ(QFileInfo(lock.socketPath()).absolutePath(), ruvo::userSocketFolder());
    EXPECT_TRUE(QFileInfo::exists(folder.filePath("session.lock")));

    ruvo::SessionLock second(folder.path());
    EXPECT_FALSE(second.tryLock());
    EXPECT_FALSE(second.listen());
    // The loser of the lock still derives the same socket path, which is how it reaches the
    // winner.
    EXPECT_EQ(second.socketPath(), lock.socketPath());
}

TEST_F(SessionLockTest, QueuesEmptyAndAbsoluteProjectPathsAndRejectsTheRest)
{
    const std::pair<QByteArray, QByteArray> cases[] = {
        {R"({"path":"/home/a/Kitchen.RUVO","version":1})", "QUEUED\n"},
        {R"({"path":"","version":1})", "QUEUED\n"},
        {R"({"path":"kitchen.ruvo","version":1})", "REJECTED\n"},
        {R"({"path":"/home/a/plan.dxf","version":1})", "REJECTED\n"},
        {R"({"path":"/home/a/x.ruvo","version":2})", "REJECTED\n"},
        {R"({"path":"/home/a/x.ruvo","version":"1"})", "REJECTED\n"},
        {R"({"path":7,"version":1})", "REJECTED\n"},
        {R"({"version":1})", "REJECTED\n"},
        {R"({"path":"/a\u0000b.ruvo","version":1})", "REJECTED\n"},
        {R"(["/home/a/x.ruvo"])", "REJECTED\n"},
        {"not json", "REJECTED\n"},
    };
    for (const auto& [request, reply] : cases)
        EXPECT_EQ(exchange(lock.socketPath(), {request + '\n'}), reply) << request.toStdString();
    EXPECT_EQ(drain(), (std::vector<QString>{"/home/a/Kitchen.RUVO", ""}));
}

TEST_F(SessionLockTest, AnswersOneRequestPerConnectionEvenWhenItArrivesInPieces)
{
    // Both lines go out in a single write; the second gets no answer and is absent from the queue
    // below.
    EXPECT_EQ(exchange(lock.socketPath(), {R"({"path":"/a/one.ruvo","version":1})" "\n"
                                           R"({"path":"/a/two.ruvo","version":1})" "\n"}),
        "QUEUED\n");
    // The server has to buffer until the newline: the three pieces join to /a/three.ruvo.
    EXPECT_EQ(exchange(lock.socketPath(), {R"({"path":"/a/th)", R"(ree.ruvo","vers)", "ion\":1}\n"}, 50), "QUEUED\n");
    EXPECT_EQ(drain(), (std::vector<QString>{"/a/one.ruvo", "/a/three.ruvo"}));
}

TEST_F(SessionLockTest, TheSeventeenthQueuedPathIsRejected)
{
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(exchange(lock.socketPath(), {QByteArray(R"({"path":"/p/)") + QByteArray::number(i) + R"(.ruvo","version":1})" "\n"}), "QUEUED\n");
    EXPECT_EQ(exchange(lock.socketPath(), {R"({"path":"/p/late.ruvo","version":1})" "\n"}), "REJECTED\n");
    EXPECT_EQ(drain().size(), 16u);
    // Emptying the queue makes room, so the request refused above now succeeds.
    EXPECT_EQ(exchange(lock.socketPath(), {R"({"path":"/p/late.ruvo","version":1})" "\n"}), "QUEUED\n");
}

TEST_F(SessionLockTest, AnOversizedRequestIsDroppedWithoutReply)
{
    // 70000 bytes with no newline exceed what the server will buffer for a line.
    EXPECT_EQ(exchange(lock.socketPath(), {QByteArray(70000, 'x')}), QByteArray());
    EXPECT_TRUE(drain().empty());
}

TEST_F(SessionLockTest, TheClientHandsItsPathToTheRunningInstance)
{
    bool queued = false;
    serveWhile([&] {
        ruvo::SessionLock client(folder.path());
        queued = client.sendOpenRequest("/home/a/plan.ruvo", 5000);
    });
    EXPECT_TRUE(queued);
    EXPECT_EQ(drain(), (std::vector<QString>{"/home/a/plan.ruvo"}));

    // A rejected request is answered at once and never retried.
    QElapsedTimer clock;
    clock.start();
    serveWhile([&] {
        ruvo::SessionLock client(folder.path());
        queued = client.sendOpenRequest("/home/a/plan.dxf", 5000);
    });
    EXPECT_FALSE(queued);
    // Far below the 5000 ms budget, which retrying would have used up.
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_TRUE(drain().empty());

    // A request that would exceed the line limit is never sent.
    serveWhile([&] {
        ruvo::SessionLock client(folder.path());
        // Absolute and with the right suffix, so its length is what rules it out.
        queued = client.sendOpenRequest("/" + QString(70000, 'a') + ".ruvo", 5000);
    });
    EXPECT_FALSE(queued);
}

TEST(SessionLockClient, GivesUpAfterItsBudgetWhenNobodyListens)
{
    QTemporaryDir folder;
    ruvo::SessionLock client(folder.path());
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(client.sendOpenRequest("", 300));
    // The lower bound shows that it keeps trying for the whole budget; the upper one leaves slack
    // for slow machines.
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_LT(clock.elapsed(), 1500);
}

TEST(LegacyLock, LocksOnlyAnExistingOtherFolderAndReportsABusyOne)
{
    QTemporaryDir root;
    const QString data = root.filePath("data");
    const QString legacy = root.filePath("legacy");
    QDir().mkpath(legacy);
    // Starts true so the first call is seen to clear it.
    bool busy = true;
    EXPECT_EQ(ruvo::lockLegacyDataFolder(QString(), data, busy), nullptr);
    EXPECT_FALSE(busy);
    EXPECT_EQ(ruvo::lockLegacyDataFolder(root.filePath("none"), data, busy), nullptr);
    EXPECT_EQ(ruvo::lockLegacyDataFolder(data, data, busy), nullptr);
    EXPECT_FALSE(busy);

    // Must stay alive to the end: it holds the lock that makes the next attempt report busy.
    const auto held = ruvo::lockLegacyDataFolder(legacy, data, busy);
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(QFileInfo::exists(legacy + "/session.lock"));
    EXPECT_EQ(ruvo::lockLegacyDataFolder(legacy, data, busy), nullptr);
    EXPECT_TRUE(busy);
}

} // namespace
