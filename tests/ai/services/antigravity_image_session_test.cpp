#include "ai/services/antigravity_image_session.h"
#include "fake_agent.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <memory>
#include <vector>

using ruvo::ai_services::AntigravityImageSession;
using varno_test::fileBytes;
using varno_test::ScopedEnv;
using varno_test::waitUntil;

namespace {

const QString agentScript = QStringLiteral(VARNO_TEST_DATA_DIR "/../../../tools/fake_antigravity_agent.mjs");

struct SessionRun {
    QTemporaryDir dir;
    std::unique_ptr<ScopedEnv> mode;
    std::unique_ptr<ScopedEnv> log;
    std::unique_ptr<AntigravityImageSession> session = std::make_unique<AntigravityImageSession>();
    std::vector<int> states;
    std::vector<QByteArray> answers;

    explicit SessionRun(const char* behaviour)
    {
        const QString agy = varno_test::writeScript(dir.path(), QStringLiteral("agy"),
                                                    "exec node \"" + agentScript.toUtf8() + "\" \"$@\"\n");
        QSettings().setValue(QStringLiteral("ai/antigravityExecutable"), agy);
        mode = std::make_unique<ScopedEnv>("FAKE_AGY_MODE", behaviour);
        log = std::make_unique<ScopedEnv>("FAKE_AGY_LOG", dir.filePath(QStringLiteral("log")).toUtf8());
        session->stateChanged = [this](AntigravityImageSession::State s) { states.push_back(s); };
        session->answerReady = [this](const QByteArray& a) { answers.push_back(a); };
    }
    ~SessionRun() { QSettings().remove(QStringLiteral("ai/antigravityExecutable")); }
    bool waitEnd()
    {
        return waitUntil([this] { return !states.empty() && states.back() != AntigravityImageSession::Started; }, 20000);
    }
    QList<QJsonObject> logged() const
    {
        QList<QJsonObject> entries;
        for (const QByteArray& line : fileBytes(dir.filePath(QStringLiteral("log"))).split('\n'))
            if (!line.isEmpty())
                entries.append(QJsonDocument::fromJson(line).object());
        return entries;
    }
    QJsonObject entry(const char* key) const
    {
        for (const QJsonObject& e : logged())
            if (e.contains(QLatin1String(key)))
                return e;
        return {};
    }
};

// The value at a path of member names.
QJsonValue field(QJsonValue value, std::initializer_list<const char*> path)
{
    for (const char* name : path)
        value = value.toObject().value(QLatin1String(name));
    return value;
}

} // namespace

TEST(AntigravityImageSession, AnswersThroughTheProtocolWithoutItsFence)
{
    SessionRun run("answer");
    run.session->start("\xff\xd8jpeg-bytes", QStringLiteral("Grade this"));
    ASSERT_TRUE(run.waitEnd());
    EXPECT_EQ(run.states, (std::vector<int>{AntigravityImageSession::Started, AntigravityImageSession::Finished}));
    ASSERT_EQ(run.answers.size(), 1u);
    EXPECT_EQ(run.answers[0], QByteArray("{\"exposureStops\":0,\"warmth\":0.1}"));
    const QJsonObject start = run.logged().value(0);
    EXPECT_EQ(start.value("args").toArray(), (QJsonArray{"acp", "--sandbox", "--include-default-customizations=false"}));
    EXPECT_EQ(field(run.entry("initialize"), {"initialize", "protocolVersion"}).toInt(), 1);
    EXPECT_EQ(field(run.entry("sessionNew"), {"sessionNew", "cwd"}).toString(), start.value("cwd").toString());
    const QJsonArray prompt = field(run.entry("prompt"), {"prompt"}).toArray();
    EXPECT_EQ(field(prompt[0], {"text"}).toString(), "Grade this");
    EXPECT_EQ(field(prompt[1], {"mimeType"}).toString(), "image/jpeg");
    EXPECT_EQ(field(prompt[1], {"bytes"}).toInt(), QByteArray("\xff\xd8jpeg-bytes").toBase64().size());
    // The agent's working folder is gone once the session has ended.
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(start.value("cwd").toString()); }, 5000));
}

