/*
 * Exercises the binary mesh format, the mesh and rig validators, posing and matrix transforms.
 * Many tests start from a valid tetrahedron, grid or rig, change one or two things and compare the
 * exact error text caught by errorOf, where an empty string stands for success. Encoder, decoder
 * and validator are held to each other: a mesh that validation refuses must fail to encode with
 * the same message, and bytes that decode must yield a mesh that validates. The offsets used to
 * patch bytes rest on the tetrahedron's 156-byte body, so a change of layout or fixture breaks
 * many cases at once.
 */
#include "records_fixtures.h"
#include "records_support.h"

#include "model/records/mesh_rig.h"
#include "model/records/polygon_mesh.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QtEndian>

#include <cmath>
#include <functional>

using namespace ruvo;
using records_test::errorOf;
using records_test::tetrahedron;

namespace {

// One bone from the origin up to z = 50, holding every vertex with full weight. The count passed
// in must equal the vertex count of the mesh the rig is used with, because validation wants one
// weight set per vertex. With the head at the origin, a z rotation turns vertices about the z
// axis, which keeps expected positions easy to work out.
MeshRig singleBoneRig(std::size_t vertices, Vec3 rotation = {})
{
    MeshRig rig;
    rig.bones.push_back(MeshBone{"root", -1, {0, 0, 0}, {0, 0, 50}, rotation});
    rig.weights.assign(vertices, MeshWeights{MeshInfluence{0, 1.0}, {}, {}, {}});
    return rig;
}

// Fills all three optional sections, UVs, rig and normals, so that its encoding carries flags 7
// and the round trip and bit flip tests reach each section.
PolygonMesh fullMesh()
{
    PolygonMesh m = tetrahedron();
    // Gives the 12 corners u values from 0 to 2.75 and v = -0.5. They lie outside 0 to 1 on
    // purpose of the range rule, which only asks for ±1000, and they are exact in binary, so
    // equality holds after decoding.
    for (std::size_t i = 0; i < m.triangles.size() * 3; ++i)
        m.uvs.push_back({0.25 * static_cast<double>(i), -0.5});
    for (const Vec3& v : m.vertices) {
        // Each normal points away from (25, 25, 25) and is divided by its length, since validation
        // refuses normals that are clearly not of unit length.
        const Vec3 d = v - Vec3{25, 25, 25};
        m.normals.push_back(d / length(d));
    }
    MeshRig rig = singleBoneRig(4, {0, 0, 30});
    // The non-ASCII name has more UTF-8 bytes than characters, so a decoder that mixed up the two
    // lengths would misread what follows it. The child starts where its parent ends.
    rig.bones.push_back(MeshBone{"骨 child", 0, {0, 0, 50}, {0, 0, 100}, {10, 0, 0}});
    // A set split over two bones, with 0.25 and 0.75 adding up to exactly one in binary.
    rig.weights[3] = MeshWeights{MeshInfluence{0, 0.25}, MeshInfluence{1, 0.75}, {}, {}};
    m.rig = rig;
    return m;
}

// Reads without a bounds check: the caller must keep at + 4 within the array.
std::uint32_t be32(const QByteArray& b, int at)
{
    return qFromBigEndian<std::uint32_t>(b.constData() + at);
}

// The non-const data() detaches an array whose memory is shared, so patching one copy leaves the
// others as they were. Like be32 it checks no bounds.
void setBe32(QByteArray& b, int at, std::uint32_t v)
{
    qToBigEndian(v, b.data() + at);
}

// The closed list of texts that decoding may fail with. The truncation and bit flip test looks
// each error up here, so a new or reworded decoder message has to be added or that test fails.
const QSet<QString>& decoderMessages()
{
    static const QSet<QString> messages = {"Invalid varno polygon mesh data.", "Unsupported mesh data flags.",
        "Incomplete UV mapping.", "Invalid mesh rig data.", "Invalid bone name.", "Incomplete bone name.",
        "Incomplete mesh vertex normals.", "Incomplete or extra mesh data.",
        "Mesh must have 3–524,288 vertices and 1–1,048,576 triangles.",
        "Mesh coordinates must be finite and within ±10,000,000 mm.", "A mesh triangle has invalid vertex indices.",
        "A mesh triangle has zero or negligible area.", "Every mesh vertex must belong to a triangle.",
        "UV mapping needs one coordinate per triangle corner.", "UV coordinates must be finite and within ±1000.",
        "A mesh must have one authored normal per vertex.", "Invalid mesh vertex normal.",
        "A mesh rig needs 1–128 bones and one weight set per vertex.",
        "A bone has an invalid name, parent, joint position or rotation.", "A skin weight has an invalid bone or value.",
        "A skin weight repeats the same bone.", "Skin weights must sum to one."};
    return messages;
}

} // namespace

