/*
 * Carries one tool call to the desktop window over a local socket and waits for the answer on the
 * calling thread. The request is measured and the socket path checked before connecting, and the
 * peer's user is checked before a byte is written. From then on one clock covers both sending and
 * receiving. Failures come back as error objects of the same shape as the desktop's own.
 */
#include "mcp/bridge/desktop_client.h"

#include "mcp/bridge/bridge_protocol.h"
#include "platform/local_peer.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLocalSocket>

#include <algorithm>
#include <optional>

namespace ruvo {

namespace {

QJsonObject bridgeError(const QString& text)
{
    return {{"error", text}};
}

// The first buffered line, when it is a JSON object. The line is consumed either way.
std::optional<QJsonObject> readReplyLine(QLocalSocket& socket)
{
    const QByteArray line = socket.readLine(mcp_bridge::replyLimit + 1);
    const QJsonDocument reply = QJsonDocument::fromJson(line);
    if (!reply.isObject())
        return std::nullopt;
    return reply.object();
}

} // namespace

QJsonObject callDesktopTool(const QString& socketPath, const QString& tool, const QJsonObject& arguments)
{
    const QJsonObject request{{"version", 1}, {"tool", tool}, {"arguments", arguments}};
    // Compact JSON escapes line feeds inside strings, so the one appended here is the only one and
    // ends the request.
    const QByteArray line = QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n';
    if (line.size() > mcp_bridge::requestLimit)
        return bridgeError(QStringLiteral("The drawing request is too large. Split it into smaller operations."));

    const QJsonObject noWindow = bridgeError(QStringLiteral("Open varno and enable MCP → Enable varno MCP in the desktop application."));
    // A folder that nobody made means that no window listens; one that is
    // not this user's alone is never trusted with a call.
    const SocketPathCheck check = checkSocketPath(socketPath, false);
    if (check.problem == SocketPathProblem::FolderMissing)
        return noWindow;
    if (check.problem != SocketPathProblem::None)
        return bridgeError(socketProblemText(check, socketPath, true));
    QLocalSocket socket;
    // One byte above the limit, so that an oversized reply can be noticed: with a buffer of
    // exactly the limit, bytesAvailable() could not exceed it.
    socket.setReadBufferSize(mcp_bridge::replyLimit + 1);
    socket.connectToServer(socketPath, QIODevice::ReadWrite);
    if (!socket.waitForConnected(mcp_bridge::connectMilliseconds))
        return noWindow;
    // A socket that another user's program holds is never written to.
    if (!peerIsSameUser(socket.socketDescriptor()))
        return noWindow;

    socket.write(line);
    socket.flush();
    QElapsedTimer clock;
    clock.start();
    const auto left = [&] {
        // Kept at 1 or more, because Qt takes -1 as waiting without a time limit. After 54,000 ms
        // 1,000 are left; after 55,010 ms the result is 1.
        return static_cast<int>(std::max<qint64>(1, mcp_bridge::replyMilliseconds - clock.elapsed()));
    };
    // A failed wait is not reported here, since the loop below still looks for a reply that has
    // already arrived.
    while (socket.bytesToWrite() > 0 && clock.elapsed() < mcp_bridge::replyMilliseconds
           && socket.waitForBytesWritten(left())) {
    }
    // The request has been written by now, so the tool may have run even though no answer came;
    // hence the advice to look before retrying.
    const QJsonObject noReply = bridgeError(QStringLiteral("No reply from varno. Check varno_scene before retrying any modification."));
    const QJsonObject tooLarge = bridgeError(QStringLiteral("The varno response exceeded the size limit."));
    for (;;) {
        if (clock.elapsed() >= mcp_bridge::replyMilliseconds)
            break;
        // Comes before the line test, so a reply over the limit is refused even when its line feed
        // is already buffered.
        if (socket.bytesAvailable() > mcp_bridge::replyLimit)
            return tooLarge;
        // Buffered data is looked at before the connection state, because the desktop disconnects
        // as soon as it has replied.
        if (socket.canReadLine())
            return readReplyLine(socket).value_or(noReply);
        if (socket.state() != QLocalSocket::ConnectedState)
            break;
        if (!socket.waitForReadyRead(left()))
            break;
    }
    // The last wait may have ended just as the line came in, so the buffer gets a final look.
    if (socket.canReadLine() && socket.bytesAvailable() <= mcp_bridge::replyLimit)
        return readReplyLine(socket).value_or(noReply);
    return noReply;
}

} // namespace ruvo
