#pragma once

#include <QJsonObject>
#include <QString>

namespace ruvo {

// The reply to one JSON-RPC message: "initialize", "ping" and "tools/list" are
// answered here, "tools/call" goes to the desktop at `socketPath`; an empty
// object for a notification, which gets no reply.
QJsonObject handleMcpRequest(const QJsonObject& message, const QString& socketPath);

// {"jsonrpc": "2.0", "id": the request's id (null when it has none), "error": {code, message}}.
QJsonObject mcpErrorReply(const QJsonObject& request, int code, const char* message);

} // namespace ruvo
