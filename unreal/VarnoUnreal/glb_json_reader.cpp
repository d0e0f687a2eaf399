/*
 * Extracts the JSON chunk at the start of a GLB file and parses it into an object. The path
 * version reads the 20 header bytes and passes a callback for the rest, so the checks and the
 * decoding work on bytes from any source. Each failed check gives a null pointer.
 */
#include "unreal/VarnoUnreal/glb_json_reader.h"

#include "unreal/engine/engine_services.h"

#include <QFile>
#include <QStringDecoder>

#include <cstring>
#include <functional>

namespace {
std::uint32_t le32(const QByteArray& b, int at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | std::uint8_t(b[at + i]);
    return v;
}
}  // namespace

std::shared_ptr<QJsonObject> ReadGlbJsonBytes(const QByteArray& header, const std::function<bool(qint64, QByteArray&)>& readChunk,
                                              qint64 fileSize) {
    if (fileSize < 20 || header.size() < 20) return nullptr;
    const std::uint32_t length = le32(header, 8), chunk = le32(header, 12);
    if (le32(header, 0) != 0x46546C67u || le32(header, 4) != 2u || qint64(length) != fileSize) return nullptr;
    // The length equals a file size of at least 20 here, so the unsigned subtraction cannot wrap.
    // This has to be checked before the chunk is read.
    if (chunk > 16777216u || chunk > length - 20u || le32(header, 16) != 0x4E4F534Au) return nullptr;
    QByteArray bytes;
    if (!readChunk(qint64(chunk), bytes) || bytes.size() != qint64(chunk)) return nullptr;
    QString text;
    const bool utf16le = bytes.size() >= 2 && std::uint8_t(bytes[0]) == 0xFF && std::uint8_t(bytes[1]) == 0xFE;
    const bool utf16be = bytes.size() >= 2 && std::uint8_t(bytes[0]) == 0xFE && std::uint8_t(bytes[1]) == 0xFF;
    // With an odd byte count the mark is ignored and the bytes go down the UTF-8 path.
    if ((utf16le || utf16be) && bytes.size() % 2 == 0) {
        QStringDecoder decoder(utf16le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        text = decoder.decode(bytes.mid(2));
    } else {
        const bool bom = bytes.size() >= 3 && std::uint8_t(bytes[0]) == 0xEF && std::uint8_t(bytes[1]) == 0xBB &&
                         std::uint8_t(bytes[2]) == 0xBF;
        const QByteArray utf8 = bom ? bytes.mid(3) : bytes;
        // Valid UTF-8 goes through the text unchanged, so it is parsed as it stands.
        if (utf8.isValidUtf8()) return ParseJsonObjectUtf8(utf8);
        text = QString::fromUtf8(utf8);
    }
    return ParseJsonObject(text);
}

std::shared_ptr<QJsonObject> ReadGlbJson(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    const QByteArray header = file.read(20);
    return ReadGlbJsonBytes(header, [&](qint64 n, QByteArray& out) {
        // Reading the header left the file at byte 20, so this continues right at the chunk's
        // content.
        out = file.read(n);
        return file.error() == QFileDevice::NoError;
    }, file.size());
}
