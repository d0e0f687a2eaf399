#pragma once

#include "ai/services/codex_runs.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace ruvo {

// Retouches an image with the Codex agent under the user's ChatGPT sign-in:
// "login status", then an exec run with image generation on, then the PNG it
// generated. One job at a time, on the GUI thread; a job ends only through
// abort, which stops the timer, ends the process, removes the folder and
// reports once.
class CodexRenderPolish : public QObject {
public:
    enum State : int {
        CheckingSignIn = 0,
        Running = 1,
        NotFound = 2,
        SignInRequired = 3,
        LimitReached = 4,
        Failed = 5,
        Stopped = 6,
        Finished = 7,
    };
    static constexpr int signInTimeoutMs = 30000;
    static constexpr int execTimeoutMs = 600000;

    explicit CodexRenderPolish(QObject* parent = nullptr);
    ~CodexRenderPolish() override;

    std::function<void(State)> stateChanged;
    std::function<void(const QImage&)> imageReady;

    // Starts a job; `reference` may be null. Ignored while a job runs or with
    // an empty prompt.
    void start(const QImage& reference, const QByteArray& prompt);
    void cancel();
    bool isRunning() const { return running; }
    // The agent's final message of the run, read when the image arrives.
    const QString& replyText() const { return reader.lastAgentMessage; }

    // The job's time-out, for tests that move its clock.
    QTimer& timeoutTimer() { return timer; }

private:
    void readStandardOutput();
    void readStandardError();
    void abort(State state);
    void runPolish();
    void processFinished(int exitCode, QProcess::ExitStatus exitStatus);

    QProcess process;
    QTimer timer;
    QString program;
    QStringList leadingArguments;
    std::unique_ptr<QTemporaryDir> temporaryFolder;
    QString codexHome;
    QByteArray prompt;
    CodexExecReader reader;
    std::optional<State> pendingState;
    bool running = false;
    bool checkingSignIn = false;
    bool hasReference = false;
};

// LimitReached, SignInRequired or Failed from a failed run's diagnostics.
CodexRenderPolish::State classifyCodexFailure(const QByteArray& diagnostics);

} // namespace ruvo
