#include "ai/services/codex_render_polish.h"
#include "fake_agent.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <QSettings>

#include <memory>
#include <vector>

using namespace ruvo;
using varno_test::fileBytes;
using varno_test::ScopedEnv;
using varno_test::waitUntil;
using varno_test::writeScript;

namespace {

const QByteArray threadId = "0a1b2c3d-0000-1111-2222-333344445555";

// The sign-in answer of a fake agent that records its arguments, its
// environment, its prompt and its working folder.
QByteArray signIn(const QByteArray& answer)
{
    return "echo \"$PWD\" > \"$LOG/cwd\"\n"
           "if [ \"$1\" = login ]; then printf '%s\\n' \"$@\" > \"$LOG/login-args\"; " + answer + "; fi\n"
           "printf '%s\\n' \"$@\" > \"$LOG/args\"\nenv > \"$LOG/env\"\ncat > \"$LOG/stdin\"\n";
}

const QByteArray chatGpt = "echo 'Logged in using ChatGPT'; exit 0";

QByteArray generates(const QByteArray& events)
{
    return "mkdir -p \"$CODEX_HOME/generated_images/" + threadId + "\"\n"
           "cp \"$LOG/source.png\" \"$CODEX_HOME/generated_images/" + threadId + "/exec-1.png\"\n"
           "echo '{\"type\":\"thread.started\",\"thread_id\":\"" + threadId + "\"}'\n" + events;
}

struct PolishRun {
    QTemporaryDir dir;
    std::unique_ptr<ScopedEnv> path;
    std::unique_ptr<ScopedEnv> log;
    std::unique_ptr<ScopedEnv> explicitPath;
    std::unique_ptr<CodexRenderPolish> polish = std::make_unique<CodexRenderPolish>();
    std::vector<int> states;
    std::vector<QString> order;
    QImage image;

    explicit PolishRun(const QByteArray& body)
    {
        writeScript(dir.path(), QStringLiteral("codex"), body);
        path = std::make_unique<ScopedEnv>("PATH", (dir.path() + QStringLiteral(":/usr/bin:/bin")).toUtf8());
        log = std::make_unique<ScopedEnv>("LOG", dir.path().toUtf8());
        explicitPath = std::make_unique<ScopedEnv>("CODEX_CLI_PATH", "");
        QImage source(16, 9, QImage::Format_RGB32);
        source.fill(QColor(10, 200, 30));
        source.save(dir.filePath(QStringLiteral("source.png")), "PNG");
        polish->stateChanged = [this](CodexRenderPolish::State state) {
            states.push_back(state);
            order.push_back(QStringLiteral("state %1").arg(state));
        };
        polish->imageReady = [this](const QImage& result) {
            image = result;
            order.push_back(QStringLiteral("image"));
        };
    }
    bool ended() const { return !states.empty() && states.back() >= CodexRenderPolish::NotFound; }
    bool waitEnd() { return waitUntil([this] { return ended(); }, 20000); }
    QString logged(const char* name) const { return QString::fromUtf8(fileBytes(dir.filePath(QLatin1String(name)))); }
};

} // namespace

TEST(CodexRenderPolish, SignedInRunDeliversTheGeneratedImageThenFinished)
{
    PolishRun run(signIn(chatGpt) + generates("echo '{\"type\":\"turn.completed\"}'\n"));
    ScopedEnv key("OPENAI_API_KEY", "sk-must-not-travel");
    ScopedEnv base("OPENAI_BASE_URL", "https://elsewhere.invalid");
    ScopedEnv codexKey("CODEX_API_KEY", "must-not-travel");
    QImage reference(40, 30, QImage::Format_RGB32);
    reference.fill(Qt::gray);
    run.polish->start(reference, "Make it a photograph. 照片");
    ASSERT_TRUE(run.waitEnd());
    EXPECT_EQ(run.states, (std::vector<int>{CodexRenderPolish::CheckingSignIn, CodexRenderPolish::Running,
                                            CodexRenderPolish::Finished}));
    EXPECT_EQ(run.order.at(2), QStringLiteral("image")) << "the image comes before Finished";
    EXPECT_EQ(run.image.pixelColor(0, 0), QColor(10, 200, 30));
    EXPECT_EQ(run.logged("login-args"), QStringLiteral("login\nstatus\n"));
    EXPECT_EQ(run.logged("stdin"), QStringLiteral("Make it a photograph. 照片"));
    const QStringList arguments = run.logged("args").split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(arguments.size(), 29 + 4);
    EXPECT_EQ(arguments.mid(0, 29), codexExecArguments(RenderPolish));
    EXPECT_EQ(arguments[29], QStringLiteral("--image"));
    EXPECT_TRUE(arguments[30].endsWith(QStringLiteral("/reference.jpg")));
    EXPECT_EQ(arguments.mid(31), (QStringList{"--", "-"}));
    const QString environment = run.logged("env");
    EXPECT_FALSE(environment.contains(QStringLiteral("OPENAI_API_KEY")));
    EXPECT_FALSE(environment.contains(QStringLiteral("OPENAI_BASE_URL")));
    EXPECT_FALSE(environment.contains(QStringLiteral("CODEX_API_KEY")));
    EXPECT_TRUE(environment.contains(QStringLiteral("CODEX_HOME=") + QDir::home().filePath(QStringLiteral(".codex"))));
    // The job's working folder is gone once it has ended.
    const QString folder = run.logged("cwd").trimmed();
    EXPECT_FALSE(folder.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder));
    QDir(QDir::home().filePath(QStringLiteral(".codex"))).removeRecursively();
}

