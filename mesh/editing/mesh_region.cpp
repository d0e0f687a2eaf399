/*
 * Turns a JSON description of part of a mesh into one flag per triangle, and describes such a
 * selection back as JSON. Reading validates the argument against the mesh, resolving narrows a
 * full selection step by step and finally floods from a seed, and the description adds a hash of
 * the result. That hash lets a later call prove that the same argument still selects the same
 * triangles. Flags and stored face sets are tied to triangle order, so they hold for one topology
 * only.
 */
#include "mesh/editing/mesh_region.h"

#include "geometry/exact/mesh_normals.h"
#include "mesh/core/mesh_identity.h"
#include "mesh/core/report_json.h"
#include "mesh/core/triangle_tests.h"
#include "model/records/argument_readers.h"
#include "model/records/polygon_mesh.h"
#include "model/records/reply_numbers.h"

#include <QCryptographicHash>
#include <QJsonArray>

#include <cmath>
#include <deque>
#include <stdexcept>

namespace ruvo {
namespace {

const char* const notWhole = "Use a whole number for topology indices, degrees of curves and regions.";

int wholeIndex(const QJsonObject& object, const QString& key, double highest)
{
    const double value = requiredNumber(object, key, 0.0, highest);
    // Fractions are refused instead of truncated, so 2.5 is an error while 2.0 gives 2; the cast
    // below therefore loses nothing.
    requireTrue(value == std::floor(value), notWhole);
    return static_cast<int>(value);
}

} // namespace

QByteArray packBits(const std::vector<bool>& bits)
{
    // Rounds up to whole bytes, with unused high bits left at zero so that equal selections give
    // equal bytes. Ten flags take (10 + 7) / 8 = 2 bytes, and flag 9 sets bit 1 of byte 1.
    QByteArray bytes(static_cast<qsizetype>((bits.size() + 7) / 8), '\0');
    for (std::size_t i = 0; i < bits.size(); ++i)
        if (bits[i])
            bytes[static_cast<qsizetype>(i / 8)] = static_cast<char>(bytes[static_cast<qsizetype>(i / 8)] | (1 << (i % 8)));
    return bytes;
}

MeshRegionArgument readMeshRegion(const QJsonObject& argument, const PolygonMesh& mesh)
{
    // "region_id" is accepted here but not compared, because it can be checked only once the
    // region is resolved; resolveMeshRegion does that.
    rejectUnknownParameters(argument, {QStringLiteral("topology_id"), QStringLiteral("region_id"),
                                       QStringLiteral("center_mm"), QStringLiteral("radius_mm"),
                                       QStringLiteral("seed_triangle"), QStringLiteral("face_set"),
                                       QStringLiteral("triangles")});
    // Checked before any index is read, since triangle numbers from another topology could be in
    // range and still mean other faces. Without a "topology_id" the check is skipped.
    if (argument.contains(QLatin1String("topology_id"))
        && argument.value(QLatin1String("topology_id")).toString() != meshTopologyId(mesh))
        throw std::runtime_error("The mesh topology changed. Resolve the region again.");
    MeshRegionArgument parsed;
    // Converted to double before subtracting, so an empty mesh gives -1 instead of a huge unsigned
    // number.
    const double lastTriangle = static_cast<double>(mesh.triangles.size()) - 1.0;
    const bool hasCentre = argument.contains(QLatin1String("center_mm"));
    // The two flags must agree: both present gives a sphere, both absent gives none, and one alone
    // is refused.
    requireTrue(hasCentre == argument.contains(QLatin1String("radius_mm")),
                "Supply both a local centre and radius in millimetres.");
    if (hasCentre) {
        parsed.centre = jsonVec3(argument.value(QLatin1String("center_mm")), -10'000'000.0, 10'000'000.0);
        parsed.radius = requiredNumber(argument, QStringLiteral("radius_mm"), 0.0001, 10'000'000.0);
        parsed.hasSphere = true;
    }
    if (argument.contains(QLatin1String("seed_triangle")))
        parsed.seedTriangle = wholeIndex(argument, QStringLiteral("seed_triangle"), lastTriangle);
    if (argument.contains(QLatin1String("face_set"))) {
        parsed.faceSet = argument.value(QLatin1String("face_set")).toString();
        // An empty name means "no face set" to resolveFaceSetRegion, so letting it through would
        // silently select more than was asked for.
        requireTrue(!parsed.faceSet.isEmpty(), "Supply a stored face set name.");
    }
    if (argument.contains(QLatin1String("triangles"))) {
        // A value that is not an array converts to an empty one and is refused by the size check
        // that follows.
        const QJsonArray list = argument.value(QLatin1String("triangles")).toArray();
        requireTrue(!list.isEmpty() && list.size() <= 24'000, "Supply 1 to 24,000 explicit triangle indices.");
        parsed.triangles.reserve(static_cast<std::size_t>(list.size()));
        // Each entry is wrapped in a one-key object so that wholeIndex can apply the same range
        // and whole-number checks as for a named parameter.
        for (const QJsonValue& entry : list)
            parsed.triangles.push_back(wholeIndex(QJsonObject{{QStringLiteral("face"), entry}}, QStringLiteral("face"),
                                                  lastTriangle));
    }
    return parsed;
}

std::vector<bool> resolveFaceSetRegion(const PolygonMesh& mesh, const QJsonObject& selection,
                                       const MeshRegionArgument& argument)
{
    const std::size_t count = mesh.triangles.size();
    // Starts with every triangle selected and lets each given criterion remove some; an argument
    // with no criteria selects the whole mesh.
    std::vector<bool> region(count, true);
    if (!argument.faceSet.isEmpty()) {
        const QByteArray bits = base64FromJson(
            selection.value(QLatin1String("face_sets")).toObject().value(argument.faceSet));
        // The length must fit this triangle count exactly, which also keeps the bit reads below in
        // bounds.
        if (static_cast<std::size_t>(bits.size()) != (count + 7) / 8)
            throw std::runtime_error("The face set does not exist on this topology. Resolve or recreate the region.");
        // Reads the bit order that packBits writes: triangle 9 is bit 1 of byte 1.
        for (std::size_t t = 0; t < count; ++t)
            region[t] = (static_cast<unsigned char>(bits[static_cast<qsizetype>(t / 8)]) >> (t % 8)) & 1u;
    }
    if (!argument.triangles.empty()) {
        std::vector<bool> listed(count, false);
        // Indices are used directly, so the argument must have been read against this same mesh.
        // Repeats just set the same flag again.
        for (int t : argument.triangles)
            listed[static_cast<std::size_t>(t)] = true;
        for (std::size_t t = 0; t < count; ++t)
            region[t] = region[t] && listed[t];
    }
    if (argument.hasSphere) {
        const std::vector<Vec3> normals = triangleNormals(mesh, mesh.vertices);
        const MeshSphereRegion sphere{argument.centre, argument.radius};
        for (std::size_t t = 0; t < count; ++t) {
            // Triangles already ruled out skip the sphere test.
            if (!region[t])
                continue;
            const auto& tri = mesh.triangles[t];
            region[t] = triangleTouchesSphere({mesh.vertices[tri[0]], mesh.vertices[tri[1]], mesh.vertices[tri[2]]},
                                              sphere, normals[t]);
        }
    }
    if (argument.seedTriangle < 0)
        return region;
    const auto seed = static_cast<std::size_t>(argument.seedTriangle);
    // The seed must have survived all the narrowing above; otherwise the flood would start outside
    // the region.
    if (seed >= count || !region[seed])
        throw std::runtime_error("The seed triangle is outside this region.");
    // The neighbour across each half-edge, through manifold edges only.
    std::vector<std::int32_t> across(3 * count, -1);
    // Half-edges are numbered 3 * triangle + corner, so dividing by 3 gives the triangle. If
    // forward is 7 and backward is 12, triangle 2 gets neighbour 4 across corner 1, and triangle 4
    // gets neighbour 2 across corner 0. Border and non-manifold edges keep -1 and stop the flood.
    for (const auto& [key, edge] : buildEdgeMap(mesh)) {
        if (edge.nonManifold || edge.forward < 0 || edge.backward < 0)
            continue;
        across[static_cast<std::size_t>(edge.forward)] = edge.backward / 3;
        across[static_cast<std::size_t>(edge.backward)] = edge.forward / 3;
    }
    std::vector<bool> flooded(count, false);
    std::deque<std::size_t> queue{seed};
    flooded[seed] = true;
    while (!queue.empty()) {
        const std::size_t t = queue.front();
        queue.pop_front();
        for (std::size_t c = 0; c < 3; ++c) {
            const std::int32_t n = across[3 * t + c];
            if (n < 0 || flooded[static_cast<std::size_t>(n)] || !region[static_cast<std::size_t>(n)])
                continue;
            // Marked when queued, not when taken out, so a triangle reachable from several sides
            // enters the queue once.
            flooded[static_cast<std::size_t>(n)] = true;
            queue.push_back(static_cast<std::size_t>(n));
        }
    }
    return flooded;
}

QJsonObject meshRegionJson(const PolygonMesh& mesh, const std::vector<bool>& region, int offset)
{
    const QString topology = meshTopologyId(mesh);
    // The hash covers the topology id and the packed flags but not `offset`, so all pages of one
    // region share the same "region_id".
    QByteArray fingerprint = topology.toLatin1();
    fingerprint.append(packBits(region));
    QJsonArray listed;
    std::vector<bool> marked(mesh.vertices.size(), false);
    std::size_t markedCount = 0;
    Bounds box;
    int position = 0;
    for (std::size_t t = 0; t < mesh.triangles.size() && t < region.size(); ++t) {
        if (!region[t])
            continue;
        // `position` numbers the selected triangles, while `listed` collects one page of them. For
        // 300 selected and offset 128, positions 128 to 255 are listed and the next offset is 256.
        if (position >= offset && listed.size() < 128)
            listed.append(static_cast<qint64>(t));
        ++position;
        for (std::uint32_t v : mesh.triangles[t]) {
            if (marked[v])
                continue;
            marked[v] = true;
            // The first vertex sets both corners of the box, so the default box values never widen
            // the result.
            if (markedCount++ == 0)
                box = {mesh.vertices[v], mesh.vertices[v]};
            else
                box.include(mesh.vertices[v]);
        }
    }
    QJsonArray examples;
    // These examples are the lowest vertex indices of the whole region and do not change with the
    // page.
    for (std::size_t v = 0; v < marked.size() && examples.size() < 128; ++v)
        if (marked[v])
            examples.append(static_cast<qint64>(v));
    QJsonObject json;
    json.insert(QLatin1String("region_id"),
                QString::fromLatin1(QCryptographicHash::hash(fingerprint, QCryptographicHash::Sha256).toHex()));
    json.insert(QLatin1String("topology_id"), topology);
    json.insert(QLatin1String("triangle_count"), position);
    json.insert(QLatin1String("vertex_count"), static_cast<qint64>(markedCount));
    json.insert(QLatin1String("triangle_indices"), listed);
    json.insert(QLatin1String("example_vertex_indices"), examples);
    if (markedCount > 0)
        json.insert(QLatin1String("local_bounds"), boundsJson(box));
    // Left out on the last page, which tells the caller to stop: offset 256 with 44 listed reaches
    // 300 of 300.
    if (offset + listed.size() < position)
        json.insert(QLatin1String("next_face_offset"), static_cast<qint64>(offset + listed.size()));
    return json;
}

std::vector<bool> resolveMeshRegion(const QJsonObject& argument, const PolygonMesh& mesh,
                                    const QJsonObject& selection)
{
    std::vector<bool> region = resolveFaceSetRegion(mesh, selection, readMeshRegion(argument, mesh));
    // Resolving again and comparing hashes catches changes that keep the topology, such as a face
    // set of the same name with different contents.
    if (argument.contains(QLatin1String("region_id"))
        && meshRegionJson(mesh, region, 0).value(QLatin1String("region_id")) != argument.value(QLatin1String("region_id")))
        throw std::runtime_error("The region changed. Resolve it again before modifying the surface.");
    return region;
}

} // namespace ruvo
