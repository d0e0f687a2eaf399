/*
 * Builds a Codex run's arguments, interprets its output and passes images in and out, without
 * starting a process itself. CodexExecReader takes output in chunks of any size, joins them into
 * lines and keeps from the JSON events the thread id, the last agent message, whether the turn
 * completed, and error texts. The thread id then names the folder in which findGeneratedImage
 * looks. The reader's buffers are bounded, so long output can't grow them without limit.
 */
#include "ai/services/codex_runs.h"

#include "ai/services/credentials.h"
#include "platform/atomic_write.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRegularExpression>
#include <QSettings>

#include <algorithm>

namespace ruvo {

QStringList codexExecArguments(int purpose)
{
    QStringList arguments = {
        QStringLiteral("-a"), QStringLiteral("never"), QStringLiteral("exec"), QStringLiteral("--json"),
        QStringLiteral("--ephemeral"), QStringLiteral("--ignore-user-config"), QStringLiteral("--skip-git-repo-check"),
        QStringLiteral("--sandbox"), QStringLiteral("read-only"), QStringLiteral("--color"), QStringLiteral("never"),
        QStringLiteral("-c"), QStringLiteral("forced_login_method=\"chatgpt\""), QStringLiteral("-c"),
        QStringLiteral("web_search=\"disabled\""), QStringLiteral("--disable"), QStringLiteral("shell_tool"),
        QStringLiteral("--disable"), QStringLiteral("view_image"), QStringLiteral("--disable"), QStringLiteral("plugins"),
        QStringLiteral("--disable"), QStringLiteral("apps"), QStringLiteral("--disable"),
        QStringLiteral("skill_mcp_dependency_install"), QStringLiteral("--disable"), QStringLiteral("hooks"),
        purpose == RenderPolish ? QStringLiteral("--enable") : QStringLiteral("--disable"),
        QStringLiteral("image_generation"),
    };
    QString key;
    switch (purpose) {
    case ModellingPlan: key = QStringLiteral("ai/providers/0/model"); break;
    case RenderPolish: key = QStringLiteral("ai/providers/0/renderModel"); break;
    case SceneAnalysis: key = QStringLiteral("ai/providers/0/sceneModel"); break;
    default: return arguments;
    }
    // An unset or refused model adds no option, which leaves the choice to the agent.
    const QString model = QSettings().value(key).toString().trimmed();
    if (isValidModelId(model))
        arguments << QStringLiteral("--model") << model;
    return arguments;
}

int parseCodexLoginStatus(bool cleanExit, const QByteArray& output)
{
    static const QRegularExpression colours(QStringLiteral("\\x1b\\[[0-9;]*m"));
    static const QRegularExpression method(QStringLiteral(
        "\\b(?:logged|signed) in (?:using|with|via) (?:an? |your )?(chatgpt\\b|api[ _-]?key\\b|access token\\b)"));
    // Colour codes such as ESC[32m and runs of white space are reduced, so a phrase matches even
    // when coloured or broken over two lines.
    QString text = QString::fromUtf8(output).toLower();
    text.remove(colours);
    text = text.simplified();
    // Tested before the exit code, because a signed-out status counts whether or not the command
    // failed, and before the pattern, which would also match within "not logged in using ChatGPT".
    if (text.contains(QStringLiteral("not logged in")) || text.contains(QStringLiteral("not signed in"))
        || text.contains(QStringLiteral("signed out")))
        return SignedOut;
    if (!cleanExit)
        return Inconclusive;
    const QRegularExpressionMatch match = method.match(text);
    if (!match.hasMatch())
        return Inconclusive;
    // "Logged in using an API key" captures "api key" and so gives SignedInOtherwise.
    return match.captured(1) == QStringLiteral("chatgpt") ? SignedInWithChatGpt : SignedInOtherwise;
}

// Keeps the newest bytes: with a limit of 10, 8 bytes held and 5 added, the first 3 go.
void appendBounded(QByteArray& buffer, const QByteArray& bytes, qsizetype limit)
{
    buffer += bytes;
    if (buffer.size() > limit)
        buffer.remove(0, buffer.size() - limit);
}

void CodexExecReader::readOutput(const QByteArray& bytes)
{
    // A chunk that ends within a line leaves its start in outputBuffer for the next call: "ab",
    // then "c", a line break and "d", handles "abc" and keeps "d".
    qsizetype from = 0;
    while (from <= bytes.size()) {
        const qsizetype newline = bytes.indexOf('\n', from);
        const qsizetype end = newline < 0 ? bytes.size() : newline;
        const qsizetype length = end - from;
        // A line over the limit is dropped whole, and discardingLine stays set across calls until
        // the line break, so the tail isn't taken for a new event.
        if (discardingLine || length > codexEventLineLimit - outputBuffer.size()) {
            outputBuffer.clear();
            discardingLine = true;
        } else {
            outputBuffer.append(bytes.constData() + from, length);
        }
        if (newline < 0)
            break;
        if (!discardingLine)
            handleExecEvent(outputBuffer);
        outputBuffer.clear();
        discardingLine = false;
        from = newline + 1;
    }
}

void CodexExecReader::finishOutput()
{
    // The last line may come without a line break, in which case readOutput has not handled it.
    if (!outputBuffer.isEmpty() && !discardingLine)
        handleExecEvent(outputBuffer);
    outputBuffer.clear();
}

void CodexExecReader::readStatusOutput(const QByteArray& bytes)
{
    appendBounded(outputBuffer, bytes, codexStatusOutputLimit);
}

void CodexExecReader::readError(const QByteArray& bytes)
{
    appendBounded(diagnostics, bytes, codexDiagnosticsLimit);
}

void CodexExecReader::handleExecEvent(const QByteArray& line)
{
    // Anchored on the whole text, so no trailing line break slips into a path.
    static const QRegularExpression uuid(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9a-fA-F]{8}(?:-[0-9a-fA-F]{4}){3}-[0-9a-fA-F]{12}")));
    const QJsonObject event = QJsonDocument::fromJson(line).object();
    const QString type = event.value(QStringLiteral("type")).toString();
    if (type == QStringLiteral("thread.started")) {
        const QString id = event.value(QStringLiteral("thread_id")).toString();
        // The first well-formed id is kept. It becomes a folder name in findGeneratedImage, so the
        // pattern also keeps out separators and "..".
        if (threadId.isEmpty() && uuid.match(id).hasMatch())
            threadId = id;
    } else if (type == QStringLiteral("item.completed")) {
        const QJsonObject item = event.value(QStringLiteral("item")).toObject();
        if (item.value(QStringLiteral("type")).toString() == QStringLiteral("agent_message"))
            lastAgentMessage = item.value(QStringLiteral("text")).toString().left(codexAgentMessageLimit);
    } else if (type == QStringLiteral("turn.completed")) {
        turnCompleted = true;
    } else if (type == QStringLiteral("error") || type == QStringLiteral("turn.failed")) {
        // The text may stand at the top level or inside an error object; a missing one reads as
        // empty. classifyCodexFailure searches it later.
        const QString text = event.value(QStringLiteral("message")).toString()
                             + event.value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
        appendBounded(diagnostics, text.toUtf8(), codexDiagnosticsLimit);
    }
}

QImage findGeneratedImage(const QString& codexHome, const QString& threadId)
{
    if (threadId.isEmpty() || codexHome.isEmpty())
        return {};
    const QString root = QDir(codexHome).filePath(QStringLiteral("generated_images"));
    const QString threadFolder = QDir(root).filePath(threadId);
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (canonicalRoot.isEmpty() || QFileInfo(threadFolder).isSymLink())
        return {};
    // The root is resolved first, so a linked home folder still works, while the thread's folder
    // must lie directly in it. A missing folder resolves to an empty path and fails here.
    if (QDir(canonicalRoot).filePath(threadId) != QFileInfo(threadFolder).canonicalFilePath())
        return {};
    QFileInfoList files = QDir(threadFolder)
                              .entryInfoList({QStringLiteral("exec-*.png"), QStringLiteral("ig_*.png")},
                                             QDir::Files | QDir::NoSymLinks, QDir::Time);
    // Files come newest first; one that is empty, too large or unreadable is passed over for the
    // next older one.
    for (const QFileInfo& file : files) {
        if (file.size() <= 0 || file.size() > codexGeneratedImageBytes)
            continue;
        QImageReader reader(file.filePath(), "PNG");
        // The size is asked for before the pixels are decoded; an unknown size is -1 by -1 and is
        // skipped. The product is 64-bit, as 65536 by 65536 would overflow int.
        const QSize size = reader.size();
        if (size.width() < 0 || size.height() < 0
            || qint64(size.width()) * qint64(size.height()) > codexGeneratedImagePixels)
            continue;
        QImage image = reader.read();
        if (!image.isNull())
            return image;
    }
    return {};
}

bool writeReferenceImage(const QImage& image, const QString& folder)
{
    QImage copy = image;
    if (copy.colorSpace().isValid())
        copy.convertToColorSpace(QColorSpace::SRgb);
    if (copy.width() > codexReferenceImageSide || copy.height() > codexReferenceImageSide)
        copy = copy.scaled(codexReferenceImageSide, codexReferenceImageSide, Qt::KeepAspectRatio,
                           Qt::SmoothTransformation);
    // JPEG has no transparency, so the picture is drawn on white, which shows through its clear
    // parts.
    QImage flat(copy.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, copy);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setQuality(96);
    if (!writer.write(flat))
        return false;
    QString error;
    return writeFileAtomically(QDir(folder).filePath(QStringLiteral("reference.jpg")), bytes, error);
}

QImage readReferenceImage(const QString& path, int side)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // Scaling is left to the reader: with side 1000, 4000 by 3000 gives 1000 by 750. This size is
    // the one before rotation, but the longer side is the same either way. An image of unknown
    // size is read unscaled.
    const QSize size = reader.size();
    if (size.isValid() && std::max(size.width(), size.height()) > side)
        reader.setScaledSize(size.scaled(side, side, Qt::KeepAspectRatio));
    return reader.read();
}

} // namespace ruvo
