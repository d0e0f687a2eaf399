#include "mcp/bridge/desktop_server.h"

#include "mcp/bridge/argument_check.h"
#include "mcp/bridge/bridge_protocol.h"
#include "platform/local_peer.h"

#include <Standard_Failure.hxx>

#include <QFileInfo>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <exception>
#include <stdexcept>

namespace ruvo {

namespace {

constexpr int readBufferBytes = mcp_bridge::requestLimit + 1;

QJsonObject errorReply(const char* message)
{
    return {{"error", QString::fromUtf8(message ? message : "").left(mcp_bridge::errorTextUnits)}};
}

QJsonObject runRequest(const QByteArray& line, const McpToolHandler& handler)
{
    const QJsonObject request = QJsonDocument::fromJson(line).object();
    const QJsonValue version = request.value("version");
    const QJsonValue tool = request.value("tool");
    const QJsonValue arguments = request.value("arguments");
    try {
        if (!version.isDouble() || version.toDouble() != 1.0 || !tool.isString() || !arguments.isObject())
            throw std::runtime_error("Invalid varno IPC request.");
        checkToolArguments(tool.toString(), arguments.toObject());
        return {{"result", handler(tool.toString(), arguments.toObject())}};
    } catch (const Standard_Failure& failure) {
        return errorReply(failure.GetMessageString());
    } catch (const std::exception& error) {
        return errorReply(error.what());
    }
}

} // namespace

VarnoMcpLocalServer::VarnoMcpLocalServer(QObject* parent, McpToolHandler handler)
    : QObject(parent), handler_(std::move(handler)), socketPath_(mcpSocketPath())
{
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    server_.setMaxPendingConnections(8);
    connect(&server_, &QLocalServer::newConnection, this, [this] { acceptConnections(); });
}

VarnoMcpLocalServer::~VarnoMcpLocalServer() = default;

bool VarnoMcpLocalServer::setEnabled(bool on)
{
    if (!on) {
        server_.close();
        for (QLocalSocket* socket : server_.findChildren<QLocalSocket*>(QString(), Qt::FindDirectChildrenOnly))
            socket->abort();
        return true;
    }
    if (server_.isListening())
        return true;
    listenError_.clear();
    pathCheck_ = checkSocketPath(socketPath_, true);
    if (pathCheck_.problem != SocketPathProblem::None)
        return false;
    // Listening would quietly replace a socket that is there, so look first:
    // someone answering on it is a live window; a refused connection is a
    // socket left by a program that ended.
    if (QFileInfo(socketPath_).exists() || QFileInfo(socketPath_).isSymLink()) {
        QLocalSocket probe;
        probe.connectToServer(socketPath_, QIODevice::ReadWrite);
        if (probe.waitForConnected(150))
            return false;
        // A window too busy to accept in time is still a live window.
        if (probe.error() == QLocalSocket::SocketTimeoutError)
            return false;
        if (probe.error() != QLocalSocket::ConnectionRefusedError) {
            listenError_ = probe.errorString();
            return false;
        }
        if (!QLocalServer::removeServer(socketPath_)) {
            listenError_ = QStringLiteral("Could not remove the stale socket %1").arg(socketPath_);
            return false;
        }
    }
    if (server_.listen(socketPath_))
        return true;
    listenError_ = server_.errorString();
    return false;
}

QString VarnoMcpLocalServer::startFailure(bool english) const
{
    if (pathCheck_.problem != SocketPathProblem::None)
        return socketProblemText(pathCheck_, socketPath_, english);
    return listenError_;
}

void VarnoMcpLocalServer::acceptConnections()
{
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        if (!peerIsSameUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setReadBufferSize(readBufferBytes);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(mcp_bridge::connectionMilliseconds, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { queueRequest(socket); });
        queueRequest(socket);
    }
}

// A tool may spin a nested event loop in which the connection closes and its
// socket is deleted; run it from this server's own queued call instead of
// under the socket's or the listener's signal, which would then return into
// a freed object.
void VarnoMcpLocalServer::queueRequest(QLocalSocket* socket)
{
    QMetaObject::invokeMethod(
        this,
        [this, guard = QPointer<QLocalSocket>(socket)] {
            if (guard)
                handleRequest(guard);
        },
        Qt::QueuedConnection);
}

void VarnoMcpLocalServer::handleRequest(QLocalSocket* socket)
{
    if (socket->property("handled").toBool())
        return;
    if (socket->bytesAvailable() > mcp_bridge::requestLimit) {
        socket->abort();
        return;
    }
    if (!socket->canReadLine())
        return;
    socket->setProperty("handled", true);
    const QPointer<QLocalSocket> guard(socket);
    const QByteArray line = socket->readLine(readBufferBytes);
    QByteArray reply = QJsonDocument(runRequest(line, handler_)).toJson(QJsonDocument::Compact);
    if (reply.size() >= mcp_bridge::replyLimit)
        reply = R"({"error":"The response is too large. Request fewer objects."})";
    // The tool may have kept the GUI thread in a nested loop while the
    // connection was aborted or closed; its reply is then dropped.
    if (!guard || guard->state() != QLocalSocket::ConnectedState)
        return;
    // Sent now: left to the event loop, the bytes would wait behind the
    // repaint that the tool's change has just posted.
    guard->write(reply + '\n');
    guard->flush();
    guard->disconnectFromServer();
}

} // namespace ruvo
