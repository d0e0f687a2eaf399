#include "mesh/operations/mesh_operation.h"

#include "mesh/core/mesh_diagnostics.h"
#include "mesh/core/mesh_face_carry.h"
#include "mesh/core/mesh_identity.h"
#include "mesh/editing/mesh_region.h"
#include "mesh/editing/voxel_reconstruction.h"
#include "mesh/subd/mesh_editing_state.h"
#include "mesh/subd/subd_cage.h"
#include "mesh/subd/subdivision_levels.h"
#include "mesh/subd/vertex_edit_weights.h"
#include "model/records/argument_readers.h"
#include "model/records/entity.h"
#include "model/records/polygon_mesh.h"

#include <QJsonValue>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ruvo {

namespace {

QJsonObject bakeSubd(Entity& entity, const QJsonObject& arguments)
{
    rejectUnknownParameters(arguments, {});
    if (!entity.meshEditing.contains(QLatin1String("subd")))
        throw std::runtime_error("Apply a SubD level before baking.");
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
    if (!rebuild && (!entity.faceColors.isEmpty() || !entity.renderFaceMaterials.isEmpty() || !mesh.normals.empty()
                     || !mesh.uvs.empty()))
        throw std::runtime_error("This operation rebuilds per-face appearance, vertex normals or Boolean UVs. "
                                 "Use rebuild_attributes to allow that on this object.");
    const QString modeName = arguments.value(QLatin1String("boolean_mode")).toString();
    const QStringList modes{QStringLiteral("union"), QStringLiteral("intersection"), QStringLiteral("difference")};
    if (!modes.contains(modeName))
        throw std::runtime_error("Set boolean_mode to union, intersection or difference.");
    const auto mode = VoxelMode(int(VoxelMode::Union) + int(modes.indexOf(modeName)));
    const bool connected = optionalBool(arguments, QStringLiteral("require_connected"), false);
    if (connected && mode != VoxelMode::Union)
        throw std::runtime_error("A connected result can be requested for mesh union.");
    if (arguments.contains(QLatin1String("max_sample_error_mm")))
        throw std::runtime_error("A source deviation limit applies to voxel remesh and retopology.");
    const double cell = requiredNumber(arguments, QStringLiteral("cell_mm"), 0.0001, 1'000'000.0);

    ReconstructedMesh rebuilt = reconstructMesh(mesh, tool, cell, mode, cancel ? cancel : [] { return false; });
    QJsonObject report = rebuilt.report;
    if (connected) {
        const QJsonObject found = meshDiagnostics(rebuilt.mesh, false, std::nullopt, nullptr);
        const auto count = [&](const char* key) { return found.value(QLatin1String(key)).toInt(0); };
        if (count("connected_components") != 1 || count("boundary_edges") != 0 || count("nonmanifold_edges") != 0
            || count("winding_conflict_edges") != 0)
            throw std::runtime_error(
                "The meshes did not form one closed connected piece. Check the overlap and sampling size.");
        report.insert(QStringLiteral("connected_components"), 1);
    }
    mesh = std::move(rebuilt.mesh);
    entity.faceColors.clear();
    entity.renderFaceMaterials.clear();
    if (!entity.renderMaterial.isEmpty())
        report.insert(QStringLiteral("texture_coordinates_rebuilt"), true);
    return report;
}

// The shared first step of masks and face sets: "set" when absent or not text.
bool readSetMode(const QJsonObject& arguments)
{
    const QJsonValue mode = arguments.value(QLatin1String("mode"));
    if (!mode.isString())
        return true;
    if (mode.toString() == QLatin1String("set"))
        return true;
    if (mode.toString() == QLatin1String("clear"))
        return false;
    throw std::runtime_error("Use set or clear for masks and face sets.");
}

QJsonObject storeSelection(PolygonMesh& mesh, Entity& entity, QJsonObject selection)
{
    storeMeshSelection(entity, mesh, std::move(selection));
    return meshEditingSummary(mesh, entity);
}

QJsonObject resolveRegion(const PolygonMesh& mesh, const Entity& entity, const QJsonObject& arguments,
                          const QJsonObject& region)
{
    rejectUnknownParameters(arguments, {QStringLiteral("face_offset")});
    const int offset = optionalWholeNumber(arguments, QStringLiteral("face_offset"), 1'048'576, 0, 0);
    const QJsonObject selection = currentMeshSelection(entity, mesh);
    if (mesh.rig && mesh.rig->isPosed()) {
        PolygonMesh posed = mesh;
        posed.vertices = mesh.rig->posedVertices(mesh);
        return meshRegionJson(posed, resolveMeshRegion(region, posed, selection), offset);
    }
    return meshRegionJson(mesh, resolveMeshRegion(region, mesh, selection), offset);
}

QJsonObject sculptMask(PolygonMesh& mesh, Entity& entity, const QJsonObject& arguments, const QJsonObject& region)
{
    const bool set = readSetMode(arguments);
    rejectUnknownParameters(arguments, {QStringLiteral("mode"), QStringLiteral("weight")});
    QJsonObject selection = currentMeshSelection(entity, mesh);
    if (!set && region.isEmpty()) {
        selection.remove(QLatin1String("mask"));
        return storeSelection(mesh, entity, selection);
    }
    const std::vector<bool> triangles = resolveMeshRegion(region, mesh, selection);
    const std::vector<double> weights = vertexEditWeights(mesh, {}, triangles);
    QByteArray mask = base64FromJson(selection.value(QLatin1String("mask")));
    if (static_cast<std::size_t>(mask.size()) != mesh.vertices.size())
        mask = QByteArray(static_cast<qsizetype>(mesh.vertices.size()), '\0');
    const double value = set ? 255.0
        * (arguments.contains(QLatin1String("weight")) ? requiredNumber(arguments, QStringLiteral("weight"), 0.0, 1.0)
                                                       : 1.0) : 0.0;
    const char byte = static_cast<char>(static_cast<unsigned char>(std::lround(value)));
    for (std::size_t v = 0; v < weights.size(); ++v)
        if (weights[v] > 0.0)
            mask[static_cast<qsizetype>(v)] = byte;
    selection.insert(QStringLiteral("mask"), QString::fromLatin1(mask.toBase64()));
    return storeSelection(mesh, entity, selection);
}

QJsonObject faceSet(PolygonMesh& mesh, Entity& entity, const QJsonObject& arguments, const QJsonObject& region)
{
    const bool set = readSetMode(arguments);
    rejectUnknownParameters(arguments, {QStringLiteral("mode"), QStringLiteral("set_name")});
    const QJsonValue nameValue = arguments.value(QLatin1String("set_name"));
    const QString name = nameValue.isString() ? nameValue.toString().simplified().left(80) : QString();
    if (name.isEmpty())
        throw std::runtime_error("Enter a face set name.");
    QJsonObject selection = currentMeshSelection(entity, mesh);
    QJsonObject sets = selection.value(QLatin1String("face_sets")).toObject();
    if (!set) {
        sets.remove(name);
    } else {
        if (sets.size() >= 32 && !sets.contains(name))
            throw std::runtime_error("The mesh has 32 face sets. Rename or remove a set first.");
        const std::vector<bool> triangles = resolveMeshRegion(region, mesh, selection);
        if (std::find(triangles.begin(), triangles.end(), true) == triangles.end())
            throw std::runtime_error("The region has no triangles.");
        sets.insert(name, QString::fromLatin1(packBits(triangles).toBase64()));
    }
    if (sets.isEmpty())
        selection.remove(QLatin1String("face_sets"));
    else
        selection.insert(QStringLiteral("face_sets"), sets);
    return storeSelection(mesh, entity, selection);
}

QJsonObject subdLevel(PolygonMesh& mesh, Entity& entity, const QJsonObject& arguments)
{
    rejectUnknownParameters(arguments, {QStringLiteral("level"), QStringLiteral("refine_cage")});
    if (optionalBool(arguments, QStringLiteral("refine_cage"), false)) {
        if (arguments.contains(QLatin1String("level")))
            throw std::runtime_error("Refine the cage without a level, or choose a level without refine_cage.");
        return refineSubdCage(mesh, entity);
    }
    const int level = mcpWholeNumber(arguments, QStringLiteral("level"), 0, 3);
    QJsonObject reply;
    return makeSubdCage(reply, mesh, entity, level);
}

} // namespace

