/*
 * Derives SHA-256 ids for meshes and their encoded blobs, checks a blob against a mesh, and moves
 * blobs in and out of JSON as base64. The topology id covers counts and corner indices, while the
 * content hash covers the whole encoding, positions included. A topology id can come from a
 * PolygonMesh or straight from its blob, and both routes must feed the digest the same bytes or
 * equal meshes would get different ids. Comparison and base64 encoding are split with
 * forEachMeshPart; the digests run in sequence, as SHA-256 chains its blocks.
 */
#include "mesh/core/mesh_identity.h"

#include "mesh/core/mesh_parts.h"
#include "model/records/polygon_mesh.h"

#include <QtEndian>

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace ruvo {

namespace {

QString hexDigest(const unsigned char* digest, unsigned int size)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(size)).toHex());
}

// Also the exit for a blob too short for its own counts, so callers see one exception type for
// both cases.
[[noreturn]] void hashFailed()
{
    throw std::runtime_error("The mesh hash could not be computed.");
}

} // namespace

// Converts to unsigned first, so a negative value is written as its two's complement bits: -2 is
// stored as ff ff ff fe. The caller provides four writable bytes.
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
    // Each byte passes through uint8_t because plain char may be signed: 0x80 would otherwise
    // sign-extend and set the higher bits of u.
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
    // Room for 4096 triangles of 12 bytes. The 8 count bytes share the first chunk, which is
    // flushed after 4095 triangles at 49148 of 49152 bytes. Where chunks end does not affect the
    // digest.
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
    // Sends the last, partly filled chunk; for a mesh without triangles that is just the 8 count
    // bytes.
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
    // With 4 vertices and 2 triangles the corners start at 12 + 96 = 108 and take 24 bytes, so the
    // blob needs at least 132. Bytes after the corners, such as uvs, are accepted but stay out of
    // the id.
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

// The sections sit at offsets their counts give, so parts of each are
// compared side by side.
bool blobHoldsMesh(const QByteArray& blob, const PolygonMesh& mesh)
{
    // The layout compared below has no section for normals or a rig.
    if (mesh.rig || !mesh.normals.empty())
        return false;
    const std::size_t V = mesh.vertices.size();
    const std::size_t T = mesh.triangles.size();
    const bool uvs = !mesh.uvs.empty();
    // Three vertices, one triangle and three uvs give 12 + 72 + 12 + 4 + 48 = 148 bytes. The exact
    // match has to come before the reads below, since it keeps their offsets inside the blob.
    const std::size_t size = 12 + 24 * V + 12 * T + (uvs ? 4 + 16 * mesh.uvs.size() : 0);
    if (static_cast<std::size_t>(blob.size()) != size || V > 0x7fffffff || T > 0x7fffffff)
        return false;
    const auto* const bytes = reinterpret_cast<const unsigned char*>(blob.constData());
    const auto word = [](const unsigned char* at) { return qFromBigEndian<std::uint32_t>(at); };
    // Compares bit patterns, not numbers: 0.0 and -0.0 differ, and a NaN matches when its bits
    // agree.
    const auto same = [](const unsigned char* at, double value) {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return qFromBigEndian<std::uint64_t>(at) == bits;
    };
    if (std::memcmp(bytes, uvs ? "VNM2" : "VNM1", 4) != 0 || word(bytes + 4) != V || word(bytes + 8) != T)
        return false;
    const std::size_t triangleAt = 12 + 24 * V;
    const std::size_t uvAt = triangleAt + 12 * T + 4;
    if (uvs && word(uvAt - 4 + bytes) != 1)
        return false;
    constexpr std::size_t partSize = 1 << 16;
    // Serves only as a stop signal between parts. Relaxed order is enough, as no other data is
    // published through it and forEachMeshPart returns after its parts have ended.
    std::atomic<bool> differs{false};
    const auto compare = [&](std::size_t count, auto itemDiffers) {
        forEachMeshPart(count, partSize, [&](std::size_t, std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end && !differs.load(std::memory_order_relaxed); ++i)
                if (itemDiffers(i))
                    differs.store(true, std::memory_order_relaxed);
        });
    };
    compare(V, [&](std::size_t i) {
        const unsigned char* at = bytes + 12 + 24 * i;
        const Vec3& v = mesh.vertices[i];
        return !same(at, v.x) || !same(at + 8, v.y) || !same(at + 16, v.z);
    });
    compare(T, [&](std::size_t i) {
        const unsigned char* at = bytes + triangleAt + 12 * i;
        const auto& t = mesh.triangles[i];
        return word(at) != t[0] || word(at + 4) != t[1] || word(at + 8) != t[2];
    });
    compare(mesh.uvs.size(), [&](std::size_t i) {
        const unsigned char* at = bytes + uvAt + 16 * i;
        return !same(at, mesh.uvs[i][0]) || !same(at + 8, mesh.uvs[i][1]);
    });
    return !differs.load();
}

// Every 3 bytes make 4 characters, so parts of whole groups are encoded
// side by side; each goes through a buffer of its own, as the encoder
// writes a closing NUL after its part.
QJsonValue base64Json(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return QJsonValue(QString());
    constexpr std::size_t groupsPerPart = 1 << 14;
    // Rounds up so that a last group of one or two bytes counts: 5 bytes make 2 groups and 8
    // characters, the last one padding.
    const std::size_t groups = (static_cast<std::size_t>(bytes.size()) + 2) / 3;
    QByteArray text(static_cast<qsizetype>(4 * groups), Qt::Uninitialized);
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.constData());
    forEachMeshPart(groups, groupsPerPart, [&](std::size_t, std::size_t begin, std::size_t end) {
        std::array<unsigned char, 4 * groupsPerPart + 1> out;
        const std::size_t from = 3 * begin;
        // Only the last part can be cut short here. The others pass a multiple of 3 bytes, so
        // padding appears nowhere but at the end of the text.
        const std::size_t to = std::min(3 * end, static_cast<std::size_t>(bytes.size()));
        EVP_EncodeBlock(out.data(), in + from, static_cast<int>(to - from));
        std::memcpy(text.data() + 4 * begin, out.data(), 4 * (end - begin));
    });
    return QJsonValue(QLatin1String(text));
}

QByteArray base64FromJson(const QJsonValue& value)
{
    // A value that is not a string reads as empty text, so callers get the same empty result for a
    // wrong type, an empty string and a failed decode.
    const QByteArray text = value.toString().toLatin1();
    auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}

} // namespace ruvo
