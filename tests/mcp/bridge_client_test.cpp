// The stdio process's end of the bridge against desktop stand-ins that answer
// with chosen bytes.
#include "mcp/bridge/bridge_protocol.h"
#include "mcp/bridge/desktop_client.h"
#include "tests/mcp/mcp_support.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <functional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using mcp_test::whileServing;

namespace {

// One answer covers a reply that is malformed, cut off or never comes. The desktop may have
// carried out the call by then, hence the advice to look at the scene before repeating a change.
const QJsonObject noReply{{"error", "No reply from varno. Check varno_scene before retrying any modification."}};

// A desktop stand-in: on every complete request line, `answer` gets the line
// and writes what it likes to the connection.
class FakeDesktop {
public:
    explicit FakeDesktop(std::function<void(QLocalSocket*, const QByteArray&)> answer) : answer_(std::move(answer))
    {
        // The access option takes effect when the socket is created, so it has to be set before
        // listen().
        server_.setSocketOptions(QLocalServer::UserAccessOption);
        // QTemporaryDir makes its folder with mode 0700, which the client insists on before it
        // connects.
        path_ = folder_.path() + "/varno-mcp-test";
        server_.listen(path_);
        QObject::connect(&server_, &QLocalServer::newConnection, [this] {
            while (QLocalSocket* socket = server_.nextPendingConnection()) {
                // Zero means no limit in Qt, so a request of the largest size can gather in the
                // buffer until its line feed arrives.
                socket->setReadBufferSize(0);
                QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                    // readyRead comes once for each piece that arrives, so an incomplete line is
                    // left in the buffer until a later signal.
                    if (socket->canReadLine() && !socket->property("done").toBool()) {
                        // Marked before the answer runs, so that further data on the same
                        // connection cannot start a second answer.
                        socket->setProperty("done", true);
                        answer_(socket, socket->readLine());
                    }
                });
            }
        });
    }
    const QString& path() const { return path_; }

private:
    // Declared before the server and therefore destroyed after it: the socket is closed before its
    // folder is removed.
    QTemporaryDir folder_;
    QLocalServer server_;
    QString path_;
    std::function<void(QLocalSocket*, const QByteArray&)> answer_;
};

QJsonObject call(const QString& path, const QJsonObject& arguments = {})
{
    return whileServing([&] { return ruvo::callDesktopTool(path, "varno_scene", arguments); });
}

} // namespace

TEST(McpBridgeClient, SendsOneRequestLineAndReturnsTheReplyObjectUnchanged)
{
    QByteArray request;
    FakeDesktop desktop([&](QLocalSocket* socket, const QByteArray& line) {
        request = line;
        socket->write(R"({"result":{"a":1},"extra":[true]})" "\n" R"({"second":1})" "\n");
    });
    const QJsonObject reply = call(desktop.path(), {{"limit", 5}});
    EXPECT_EQ(reply, (QJsonObject{{"result", QJsonObject{{"a", 1}}}, {"extra", QJsonArray{true}}}));
    // QJsonObject keeps its keys sorted, which makes the request's bytes predictable: arguments,
    // tool, version. The reply above shows that an extra key beside `result` survives and that a
    // second line is ignored.
    EXPECT_EQ(request, R"({"arguments":{"limit":5},"tool":"varno_scene","version":1})" "\n");
}

TEST(McpBridgeClient, RepliesThatAreNoObjectLineAreNoReply)
{
    // An array, a string, plain text, nothing at all, and a good object without its line feed. The
    // last one counts as cut off, since only the line feed tells that a reply is complete.
    const QByteArray answers[] = {"[1,2]\n", "\"text\"\n", "not json\n", "", R"({"result":{}})"};
    for (const QByteArray& answer : answers) {
        FakeDesktop desktop([&](QLocalSocket* socket, const QByteArray&) {
            socket->write(answer);
            // Bytes still waiting are sent before the connection closes. Closing it also spares
            // each case the full reply wait.
            socket->disconnectFromServer();
        });
        EXPECT_EQ(call(desktop.path()), noReply) << answer.toStdString();
    }
}

