#pragma once

#include "platform/local_peer.h"

#include <QJsonObject>
#include <QLocalServer>
#include <QObject>
#include <QString>

#include <functional>

class QLocalSocket;

namespace ruvo {

// Runs one checked tool call on the desktop: tool name and arguments in, the
// tool's JSON object out; a failure is thrown with the agent's message.
using McpToolHandler = std::function<QJsonObject(const QString& tool, const QJsonObject& arguments)>;

// The desktop window's end of the bridge. While enabled it listens on this
// user's private bridge socket; every connection from a process of another
// user is closed unread. Each connection carries one request line, whose
// arguments are checked against the tool's input schema before the handler
// runs, and gets one reply line. The handler runs from the event loop, never
// inside a socket's own signal, so a tool's nested event loop may close and
// delete the connection; its reply is then dropped. GUI thread only.
class VarnoMcpLocalServer : public QObject {
public:
    VarnoMcpLocalServer(QObject* parent, McpToolHandler handler);
    ~VarnoMcpLocalServer() override;

    // On: listens, taking over a socket left behind by a program that ended,
    // but not one a live window of this user serves (then false). Off: stops
    // listening and aborts the connections in progress; always true.
    bool setEnabled(bool on);
    bool isListening() const { return server_.isListening(); }
    const QString& socketPath() const { return socketPath_; }
    // Why the last failed start failed, in Chinese or English; empty when a
    // live window of this user serves the socket.
    QString startFailure(bool english) const;

private:
    void acceptConnections();
    void queueRequest(QLocalSocket* socket);
    void handleRequest(QLocalSocket* socket);

    QLocalServer server_;
    McpToolHandler handler_;
    QString socketPath_;
    SocketPathCheck pathCheck_;
    QString listenError_;
};

} // namespace ruvo
