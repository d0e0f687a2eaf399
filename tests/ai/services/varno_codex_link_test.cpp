/*
 * Checks how the link finds a Codex program, registers the varno server with it and tests that
 * server, using shell scripts in place of both programs. The fake Codex logs its arguments and
 * keeps its entry in a file, so a test can prepare the state beforehand and read the sequence of
 * calls afterwards. LinkRun puts both scripts in one temporary folder and stores what the
 * `finished` callback delivers. Failures are provoked by changing a script's text or by dropping a
 * marker file beside it.
 */
#include "ai/services/varno_codex_link.h"
#include "fake_agent.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>
#include <optional>

using namespace ruvo;
using varno_test::fileBytes;
using varno_test::waitUntil;
using varno_test::writeScript;

namespace {

// A fake Codex that keeps its "varno" entry in a file beside it, as
// "mcp add" writes it and "mcp get --json" prints it.
QByteArray fakeCodex(const QByteArray& version = "echo 'codex-cli 0.99.0'")
{
    // Each launch adds one line to "calls". For "mcp add varno -- PROGRAM --mcp" the program is $5
    // and its argument $6, which go into the entry file. The file "add-fails" makes add exit with
    // 1, while "keep-disabled" makes it report success without writing. Any other command exits
    // with 2.
    return "dir=$(dirname \"$0\")\n"
           "echo \"$*\" >> \"$dir/calls\"\n"
           "case \"$1\" in\n"
           "--version) " + version + "; exit 0;;\n"
           "mcp)\n"
           "  if [ \"$2\" = get ]; then\n"
           "    [ -f \"$dir/entry.json\" ] || { echo 'No MCP server named varno' >&2; exit 1; }\n"
           "    cat \"$dir/entry.json\"; exit 0\n"
           "  fi\n"
           "  if [ \"$2\" = add ]; then\n"
           "    [ -f \"$dir/add-fails\" ] && exit 1\n"
           "    [ -f \"$dir/keep-disabled\" ] && exit 0\n"
           "    printf '{\"name\":\"varno\",\"enabled\":true,\"transport\":{\"type\":\"stdio\",\"command\":\"%s\",\"args\":[\"%s\"]}}' \"$5\" \"$6\" > \"$dir/entry.json\"\n"
           "    exit 0\n"
           "  fi;;\n"
           "esac\n"
           "exit 2\n";
}

// A stand-in MCP server answering the link's test messages.
QByteArray fakeServer(const char* name, const char* tool)
{
    // cat reads to the end of its input before anything is printed, so the link must close the
    // server's input to get a reply. The wanted tool is listed second, so a check of the first
    // entry alone would fail.
    return "dir=$(dirname \"$0\")\necho \"$*\" > \"$dir/server-args\"\ncat > \"$dir/server-input\"\n"
           "echo '{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{\"serverInfo\":{\"name\":\"" + QByteArray(name) + "\"}}}'\n"
           "echo '{\"jsonrpc\":\"2.0\",\"id\":2,\"result\":{\"tools\":[{\"name\":\"other\"},{\"name\":\"" + QByteArray(tool) + "\"}]}}'\n";
}

// Puts an entry in place before the link runs, in the form the fake Codex prints for "mcp get".
void writeEntry(const QString& dir, const QString& command, const QJsonArray& args, bool enabled = true)
{
    const QJsonObject entry{{QStringLiteral("enabled"), enabled},
                            {QStringLiteral("transport"), QJsonObject{{QStringLiteral("type"), QStringLiteral("stdio")},
                                                                      {QStringLiteral("command"), command},
                                                                      {QStringLiteral("args"), args}}}};
    QFile file(QDir(dir).filePath(QStringLiteral("entry.json")));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(QJsonDocument(entry).toJson());
}

// The folder is declared first and so is removed last, after the link that runs programs from it
// is gone.
struct LinkRun {
    QTemporaryDir dir;
    QString codex;
    QString server;
    std::unique_ptr<VarnoCodexLink> link = std::make_unique<VarnoCodexLink>();
    int calls = 0;
    std::optional<VarnoCodexLink::Result> result;
    QString detail;

