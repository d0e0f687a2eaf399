/*
 * Lets one process own a data folder and take project paths from other processes over a local
 * socket. The owner calls tryLock and then listen, which refuses without the lock; a client calls
 * sendOpenRequest, which writes one line of JSON and waits for a one-line reply. On the owner's
 * side a connection gets at most one answer, and accepted paths wait in queue_ until
 * takeQueuedPath fetches them. Both ends derive the socket path from the data folder, so they must
 * be given the same one.
 */
#include "app/shell/session_lock.h"

#include "platform/local_peer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace ruvo {

namespace {

QString projectServerName(const QString& dataFolder)
{
    const QByteArray hash = QCryptographicHash::hash(dataFolder.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("varno-project-") + QString::fromLatin1(hash.left(32));
}

QByteArray openReply(const QJsonDocument& request, bool parsed, std::size_t queued, std::deque<QString>& queue)
{
    const QJsonObject body = request.object();
    const QJsonValue version = body.value("version");
    // With 16 paths waiting the queue is full, and requests are rejected until one is taken.
    const bool wellFormed = parsed && request.isObject() && version.isDouble() && version.toDouble() == 1.0
        && body.value("path").isString() && queued < static_cast<std::size_t>(SessionLock::maximumQueuedPaths);
    const QString path = body.value("path").toString();
    if (!wellFormed || path.contains(QChar(u'\0')))
        return "REJECTED\n";
    // An empty path is a valid request that names no project; takeQueuedPath returns it as an
    // empty string, not nullopt.
    if (path.isEmpty()) {
        queue.push_back(path);
        return "QUEUED\n";
    }
    if (!QDir::isAbsolutePath(path))
        return "REJECTED\n";
    if (path.endsWith(".ruvo", Qt::CaseInsensitive)) {
        queue.push_back(path);
        return "QUEUED\n";
    }
    return "REJECTED\n";
}

} // namespace

SessionLock::SessionLock(const QString& dataFolder)
    : lockFile_(dataFolder + "/session.lock"),
      server_(std::make_unique<QLocalServer>()),
      serverName_(projectServerName(QFileInfo(dataFolder).absoluteFilePath())),
      socketPath_(userSocketFolder() + '/' + serverName_)
{
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    server_->setMaxPendingConnections(maximumQueuedPaths);
    connect(server_.get(), &QLocalServer::newConnection, this, [this] { acceptConnections(); });
}

SessionLock::~SessionLock()
{
    // The server goes before the lock, so whoever takes the lock next doesn't meet this one still
    // listening.
    queue_.clear();
    server_.reset();
    lockFile_.unlock();
}

bool SessionLock::tryLock()
{
    return lockFile_.tryLock(0);
}

bool SessionLock::listen()
{
    // removeServer below deletes the socket file left at the path; without the lock that could cut
    // off a running owner.
    if (!lockFile_.isLocked())
        return false;
    const SocketPathCheck check = checkSocketPath(socketPath_, true);
    if (check.problem != SocketPathProblem::None)
        return false;
    QLocalServer::removeServer(socketPath_);
    return server_->listen(socketPath_);
}

bool SessionLock::sendOpenRequest(const QString& path, int budgetMilliseconds)
{
    QJsonObject body;
    body.insert("path", path);
    body.insert("version", 1);
    const QByteArray line = QJsonDocument(body).toJson(QJsonDocument::Compact) + '\n';
    if (line.size() > maximumRequestBytes)
        return false;

    QElapsedTimer clock;
    clock.start();
    // Kept at 1 or more, as Qt's wait functions take -1 as no time limit.
    const auto remaining = [&] { return std::max<qint64>(1, budgetMilliseconds - clock.elapsed()); };
    // Only connecting is retried, at most 250 ms a try with a 25 ms pause, which covers an owner
    // that isn't listening yet. Once connected, the first outcome is final.
    while (clock.elapsed() < budgetMilliseconds) {
        QLocalSocket socket;
        socket.connectToServer(socketPath_, QIODevice::ReadWrite);
        if (!socket.waitForConnected(static_cast<int>(std::min<qint64>(250, remaining())))) {
            socket.abort();
            QThread::msleep(25);
            continue;
        }
        // A socket of another user in our folder is never talked to.
        if (!peerIsSameUser(socket.socketDescriptor()))
            return false;
        socket.write(line);
        socket.flush();
        QByteArray reply;
        while (!reply.contains('\n') && clock.elapsed() < budgetMilliseconds) {
            if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(static_cast<int>(remaining())))
                break;
            reply += socket.readAll();
        }
        return reply == "QUEUED\n";
    }
    return false;
}

std::optional<QString> SessionLock::takeQueuedPath()
{
    if (queue_.empty())
        return std::nullopt;
    QString path = queue_.front();
    queue_.pop_front();
    return path;
}

void SessionLock::acceptConnections()
{
    while (QLocalSocket* connection = server_->nextPendingConnection()) {
        if (!peerIsSameUser(connection->socketDescriptor())) {
            connection->abort();
            connection->deleteLater();
            continue;
        }
        // One byte over the limit, so handleOpenRequest can tell a request that is too long from
        // one that just fits.
        connection->setReadBufferSize(maximumRequestBytes + 1);
        connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
        // Drops a peer still connected after 5 seconds; with the connection as context, the timer
        // does nothing once it is deleted.
        QTimer::singleShot(5000, connection, [connection] {
            connection->abort();
            connection->deleteLater();
        });
        connect(connection, &QLocalSocket::readyRead, this, [this, connection] { handleOpenRequest(connection); });
        // Bytes may have arrived before readyRead was connected, and no further signal need come
        // for them.
        handleOpenRequest(connection);
    }
}

void SessionLock::handleOpenRequest(QLocalSocket* connection)
{
    if (connection->property("handled").toBool())
        return;
    if (connection->bytesAvailable() > maximumRequestBytes) {
        connection->abort();
        return;
    }
    // A partial line stays buffered until the next readyRead calls again.
    if (!connection->canReadLine())
        return;
    connection->setProperty("handled", true);
    const QByteArray line = connection->readLine(maximumRequestBytes + 1);
    QJsonParseError error{};
    const QJsonDocument request = QJsonDocument::fromJson(line, &error);
    const QByteArray reply = openReply(request, error.error == QJsonParseError::NoError, queue_.size(), queue_);
    connection->write(reply);
    connection->disconnectFromServer();
}

std::unique_ptr<QLockFile> lockLegacyDataFolder(const QString& legacyFolder, const QString& dataFolder, bool& busy)
{
    busy = false;
    if (legacyFolder.isEmpty() || legacyFolder == dataFolder || !QFileInfo(legacyFolder).isDir())
        return nullptr;
    // Destroying the returned QLockFile releases the lock, so the caller must keep it for as long
    // as the folder is to stay held.
    auto lock = std::make_unique<QLockFile>(legacyFolder + "/session.lock");
    if (!lock->tryLock(0)) {
        busy = true;
        return nullptr;
    }
    return lock;
}

} // namespace ruvo
