#include "mesh/core/mesh_identity.h"

#include "model/records/polygon_mesh.h"

#include <QtEndian>

#include <openssl/evp.h>

#include <array>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace ruvo {

namespace {

QString hexDigest(const unsigned char* digest, unsigned int size)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(size)).toHex());
}

[[noreturn]] void hashFailed()
{
    throw std::runtime_error("The mesh hash could not be computed.");
}

} // namespace

void storeBigEndian(char* at, std::int32_t value)
{
    const auto u = static_cast<std::uint32_t>(value);
    at[0] = static_cast<char>((u >> 24) & 0xff);
    at[1] = static_cast<char>((u >> 16) & 0xff);
    at[2] = static_cast<char>((u >> 8) & 0xff);
    at[3] = static_cast<char>(u & 0xff);
}

void appendBigEndian(QByteArray& bytes, std::int32_t value)
{
    char word[4];
    storeBigEndian(word, value);
    bytes.append(word, 4);
}

std::int32_t readBigEndian(const QByteArray& bytes, qsizetype offset)
{
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u = (u << 8) | static_cast<std::uint8_t>(bytes[offset + i]);
    return static_cast<std::int32_t>(u);
}

// The digest of the big-endian stream of counts and corners, fed a chunk at
// a time instead of building the stream first.
QString meshTopologyId(const PolygonMesh& mesh)
{
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || !EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr))
        hashFailed();
    std::array<char, 3 * 4 * 4096> chunk;
    std::size_t used = 0;
    const auto flush = [&] {
        if (used && !EVP_DigestUpdate(context.get(), chunk.data(), used))
            hashFailed();
        used = 0;
    };
    storeBigEndian(chunk.data(), static_cast<std::int32_t>(mesh.vertices.size()));
    storeBigEndian(chunk.data() + 4, static_cast<std::int32_t>(mesh.triangles.size()));
    used = 8;
    for (const auto& triangle : mesh.triangles) {
        if (used + 12 > chunk.size())
            flush();
        for (std::uint32_t corner : triangle) {
            storeBigEndian(chunk.data() + used, static_cast<std::int32_t>(corner));
            used += 4;
        }
    }
    flush();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!EVP_DigestFinal_ex(context.get(), digest, &size))
        hashFailed();
    return hexDigest(digest, size);
}

// The blob holds the counts at 4 and the corners after the 24-byte vertices,
// both in the order and byte order the id hashes.
QString blobTopologyId(const QByteArray& blob)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(blob.constData());
    const std::size_t size = static_cast<std::size_t>(blob.size());
    if (size < 12)
        hashFailed();
    const std::size_t vertices = qFromBigEndian<std::uint32_t>(bytes + 4);
    const std::size_t corners = 12 + 24 * vertices;
    const std::size_t cornerBytes = 12 * std::size_t{qFromBigEndian<std::uint32_t>(bytes + 8)};
    if (corners + cornerBytes > size)
        hashFailed();
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestSize = 0;
    if (!context || !EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr)
        || !EVP_DigestUpdate(context.get(), bytes + 4, 8)
        || !EVP_DigestUpdate(context.get(), bytes + corners, cornerBytes)
        || !EVP_DigestFinal_ex(context.get(), digest, &digestSize))
        hashFailed();
    return hexDigest(digest, digestSize);
}

// Every drag step hashes the whole evaluated blob: OpenSSL's SHA-256 runs
// several times faster than Qt's portable one on megabyte blobs.
QString blobContentHash(const QByteArray& blob)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!EVP_Digest(blob.constData(), static_cast<std::size_t>(blob.size()), digest, &size, EVP_sha256(), nullptr))
        hashFailed();
    return hexDigest(digest, size);
}

QString meshContentHash(const PolygonMesh& mesh)
{
    return blobContentHash(encodePolygonMeshData(mesh));
}

bool blobHoldsMesh(const QByteArray& blob, const PolygonMesh& mesh)
{
    if (mesh.rig || !mesh.normals.empty())
        return false;
    const std::size_t V = mesh.vertices.size();
    const std::size_t T = mesh.triangles.size();
    const bool uvs = !mesh.uvs.empty();
    const std::size_t size = 12 + 24 * V + 12 * T + (uvs ? 4 + 16 * mesh.uvs.size() : 0);
    if (static_cast<std::size_t>(blob.size()) != size || V > 0x7fffffff || T > 0x7fffffff)
        return false;
    const auto* at = reinterpret_cast<const unsigned char*>(blob.constData());
    const auto word = [&at] {
        const std::uint32_t value = qFromBigEndian<std::uint32_t>(at);
        at += 4;
        return value;
    };
    const auto number = [&at](double value) {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        const bool same = qFromBigEndian<std::uint64_t>(at) == bits;
        at += 8;
        return same;
    };
    if (std::memcmp(at, uvs ? "VNM2" : "VNM1", 4) != 0)
        return false;
    at += 4;
    if (word() != V || word() != T)
        return false;
    for (const Vec3& v : mesh.vertices)
        if (!number(v.x) || !number(v.y) || !number(v.z))
            return false;
    for (const auto& t : mesh.triangles)
        if (word() != t[0] || word() != t[1] || word() != t[2])
            return false;
    if (uvs && word() != 1)
        return false;
    for (const MeshUv& uv : mesh.uvs)
        if (!number(uv[0]) || !number(uv[1]))
            return false;
    return true;
}

QJsonValue base64Json(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return QJsonValue(QString());
    QByteArray text(4 * ((bytes.size() + 2) / 3), Qt::Uninitialized);
    // Writes the closing NUL into the array's own terminator slot.
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), reinterpret_cast<const unsigned char*>(bytes.constData()),
                    static_cast<int>(bytes.size()));
    return QJsonValue(QLatin1String(text));
}

QByteArray base64FromJson(const QJsonValue& value)
{
    const QByteArray text = value.toString().toLatin1();
    auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}

} // namespace ruvo