TEST(CodexRenderPolish, EndStatesFromFakeAgents)
{
    struct Case {
        const char* name;
        QByteArray body;
        std::vector<int> states;
    };
    const Case cases[] = {
        {"api key sign-in", signIn("echo 'Logged in using an API key'; exit 0"),
         {CodexRenderPolish::CheckingSignIn, CodexRenderPolish::SignInRequired}},
        {"signed out", signIn("echo 'Not logged in' >&2; exit 1"),
         {CodexRenderPolish::CheckingSignIn, CodexRenderPolish::SignInRequired}},
        {"garbage", signIn(chatGpt) + "head -c 300000 /dev/zero | tr '\\0' 'x'; echo; echo '}{'\n",
         {CodexRenderPolish::CheckingSignIn, CodexRenderPolish::Running, CodexRenderPolish::Failed}},
        {"usage limit, no image",
         signIn(chatGpt) + "echo '{\"type\":\"thread.started\",\"thread_id\":\"" + threadId
             + "\"}'\necho '{\"type\":\"error\",\"message\":\"You hit your usage limit\"}'\n"
               "echo '{\"type\":\"turn.completed\"}'\n",
         {CodexRenderPolish::CheckingSignIn, CodexRenderPolish::Running, CodexRenderPolish::LimitReached}},
        {"no turn completed", signIn(chatGpt) + generates("echo 'unauthorized' >&2\n"),
         {CodexRenderPolish::CheckingSignIn, CodexRenderPolish::Running, CodexRenderPolish::SignInRequired}},
        {"non-zero exit", signIn(chatGpt) + generates("echo '{\"type\":\"turn.completed\"}'\nexit 3\n"),
         {CodexRenderPolish::CheckingSignIn, CodexRenderPolish::Running, CodexRenderPolish::Failed}},
        {"killed", signIn(chatGpt) + generates("echo '{\"type\":\"turn.completed\"}'\nkill -9 $$\n"),
         {CodexRenderPolish::CheckingSignIn, CodexRenderPolish::Running, CodexRenderPolish::Failed}},
        {"last line without newline",
         signIn(chatGpt) + generates("printf '{\"type\":\"turn.completed\"}'\n"),
         {CodexRenderPolish::CheckingSignIn, CodexRenderPolish::Running, CodexRenderPolish::Finished}},
    };
    for (const Case& c : cases) {
        PolishRun run(c.body);
        run.polish->start(QImage(), "prompt");
        ASSERT_TRUE(run.waitEnd()) << c.name;
        EXPECT_EQ(run.states, c.states) << c.name;
        EXPECT_EQ(run.image.isNull(), c.states.back() != CodexRenderPolish::Finished) << c.name;
        if (c.states.back() == CodexRenderPolish::Finished)
            EXPECT_FALSE(run.logged("args").contains(QStringLiteral("--image"))) << c.name;
        if (c.states.size() == 2)
            EXPECT_FALSE(QFileInfo::exists(run.dir.filePath(QStringLiteral("args")))) << c.name << ": exec run started";
        QDir(QDir::home().filePath(QStringLiteral(".codex"))).removeRecursively();
    }
}

TEST(CodexRenderPolish, NothingToStartWithoutAgentOrPrompt)
{
    PolishRun run(signIn(chatGpt));
    run.polish->start(QImage(), QByteArray());
    EXPECT_TRUE(run.states.empty());
    EXPECT_FALSE(run.polish->isRunning());
    ScopedEnv path("PATH", "/nonexistent");
    run.polish->start(QImage(), "prompt");
    EXPECT_EQ(run.states, std::vector<int>{CodexRenderPolish::NotFound});
    EXPECT_FALSE(run.polish->isRunning());
}

TEST(CodexRenderPolish, ProgramThatCannotStartIsNotFound)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("codex")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\x7f" "ELF garbage");
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    ScopedEnv explicitPath("CODEX_CLI_PATH", file.fileName().toUtf8());
    CodexRenderPolish polish;
    std::vector<int> states;
    polish.stateChanged = [&](CodexRenderPolish::State s) { states.push_back(s); };
    polish.start(QImage(), "prompt");
    ASSERT_TRUE(waitUntil([&] { return states.size() == 2; }, 10000));
    EXPECT_EQ(states, (std::vector<int>{CodexRenderPolish::CheckingSignIn, CodexRenderPolish::NotFound}));
}

