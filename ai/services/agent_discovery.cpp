/*
 * Finds the command-line agents on this machine and prepares the environment Codex runs in. Each
 * search tries an explicit choice first, a stored setting for Antigravity and an environment
 * variable for Codex, then the executable search path, and takes only absolute paths of executable
 * files. Nothing is cached, so a changed setting or newly installed program counts at the next
 * call.
 */
#include "ai/services/agent_discovery.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace ruvo {

namespace {

bool isExecutableFile(const QString& path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

} // namespace

QString locateAntigravityCli()
{
    // An empty or stale stored path fails isExecutableFile and falls through to the search path;
    // findExecutable gives an empty string when it finds nothing, which fails too.
    const QStringList candidates = {
        QSettings().value(QStringLiteral("ai/antigravityExecutable")).toString(),
        QStandardPaths::findExecutable(QStringLiteral("agy")),
    };
    for (const QString& candidate : candidates) {
        if (isExecutableFile(candidate))
            return QFileInfo(candidate).absoluteFilePath();
    }
    return {};
}

void addCodexCandidate(QList<CodexCliCandidate>& list, const QString& program, const QStringList& arguments,
                       bool mustExist)
{
    if (mustExist && !isExecutableFile(program))
        return;
    // Cleaning comes before the duplicate test, so "/opt/a/../codex" and "/opt/codex" count as one
    // program.
    const CodexCliCandidate candidate{QDir::cleanPath(QDir::fromNativeSeparators(program)), arguments};
    if (candidate.program.isEmpty() || list.contains(candidate))
        return;
    list.append(candidate);
}

QList<CodexCliCandidate> locateCodexCli()
{
    QList<CodexCliCandidate> candidates;
    const QString explicitPath = qEnvironmentVariable("CODEX_CLI_PATH");
    if (isExecutableFile(explicitPath)) {
        addCodexCandidate(candidates, explicitPath, {}, true);
        return candidates;
    }
    // npm's "codex" on the search path is a script with its own interpreter
    // line, so it starts like a native program.
    addCodexCandidate(candidates, QStandardPaths::findExecutable(QStringLiteral("codex")), {}, true);
    return candidates;
}

CodexCliCandidate codexCliProgram()
{
    const QList<CodexCliCandidate> candidates = locateCodexCli();
    return candidates.isEmpty() ? CodexCliCandidate{} : candidates.first();
}

QProcessEnvironment codexEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("OPENAI_API_KEY"));
    environment.remove(QStringLiteral("OPENAI_BASE_URL"));
    environment.remove(QStringLiteral("CODEX_API_KEY"));
    // A relative CODEX_HOME is resolved against this process's directory here, because Codex runs
    // in a temporary working folder, where it would point elsewhere.
    const QString home = environment.value(QStringLiteral("CODEX_HOME"));
    environment.insert(QStringLiteral("CODEX_HOME"), home.isEmpty()
                                                         ? QDir::home().filePath(QStringLiteral(".codex"))
                                                         : QFileInfo(home).absoluteFilePath());
    return environment;
}

} // namespace ruvo
