#include "mesh/subd/subd_transform.h"

#include "mesh/core/mesh_identity.h"
#include "mesh/subd/mesh_editing_state.h"
#include "mesh/subd/subd_cage.h"
#include "mesh/subd/subd_layout.h"
#include "model/records/entity.h"

#include <stdexcept>

namespace ruvo {
namespace {

const QLatin1String kSubd("subd");

// Entries of the cage's editing state that name its triangles by index
// stay right under a mirror; only their topology id follows the turned
// triangles. Saved sculpt levels are not mirrored and go stale.
void restampCageEntries(QJsonObject& editing, const QString& oldTopology, const QString& newTopology)
{
    for (const char* key : {"selection", "quad_layout", "subd_creases"}) {
        QJsonObject entry = editing.value(QLatin1String(key)).toObject();
        if (entry.value(QLatin1String("topology_id")).toString() != oldTopology)
            continue;
        entry.insert(QLatin1String("topology_id"), newTopology);
        editing.insert(QLatin1String(key), entry);
    }
}

// The entity's surface evaluated again from its mirrored cage, or nothing
// when the surface carries work of its own that the new face order would lose.
std::optional<std::pair<Entity, PolygonMesh>> mirroredSurface(const Entity& entity, const PolygonMesh& evaluated,
                                                              const gp_Mat& linear)
{
    if (!currentMeshSelection(entity, evaluated).isEmpty())
        return std::nullopt;
    const QJsonObject record = entity.meshEditing.value(kSubd).toObject();
    const int level = record.value(QLatin1String("level")).toInt();
    if (level < 0 || level > 3)
        return std::nullopt;

    Entity mirrored = entity;
    PolygonMesh mesh = evaluated;
    QJsonObject reply;
    makeSubdCage(reply, mesh, mirrored, 0);

    // Painted only through the cage: the unmirrored cage's faces give the
    // surface its own face appearance. Which face each evaluated triangle
    // comes from follows from the cage's faces alone, without evaluating.
    Entity check = mirrored;
    if (level > 0) {
        QJsonObject layout;
        remapSubdFaceAppearance(check, subdControlFaces(mesh, check, false, layout), level);
    }
    if (check.faceColors != entity.faceColors || check.renderFaceMaterials != entity.renderFaceMaterials)
        return std::nullopt;

    const QString before = meshTopologyId(mesh);
    mesh.applyMatrix(linear);
    const QString after = meshTopologyId(mesh);
    restampCageEntries(mirrored.meshEditing, before, after);
    makeSubdCage(reply, mesh, mirrored, level);
    return std::pair{std::move(mirrored), std::move(mesh)};
}

} // namespace

PolygonMesh transformMeshEntity(Entity& entity, const gp_Mat& linear)
{
    PolygonMesh mesh = decodePolygonMeshData(entity.geometryData);
    const PolygonMesh evaluated = mesh;
    mesh.applyMatrix(linear);
    QByteArray blob = encodePolygonMeshData(mesh);

    QJsonObject record = entity.meshEditing.value(kSubd).toObject();
    const bool current = !record.isEmpty()
                         && record.value(QLatin1String("evaluated_hash")).toString() == blobContentHash(entity.geometryData);
    // A record that cannot be carried (a damaged cage) is left to refuse as
    // it would have before; the map itself still applies.
    try {
        if (current && linear.Determinant() > 0.0) {
            // Catmull-Clark points are affine combinations: the mapped cage
            // evaluates to the mapped surface, vertex for vertex.
            QJsonObject snapshot = record.value(QLatin1String("cage")).toObject();
            PolygonMesh cage = decodePolygonMeshData(base64FromJson(snapshot.value(QLatin1String("mesh"))));
            cage.applyMatrix(linear);
            snapshot.insert(QLatin1String("mesh"), base64Json(encodePolygonMeshData(cage)));
            record.insert(QLatin1String("cage"), snapshot);
            record.insert(QLatin1String("evaluated_hash"), blobContentHash(blob));
            entity.meshEditing.insert(kSubd, record);
        } else if (current) {
            if (auto surface = mirroredSurface(entity, evaluated, linear)) {
                surface->first.geometryData = encodePolygonMeshData(surface->second);
                entity = std::move(surface->first);
                return std::move(surface->second);
            }
        }
    } catch (const std::runtime_error&) {
    }
    entity.geometryData = std::move(blob);
    return mesh;
}

} // namespace ruvo
