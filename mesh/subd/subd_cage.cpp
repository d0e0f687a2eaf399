/*
 * Replaces a control mesh by its Catmull-Clark surface at levels 1 to 3, or brings the stored cage
 * back at level 0. The entity's editing state keeps the cage, its own editing state and a hash of
 * the evaluated mesh, so a later call starts again from the cage instead of refining the result.
 * Snapshot, layout record and buffers are prepared in futures beside the refinement. The mesh and
 * the entity may be written only after the futures that read them have been joined.
 */
#include "mesh/subd/subd_cage.h"

#include "mesh/subd/mesh_editing_state.h"
#include "mesh/core/mesh_identity.h"
#include "mesh/core/mesh_parts.h"
#include "mesh/subd/subd_evaluation.h"
#include "mesh/subd/subd_layout.h"
#include "model/records/entity.h"
#include "model/records/polygon_mesh.h"

#include <algorithm>
#include <future>
#include <stdexcept>
#include <tuple>

namespace ruvo {

namespace {

bool cornersInRange(const PolygonMesh& mesh)
{
    // UVs are stored per triangle corner, so there are either none or three for each triangle.
    if (!mesh.uvs.empty() && mesh.uvs.size() != 3 * mesh.triangles.size())
        return false;
    const std::size_t vertices = mesh.vertices.size();
    return std::all_of(mesh.triangles.cbegin(), mesh.triangles.cend(), [vertices](const auto& t) {
        return t[0] < vertices && t[1] < vertices && t[2] < vertices;
    });
}

} // namespace

// encoded ends up with the bytes of the mesh left in place: the stored cage at level 0, the
// evaluated mesh above it. It stays empty at level 0 without a record. creasesOut is written only
// once the refinement has succeeded.
QJsonObject makeSubdCage(QJsonObject& reply, PolygonMesh& mesh, Entity& entity, int level, SubdCreases* creasesOut,
                         QByteArray* encoded)
{
    if (encoded)
        encoded->clear();
    if (level < 0 || level > 3)
        throw std::runtime_error("Choose a SubD level from 0 to 3.");
    if (mesh.rig)
        throw std::runtime_error("Use an unrigged control mesh for SubD.");

    const QJsonObject record = entity.meshEditing.value(QLatin1String("subd")).toObject();
    QJsonObject cage;
    QJsonObject cageEditing;
    if (!record.isEmpty()) {
        // The hash covers the whole encoded mesh, so one moved vertex is enough to refuse. Going
        // on would replace the edited mesh by the old cage and lose the edit.
        if (record.value(QLatin1String("evaluated_hash")).toString() != meshContentHash(mesh))
            throw std::runtime_error(
                "The SubD result was edited. Undo the edit or bake the current result before creating a new cage.");
        cage = record.value(QLatin1String("cage")).toObject();
        cageEditing = record.value(QLatin1String("cage_editing")).toObject();
        const QByteArray cageBlob = base64FromJson(cage.value(QLatin1String("mesh")));
        mesh = decodePolygonMeshData(cageBlob);
        if (encoded)
            *encoded = cageBlob;
        // The assignment must come before the restore, which sets the selection inside meshEditing
        // and would otherwise be overwritten. If a later step throws, the mesh and the entity stay
        // at this cage.
        entity.meshEditing = cageEditing;
        restoreMeshFaceAppearance(entity, cage);
    }
    reply = QJsonObject();
    if (level == 0) {
        reply.insert(QLatin1String("subd_level"), 0);
        return reply;
    }
    // The cage snapshot only reads the mesh and the entity, which stay
    // untouched until the refinement is done; its failure still comes first.
    std::future<QJsonObject> snapshot;
    // Only a mesh without a record is a new cage; otherwise the stored snapshot is carried over
    // unchanged.
    if (record.isEmpty()) {
        snapshot = std::async(meshWorkerLaunch(), [&mesh, &entity] { return saveMeshFaceAppearance(mesh, entity); });
        cageEditing = entity.meshEditing;
    }
    // get() leaves the future invalid, so the helper can be called at several points and collects
    // the result once.
    const auto takeSnapshot = [&] {
        if (snapshot.valid())
            cage = snapshot.get();
    };
    // The pairing and the refinement index corners and UVs unchecked: a mesh
    // out of range waits for the snapshot's check to refuse it.
    if (!cornersInRange(mesh))
        takeSnapshot();

    QJsonObject layout = record.value(QLatin1String("control_layout")).toObject();
    const bool layoutGiven = !layout.isEmpty();
    std::vector<SubdFace> faces;
    SubdQuads quads;
    // Remembered here because mesh.uvs is cleared before the evaluated UVs are written.
    const bool hadUvs = !mesh.uvs.empty();
    std::vector<Vec3> positions;
    // The evaluated mesh's corners (and UVs), sized while the refinement runs.
    using Triangles = std::vector<std::array<std::uint32_t, 3>>;
    std::future<std::pair<Triangles, std::vector<MeshUv>>> prepared;
    // The cage's layout record only reads the cage, which stays as it is
    // until the refinement is done.
    std::future<QJsonObject> layoutRecord;
    try {
        // The layout goes into a copy, as the snapshot task may still be reading the entity
        // itself.
        Entity paired = entity;
        if (layoutGiven)
            paired.meshEditing.insert(QLatin1String("quad_layout"), layout);
        std::vector<std::pair<int, int>> pairs;
        QString cageId;
        faces = subdControlFaces(mesh, paired, layoutGiven, pairs, cageId);
        layoutRecord = std::async(meshWorkerLaunch(), [&mesh, pairs = std::move(pairs), cageId] {
            return quadLayoutRecord(cageId.isEmpty() ? meshTopologyId(mesh) : cageId, pairs);
        });
        // Every face gives one quad per corner, and each later level four per
        // quad; a count over the limits is left for the refinement to refuse.
        std::size_t expected = 0;
        // A cube of 6 quads has 24 face corners, hence 24 quads at level 1, 96 at level 2 and 384
        // at level 3.
        for (const SubdFace& face : faces)
            expected += static_cast<std::size_t>(face.count);
        // Stopping once the limit is passed also keeps the product from overflowing.
        for (int step = 1; step < level && expected <= maxSubdStepSize; ++step)
            expected *= 4;
        // Below 32768 quads the buffers are made on this thread when get() is called, without
        // starting a worker for them.
        const std::launch launch = expected >= (1 << 15) ? meshWorkerLaunch() : std::launch::deferred;
        if (expected <= maxSubdStepSize)
            prepared = std::async(launch, [expected, hadUvs] {
                return std::pair{Triangles(2 * expected), std::vector<MeshUv>(hadUvs ? 6 * expected : 0)};
            });
        SubdCreases creases = readSubdCreases(mesh, entity);
        // The refinement works on a copy, so the tasks that hold a reference to the mesh still see
        // the cage.
        positions = mesh.vertices;
        quads = catmullClarkLevels(positions, faces, &creases, level, hadUvs);
        if (creasesOut)
            *creasesOut = std::move(creases);
    } catch (...) {
        // If the snapshot failed as well, its exception leaves from here in place of the current
        // one. Otherwise the refinement's own error is rethrown.
        takeSnapshot();
        throw;
    }
    takeSnapshot();
    // Both tasks that refer to the mesh are finished after this line; overwriting it any earlier
    // would be a data race.
    layout = layoutRecord.get();
    const std::size_t controlFaces = faces.size();
    std::size_t controlQuads = 0;
    for (const SubdFace& face : faces)
        controlQuads += face.count == 4 ? 1 : 0;

    mesh.vertices = std::move(positions);
    mesh.triangles.clear();
    mesh.uvs.clear();
    mesh.normals.clear();
    if (prepared.valid())
        std::tie(mesh.triangles, mesh.uvs) = prepared.get();
    const std::size_t quadCount = quads.corner.size();
    // Quad q is triangles 2q and 2q + 1; its record waits only for the id.
    std::future<QJsonObject> pairsRecord =
        std::async(meshWorkerLaunch(), [quadCount] { return evaluatedQuadLayoutRecord(QString(), quadCount); });
    // The buffers were sized from the estimate; this makes them fit the real quad count, and
    // allocates them if none were prepared.
    mesh.triangles.resize(2 * quadCount);
    if (hadUvs)
        mesh.uvs.resize(6 * quadCount);
    // Quad q writes only triangles 2q and 2q + 1 and UVs 6q to 6q + 5, so the parts never touch
    // the same element.
    forEachMeshPart(quadCount, std::size_t{1} << 15, [&](std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t q = begin; q < end; ++q) {
            const auto& c = quads.corner[q];
            // Split along the diagonal from corner 0 to corner 2; the UVs below follow the same
            // corner order 0, 1, 2, 0, 2, 3.
            mesh.triangles[2 * q] = {c[0], c[1], c[2]};
            mesh.triangles[2 * q + 1] = {c[0], c[2], c[3]};
            if (hadUvs) {
                const auto& uv = quads.uv[q];
                std::copy_n(std::array{uv[0], uv[1], uv[2], uv[0], uv[2], uv[3]}.begin(), 6, mesh.uvs.begin() + 6 * q);
            }
        }
    });
    // Comes after the snapshot has been joined, so the cage keeps the face colours and materials
    // it had before the remapping.
    remapSubdFaceAppearance(entity, faces, level);
    // Encoding refuses an invalid mesh; both hashes read their own copy of
    // the bytes beside its check.
    std::future<QString> contentHash;
    std::future<QString> topologyId;
    QByteArray blob = encodePolygonMeshData(mesh, forEachMeshPart, [&](const QByteArray& bytes) {
        contentHash = std::async(meshWorkerLaunch(), [bytes] { return blobContentHash(bytes); });
        topologyId = std::async(meshWorkerLaunch(), [bytes] { return blobTopologyId(bytes); });
    });
    const QString evaluatedHash = contentHash.get();

