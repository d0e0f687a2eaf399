#pragma once

#include <QString>

namespace ruvo {

// This user's folder for local sockets, the same in every process of the user
// whatever its environment: /run/user/<uid> when it is a folder of this user
// closed to everybody else, else /tmp/varno-<uid>. Creates nothing.
QString userSocketFolder();

// This user's application data folder as it is when XDG_DATA_HOME does not
// move it: $HOME/.local/share followed by the application's organisation and
// name, the home taken from the user database when HOME is unset and its
// symbolic links resolved. A host that
// starts a helper of ours for an agent passes HOME on and drops the XDG
// variables, so names that both ends derive from the data folder start here.
QString homeDataFolder();

// Why a socket path cannot serve this user; the folder it names is never
// made private behind the user's back, only refused.
enum class SocketPathProblem {
    None,
    FolderMissing, // nobody has made it yet
    CannotCreateFolder,
    NotAFolder, // a file or a symbolic link stands there
    FolderNotOwned,
    FolderWrongMode, // permissions other than 0700
    PathTooLong, // longer than a local socket address holds
};

struct SocketPathCheck {
    SocketPathProblem problem = SocketPathProblem::None;
    QString folder;
    unsigned mode = 0; // the folder's permission bits, for FolderWrongMode
    int error = 0; // errno, for CannotCreateFolder
};

// Checks the folder of `socketPath` (owner, mode, a real folder) and the
// path's length; with `createFolder` a missing folder is made with mode 0700.
SocketPathCheck checkSocketPath(const QString& socketPath, bool createFolder);

// The longest socket path, in bytes, that a local socket address holds.
int socketPathLimit();

// True when the process at the other end of the connected local socket
// `descriptor` runs under this process's user id (kernel peer credentials).
bool peerIsSameUser(long long descriptor);

} // namespace ruvo
