/*
 * Drives two process runs in one job, a sign-in check and then the image run, on the same
 * QProcess, with checkingSignIn telling the handlers which is under way. Output goes to a
 * CodexExecReader as it arrives, and processFinished judges each run and either starts the next or
 * ends the job. abort works in two steps while a process is alive: it kills it and keeps the
 * state, and processFinished then calls it again to clean up and report.
 */
#include "ai/services/codex_render_polish.h"

#include "ai/services/agent_discovery.h"

#include <QDir>

namespace ruvo {

// Limit words are tested first, so a text with both "429" and "unauthorized" gives LimitReached.
CodexRenderPolish::State classifyCodexFailure(const QByteArray& diagnostics)
{
    const QByteArray text = diagnostics.toLower();
    for (const char* word : {"usage limit", "rate limit", "quota", "429"}) {
        if (text.contains(word))
            return CodexRenderPolish::LimitReached;
    }
    for (const char* word : {"unauthorized", "not logged in", "login required"}) {
        if (text.contains(word))
            return CodexRenderPolish::SignInRequired;
    }
    return CodexRenderPolish::Failed;
}

CodexRenderPolish::CodexRenderPolish(QObject* parent) : QObject(parent)
{
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, [this] { abort(Failed); });
    connect(&process, &QProcess::started, this, [this] {
        if (checkingSignIn)
            return;
        // The "-" argument makes the agent read its prompt from standard input; closing the
        // channel marks the end, without which the agent would go on waiting.
        process.write(prompt);
        process.closeWriteChannel();
    });
    connect(&process, &QProcess::readyReadStandardOutput, this, &CodexRenderPolish::readStandardOutput);
    connect(&process, &QProcess::readyReadStandardError, this, &CodexRenderPolish::readStandardError);
    // A program that fails to start sends no finished signal, so processFinished can't report this
    // case.
    connect(&process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && running)
            abort(NotFound);
    });
    connect(&process, &QProcess::finished, this, &CodexRenderPolish::processFinished);
}

CodexRenderPolish::~CodexRenderPolish()
{
    disconnect(&process, nullptr, this, nullptr);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(1000);
    }
}

void CodexRenderPolish::readStandardOutput()
{
    const QByteArray bytes = process.readAllStandardOutput();
    if (checkingSignIn)
        reader.readStatusOutput(bytes);
    else
        reader.readOutput(bytes);
}

void CodexRenderPolish::readStandardError()
{
    reader.readError(process.readAllStandardError());
}

void CodexRenderPolish::start(const QImage& reference, const QByteArray& newPrompt)
{
    if (running || process.state() != QProcess::NotRunning || newPrompt.isEmpty())
        return;
    const CodexCliCandidate candidate = codexCliProgram();
    program = candidate.program;
    leadingArguments = candidate.arguments;
    if (program.isEmpty()) {
        if (stateChanged)
            stateChanged(NotFound);
        return;
    }
    temporaryFolder = std::make_unique<QTemporaryDir>();
    if (!temporaryFolder->isValid()) {
        abort(Failed);
        return;
    }
    hasReference = !reference.isNull();
    if (hasReference && !writeReferenceImage(reference, temporaryFolder->path())) {
        abort(Failed);
        return;
    }
    prompt = newPrompt;
    const QProcessEnvironment environment = codexEnvironment();
    // Kept for findGeneratedImage, which must search the same home the process was given.
    codexHome = environment.value(QStringLiteral("CODEX_HOME"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(temporaryFolder->path());
    reader.clear();
    running = true;
    checkingSignIn = true;
    if (stateChanged)
        stateChanged(CheckingSignIn);
    timer.start(signInTimeoutMs);
    process.start(program, leadingArguments + QStringList{QStringLiteral("login"), QStringLiteral("status")},
                  QIODevice::ReadWrite);
}

void CodexRenderPolish::cancel()
{
    if (running)
        abort(Stopped);
}

void CodexRenderPolish::abort(State state)
{
    running = false;
    timer.stop();
    if (process.state() != QProcess::NotRunning) {
        // The folder must outlast the process, which works in it. With running already false, a
        // cancel before the process ends can't replace this state.
        pendingState = state;
        process.kill();
        return;
    }
    temporaryFolder.reset();
    prompt.clear();
    if (stateChanged)
        stateChanged(state);
}

void CodexRenderPolish::runPolish()
{
    checkingSignIn = false;
    // The sign-in check's text must not be parsed as events or sway classifyCodexFailure.
    reader.outputBuffer.clear();
    reader.diagnostics.clear();
    if (stateChanged)
        stateChanged(Running);
    timer.start(execTimeoutMs);
    QStringList arguments = leadingArguments + codexExecArguments(RenderPolish);
    if (hasReference)
        arguments << QStringLiteral("--image") << QDir(temporaryFolder->path()).filePath(QStringLiteral("reference.jpg"));
    arguments << QStringLiteral("--") << QStringLiteral("-");
    process.start(program, arguments, QIODevice::ReadWrite);
}

void CodexRenderPolish::processFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    if (pendingState) {
        const State state = *pendingState;
        pendingState.reset();
        abort(state);
        return;
    }
    if (!running)
        return;
    // Takes in what is still unread before the reader's content is judged.
    readStandardOutput();
    readStandardError();
    const bool clean = exitCode == 0 && exitStatus == QProcess::NormalExit;
    if (checkingSignIn) {
        // The status may come on either stream; the line break keeps the two from running
        // together.
        const QByteArray output = reader.outputBuffer + '\n' + reader.diagnostics;
        if (parseCodexLoginStatus(clean, output) != SignedInWithChatGpt)
            abort(SignInRequired);
        else
            runPolish();
        return;
    }
    reader.finishOutput();
    // A clean exit alone isn't enough: the turn must have completed and its thread must have left
    // a readable image.
    const QImage image = clean && reader.turnCompleted ? findGeneratedImage(codexHome, reader.threadId) : QImage();
    if (image.isNull()) {
        abort(classifyCodexFailure(reader.diagnostics));
        return;
    }
    // Delivered while running is still true, so a start from inside the callback is ignored.
    if (imageReady)
        imageReady(image);
    abort(Finished);
}

} // namespace ruvo
