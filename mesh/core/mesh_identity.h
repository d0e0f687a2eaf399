#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <cstdint>

namespace ruvo {

struct PolygonMesh;

// SHA-256 (lower-case hex) of the counts and triangle indices only: saved
// entries made for one triangle list stay valid while positions move.
QString meshTopologyId(const PolygonMesh& mesh);

// meshTopologyId of the mesh a valid blob holds, hashed from the blob's own
// big-endian counts and corners instead of decoding it.
QString blobTopologyId(const QByteArray& blob);

// SHA-256 (lower-case hex) of the encoded mesh blob; passes on the encoder's
// refusal of an invalid mesh.
QString meshContentHash(const PolygonMesh& mesh);
QString blobContentHash(const QByteArray& blob);

// Whether the blob is byte for byte what encoding this mesh gives, read
// without decoding or checking it: a blob encoded before the mesh changed
// does not pass. Meshes with normals or a rig never pass.
bool blobHoldsMesh(const QByteArray& blob, const PolygonMesh& mesh);

// The bytes as a JSON string of standard base64, made without a UTF-16
// copy of megabyte blobs.
QJsonValue base64Json(const QByteArray& bytes);

// Strict standard base64 of a JSON string: anything else decodes to nothing.
QByteArray base64FromJson(const QJsonValue& value);

// Undirected edge: lower vertex index in the high 32 bits.
inline std::uint64_t edgeKey(std::uint32_t a, std::uint32_t b)
{
    const std::uint32_t lo = a < b ? a : b;
    const std::uint32_t hi = a < b ? b : a;
    return (static_cast<std::uint64_t>(lo) << 32) | hi;
}

// Signed 32-bit integers, most significant byte first.
void storeBigEndian(char* at, std::int32_t value);
void appendBigEndian(QByteArray& bytes, std::int32_t value);
std::int32_t readBigEndian(const QByteArray& bytes, qsizetype offset);

} // namespace ruvo
