#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <deque>
#include <memory>
#include <optional>

class QLocalSocket;

namespace ruvo {

// The primary instance of a user's data folder: it holds "session.lock" there,
// listens on a private local socket and queues the project paths that later
// starts hand to it. Peers of another user are refused on both ends.
class SessionLock : public QObject {
public:
    static constexpr qint64 maximumRequestBytes = 65536;
    static constexpr int maximumQueuedPaths = 16;

    explicit SessionLock(const QString& dataFolder);
    ~SessionLock() override;

    bool tryLock();
    bool listen();
    // Client side: true only when the running instance answered "QUEUED\n".
    bool sendOpenRequest(const QString& path, int budgetMilliseconds);
    std::optional<QString> takeQueuedPath();

    // "varno-project-" + the first 32 hex digits of the SHA-256 of the data folder.
    const QString& serverName() const { return serverName_; }
    // Where the socket lives: the server name inside this user's private socket folder.
    const QString& socketPath() const { return socketPath_; }

private:
    void acceptConnections();
    void handleOpenRequest(QLocalSocket* connection);

    QLockFile lockFile_;
    std::unique_ptr<QLocalServer> server_;
    QString serverName_;
    QString socketPath_;
    std::deque<QString> queue_;
};

// The earlier product's "session.lock", taken once when its data folder exists and
// differs from ours. Null when there was nothing to lock; `busy` tells a failed attempt.
std::unique_ptr<QLockFile> lockLegacyDataFolder(const QString& legacyFolder, const QString& dataFolder, bool& busy);

} // namespace ruvo
