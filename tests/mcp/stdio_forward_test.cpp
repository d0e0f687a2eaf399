// Tool calls of the stdio server reaching a desktop bridge server in this
// process, and what the agent gets back.
#include "mcp/bridge/bridge_protocol.h"
#include "mcp/bridge/desktop_server.h"
#include "mcp/server/mcp_request.h"
#include "mcp/server/stdio_server.h"
#include "tests/mcp/mcp_support.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <cstdio>
#include <iostream>

#include <fcntl.h>
#include <unistd.h>

using mcp_test::whileServing;

namespace {

// Builds a request with the fixed id 7. Leaving the second parameter out omits the "arguments" key
// altogether, which is a different request from one with an empty object or null.
QJsonObject toolCall(const QString& tool, const QJsonValue& arguments = QJsonValue::Undefined)
{
    QJsonObject params{{"name", tool}};
    if (!arguments.isUndefined())
        params.insert("arguments", arguments);
    return {{"jsonrpc", "2.0"}, {"id", 7}, {"method", "tools/call"}, {"params", params}};
}

struct Desktop {
    // Appended to before the handler looks at reply, so a call whose handler throws is recorded as
    // well.
    QList<QJsonObject> received;
    // Scripts the next answer: it is returned as it stands, unless it has a "throw" key, whose
    // text the handler then throws.
    QJsonObject reply;
    // Declared last because its handler uses the two members above through this. Members are
    // destroyed in reverse order, so the server goes while they still exist.
    ruvo::VarnoMcpLocalServer server{nullptr, [this](const QString&, const QJsonObject& arguments) {
                                         received.append(arguments);
                                         if (reply.contains("throw"))
                                             throw std::runtime_error(reply.value("throw").toString().toStdString());
                                         return reply;
                                     }};
    Desktop() { EXPECT_TRUE(server.setEnabled(true)); }

    // Hands the parsed message straight to the request handler with this server's socket path, so
    // no line framing is involved.
    QJsonObject call(const QJsonObject& message)
    {
        return whileServing([&] { return ruvo::handleMcpRequest(message, server.socketPath()); });
    }
};

QByteArray readAll(int descriptor)
{
    QByteArray bytes;
    char buffer[4096];
    // Ends on 0 at end of file or on a negative error result. End of file comes only when each
    // copy of the write end is closed; until then the read blocks.
    for (ssize_t n; (n = ::read(descriptor, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, n);
    return bytes;
}

} // namespace

TEST(McpStdioForwarding, DesktopResultsBecomeToolResultsWithTheirImages)
{
    Desktop desktop;
    // Both image keys are taken out of the result: the single image comes first, then the array in
    // its order. What is left, here area_mm2, appears twice, as JSON text and as structured
    // content.
    desktop.reply = {{"image_png", "AAAA"}, {"images_png", QJsonArray{"BBBB", "CCCC"}}, {"area_mm2", 12.5}};
    const QJsonObject reply = desktop.call(toolCall("varno_scene"));
    EXPECT_EQ(reply.value("id"), QJsonValue(7));
    const QJsonObject result = reply.value("result").toObject();
    const auto image = [](const char* data) {
        return QJsonObject{{"type", "image"}, {"mimeType", "image/png"}, {"data", data}};
    };
    EXPECT_EQ(result.value("content").toArray(),
              (QJsonArray{QJsonObject{{"type", "text"}, {"text", R"({"area_mm2":12.5})"}}, image("AAAA"), image("BBBB"),
                          image("CCCC")}));
    EXPECT_EQ(result.value("structuredContent").toObject(), (QJsonObject{{"area_mm2", 12.5}}));
    EXPECT_FALSE(result.contains("isError"));
    // A missing "arguments" forwards an empty object.
    EXPECT_EQ(desktop.received, QList<QJsonObject>{QJsonObject{}});

    // An empty image string adds no image item, and with both image keys removed the remaining
    // object prints as "{}".
    desktop.reply = {{"image_png", ""}, {"images_png", QJsonArray{"BBBB"}}};
    EXPECT_EQ(desktop.call(toolCall("varno_scene", QJsonObject{{"limit", 2}})).value("result").toObject().value("content"),
              (QJsonArray{QJsonObject{{"type", "text"}, {"text", "{}"}}, image("BBBB")}));
    EXPECT_EQ(desktop.received.last(), (QJsonObject{{"limit", 2}}));
}

TEST(McpStdioForwarding, FailuresOfTheToolOrTheBridgeAreToolErrors)
{
    Desktop desktop;
    desktop.reply = {{"throw", "Select visible geometry"}};
    const QJsonObject failed = desktop.call(toolCall("varno_scene")).value("result").toObject();
    // Comparing the whole object also shows that an error carries no structuredContent.
    EXPECT_EQ(failed, (QJsonObject{{"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", "Select visible geometry"}}}},
                                   {"isError", true}}));
    // The argument check of the desktop side, not the stdio side.
    const QJsonObject refused = desktop.call(toolCall("varno_scene", QJsonObject{{"page", 1}})).value("result").toObject();
    EXPECT_EQ(refused.value("content").toArray().at(0).toObject().value("text"),
              QJsonValue("Unknown tool argument or invalid argument type."));
    EXPECT_EQ(refused.value("isError"), QJsonValue(true));
    // Only the throwing call reached the handler; the refused one was stopped before it.
    EXPECT_EQ(desktop.received.size(), 1);
}

