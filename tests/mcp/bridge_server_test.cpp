// The desktop window's end of the bridge, talked to by raw clients and by the
// stdio process's client.
#include "mcp/bridge/bridge_protocol.h"
#include "mcp/bridge/desktop_client.h"
#include "mcp/bridge/desktop_server.h"
#include "tests/mcp/mcp_support.h"

#include <Standard_Failure.hxx>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstring>
#include <stdexcept>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using mcp_test::exchange;
using mcp_test::line;
using mcp_test::whileServing;

namespace {

const QByteArray invalidRequest = R"({"error":"Invalid varno IPC request."})" "\n";

// A server whose handler records its calls and answers with `reply`.
struct Served {
    // The handler notes the tool before it calls `reply`, so a call whose reply throws is counted
    // too.
    QStringList calls;
    std::function<QJsonObject(const QString&, const QJsonObject&)> reply = [](const QString&, const QJsonObject& a) {
        return QJsonObject{{"echo", a}};
    };
    // `reply` is looked up at each call, so a test can swap it between requests without restarting
    // the server.
    ruvo::VarnoMcpLocalServer server{nullptr, [this](const QString& tool, const QJsonObject& arguments) {
                                         calls.append(tool);
                                         return reply(tool, arguments);
                                     }};
    Served() { EXPECT_TRUE(server.setEnabled(true)); }
    // Switches the server off while the members its handler uses still exist.
    ~Served() { server.setEnabled(false); }

    QByteArray send(const QList<QByteArray>& pieces, int pauseMs = 0)
    {
        // The server answers from this thread's events while the raw client waits for its bytes.
        // `pauseMs` is the gap between pieces, which makes them arrive separately.
        return whileServing([&] { return exchange(server.socketPath(), pieces, pauseMs); });
    }
};

} // namespace

