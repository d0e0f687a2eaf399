/*
 * Runs named operations that act on a whole mesh object. The dispatcher picks a handler, which
 * checks its arguments and returns a JSON report. Baking touches only the entity's editing record,
 * while the Boolean samples both meshes into a separate result and replaces the mesh at the end,
 * so a refusal or a failed reconstruction leaves mesh and entity as they were.
 */
#include "mesh/workbench/mesh_operation.h"

#include "mesh/core/mesh_diagnostics.h"
#include "mesh/editing/voxel_reconstruction.h"
#include "model/records/argument_readers.h"
#include "model/records/entity.h"
#include "model/records/polygon_mesh.h"

#include <QJsonValue>
#include <QStringList>

#include <stdexcept>

namespace ruvo {

namespace {

QJsonObject bakeSubd(Entity& entity, const QJsonObject& arguments)
{
    // The empty list means that any argument at all is refused.
    rejectUnknownParameters(arguments, {});
    if (!entity.meshEditing.contains(QLatin1String("subd")))
        throw std::runtime_error("Apply a SubD level before baking.");
    // The mesh already holds the evaluated surface, so dropping the record is the whole bake.
    entity.meshEditing.remove(QLatin1String("subd"));
    return {{QStringLiteral("subd_baked"), true}};
}

QJsonObject meshBoolean(PolygonMesh& mesh, Entity& entity, const QJsonObject& arguments, const PolygonMesh* tool,
                        const std::function<bool()>& cancel)
{
    rejectUnknownParameters(arguments, {QStringLiteral("cell_mm"), QStringLiteral("tool_id"),
        QStringLiteral("boolean_mode"), QStringLiteral("rebuild_attributes"), QStringLiteral("quad_layout"),
        QStringLiteral("require_connected"), QStringLiteral("max_sample_error_mm")});
    if (!tool)
        throw std::runtime_error("Mesh Boolean needs a distinct editable tool mesh.");
    const bool rebuild = optionalBool(arguments, QStringLiteral("rebuild_attributes"), false);
    if (mesh.rig)
        throw std::runtime_error("Bake or copy the rig as an unrigged mesh before changing all topology.");
    // The result has new triangles and vertices, so colors, materials, normals and UVs tied to the
    // old ones cannot carry over; the caller has to accept that loss explicitly.
    if (!rebuild && (!entity.faceColors.isEmpty() || !entity.renderFaceMaterials.isEmpty() || !mesh.normals.empty()
                     || !mesh.uvs.empty()))
        throw std::runtime_error("This operation rebuilds per-face appearance, vertex normals or Boolean UVs. "
                                 "Use rebuild_attributes to allow that on this object.");
    const QString modeName = arguments.value(QLatin1String("boolean_mode")).toString();
    const QStringList modes{QStringLiteral("union"), QStringLiteral("intersection"), QStringLiteral("difference")};
    if (!modes.contains(modeName))
        throw std::runtime_error("Set boolean_mode to union, intersection or difference.");
    // The list position is added to Union, so the enumerators must follow it in the order of the
    // list: "difference" has index 2 and gives Union + 2.
    const auto mode = VoxelMode(int(VoxelMode::Union) + int(modes.indexOf(modeName)));
    const bool connected = optionalBool(arguments, QStringLiteral("require_connected"), false);
    if (connected && mode != VoxelMode::Union)
        throw std::runtime_error("A connected result can be requested for mesh union.");
    // The name is let through the parameter check above only so that this more specific message
    // can be given.
    if (arguments.contains(QLatin1String("max_sample_error_mm")))
        throw std::runtime_error("A source deviation limit applies to voxel remesh and retopology.");
    const double cell = requiredNumber(arguments, QStringLiteral("cell_mm"), 0.0001, 1'000'000.0);

    // Calling an empty std::function throws, so a missing cancel is replaced by one that never
    // asks to stop.
    ReconstructedMesh rebuilt = reconstructMesh(mesh, tool, cell, mode, cancel ? cancel : [] { return false; });
    QJsonObject report = rebuilt.report;
    if (connected) {
        // Checked on the rebuilt mesh while the original is still in place. A count missing from
        // the diagnostics reads as 0, which passes for the edge counts but fails for the component
        // count, as that must be 1.
        const QJsonObject found = meshDiagnostics(rebuilt.mesh, false, std::nullopt, nullptr);
        const auto count = [&](const char* key) { return found.value(QLatin1String(key)).toInt(0); };
        if (count("connected_components") != 1 || count("boundary_edges") != 0 || count("nonmanifold_edges") != 0
            || count("winding_conflict_edges") != 0)
            throw std::runtime_error(
                "The meshes did not form one closed connected piece. Check the overlap and sampling size.");
        report.insert(QStringLiteral("connected_components"), 1);
    }
    // First change to the caller's data; no check follows it. The per-face lists are cleared along
    // with it because their entries belong to the former triangles.
    mesh = std::move(rebuilt.mesh);
    entity.faceColors.clear();
    entity.renderFaceMaterials.clear();
    // The object's material is kept, so the report tells the caller that its texture now lies on
    // rebuilt coordinates.
    if (!entity.renderMaterial.isEmpty())
        report.insert(QStringLiteral("texture_coordinates_rebuilt"), true);
    return report;
}

} // namespace

QJsonObject runMeshOperation(const QString& operation, PolygonMesh& mesh, Entity& entity, const QJsonObject& arguments,
                             const PolygonMesh* tool, const std::function<bool()>& cancel)
{
    if (operation == QLatin1String("bake_subd"))
        return bakeSubd(entity, arguments);
    if (operation == QLatin1String("mesh_boolean"))
        return meshBoolean(mesh, entity, arguments, tool, cancel);
    // Names are matched exactly, including case.
    throw std::runtime_error("Unknown mesh operation: " + operation.toStdString());
}

} // namespace ruvo
