/*
 * Names a mesh by two SHA-256 hex strings: one over its counts and triangle corners, the other
 * over its whole encoded data. Moving a vertex therefore keeps the topology id but changes the
 * content hash. The byte helpers fix the order of the hashed integers, so the id does not depend
 * on the machine.
 */
#include "mesh/subd/mesh_identity.h"

#include "model/records/polygon_mesh.h"

#include <QCryptographicHash>

namespace ruvo {

void appendBigEndian(QByteArray& bytes, std::int32_t value)
{
    const auto u = static_cast<std::uint32_t>(value);
    bytes.append(static_cast<char>((u >> 24) & 0xff));
    bytes.append(static_cast<char>((u >> 16) & 0xff));
    bytes.append(static_cast<char>((u >> 8) & 0xff));
    bytes.append(static_cast<char>(u & 0xff));
}

// The caller must make sure that four bytes exist from the offset on.
std::int32_t readBigEndian(const QByteArray& bytes, qsizetype offset)
{
    std::uint32_t u = 0;
    // The unsigned cast stops a byte such as 0xff from sign-extending over the bytes already read.
    for (int i = 0; i < 4; ++i)
        u = (u << 8) | static_cast<std::uint8_t>(bytes[offset + i]);
    return static_cast<std::int32_t>(u);
}

QString meshTopologyId(const PolygonMesh& mesh)
{
    QByteArray stream;
    // Two counts of 4 bytes and 12 bytes per triangle: two triangles take 32.
    stream.reserve(static_cast<qsizetype>(8 + 12 * mesh.triangles.size()));
    appendBigEndian(stream, static_cast<std::int32_t>(mesh.vertices.size()));
    appendBigEndian(stream, static_cast<std::int32_t>(mesh.triangles.size()));
    for (const auto& triangle : mesh.triangles)
        for (std::uint32_t corner : triangle)
            appendBigEndian(stream, static_cast<std::int32_t>(corner));
    return QString::fromLatin1(QCryptographicHash::hash(stream, QCryptographicHash::Sha256).toHex());
}

QString blobContentHash(const QByteArray& blob)
{
    return QString::fromLatin1(QCryptographicHash::hash(blob, QCryptographicHash::Sha256).toHex());
}

QString meshContentHash(const PolygonMesh& mesh)
{
    return blobContentHash(encodePolygonMeshData(mesh));
}

QByteArray base64FromJson(const QJsonValue& value)
{
    // A value that is no string and text with a decoding error both end as an empty array.
    const QByteArray text = value.toString().toLatin1();
    auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}

} // namespace ruvo
