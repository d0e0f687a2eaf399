/*
 * Runs external programs one after another through a single QProcess, as a state machine: `step`
 * names the run in progress, and processFinished judges it and picks the next run or the final
 * result. A matching entry leads from CheckVersion over ReadRegistration straight to TestServer; a
 * missing or different one adds Register and VerifyRegistration in between. A Codex that fails
 * early makes way for the next candidate. The timer and process handlers share `running`, which
 * report clears, so that late events are dropped. Everything after start is driven by signals and
 * needs a running event loop.
 */
#include "ai/services/varno_codex_link.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace ruvo {

namespace {

// Used before and after writing the entry, so both checks judge the same kind of output.
const QStringList readArguments = {QStringLiteral("mcp"), QStringLiteral("get"), QStringLiteral("varno"),
                                   QStringLiteral("--json")};

} // namespace

VarnoCodexLink::VarnoCodexLink(QObject* parent) : QObject(parent)
{
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, [this] {
        if (!running)
            return;
        // A killed process arrives in processFinished as a crash; the flag tells a time-out from a
        // real one.
        timedOut = true;
        process.kill();
    });
    connect(&process, &QProcess::started, this, [this] {
        if (step == TestServer)
            process.write(testMessages());
        // The channel closes once the pending bytes are written. The end of input tells the
        // program that nothing more comes; one that reads to the end would otherwise hang until
        // the time-out.
        process.closeWriteChannel();
    });
    connect(&process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Only a failed start is handled here, because QProcess sends no `finished` signal for it;
        // a crash does reach processFinished.
        if (error != QProcess::FailedToStart || !running)
            return;
        timer.stop();
        const QString detail = process.errorString().left(200);
        // Put off to the event loop because the signal can come from inside process.start(), and
        // startFailed may start the next candidate on the same QProcess. The error text is taken
        // beforehand.
        QTimer::singleShot(0, this, [this, detail] {
            if (running)
                startFailed(detail);
        });
    });
    connect(&process, &QProcess::finished, this, &VarnoCodexLink::processFinished);
}

VarnoCodexLink::~VarnoCodexLink()
{
    // Cutting the connections first keeps the kill from reaching processFinished in an object
    // being destroyed; the callback is not called for a run broken off here.
    running = false;
    disconnect(&process, nullptr, this, nullptr);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(1000);
    }
}

// The limit holds for one run, not the whole chain, since runProgram restarts the timer: three
// candidates that hang at the version check take about 18 seconds.
int VarnoCodexLink::stepTimeoutMs(Step step)
{
    switch (step) {
    case CheckVersion: return 6000;
    case InstallCli: return 300000;
    default: return 15000;
    }
}

