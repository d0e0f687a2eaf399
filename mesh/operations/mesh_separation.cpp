/*
 * Splits a triangle mesh in two: the triangles joined through shared edges to one picked triangle,
 * and all the others. runMeshSeparation decodes the entity's geometry, checks the pick against it
 * and calls splitMeshComponent, which groups triangles with TriangleSets and sorts their indices
 * into two lists. buildMeshPart then runs once per list and writes mesh, selection and face
 * attributes into an entity that starts as a copy of the source. Refusals and cancellation are
 * exceptions, so a caller gets both parts or neither.
 */
#include "mesh/operations/mesh_separation.h"

#include "mesh/core/mesh_diagnostics.h"
#include "mesh/core/mesh_entity_store.h"
#include "mesh/core/mesh_face_carry.h"
#include "mesh/core/mesh_identity.h"
#include "mesh/subd/mesh_editing_state.h"
#include "model/document/cad_task.h"
#include "model/records/argument_readers.h"

#include <QJsonValue>

#include <cstdint>
#include <stdexcept>
#include <unordered_map>

namespace ruvo {

namespace {

// Disjoint sets over triangles: roots hold their negated size.
struct TriangleSets {
    // A value of 0 or more is the index of the parent triangle. A root with -1 is a set of one, a
    // root with -6 a set of six.
    std::vector<std::int32_t> parent;

    explicit TriangleSets(std::size_t count) : parent(count, -1) {}

    std::int32_t find(std::int32_t t)
    {
        // Re-points triangles on the way up at their grandparent, so later lookups walk shorter
        // paths. The root itself does not change.
        while (parent[static_cast<std::size_t>(t)] >= 0) {
            const std::int32_t up = parent[static_cast<std::size_t>(t)];
            if (parent[static_cast<std::size_t>(up)] >= 0)
                parent[static_cast<std::size_t>(t)] = parent[static_cast<std::size_t>(up)];
            t = up;
        }
        return t;
    }

    void unite(std::int32_t a, std::int32_t b)
    {
        a = find(a);
        b = find(b);
        if (a == b)
            return;
        // Sizes are negated, so the greater value is the smaller set: with -2 for a and -5 for b
        // the two are swapped and the set of five keeps its root.
        if (parent[static_cast<std::size_t>(a)] > parent[static_cast<std::size_t>(b)])
            std::swap(a, b);
        // The sizes must be added before b's entry is overwritten with its new parent; -5 and -2
        // give -7.
        parent[static_cast<std::size_t>(a)] += parent[static_cast<std::size_t>(b)];
        parent[static_cast<std::size_t>(b)] = a;
    }
};

void checkCancel(const std::function<bool()>& cancelled, std::size_t index)
{
    // Polls at index 0, 4096, 8192 and so on, to keep the callback out of most rounds. An empty
    // function means the run cannot be cancelled.
    if (index % 4096 == 0 && cancelled && cancelled())
        throw std::runtime_error("Mesh separation cancelled.");
}

} // namespace

void buildMeshPart(const MeshPartSource& source, Entity& part, PolygonMesh& partMesh,
                   const std::vector<std::size_t>& triangles)
{
    const PolygonMesh& mesh = source.mesh;
    // Source vertex to part vertex, with -1 for a vertex this part has not used yet.
    std::vector<std::int32_t> map(mesh.vertices.size(), -1);
    partMesh = PolygonMesh{};
    // The bone list is copied whole, so the weights copied below still refer to the same bones.
    if (mesh.rig) {
        partMesh.rig = MeshRig{};
        partMesh.rig->bones = mesh.rig->bones;
    }
    // The mask holds one byte per source vertex. With any other length it cannot be matched to
    // vertices and is left out of the part.
    const bool maskValid = static_cast<std::size_t>(source.mask.size()) == mesh.vertices.size();
    QByteArray mask;
    for (const std::size_t t : triangles) {
        checkCancel(source.cancelled, partMesh.triangles.size());
        std::array<std::uint32_t, 3> corners{};
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t v = mesh.triangles[t][static_cast<std::size_t>(k)];
            // Vertices are numbered by first use: triangles (7,2,9) and (2,9,4) become (0,1,2) and
            // (1,2,3). Weights, normals and mask bytes are appended in the same step, which keeps
            // them parallel to the vertices.
            if (map[v] < 0) {
                map[v] = static_cast<std::int32_t>(partMesh.vertices.size());
                partMesh.vertices.push_back(mesh.vertices[v]);
                if (partMesh.rig)
                    partMesh.rig->weights.push_back(mesh.rig->weights[v]);
                if (!mesh.normals.empty())
                    partMesh.normals.push_back(mesh.normals[v]);
                if (maskValid)
                    mask.append(source.mask.at(static_cast<qsizetype>(v)));
            }
            corners[static_cast<std::size_t>(k)] = static_cast<std::uint32_t>(map[v]);
        }
        partMesh.triangles.push_back(corners);
        // Texture coordinates belong to triangle corners, three per triangle, so they are copied
        // per triangle and not through the vertex map.
        if (!mesh.uvs.empty())
            for (std::size_t k = 0; k < 3; ++k)
                partMesh.uvs.push_back(mesh.uvs[3 * t + k]);
    }
    validatePolygonMesh(partMesh);

