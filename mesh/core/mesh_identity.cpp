#include "mesh/core/mesh_identity.h"

#include "model/records/polygon_mesh.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace ruvo {

void appendBigEndian(QByteArray& bytes, std::int32_t value)
{
    const auto u = static_cast<std::uint32_t>(value);
    bytes.append(static_cast<char>((u >> 24) & 0xff));
    bytes.append(static_cast<char>((u >> 16) & 0xff));
    bytes.append(static_cast<char>((u >> 8) & 0xff));
    bytes.append(static_cast<char>(u & 0xff));
}

std::int32_t readBigEndian(const QByteArray& bytes, qsizetype offset)
{
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u = (u << 8) | static_cast<std::uint8_t>(bytes[offset + i]);
    return static_cast<std::int32_t>(u);
}

QString meshTopologyId(const PolygonMesh& mesh)
{
    QByteArray stream;
    stream.reserve(static_cast<qsizetype>(8 + 12 * mesh.triangles.size()));
    appendBigEndian(stream, static_cast<std::int32_t>(mesh.vertices.size()));
    appendBigEndian(stream, static_cast<std::int32_t>(mesh.triangles.size()));
    for (const auto& triangle : mesh.triangles)
        for (std::uint32_t corner : triangle)
            appendBigEndian(stream, static_cast<std::int32_t>(corner));
    return blobContentHash(stream);
}

// Every drag step hashes the whole evaluated blob: OpenSSL's SHA-256 runs
// several times faster than Qt's portable one on megabyte blobs.
QString blobContentHash(const QByteArray& blob)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!EVP_Digest(blob.constData(), static_cast<std::size_t>(blob.size()), digest, &size, EVP_sha256(), nullptr))
        throw std::runtime_error("The mesh hash could not be computed.");
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(size)).toHex());
}

QString meshContentHash(const PolygonMesh& mesh)
{
    return blobContentHash(encodePolygonMeshData(mesh));
}

QByteArray base64FromJson(const QJsonValue& value)
{
    const QByteArray text = value.toString().toLatin1();
    auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}

} // namespace ruvo
