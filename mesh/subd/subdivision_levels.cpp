/*
 * Moves a mesh between saved subdivision layers, and rebuilds a SubD record around a finer cage.
 * The first job walks one level at a time and files the level being left in the entity's
 * "multires" record; on the way up, reapplyDetails merges the edited coarse shape with the saved
 * finer one. The record counts only while its topology id matches the mesh, which ties one call to
 * the next. The second job evaluates twice on copies, compares the outcome with the given mesh,
 * and writes to the entity last.
 */
#include "mesh/subd/subdivision_levels.h"

#include "mesh/core/mesh_identity.h"
#include "mesh/core/mesh_subdivision.h"
#include "mesh/subd/authored_normals.h"
#include "mesh/subd/mesh_editing_state.h"
#include "mesh/subd/subd_cage.h"
#include "mesh/subd/subd_creases.h"
#include "mesh/subd/subd_layout.h"
#include "model/records/entity.h"
#include "model/records/polygon_mesh.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ruvo {
namespace {

const QLatin1String kMultires("multires");

PolygonMesh snapshotMesh(const QJsonObject& snapshot)
{
    return decodePolygonMeshData(base64FromJson(snapshot.value(QLatin1String("mesh"))));
}

// The finer layer D moved by the change made at the coarser level: fine
// (the edited coarse level subdivided) minus S (the saved coarse layer
// subdivided).
PolygonMesh reapplyDetails(const PolygonMesh& fine, const QJsonObject& coarse, const QJsonObject& finer)
{
    // For example, where a saved coarse layer subdivides to x = 1.0, the edited one to 1.2 and the
    // saved fine vertex is at 1.05, the result is 1.05 + (1.2 - 1.0) = 1.25.
    const PolygonMesh s = subdivideMesh(snapshotMesh(coarse), true);
    PolygonMesh d = snapshotMesh(finer);
    // Equal triangle lists let one index j name the same vertex in all three meshes; without that
    // the sum below would mix unrelated points.
    if (d.rig || s.triangles != d.triangles || fine.triangles != s.triangles)
        throw std::runtime_error("Saved subdivision layers have different topology.");
    // The loop overwrites the positions, and carryAuthoredNormals needs the old ones beside the
    // moved mesh.
    const std::vector<Vec3> kept = d.vertices;
    for (std::size_t j = 0; j < d.vertices.size(); ++j)
        d.vertices[j] += fine.vertices[j] - s.vertices[j];
    carryAuthoredNormals(d, kept);
    validatePolygonMesh(d);
    return d;
}

} // namespace

void setSubdivisionLevel(PolygonMesh& mesh, Entity& entity, int level)
{
    if (level < 0 || level > 3)
        throw std::runtime_error("Choose a subdivision level from 0 to 3.");
    if (mesh.rig)
        throw std::runtime_error("Subdivision layers require an unrigged mesh.");

    const QJsonObject multires = entity.meshEditing.value(kMultires).toObject();
    QJsonObject levels;
    int current = 0;
    // With no record, or one for another topology, the mesh as it stands counts as level 0 with no
    // saved layers.
    if (!multires.isEmpty() && multires.value(QLatin1String("topology_id")) == QJsonValue(meshTopologyId(mesh))) {
        levels = multires.value(QLatin1String("levels")).toObject();
        const QJsonValue saved = multires.value(QLatin1String("level"));
        // A missing or non-numeric level turns into -1 and is refused, as are 1.5 and 4.
        const double d = saved.toDouble(-1.0);
        if (!saved.isDouble() || d != std::floor(d) || d < 0.0 || d > 3.0)
            throw std::runtime_error("Invalid saved subdivision level.");
        current = static_cast<int>(d);
    }

    while (current != level) {
        // Taken before the step changes mesh or entity, so it holds the level being left, edits
        // included.
        const QJsonObject snapshot = saveMeshFaceAppearance(mesh, entity);
        const QString here = QString::number(current);
        if (level < current) {
            const QJsonObject coarser = levels.value(QString::number(current - 1)).toObject();
            if (coarser.isEmpty())
                throw std::runtime_error("The coarser subdivision level is missing.");
            mesh = snapshotMesh(coarser);
            restoreMeshFaceAppearance(entity, coarser);
            --current;
        } else {
            PolygonMesh fine = subdivideMesh(mesh, true, &entity);
            // A selection names triangles by index, and the finer mesh has other triangles.
            entity.meshEditing.remove(QLatin1String("selection"));
            const QJsonObject coarse = levels.value(here).toObject();
            const QJsonObject finer = levels.value(QString::number(current + 1)).toObject();
            // Details can be carried only if both layers were saved earlier; on a first climb the
            // plain subdivided mesh stands.
            if (!coarse.isEmpty() && !finer.isEmpty()) {
                fine = reapplyDetails(fine, coarse, finer);
                restoreMeshFaceAppearance(entity, finer);
            }
            mesh = std::move(fine);
            ++current;
        }
        // Stored last because the climb above must still read the older coarse layer; with the new
        // snapshot in its place the difference would be zero and the coarse edit would not reach
        // the finer level.
        levels.insert(here, snapshot);
    }

    QJsonObject stored;
    stored.insert(QLatin1String("topology_id"), meshTopologyId(mesh));
    stored.insert(QLatin1String("level"), level);
    stored.insert(QLatin1String("levels"), levels);
    entity.meshEditing.insert(kMultires, stored);
}

