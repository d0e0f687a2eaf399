/*
 * Checks polygon meshes, converts them to and from a big-endian binary blob, and computes their
 * bounds. Decoding reads the sections in order and ends with the full check; encoding works out
 * each section's offset first, so that ranges can be written independently. Long loops go through
 * one helper that runs them serially or hands them to the caller's part runner. The last plain
 * blob encoded is remembered, which lets its later check skip decoding.
 */
#include "model/records/polygon_mesh.h"

#include "model/records/entity_validation.h"

#include <QtEndian>

#include <gp_Pnt.hxx>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace ruvo {

namespace {

// The array length of 5 is four characters and the terminator. The first character lands in the
// top byte, so "VNM1" becomes 0x564E4D31 and reads in that order in the blob.
constexpr std::uint32_t magic(const char (&text)[5])
{
    return (std::uint32_t(std::uint8_t(text[0])) << 24) | (std::uint32_t(std::uint8_t(text[1])) << 16)
        | (std::uint32_t(std::uint8_t(text[2])) << 8) | std::uint32_t(std::uint8_t(text[3]));
}

constexpr std::uint32_t magicV1 = magic("VNM1");
constexpr std::uint32_t magicV2 = magic("VNM2");
constexpr std::uint32_t magicV3 = magic("VNM3");

// Bits that combine in the flags word: UVs with a rig give 3, UVs with normals give 5.
constexpr std::uint32_t hasUvs = 1;
constexpr std::uint32_t hasRig = 2;
constexpr std::uint32_t hasNormals = 4;

[[noreturn]] void fail(const char* message)
{
    throw std::runtime_error(message);
}

// Big-endian reader over the blob; a read past the end marks the reader
// failed and yields zeros, like a data stream does.
class BlobReader {
public:
    // Keeps only a pointer into the bytes, so the blob must outlive the reader.
    explicit BlobReader(const QByteArray& bytes)
        : data(reinterpret_cast<const unsigned char*>(bytes.constData()))
        , size(static_cast<std::size_t>(bytes.size()))
    {
    }

    std::size_t remaining() const { return size - pos; }
    bool failed() const { return bad; }
    bool atEnd() const { return pos == size; }

    std::uint32_t u32()
    {
        if (!take(4))
            return 0;
        // take has already moved pos past the value, hence the step back by its width.
        return qFromBigEndian<std::uint32_t>(data + pos - 4);
    }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    std::uint16_t u16()
    {
        if (!take(2))
            return 0;
        return qFromBigEndian<std::uint16_t>(data + pos - 2);
    }
    double f64()
    {
        if (!take(8))
            return 0.0;
        // The bits are swapped as an integer and then copied, so every double survives unchanged
        // and the source needs no alignment.
        const std::uint64_t bits = qFromBigEndian<std::uint64_t>(data + pos - 8);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    float f32()
    {
        const std::uint32_t bits = u32();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    Vec3 vec() { const double x = f64(); const double y = f64(); return {x, y, f64()}; }
    bool bytes(std::size_t n, QByteArray& out)
    {
        if (!take(n))
            return false;
        out = QByteArray(reinterpret_cast<const char*>(data + pos - n), static_cast<qsizetype>(n));
        return true;
    }

private:
    bool take(std::size_t n)
    {
        // Comparing with what is left avoids the overflow that pos + n could have. Once a read
        // fails, later ones fail too, even if they would fit, so callers may test failed() after a
        // group of reads.
        if (bad || size - pos < n) {
            bad = true;
            return false;
        }
        pos += n;
        return true;
    }

    const unsigned char* data;
    std::size_t size;
    std::size_t pos = 0;
    bool bad = false;
};

// Writes big-endian values from a place in a buffer sized beforehand.
class BlobWriter {
public:
    // There is no bounds check here: the caller must have sized the buffer for everything that is
    // written.
    explicit BlobWriter(unsigned char* at)
        : p(at)
    {
    }

    void u32(std::uint32_t v) { qToBigEndian(v, p); p += 4; }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void u16(std::uint16_t v) { qToBigEndian(v, p); p += 2; }
    void f64(double v)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        qToBigEndian(bits, p);
        p += 8;
    }
    void f32(float v)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        u32(bits);
    }
    void vec(const Vec3& v) { f64(v.x); f64(v.y); f64(v.z); }
    void bytes(const QByteArray& b)
    {
        std::memcpy(p, b.constData(), static_cast<std::size_t>(b.size()));
        p += b.size();
    }

private:
    unsigned char* p;
};

// Items per part when a check or an encoding is split.
constexpr std::size_t meshPartSize = std::size_t{1} << 14;

void runParts(const PolygonMeshParts& parts, std::size_t size,
              const std::function<void(std::size_t, std::size_t, std::size_t)>& run)
{
    // A supplied runner may call run from several threads. It must cover each range once, number
    // the parts as the loop below does, and return only when all are done, because callers read
    // the results at once.
    if (parts) {
        parts(size, meshPartSize, run);
        return;
    }
    for (std::size_t part = 0, begin = 0; begin < size; ++part, begin += meshPartSize)
        run(part, begin, std::min(size, begin + meshPartSize));
}

std::size_t partCount(std::size_t size)
{
    // Rounds up: 16384 items make one part, 16385 make two, and none make zero.
    return (size + meshPartSize - 1) / meshPartSize;
}

// Whether bad(i) holds for any i in [0, size).
template <class Bad>
bool anyInParts(const PolygonMeshParts& parts, std::size_t size, Bad bad)
{
    // One char per part rather than vector<bool>, whose packed bits could not be written from
    // different threads without a race.
    std::vector<char> found(partCount(size), 0);
    runParts(parts, size, [&](std::size_t part, std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            if (bad(i)) {
                found[part] = 1;
                return;
            }
        }
    });
    return std::find(found.begin(), found.end(), 1) != found.end();
}