QByteArray VarnoCodexLink::testMessages()
{
    const QJsonObject initialize{
        {QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
        {QStringLiteral("id"), 1},
        {QStringLiteral("method"), QStringLiteral("initialize")},
        {QStringLiteral("params"),
         QJsonObject{{QStringLiteral("protocolVersion"), QStringLiteral("2025-11-25")},
                     {QStringLiteral("capabilities"), QJsonObject{}},
                     {QStringLiteral("clientInfo"), QJsonObject{{QStringLiteral("name"), QStringLiteral("varno-check")},
                                                                {QStringLiteral("version"), QStringLiteral("1")}}}}},
    };
    // A notification carries no id and gets no reply, so checkServerReply looks only for ids 1 and
    // 2.
    const QJsonObject initialized{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                                  {QStringLiteral("method"), QStringLiteral("notifications/initialized")}};
    const QJsonObject list{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                           {QStringLiteral("id"), 2},
                           {QStringLiteral("method"), QStringLiteral("tools/list")},
                           {QStringLiteral("params"), QJsonObject{}}};
    QByteArray bytes;
    // Messages are separated by line breaks, so each must be compact; indented JSON would be split
    // in the middle.
    for (const QJsonObject& message : {initialize, initialized, list})
        bytes += QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
    return bytes;
}

bool VarnoCodexLink::checkServerReply(const QByteArray& output)
{
    bool serverOk = false;
    bool toolFound = false;
    for (const QByteArray& line : output.split('\n')) {
        // A line that isn't a JSON object, such as log output, becomes an empty object with id 0
        // and is passed over.
        const QJsonObject message = QJsonDocument::fromJson(line).object();
        const QJsonObject result = message.value(QStringLiteral("result")).toObject();
        const int id = message.value(QStringLiteral("id")).toInt();
        if (id == 1)
            serverOk = result.value(QStringLiteral("serverInfo")).toObject().value(QStringLiteral("name")).toString()
                       == QStringLiteral("varno");
        if (id == 2) {
            for (const QJsonValue& tool : result.value(QStringLiteral("tools")).toArray()) {
                if (tool.toObject().value(QStringLiteral("name")).toString() == QStringLiteral("varno_scene"))
                    toolFound = true;
            }
        }
    }
    return serverOk && toolFound;
}

void VarnoCodexLink::start(const QString& server, const QList<CodexCliCandidate>& list, bool installFirst)
{
    if (running)
        return;
    // Set before the early reports below, which call `finished` from inside start; the callback
    // must therefore be in place before start is called.
    running = true;
    serverProgram = server;
    candidates = list;
    process.setProcessEnvironment(codexEnvironment());
    process.setWorkingDirectory(QDir::tempPath());
    if (installFirst) {
        // No package manager here installs the agent for the user.
        report(InstallFailed, {});
        return;
    }
    if (candidates.isEmpty())
        report(CliNotFound, {});
    else
        tryNextCandidate();
}

// The list must not be empty; start and candidateFailed both check that first.
void VarnoCodexLink::tryNextCandidate()
{
    const CodexCliCandidate candidate = candidates.takeFirst();
    program = candidate.program;
    leadingArguments = candidate.arguments;
    runStep(CheckVersion, {QStringLiteral("--version")});
}

// The candidate's own arguments go before those of the step. The server test bypasses this and
// calls runProgram directly, as it runs this program and not Codex.
void VarnoCodexLink::runStep(Step next, const QStringList& extra)
{
    runProgram(next, program, leadingArguments + extra);
}

void VarnoCodexLink::runProgram(Step next, const QString& executable, const QStringList& arguments)
{
    // Step, flag and timer are set before the start, because the process handlers read them.
    step = next;
    timedOut = false;
    timer.start(stepTimeoutMs(next));
    process.start(executable, arguments, QIODevice::ReadWrite);
}

void VarnoCodexLink::report(Result result, const QString& detail)
{
    // Cleared before the callback, so that the callback may call start again.
    running = false;
    timer.stop();
    if (finished)
        finished(result, detail);
}

// Only the last candidate's failure is reported: if the first gives NoVersion and the second can't
// be started, the result is CliNotStarted.
void VarnoCodexLink::candidateFailed(Result result, const QString& detail)
{
    if (!candidates.isEmpty())
        tryNextCandidate();
    else
        report(result, detail);
}

bool VarnoCodexLink::registrationMatches(const QByteArray& output) const
{
    const QJsonObject entry = QJsonDocument::fromJson(output).object();
    const QJsonObject transport = entry.value(QStringLiteral("transport")).toObject();
    // Paths are compared exactly: on this system a name in other letters is
    // another file, and the entry must start this very program.
    const QString command = QDir::fromNativeSeparators(transport.value(QStringLiteral("command")).toString());
    const QString expected = QDir::fromNativeSeparators(serverProgram);
    // An entry without "enabled" counts as switched off, and extra arguments count as a mismatch.
    return entry.value(QStringLiteral("enabled")).toBool() && transport.value(QStringLiteral("type")) == QStringLiteral("stdio")
           && command == expected && transport.value(QStringLiteral("args")) == QJsonArray{QStringLiteral("--mcp")};
}

void VarnoCodexLink::processFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    timer.stop();
    const QByteArray output = process.readAllStandardOutput();
    process.readAllStandardError();
    if (!running)
        return;
    const bool ok = exitCode == 0 && exitStatus == QProcess::NormalExit && !timedOut;
    // These two steps are settled before the time-out is looked at, so a server that hangs is
    // reported as ToolsMissing, not TimedOut.
    switch (step) {
    case TestServer:
        report(ok && checkServerReply(output) ? Connected : ToolsMissing, {});
        return;
    case InstallCli:
        report(InstallFailed, QString::number(exitCode));
        return;
    default:
        break;
    }
    if (timedOut) {
        // Register may already have changed the Codex settings, so from there on a time-out ends
        // the run instead of moving to another candidate.
        if (step == Register || step == VerifyRegistration)
            report(TimedOut, {});
        else
            candidateFailed(TimedOut, {});
        return;
    }
    switch (step) {
    case Register:
        if (ok)
            runStep(VerifyRegistration, readArguments);
        else
            report(RegistrationFailed, {});
        return;
    case CheckVersion:
        if (ok && output.trimmed().startsWith("codex-cli "))
            runStep(ReadRegistration, readArguments);
        else
            candidateFailed(NoVersion, {});
        return;
    case ReadRegistration:
    case VerifyRegistration:
        if (ok && registrationMatches(output)) {
            // Only ReadRegistration may lead to Register, so a mismatch after writing ends in
            // failure and not in a loop. An error exit is taken as no entry, and a readable but
            // different entry is replaced; a crash, or success with unreadable output, writes
            // nothing.
            runProgram(TestServer, serverProgram, {QStringLiteral("--mcp")});
        } else if (exitStatus == QProcess::NormalExit && step == ReadRegistration
                   && (!ok || !QJsonDocument::fromJson(output).object().isEmpty())) {
            // The "--" ends Codex's own options, so that "--mcp" is stored as an argument of the
            // server.
            runStep(Register, {QStringLiteral("mcp"), QStringLiteral("add"), QStringLiteral("varno"),
                               QStringLiteral("--"), serverProgram, QStringLiteral("--mcp")});
        } else {
            report(RegistrationFailed, {});
        }
        return;
    default:
        return;
    }
}

void VarnoCodexLink::startFailed(const QString& detail)
{
    // Failing to start during the first three steps moves on to the next candidate; later steps
    // have their own result.
    switch (step) {
    case VerifyRegistration: report(RegistrationFailed, detail); return;
    case TestServer: report(ToolsMissing, detail); return;
    case InstallCli: report(InstallFailed, detail); return;
    default: candidateFailed(CliNotStarted, detail); return;
    }
}

} // namespace ruvo
