#include "platform/local_peer.h"

#include <QByteArray>

#include <cstdlib>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ruvo {

namespace {

bool ownPrivateFolder(const QByteArray& path)
{
    struct stat info {};
    if (path.isEmpty() || ::lstat(path.constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

} // namespace

QString privateSocketFolder(const QString& fallback)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && runtime[0] == '/' && ownPrivateFolder(QByteArray(runtime)))
        return QString::fromLocal8Bit(runtime);
    // Programs started by a client that passes on only a few variables still
    // meet the desktop's socket in the session's runtime folder.
    if (!runtime || !*runtime) {
        const QByteArray session = "/run/user/" + QByteArray::number(::getuid());
        if (ownPrivateFolder(session))
            return QString::fromLocal8Bit(session);
    }
    const QByteArray path = fallback.toLocal8Bit();
    struct stat info {};
    if (::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid())
        ::chmod(path.constData(), 0700);
    return fallback;
}

bool peerIsSameUser(long long descriptor)
{
    if (descriptor < 0)
        return false;
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0
        || length != sizeof credentials)
        return false;
    return credentials.uid == ::getuid();
}

} // namespace ruvo