// The last blob encoded from a mesh that decodes back to exactly that mesh
// (no float normals, no rig), so its check is the encoder's own. The held
// copy keeps those bytes alive and makes a write through any other copy
// detach, so a blob sharing its storage holds the same bytes.
std::mutex checkedBlobMutex;
// Read and written only under checkedBlobMutex.
QByteArray checkedBlob;

void rememberCheckedBlob(const QByteArray& blob)
{
    const std::lock_guard<std::mutex> lock(checkedBlobMutex);
    checkedBlob = blob;
}

bool isCheckedBlob(const QByteArray& blob)
{
    const std::lock_guard<std::mutex> lock(checkedBlobMutex);
    // Compares addresses, not contents, so the test costs the same for any size. An equal blob in
    // other storage just misses and gets the full check.
    return !blob.isEmpty() && blob.size() == checkedBlob.size() && blob.constData() == checkedBlob.constData();
}

bool finiteWithin(double v, double limit)
{
    return std::isfinite(v) && std::fabs(v) <= limit;
}

bool countsWithinLimits(const PolygonMesh& mesh)
{
    const std::size_t vertexCount = mesh.vertices.size();
    const std::size_t triangleCount = mesh.triangles.size();
    return vertexCount >= 3 && vertexCount <= maxMeshVertices && triangleCount >= 1 && triangleCount <= maxMeshTriangles;
}

} // namespace