    QJsonObject selection = source.selection;
    if (maskValid)
        selection.insert(QStringLiteral("mask"), QString::fromLatin1(mask.toBase64()));
    else
        selection.remove(QLatin1String("mask"));
    // Entry i is the source triangle that became part triangle i. A part that keeps 4, 5 and 9 has
    // its triangle 2 from source triangle 9.
    const std::vector<std::uint64_t> sources(triangles.begin(), triangles.end());
    carryFaceSets(selection, sources);
    storeMeshSelection(part, partMesh, selection);
    // Both states describe the source's triangle list, which the part no longer has.
    part.meshEditing.remove(QLatin1String("multires"));
    part.meshEditing.remove(QLatin1String("quad_layout"));
    remapMeshFaceAttributes(part, triangles.size(), sources);
    storeMeshInEntity(part, partMesh);
}

MeshSeparation splitMeshComponent(const Entity& source, const PolygonMesh& mesh, int face,
                                  const std::function<bool()>& cancelled)
{
    if (face < 0 || static_cast<std::size_t>(face) >= mesh.triangles.size())
        throw std::runtime_error("Choose a valid triangle from the mesh.");
    // Saved levels block the split only when they were made for this very topology; levels with
    // another topology id are ignored here.
    const QJsonObject multires = source.meshEditing.value(QLatin1String("multires")).toObject();
    if (!multires.value(QLatin1String("levels")).toObject().isEmpty()
        && multires.value(QLatin1String("topology_id")) == QJsonValue(meshTopologyId(mesh)))
        throw std::runtime_error("Choose the subdivision level to keep and clear the saved levels before separating.");

    const std::size_t count = mesh.triangles.size();
    TriangleSets sets(count);
    std::unordered_map<std::uint64_t, std::int32_t> firstUse;
    firstUse.reserve(3 * count);
    for (std::size_t t = 0; t < count; ++t) {
        checkCancel(cancelled, t);
        const auto& c = mesh.triangles[t];
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t a = c[static_cast<std::size_t>(k)];
            const std::uint32_t b = c[static_cast<std::size_t>((k + 1) % 3)];
            // Puts the larger vertex index in the high half, so the edge 3 to 7 and the edge 7 to
            // 3 give the same key.
            const std::uint64_t key = a > b ? (std::uint64_t(a) << 32) | b : (std::uint64_t(b) << 32) | a;
            // Later users of an edge join the first one, so an edge with three or more triangles
            // connects them all. Triangles that touch at a single vertex stay apart.
            const auto [found, fresh] = firstUse.try_emplace(key, static_cast<std::int32_t>(t));
            if (!fresh)
                sets.unite(found->second, static_cast<std::int32_t>(t));
        }
    }
    const std::int32_t root = sets.find(face);
    std::vector<std::size_t> detachedList;
    std::vector<std::size_t> remainingList;
    for (std::size_t t = 0; t < count; ++t) {
        checkCancel(cancelled, t);
        (sets.find(static_cast<std::int32_t>(t)) == root ? detachedList : remainingList).push_back(t);
    }
    if (remainingList.empty())
        throw std::runtime_error("The selected mesh has only one edge-connected component.");

    const QJsonObject selection = currentMeshSelection(source, mesh);
    const MeshPartSource partSource{mesh, QByteArray::fromBase64(selection.value(QLatin1String("mask")).toString().toLatin1()),
                                    cancelled, selection};
    MeshSeparation result;
    result.remaining = source;
    result.detached = source;
    // Must be read from the source, as buildMeshPart removes the layout from both parts.
    result.quadLayoutInvalidated = source.meshEditing.contains(QLatin1String("quad_layout"));
    // The detached part takes the id of a newly made entity, while the remaining part keeps the
    // source's id and revision.
    result.detached.id = Entity(EntityKind::Mesh).id;
    result.detached.revision = 1;
    result.detached.name = source.name + QStringLiteral(" · Detached");
    buildMeshPart(partSource, result.remaining, result.remainingMesh, remainingList);
    buildMeshPart(partSource, result.detached, result.detachedMesh, detachedList);
    return result;
}

MeshSeparationResult runMeshSeparation(const MeshSeparationJob& job)
{
    const PolygonMesh mesh = decodePolygonMeshData(job.entity.geometryData);
    // The topology id is optional. When given it is compared before the face is read, because a
    // face index has meaning only for the triangle list it was picked from.
    if (job.arguments.contains(QLatin1String("topology_id"))
        && job.arguments.value(QLatin1String("topology_id")) != QJsonValue(meshTopologyId(mesh)))
        throw std::runtime_error("The mesh topology changed. Pick the component again.");
    const int face = mcpWholeNumber(job.arguments, QStringLiteral("face"), 0,
                                    static_cast<std::int32_t>(mesh.triangles.size()) - 1);
    const std::atomic<bool>* cancel = job.progress ? &job.progress->cancelled : nullptr;
    const std::function<bool()> cancelled = [cancel] { return cancel && cancel->load(); };
    MeshSeparation split = splitMeshComponent(job.entity, mesh, face, cancelled);
    if (!job.name.isEmpty())
        split.detached.name = job.name;
    MeshSeparationResult result;
    // The displacement is 0 because buildMeshPart copies vertex positions unchanged.
    result.report = QJsonObject{
        {QStringLiteral("source"), meshDiagnostics(mesh, job.deepDiagnostics, std::nullopt, cancel)},
        {QStringLiteral("remaining"), meshDiagnostics(split.remainingMesh, job.deepDiagnostics, std::nullopt, cancel)},
        {QStringLiteral("detached"), meshDiagnostics(split.detachedMesh, job.deepDiagnostics, std::nullopt, cancel)},
        {QStringLiteral("quad_layout_invalidated"), split.quadLayoutInvalidated},
        {QStringLiteral("vertex_displacement_mm"), 0}};
    result.remaining = std::move(split.remaining);
    result.detached = std::move(split.detached);
    return result;
}

} // namespace ruvo
