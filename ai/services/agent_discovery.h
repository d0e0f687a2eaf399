#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QList>

namespace ruvo {

// One way to start the Codex agent: a program and the arguments that go
// before the agent's own (empty for a native program).
struct CodexCliCandidate {
    QString program; // absolute, cleaned, "/" separators
    QStringList arguments;
    bool operator==(const CodexCliCandidate&) const = default;
};

// The Antigravity agent: the path stored under "ai/antigravityExecutable",
// else "agy" on the executable search path, when it is an absolute path of an
// executable file; else empty.
QString locateAntigravityCli();

// The Codex programs to try, in order: CODEX_CLI_PATH alone when it names an
// absolute executable file, else "codex" on the executable search path.
QList<CodexCliCandidate> locateCodexCli();

// The first candidate of locateCodexCli, or an empty record.
CodexCliCandidate codexCliProgram();

// The environment of every Codex process: the system environment without the
// API variables that would take the agent off the user's own sign-in, and
// CODEX_HOME made absolute (default ~/.codex).
QProcessEnvironment codexEnvironment();

// Appends `program` to `list` when it is (or, without `mustExist`, may be) an
// executable file and the list holds no candidate with the same program and
// arguments. Paths are compared exactly: two files differing in letter case
// are two programs here.
void addCodexCandidate(QList<CodexCliCandidate>& list, const QString& program, const QStringList& arguments,
                       bool mustExist);

} // namespace ruvo