namespace {

bool uvWithinLimits(const MeshUv& uv)
{
    return finiteWithin(uv[0], 1000.0) && finiteWithin(uv[1], 1000.0);
}

// Refusals the whole check and the check of moved vertices share.
constexpr const char* countsMessage = "Mesh must have 3–524,288 vertices and 1–1,048,576 triangles.";
constexpr const char* coordinatesMessage = "Mesh coordinates must be finite and within ±10,000,000 mm.";
constexpr const char* areaMessage = "A mesh triangle has zero or negligible area.";

// The largest squared length whose square root is at most 1e-12: a triangle
// is compared by its squared normal with it, the verdict of comparing the
// root with 1e-12 without working out a root for each triangle.
double negligibleNormalSquare()
{
    // Worked out once, on first use. The loops step to neighbouring doubles because least * least
    // is rounded and its root may fall on either side of 1e-12.
    static const double limit = [] {
        constexpr double least = 1e-12;
        double t = least * least;
        while (!(std::sqrt(t) <= least))
            t = std::nextafter(t, 0.0);
        while (std::sqrt(std::nextafter(t, 1.0)) <= least)
            t = std::nextafter(t, 1.0);
        return t;
    }();
    return limit;
}

// Coordinates are bounded above, so the square cannot overflow.
bool negligibleArea(const PolygonMesh& mesh, const std::array<std::uint32_t, 3>& t, double negligible)
{
    const Vec3& a = mesh.vertices[t[0]];
    // The cross product is twice the triangle's area in length: legs of 2 and 3 at a right angle
    // give length 6, so 36 is compared with the limit.
    const Vec3 normal = cross(mesh.vertices[t[1]] - a, mesh.vertices[t[2]] - a);
    // Written as a negated greater-than so that a NaN counts as negligible.
    return !(dot(normal, normal) > negligible);
}

// The checks of validatePolygonMesh in their order; `uvsBad`, when given,
// answers the UV check for corner UVs the mesh does not hold itself.
void validateMesh(const PolygonMesh& mesh, const PolygonMeshParts& parts, const std::function<bool()>& uvsBad)
{
    const std::size_t vertexCount = mesh.vertices.size();
    const std::size_t triangleCount = mesh.triangles.size();
    if (!countsWithinLimits(mesh))
        fail(countsMessage);
    // Must precede the triangle loop, whose area test relies on bounded coordinates to keep its
    // squares finite.
    if (anyInParts(parts, vertexCount, [&](std::size_t i) { return !isModelValue(mesh.vertices[i]); }))
        fail(coordinatesMessage);
    // Each part keeps the fault of its first bad triangle; the first part
    // with one gives the message.
    enum Fault : char { none, indices, area };
    // One slot per part makes the message independent of thread timing: with faults in parts 2 and
    // 5, part 2 decides.
    std::vector<Fault> fault(partCount(triangleCount), none);
    // Atomic because triangles in different parts share vertices and may mark the same one
    // together. Relaxed order is enough, since the marks are read only after all parts have
    // finished.
    std::vector<std::atomic<unsigned char>> used(vertexCount);
    const double negligible = negligibleNormalSquare();
    runParts(parts, triangleCount, [&](std::size_t part, std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const auto& t = mesh.triangles[i];
            // The range tests come first because the area test uses these values as indices into
            // the vertices.
            if (t[0] >= vertexCount || t[1] >= vertexCount || t[2] >= vertexCount || t[0] == t[1] || t[1] == t[2]
                || t[0] == t[2]) {
                fault[part] = indices;
                return;
            }
            if (negligibleArea(mesh, t, negligible)) {
                fault[part] = area;
                return;
            }
            // Reading first leaves the lines other threads mark shared.
            for (const std::uint32_t v : t)
                if (used[v].load(std::memory_order_relaxed) == 0)
                    used[v].store(1, std::memory_order_relaxed);
        }
    });
    const auto first = std::find_if(fault.begin(), fault.end(), [](Fault f) { return f != none; });
    if (first != fault.end())
        fail(*first == indices ? "A mesh triangle has invalid vertex indices." : areaMessage);
    // Meaningful only once no fault was found: a part that stops at a bad triangle leaves later
    // vertices unmarked.
    if (anyInParts(parts, vertexCount, [&](std::size_t i) { return used[i].load(std::memory_order_relaxed) == 0; }))
        fail("Every mesh vertex must belong to a triangle.");
    if (uvsBad) {
        if (uvsBad())
            fail("UV coordinates must be finite and within ±1000.");
    } else if (!mesh.uvs.empty()) {
        // UVs belong to corners, not vertices, so two triangles sharing an edge need six of them.
        if (mesh.uvs.size() != triangleCount * 3)
            fail("UV mapping needs one coordinate per triangle corner.");
        if (anyInParts(parts, mesh.uvs.size(), [&](std::size_t i) {
                return !uvWithinLimits(mesh.uvs[i]);
            }))
            fail("UV coordinates must be finite and within ±1000.");
    }
    if (!mesh.normals.empty()) {
        if (mesh.normals.size() != vertexCount)
            fail("A mesh must have one authored normal per vertex.");
        if (anyInParts(parts, vertexCount, [&](std::size_t i) {
                const Vec3& n = mesh.normals[i];
                // The components are bounded first, which also rejects infinities and NaN; the
                // length must then lie within 0.001 of 1, leaving room for normals stored as
                // floats.
                return !finiteWithin(n.x, 1.001) || !finiteWithin(n.y, 1.001) || !finiteWithin(n.z, 1.001)
                    || !(std::fabs(std::sqrt(dot(n, n)) - 1.0) <= 0.001);
            }))
            fail("Invalid mesh vertex normal.");
    }
    if (mesh.rig)
        validateMeshRig(*mesh.rig, vertexCount);
}

} // namespace

void validatePolygonMesh(const PolygonMesh& mesh, const PolygonMeshParts& parts)
{
    validateMesh(mesh, parts, {});
}