TEST(CodexRenderPolish, TimeOutsEndEachPhaseOnceTheProcessHasEnded)
{
    // The sign-in check hangs; its time-out is moved forward instead of waited for.
    {
        PolishRun run(signIn("echo $$ > \"$LOG/pid\"; exec sleep 30"));
        run.polish->start(QImage(), "prompt");
        ASSERT_TRUE(waitUntil([&] { return !run.logged("pid").isEmpty(); }, 10000));
        QTimer& timer = run.polish->timeoutTimer();
        EXPECT_TRUE(timer.isActive());
        EXPECT_TRUE(timer.isSingleShot());
        EXPECT_EQ(timer.interval(), CodexRenderPolish::signInTimeoutMs);
        timer.start(0);
        ASSERT_TRUE(run.waitEnd());
        EXPECT_EQ(run.states, (std::vector<int>{CodexRenderPolish::CheckingSignIn, CodexRenderPolish::Failed}));
        EXPECT_FALSE(varno_test::processAlive(run.logged("pid").trimmed().toLongLong()));
    }
    // The exec run goes silent.
    {
        PolishRun run(signIn(chatGpt) + "echo $$ > \"$LOG/pid\"\nexec sleep 30\n");
        run.polish->start(QImage(), "prompt");
        ASSERT_TRUE(waitUntil([&] { return !run.logged("pid").isEmpty(); }, 10000));
        EXPECT_EQ(run.polish->timeoutTimer().interval(), CodexRenderPolish::execTimeoutMs);
        run.polish->timeoutTimer().start(0);
        ASSERT_TRUE(run.waitEnd());
        EXPECT_EQ(run.states, (std::vector<int>{CodexRenderPolish::CheckingSignIn, CodexRenderPolish::Running,
                                                CodexRenderPolish::Failed}));
        EXPECT_FALSE(run.polish->timeoutTimer().isActive());
        EXPECT_FALSE(varno_test::processAlive(run.logged("pid").trimmed().toLongLong()));
    }
}

TEST(CodexRenderPolish, CancelStopsTheRunWithoutAnImageAndANewJobCanFollowFromTheCallback)
{
    PolishRun run(signIn(chatGpt) + generates("echo $$ > \"$LOG/pid\"\nexec sleep 30\n"));
    run.polish->start(QImage(), "prompt");
    ASSERT_TRUE(waitUntil([&] { return !run.logged("pid").isEmpty(); }, 10000));
    run.polish->cancel();
    EXPECT_EQ(run.states.size(), 2u) << "Stopped is reported only once the process has ended";
    ASSERT_TRUE(run.waitEnd());
    EXPECT_EQ(run.states.back(), CodexRenderPolish::Stopped);
    EXPECT_TRUE(run.image.isNull());
    run.polish->cancel();
    EXPECT_EQ(run.states.size(), 3u);

    // From the final callback a new job is accepted.
    QFile::remove(run.dir.filePath(QStringLiteral("pid")));
    varno_test::writeScript(run.dir.path(), QStringLiteral("codex"),
                            signIn(chatGpt) + generates("echo '{\"type\":\"turn.completed\"}'\n"));
    bool restarted = false;
    run.polish->stateChanged = [&](CodexRenderPolish::State state) {
        run.states.push_back(state);
        if (state == CodexRenderPolish::Finished && !restarted) {
            restarted = true;
            run.polish->start(QImage(), "again");
            EXPECT_TRUE(run.polish->isRunning());
        }
    };
    run.polish->start(QImage(), "prompt");
    ASSERT_TRUE(waitUntil([&] { return restarted && run.states.back() == CodexRenderPolish::Finished
                                       && !run.polish->isRunning(); }, 20000));
    QDir(QDir::home().filePath(QStringLiteral(".codex"))).removeRecursively();
}

TEST(CodexRenderPolish, DestroyedWorkerKillsItsProcessAndCallsNothing)
{
    PolishRun run(signIn(chatGpt) + "echo $$ > \"$LOG/pid\"\nexec sleep 30\n");
    run.polish->start(QImage(), "prompt");
    ASSERT_TRUE(waitUntil([&] { return !run.logged("pid").isEmpty(); }, 10000));
    const qint64 pid = run.logged("pid").trimmed().toLongLong();
    const QString folder = run.logged("cwd").trimmed();
    const size_t reported = run.states.size();
    ASSERT_TRUE(varno_test::processAlive(pid));
    run.polish.reset();
    EXPECT_FALSE(varno_test::processAlive(pid));
    EXPECT_FALSE(QFileInfo::exists(folder));
    QCoreApplication::processEvents();
    EXPECT_EQ(run.states.size(), reported);
}
