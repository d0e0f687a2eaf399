/*
 * Reads a GLB 2.0 file into its JSON object, the JSON's raw text and its binary chunk, and throws
 * on failure. One handle walks the chunks in order, while the binary payload is read in parallel
 * through separate handles. The caller may supply the JSON parser; the shorter overload uses Qt's.
 * JSON must come first, and both JSON and binary data must be present and not empty.
 */
#include "import/glb/glb_container.h"

#include "mesh/core/mesh_parts.h"

#include <QFile>
#include <QJsonDocument>
#include <QtEndian>

#include <atomic>
#include <stdexcept>

namespace ruvo {

namespace {

constexpr qint64 maxFileBytes = 536'870'912;
constexpr qint64 maxJsonBytes = 16'777'216;
// The four type bytes read as a little-endian number: "JSON", and "BIN" followed by a zero byte.
constexpr quint32 jsonChunk = 0x4E4F534A;
constexpr quint32 binChunk = 0x004E4942;

[[noreturn]] void fail(const char* message)
{
    throw std::runtime_error(message);
}

quint32 word(const char* bytes)
{
    return qFromLittleEndian<quint32>(bytes);
}

// The chunk read in parts from all threads, each through its own handle:
// each fresh page of the buffer then faults in the thread that fills it.
// Shorter than `length` when the file ends early.
QByteArray readBinChunk(const QString& path, qint64 at, qint64 length)
{
    constexpr std::size_t partSize = std::size_t{4} << 20;
    // Left unfilled to save a pass over the memory, so the bytes may be used only if every part
    // was read in full.
    QByteArray bytes(length, Qt::Uninitialized);
    std::atomic<bool> complete{true};
    forEachMeshPart(std::size_t(length), partSize, [&](std::size_t, std::size_t begin, std::size_t end) {
        QFile part(path);
        const qint64 wanted = qint64(end - begin);
        if (!part.open(QIODevice::ReadOnly) || !part.seek(at + qint64(begin))
            || part.read(bytes.data() + begin, wanted) != wanted)
            complete = false;
    });
    // One failed part discards the whole buffer; the caller notices by the size.
    if (!complete)
        bytes.clear();
    return bytes;
}

} // namespace

GlbContainer readGlbContainer(const QString& path)
{
    return readGlbContainer(path, [](const QByteArray& text) -> std::optional<QJsonObject> {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(text, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return std::nullopt;
        return document.object();
    });
}

GlbContainer readGlbContainer(const QString& path,
                              const std::function<std::optional<QJsonObject>(const QByteArray&)>& readJson)
{
    QFile file(path);
    // 28 bytes are the 12-byte header and two 8-byte chunk headers, the least that a file with
    // both chunks needs.
    if (!file.open(QIODevice::ReadOnly) || file.size() < 28 || file.size() > maxFileBytes)
        fail("Cannot open this GLB file, or its size exceeds 512 MiB.");
    const qint64 size = file.size();
    char header[12];
    if (file.read(header, 12) != 12 || QByteArray(header, 4) != "glTF" || word(header + 4) != 2
        || qint64(word(header + 8)) != size)
        fail("Invalid GLB 2.0 container.");

    GlbContainer container;
    bool jsonSeen = false;
    bool binSeen = false;
    qint64 at = 12;
    while (at < size) {
        char chunk[8];
        if (size - at < 8 || file.read(chunk, 8) != 8)
            fail("Truncated GLB chunk header.");
        at += 8;
        const qint64 length = word(chunk);
        const quint32 type = word(chunk + 4);
        // Checked before anything is allocated, so a length field cannot ask for more than the
        // file still holds.
        if (length % 4 != 0 || length > size - at)
            fail("Invalid GLB chunk length.");
        if (type == jsonChunk) {
            // 20 is the 12-byte header plus this chunk's own header, so JSON is accepted only as
            // the first chunk.
            if (at != 20 || jsonSeen || length > maxJsonBytes)
                fail("Invalid GLB JSON chunk.");
            jsonSeen = true;
            const QByteArray text = file.read(length);
            std::optional<QJsonObject> object;
            // After a short read the parser is not called; object stays empty and fails below like
            // unreadable JSON.
            if (text.size() == length)
                object = readJson(text);
            if (!object)
                fail("Cannot read GLB scene data.");
            container.json = std::move(*object);
            container.jsonText = text;
        } else if (type == binChunk) {
            if (container.json.isEmpty() || binSeen)
                fail("Invalid GLB binary chunk order.");
            container.bin = readBinChunk(path, at, length);
            // The parallel read does not move this handle, which still stands at the start of the
            // payload. The seek brings it to the next chunk header.
            if (container.bin.size() != length || !file.seek(at + length))
                fail("Truncated GLB binary chunk.");
            // An empty binary chunk does not count, so a later one with data is still accepted.
            binSeen = length > 0;
        } else if (!file.seek(at + length)) {
            fail("Cannot seek past a GLB extension chunk.");
        }
        at += length;
    }
    if (container.json.isEmpty() || container.bin.isEmpty())
        fail("The GLB file lacks scene or geometry data.");
    return container;
}

} // namespace ruvo