PolygonMesh decodePolygonMeshData(const QByteArray& blob)
{
    BlobReader in(blob);
    // The three header words are read before any test, since a short blob yields zeros and is
    // caught by failed() below.
    const std::uint32_t kind = in.u32();
    const std::uint32_t vertexCount = in.u32();
    const std::uint32_t triangleCount = in.u32();
    if (in.failed() || (kind != magicV1 && kind != magicV2 && kind != magicV3) || vertexCount < 3
        || vertexCount > maxMeshVertices || triangleCount < 1 || triangleCount > maxMeshTriangles)
        fail("Invalid varno polygon mesh data.");
    // Widened to 64 bits so that the size sums below are not done in 32 bits.
    const std::uint64_t V = vertexCount;
    const std::uint64_t T = triangleCount;
    const auto size = static_cast<std::uint64_t>(blob.size());
    // Tested before anything is allocated, so a short blob cannot ask for large arrays. Four
    // vertices and four triangles take 12 + 96 + 48 = 156 bytes exactly in the first format, and
    // at least 160 in the others, which add a flags word.
    if (kind == magicV1 ? size != 12 + 24 * V + 12 * T : size < 16 + 24 * V + 12 * T)
        fail("Invalid varno polygon mesh data.");

    PolygonMesh mesh;
    mesh.vertices.resize(V);
    for (Vec3& v : mesh.vertices)
        v = in.vec();
    mesh.triangles.resize(T);
    // A braced list is evaluated left to right, so the three indices keep their order in the blob.
    for (auto& t : mesh.triangles)
        t = {in.u32(), in.u32(), in.u32()};

    if (kind != magicV1) {
        const std::uint32_t flags = in.u32();
        // The second format needs at least one section and has no normals; the third must have
        // normals, so its valid flags are 4 to 7.
        const bool flagsOk = kind == magicV2 ? flags >= 1 && flags <= 3 : flags >= 1 && flags <= 7 && (flags & hasNormals);
        if (!flagsOk)
            fail("Unsupported mesh data flags.");
        if (flags & hasUvs) {
            // Three corners of two doubles make 48 bytes a triangle. The sections after this one
            // are checked on their own.
            if (in.remaining() < 48 * T)
                fail("Incomplete UV mapping.");
            mesh.uvs.resize(3 * T);
            for (MeshUv& uv : mesh.uvs) {
                uv[0] = in.f64();
                uv[1] = in.f64();
            }
        }
        if (flags & hasRig) {
            const std::uint32_t boneCount = in.u32();
            // A bone takes 78 bytes besides its name: 2 for the name length, 4 for the parent and
            // 72 for three vectors. Each vertex then needs 48 bytes of weights. This lower bound
            // is tested before the arrays are sized.
            if (in.failed() || boneCount < 1 || boneCount > 128 || in.remaining() < 78 * std::uint64_t(boneCount) + 48 * V)
                fail("Invalid mesh rig data.");
            MeshRig rig;
            rig.bones.resize(boneCount);
            for (MeshBone& bone : rig.bones) {
                const std::uint16_t nameLength = in.u16();
                if (nameLength == 0 || nameLength > 512)
                    fail("Invalid bone name.");
                QByteArray name;
                // Long names can use up bytes the lower bound had counted for later data, so the
                // read itself is tested too.
                if (!in.bytes(nameLength, name))
                    fail("Incomplete bone name.");
                bone.name = QString::fromUtf8(name);
                bone.parent = in.i32();
                bone.head = in.vec();
                bone.tail = in.vec();
                bone.rotation = in.vec();
            }
            rig.weights.resize(V);
            for (MeshWeights& set : rig.weights) {
                for (MeshInfluence& influence : set) {
                    influence.bone = in.i32();
                    influence.weight = in.f64();
                }
            }
            mesh.rig = std::move(rig);
        }
        if (flags & hasNormals) {
            // Normals are the last section, so what remains must match exactly: three floats, 12
            // bytes, a vertex.
            if (in.failed() || in.remaining() != 12 * V)
                fail("Incomplete mesh vertex normals.");
            mesh.normals.resize(V);
            for (Vec3& n : mesh.normals) {
                const float x = in.f32();
                const float y = in.f32();
                n = {x, y, static_cast<double>(in.f32())};
            }
        }
        // Catches reads that ran out inside the rig as well as bytes left over after the last
        // section.
        if (in.failed() || !in.atEnd())
            fail("Incomplete or extra mesh data.");
    }
    // The layout is sound by now, but indices, areas, coordinates and rig values have not been
    // looked at yet.
    validatePolygonMesh(mesh);
    return mesh;
}