TEST(RecordsMesh, MagicFollowsContent)
{
    const PolygonMesh plain = tetrahedron();
    const QByteArray v1 = encodePolygonMeshData(plain);
    // 12 bytes of magic and two counts, 4 vertices of three doubles (96 bytes) and 4 triangles of
    // three 32-bit indices (48 bytes) make 156.
    EXPECT_EQ(v1.size(), 156);
    EXPECT_EQ(v1.left(4), "VNM1");
    EXPECT_TRUE(decodePolygonMeshData(v1) == plain);

    PolygonMesh withUvs = plain;
    withUvs.uvs.assign(12, MeshUv{0.5, 0.25});
    const QByteArray v2 = encodePolygonMeshData(withUvs);
    EXPECT_EQ(v2.left(4), "VNM2");
    // VNM2 and VNM3 put a 32-bit flags word right after the body, at 156. Bit 1 marks UVs, 2 a rig
    // and 4 normals.
    EXPECT_EQ(be32(v2, 156), 1u);
    EXPECT_TRUE(decodePolygonMeshData(v2) == withUvs);

    PolygonMesh withNormals = plain;
    withNormals.normals.assign(4, Vec3{0.6, 0.0, 0.8});
    const QByteArray v3 = encodePolygonMeshData(withNormals);
    EXPECT_EQ(v3.left(4), "VNM3");
    EXPECT_EQ(be32(v3, 156), 4u);
    const PolygonMesh n = decodePolygonMeshData(v3);
    // 0.6 has no exact float, so the decoded value is the double nearest to 0.6f rather than 0.6.
    // A mesh with normals therefore need not equal its own decoded copy.
    EXPECT_EQ(n.normals[0].x, static_cast<double>(0.6f)) << "normals are stored in single precision";
    // All three sections together give 1 + 2 + 4 = 7.
    EXPECT_EQ(be32(encodePolygonMeshData(fullMesh()), 156), 7u);

    PolygonMesh withBoth = withNormals;
    withBoth.uvs = withUvs.uvs;
    // UVs and normals without a rig give 1 + 4 = 5, which shows that the bits are independent of
    // each other.
    EXPECT_EQ(be32(encodePolygonMeshData(withBoth), 156), 5u);
}