bool isSharedMeshOperation(const QString& operation)
{
    static const QStringList shared{QStringLiteral("resolve_region"), QStringLiteral("inspect_quads"),
        QStringLiteral("build_quads"), QStringLiteral("edge_ring"), QStringLiteral("loop_cut"),
        QStringLiteral("extrude_region"), QStringLiteral("sculpt_mask"), QStringLiteral("face_set"),
        QStringLiteral("relax_surface"), QStringLiteral("repair_mesh"), QStringLiteral("simplify_mesh"),
        QStringLiteral("voxel_remesh"), QStringLiteral("retopology"), QStringLiteral("mesh_boolean"),
        QStringLiteral("multires_level"), QStringLiteral("clear_multires"), QStringLiteral("subd_level"),
        QStringLiteral("bake_subd"), QStringLiteral("subd_controls"), QStringLiteral("move_subd_controls"),
        QStringLiteral("fit_subd_controls")};
    return shared.contains(operation);
}

QJsonObject runMeshOperation(const QString& operation, PolygonMesh& mesh, Entity& entity, const QJsonObject& arguments,
                             const QJsonObject& region, const PolygonMesh* tool, const std::function<bool()>& cancel,
                             const std::vector<bool>& protectedVertices)
{
    static_cast<void>(protectedVertices); // read by the SubD control moves, not in this build
    if (operation == QLatin1String("resolve_region"))
        return resolveRegion(mesh, entity, arguments, region);
    if (operation == QLatin1String("build_quads") || operation == QLatin1String("inspect_quads")) {
        if (!region.isEmpty())
            throw std::runtime_error("Quad layout covers the entire mesh.");
        throw std::runtime_error("Not available in this build: " + operation.toStdString());
    }
    if (operation == QLatin1String("edge_ring") || operation == QLatin1String("loop_cut")) {
        if (!region.isEmpty())
            throw std::runtime_error("Start the quad ring at edge_vertices.");
        throw std::runtime_error("Not available in this build: " + operation.toStdString());
    }
    if (operation == QLatin1String("sculpt_mask"))
        return sculptMask(mesh, entity, arguments, region);
    if (operation == QLatin1String("face_set"))
        return faceSet(mesh, entity, arguments, region);
    if (operation == QLatin1String("relax_surface") || operation == QLatin1String("extrude_region"))
        throw std::runtime_error("Not available in this build: " + operation.toStdString());
    if (!region.isEmpty())
        throw std::runtime_error(
            "This operation acts on the complete object. Use a local brush or relaxation for a region.");
    if (operation == QLatin1String("subd_level"))
        return subdLevel(mesh, entity, arguments);
    if (operation == QLatin1String("bake_subd"))
        return bakeSubd(entity, arguments);
    if (operation == QLatin1String("mesh_boolean"))
        return meshBoolean(mesh, entity, arguments, tool, cancel);
    if (isSharedMeshOperation(operation))
        throw std::runtime_error("Not available in this build: " + operation.toStdString());
    throw std::runtime_error("Unknown mesh operation: " + operation.toStdString());
}

} // namespace ruvo
