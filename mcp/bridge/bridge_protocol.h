#pragma once

#include "platform/local_peer.h"

#include <QString>

#include <QtGlobal>

namespace ruvo {

// One connection carries one call: a request line {"version": 1, "tool",
// "arguments"} and one reply line {"result": object} or {"error": text}.
namespace mcp_bridge {
// A request line, its line feed included, is at most this long.
inline constexpr qint64 requestLimit = 262144;
// A reply line, without its line feed, is shorter than this.
inline constexpr qint64 replyLimit = 8388608;
inline constexpr int connectMilliseconds = 1200;
inline constexpr int replyMilliseconds = 55000;
// The server's end of a connection lives this long; longer than the client's wait.
inline constexpr int connectionMilliseconds = 60000;
inline constexpr int errorTextUnits = 700;
} // namespace mcp_bridge

// "varno-mcp-" and the first 24 lowercase hex digits of the SHA-256 of this
// user's data folder path (organisation and application "varno") as it is
// without XDG_DATA_HOME, the same for the desktop and `varno --mcp`.
QString mcpServerName();

// Where the bridge socket lives: the server name in this user's private socket
// folder, which nobody else can reach. Creates nothing.
QString mcpSocketPath();

// What is wrong with a socket path, as one sentence for the user or the
// agent; empty for a path without a problem.
QString socketProblemText(const SocketPathCheck& check, const QString& socketPath, bool english);

} // namespace ruvo