// The protocol stream is a private copy of standard output: whatever else the
// process prints while it serves goes to standard error.
TEST(McpStdioForwarding, StrayPrintsNeverReachTheProtocolStream)
{
    ruvo::VarnoMcpLocalServer noisy(nullptr, [](const QString&, const QJsonObject&) {
        std::printf("stray line\n");
        // This print has the form of a valid reply, so a leak would look like a real message to
        // the client. The handler prints through both C and C++ streams.
        std::cout << R"({"jsonrpc":"2.0","id":99,"result":{}})" << std::endl;
        std::fflush(stdout);
        return QJsonObject{{"quiet", true}};
    });
    ASSERT_TRUE(noisy.setEnabled(true));

    int input[2], output[2], errors[2];
    ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(errors, O_CLOEXEC), 0);
    const QByteArray requests = mcp_test::line(toolCall("varno_scene")) + R"({"jsonrpc":"2.0","id":8,"method":"ping"})" "\n";
    // The requests are small enough for the pipe's buffer, so they can be written before anyone
    // reads. Closing the write end afterwards gives the server its end of input.
    ASSERT_EQ(::write(input[1], requests.constData(), requests.size()), requests.size());
    ::close(input[1]);
    // Text still buffered from before must leave now, or it would be flushed into the pipes after
    // the switch.
    std::fflush(stdout);
    std::fflush(stderr);
    const int savedIn = ::dup(STDIN_FILENO), savedOut = ::dup(STDOUT_FILENO), savedErr = ::dup(STDERR_FILENO);
    ::dup2(input[0], STDIN_FILENO);
    ::dup2(output[1], STDOUT_FILENO);
    ::dup2(errors[1], STDERR_FILENO);
    ::close(input[0]);
    ::close(output[1]);
    ::close(errors[1]);

    // Until the descriptors are restored, a failed assertion would print into the pipes, so the
    // checks wait until afterwards.
    const int code = whileServing([] { return ruvo::runMcpStdioServer(); });

    // Flushed while the pipes are still in place, so leftover stray text lands in them and not on
    // the real output.
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(savedIn, STDIN_FILENO);
    ::dup2(savedOut, STDOUT_FILENO);
    ::dup2(savedErr, STDERR_FILENO);
    ::close(savedIn);
    ::close(savedOut);
    ::close(savedErr);
    // Restoring descriptors 1 and 2 replaced the pipes' write ends there, which reading to end of
    // file depends on.
    const QByteArray protocol = readAll(output[0]);
    const QByteArray stray = readAll(errors[0]);
    ::close(output[0]);
    ::close(errors[0]);

    EXPECT_EQ(code, 0);
    // Compared byte for byte: one line per reply, in request order, with the keys sorted as
    // QJsonObject writes them.
    EXPECT_EQ(protocol, R"({"id":7,"jsonrpc":"2.0","result":{"content":[{"text":"{\"quiet\":true}","type":"text"}],"structuredContent":{"quiet":true}}})"
                        "\n"
                        R"({"id":8,"jsonrpc":"2.0","result":{}})"
                        "\n");
    EXPECT_TRUE(stray.contains("stray line\n")) << stray.toStdString();
    EXPECT_TRUE(stray.contains(R"({"jsonrpc":"2.0","id":99,"result":{}})")) << stray.toStdString();
}
