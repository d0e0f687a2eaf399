/*
 * Picks a per-user folder for local sockets, judges whether a socket path can serve this user, and
 * asks the kernel who is at the other end of a connection. userSocketFolder and checkSocketPath
 * share folderCheck, so a /run/user folder is chosen by the same tests a socket path must later
 * pass. The /tmp name is returned untested, so its owner and mode are known only once
 * checkSocketPath has looked at it.
 */
#include "platform/local_peer.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <vector>

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace ruvo {

namespace {

// The tests run in a fixed order and the first that fails is the one reported, so FolderWrongMode
// also says that a real folder of this user is there.
SocketPathCheck folderCheck(const QString& folder)
{
    SocketPathCheck check;
    check.folder = folder;
    struct stat info {};
    // lstat looks at the name itself, so a symbolic link counts as NotAFolder even when it leads
    // to a good folder.
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0) {
        check.problem = errno == ENOENT ? SocketPathProblem::FolderMissing : SocketPathProblem::CannotCreateFolder;
        check.error = errno;
    } else if (!S_ISDIR(info.st_mode)) {
        check.problem = SocketPathProblem::NotAFolder;
    } else if (info.st_uid != ::getuid()) {
        check.problem = SocketPathProblem::FolderNotOwned;
    } else if ((info.st_mode & 0777) != 0700) {
        // Only the nine permission bits count: 0755 is refused, while 01700 passes because the
        // mask drops the sticky bit.
        check.problem = SocketPathProblem::FolderWrongMode;
        check.mode = info.st_mode & 0777;
    }
    return check;
}

} // namespace

QString userSocketFolder()
{
    // XDG_RUNTIME_DIR is not read: a host that starts an agent often drops
    // it, and both ends of a socket must reach the same folder.
    const QString uid = QString::number(::getuid());
    const QString session = QStringLiteral("/run/user/") + uid;
    if (folderCheck(session).problem == SocketPathProblem::None)
        return session;
    return QStringLiteral("/tmp/varno-") + uid;
}

QString homeDataFolder()
{
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty()) {
        // getpwuid_r puts the strings of the entry into this buffer, so pw_dir has to be decoded
        // before the buffer goes out of scope.
        std::vector<char> buffer(16384);
        passwd entry {};
        passwd* found = nullptr;
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
            home = QFile::decodeName(found->pw_dir);
    }
    // A HOME reached through a symbolic link is the same folder for both
    // ends, so the name is taken from the folder it leads to.
    const QString resolved = QFileInfo(home).canonicalFilePath();
    // Spelled as the platform's own path layer spells the data folder.
    QString folder = QDir::cleanPath(resolved.isEmpty() ? home : resolved) + QStringLiteral("/.local/share");
    if (!QCoreApplication::organizationName().isEmpty())
        folder += QLatin1Char('/') + QCoreApplication::organizationName();
    if (!QCoreApplication::applicationName().isEmpty())
        folder += QLatin1Char('/') + QCoreApplication::applicationName();
    return folder;
}

int socketPathLimit()
{
    return static_cast<int>(sizeof(sockaddr_un::sun_path)) - 1;
}

SocketPathCheck checkSocketPath(const QString& socketPath, bool createFolder)
{
    const QString folder = QFileInfo(socketPath).path();
    // mkdir makes only the last part of the path, so a missing parent ends here with ENOENT.
    // EEXIST goes on, because folderCheck then judges whatever holds the name.
    if (createFolder && ::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST) {
        SocketPathCheck check;
        check.problem = SocketPathProblem::CannotCreateFolder;
        check.folder = folder;
        check.error = errno;
        return check;
    }
    SocketPathCheck check = folderCheck(folder);
    // The limit is in encoded bytes, not QString characters: in UTF-8 an "é" takes two of them.
    if (check.problem == SocketPathProblem::None && QFile::encodeName(socketPath).size() > socketPathLimit())
        check.problem = SocketPathProblem::PathTooLong;
    return check;
}

bool peerIsSameUser(long long descriptor)
{
    if (descriptor < 0)
        return false;
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    // The length is compared too, because a short answer could leave uid at its initial zero,
    // which would match a process running as root.
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0
        || length != sizeof credentials)
        return false;
    return credentials.uid == ::getuid();
}

} // namespace ruvo
