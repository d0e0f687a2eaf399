/*
 * Translates between the application and three AI services: one function per service builds the
 * request body from a prompt and a JPEG, and another pulls the answer text out of the reply. The
 * extractors return an empty array unless the service reports a normal finish, so a cut-off answer
 * is not passed on as a whole one. The remaining helpers strip a Markdown fence from an answer and
 * check model names and keys. Nothing here sends a request or keeps state between calls.
 */
#include "ai/photo_draft/provider_replies.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace ruvo {

// The image travels as a data URL, so `base64Jpeg` must already be encoded and carry no prefix.
// "store" set to false asks the service not to keep the response. The json_object format requires
// the prompt itself to mention JSON.
QJsonObject openAiResponsesBody(const QString& model, const QString& prompt, const QByteArray& base64Jpeg)
{
    const QJsonArray content{
        QJsonObject{{QStringLiteral("type"), QStringLiteral("input_text")}, {QStringLiteral("text"), prompt}},
        QJsonObject{{QStringLiteral("type"), QStringLiteral("input_image")},
                    {QStringLiteral("image_url"), QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(base64Jpeg)}}};
    return QJsonObject{
        {QStringLiteral("model"), model},
        {QStringLiteral("store"), false},
        {QStringLiteral("max_output_tokens"), 16384},
        {QStringLiteral("input"),
         QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), content}}}},
        {QStringLiteral("text"),
         QJsonObject{{QStringLiteral("format"), QJsonObject{{QStringLiteral("type"), QStringLiteral("json_object")}}}}}};
}

// Takes the bare base64 data with the media type in a separate field, not a data URL. No field in
// this body asks for JSON, so that has to come from the prompt.
QJsonObject anthropicMessagesBody(const QString& model, const QString& prompt, const QByteArray& base64Jpeg)
{
    const QJsonArray content{
        QJsonObject{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), prompt}},
        QJsonObject{{QStringLiteral("type"), QStringLiteral("image")},
                    {QStringLiteral("source"), QJsonObject{{QStringLiteral("type"), QStringLiteral("base64")},
                                                           {QStringLiteral("media_type"), QStringLiteral("image/jpeg")},
                                                           {QStringLiteral("data"), QString::fromLatin1(base64Jpeg)}}}}};
    return QJsonObject{
        {QStringLiteral("model"), model},
        {QStringLiteral("max_tokens"), 8192},
        {QStringLiteral("messages"),
         QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), content}}}}};
}

// There is no model parameter because this API names the model in the request URL rather than in
// the body.
QJsonObject geminiGenerateBody(const QString& prompt, const QByteArray& base64Jpeg)
{
    const QJsonArray parts{
        QJsonObject{{QStringLiteral("text"), prompt}},
        QJsonObject{{QStringLiteral("inlineData"), QJsonObject{{QStringLiteral("mimeType"), QStringLiteral("image/jpeg")},
                                                               {QStringLiteral("data"), QString::fromLatin1(base64Jpeg)}}}}};
    return QJsonObject{
        {QStringLiteral("contents"),
         QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("parts"), parts}}}},
        {QStringLiteral("generationConfig"), QJsonObject{{QStringLiteral("responseMimeType"), QStringLiteral("application/json")},
                                                         {QStringLiteral("maxOutputTokens"), 8192}}}};
}

// Joins the text parts of the assistant's messages in order. Other output items, such as
// reasoning, are skipped, but an unexpected part inside a message discards the whole answer.
QByteArray openAiOutputText(const QJsonObject& reply)
{
    if (reply.value(QLatin1String("status")).toString() != QLatin1String("completed"))
        return {};
    QString text;
    for (const QJsonValue& item : reply.value(QLatin1String("output")).toArray()) {
        const QJsonObject output = item.toObject();
        if (output.value(QLatin1String("type")).toString() != QLatin1String("message")
            || output.value(QLatin1String("role")).toString() != QLatin1String("assistant"))
            continue;
        for (const QJsonValue& partValue : output.value(QLatin1String("content")).toArray()) {
            const QJsonObject part = partValue.toObject();
            // A refusal or any other part means the plan is not all there.
            if (part.value(QLatin1String("type")).toString() != QLatin1String("output_text"))
                return {};
            text += part.value(QLatin1String("text")).toString();
        }
    }
    return text.toUtf8();
}

QByteArray anthropicOutputText(const QJsonObject& reply)
{
    // A reply stopped by the token limit reports "max_tokens" instead and is dropped here, since
    // its JSON would be cut short.
    if (reply.value(QLatin1String("stop_reason")).toString() != QLatin1String("end_turn"))
        return {};
    QString text;
    for (const QJsonValue& blockValue : reply.value(QLatin1String("content")).toArray()) {
        const QJsonObject block = blockValue.toObject();
        // Blocks of other types are passed over without rejecting the reply, unlike in
        // openAiOutputText.
        if (block.value(QLatin1String("type")).toString() == QLatin1String("text"))
            text += block.value(QLatin1String("text")).toString();
    }
    return text.toUtf8();
}

QByteArray geminiOutputText(const QJsonObject& reply)
{
    // With no candidates this yields an empty object, whose missing finish reason then fails the
    // test below. Further candidates are ignored.
    const QJsonObject candidate = reply.value(QLatin1String("candidates")).toArray().first().toObject();
    if (candidate.value(QLatin1String("finishReason")).toString() != QLatin1String("STOP"))
        return {};
    QString text;
    const QJsonArray parts = candidate.value(QLatin1String("content")).toObject().value(QLatin1String("parts")).toArray();
    for (const QJsonValue& partValue : parts) {
        const QJsonObject part = partValue.toObject();
        // Parts flagged as thoughts hold the model's reasoning, which would corrupt the JSON if
        // joined to the answer. A missing flag reads as false.
        if (part.value(QLatin1String("thought")).toBool())
            continue;
        text += part.value(QLatin1String("text")).toString();
    }
    return text.toUtf8();
}

QByteArray withoutCodeFence(QByteArray text)
{
    text = text.trimmed();
    // Six characters are the least that hold two separate fences; in a shorter run of backticks
    // the same ones would count as both opening and closing.
    if (text.size() >= 6 && text.startsWith("```") && text.endsWith("```")) {
        const qsizetype newline = text.indexOf('\n');
        // Drops the whole first line, including a language word. For "```json\n{}\n```", 14
        // characters long, the newline is at 7, so 3 characters from 8 are kept and trimmed to
        // "{}". A fenced text without a line break is returned with its fences.
        if (newline >= 0 && newline <= text.size() - 3)
            text = text.mid(newline + 1, text.size() - 3 - (newline + 1)).trimmed();
    }
    return text;
}

// Accepts 1 to 150 characters: a letter or digit, then up to 149 letters, digits, dots,
// underscores or hyphens. Anchoring makes the pattern cover the entire name, so one with a slash,
// a space or a trailing line break fails.
bool isModellingModelId(const QString& model)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-zA-Z0-9][a-zA-Z0-9._-]{0,149}")));
    return pattern.match(model).hasMatch();
}

// A carriage return or line feed would end the HTTP header line in the middle of the key. Other
// characters are not examined, and an empty key gives false.
bool keyBreaksHeader(const QByteArray& key)
{
    return key.contains('\r') || key.contains('\n');
}

} // namespace ruvo