    LinkRun(const QByteArray& codexBody = fakeCodex(), const QByteArray& serverBody = fakeServer("varno", "varno_scene"))
    {
        codex = writeScript(dir.path(), QStringLiteral("codex"), codexBody);
        server = writeScript(dir.path(), QStringLiteral("varno"), serverBody);
        link->finished = [this](VarnoCodexLink::Result r, const QString& d) {
            // Counted so that tests can tell a single report from a repeated one.
            ++calls;
            result = r;
            detail = d;
        };
    }
    QList<CodexCliCandidate> candidates() const { return {CodexCliCandidate{codex, {}}}; }
    // Starts the link and waits up to 20 seconds for its report. It reads `server` at the time of
    // the call, so a test may replace the path beforehand.
    bool run(const QList<CodexCliCandidate>& list)
    {
        link->start(server, list, false);
        return waitUntil([this] { return result.has_value(); }, 20000);
    }
    QStringList codexCalls() const
    {
        return QString::fromUtf8(fileBytes(dir.filePath(QStringLiteral("calls")))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

} // namespace

TEST(VarnoCodexLink, RegistersAMissingEntryAndVerifiesTheServer)
{
    LinkRun run;
    ASSERT_TRUE(run.run(run.candidates()));
    EXPECT_EQ(*run.result, VarnoCodexLink::Connected);
    EXPECT_TRUE(run.detail.isEmpty());
    EXPECT_EQ(run.calls, 1);
    // The first get finds no entry, which leads to add. The second get reads the entry back,
    // because a successful exit of add alone does not prove that it was stored.
    EXPECT_EQ(run.codexCalls(), (QStringList{"--version", "mcp get varno --json",
                                             "mcp add varno -- " + run.server + " --mcp", "mcp get varno --json"}));
    EXPECT_EQ(fileBytes(run.dir.filePath(QStringLiteral("server-args"))).trimmed(), QByteArray("--mcp"));
    // The server must receive the link's test messages byte for byte.
    EXPECT_EQ(fileBytes(run.dir.filePath(QStringLiteral("server-input"))), VarnoCodexLink::testMessages());
}

TEST(VarnoCodexLink, EntriesThatMatchExactlyAreKeptOthersAreWrittenAgain)
{
    struct Case {
        const char* name;
        bool sameCommand;
        QJsonArray args;
        bool enabled;
        bool registers;
    };
    const Case cases[] = {
        {"same entry", true, {"--mcp"}, true, false},
        {"extra argument", true, {"--mcp", "--verbose"}, true, true},
        {"disabled", true, {"--mcp"}, false, true},
        // Another file on this system, however alike its name looks.
        {"other letter case", false, {"--mcp"}, true, true},
    };
    for (const Case& c : cases) {
        LinkRun run;
        QString command = run.server;
        // Cuts the five letters of "varno" off the path and appends them in capitals, so only the
        // letter case differs.
        if (!c.sameCommand)
            command = run.server.left(run.server.size() - 5) + QStringLiteral("VARNO");
        writeEntry(run.dir.path(), command, c.args, c.enabled);
        ASSERT_TRUE(run.run(run.candidates())) << c.name;
        EXPECT_EQ(*run.result, VarnoCodexLink::Connected) << c.name;
        // A kept entry costs two calls, version and get. Writing it again adds two more, add and
        // the get that reads it back.
        EXPECT_EQ(run.codexCalls().size(), c.registers ? 4 : 2) << c.name;
    }
}

TEST(VarnoCodexLink, FailuresOfEachStep)
{
    struct Case {
        const char* name;
        QByteArray codex;
        QByteArray server;
        const char* marker; // a file that changes the fake's answer
        VarnoCodexLink::Result expected;
    };
    // Each row breaks one step and leaves the others working, so the result names the step that
    // failed. In the last row the server kills itself before it prints a reply.
    const Case cases[] = {
        {"no version", fakeCodex("echo 'something else'"), fakeServer("varno", "varno_scene"), nullptr,
         VarnoCodexLink::NoVersion},
        {"add fails", fakeCodex(), fakeServer("varno", "varno_scene"), "add-fails", VarnoCodexLink::RegistrationFailed},
        {"still disabled", fakeCodex(), fakeServer("varno", "varno_scene"), "keep-disabled",
         VarnoCodexLink::RegistrationFailed},
        {"unreadable entry", fakeCodex().replace("cat \"$dir/entry.json\"", "echo garbage"),
         fakeServer("varno", "varno_scene"), "entry", VarnoCodexLink::RegistrationFailed},
        {"tool missing", fakeCodex(), fakeServer("varno", "other_tool"), nullptr, VarnoCodexLink::ToolsMissing},
        {"server name differs", fakeCodex(), fakeServer("other", "varno_scene"), nullptr, VarnoCodexLink::ToolsMissing},
        {"server killed", fakeCodex(), "kill -9 $$\n", nullptr, VarnoCodexLink::ToolsMissing},
    };
    for (const Case& c : cases) {
        LinkRun run(c.codex, c.server);
        // The fake prints its garbage only when an entry file exists; without one, get would
        // report a missing entry instead.
        if (c.marker && QByteArray(c.marker) == "entry")
            writeEntry(run.dir.path(), run.server, {"--mcp"});
        else if (c.marker && QByteArray(c.marker) == "keep-disabled")
            writeEntry(run.dir.path(), run.server, {"--mcp"}, false);
        // Opening for writing creates the empty file whose presence the script tests.
        if (c.marker)
            QFile(run.dir.filePath(QLatin1String(c.marker))).open(QIODevice::WriteOnly);
        ASSERT_TRUE(run.run(run.candidates())) << c.name;
        EXPECT_EQ(*run.result, c.expected) << c.name;
        EXPECT_EQ(run.calls, 1) << c.name;
    }
}

TEST(VarnoCodexLink, CandidatesInTurnAndTheirFailures)
{
    LinkRun run;
    QTemporaryDir other;
    const QString wrong = writeScript(other.path(), QStringLiteral("codex"), "echo 'not codex'\n");
    // The first candidate cannot be started and the second prints no Codex version. Neither may
    // end the run while a usable third one is left.
    ASSERT_TRUE(run.run({CodexCliCandidate{other.path() + QStringLiteral("/missing"), {}}, CodexCliCandidate{wrong, {}},
                         run.candidates().first()}));
    EXPECT_EQ(*run.result, VarnoCodexLink::Connected);

    LinkRun none;
    // An empty list gives CliNotFound, whereas a listed program that cannot be started gives
    // CliNotStarted, as the next run shows.
    ASSERT_TRUE(none.run({}));
    EXPECT_EQ(*none.result, VarnoCodexLink::CliNotFound);

    LinkRun notStarted;
    ASSERT_TRUE(notStarted.run({CodexCliCandidate{other.path() + QStringLiteral("/missing"), {}}}));
    EXPECT_EQ(*notStarted.result, VarnoCodexLink::CliNotStarted);
    EXPECT_FALSE(notStarted.detail.isEmpty());
    EXPECT_LE(notStarted.detail.size(), 200);

    LinkRun install;
    // Server and candidate are the same working scripts as in the first test; only the last
    // argument differs.
    install.link->start(install.server, install.candidates(), true);
    ASSERT_TRUE(waitUntil([&] { return install.result.has_value(); }));
    EXPECT_EQ(*install.result, VarnoCodexLink::InstallFailed);
    EXPECT_TRUE(install.detail.isEmpty());
}

TEST(VarnoCodexLink, TimeOutsAndASecondStartWhileRunning)
{
    // Silent in CheckVersion: the next candidate is tried, then TimedOut.
    const QByteArray silent = "echo $$ >> \"$(dirname \"$0\")/pids\"\nexec sleep 30\n";
    LinkRun run(silent);
    run.link->start(run.server, run.candidates(), false);
    run.link->start(run.server, run.candidates(), false);
    ASSERT_TRUE(waitUntil([&] { return !fileBytes(run.dir.filePath(QStringLiteral("pids"))).isEmpty(); }));
    EXPECT_EQ(run.link->timeoutTimer().interval(), VarnoCodexLink::stepTimeoutMs(VarnoCodexLink::CheckVersion));
    EXPECT_EQ(VarnoCodexLink::stepTimeoutMs(VarnoCodexLink::CheckVersion), 6000);
    // Makes the step's own timer fire at once instead of after 6 seconds.
    run.link->timeoutTimer().start(0);
    ASSERT_TRUE(waitUntil([&] { return run.result.has_value(); }));
    EXPECT_EQ(*run.result, VarnoCodexLink::TimedOut);
    EXPECT_EQ(run.calls, 1);
    const qint64 pid = fileBytes(run.dir.filePath(QStringLiteral("pids"))).trimmed().toLongLong();
    // kill with signal 0 also finds a process that has ended but was not yet collected, so the
    // link must have both killed it and waited for it.
    EXPECT_FALSE(varno_test::processAlive(pid));

    // Silent at Register: TimedOut at once, with no other candidate tried.
    LinkRun hangs(fakeCodex().replace("[ -f \"$dir/add-fails\" ] && exit 1", "exec sleep 30"));
    hangs.link->start(hangs.server, hangs.candidates() + hangs.candidates(), false);
    ASSERT_TRUE(waitUntil([&] { return hangs.codexCalls().size() == 3; }));
    // The logged call alone does not prove that the link has set the timer for this step. Waiting
    // for its 15000 ms makes sure that the next line shortens the right one.
    ASSERT_TRUE(waitUntil([&] { return hangs.link->timeoutTimer().interval() == 15000; }));
    hangs.link->timeoutTimer().start(0);
    ASSERT_TRUE(waitUntil([&] { return hangs.result.has_value(); }));
    EXPECT_EQ(*hangs.result, VarnoCodexLink::TimedOut);
    // Version, get and add of the first candidate. Trying the second one would have logged a
    // fourth call.
    EXPECT_EQ(hangs.codexCalls().size(), 3);
}

TEST(VarnoCodexLink, DestroyedLinkKillsItsProcessAndCallsNothing)
{
    LinkRun run("echo $$ > \"$(dirname \"$0\")/pid\"\nexec sleep 30\n");
    run.link->start(run.server, run.candidates(), false);
    ASSERT_TRUE(waitUntil([&] { return !fileBytes(run.dir.filePath(QStringLiteral("pid"))).isEmpty(); }));
    const qint64 pid = fileBytes(run.dir.filePath(QStringLiteral("pid"))).trimmed().toLongLong();
    // The check below follows directly, with no events processed in between, so the destructor
    // itself has to end the process.
    run.link.reset();
    EXPECT_FALSE(varno_test::processAlive(pid));
    // Gives a late notice from the ended process the chance to arrive; it must not reach the
    // callback.
    QCoreApplication::processEvents();
    EXPECT_EQ(run.calls, 0);
}

TEST(VarnoCodexLink, TheProgramsOwnStdioServerPassesTheTest)
{
    const QString program = QStringLiteral(VARNO_BINARY_DIR "/app/varno");
    if (!QFileInfo(program).isExecutable())
        GTEST_SKIP() << "the varno program is not built";
    LinkRun run;
    // Only the server is the real program. Codex stays the fake one, so the entry is written to
    // the temporary folder.
    run.server = program;
    ASSERT_TRUE(run.run(run.candidates()));
    EXPECT_EQ(*run.result, VarnoCodexLink::Connected);
}

TEST(VarnoCodexLink, ServerReplyCheck)
{
    const QByteArray good = "{\"id\":1,\"result\":{\"serverInfo\":{\"name\":\"varno\"}}}\n"
                            "{\"id\":2,\"result\":{\"tools\":[{\"name\":\"varno_scene\"}]}}\n";
    EXPECT_TRUE(VarnoCodexLink::checkServerReply(good));
    // A second reply with id 1 and another server name spoils a text that passed without it.
    EXPECT_FALSE(VarnoCodexLink::checkServerReply(good + "{\"id\":1,\"result\":{\"serverInfo\":{\"name\":\"x\"}}}\n"));
    EXPECT_FALSE(VarnoCodexLink::checkServerReply("garbage\n\n{"));
    // Only the first line is left, so the server's name is right but the list of tools is absent;
    // both replies are required.
    EXPECT_FALSE(VarnoCodexLink::checkServerReply(good.left(good.indexOf('\n'))));
}
