// The bridge admits only processes of the user who runs the desktop: a
// process of another user, even one the socket's file permissions let through,
// is closed unread, and the client does not talk to another user's socket.
#include "mcp/bridge/desktop_client.h"
#include "tests/mcp/mcp_support.h"

#include <gtest/gtest.h>

#include <QDir>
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
        for (const char* folder : {"home", "runtime"}) {
            const QByteArray path = QFile::encodeName(root + "/" + QLatin1String(folder));
            ::mkdir(path.constData(), 0700);
            EXPECT_EQ(::chown(path.constData(), uid, uid), 0);
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", root + "/home");
        environment.insert("XDG_DATA_HOME", root + "/home/data");
        environment.insert("XDG_CONFIG_HOME", root + "/home/config");
        environment.insert("XDG_RUNTIME_DIR", root + "/runtime");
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
    EXPECT_EQ(ruvo::callDesktopTool(other.socketPath, "varno_scene", {}),
              (QJsonObject{{"error", "Open varno and enable MCP → Enable varno MCP in the desktop application."}}));
    EXPECT_FALSE(other.handled());
}