TEST(McpBridgeClient, ReplySizeLimit)
{
    // Exactly the limit, its line feed included, is accepted.
    const QByteArray head = R"({"result":{"pad":")";
    const QByteArray tail = "\"}}\n";
    // Pads the reply to exactly `total` bytes. Each x is one byte, and the line feed in `tail` is
    // part of the count.
    const auto padded = [&](qint64 total) { return head + QByteArray(total - head.size() - tail.size(), 'x') + tail; };
    FakeDesktop fits([&](QLocalSocket* socket, const QByteArray&) { socket->write(padded(ruvo::mcp_bridge::replyLimit)); });
    const QJsonObject reply = call(fits.path());
    // The length of the pad shows that the largest reply arrives whole and not merely without an
    // error.
    EXPECT_EQ(reply.value("result").toObject().value("pad").toString().size(), ruvo::mcp_bridge::replyLimit - head.size() - tail.size());
    FakeDesktop over([&](QLocalSocket* socket, const QByteArray&) { socket->write(padded(ruvo::mcp_bridge::replyLimit + 1)); });
    EXPECT_EQ(call(over.path()), (QJsonObject{{"error", "The varno response exceeded the size limit."}}));
}

TEST(McpBridgeClient, RequestSizeLimitIsCheckedBeforeConnecting)
{
    std::vector<qint64> received;
    FakeDesktop desktop([&](QLocalSocket* socket, const QByteArray& line) {
        received.push_back(line.size());
        socket->write(R"({"result":{}})" "\n");
    });
    // {"arguments":{"p":"…"},"tool":"varno_scene","version":1} and its line feed.
    const qint64 frame = mcp_test::line({{"arguments", QJsonObject{{"p", ""}}}, {"tool", "varno_scene"}, {"version", 1}}).size();
    // `frame` is the size of the request line with an empty `p`, and each x adds one byte, so this
    // request is exactly at the limit and the next one a byte over.
    const QJsonObject exact{{"p", QString(ruvo::mcp_bridge::requestLimit - frame, 'x')}};
    EXPECT_EQ(call(desktop.path(), exact), (QJsonObject{{"result", QJsonObject{}}}));
    const QJsonObject tooLarge{{"p", QString(ruvo::mcp_bridge::requestLimit - frame + 1, 'x')}};
    EXPECT_EQ(call(desktop.path(), tooLarge),
              (QJsonObject{{"error", "The drawing request is too large. Split it into smaller operations."}}));
    // Only the request at the limit has arrived, so the larger one was refused before a line was
    // sent.
    EXPECT_EQ(received, std::vector<qint64>{ruvo::mcp_bridge::requestLimit});
}

TEST(McpBridgeClient, NoDesktopListeningFailsWithinTheConnectionWait)
{
    QTemporaryDir folder;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(ruvo::callDesktopTool(folder.path() + "/varno-mcp-none", "varno_scene", {}),
              (QJsonObject{{"error", "Open varno and enable MCP → Enable varno MCP in the desktop application."}}));
    // The folder exists with the right mode but holds no socket, so the client has to give up
    // quickly and not sit out the reply wait.
    EXPECT_LT(clock.elapsed(), 1500);
}

TEST(McpBridgeClient, ADesktopThatNeverAnswersIsNoReplyAfterTheReplyWait)
{
    const FakeDesktop silent([](QLocalSocket*, const QByteArray&) {});
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(call(silent.path()), noReply);
    // The connection stays open and silent, so nothing but the reply wait can end the call. This
    // test therefore takes at least that long.
    EXPECT_GE(clock.elapsed(), ruvo::mcp_bridge::replyMilliseconds);
}

