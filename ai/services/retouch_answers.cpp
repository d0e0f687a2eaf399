/*
 * Turns the raw bytes of an AI service's reply into a QImage. decodeRetouchReply parses the JSON
 * and takes one of two paths: with `claude` the answer holds colour settings that are applied to
 * the source image, otherwise the image's base64 text is taken from the provider's own JSON layout
 * and decoded. Lengths, alphabet, format and pixel count are checked before the pixels are read. A
 * failed check gives an empty string or a null image and no reason.
 */
#include "ai/services/retouch_answers.h"

#include "ai/services/colour_grade.h"

#include <QBuffer>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>

#include <array>
#include <cstring>

namespace ruvo::render_photo {

// Missing keys and values of the wrong type need no checks here: Qt's JSON accessors turn them
// into empty objects, arrays and strings, so a malformed answer ends as an empty string.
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
                // A part marked as thought is passed over even when it carries an image; the first
                // image outside such parts is returned.
                if (part.value(QStringLiteral("thought")).toBool())
                    continue;
                const QJsonObject inline_ = part.value(QStringLiteral("inlineData")).toObject();
                if (inline_.value(QStringLiteral("mimeType")).toString().startsWith(QStringLiteral("image/")))
                    return inline_.value(QStringLiteral("data")).toString();
            }
        }
        return {};
    }
    // Any other status, a missing one included, gives no image even when the steps already hold
    // one.
    if (answer.value(QStringLiteral("status")).toString() != QStringLiteral("completed"))
        return {};
    // Overwritten by each image found, so the last one wins, where the `vertex` layout above
    // returns the first.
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
    // The PNG signature takes 8 bytes; each chunk then has 12 besides its data: length, type and
    // checksum. A first chunk with 13 data bytes puts the next one at 8 + 12 + 13 = 33.
    qsizetype at = 8;
    while (at + 12 <= bytes.size()) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
        const quint64 length = (quint64(p[0]) << 24) | (quint64(p[1]) << 16) | (quint64(p[2]) << 8) | quint64(p[3]);
        // The loop condition keeps the difference from going negative, which the unsigned cast
        // would turn into a huge number.
        if (length > quint64(bytes.size() - at - 12))
            return false;
        if (std::memcmp(p + 4, "IEND", 4) == 0)
            return true;
        at += 12 + qsizetype(length);
    }
    return true; // cut short: the decoder refuses it on its own
}

// Standard base64, every character in the alphabet and "=" only as the
// final padding; false on anything else. Decodes straight from the UTF-16
// text in one pass, where Qt's checked decoder takes several times as long
// as the image decode that follows.
bool decodeStrictBase64(QStringView text, QByteArray& out)
{
    static const auto table = [] {
        std::array<signed char, 128> t{};
        t.fill(-1);
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i)
            t[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
        return t;
    }();
    qsizetype length = text.size();
    // "QQ==" leaves 2 characters and "QUI=" leaves 3. Text without padding is accepted too; any
    // "=" still left fails the table lookup.
    if (length % 4 == 0 && length > 0 && text[length - 1] == u'=') {
        --length;
        if (text[length - 1] == u'=')
            --length;
    }
    // One character over a full group holds six bits, too few for a byte.
    if (length % 4 == 1)
        return false;
    out.resize(length / 4 * 3 + (length % 4 ? length % 4 - 1 : 0));
    char* to = out.data();
    const char16_t* from = text.utf16();
    auto value = [&](qsizetype i, quint32& v) {
        const char16_t c = from[i];
        // The range test must come first, as the table has only 128 entries.
        if (c >= 128 || table[c] < 0)
            return false;
        v = quint32(table[c]);
        return true;
    };
    qsizetype i = 0;
    for (; i + 4 <= length; i += 4) {
        quint32 a, b, c, d;
        if (!value(i, a) || !value(i + 1, b) || !value(i + 2, c) || !value(i + 3, d))
            return false;
        // "TWFu" gives 19, 22, 5 and 46, together 0x4D616E, the bytes of "Man".
        const quint32 group = (a << 18) | (b << 12) | (c << 6) | d;
        *to++ = char(group >> 16);
        *to++ = char(group >> 8);
        *to++ = char(group);
    }
    if (length - i >= 2) {
        quint32 a, b, c = 0;
        if (!value(i, a) || !value(i + 1, b) || (length - i == 3 && !value(i + 2, c)))
            return false;
        const quint32 group = (a << 18) | (b << 12) | (c << 6);
        *to++ = char(group >> 16);
        if (length - i == 3)
            *to++ = char(group >> 8);
    }
    return true;
}

} // namespace

QImage decodeAiImage(const QString& base64)
{
    if (base64.isEmpty() || base64.size() > aiImageBase64Limit)
        return {};
    QByteArray bytes;
    // The text limit alone is not enough: 67108868 characters without padding decode to 50331651
    // bytes, three over the byte limit.
    if (!decodeStrictBase64(base64, bytes) || bytes.size() > aiImageBytesLimit)
        return {};
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    if (format != "png" && format != "jpeg" && format != "webp")
        return {};
    // Has to come before reader.size(), which already makes the decoder read chunks.
    if (format == "png" && !pngChunksFit(bytes))
        return {};
    // An unknown size is -1 by -1 and is refused. The product is taken in 64 bits so that large
    // sides can't overflow; 5000 by 4000 just passes.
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
        // Settings that don't parse leave the holder untouched, while the image path always writes
        // to it, so the holder has to start out null.
        if (const auto settings = parseColourSettings(object))
            *holder = applyColourGrade(source, *settings);
        return;
    }
    *holder = decodeAiImage(extractAiImageBase64(provider, object, vertex));
}

} // namespace ruvo::render_photo
