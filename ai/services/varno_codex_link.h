#pragma once

#include "ai/services/agent_discovery.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace ruvo {

// Registers this program as the MCP server "varno" with the Codex agent and
// proves the entry works: a Codex that reports its version, the entry read
// back (written through Codex when missing or different), then this program
// run with "--mcp" answering initialize and tools/list. Every accepted start
// ends with exactly one call of `finished`.
class VarnoCodexLink : public QObject {
public:
    enum Step : int {
        CheckVersion = 0,
        ReadRegistration = 1,
        Register = 2,
        VerifyRegistration = 3,
        TestServer = 4,
        InstallCli = 5,
    };
    enum Result : int {
        Connected = 0,
        CliNotFound = 1,
        CliNotStarted = 2,
        NoVersion = 3,
        RegistrationFailed = 4,
        ToolsMissing = 5,
        InstallFailed = 6,
        TimedOut = 7,
    };

    explicit VarnoCodexLink(QObject* parent = nullptr);
    ~VarnoCodexLink() override;

    std::function<void(Result, const QString& detail)> finished;

    // Ignored while running. There is no package installer to fetch Codex
    // with here, so `installFirst` ends in InstallFailed.
    void start(const QString& serverProgram, const QList<CodexCliCandidate>& candidates, bool installFirst);
    bool isRunning() const { return running; }

    static int stepTimeoutMs(Step step);
    // The current step's time-out, for tests that move its clock.
    QTimer& timeoutTimer() { return timer; }

    // The replies of "varno --mcp" to the test messages name the server
    // "varno" and list the tool "varno_scene".
    static bool checkServerReply(const QByteArray& output);
    static QByteArray testMessages();

private:
    void tryNextCandidate();
    void runStep(Step step, const QStringList& extra);
    void runProgram(Step step, const QString& program, const QStringList& arguments);
    void report(Result result, const QString& detail);
    void candidateFailed(Result result, const QString& detail);
    void processFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void startFailed(const QString& detail);
    bool registrationMatches(const QByteArray& output) const;

    Step step = CheckVersion;
    bool running = false;
    bool timedOut = false;
    QProcess process;
    QTimer timer;
    QString program;
    QStringList leadingArguments;
    QList<CodexCliCandidate> candidates;
    QString serverProgram;
};

} // namespace ruvo
