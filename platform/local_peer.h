#pragma once

#include <QString>

namespace ruvo {

// The folder where this user's local sockets live: $XDG_RUNTIME_DIR when it is
// a folder owned by this user and closed to everybody else (mode 0700); with
// the variable unset, /run/user/<uid> when it is such a folder; else
// `fallback` (made private when it is this user's folder).
QString privateSocketFolder(const QString& fallback);

// True when the process at the other end of the connected local socket
// `descriptor` runs under this process's user id (kernel peer credentials).
bool peerIsSameUser(long long descriptor);

} // namespace ruvo