    QJsonObject subd;
    subd.insert(QLatin1String("level"), level);
    subd.insert(QLatin1String("cage"), cage);
    subd.insert(QLatin1String("cage_editing"), cageEditing);
    subd.insert(QLatin1String("control_layout"), layout);
    subd.insert(QLatin1String("evaluated_hash"), evaluatedHash);
    // The new state holds just these two entries. What else the cage had, such as its selection,
    // waits in cage_editing and returns with the cage.
    QJsonObject editing;
    editing.insert(QLatin1String("subd"), subd);
    QJsonObject quadLayout = pairsRecord.get();
    // The record was built with an empty id while the mesh was still being filled; the real one is
    // known only from the encoded bytes.
    quadLayout.insert(QLatin1String("topology_id"), topologyId.get());
    editing.insert(QLatin1String("quad_layout"), quadLayout);
    entity.meshEditing = editing;

    if (encoded)
        *encoded = std::move(blob);
    reply.insert(QLatin1String("subd_level"), level);
    reply.insert(QLatin1String("control_face_count"), static_cast<qint64>(controlFaces));
    reply.insert(QLatin1String("control_quad_count"), static_cast<qint64>(controlQuads));
    reply.insert(QLatin1String("subd_quad_count"), static_cast<qint64>(quadCount));
    reply.insert(QLatin1String("method"), QStringLiteral("Catmull-Clark"));
    return reply;
}

} // namespace ruvo
