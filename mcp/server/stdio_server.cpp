#include "mcp/server/stdio_server.h"

#include "mcp/bridge/bridge_protocol.h"
#include "mcp/server/mcp_request.h"
#include "mcp/server/request_id_scan.h"

#include <QByteArray>
#include <QJsonDocument>

#include <csignal>
#include <optional>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace ruvo {

namespace {

constexpr qsizetype lineLimit = 262144;

// A private, close-on-exec stream over a duplicate of the standard descriptor.
// A descriptor in that slot that is close-on-exec was not inherited: the
// stream was closed when we started and the process has opened a file since.
std::FILE* duplicateStream(int descriptor, const char* mode)
{
    const int flags = ::fcntl(descriptor, F_GETFD);
    if (flags == -1 || (flags & FD_CLOEXEC))
        return nullptr;
    const int copy = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
    if (copy == -1)
        return nullptr;
    std::FILE* stream = ::fdopen(copy, mode);
    if (!stream)
        ::close(copy);
    return stream;
}

// An oversized line is refused to the id it carries, where that could be
// read, so the client's request ends at once instead of timing out.
QByteArray replyLine(const QByteArray& line, const RequestIdScan* overflow, const QString& socketPath)
{
    QJsonParseError error{};
    const QJsonDocument document = overflow ? QJsonDocument() : QJsonDocument::fromJson(line, &error);
    QJsonObject refused;
    if (overflow && !overflow->id().isUndefined())
        refused.insert(QStringLiteral("id"), overflow->id());
    const QJsonObject reply = document.isObject() ? handleMcpRequest(document.object(), socketPath)
                                                  : mcpErrorReply(refused, -32700, "Invalid or oversized JSON message");
    if (reply.isEmpty())
        return {};
    return QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace

int runMcpStdioServer()
{
    std::FILE* input = duplicateStream(STDIN_FILENO, "rb");
    std::FILE* output = duplicateStream(STDOUT_FILENO, "wb");
    if (!output) {
        if (input)
            std::fclose(input);
        return 2;
    }
    if (!input) {
        std::fclose(output);
        return 2;
    }
    // Whatever Qt, the kernel or a library prints from now on lands on standard error.
    std::fflush(stdout);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    // A client that goes away makes the next write fail instead of killing us.
    std::signal(SIGPIPE, SIG_IGN);

    const QString socketPath = mcpSocketPath();
    QByteArray line;
    line.reserve(4096);
    // Bytes past the limit are dropped, but still read for the request's id.
    std::optional<RequestIdScan> overflow;
    int code = 0;
    for (int byte = getc_unlocked(input); byte != EOF; byte = getc_unlocked(input)) {
        if (byte != '\n') {
            if (overflow) {
                overflow->feed(static_cast<char>(byte));
            } else if (line.size() >= lineLimit) {
                overflow.emplace();
                overflow->feed(line);
                overflow->feed(static_cast<char>(byte));
            } else {
                line.append(static_cast<char>(byte));
            }
            continue;
        }
        const QByteArray reply = replyLine(line, overflow ? &*overflow : nullptr, socketPath);
        line.resize(0);
        overflow.reset();
        if (reply.isEmpty())
            continue;
        if (std::fwrite(reply.constData(), 1, static_cast<std::size_t>(reply.size()), output)
                != static_cast<std::size_t>(reply.size())
            || std::fflush(output) != 0) {
            code = 1;
            break;
        }
    }
    std::fclose(input);
    std::fclose(output);
    return code;
}

} // namespace ruvo