QJsonObject refineSubdCage(const PolygonMesh& mesh, Entity& entity)
{
    const QJsonObject record = entity.meshEditing.value(QLatin1String("subd")).toObject();
    const QJsonValue savedLevel = record.value(QLatin1String("level"));
    // Only the exact numbers 2 and 3 pass; anything else becomes 0 and is refused below.
    const int level = savedLevel.isDouble() && (savedLevel.toDouble() == 2.0 || savedLevel.toDouble() == 3.0)
                          ? static_cast<int>(savedLevel.toDouble())
                          : 0;
    if (level != 2 && level != 3)
        throw std::runtime_error("Apply SubD level 2 or 3 before refining its control cage.");

    PolygonMesh refined = mesh;
    Entity copy = entity;
    QJsonObject reply;
    SubdCreases creases;
    // Evaluating the old cage at level 1 leaves in refined the mesh that becomes the new cage.
    makeSubdCage(reply, refined, copy, 1, &creases);
    const std::size_t controls = refined.vertices.size();
    // Without the old record the second evaluation starts from the refined mesh as its cage. A
    // level 3 surface is then one step plus two more.
    copy.meshEditing.remove(QLatin1String("subd"));
    storeSubdCreases(copy, refined, creases);
    // Every refined face is a quad; pairing (2k + 1, 2k) gives it back its
    // corners from the same first corner, so re-evaluation runs in order.
    std::vector<std::pair<int, int>> pairs;
    // Eight triangles give the pairs (1, 0), (3, 2), (5, 4) and (7, 6).
    pairs.reserve(refined.triangles.size() / 2);
    for (std::size_t k = 0; k < refined.triangles.size() / 2; ++k)
        pairs.emplace_back(static_cast<int>(2 * k + 1), static_cast<int>(2 * k));
    copy.meshEditing.insert(QLatin1String("quad_layout"), quadLayoutRecord(refined, pairs));

    makeSubdCage(reply, refined, copy, level - 1);
    // The equal vertex counts also keep the position loop below within both arrays.
    if (refined.triangles != mesh.triangles || refined.vertices.size() != mesh.vertices.size()
        || refined.uvs != mesh.uvs || copy.faceColors != entity.faceColors
        || copy.renderFaceMaterials != entity.renderFaceMaterials)
        throw std::runtime_error("Refining this cage would change evaluated topology or surface appearance.");
    double delta = 0.0;
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i)
        delta = std::max(delta, length(refined.vertices[i] - mesh.vertices[i]));
    if (delta > 1e-8)
        throw std::runtime_error("The refined cage did not reproduce the evaluated positions.");

    QJsonObject subd = copy.meshEditing.value(QLatin1String("subd")).toObject();
    // The entity keeps its geometry, and the new evaluation matches it only within the tolerance,
    // so the hash of the existing data is carried over instead of a new one.
    subd.insert(QLatin1String("evaluated_hash"), record.value(QLatin1String("evaluated_hash")));
    entity.meshEditing.insert(QLatin1String("subd"), subd);

    QJsonObject report;
    report.insert(QLatin1String("control_count"), static_cast<qint64>(controls));
    report.insert(QLatin1String("subd_level"), level - 1);
    report.insert(QLatin1String("cage_topology_id"),
                  subd.value(QLatin1String("control_layout")).toObject().value(QLatin1String("topology_id")));
    report.insert(QLatin1String("max_reevaluation_delta_mm"), delta);
    return report;
}

} // namespace ruvo
