#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace ruvo {

// Largest reply body of a modelling request, 1.5 MiB.
inline constexpr qsizetype modellingReplyLimit = 1'572'864;

// Request bodies of the HTTP modelling routes: the prompt, then the JPEG.
QJsonObject openAiResponsesBody(const QString& model, const QString& prompt, const QByteArray& base64Jpeg);
QJsonObject anthropicMessagesBody(const QString& model, const QString& prompt, const QByteArray& base64Jpeg);
QJsonObject geminiGenerateBody(const QString& prompt, const QByteArray& base64Jpeg);

// The output text of a completed Responses reply; empty when it is not
// complete or an assistant message holds anything but output text.
QByteArray openAiOutputText(const QJsonObject& reply);
// The text blocks of a Messages reply that ended its turn, else empty.
QByteArray anthropicOutputText(const QJsonObject& reply);
// The non-thought text parts of the first candidate when it stopped, else empty.
QByteArray geminiOutputText(const QJsonObject& reply);

// Trimmed, and out of a surrounding Markdown code fence.
QByteArray withoutCodeFence(QByteArray text);

// A letter or digit, then at most 149 letters, digits, dots, underscores or hyphens.
bool isModellingModelId(const QString& model);

// Whether a stored key would break the request's header lines.
bool keyBreaksHeader(const QByteArray& key);

} // namespace ruvo
