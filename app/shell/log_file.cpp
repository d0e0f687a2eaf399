#include "app/shell/log_file.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <mutex>

namespace ruvo {

namespace {

constexpr qint64 rotationBytes = 1048576;

std::mutex& logMutex()
{
    static std::mutex mutex;
    return mutex;
}

QString& storedPath()
{
    static QString path;
    return path;
}

} // namespace

void setLogPath(const QString& path)
{
    std::lock_guard lock(logMutex());
    storedPath() = path;
}

QString logPath()
{
    std::lock_guard lock(logMutex());
    return storedPath();
}

QByteArray logLine(const QString& utcTime, QtMsgType type, const QString& message)
{
    return utcTime.toUtf8() + " [" + QByteArray::number(static_cast<int>(type)) + "] " + message.toUtf8() + '\n';
}

void logMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // A message raised by the file calls below must not re-enter the mutex.
    thread_local bool inside = false;
    if (inside)
        return;
    inside = true;
    // Cleared on every way out, so a message that cannot be written never
    // silences the log for good.
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{inside};
    try {
        std::lock_guard lock(logMutex());
        const QString& path = storedPath();
        if (path.isEmpty())
            return;
        const QFileInfo info(path);
        if (info.exists() && info.size() > rotationBytes) {
            const QString previous = path + ".previous";
            QFile::remove(previous);
            QFile::rename(path, previous);
        }
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
        file.write(logLine(now, type, message));
        file.close();
    } catch (...) {
        // A logger that throws would take the message's sender down with it.
    }
}

} // namespace ruvo
