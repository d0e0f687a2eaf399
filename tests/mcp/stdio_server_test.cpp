// "varno --mcp" as an agent starts it: the built program on pipes.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The build supplies VARNO_BINARY_DIR as a string literal, which the compiler joins with the path
// after it.
const QString program = QStringLiteral(VARNO_BINARY_DIR "/app/varno");

struct Served {
    QList<QByteArray> replies;
    // Stays -1 when the program cannot be started; serve also stores -1 after a crash, so neither
    // is mistaken for an exit code of the program.
    int exitCode = -1;
};

// Feeds `input` to a fresh server and collects its reply lines until it exits.
Served serve(const QByteArray& input)
{
    QProcess server;
    server.start(program, {"--mcp"});
    Served run;
    if (!server.waitForStarted(10000))
        return run;
    // QProcess buffers this and moves data both ways while waiting below, so a large input cannot
    // deadlock against unread replies.
    server.write(input);
    // Takes effect once the buffered input is written. The server then sees the end of its input,
    // which is what makes it exit.
    server.closeWriteChannel();
    if (!server.waitForFinished(60000))
        server.kill();
    run.exitCode = server.exitStatus() == QProcess::NormalExit ? server.exitCode() : -1;
    // Splitting gives one piece more than there are line feeds. Even empty output gives one empty
    // piece, so taking the last one is valid without any reply.
    run.replies = server.readAllStandardOutput().split('\n');
    // Every reply ends in a line feed, so the last piece is empty.
    EXPECT_TRUE(run.replies.takeLast().isEmpty());
    return run;
}

// Parsing and printing again sorts the keys and drops spaces, so an expected reply can be written
// in a readable order and still be compared by bytes.
QByteArray compact(const char* json)
{
    return QJsonDocument::fromJson(json).toJson(QJsonDocument::Compact);
}

const QByteArray parseError = compact(R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Invalid or oversized JSON message"}})");

} // namespace