TEST(McpBridgeServer, ListensOnThePrivateSocketOfTheDataFolder)
{
    const Served served;
    const QString path = served.server.socketPath();
    // The user's own folder, whatever XDG_RUNTIME_DIR says.
    const QString uid = QString::number(::getuid());
    EXPECT_EQ(QFileInfo(path).absolutePath(), ruvo::userSocketFolder());
    EXPECT_TRUE(ruvo::userSocketFolder() == "/run/user/" + uid || ruvo::userSocketFolder() == "/tmp/varno-" + uid);
    // This holds only where XDG_RUNTIME_DIR names another folder than the one in use, so the test
    // run has to set it that way.
    EXPECT_NE(QFileInfo(path).absolutePath(), QFileInfo(qEnvironmentVariable("XDG_RUNTIME_DIR")).absoluteFilePath());
    struct stat folder {};
    // lstat() describes the entry itself, so a link to a private folder would not pass for one.
    ASSERT_EQ(::lstat(QFile::encodeName(ruvo::userSocketFolder()).constData(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    EXPECT_EQ(folder.st_uid, ::getuid());
    EXPECT_EQ(QFileInfo(path).fileName(), ruvo::mcpServerName());
    // The prefix takes 10 of the 34 characters and leaves 24. The fixed length keeps the path well
    // below the system's limit: with /run/user/1000/ in front it comes to 49.
    EXPECT_EQ(ruvo::mcpServerName().size(), 34);
    EXPECT_TRUE(ruvo::mcpServerName().startsWith("varno-mcp-"));
    // Only the owner may connect.
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
}

TEST(McpBridgeServer, AnswersOneCheckedCallPerConnection)
{
    Served served;
    // Both requests arrive in one write, yet only the first is answered, and the call list below
    // shows that the second never reached the handler.
    EXPECT_EQ(served.send({R"({"version":1,"tool":"varno_scene","arguments":{"limit":3}})" "\n"
                           R"({"version":1,"tool":"varno_scene","arguments":{"limit":4}})" "\n"}),
              R"({"result":{"echo":{"limit":3}}})" "\n");
    EXPECT_EQ(served.calls, QStringList{"varno_scene"});
    // Pieces before the line feed get no reply.
    EXPECT_EQ(served.send({R"({"version":1,"tool":"varno_)", R"(scene","arguments":{}})", "\n"}, 300),
              R"({"result":{"echo":{}}})" "\n");
    EXPECT_EQ(served.calls.size(), 2);
}

TEST(McpBridgeServer, RefusesMalformedRequestsAndArgumentsBeforeTheHandler)
{
    Served served;
    // A request needs the number 1 as its version, a string as its tool and an object as its
    // arguments; the string "1" will not do. The last three rows have that form and fail in the
    // argument check, whose text is passed on.
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"not json\n", invalidRequest},
        {"[1]\n", invalidRequest},
        {R"({"version":2,"tool":"varno_scene","arguments":{}})" "\n", invalidRequest},
        {R"({"version":"1","tool":"varno_scene","arguments":{}})" "\n", invalidRequest},
        {R"({"version":1,"tool":"varno_scene"})" "\n", invalidRequest},
        {R"({"version":1,"tool":5,"arguments":{}})" "\n", invalidRequest},
        {R"({"version":1,"tool":"varno_scene","arguments":{"limit":"3"}})" "\n",
         R"({"error":"Unknown tool argument or invalid argument type."})" "\n"},
        {R"({"version":1,"tool":"varno_draw","arguments":{}})" "\n",
         R"({"error":"A required tool argument is missing."})" "\n"},
        {R"({"version":1,"tool":"varno_nothing","arguments":{}})" "\n",
         R"({"error":"Unknown varno tool. Refresh the MCP connection and check tools/list."})" "\n"},
    };
    for (const auto& [request, reply] : cases)
        EXPECT_EQ(served.send({request}), reply) << request.toStdString();
    EXPECT_TRUE(served.calls.isEmpty());
}

TEST(McpBridgeServer, HandlerFailuresBecomeErrorReplies)
{
    Served served;
    const QByteArray request = line({{"version", 1}, {"tool", "varno_scene"}, {"arguments", QJsonObject{}}});
    served.reply = [](const QString&, const QJsonObject&) -> QJsonObject { throw std::runtime_error(std::string(1000, 'e')); };
    // An error text is cut to 700 characters, so a 1000-character message keeps its first 700.
    EXPECT_EQ(served.send({request}), "{\"error\":\"" + QByteArray(700, 'e') + "\"}\n");
    served.reply = [](const QString&, const QJsonObject&) -> QJsonObject { throw Standard_Failure(); };
    // Open CASCADE's exception carries no message here. The client still gets an error line, with
    // an empty text, and so does not have to wait for a reply in vain.
    EXPECT_EQ(served.send({request}), R"({"error":""})" "\n");
    served.reply = [](const QString&, const QJsonObject&) -> QJsonObject { throw Standard_Failure("Kernel said no"); };
    EXPECT_EQ(served.send({request}), R"({"error":"Kernel said no"})" "\n");
    served.reply = [](const QString&, const QJsonObject&) {
        // The pad alone fills the limit, so with the JSON around it the reply is too large and a
        // short error takes its place.
        return QJsonObject{{"pad", QString(ruvo::mcp_bridge::replyLimit, 'x')}};
    };
    EXPECT_EQ(served.send({request}), R"({"error":"The response is too large. Request fewer objects."})" "\n");
    // The server goes on.
    served.reply = [](const QString&, const QJsonObject&) { return QJsonObject{{"ok", true}}; };
    EXPECT_EQ(served.send({request}), R"({"result":{"ok":true}})" "\n");
}

TEST(McpBridgeServer, OversizedRequestIsDroppedWithoutReply)
{
    Served served;
    // Ten bytes over the limit and without a line feed. The client reads nothing at all, not even
    // an error line.
    EXPECT_EQ(served.send({QByteArray(ruvo::mcp_bridge::requestLimit + 10, 'x')}), QByteArray());
    EXPECT_TRUE(served.calls.isEmpty());
    // Dropping that connection must not affect the next one, which gets its normal reply.
    EXPECT_EQ(served.send({line({{"version", 1}, {"tool", "varno_scene"}, {"arguments", QJsonObject{}}})}),
              R"({"result":{"echo":{}}})" "\n");
}

TEST(McpBridgeServer, EnablingTakesOverAStaleSocketButNotALiveWindow)
{
    // An empty handler will do, since no request is sent in this test.
    ruvo::VarnoMcpLocalServer first(nullptr, {});
    EXPECT_TRUE(first.setEnabled(false)) << "disabling an idle server";
    ASSERT_TRUE(first.setEnabled(true));
    EXPECT_TRUE(first.setEnabled(true)) << "enabling twice";
    ruvo::VarnoMcpLocalServer second(nullptr, {});
    // Both servers derive the same socket path, so the second finds the first one live and has to
    // leave it in place.
    EXPECT_FALSE(second.setEnabled(true));
    EXPECT_FALSE(second.isListening());
    // The window names no other reason: another window is serving.
    EXPECT_EQ(second.startFailure(true), QString());
    // The path has to be free again before the bind() below, which fails when a file of that name
    // already exists.
    first.setEnabled(false);

    // A socket file left behind by a window that ended without closing it:
    // bound, never listening, never removed.
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(second.socketPath());
    // Strictly less, because the path needs a closing zero byte. The zeroed `address` supplies it.
    ASSERT_LT(path.size(), qsizetype(sizeof address.sun_path));
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    ASSERT_EQ(::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(descriptor);
    // Closing the descriptor does not remove the file. If it were gone, the second server would
    // start on a free path and the takeover would go untested.
    ASSERT_TRUE(QFileInfo::exists(second.socketPath()));
    EXPECT_TRUE(second.setEnabled(true));
    EXPECT_TRUE(second.isListening());
    second.setEnabled(false);
}

TEST(McpBridgeServer, DisablingDuringACallDropsItsReply)
{
    Served served;
    served.reply = [&](const QString&, const QJsonObject&) {
        // The switch is turned off while the tool keeps the GUI thread busy.
        served.server.setEnabled(false);
        QEventLoop settle;
        // The quit is queued behind the events that switching off has already posted to this
        // thread, so those are handled while the tool is still running.
        QMetaObject::invokeMethod(&settle, &QEventLoop::quit, Qt::QueuedConnection);
        settle.exec();
        return QJsonObject{{"late", true}};
    };
    const QJsonObject reply = whileServing([&] { return ruvo::callDesktopTool(served.server.socketPath(), "varno_scene", {}); });
    // The client sees a lost connection and not the late result. The handler has nevertheless run
    // once, which is why the text warns against repeating a change blindly.
    EXPECT_EQ(reply, (QJsonObject{{"error", "No reply from varno. Check varno_scene before retrying any modification."}}));
    EXPECT_EQ(served.calls.size(), 1);
    EXPECT_FALSE(served.server.isListening());
}

TEST(McpBridgeServer, AClientThatGoesAwayDuringTheToolsNestedLoopLeavesTheServerServing)
{
    Served served;
    // The client runs in another thread, so the two flags are atomic. `running` tells it that the
    // handler has begun, and `gone` tells the handler that the client has dropped its connection.
    std::atomic<bool> running{false};
    std::atomic<bool> gone{false};
    served.reply = [&](const QString&, const QJsonObject& arguments) -> QJsonObject {
        // Only the second request carries `limit`, so it is answered at once and does not enter
        // the waiting loop.
        if (arguments.contains("limit"))
            return {{"next", true}};
        running = true;
        // Like a tool's progress loop: events go on being served, among them
        // the end of the connection and the deletion of its socket.
        QEventLoop loop;
        QTimer poll;
        QElapsedTimer settled;
        // Checks every 5 ms whether the client has left and then stays in the loop for another 500
        // ms. That gives the server time to handle the disconnection before the handler returns to
        // code that knew the socket.
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!gone)
                return;
            if (!settled.isValid())
                settled.start();
            if (settled.elapsed() > 500)
                loop.quit();
        });
        poll.start(5);
        loop.exec();
        // Nobody is left to receive this result. Returning it makes the server deal with a reply
        // whose connection has ended.
        return {{"late", true}};
    };
    const QByteArray late = whileServing([&] {
        QLocalSocket socket;
        socket.connectToServer(served.server.socketPath());
        if (!socket.waitForConnected(5000))
            return QByteArray("not connected");
        // The line ends only after a pause, so that the server has long
        // accepted and takes the request from the socket's ready-read signal.
        const QByteArray request = line({{"version", 1}, {"tool", "varno_scene"}, {"arguments", QJsonObject{}}});
        socket.write(request.left(10));
        socket.waitForBytesWritten(5000);
        // This wait is the pause itself. Should it succeed, the server has replied to a line that
        // is not finished.
        if (socket.waitForReadyRead(300))
            return QByteArray("early");
        socket.write(request.mid(10));
        socket.waitForBytesWritten(5000);
        // Leaving before the handler runs would only test a dropped request, not a client lost in
        // the middle of a call.
        while (!running)
            QThread::msleep(5);
        const QByteArray early = socket.readAll();
        // abort() closes at once, without a polite shutdown, and `gone` is set only afterwards, so
        // the 500 ms begin when the connection has really been dropped.
        socket.abort();
        gone = true;
        return early;
    });
    // Empty means that the client connected, got no early reply and read nothing before it left.
    // The other outcomes return a word that shows up in the failure.
    EXPECT_EQ(late, QByteArray());
    EXPECT_EQ(served.send({line({{"version", 1}, {"tool", "varno_scene"}, {"arguments", QJsonObject{{"limit", 1}}}})}),
              R"({"result":{"next":true}})" "\n");
    EXPECT_EQ(served.calls, (QStringList{"varno_scene", "varno_scene"}));
}

TEST(McpBridgeServer, AConnectionThatNeverEndsItsLineIsClosedAfterItsLifetime)
{
    Served served;
    // Returns how long the connection stayed open, or -1 if it was never made and -2 if the server
    // did not close it.
    const qint64 open = whileServing([&] {
        QLocalSocket socket;
        socket.connectToServer(served.server.socketPath());
        if (!socket.waitForConnected(5000))
            return qint64(-1);
        QElapsedTimer clock;
        clock.start();
        // The start of a good request without its line feed, so neither a parse error nor the size
        // limit can end the connection.
        socket.write(R"({"version":1,"tool":)");
        socket.flush();
        // Waiting for twice the lifetime lets a server that never closes fail the test instead of
        // hanging it.
        socket.waitForDisconnected(2 * ruvo::mcp_bridge::connectionMilliseconds);
        return socket.state() == QLocalSocket::UnconnectedState ? clock.elapsed() : qint64(-2);
    });
    // The server's clock starts when it accepts, a moment before ours.
    EXPECT_GE(open, ruvo::mcp_bridge::connectionMilliseconds - 1000);
    EXPECT_TRUE(served.calls.isEmpty());
}
