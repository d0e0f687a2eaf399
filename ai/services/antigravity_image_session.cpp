/*
 * Runs one agent process per session and walks it through three requests: initialize, session/new
 * and session/prompt. pendingRequest holds the id of the request awaiting its answer, 1 to 3, and
 * handleMessage sends the next one only when that answer arrives. Text chunks that come in during
 * the third request gather in answer, which is handed over once the turn ends. Failures after
 * launch, the time-out and cancel go through finish, which clears running so that later process
 * signals report nothing more. A new start is ignored until the old process has gone.
 */
#include "ai/services/antigravity_image_session.h"

#include "ai/services/agent_discovery.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace ruvo::ai_services {

AntigravityImageSession::AntigravityImageSession(QObject* parent) : QObject(parent)
{
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, [this] { finish(Failed); });
    connect(&process, &QProcess::started, this, &AntigravityImageSession::sendInitialize);
    connect(&process, &QProcess::readyReadStandardOutput, this, &AntigravityImageSession::readStandardOutput);
    // Read and dropped, so the agent's log output doesn't pile up in QProcess's buffer during a
    // long session.
    connect(&process, &QProcess::readyReadStandardError, this, [this] { process.readAllStandardError(); });
    connect(&process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && running)
            finish(Failed);
    });
    // The folder is the agent's working directory, so it stays until the process has ended. An
    // exit while running is still set counts as a failure whatever the exit code, since a
    // completed answer clears running first.
    connect(&process, &QProcess::finished, this, [this] {
        temporaryFolder.reset();
        if (running)
            finish(Failed);
    });
}

AntigravityImageSession::~AntigravityImageSession()
{
    // Disconnecting first keeps the kill below from calling finish, and through it the owner's
    // callbacks, during destruction. The process is ended here because temporaryFolder is
    // destroyed before process, in reverse order of declaration.
    disconnect(&process, nullptr, this, nullptr);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(1000);
    }
}

void AntigravityImageSession::start(const QByteArray& jpegImage, const QString& newPrompt)
{
    if (running || process.state() != QProcess::NotRunning)
        return;
    const QString program = locateAntigravityCli();
    if (program.isEmpty()) {
        if (stateChanged)
            stateChanged(NotFound);
        return;
    }
    temporaryFolder = std::make_unique<QTemporaryDir>();
    if (jpegImage.isEmpty() || !temporaryFolder->isValid()) {
        finish(Failed);
        return;
    }
    image = jpegImage;
    prompt = newPrompt;
    answer.clear();
    sessionId.clear();
    // Both are set before the launch: the answer to initialize is matched against id 1, and a
    // failed launch is reported only while running is true.
    pendingRequest = 1;
    running = true;
    process.setWorkingDirectory(temporaryFolder->path());
    process.start(program,
                  {QStringLiteral("acp"), QStringLiteral("--sandbox"),
                   QStringLiteral("--include-default-customizations=false")},
                  QIODevice::ReadWrite);
    timer.start(sessionTimeoutMs);
    if (stateChanged)
        stateChanged(Started);
}

void AntigravityImageSession::cancel()
{
    if (running)
        finish(Stopped);
}

void AntigravityImageSession::finish(State state)
{
    // Cleared first, because waitForFinished can deliver the finished signal inside this call and
    // its handler would otherwise call finish again. That handler removes the folder, also when
    // the kill takes longer than 400 ms and the signal comes later.
    running = false;
    timer.stop();
    image.clear();
    prompt.clear();
    answer.clear();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(400);
    } else {
        temporaryFolder.reset();
    }
    if (stateChanged)
        stateChanged(state);
}

void AntigravityImageSession::sendMessage(QJsonObject message)
{
    message.insert(QStringLiteral("jsonrpc"), QStringLiteral("2.0"));
    // Compact JSON holds no raw line breaks, as those within strings are escaped, so the added one
    // ends exactly one message.
    process.write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
}

void AntigravityImageSession::sendInitialize()
{
    sendMessage({{QStringLiteral("id"), 1},
                 {QStringLiteral("method"), QStringLiteral("initialize")},
                 {QStringLiteral("params"), QJsonObject{{QStringLiteral("protocolVersion"), 1},
                                                        {QStringLiteral("clientCapabilities"), QJsonObject{}}}}});
}

void AntigravityImageSession::readStandardOutput()
{
    // One signal may bring several messages or part of one, so this takes complete lines and
    // leaves a partial one in the process buffer. running is tested each time because
    // handleMessage may end the session.
    while (running) {
        if (!process.canReadLine()) {
            if (process.bytesAvailable() > lineLimit)
                finish(Failed);
            return;
        }
        // A line longer than lineLimit comes back cut, without its line break, and fails the
        // session.
        const QByteArray line = process.readLine(lineLimit);
        if (!line.endsWith('\n')) {
            finish(Failed);
            return;
        }
        const QJsonObject message = QJsonDocument::fromJson(line).object();
        if (message.value(QStringLiteral("jsonrpc")).toString() != QStringLiteral("2.0")) {
            finish(Failed);
            return;
        }
        handleMessage(message);
    }
}

