#include "ai/services/retouch_answers.h"

#include "ai/services/colour_grade.h"

#include <QBuffer>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>

namespace ruvo::render_photo {

QString extractAiImageBase64(Client::Provider provider, const QJsonObject& answer, bool vertex)
{
    if (provider == Client::OpenAiApi || provider == Client::CustomApi) {
        const QJsonArray data = answer.value(QStringLiteral("data")).toArray();
        return data.isEmpty() ? QString() : data.first().toObject().value(QStringLiteral("b64_json")).toString();
    }
    if (provider != Client::GeminiApi)
        return {};
    if (vertex) {
        for (const QJsonValue& candidate : answer.value(QStringLiteral("candidates")).toArray()) {
            const QJsonArray parts =
                candidate.toObject().value(QStringLiteral("content")).toObject().value(QStringLiteral("parts")).toArray();
            for (const QJsonValue& value : parts) {
                const QJsonObject part = value.toObject();
                if (part.value(QStringLiteral("thought")).toBool())
                    continue;
                const QJsonObject inline_ = part.value(QStringLiteral("inlineData")).toObject();
                if (inline_.value(QStringLiteral("mimeType")).toString().startsWith(QStringLiteral("image/")))
                    return inline_.value(QStringLiteral("data")).toString();
            }
        }
        return {};
    }
    if (answer.value(QStringLiteral("status")).toString() != QStringLiteral("completed"))
        return {};
    QString found;
    for (const QJsonValue& value : answer.value(QStringLiteral("steps")).toArray()) {
        const QJsonObject step = value.toObject();
        if (step.value(QStringLiteral("type")).toString() != QStringLiteral("model_output"))
            continue;
        for (const QJsonValue& item : step.value(QStringLiteral("content")).toArray()) {
            const QJsonObject content = item.toObject();
            if (content.value(QStringLiteral("type")).toString() == QStringLiteral("image")
                && content.value(QStringLiteral("data")).isString())
                found = content.value(QStringLiteral("data")).toString();
        }
    }
    return found;
}

namespace {

// Every chunk of a PNG must fit in the bytes at hand: the PNG library
// allocates a chunk's declared length before reading it, so a few bytes
// claiming a gigabyte would cost a gigabyte.
bool pngChunksFit(const QByteArray& bytes)
{
    qsizetype at = 8;
    while (at + 12 <= bytes.size()) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
        const quint64 length = (quint64(p[0]) << 24) | (quint64(p[1]) << 16) | (quint64(p[2]) << 8) | quint64(p[3]);
        if (length > quint64(bytes.size() - at - 12))
            return false;
        at += 12 + qsizetype(length);
    }
    return at == bytes.size();
}

} // namespace

QImage decodeAiImage(const QString& base64)
{
    if (base64.isEmpty() || base64.size() > aiImageBase64Limit)
        return {};
    const auto decoded = QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() > aiImageBytesLimit)
        return {};
    QByteArray bytes = decoded.decoded;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    if (format != "png" && format != "jpeg" && format != "webp")
        return {};
    if (format == "png" && !pngChunksFit(bytes))
        return {};
    const QSize size = reader.size();
    if (size.width() < 0 || size.height() < 0 || qint64(size.width()) * qint64(size.height()) > aiImagePixelLimit)
        return {};
    return reader.read();
}

void decodeRetouchReply(const std::shared_ptr<QImage>& holder, const QByteArray& answer, Client::Provider provider,
                        const QImage& source, bool claude, bool vertex)
{
    const QJsonObject object = QJsonDocument::fromJson(answer).object();
    if (claude) {
        if (const auto settings = parseColourSettings(object))
            *holder = applyColourGrade(source, *settings);
        return;
    }
    *holder = decodeAiImage(extractAiImageBase64(provider, object, vertex));
}

} // namespace ruvo::render_photo
