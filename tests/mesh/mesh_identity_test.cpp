// Topology fingerprint of polygon meshes and the bounds object of mesh reports.

#include "mesh/core/mesh_entity_store.h"
#include "mesh/core/mesh_identity.h"
#include "mesh/core/report_json.h"
#include "model/records/polygon_mesh.h"
#include "tests/mesh/mesh_test_shapes.h"
#include "tests/mesh/subd_test_support.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QJsonArray>

#include <functional>
#include <vector>

using namespace ruvo;

namespace {

// Checks topology ids against SHA-256 digests of byte streams written out here, so a change in the
// hashed layout shows even if hashing and encoding change together. Encoded blobs are then
// compared with changed copies of their mesh and passed to an entity, which must end up with the
// right encoding in either case. Base64 text is held against Qt's own output, and the bounds
// object against literal arrays. The tests share no state, and each builds its own meshes.
QString sha256(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace

TEST(MeshIdentity, HashesCountsAndCornerOrderOnly)
{
    PolygonMesh empty;
    empty.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // With no triangles the stream is just two big-endian 32-bit counts, vertices first: three
    // vertices and zero triangles give 00000003 00000000.
    EXPECT_EQ(meshTopologyId(empty), sha256(QByteArray::fromHex("00000003" "00000000")));

    const PolygonMesh cube = subd_test::cube();
    const QString id = meshTopologyId(cube);

    PolygonMesh moved = cube;
    moved.vertices[3] = {7, -2, 11};
    // UVs are stored per corner, so 12 triangles need 36; the rig weights below are per vertex, so
    // 8.
    moved.uvs.assign(36, MeshUv{0.5, 0.5});
    EXPECT_EQ(meshTopologyId(moved), id) << "positions and UVs are not hashed";

    PolygonMesh posed = cube;
    posed.rig = MeshRig{};
    posed.rig->bones.push_back({QStringLiteral("root"), -1, {0, 0, 0}, {0, 0, 1}, {30, 0, 0}});
    posed.rig->weights.assign(8, MeshWeights{MeshInfluence{0, 1.0}});
    EXPECT_EQ(meshTopologyId(posed), id) << "a posed rig keeps the fingerprint";

    struct Case {
        const char* name;
        PolygonMesh mesh;
    };
    std::vector<Case> changed;
    PolygonMesh rotated = cube;
    // The rotated triangle covers the same surface with the same winding, yet the id must differ,
    // because corners are hashed in stored order and not brought to a common form first.
    rotated.triangles[0] = {rotated.triangles[0][1], rotated.triangles[0][2], rotated.triangles[0][0]};
    changed.push_back({"corner order rotated", rotated});
    PolygonMesh swapped = cube;
    std::swap(swapped.triangles[0], swapped.triangles[5]);
    changed.push_back({"two triangles swapped", swapped});
    PolygonMesh extra = cube;
    // No triangle uses this vertex, so only the vertex count in the stream changes, from 8 to 9.
    extra.vertices.push_back({9, 9, 9});
    changed.push_back({"unused vertex appended", extra});
    PolygonMesh fewer = cube;
    fewer.triangles.pop_back();
    changed.push_back({"triangle removed", fewer});
    for (const Case& c : changed)
        EXPECT_NE(meshTopologyId(c.mesh), id) << c.name;
}

TEST(MeshIdentity, SavedIdsKeepTheirValueOnLargeMeshes)
{
    // Ids are saved in projects: the digest stays that of the whole
    // big-endian stream, also for meshes fed to it in several pieces.
    for (std::uint32_t triangles : {1u, 4095u, 4096u, 4097u, 25'001u}) {
        PolygonMesh mesh;
        mesh.vertices.resize(70'000);
        // 70,000 is 0x11170, the vertex count that opens the stream. The vertices can all stay at
        // their default position, as positions do not enter the id.
        QByteArray stream = QByteArray::fromHex("00011170");
        // Padding to eight hex digits yields exactly four big-endian bytes: 4097 becomes 00001001.
        // Without it, small numbers would give fewer bytes and shift the rest of the stream.
        stream += QByteArray::fromHex(QByteArray::number(triangles, 16).rightJustified(8, '0'));
        for (std::uint32_t t = 0; t < triangles; ++t) {
            // All corners stay below 70,000, and many exceed 65,535, so an index cut to 16 bits
            // would change the digest. Triangle 1 gets 7919, 32 and 69,998.
            const std::array<std::uint32_t, 3> corners{t * 7919u % 70'000u, (t * 31u + 1u) % 70'000u, 69'999u - t % 300u};
            mesh.triangles.push_back(corners);
            for (std::uint32_t c : corners)
                stream += QByteArray::fromHex(QByteArray::number(c, 16).rightJustified(8, '0'));
        }
        EXPECT_EQ(meshTopologyId(mesh), sha256(stream)) << triangles;
    }

    // Read from a blob of any kind, the id is the mesh's.
    PolygonMesh cube = subd_test::cube();
    const QString id = meshTopologyId(cube);
    EXPECT_EQ(blobTopologyId(encodePolygonMeshData(cube)), id);
    cube.uvs.assign(36, MeshUv{0.5, 0.5});
    EXPECT_EQ(blobTopologyId(encodePolygonMeshData(cube)), id);
    cube.normals.assign(8, Vec3{1, 0, 0});
    EXPECT_EQ(blobTopologyId(encodePolygonMeshData(cube)), id);
}

// A blob handed on from an operation stands for the mesh only while it is
// exactly that mesh's encoding; storing keeps it then and encodes otherwise.
TEST(MeshIdentity, BlobHoldsOnlyTheMeshItWasEncodedFrom)
{
    PolygonMesh cube = subd_test::cube();
    PolygonMesh mapped = cube;
    mapped.uvs.assign(36, MeshUv{0.25, 0.75});
    for (const PolygonMesh& mesh : {cube, mapped}) {
        const QByteArray blob = encodePolygonMeshData(mesh);
        EXPECT_TRUE(blobHoldsMesh(blob, mesh));
        struct Case {
            const char* name;
            PolygonMesh mesh;
        };
        std::vector<Case> changed;
        PolygonMesh moved = mesh;
        // The comparison has no tolerance: even a billionth of a unit makes the blob stale.
        moved.vertices[7].z += 1e-9;
        changed.push_back({"vertex moved", moved});
        PolygonMesh rewound = mesh;
        std::swap(rewound.triangles[5][1], rewound.triangles[5][2]);
        changed.push_back({"triangle rewound", rewound});
        PolygonMesh fewer = mesh;
        // Dropping a triangle must also drop its three UVs, 36 to 33, so that the mesh still has
        // one per corner when it is encoded below.
        fewer.triangles.pop_back();
        if (!fewer.uvs.empty())
            fewer.uvs.resize(fewer.uvs.size() - 3);
        changed.push_back({"triangle removed", fewer});
        PolygonMesh remapped = mesh;
        if (remapped.uvs.empty())
            remapped.uvs.assign(36, MeshUv{0.0, 0.0});
        else
            remapped.uvs[20][1] = 0.5;
        changed.push_back({"UVs changed", remapped});
        if (!mesh.uvs.empty()) {
            PolygonMesh unmapped = mesh;
            unmapped.uvs.clear();
            changed.push_back({"UVs removed", unmapped});
        }
        PolygonMesh shaded = mesh;
        shaded.normals.assign(8, Vec3{0, 0, 1});
        changed.push_back({"normals added", shaded});
        for (const Case& c : changed) {
            EXPECT_FALSE(blobHoldsMesh(blob, c.mesh)) << c.name;
            Entity entity(EntityKind::Mesh);
            // The blob passed in belongs to the unchanged mesh. The entity must not take it over
            // but hold a fresh encoding of the mesh it was given.
            storeMeshInEntity(entity, c.mesh, blob);
            EXPECT_EQ(entity.geometryData, encodePolygonMeshData(c.mesh)) << c.name;
        }
        EXPECT_FALSE(blobHoldsMesh(QByteArray(), mesh));
        // One missing byte at the end is enough to reject a blob whose remaining content agrees.
        EXPECT_FALSE(blobHoldsMesh(blob.left(blob.size() - 1), mesh));
    }

    // A blob that is the mesh's encoding but was not made by the encoder
    // still gets the decoder's checks.
    PolygonMesh flat = cube;
    flat.vertices[3] = flat.vertices[0];
    QByteArray forged = encodePolygonMeshData(cube);
    // Vertex data starts at byte 12 and takes 24 bytes per vertex, three doubles. Copying bytes 12
    // to 35 onto 84 to 107 gives vertex 3 the position of vertex 0, matching the flat mesh without
    // encoding it.
    for (int i = 0; i < 24; ++i)
        forged[12 + 24 * 3 + i] = forged[12 + i];
    // Asserted first, so that the exception below comes from a blob that does match its mesh and
    // not from the fallback for stale blobs.
    ASSERT_TRUE(blobHoldsMesh(forged, flat));
    Entity entity(EntityKind::Mesh);
    EXPECT_THROW(storeMeshInEntity(entity, flat, forged), std::runtime_error);
}

// Saved strings are Qt's own base64 with padding, for every remainder of
// the length and every byte value.
TEST(MeshIdentity, Base64JsonIsQtsBase64)
{
    QByteArray bytes;
    for (int i = 0; i < 260; ++i) {
        const QJsonValue value = base64Json(bytes);
        // At length zero the expected text is empty, which is also what toString returns for a
        // value that is no string, so the type is checked separately.
        ASSERT_TRUE(value.isString()) << i;
        EXPECT_EQ(value.toString(), QString::fromLatin1(bytes.toBase64())) << i;
        EXPECT_EQ(base64FromJson(value), bytes) << i;
        // Pass i tests a length of i bytes, 0 to 259. The appended values run down from 255 and
        // reach 0 at i = 255, after which they start again.
        bytes.append(static_cast<char>(255 - i));
    }
}

// Large blobs are compared and base64-encoded in parts on worker threads: a
// change in the last part is still seen, and the text is still Qt's across
// part ends.
TEST(MeshIdentity, LargeBlobsAreComparedAndEncodedWhole)
{
    PolygonMesh big = mesh_test::torus(300, 250);
    for (std::size_t c = 0; c < 3 * big.triangles.size(); ++c)
        big.uvs.push_back({static_cast<double>(c % 7) / 7.0, static_cast<double>(c % 5) / 5.0});
    const QByteArray blob = encodePolygonMeshData(big);
    EXPECT_TRUE(blobHoldsMesh(blob, big));
    // Each change touches the last element of one array: positions, corners or UVs. A comparison
    // that stopped early in any of the three would still report a match.
    const std::vector<std::function<void(PolygonMesh&)>> changes = {
        [](PolygonMesh& m) { m.vertices.back().z += 1e-9; },
        [](PolygonMesh& m) { std::swap(m.triangles.back()[0], m.triangles.back()[1]); },
        [](PolygonMesh& m) { m.uvs.back()[0] += 0.5; },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        PolygonMesh changed = big;
        changes[i](changed);
        EXPECT_FALSE(blobHoldsMesh(blob, changed)) << i;
    }

    // The stored size spans the whole mesh, the far point in its last part.
    PolygonMesh far = big;
    far.vertices.back() = {5000, -4000, 3000};
    Entity entity(EntityKind::Mesh);
    storeMeshInEntity(entity, far, encodePolygonMeshData(far));
    // The starting values lie far outside the mesh, so the first vertex replaces them all. The
    // sizes can then be compared exactly, as both sides subtract the same two stored coordinates.
    double low[3] = {1e300, 1e300, 1e300};
    double high[3] = {-1e300, -1e300, -1e300};
    for (const Vec3& v : far.vertices) {
        const double xyz[3] = {v.x, v.y, v.z};
        for (int k = 0; k < 3; ++k) {
            low[k] = std::min(low[k], xyz[k]);
            high[k] = std::max(high[k], xyz[k]);
        }
    }
    EXPECT_EQ(entity.width, high[0] - low[0]);
    EXPECT_EQ(entity.depth, high[1] - low[1]);
    EXPECT_EQ(entity.height, high[2] - low[2]);

    // The part length is a multiple of three, so 49,152 bytes become 65,536 characters without
    // padding and encoded parts can be joined directly. The sizes below leave remainders 2, 0, 1,
    // 2 and 1, which puts padding only at the very end.
    constexpr int part = 3 * 16'384;
    for (int size : {part - 1, part, part + 1, 2 * part + 2, 5 * part + 4}) {
        QByteArray bytes(size, Qt::Uninitialized);
        // i * 131 alone repeats every 256 bytes, and the part length is a multiple of 256, so all
        // full parts would be equal. Adding i / 7 makes them differ, and swapped or repeated parts
        // show up.
        for (int i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
        EXPECT_EQ(base64Json(bytes).toString(), QString::fromLatin1(bytes.toBase64())) << size;
    }
}

TEST(MeshIdentity, BoundsJsonGivesCornersAndSize)
{
    const QJsonObject json = boundsJson({{0, 0, 0}, {10, 20, 30}});
    // Exactly three keys are allowed, so an added field fails here even when the values below are
    // right.
    EXPECT_EQ(json.size(), 3);
    EXPECT_EQ(json.value("min_mm").toArray(), (QJsonArray{0, 0, 0}));
    EXPECT_EQ(json.value("max_mm").toArray(), (QJsonArray{10, 20, 30}));
    EXPECT_EQ(json.value("size_mm").toArray(), (QJsonArray{10, 20, 30}));
    // An inverted box is written as it is.
    EXPECT_EQ(boundsJson({{5, 0, 0}, {1, 0, 0}}).value("size_mm").toArray(), (QJsonArray{-4, 0, 0}));
}
