#pragma once

// What the MCP tests share: JSON from literals, and bridge runs in which the
// desktop end serves on this (GUI) thread while the client end, which blocks,
// runs on a thread of its own.
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QMetaObject>

#include <atomic>
#include <future>
#include <utility>

namespace mcp_test {

// Serves this thread's events until `client`, run on another thread, returns.
template <class F>
auto whileServing(F client) -> decltype(client())
{
    std::atomic<bool> done{false};
    auto future = std::async(std::launch::async, [&] {
        struct Wake {
            std::atomic<bool>& done;
            ~Wake()
            {
                done = true;
                QMetaObject::invokeMethod(QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
            }
        } wake{done};
        return client();
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return future.get();
}

// A raw client: writes the pieces in turn, then returns all it reads until the
// server closes the connection (or 20 s pass). Between pieces nothing may come
// back for `pauseMs`; what does is returned after "early:".
inline QByteArray exchange(const QString& path, const QList<QByteArray>& pieces, int pauseMs = 0)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(5000))
        return "not connected";
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0 && pauseMs > 0 && socket.waitForReadyRead(pauseMs))
            return "early:" + socket.readAll();
        socket.write(pieces[i]);
        socket.waitForBytesWritten(5000);
    }
    QByteArray reply;
    while (socket.state() == QLocalSocket::ConnectedState && socket.waitForReadyRead(20000))
        reply += socket.readAll();
    return reply + socket.readAll();
}

inline QJsonObject parsed(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

inline QByteArray line(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace mcp_test