void validatePolygonMeshData(const QByteArray& blob)
{
    // Decoding is done only for its exceptions; the mesh is dropped.
    if (!isCheckedBlob(blob))
        (void)decodePolygonMeshData(blob);
}

namespace {

// What moving the vertices in `moved` of a valid mesh can break: their
// coordinates, then the area of the triangles at them, in the whole check's
// order. The counts, the indices and the UVs stay as they were.
void validateMoved(const PolygonMesh& mesh, std::span<const std::uint32_t> moved, const PolygonMeshParts& parts)
{
    // Rigs and normals have no shortcut here, so such meshes get the whole check.
    if (mesh.rig || !mesh.normals.empty()) {
        validateMesh(mesh, parts, {});
        return;
    }
    const std::size_t vertexCount = mesh.vertices.size();
    if (!countsWithinLimits(mesh))
        fail(countsMessage);
    std::vector<char> marked(vertexCount, 0);
    bool outside = false;
    for (const std::uint32_t v : moved) {
        // An index out of range is a caller's mistake and has its own exception type. It also wins
        // over a bad coordinate, which is only noted until the loop ends.
        if (v >= vertexCount)
            throw std::invalid_argument("A moved vertex is not in the mesh.");
        marked[v] = 1;
        outside = outside || !isModelValue(mesh.vertices[v]);
    }
    if (outside)
        fail(coordinatesMessage);
    if (moved.empty())
        return;
    const double negligible = negligibleNormalSquare();
    if (anyInParts(parts, mesh.triangles.size(), [&](std::size_t i) {
            const auto& t = mesh.triangles[i];
            // A triangle with no moved corner kept its shape, so the marks are tested first and
            // the cross product is skipped for it.
            return (marked[t[0]] | marked[t[1]] | marked[t[2]]) && negligibleArea(mesh, t, negligible);
        }))
        fail(areaMessage);
}

// The encoder of the entry points: the corner UVs come from the mesh or,
// with `cornerUvs`, from the function, checked as they are written; with
// `moved`, only what those vertices' moves reach is checked.
QByteArray encodeMesh(const PolygonMesh& mesh, const PolygonMeshCornerUvs* cornerUvs, const PolygonMeshParts& parts,
                      const std::function<void(const QByteArray&)>& written,
                      const std::span<const std::uint32_t>* moved = nullptr, QByteArray memory = {})
{
    // Without a rig the bytes are copies of the mesh's values, sized by its
    // counts: with a watcher they are written first and checked while it
    // reads them. Given UVs are checked only once written.
    const bool watched = (written || cornerUvs) && !mesh.rig && countsWithinLimits(mesh);
    // A watched mesh is not checked yet at this point. Counts outside the limits turn watching
    // off, so such a mesh is refused here, before a buffer is sized from them.
    if (moved)
        validateMoved(mesh, *moved, parts);
    else if (!watched && !cornerUvs)
        validatePolygonMesh(mesh, parts);
    else if (!watched)
        validateMesh(mesh, parts, [] { return false; });
    const std::size_t uvCount = cornerUvs ? 3 * mesh.triangles.size() : mesh.uvs.size();
    std::uint32_t flags = 0;
    if (uvCount)
        flags |= hasUvs;
    if (mesh.rig)
        flags |= hasRig;
    if (!mesh.normals.empty())
        flags |= hasNormals;
    // The oldest format that can hold the sections is chosen, so a mesh with only vertices and
    // triangles has no flags word.
    const std::uint32_t kind = (flags & hasNormals) ? magicV3 : flags ? magicV2 : magicV1;

    const std::size_t V = mesh.vertices.size();
    const std::size_t T = mesh.triangles.size();
    std::vector<QByteArray> boneNames;
    std::size_t rigSize = 0;
    if (mesh.rig) {
        rigSize = 4 + 48 * V;
        for (const MeshBone& bone : mesh.rig->bones) {
            // The UTF-8 bytes are kept because the size is added up here and the same bytes are
            // written later; the length in characters could differ.
            boneNames.push_back(bone.name.toUtf8());
            rigSize += 2 + static_cast<std::size_t>(boneNames.back().size()) + 4 + 72;
        }
    }
    // The sections sit at offsets their counts give, so parts of each are
    // written side by side.
    const std::size_t triangleAt = 12 + 24 * V;
    // With four vertices, four triangles and UVs, triangles start at 108, flags at 156 and UVs at
    // 160; 12 corners of 16 bytes bring the blob to 352.
    const std::size_t flagsAt = triangleAt + 12 * T;
    const std::size_t uvAt = flagsAt + (flags ? 4 : 0);
    const std::size_t rigAt = uvAt + 16 * uvCount;
    const std::size_t normalAt = rigAt + rigSize;
    const auto blobSize = static_cast<qsizetype>(normalAt + 12 * mesh.normals.size());
    // The caller's buffer is reused only if the size fits and nobody else shares it, so no other
    // holder sees its bytes change. Otherwise a new one is made, left unfilled because the writers
    // below cover every byte.
    QByteArray blob = memory.size() == blobSize && memory.isDetached() ? std::move(memory)
                                                                       : QByteArray(blobSize, Qt::Uninitialized);
    // Taken once before the parts run, so they share a raw pointer and do not call the possibly
    // detaching data() themselves.
    auto* const base = reinterpret_cast<unsigned char*>(blob.data());
    BlobWriter header(base);
    header.u32(kind);
    header.u32(static_cast<std::uint32_t>(V));
    header.u32(static_cast<std::uint32_t>(T));
    runParts(parts, V, [&](std::size_t, std::size_t begin, std::size_t end) {
        // Each part starts its own writer at the offset of its first item, so no two parts touch
        // the same bytes.
        BlobWriter out(base + 12 + 24 * begin);
        for (std::size_t i = begin; i < end; ++i)
            out.vec(mesh.vertices[i]);
    });
    runParts(parts, T, [&](std::size_t, std::size_t begin, std::size_t end) {
        BlobWriter out(base + triangleAt + 12 * begin);
        for (std::size_t i = begin; i < end; ++i) {
            out.u32(mesh.triangles[i][0]);
            out.u32(mesh.triangles[i][1]);
            out.u32(mesh.triangles[i][2]);
        }
    });
    if (flags)
        BlobWriter(base + flagsAt).u32(flags);
    // Sized only for UVs from the function; the slots are read after the bytes are written.
    std::vector<char> badUvs(cornerUvs ? partCount(uvCount) : 0, 0);
    runParts(parts, uvCount, [&](std::size_t part, std::size_t begin, std::size_t end) {
        BlobWriter out(base + uvAt + 16 * begin);
        if (!cornerUvs) {
            for (std::size_t i = begin; i < end; ++i) {
                out.f64(mesh.uvs[i][0]);
                out.f64(mesh.uvs[i][1]);
            }
            return;
        }
        // The flag is kept here and stored once: flags of parts share cache lines.
        bool bad = false;
        // The function fills a small local buffer in turns, 16 calls for a full part of 16384
        // corners, so the UVs are not all held in memory a second time.
        std::array<MeshUv, 1024> some;
        for (std::size_t from = begin; from < end; from += some.size()) {
            const std::size_t to = std::min(end, from + some.size());
            (*cornerUvs)(from, to, some.data());
            for (std::size_t i = 0; i < to - from; ++i) {
                bad |= !uvWithinLimits(some[i]);
                out.f64(some[i][0]);
                out.f64(some[i][1]);
            }
        }
        badUvs[part] = bad ? 1 : 0;
    });
    if (mesh.rig) {
        BlobWriter out(base + rigAt);
        out.u32(static_cast<std::uint32_t>(mesh.rig->bones.size()));
        for (std::size_t i = 0; i < mesh.rig->bones.size(); ++i) {
            const MeshBone& bone = mesh.rig->bones[i];
            // The length counts UTF-8 bytes, as the decoder expects, and comes before them because
            // names vary in size.
            out.u16(static_cast<std::uint16_t>(boneNames[i].size()));
            out.bytes(boneNames[i]);
            out.i32(bone.parent);
            out.vec(bone.head);
            out.vec(bone.tail);
            out.vec(bone.rotation);
        }
        for (const MeshWeights& set : mesh.rig->weights) {
            for (const MeshInfluence& influence : set) {
                out.i32(influence.bone);
                out.f64(influence.weight);
            }
        }
    }
    runParts(parts, mesh.normals.size(), [&](std::size_t, std::size_t begin, std::size_t end) {
        BlobWriter out(base + normalAt + 12 * begin);
        for (std::size_t i = begin; i < end; ++i) {
            // Normals are narrowed to float, so decoding may not return the same doubles. This is
            // why a mesh with normals is not remembered below.
            out.f32(static_cast<float>(mesh.normals[i].x));
            out.f32(static_cast<float>(mesh.normals[i].y));
            out.f32(static_cast<float>(mesh.normals[i].z));
        }
    });
    if (watched) {
        // The watcher gets the bytes before the verdict: an exception from the check below means
        // it must discard what it has read.
        if (written)
            written(blob);
        if (cornerUvs)
            validateMesh(mesh, parts, [&] { return std::find(badUvs.begin(), badUvs.end(), 1) != badUvs.end(); });
        else
            validatePolygonMesh(mesh, parts);
    } else if (cornerUvs && std::find(badUvs.begin(), badUvs.end(), 1) != badUvs.end()) {
        fail("UV coordinates must be finite and within ±1000.");
    }
    // Reached only after the check has passed, so a refused mesh does not replace the remembered
    // blob.
    if (mesh.normals.empty() && !mesh.rig)
        rememberCheckedBlob(blob);
    return blob;
}

} // namespace

