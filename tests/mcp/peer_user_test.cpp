// The bridge admits only processes of the user who runs the desktop: a
// process of another user, even one the socket's file permissions let through,
// is closed unread, and the client does not talk to another user's socket.
#include "mcp/bridge/desktop_client.h"
#include "tests/mcp/mcp_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t nobody = 65534;
const QString peerServer = QStringLiteral(VARNO_BINARY_DIR "/tests/mcp/peer_server/mcp_peer_server");

// The desktop end running under `uid`, with folders of its own below `root`.
struct Peer {
    QProcess process;
    QString socketPath;

    Peer(const QString& root, uid_t uid)
    {
        const QByteArray home = QFile::encodeName(root + "/home");
        ::mkdir(home.constData(), 0700);
        EXPECT_EQ(::chown(home.constData(), uid, uid), 0);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", root + "/home");
        environment.insert("XDG_DATA_HOME", root + "/home/data");
        environment.insert("XDG_CONFIG_HOME", root + "/home/config");
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory("/");
        process.setChildProcessModifier([uid] {
            if (uid != ::getuid() && (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0))
                ::_exit(4);
        });
        process.start(peerServer);
        if (process.waitForReadyRead(30000))
            socketPath = QString::fromLocal8Bit(process.readLine().trimmed());
    }

    // Whether the handler ran, once the process ended.
    bool handled()
    {
        process.closeWriteChannel();
        process.waitForFinished(30000);
        return process.readAllStandardOutput().contains("handled");
    }
};

} // namespace

TEST(McpBridgePeers, AnotherUsersProcessIsClosedUnread)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "runs the desktop end as another user, which needs root";
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ::chmod(QFile::encodeName(root.path()).constData(), 0711);
    const QByteArray request = R"({"version":1,"tool":"varno_scene","arguments":{}})" "\n";

    // Control: the same program run by our own user serves us.
    {
        QDir().mkpath(root.path() + "/own");
        Peer own(root.path() + "/own", ::getuid());
        ASSERT_FALSE(own.socketPath.isEmpty()) << own.process.readAllStandardError().toStdString();
        EXPECT_EQ(mcp_test::exchange(own.socketPath, {request}), R"({"result":{"served":true}})" "\n");
        EXPECT_TRUE(own.handled());
    }

    // The desktop end runs as nobody; we, root, may open its socket file but are another user.
    QDir().mkpath(root.path() + "/other");
    ::chmod(QFile::encodeName(root.path() + "/other").constData(), 0711);
    Peer other(root.path() + "/other", nobody);
    ASSERT_FALSE(other.socketPath.isEmpty()) << other.process.readAllStandardError().toStdString();
    EXPECT_EQ(mcp_test::exchange(other.socketPath, {request}), QByteArray());
    const QString otherFolder = QFileInfo(other.socketPath).path();
    EXPECT_EQ(ruvo::callDesktopTool(other.socketPath, "varno_scene", {}),
              (QJsonObject{{"error", "The folder " + otherFolder + " for varno's local socket belongs to another user."}}));
    // Its socket linked into a folder of ours is still not talked to.
    const QString ours = root.path() + "/ours";
    ::mkdir(QFile::encodeName(ours).constData(), 0700);
    ASSERT_EQ(::link(QFile::encodeName(other.socketPath).constData(), QFile::encodeName(ours + "/varno-mcp-x").constData()), 0);
    EXPECT_EQ(ruvo::callDesktopTool(ours + "/varno-mcp-x", "varno_scene", {}),
              (QJsonObject{{"error", "Open varno and enable MCP → Enable varno MCP in the desktop application."}}));
    EXPECT_FALSE(other.handled());
}

TEST(McpBridgePeers, TheDesktopRefusesASocketFolderThatIsNotItsUsersAloneAndSaysWhy)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "runs the desktop end as another user, which needs root";
    // A user of its own, whose socket folder no other test touches.
    constexpr uid_t user = 54321;
    const QString folder = QStringLiteral("/tmp/varno-%1").arg(user);
    const QByteArray encoded = QFile::encodeName(folder);
    struct Case {
        mode_t mode;
        uid_t owner;
        QByteArray said;
    };
    const Case cases[] = {
        {0755, user, "failed: The folder " + encoded + " for varno's local socket has mode 0755; it must be 0700 (yours alone).\n"},
        {0700, 0, "failed: The folder " + encoded + " for varno's local socket belongs to another user.\n"},
    };
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ::chmod(QFile::encodeName(root.path()).constData(), 0711);
    for (const Case& each : cases) {
        QDir(folder).removeRecursively();
        ASSERT_EQ(::mkdir(encoded.constData(), 0700), 0);
        ASSERT_EQ(::chown(encoded.constData(), each.owner, each.owner), 0);
        ASSERT_EQ(::chmod(encoded.constData(), each.mode), 0);
        Peer peer(root.path(), user);
        peer.process.waitForFinished(30000);
        EXPECT_EQ(peer.socketPath.toUtf8() + "\n", each.said);
        EXPECT_EQ(peer.process.exitCode(), 3);
        // The folder is refused, not mended.
        struct stat info {};
        ASSERT_EQ(::lstat(encoded.constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, each.mode);
        EXPECT_EQ(info.st_uid, each.owner);
    }
    QDir(folder).removeRecursively();
}
