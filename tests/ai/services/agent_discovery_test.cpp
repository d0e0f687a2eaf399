#include "ai/services/agent_discovery.h"
#include "fake_agent.h"

#include <gtest/gtest.h>

#include <QSettings>

using namespace ruvo;
using varno_test::ScopedEnv;
using varno_test::writeScript;

namespace {

QString cleanAbsolute(const QString& path)
{
    return QDir::cleanPath(path);
}

} // namespace

TEST(AgentDiscovery, CodexCliPathNamesTheOnlyCandidateWhenItIsAnAbsoluteExecutable)
{
    QTemporaryDir dir;
    const QString named = writeScript(dir.path(), QStringLiteral("my-codex"), "exit 0\n");
    QDir().mkpath(dir.path() + QStringLiteral("/bin"));
    const QString pathCodex = writeScript(dir.path() + QStringLiteral("/bin"), QStringLiteral("codex"), "exit 0\n");
    ScopedEnv path("PATH", (dir.path() + QStringLiteral("/bin:/usr/bin:/bin")).toUtf8());

    {
        ScopedEnv explicitPath("CODEX_CLI_PATH", named.toUtf8());
        const QList<CodexCliCandidate> found = locateCodexCli();
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found.first().program, cleanAbsolute(named));
        EXPECT_TRUE(found.first().arguments.isEmpty());
    }
    // A relative, missing or non-executable path is ignored and the search path is used.
    QFile plain(dir.filePath(QStringLiteral("plain")));
    plain.open(QIODevice::WriteOnly);
    plain.close();
    for (const QByteArray& value : {QByteArray("my-codex"), (dir.path() + "/missing").toUtf8(),
                                    dir.filePath(QStringLiteral("plain")).toUtf8(), QByteArray()}) {
        ScopedEnv explicitPath("CODEX_CLI_PATH", value);
        const QList<CodexCliCandidate> found = locateCodexCli();
        ASSERT_EQ(found.size(), 1) << value.constData();
        EXPECT_EQ(found.first().program, pathCodex);
        EXPECT_EQ(codexCliProgram(), found.first());
    }
}

TEST(AgentDiscovery, NoCodexAnywhereGivesAnEmptyList)
{
    QTemporaryDir dir;
    ScopedEnv path("PATH", dir.path().toUtf8());
    ScopedEnv explicitPath("CODEX_CLI_PATH", "");
    EXPECT_TRUE(locateCodexCli().isEmpty());
    EXPECT_TRUE(codexCliProgram().program.isEmpty());
}

TEST(AgentDiscovery, PathsInOtherLettersAreOtherProgramsAndDuplicatesAreDropped)
{
    QTemporaryDir dir;
    const QString lower = writeScript(dir.path(), QStringLiteral("codex"), "exit 0\n");
    const QString upper = writeScript(dir.path(), QStringLiteral("Codex"), "exit 0\n");
    QList<CodexCliCandidate> list;
    addCodexCandidate(list, lower, {}, true);
    addCodexCandidate(list, upper, {}, true);
    addCodexCandidate(list, dir.path() + QStringLiteral("//./codex"), {}, true);
    addCodexCandidate(list, dir.path() + QStringLiteral("/missing"), {}, true);
    addCodexCandidate(list, dir.path() + QStringLiteral("/unchecked"), {}, false);
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].program, lower);
    EXPECT_EQ(list[1].program, upper);
    EXPECT_EQ(list[2].program, dir.path() + QStringLiteral("/unchecked"));
}

TEST(AgentDiscovery, AntigravityFromTheSettingThenTheSearchPath)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + QStringLiteral("/bin"));
    const QString onPath = writeScript(dir.path() + QStringLiteral("/bin"), QStringLiteral("agy"), "exit 0\n");
    const QString stored = writeScript(dir.path(), QStringLiteral("my-agy"), "exit 0\n");
    ScopedEnv path("PATH", (dir.path() + QStringLiteral("/bin")).toUtf8());
    QSettings settings;
    settings.setValue(QStringLiteral("ai/antigravityExecutable"), stored);
    EXPECT_EQ(locateAntigravityCli(), stored);
    settings.setValue(QStringLiteral("ai/antigravityExecutable"), dir.path() + QStringLiteral("/gone"));
    EXPECT_EQ(locateAntigravityCli(), onPath);
    settings.remove(QStringLiteral("ai/antigravityExecutable"));
    EXPECT_EQ(locateAntigravityCli(), onPath);
    ScopedEnv empty("PATH", dir.path().toUtf8());
    EXPECT_TRUE(locateAntigravityCli().isEmpty());
}

TEST(AgentDiscovery, CodexEnvironmentDropsApiVariablesAndFixesTheHome)
{
    ScopedEnv key("OPENAI_API_KEY", "sk-secret");
    ScopedEnv base("OPENAI_BASE_URL", "https://elsewhere.invalid");
    ScopedEnv codexKey("CODEX_API_KEY", "secret");
    {
        ScopedEnv home("CODEX_HOME", "");
        const QProcessEnvironment environment = codexEnvironment();
        EXPECT_FALSE(environment.contains(QStringLiteral("OPENAI_API_KEY")));
        EXPECT_FALSE(environment.contains(QStringLiteral("OPENAI_BASE_URL")));
        EXPECT_FALSE(environment.contains(QStringLiteral("CODEX_API_KEY")));
        EXPECT_EQ(environment.value(QStringLiteral("CODEX_HOME")), QDir::home().filePath(QStringLiteral(".codex")));
    }
    ScopedEnv home("CODEX_HOME", "relative/home");
    EXPECT_EQ(codexEnvironment().value(QStringLiteral("CODEX_HOME")), QDir::current().filePath(QStringLiteral("relative/home")));
}