void AntigravityImageSession::handleMessage(const QJsonObject& message)
{
    const QString method = message.value(QStringLiteral("method")).toString();
    const QJsonObject params = message.value(QStringLiteral("params")).toObject();
    const bool hasId = message.contains(QStringLiteral("id"));
    const QJsonValue id = message.value(QStringLiteral("id"));
    // A method with an id is a request from the agent and gets a reply; its id goes back as it
    // came, number or string.
    if (!method.isEmpty() && hasId) {
        // Permission is never granted; the session goes on either way.
        if (method == QStringLiteral("session/request_permission"))
            sendMessage({{QStringLiteral("id"), id},
                         {QStringLiteral("result"),
                          QJsonObject{{QStringLiteral("outcome"), QJsonObject{{QStringLiteral("outcome"), QStringLiteral("cancelled")}}}}}});
        else
            sendMessage({{QStringLiteral("id"), id},
                         {QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), -32601},
                                                               {QStringLiteral("message"), QStringLiteral("Method not supported")}}}});
        return;
    }
    if (method == QStringLiteral("session/update")) {
        // Chunks from before the prompt or from another session must not mix into the answer.
        if (pendingRequest != 3 || params.value(QStringLiteral("sessionId")).toString() != sessionId)
            return;
        const QJsonObject update = params.value(QStringLiteral("update")).toObject();
        const QJsonObject content = update.value(QStringLiteral("content")).toObject();
        if (update.value(QStringLiteral("sessionUpdate")).toString() == QStringLiteral("agent_message_chunk")
            && content.value(QStringLiteral("type")).toString() == QStringLiteral("text")) {
            answer += content.value(QStringLiteral("text")).toString().toUtf8();
            if (answer.size() > answerLimit)
                finish(Failed);
        }
        return;
    }
    // Only whole numbers count as ids: 3 gives 3, while 2.5, a string or a missing id gives 0 and
    // is ignored, as is an answer to a request that isn't pending.
    const double number = id.toDouble(0);
    const unsigned responseId = id.isDouble() && number == double(qint64(number)) ? unsigned(qint64(number)) : 0;
    if (!method.isEmpty() || responseId != pendingRequest || responseId == 0)
        return;
    const QJsonObject error = message.value(QStringLiteral("error")).toObject();
    if (!error.isEmpty()) {
        const QString text = error.value(QStringLiteral("message")).toString();
        finish(text.contains(QStringLiteral("authentication"), Qt::CaseInsensitive)
                       || text.contains(QStringLiteral("sign in"), Qt::CaseInsensitive)
                   ? SignInRequired
                   : Failed);
        return;
    }
    const QJsonObject result = message.value(QStringLiteral("result")).toObject();
    if (pendingRequest == 1) {
        // A missing capability object reads as empty and then as false, so an agent that doesn't
        // state image support is refused before the image is sent.
        const QJsonValue version = result.value(QStringLiteral("protocolVersion"));
        const bool images = result.value(QStringLiteral("agentCapabilities"))
                                .toObject()
                                .value(QStringLiteral("promptCapabilities"))
                                .toObject()
                                .value(QStringLiteral("image"))
                                .toBool();
        if (!version.isDouble() || version.toDouble() != 1 || !images) {
            finish(Failed);
            return;
        }
        pendingRequest = 2;
        sendMessage({{QStringLiteral("id"), 2},
                     {QStringLiteral("method"), QStringLiteral("session/new")},
                     {QStringLiteral("params"), QJsonObject{{QStringLiteral("cwd"), temporaryFolder->path()},
                                                            {QStringLiteral("mcpServers"), QJsonArray{}}}}});
    } else if (pendingRequest == 2) {
        sessionId = result.value(QStringLiteral("sessionId")).toString();
        if (sessionId.isEmpty()) {
            finish(Failed);
            return;
        }
        pendingRequest = 3;
        const QJsonArray blocks{
            QJsonObject{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), prompt}},
            QJsonObject{{QStringLiteral("type"), QStringLiteral("image")},
                        {QStringLiteral("mimeType"), QStringLiteral("image/jpeg")},
                        {QStringLiteral("data"), QString::fromLatin1(image.toBase64())}},
        };
        sendMessage({{QStringLiteral("id"), 3},
                     {QStringLiteral("method"), QStringLiteral("session/prompt")},
                     {QStringLiteral("params"), QJsonObject{{QStringLiteral("sessionId"), sessionId},
                                                            {QStringLiteral("prompt"), blocks}}}});
        image.clear();
    } else if (pendingRequest == 3) {
        if (result.value(QStringLiteral("stopReason")).toString() != QStringLiteral("end_turn")) {
            finish(Failed);
            return;
        }
        // A surrounding code fence is removed: a first line "```json", a line "{}" and a last line
        // "```" leave "{}". Six characters are the least at which the opening and closing marks
        // can't overlap; a fence with no line break gives an empty text.
        QByteArray text = answer.trimmed();
        if (text.size() >= 6 && text.startsWith("```") && text.endsWith("```")) {
            const qsizetype newline = text.indexOf('\n');
            text = newline < 0 ? QByteArray() : text.mid(newline + 1);
            text.chop(3);
            text = text.trimmed();
        }
        // finish clears answer, so the text was copied out before. The owner is told Finished
        // first and gets the text after it.
        finish(Finished);
        if (answerReady)
            answerReady(text);
    }
}

} // namespace ruvo::ai_services