TEST(RecordsMesh, FullMeshRoundTrips)
{
    const PolygonMesh m = fullMesh();
    const PolygonMesh back = decodePolygonMeshData(encodePolygonMeshData(m));
    // Compared field by field, because normals lose precision on the way and a comparison of the
    // whole mesh could fail. Everything else must come back exactly.
    EXPECT_EQ(back.vertices, m.vertices);
    EXPECT_EQ(back.triangles, m.triangles);
    EXPECT_EQ(back.uvs, m.uvs);
    ASSERT_TRUE(back.rig);
    EXPECT_TRUE(*back.rig == *m.rig);
    // Asserted rather than expected, since the loop below indexes four normals.
    ASSERT_EQ(back.normals.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(length(back.normals[i] - m.normals[i]), 0.0, 1e-7);
}

TEST(RecordsMesh, MalformedBlobsAreRefusedWithExactMessages)
{
    const QByteArray v1 = encodePolygonMeshData(tetrahedron());
    PolygonMesh uv = tetrahedron();
    uv.uvs.assign(12, MeshUv{0, 0});
    const QByteArray v2 = encodePolygonMeshData(uv);
    PolygonMesh normals = tetrahedron();
    normals.normals.assign(4, Vec3{0, 0, 1});
    const QByteArray v3 = encodePolygonMeshData(normals);
    PolygonMesh rigged = tetrahedron();
    rigged.rig = singleBoneRig(4);
    const QByteArray rig = encodePolygonMeshData(rigged); // VNM2, flags 2, bone at 160
    // 164: the body, the flags word and the bone count come first. From here a bone is a 16-bit
    // name length, the name ("root", 4 bytes), a 32-bit parent and 72 bytes for head, tail and
    // rotation.
    const int boneAt = 156 + 4 + 4;

    struct Case {
        const char* what;
        QByteArray blob;
        const char* message;
    };
    // Takes the blob by value, so each row patches its own copy and v1, v2, v3 and rig stay intact
    // for the rows after it.
    auto edit = [](QByteArray b, const std::function<void(QByteArray&)>& f) { f(b); return b; };
    // Offsets 4 and 8 hold the counts, 12 the first coordinate and 108 the first triangle index.
    // "huge counts" stays within both limits but would need over 25 million bytes, so it must fail
    // on size. Flags 4 are refused under VNM2 and flags 3 under VNM3, because normals and VNM3 go
    // together. "bone name past end" claims 400 bytes where 270 follow. The first weight's bone
    // index sits at 164 + 2 + 4 + 4 + 72 = 246, and index 1 is out of range with one bone.
    const std::vector<Case> cases = {
        {"empty", QByteArray(), "Invalid varno polygon mesh data."},
        {"header only", v1.left(11), "Invalid varno polygon mesh data."},
        {"wrong magic", edit(v1, [](QByteArray& b) { b[3] = '4'; }), "Invalid varno polygon mesh data."},
        {"two vertices", edit(v1, [](QByteArray& b) { setBe32(b, 4, 2); }), "Invalid varno polygon mesh data."},
        {"524289 vertices", edit(v1, [](QByteArray& b) { setBe32(b, 4, 524'289); }), "Invalid varno polygon mesh data."},
        {"huge counts", edit(v1, [](QByteArray& b) { setBe32(b, 4, 524'288); setBe32(b, 8, 1'048'576); }), "Invalid varno polygon mesh data."},
        {"zero triangles", edit(v1, [](QByteArray& b) { setBe32(b, 8, 0); }), "Invalid varno polygon mesh data."},
        {"VNM1 extra byte", v1 + 'x', "Invalid varno polygon mesh data."},
        {"VNM1 truncated", v1.chopped(1), "Invalid varno polygon mesh data."},
        {"VNM2 without flags", edit(v1, [](QByteArray& b) { b[3] = '2'; }), "Invalid varno polygon mesh data."},
        {"VNM2 extra byte", v2 + 'x', "Incomplete or extra mesh data."},
        {"VNM2 flags 0", edit(v2, [](QByteArray& b) { setBe32(b, 156, 0); }), "Unsupported mesh data flags."},
        {"VNM2 flags 4", edit(v2, [](QByteArray& b) { setBe32(b, 156, 4); }), "Unsupported mesh data flags."},
        {"VNM3 flags 3", edit(v3, [](QByteArray& b) { setBe32(b, 156, 3); }), "Unsupported mesh data flags."},
        {"VNM3 flags 8", edit(v3, [](QByteArray& b) { setBe32(b, 156, 8); }), "Unsupported mesh data flags."},
        {"UVs cut", v2.chopped(8), "Incomplete UV mapping."},
        {"normals cut", v3.chopped(1), "Incomplete mesh vertex normals."},
        {"normals extra", v3 + 'x', "Incomplete mesh vertex normals."},
        {"no bones", edit(rig, [](QByteArray& b) { setBe32(b, 160, 0); }), "Invalid mesh rig data."},
        {"129 bones", edit(rig, [](QByteArray& b) { setBe32(b, 160, 129); }), "Invalid mesh rig data."},
        {"rig cut", rig.chopped(1), "Incomplete or extra mesh data."},
        {"rig far too short", rig.left(170), "Invalid mesh rig data."},
        {"bone name 0", edit(rig, [&](QByteArray& b) { qToBigEndian<std::uint16_t>(0, b.data() + boneAt); }), "Invalid bone name."},
        {"bone name 513", edit(rig, [&](QByteArray& b) { qToBigEndian<std::uint16_t>(513, b.data() + boneAt); }), "Invalid bone name."},
        {"bone name past end", edit(rig.left(boneAt + 2) + QByteArray(78 + 4 * 48, 'a'),
                                   [&](QByteArray& b) { qToBigEndian<std::uint16_t>(400, b.data() + boneAt); }),
            "Incomplete bone name."},
        {"bone parent self", edit(rig, [&](QByteArray& b) { setBe32(b, boneAt + 2 + 4, 0); }),
            "A bone has an invalid name, parent, joint position or rotation."},
        {"weight bone out of range", edit(rig, [&](QByteArray& b) { setBe32(b, boneAt + 2 + 4 + 4 + 72, 1); }),
            "A skin weight has an invalid bone or value."},
        {"triangle index out of range", edit(v1, [](QByteArray& b) { setBe32(b, 12 + 96, 4); }), "A mesh triangle has invalid vertex indices."},
        {"NaN coordinate", edit(v1, [](QByteArray& b) { qToBigEndian<std::uint64_t>(0x7ff8000000000000ULL, b.data() + 12); }),
            "Mesh coordinates must be finite and within ±10,000,000 mm."},
    };
    // Only the message is compared, so rows that share a text do not tell which of the decoder's
    // checks fired.
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { decodePolygonMeshData(c.blob); }), c.message) << c.what;
}

// The encoder's own blob skips the second decode; any other bytes, even
// written into that very blob afterwards, are checked in full.
TEST(RecordsMesh, BlobCheckAfterEncodeCannotGoStale)
{
    QByteArray blob = encodePolygonMeshData(tetrahedron());
    EXPECT_EQ(errorOf([&] { validatePolygonMeshData(blob); }), "");
    // Remembers the address so that the write below can be shown to land in other memory.
    const char* encoded = blob.constData();
    setBe32(blob, 12 + 96, 4); // a triangle index past the vertices, written in place
    // The address can only change if something else still shared the memory when setBe32 called
    // data(). That sharing is what keeps the remembered blob from being altered in place: the
    // write goes to a fresh copy, which no longer passes for the encoder's own.
    EXPECT_NE(blob.constData(), encoded);
    EXPECT_EQ(errorOf([&] { validatePolygonMeshData(blob); }), "A mesh triangle has invalid vertex indices.");

    QByteArray kept = encodePolygonMeshData(tetrahedron());
    QByteArray other = encodePolygonMeshData(tetrahedron());
    // Changes the last magic character through the array's own operator rather than data(), a
    // second way of writing that must also lead to a full check.
    kept[3] = '4';
    EXPECT_EQ(errorOf([&] { validatePolygonMeshData(kept); }), "Invalid varno polygon mesh data.");
    EXPECT_EQ(errorOf([&] { validatePolygonMeshData(other.left(other.size() - 1)); }), "Invalid varno polygon mesh data.");
    EXPECT_EQ(errorOf([&] { validatePolygonMeshData(QByteArray()); }), "Invalid varno polygon mesh data.");

    // Normals are stored as floats, so such a blob is always decoded again.
    PolygonMesh normals = tetrahedron();
    normals.normals.assign(4, Vec3{0, 0, 1});
    QByteArray withNormals = encodePolygonMeshData(normals);
    // The normals come last, so the final four bytes are the z of the fourth normal. Clearing them
    // turns (0, 0, 1) into a vector of length zero.
    setBe32(withNormals, withNormals.size() - 4, 0);
    EXPECT_EQ(errorOf([&] { validatePolygonMeshData(withNormals); }), "Invalid mesh vertex normal.");
}

// Proves that damaged input ends either in a known message or in a valid mesh.
TEST(RecordsMesh, EveryTruncationAndBitFlipIsRefusedOrValid)
{
    const QByteArray blob = encodePolygonMeshData(fullMesh());
    // Stops short of the full size. An accepted prefix would give an empty message, which is not
    // in the list, so each shorter blob has to be refused.
    for (int size = 0; size < blob.size(); ++size) {
        const std::string message = errorOf([&] { decodePolygonMeshData(blob.left(size)); });
        EXPECT_TRUE(decoderMessages().contains(QString::fromStdString(message))) << size << ": " << message;
    }
    int refused = 0;
    for (int byte = 0; byte < blob.size(); ++byte) {
        // Tries bits 0, 3 and 6 of each byte, which keeps the number of decodes down while
        // touching low, middle and high bits.
        for (int bit = 0; bit < 8; bit += 3) {
            QByteArray flipped = blob;
            flipped[byte] = static_cast<char>(flipped[byte] ^ (1 << bit));
            try {
                const PolygonMesh m = decodePolygonMeshData(flipped);
                // Some flips are harmless, such as the lowest bit of a coordinate, and then
                // decoding succeeds. The result must still pass the validator, or the decoder
                // would let through what the encoder refuses.
                EXPECT_EQ(errorOf([&] { validatePolygonMesh(m); }), "") << byte;
            } catch (const std::runtime_error& e) {
                ++refused;
                EXPECT_TRUE(decoderMessages().contains(QString::fromUtf8(e.what()))) << byte << ": " << e.what();
            }
        }
    }
    // Guards against a decoder that accepts everything, which the loop alone would not notice.
    EXPECT_GT(refused, 0);
}

TEST(RecordsMesh, ValidationLimits)
{
    struct Case {
        const char* what;
        std::function<void(PolygonMesh&)> change;
        const char* message;
    };
    // Limits are inclusive: 10,000,000 passes and half a millimetre more does not. The "collinear"
    // row puts vertex 3 on the edge from 0 to 1 and picks two triangles that still use all four
    // vertices, so that the area is the only fault. Normal lengths have a tolerance that admits
    // 1.0005 and refuses 1.002. The bone name row has 129 characters, one more than the 128 that
    // BoneNameOf513BytesInABlob encodes successfully.
    const std::vector<Case> cases = {
        {"x at limit", [](PolygonMesh& m) { m.vertices[1].x = 10'000'000; }, ""},
        {"x beyond limit", [](PolygonMesh& m) { m.vertices[1].x = 10'000'000.5; }, "Mesh coordinates must be finite and within ±10,000,000 mm."},
        {"unused vertex", [](PolygonMesh& m) { m.vertices.push_back({5, 5, 5}); }, "Every mesh vertex must belong to a triangle."},
        {"repeated index", [](PolygonMesh& m) { m.triangles[0] = {0, 0, 1}; }, "A mesh triangle has invalid vertex indices."},
        {"collinear", [](PolygonMesh& m) { m.vertices[3] = {50, 0, 0}; m.triangles = {{0, 1, 3}, {0, 1, 2}}; m.vertices.resize(4); },
            "A mesh triangle has zero or negligible area."},
        {"no triangles", [](PolygonMesh& m) { m.triangles.clear(); }, "Mesh must have 3–524,288 vertices and 1–1,048,576 triangles."},
        {"UV count", [](PolygonMesh& m) { m.uvs.assign(11, MeshUv{0, 0}); }, "UV mapping needs one coordinate per triangle corner."},
        {"UV range", [](PolygonMesh& m) { m.uvs.assign(12, MeshUv{0, 1000.5}); }, "UV coordinates must be finite and within ±1000."},
        {"normal count", [](PolygonMesh& m) { m.normals.assign(3, Vec3{0, 0, 1}); }, "A mesh must have one authored normal per vertex."},
        {"normal 1.0005", [](PolygonMesh& m) { m.normals.assign(4, Vec3{0, 0, 1.0005}); }, ""},
        {"normal 1.002", [](PolygonMesh& m) { m.normals.assign(4, Vec3{0, 0, 1.002}); }, "Invalid mesh vertex normal."},
        {"bone name 513 bytes", [](PolygonMesh& m) { m.rig = singleBoneRig(4); m.rig->bones[0].name = QString(129, 'b'); },
            "A bone has an invalid name, parent, joint position or rotation."},
    };
    for (const Case& c : cases) {
        PolygonMesh m = tetrahedron();
        c.change(m);
        EXPECT_EQ(errorOf([&] { validatePolygonMesh(m); }), c.message) << c.what;
        // The encoder must validate before returning, with the same text as the validator.
        EXPECT_EQ(errorOf([&] { encodePolygonMeshData(m); }), c.message) << c.what;
    }
}

TEST(RecordsMesh, BoneNameOf513BytesInABlob)
{
    PolygonMesh m = tetrahedron();
    m.rig = singleBoneRig(4);
    // 128 characters of three bytes each: the limit on characters is met while the byte length is
    // far above 128, so the two must not be confused.
    m.rig->bones[0].name = QString(128, QChar(0x4E2D)); // 384 UTF-8 bytes, valid
    QByteArray blob = encodePolygonMeshData(m);
    EXPECT_TRUE(decodePolygonMeshData(blob) == m);
    // 164 is the start of the first bone, where its name length is stored. 513 is refused as a
    // length before the name is read.
    qToBigEndian<std::uint16_t>(513, blob.data() + 164);
    EXPECT_EQ(errorOf([&] { decodePolygonMeshData(blob); }), "Invalid bone name.");
}

TEST(RecordsRig, WeightAndBoneRules)
{
    struct Case {
        const char* what;
        std::function<void(MeshRig&)> change;
        const char* message;
    };
    // Zero weights are not exempt: bone index 1 with weight 0.0 is refused when there is one bone.
    // Two halves on the same bone are refused although they sum to one. The "0.6 0.4" row is the
    // control for "0.6 0.3", with the same added bone, so only the sum differs.
    const std::vector<Case> cases = {
        {"0.6 0.4", [](MeshRig& r) { r.bones.push_back({"b", 0, {0, 0, 0}, {1, 0, 0}, {}}); r.weights[0] = {MeshInfluence{0, 0.6}, {1, 0.4}, {}, {}}; }, ""},
        {"0.6 0.3", [](MeshRig& r) { r.bones.push_back({"b", 0, {0, 0, 0}, {1, 0, 0}, {}}); r.weights[0] = {MeshInfluence{0, 0.6}, {1, 0.3}, {}, {}}; },
            "Skin weights must sum to one."},
        {"same bone twice", [](MeshRig& r) { r.weights[0] = {MeshInfluence{0, 0.5}, {0, 0.5}, {}, {}}; }, "A skin weight repeats the same bone."},
        {"bone index = count", [](MeshRig& r) { r.weights[0] = {MeshInfluence{0, 1.0}, {1, 0.0}, {}, {}}; }, "A skin weight has an invalid bone or value."},
        {"weight above 1", [](MeshRig& r) { r.weights[0] = {MeshInfluence{0, 1.5}, {0, 0}, {}, {}}; }, "A skin weight has an invalid bone or value."},
        {"parent self", [](MeshRig& r) { r.bones[0].parent = 0; }, "A bone has an invalid name, parent, joint position or rotation."},
        {"duplicate name", [](MeshRig& r) { r.bones.push_back({"root", 0, {0, 0, 0}, {1, 0, 0}, {}}); },
            "A bone has an invalid name, parent, joint position or rotation."},
        {"rotation 360.5", [](MeshRig& r) { r.bones[0].rotation = {0, 360.5, 0}; }, "A bone has an invalid name, parent, joint position or rotation."},
        {"zero-length bone", [](MeshRig& r) { r.bones[0].tail = r.bones[0].head; }, "A bone has an invalid name, parent, joint position or rotation."},
        {"blank name", [](MeshRig& r) { r.bones[0].name = " "; }, "A bone has an invalid name, parent, joint position or rotation."},
        {"weights per vertex", [](MeshRig& r) { r.weights.pop_back(); }, "A mesh rig needs 1–128 bones and one weight set per vertex."},
        {"no bones", [](MeshRig& r) { r.bones.clear(); }, "A mesh rig needs 1–128 bones and one weight set per vertex."},
    };
    for (const Case& c : cases) {
        MeshRig rig = singleBoneRig(4);
        c.change(rig);
        // The 4 is the vertex count the weight sets are measured against, which is why removing
        // one set fails.
        EXPECT_EQ(errorOf([&] { validateMeshRig(rig, 4); }), c.message) << c.what;
    }
}

TEST(RecordsRig, PoseMovesVertices)
{
    PolygonMesh m;
    m.vertices = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    m.triangles = {{0, 1, 2}};

    MeshRig rest = singleBoneRig(3);
    EXPECT_FALSE(rest.isPosed());
    // With no rotation the vertices must come back bit for bit, not merely close.
    EXPECT_EQ(rest.posedVertices(m), m.vertices);

    MeshRig turned = singleBoneRig(3, {0, 0, 90});
    // A quarter turn about z takes (1, 0, 0) to (0, 1, 0), which fixes the direction of positive
    // angles as well.
    const Vec3 p = turned.posedVertices(m)[0];
    EXPECT_NEAR(p.x, 0.0, 1e-12);
    EXPECT_NEAR(p.y, 1.0, 1e-12);

    // A child without its own rotation follows its turned parent.
    MeshRig chain = singleBoneRig(3, {0, 0, 90});
    chain.bones.push_back({"child", 0, {0, 0, 50}, {0, 0, 60}, {}});
    // All weight moves to the child, so the parent can affect the result only through the bone
    // hierarchy.
    chain.weights.assign(3, MeshWeights{MeshInfluence{1, 1.0}, {}, {}, {}});
    EXPECT_NEAR(chain.posedVertices(m)[0].y, 1.0, 1e-12);

    // Half and half lands at the average of the two bone positions.
    MeshRig blend = singleBoneRig(3, {0, 0, 90});
    blend.bones.push_back({"still", -1, {0, 0, 0}, {0, 0, 1}, {}});
    blend.weights.assign(3, MeshWeights{MeshInfluence{0, 0.5}, {1, 0.5}, {}, {}});
    // The turned bone gives (0, 1, 0) and the still one (1, 0, 0), so equal weights give (0.5,
    // 0.5, 0).
    const Vec3 q = blend.posedVertices(m)[0];
    EXPECT_NEAR(q.x, 0.5, 1e-12);
    EXPECT_NEAR(q.y, 0.5, 1e-12);

    // Rotation about the head, not the origin.
    MeshRig offset = singleBoneRig(3, {0, 0, 180});
    offset.bones[0].head = {1, 1, 0};
    offset.bones[0].tail = {1, 1, 1};
    // Relative to the head (1, 1, 0) the vertex is (0, -1, 0). Half a turn makes that (0, 1, 0),
    // and adding the head back gives (1, 2, 0). A turn about the origin would give (-1, 0, 0).
    const Vec3 r = offset.posedVertices(m)[0];
    EXPECT_NEAR(r.x, 1.0, 1e-12);
    EXPECT_NEAR(r.y, 2.0, 1e-12);
}

TEST(RecordsRig, ApplyMatrix)
{
    PolygonMesh m = tetrahedron();
    // Gives each corner a different u, so that a corner which changes place can be recognised.
    m.uvs.clear();
    for (int i = 0; i < 12; ++i)
        m.uvs.push_back({static_cast<double>(i), 0});
    m.rig = singleBoneRig(4);

    PolygonMesh stretched = m;
    stretched.applyMatrix(gp_Mat(2, 0, 0, 0, 1, 0, 0, 0, 1));
    EXPECT_EQ(stretched.vertices[1], (Vec3{200, 0, 0}));
    // Joints go through the matrix too. This tail lies on the z axis, so doubling x leaves it
    // where it was.
    EXPECT_EQ(stretched.rig->bones[0].tail, (Vec3{0, 0, 50}));

    PolygonMesh posed = m;
    posed.rig->bones[0].rotation = {0, 0, 30};
    PolygonMesh attempt = posed;
    EXPECT_EQ(errorOf([&] { attempt.applyMatrix(gp_Mat(2, 0, 0, 0, 1, 0, 0, 0, 1)); }),
        "Reset or bake the pose before nonuniform scaling.");
    // A refused transform must leave the mesh wholly unchanged, so the check has to come before
    // the first write. The next call also relies on it, as it reuses the same object.
    EXPECT_TRUE(attempt == posed);
    // Uniform scaling is allowed on a posed mesh, because it commutes with rotation and the angles
    // can stay as they are.
    attempt.applyMatrix(gp_Mat(2, 0, 0, 0, 2, 0, 0, 0, 2));
    EXPECT_NEAR(attempt.rig->bones[0].rotation.z, 30.0, 1e-9);
    // Scaling then posing equals posing then scaling.
    const std::vector<Vec3> a = attempt.rig->posedVertices(attempt);
    const std::vector<Vec3> b = posed.rig->posedVertices(posed);
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(length(a[i] - b[i] * 2.0), 0.0, 1e-9);

    PolygonMesh mirrored = m;
    mirrored.normals.assign(4, Vec3{1, 0, 0});
    const PolygonMesh original = mirrored;
    mirrored.applyMatrix(gp_Mat(-1, 0, 0, 0, 1, 0, 0, 0, 1));
    // A mirror reverses orientation, so corners 1 and 2 of each triangle trade places to keep the
    // faces pointing outward. The UVs are stored per corner and must trade places with them, as
    // the next line checks.
    EXPECT_EQ(mirrored.triangles[0], (std::array<std::uint32_t, 3>{0, 1, 2}));
    EXPECT_EQ(mirrored.uvs[1], original.uvs[2]);
    EXPECT_EQ(mirrored.normals[0], (Vec3{-1, 0, 0}));
    EXPECT_EQ(errorOf([&] { validatePolygonMesh(mirrored); }), "");
    mirrored.applyMatrix(gp_Mat(-1, 0, 0, 0, 1, 0, 0, 0, 1));
    // Mirroring twice restores the mesh exactly, so neither the swap nor the sign changes may
    // leave a trace.
    EXPECT_TRUE(mirrored == original);
}

TEST(RecordsMesh, Bounds)
{
    PolygonMesh m = tetrahedron();
    gp_Trsf move;
    move.SetTranslation(gp_Vec(10, 20, 30));
    const Bounds b = polygonMeshBounds(m, move);
    EXPECT_EQ(b.min, (Vec3{10, 20, 30}));
    EXPECT_EQ(b.max, (Vec3{110, 120, 130}));
    // Bounds follow the pose: half a turn about z moves the x range from 0..100 to -100..0, which
    // the stored vertices alone would not show.
    m.rig = singleBoneRig(4, {0, 0, 180});
    const Bounds posed = polygonMeshBounds(m, gp_Trsf());
    EXPECT_NEAR(posed.min.x, -100.0, 1e-9);
    EXPECT_NEAR(posed.max.x, 0.0, 1e-9);
    // No points have no box, and that is reported as an error instead of an empty or inverted one.
    EXPECT_THROW(transformedBounds({}, gp_Trsf()), std::invalid_argument);
}

// A mesh of several parts checked and written part by part, the parts run
// last first and a watcher handed the bytes before the check: the verdict
// of the first fault in the mesh's order and the bytes of the one-piece
// encoder, whichever part a fault sits in.
TEST(RecordsMesh, PartsGiveTheVerdictsAndBytesOfOnePiece)
{
    const PolygonMeshParts lastFirst = [](std::size_t size, std::size_t partSize,
                                          const std::function<void(std::size_t, std::size_t, std::size_t)>& run) {
        // Rounds the number of parts up and clips the last one to size. Decrementing inside the
        // test lets the unsigned counter stop at zero without wrapping.
        for (std::size_t part = (size + partSize - 1) / partSize; part-- > 0;)
            run(part, part * partSize, std::min(size, (part + 1) * partSize));
    };
    // 300 x 300 vertices: 178,802 triangles, parts of 16,384 items.
    PolygonMesh grid;
    constexpr std::uint32_t n = 300;
    for (std::uint32_t j = 0; j < n; ++j)
        for (std::uint32_t i = 0; i < n; ++i)
            grid.vertices.push_back({10.0 * i, 10.0 * j, 0.5 * ((i * 7 + j * 3) % 5)});
    for (std::uint32_t j = 0; j + 1 < n; ++j)
        for (std::uint32_t i = 0; i + 1 < n; ++i) {
            grid.triangles.push_back({j * n + i, j * n + i + 1, (j + 1) * n + i + 1});
            grid.triangles.push_back({j * n + i, (j + 1) * n + i + 1, (j + 1) * n + i});
        }
    for (std::size_t c = 0; c < 3 * grid.triangles.size(); ++c)
        grid.uvs.push_back({static_cast<double>(c % 97) / 97.0, static_cast<double>(c % 89) / 89.0});

    // Moves the third corner of triangle t to the midpoint of the other two. The vertex is shared,
    // so neighbouring triangles change shape as well.
    const auto flatten = [](PolygonMesh& m, std::size_t t) {
        m.vertices[m.triangles[t][2]] = (m.vertices[m.triangles[t][0]] + m.vertices[m.triangles[t][1]]) / 2.0;
    };
    struct Case {
        const char* what;
        std::function<void(PolygonMesh&)> change;
        const char* message;
    };
    // Part numbers in the names count from one: 150,000 / 16,384 is 9.2, hence part 10, and 70,000
    // falls in part 5. As the parts run last first, the later fault is met first, yet the earlier
    // one must be reported. The rows also fix the order of the stages: counts, then coordinates,
    // triangles, UVs and finally normals.
    const std::vector<Case> cases = {
        {"valid", [](PolygonMesh&) {}, ""},
        {"area in part 10 before indices in part 11",
         [&](PolygonMesh& m) { flatten(m, 150'000); m.triangles[170'000][1] = n * n; },
         "A mesh triangle has zero or negligible area."},
        {"indices in part 5 before area in part 10",
         [&](PolygonMesh& m) { flatten(m, 160'000); m.triangles[70'000][2] = m.triangles[70'000][0]; },
         "A mesh triangle has invalid vertex indices."},
        {"coordinate in the last part before any triangle",
         [&](PolygonMesh& m) { m.triangles[10][0] = n * n + 5; m.vertices[89'999].z = std::nan(""); },
         "Mesh coordinates must be finite and within ±10,000,000 mm."},
        {"unused vertex in the last part", [](PolygonMesh& m) { m.vertices.push_back({1, 2, 3}); },
         "Every mesh vertex must belong to a triangle."},
        {"last UV", [](PolygonMesh& m) { m.uvs.back()[1] = 1000.5; }, "UV coordinates must be finite and within ±1000."},
        {"normal in part 5",
         [](PolygonMesh& m) { m.normals.assign(m.vertices.size(), Vec3{0, 0, 1}); m.normals[70'000] = {0, 0, 1.002}; },
         "Invalid mesh vertex normal."},
        {"UV in the last part before a normal in part 1",
         [](PolygonMesh& m) {
             m.normals.assign(m.vertices.size(), Vec3{0, 0, 1});
             m.normals[5] = {0, 0, 2};
             // The last but one UV, so the fault sits in the part that runs first, while the bad
             // normal sits near the start of its array.
             m.uvs[m.uvs.size() - 2][0] = std::nan("");
         },
         "UV coordinates must be finite and within ±1000."},
        {"valid with normals", [](PolygonMesh& m) { m.normals.assign(m.vertices.size(), Vec3{0, 1, 0}); }, ""},
        {"too many triangles", [](PolygonMesh& m) { m.triangles.resize(maxMeshTriangles + 1, m.triangles[0]); },
         "Mesh must have 3–524,288 vertices and 1–1,048,576 triangles."},
    };
    for (const Case& c : cases) {
        PolygonMesh m = grid;
        c.change(m);
        EXPECT_EQ(errorOf([&] { validatePolygonMesh(m); }), c.message) << c.what;
        EXPECT_EQ(errorOf([&] { validatePolygonMesh(m, lastFirst); }), c.message) << c.what;
        // Declared empty on purpose: when encoding throws, the arrays stay empty, so the
        // comparisons with plain hold for refused meshes too.
        QByteArray plain;
        QByteArray split;
        QByteArray watched;
        EXPECT_EQ(errorOf([&] { plain = encodePolygonMeshData(m); }), c.message) << c.what;
        EXPECT_EQ(errorOf([&] {
                      split = encodePolygonMeshData(m, lastFirst, [&](const QByteArray& bytes) { watched = bytes; });
                  }),
                  c.message)
            << c.what;
        EXPECT_EQ(split, plain) << c.what;
        // The UVs given by a function called in runs from several parts.
        PolygonMesh bare = m;
        bare.uvs.clear();
        QByteArray given;
        // Must honour begin and end and write from the start of out, because it is called for
        // separate runs of corners in no fixed order.
        const PolygonMeshCornerUvs cornerUvs = [&m](std::size_t begin, std::size_t end, MeshUv* out) {
            std::copy(m.uvs.begin() + std::ptrdiff_t(begin), m.uvs.begin() + std::ptrdiff_t(end), out);
        };
        // The mesh handed over has no UVs of its own, so a UV error here can only come from the
        // values the function supplies.
        EXPECT_EQ(errorOf([&] { given = encodePolygonMeshData(bare, cornerUvs, lastFirst); }), c.message) << c.what;
        EXPECT_EQ(given, plain) << c.what;
        // The watcher sees bytes before the verdict, so what it received is compared only for
        // valid meshes.
        if (*c.message == '\0') {
            EXPECT_EQ(watched, plain) << c.what;
            EXPECT_EQ(decodePolygonMeshData(split), m) << c.what;
        }
    }
}

// A valid mesh with some vertices moved: the check of only what the moves
// reach gives the whole check's verdict, message and bytes.
TEST(RecordsMesh, MovedVerticesGiveTheVerdictsAndBytesOfTheWholeCheck)
{
    PolygonMesh grid;
    constexpr std::uint32_t n = 40;
    for (std::uint32_t j = 0; j < n; ++j)
        for (std::uint32_t i = 0; i < n; ++i)
            grid.vertices.push_back({10.0 * i, 10.0 * j, 0.0});
    for (std::uint32_t j = 0; j + 1 < n; ++j)
        for (std::uint32_t i = 0; i + 1 < n; ++i) {
            grid.triangles.push_back({j * n + i, j * n + i + 1, (j + 1) * n + i + 1});
            grid.triangles.push_back({j * n + i, (j + 1) * n + i + 1, (j + 1) * n + i});
        }
    // Row 20, column 20: an inner vertex that six triangles share, so one move reaches several of
    // them.
    const std::uint32_t middle = 20 * n + 20;
    struct Case {
        const char* what;
        std::function<void(PolygonMesh&)> change;
        std::vector<std::uint32_t> moved;
        const char* message;
    };
    // The list names the vertices to recheck, and naming one that did not move does no harm.
    // "flattened" uses the triangle of middle, middle + 1 and middle + 1 + n, whose first corner
    // lands on the opposite edge. In the row with two faults, middle is listed first, but the
    // coordinate error still wins, as it does in the whole check.
    const std::vector<Case> cases = {
        {"raised", [&](PolygonMesh& m) { m.vertices[middle].z = 7.5; }, {middle}, ""},
        {"listed but not moved", [](PolygonMesh&) {}, {3, middle}, ""},
        {"nothing listed", [](PolygonMesh&) {}, {}, ""},
        // Onto the line through its two right-hand neighbours.
        {"flattened onto its neighbours",
         [&](PolygonMesh& m) { m.vertices[middle] = (m.vertices[middle + 1] + m.vertices[middle + 1 + n]) / 2.0; },
         {middle}, "A mesh triangle has zero or negligible area."},
        {"beyond the limit before a flat triangle",
         [&](PolygonMesh& m) {
             m.vertices[middle] = m.vertices[middle + 1];
             m.vertices[5].z = 10'000'000.5;
         },
         {middle, 5}, "Mesh coordinates must be finite and within ±10,000,000 mm."},
        {"not a number", [&](PolygonMesh& m) { m.vertices[middle].x = std::nan(""); }, {middle},
         "Mesh coordinates must be finite and within ±10,000,000 mm."},
    };
    for (const Case& c : cases) {
        PolygonMesh m = grid;
        c.change(m);
        const std::string whole = errorOf([&] { validatePolygonMesh(m); });
        EXPECT_EQ(whole, c.message) << c.what;
        QByteArray moved;
        EXPECT_EQ(errorOf([&] { moved = encodeMovedPolygonMeshData(m, c.moved); }), whole) << c.what;
        if (whole.empty())
            EXPECT_EQ(moved, encodePolygonMeshData(m)) << c.what;
    }
    // An index equal to the vertex count is a caller's mistake rather than bad mesh data, hence
    // the different exception type.
    EXPECT_THROW(encodeMovedPolygonMeshData(grid, std::vector<std::uint32_t>{n * n}), std::invalid_argument);

    // A mesh with a rig or authored normals is checked whole, listed or not.
    PolygonMesh normals = grid;
    normals.normals.assign(grid.vertices.size(), Vec3{0, 0, 1});
    // Nothing is listed as moved, so this bad normal is found only if the encoder falls back to
    // the whole check.
    normals.normals[9] = {0, 0, 2};
    EXPECT_EQ(errorOf([&] { encodeMovedPolygonMeshData(normals, {}); }), "Invalid mesh vertex normal.");
    PolygonMesh rigged = grid;
    rigged.rig = singleBoneRig(grid.vertices.size());
    // Leaves the tenth vertex with weights that sum to 0.5.
    rigged.rig->weights[9][0].weight = 0.5;
    EXPECT_EQ(errorOf([&] { encodeMovedPolygonMeshData(rigged, {}); }),
              errorOf([&] { validatePolygonMesh(rigged); }));
    // Without this, two empty messages would also satisfy the comparison above.
    EXPECT_FALSE(errorOf([&] { validatePolygonMesh(rigged); }).empty());
}

// Memory handed to the encoder is written over only when nothing else shares it.
TEST(RecordsMesh, MovedVerticesEncodeIntoUnsharedMemoryOnly)
{
    const PolygonMesh m = tetrahedron();
    const QByteArray expected = encodePolygonMeshData(m);
    QByteArray memory(expected.size(), 'x');
    // constData() does not detach, so this is the address the encoder will be given.
    const char* const storage = memory.constData();
    QByteArray encoded = encodeMovedPolygonMeshData(m, {}, {}, std::move(memory));
    EXPECT_EQ(encoded, expected);
    // The same address shows that the buffer was reused and no new one allocated, which needs the
    // move above: a plain copy would leave two owners.
    EXPECT_EQ(encoded.constData(), storage);

    QByteArray shared(expected.size(), 'x');
    const QByteArray other = shared;
    encoded = encodeMovedPolygonMeshData(m, {}, {}, shared);
    EXPECT_EQ(encoded, expected);
    // The array passed by copy shares its memory with other, so the encoder must write elsewhere
    // and leave the x bytes untouched.
    EXPECT_EQ(other, QByteArray(expected.size(), 'x'));
    // One byte too small to hold the result. The bytes must still be right, while where they are
    // stored is left open.
    QByteArray small(expected.size() - 1, 'x');
    EXPECT_EQ(encodeMovedPolygonMeshData(m, {}, {}, std::move(small)), expected);
}

// A triangle's area is judged as the root of its squared normal against
// 1e-12, at the last representable steps on either side.
TEST(RecordsMesh, NegligibleAreaAtItsBoundary)
{
    // The triangle has legs a and b, so its normal has length a * b. For a = 1e-6 the boundary
    // lies near b = 1e-6, for a = 1e-3 near b = 1e-9.
    for (const double a : {1e-6, 3e-7, 1e-3}) {
        double b = 1e-12 / a;
        // Starts four representable values below the quotient, so the nine steps that follow cover
        // four on each side of it and the quotient itself.
        for (int step = 0; step < 4; ++step)
            b = std::nextafter(b, 0.0);
        int flat = 0;
        for (int step = 0; step < 9; ++step, b = std::nextafter(b, 1.0)) {
            PolygonMesh m;
            m.vertices = {{0, 0, 0}, {a, 0, 0}, {0, b, 0}};
            m.triangles = {{0, 1, 2}};
            const Vec3 normal = cross(m.vertices[1] - m.vertices[0], m.vertices[2] - m.vertices[0]);
            // Repeats the validator's arithmetic, root included, since comparing the square with
            // 1e-24 could round the other way at these steps. The negated form also counts a
            // result that is not a number as negligible.
            const bool negligible = !(std::sqrt(dot(normal, normal)) > 1e-12);
            flat += negligible;
            EXPECT_EQ(errorOf([&] { validatePolygonMesh(m); }),
                      negligible ? "A mesh triangle has zero or negligible area." : "")
                << a << " " << b;
        }
        // Both verdicts must occur among the nine steps, otherwise the walk missed the boundary
        // and the comparisons proved little.
        EXPECT_GT(flat, 0) << a;
        EXPECT_LT(flat, 9) << a;
    }
}