TEST(McpStdioServer, AnswersEveryLineInOrder)
{
    ASSERT_TRUE(QFileInfo(program).isExecutable());
    // Each row is a request line and its reply, where nullptr means that no reply may come. A
    // notification of the right version stays silent, but one claiming version 1.0 is answered
    // with a null id. An id may be a string, null or an object and comes back unchanged.
    const std::pair<const char*, const char*> exchanges[] = {
        {R"({"jsonrpc":"2.0","id":1,"method":"ping"})", R"({"jsonrpc":"2.0","id":1,"result":{}})"},
        {"", parseError.constData()},
        {R"([{"jsonrpc":"2.0","id":2,"method":"ping"}])", parseError.constData()},
        {"42", parseError.constData()},
        {R"({"jsonrpc":"2.0","id":3,"method":"ping")", parseError.constData()},
        {"{\"jsonrpc\":\"2.0\",\"id\":4,\"method\":\"ping\"}\r", R"({"jsonrpc":"2.0","id":4,"result":{}})"},
        {R"({"jsonrpc":"2.0","method":"notifications/initialized"})", nullptr},
        {R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":1}})", nullptr},
        {R"({"jsonrpc":"1.0","method":"notifications/initialized"})",
         R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid request"}})"},
        {R"({"jsonrpc":"2.0","id":5,"method":7})",
         R"({"jsonrpc":"2.0","id":5,"error":{"code":-32600,"message":"Invalid request"}})"},
        {R"({"id":6,"method":"ping"})", R"({"jsonrpc":"2.0","id":6,"error":{"code":-32600,"message":"Invalid request"}})"},
        {R"({"jsonrpc":"2.0","id":7,"method":"Ping"})",
         R"({"jsonrpc":"2.0","id":7,"error":{"code":-32601,"message":"Method not found"}})"},
        {R"({"jsonrpc":"2.0","id":"s","method":"ping"})", R"({"jsonrpc":"2.0","id":"s","result":{}})"},
        {R"({"jsonrpc":"2.0","id":null,"method":"ping"})", R"({"jsonrpc":"2.0","id":null,"result":{}})"},
        {R"({"jsonrpc":"2.0","id":{"k":[1]},"method":"ping"})", R"({"jsonrpc":"2.0","id":{"k":[1]},"result":{}})"},
        {R"({"jsonrpc":"2.0","id":8,"method":"tools/call"})",
         R"({"jsonrpc":"2.0","id":8,"error":{"code":-32602,"message":"Invalid tool parameters"}})"},
        {R"({"jsonrpc":"2.0","id":9,"method":"tools/call","params":[]})",
         R"({"jsonrpc":"2.0","id":9,"error":{"code":-32602,"message":"Invalid tool parameters"}})"},
        {R"({"jsonrpc":"2.0","id":10,"method":"tools/call","params":{"name":"varno_scene","arguments":null}})",
         R"({"jsonrpc":"2.0","id":10,"error":{"code":-32602,"message":"Invalid tool parameters"}})"},
        {R"({"jsonrpc":"2.0","id":11,"method":"tools/call","params":{"name":"varno_scene","arguments":[]}})",
         R"({"jsonrpc":"2.0","id":11,"error":{"code":-32602,"message":"Invalid tool parameters"}})"},
        {R"({"jsonrpc":"2.0","id":12,"method":"tools/call","params":{"name":""}})",
         R"({"jsonrpc":"2.0","id":12,"error":{"code":-32602,"message":"Invalid tool parameters"}})"},
        {R"({"jsonrpc":"2.0","id":13,"method":"tools/call","params":{"name":"varno_nothing"}})",
         R"({"jsonrpc":"2.0","id":13,"error":{"code":-32602,"message":"Unknown tool"}})"},
        // No desktop serves this test's user: a tool result flagged as an error.
        {R"({"jsonrpc":"2.0","id":14,"method":"tools/call","params":{"name":"varno_scene"}})",
         R"({"jsonrpc":"2.0","id":14,"result":{"content":[{"type":"text","text":"Open varno and enable MCP → Enable varno MCP in the desktop application."}],"isError":true}})"},
    };
    QByteArray input;
    QList<QByteArray> expected;
    for (const auto& [request, reply] : exchanges) {
        // The empty request still adds its line feed, so the server sees a blank line and has to
        // answer it with a parse error.
        input += QByteArray(request) + '\n';
        if (reply)
            expected.append(compact(reply));
    }
    const Served run = serve(input);
    EXPECT_EQ(run.exitCode, 0);
    // Stops here on a mismatch because the loop indexes both lists. Replies are matched by
    // position, so one extra or lost reply would shift all that follow.
    ASSERT_EQ(run.replies.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(run.replies[i], expected[i]) << i;
}

TEST(McpStdioServer, InitializeNegotiatesTheProtocolVersion)
{
    // The first part is raw JSON text, so it can hold a version of the wrong type, params that are
    // no object, or no params. The first two versions are echoed; the others, including the older
    // 2024-11-05, are answered with 2025-11-25.
    const std::pair<const char*, const char*> cases[] = {
        {R"("params":{"protocolVersion":"2025-06-18"})", "2025-06-18"},
        {R"("params":{"protocolVersion":"2025-03-26","capabilities":{}})", "2025-03-26"},
        {R"("params":{"protocolVersion":"2024-11-05"})", "2025-11-25"},
        {R"("params":{"protocolVersion":20250618})", "2025-11-25"},
        {R"("params":"x")", "2025-11-25"},
        {R"("other":1)", "2025-11-25"},
    };
    QByteArray input;
    // The fixed text ends in a comma, so each case must be one complete member of the object. All
    // requests share id 1 and are told apart by position alone.
    for (const auto& [params, version] : cases)
        input += QByteArray(R"({"jsonrpc":"2.0","id":1,"method":"initialize",)") + params + "}\n";
    const Served run = serve(input);
    ASSERT_EQ(run.replies.size(), std::size(cases));
    for (qsizetype i = 0; i < run.replies.size(); ++i) {
        const QJsonObject result = QJsonDocument::fromJson(run.replies[i]).object().value("result").toObject();
        EXPECT_EQ(result.value("protocolVersion").toString(), QLatin1String(cases[i].second)) << cases[i].first;
        EXPECT_EQ(result.value("capabilities").toObject(), (QJsonObject{{"tools", QJsonObject{}}}));
        EXPECT_EQ(result.value("serverInfo").toObject(), (QJsonObject{{"name", "varno"}, {"version", "1.7.0"}}));
        EXPECT_TRUE(result.value("instructions").toString().startsWith("Controls the locally opened varno CAD project."));
    }
}

TEST(McpStdioServer, LinesBeyondTheLimitAreRefusedAndTheNextIsAnswered)
{
    const QByteArray ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
    // Fills the line to exactly 262144 bytes without its line feed, which is still accepted.
    // Spaces after a JSON value are legal, so one more of them makes 262145 bytes and only the
    // length can be the cause of the refusal.
    const QByteArray padding(262144 - ping.size(), ' ');
    // The oversized line is refused to its own id, which an SDK puts after
    // the params; one that is not an object has none.
    const QByteArray late = R"({"method":"ping","params":{"pad":")" + QByteArray(300000, 'x') + R"("},"jsonrpc":"2.0","id":"late"})";
    // Five lines, five replies: at the limit, one byte over, far over with the id at the end, an
    // oversized array, and an ordinary ping which shows that reading resumes at the next line.
    const QByteArray input = ping + padding + '\n' + ping + padding + " \n" + late + '\n' + "[" + padding + ping + "]\n"
                             + R"({"jsonrpc":"2.0","id":2,"method":"ping"})" "\n";
    const Served run = serve(input);
    EXPECT_EQ(run.exitCode, 0);
    // The id is put in as JSON text, so the string id brings its own quotes. Each use works on a
    // fresh copy because replace changes the array in place.
    const QByteArray oversized = R"({"error":{"code":-32700,"message":"Invalid or oversized JSON message"},"id":%1,"jsonrpc":"2.0"})";
    EXPECT_EQ(run.replies, (QList<QByteArray>{R"({"id":1,"jsonrpc":"2.0","result":{}})", QByteArray(oversized).replace("%1", "1"),
                                              QByteArray(oversized).replace("%1", "\"late\""), parseError,
                                              R"({"id":2,"jsonrpc":"2.0","result":{}})"}));
    // A last line without its line feed gets no reply.
    const Served unfinished = serve(ping + '\n' + ping);
    // Input that ends in the middle of a line still counts as a normal end.
    EXPECT_EQ(unfinished.exitCode, 0);
    EXPECT_EQ(unfinished.replies.size(), 1);
}

TEST(McpStdioServer, ToolsListIsTheWholeCatalogueInOnePage)
{
    // The cursor is not one the server handed out, and it changes nothing: the reply is the full
    // list, without a key for a next page.
    const Served run = serve(R"({"jsonrpc":"2.0","id":1,"method":"tools/list","params":{"cursor":"x"}})" "\n");
    ASSERT_EQ(run.replies.size(), 1);
    const QJsonObject result = QJsonDocument::fromJson(run.replies[0]).object().value("result").toObject();
    EXPECT_EQ(result.keys(), QStringList{"tools"});
    // Has to be changed together with the catalogue whenever a tool is added or removed.
    EXPECT_EQ(result.value("tools").toArray().size(), 11);
}

TEST(McpStdioServer, ExitCodesForAGoneClientAndMissingStreams)
{
    // The client went away: nobody holds the reading end of the server's output.
    int output[2];
    // Close-on-exec matters here: without it the server would inherit the reading end itself, and
    // its writes would not fail.
    ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
    QProcess server;
    // Runs in the child after QProcess has set up its own channels, so the pipe replaces the
    // output QProcess would read. The copy made by dup2 does not carry the close-on-exec flag and
    // survives into the program.
    server.setChildProcessModifier([&] { ::dup2(output[1], STDOUT_FILENO); });
    server.start(program, {"--mcp"});
    ASSERT_TRUE(server.waitForStarted(10000));
    ::close(output[0]);
    ::close(output[1]);
    // Written only after this process has closed both pipe ends, so even the first reply finds no
    // reader.
    server.write(R"({"jsonrpc":"2.0","id":1,"method":"ping"})" "\n" R"({"jsonrpc":"2.0","id":2,"method":"ping"})" "\n");
    ASSERT_TRUE(server.waitForFinished(60000));
    // A write to a pipe without a reader raises SIGPIPE, which ends a process by default; a normal
    // exit shows that the server handles the failed write itself.
    EXPECT_EQ(server.exitStatus(), QProcess::NormalExit) << "not killed by SIGPIPE";
    EXPECT_EQ(server.exitCode(), 1);

    for (const char* redirect : {"<&-", ">&-"}) {
        QProcess shell;
        // The first redirection closes standard input, the second standard output. With exec the
        // server takes the shell's place, so the exit code is its own, and the quoted "$0"
        // receives the program path even if it contains spaces.
        shell.start("/bin/sh", {"-c", QStringLiteral("exec \"$0\" --mcp %1").arg(QLatin1String(redirect)), program});
        ASSERT_TRUE(shell.waitForFinished(60000));
        EXPECT_EQ(shell.exitCode(), 2) << redirect;
    }
    // Further arguments are refused at once.
    QProcess extra;
    extra.start(program, {"--mcp", "project.ruvo"});
    ASSERT_TRUE(extra.waitForFinished(60000));
    // The same code as for a missing stream, and different from the 1 of a client that went away.
    EXPECT_EQ(extra.exitCode(), 2);
}