TEST(McpBridgeClient, ASocketFolderThatIsNotTheUsersAloneIsRefusedWithWhatIsWrong)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // mkdir() drops the bits of the process's umask from the mode, so chmod() sets the exact mode
    // afterwards. Without it the 0770 folder could come out narrower and its expected message
    // would not match.
    const auto folder = [&](const char* name, mode_t mode) {
        const QString path = root.filePath(QLatin1String(name));
        ::mkdir(QFile::encodeName(path).constData(), 0700);
        ::chmod(QFile::encodeName(path).constData(), mode);
        return path;
    };
    const QString own = folder("own", 0700);
    // The link leads to a folder that would pass, so refusing it shows that the link itself is
    // examined and not followed.
    const QString linked = root.filePath("linked");
    ASSERT_EQ(::symlink(QFile::encodeName(own).constData(), QFile::encodeName(linked).constData()), 0);
    QFile file(root.filePath("file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Long enough for any folder QTemporaryDir picks.
    const QString longPath = own + "/" + QString(110, 'n');
    struct Case {
        QString path;
        QString error;
    };
    // The mode must be exactly 0700: 0500 is narrower but refused as well, since the owner could
    // not create a socket there. The long path lies in the good folder `own`, so that only its
    // length is wrong: the name alone has 110 characters against a limit of 107 bytes.
    std::vector<Case> cases{
        {folder("open", 0755) + "/varno-mcp-x",
         "The folder " + root.filePath("open") + " for varno's local socket has mode 0755; it must be 0700 (yours alone)."},
        {folder("group", 0770) + "/varno-mcp-x",
         "The folder " + root.filePath("group") + " for varno's local socket has mode 0770; it must be 0700 (yours alone)."},
        {folder("closed", 0500) + "/varno-mcp-x",
         "The folder " + root.filePath("closed") + " for varno's local socket has mode 0500; it must be 0700 (yours alone)."},
        {linked + "/varno-mcp-x", linked + " is not a folder, so varno cannot make its local socket there."},
        {root.filePath("file") + "/varno-mcp-x",
         root.filePath("file") + " is not a folder, so varno cannot make its local socket there."},
        {longPath, "The path " + longPath + " of varno's local socket is longer than the system's limit of 107 bytes."},
        // Nobody made the folder: no window listens.
        {root.filePath("none") + "/varno-mcp-x", "Open varno and enable MCP → Enable varno MCP in the desktop application."},
    };
    // Only root can give a folder to another user, so this case is added only when the tests run
    // as root.
    if (::getuid() == 0) {
        const QString other = folder("other", 0700);
        ASSERT_EQ(::chown(QFile::encodeName(other).constData(), 65534, 65534), 0);
        cases.push_back({other + "/varno-mcp-x", "The folder " + other + " for varno's local socket belongs to another user."});
    }
    for (const Case& each : cases) {
        SCOPED_TRACE(each.path.toStdString());
        EXPECT_EQ(ruvo::callDesktopTool(each.path, "varno_scene", {}), (QJsonObject{{"error", each.error}}));
    }
}

TEST(McpBridgeClient, TheDesktopMakesAMissingSocketFolderPrivateButNeverMendsAWrongOne)
{
    QTemporaryDir root;
    const QString made = root.filePath("made");
    // The last argument lets the check create a missing folder. On the client's side, as the case
    // above shows, a missing folder just means that no window is open.
    EXPECT_EQ(ruvo::checkSocketPath(made + "/varno-mcp-x", true).problem, ruvo::SocketPathProblem::None);
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(made).constData(), &info), 0);
    // The mask removes the file type bits and keeps the permissions together with the set-id and
    // sticky bits, so none of those may be set either.
    EXPECT_EQ(info.st_mode & 07777, 0700u);

    const QString open = root.filePath("open");
    ::mkdir(QFile::encodeName(open).constData(), 0700);
    ::chmod(QFile::encodeName(open).constData(), 0755);
    // Leave to create a folder is not leave to change one: the mode is reported here and found
    // unchanged when it is read again below.
    const ruvo::SocketPathCheck check = ruvo::checkSocketPath(open + "/varno-mcp-x", true);
    EXPECT_EQ(check.problem, ruvo::SocketPathProblem::FolderWrongMode);
    // With false as the last argument the text comes in Chinese, as the window shows it.
    EXPECT_EQ(ruvo::socketProblemText(check, open + "/varno-mcp-x", false),
              "varno 本機連線資料夾 " + open + " 嘅權限係 0755，必須係 0700（只限你本人）。");
    ASSERT_EQ(::lstat(QFile::encodeName(open).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755u);
}