TEST(AntigravityImageSession, PermissionIsRefusedAndUnknownRequestsAnsweredTheSessionGoesOn)
{
    SessionRun run("permission");
    run.session->start("jpeg", QStringLiteral("p"));
    ASSERT_TRUE(run.waitEnd());
    EXPECT_EQ(run.states.back(), AntigravityImageSession::Finished);
    EXPECT_EQ(field(run.entry("permission"), {"permission", "outcome", "outcome"}).toString(), "cancelled");
    EXPECT_EQ(field(run.entry("unknown"), {"unknown", "code"}).toInt(), -32601);
    EXPECT_EQ(field(run.entry("unknown"), {"unknown", "message"}).toString(), "Method not supported");
}

TEST(AntigravityImageSession, FailuresOfTheAgent)
{
    struct Case {
        const char* mode;
        int state;
    };
    for (const Case& c : {Case{"no-image", AntigravityImageSession::Failed}, Case{"auth", AntigravityImageSession::SignInRequired},
                          Case{"other-error", AntigravityImageSession::Failed}, Case{"refusal", AntigravityImageSession::Failed},
                          Case{"exit-after-new", AntigravityImageSession::Failed}}) {
        SessionRun run(c.mode);
        run.session->start("jpeg", QStringLiteral("p"));
        ASSERT_TRUE(run.waitEnd()) << c.mode;
        EXPECT_EQ(run.states, (std::vector<int>{AntigravityImageSession::Started, c.state})) << c.mode;
        EXPECT_TRUE(run.answers.empty()) << c.mode;
        if (QByteArray(c.mode) == "no-image")
            EXPECT_TRUE(run.entry("sessionNew").isEmpty()) << "session/new was sent";
    }
}

TEST(AntigravityImageSession, NotFoundEmptyImageTimeOutCancelAndDestruction)
{
    {
        ScopedEnv path("PATH", "/nonexistent");
        AntigravityImageSession session;
        std::vector<int> states;
        session.stateChanged = [&](AntigravityImageSession::State s) { states.push_back(s); };
        session.start("jpeg", QStringLiteral("p"));
        EXPECT_EQ(states, std::vector<int>{AntigravityImageSession::NotFound});
        session.cancel();
        EXPECT_EQ(states.size(), 1u);
    }
    {
        SessionRun run("answer");
        run.session->start(QByteArray(), QStringLiteral("p"));
        EXPECT_EQ(run.states, std::vector<int>{AntigravityImageSession::Failed});
    }
    {
        SessionRun run("silent");
        run.session->start("jpeg", QStringLiteral("p"));
        run.session->start("other", QStringLiteral("ignored"));
        ASSERT_TRUE(waitUntil([&] { return !run.entry("prompt").isEmpty(); }, 20000));
        EXPECT_EQ(run.session->timeoutTimer().interval(), AntigravityImageSession::sessionTimeoutMs);
        run.session->timeoutTimer().start(0);
        ASSERT_TRUE(run.waitEnd());
        EXPECT_EQ(run.states, (std::vector<int>{AntigravityImageSession::Started, AntigravityImageSession::Failed}));
        EXPECT_FALSE(varno_test::processAlive(run.logged().value(0).value("pid").toInteger()));
    }
    {
        SessionRun run("silent");
        run.session->start("jpeg", QStringLiteral("p"));
        ASSERT_TRUE(waitUntil([&] { return !run.entry("prompt").isEmpty(); }, 20000));
        run.session->cancel();
        EXPECT_EQ(run.states.back(), AntigravityImageSession::Stopped);
    }
    {
        SessionRun run("silent");
        run.session->start("jpeg", QStringLiteral("p"));
        ASSERT_TRUE(waitUntil([&] { return !run.entry("prompt").isEmpty(); }, 20000));
        const qint64 pid = run.logged().value(0).value("pid").toInteger();
        const size_t reported = run.states.size();
        run.session.reset();
        EXPECT_FALSE(varno_test::processAlive(pid));
        QCoreApplication::processEvents();
        EXPECT_EQ(run.states.size(), reported);
    }
}