QByteArray encodePolygonMeshData(const PolygonMesh& mesh, const PolygonMeshParts& parts,
                                 const std::function<void(const QByteArray&)>& written)
{
    return encodeMesh(mesh, nullptr, parts, written);
}

QByteArray encodeMovedPolygonMeshData(const PolygonMesh& mesh, std::span<const std::uint32_t> moved,
                                      const PolygonMeshParts& parts, QByteArray memory)
{
    // The mesh must have been valid before the listed vertices moved: a moved vertex missing from
    // the list goes unchecked when there is no rig and no normals.
    return encodeMesh(mesh, nullptr, parts, {}, &moved, std::move(memory));
}

QByteArray encodePolygonMeshData(const PolygonMesh& mesh, const PolygonMeshCornerUvs& cornerUvs,
                                 const PolygonMeshParts& parts)
{
    // The function would compete with UVs the mesh already holds, and a rig cannot take the path
    // that checks the UVs after writing.
    if (!mesh.uvs.empty() || mesh.rig)
        throw std::invalid_argument("Corner UVs are given only for an unrigged mesh without UVs.");
    return encodeMesh(mesh, &cornerUvs, parts, {});
}

// Each part's box starts at its own first point; boxes of finite points
// join into the box of them all, whatever the parts.
Bounds transformedBounds(const std::vector<Vec3>& points, const gp_Trsf& transform, const PolygonMeshParts& parts)
{
    auto mapped = [&transform](const Vec3& v) {
        gp_Pnt p(v.x, v.y, v.z);
        p.Transform(transform);
        return Vec3{p.X(), p.Y(), p.Z()};
    };
    const auto widen = [](Bounds& box, const Vec3& p) {
        box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z)};
        box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z)};
    };
    // A box needs a first point to start from, so an empty list is refused rather than given a
    // made-up box.
    if (points.empty())
        throw std::invalid_argument("transformedBounds needs at least one point");
    if (!parts) {
        const Vec3 first = mapped(points.front());
        Bounds box{first, first};
        for (const Vec3& v : points)
            widen(box, mapped(v));
        return box;
    }
    std::vector<Bounds> boxes(partCount(points.size()));
    runParts(parts, points.size(), [&](std::size_t part, std::size_t begin, std::size_t end) {
        // Points are transformed before they are measured; a box transformed afterwards could be
        // larger than needed under rotation.
        const Vec3 first = mapped(points[begin]);
        Bounds box{first, first};
        for (std::size_t i = begin; i < end; ++i)
            widen(box, mapped(points[i]));
        boxes[part] = box;
    });
    Bounds box = boxes.front();
    for (const Bounds& b : boxes) {
        // Widening by both corners of a part's box takes in that whole box.
        widen(box, b.min);
        widen(box, b.max);
    }
    return box;
}

Bounds polygonMeshBounds(const PolygonMesh& mesh, const gp_Trsf& transform, const PolygonMeshParts& parts)
{
    // A posed rig moves the vertices, so the stored ones would give the bounds of the rest shape.
    if (mesh.rig && mesh.rig->isPosed())
        return transformedBounds(mesh.rig->posedVertices(mesh), transform, parts);
    return transformedBounds(mesh.vertices, transform, parts);
}

} // namespace ruvo
