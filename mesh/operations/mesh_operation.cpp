#include "mesh/operations/mesh_operation.h"

#include "mesh/cage/edge_ring.h"
#include "mesh/core/edge_split_rebuild.h"
#include "mesh/core/mesh_diagnostics.h"
#include "mesh/core/mesh_repair.h"
#include "mesh/core/region_extrusion.h"
#include "mesh/core/voxel_source.h"
#include "mesh/core/mesh_face_carry.h"
#include "mesh/core/mesh_identity.h"
#include "mesh/editing/mesh_region.h"
#include "mesh/editing/mesh_remesh.h"
#include "mesh/editing/surface_deviation.h"
#include "mesh/editing/surface_relax.h"
#include "mesh/editing/voxel_reconstruction.h"
#include "mesh/subd/subd_layout.h"
#include "mesh/subd/mesh_editing_state.h"
#include "mesh/subd/subd_cage.h"
#include "mesh/subd/subdivision_levels.h"
#include "mesh/subd/vertex_edit_weights.h"
#include "model/records/argument_readers.h"
#include "model/records/entity.h"
#include "model/records/polygon_mesh.h"

#include <QJsonArray>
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

// Voxel remesh, retopology and the Booleans with `tool`: the mesh rebuilt on a grid.
QJsonObject rebuildMesh(const QString& operation, PolygonMesh& mesh, Entity& entity, const QJsonObject& arguments,
                        const PolygonMesh* tool, const std::function<bool()>& cancel)
{
    rejectUnknownParameters(arguments, {QStringLiteral("cell_mm"), QStringLiteral("tool_id"),
        QStringLiteral("boolean_mode"), QStringLiteral("rebuild_attributes"), QStringLiteral("quad_layout"),
        QStringLiteral("require_connected"), QStringLiteral("max_sample_error_mm")});
    if ((tool != nullptr) != (operation == QLatin1String("mesh_boolean")))
        throw std::runtime_error("Mesh Boolean needs a distinct editable tool mesh.");
    const bool rebuild = optionalBool(arguments, QStringLiteral("rebuild_attributes"), false);
    if (mesh.rig)
        throw std::runtime_error("Bake or copy the rig as an unrigged mesh before changing all topology.");
    if (!rebuild && (!entity.faceColors.isEmpty() || !entity.renderFaceMaterials.isEmpty() || !mesh.normals.empty()
                     || (tool && !mesh.uvs.empty())))
        throw std::runtime_error("This operation rebuilds per-face appearance, vertex normals or Boolean UVs. "
                                 "Use rebuild_attributes to allow that on this object.");
    VoxelMode mode = operation == QLatin1String("retopology") ? VoxelMode::Retopology : VoxelMode::Remesh;
    if (tool) {
        const QString modeName = arguments.value(QLatin1String("boolean_mode")).toString();
        const QStringList modes{QStringLiteral("union"), QStringLiteral("intersection"), QStringLiteral("difference")};
        if (!modes.contains(modeName))
            throw std::runtime_error("Set boolean_mode to union, intersection or difference.");
        mode = VoxelMode(int(VoxelMode::Union) + int(modes.indexOf(modeName)));
    }
    const bool connected = optionalBool(arguments, QStringLiteral("require_connected"), false);
    if (connected && mode != VoxelMode::Union)
        throw std::runtime_error("A connected result can be requested for mesh union.");
    if (tool && arguments.contains(QLatin1String("max_sample_error_mm")))
        throw std::runtime_error("A source deviation limit applies to voxel remesh and retopology.");
    const double cell = requiredNumber(arguments, QStringLiteral("cell_mm"), 0.0001, 1'000'000.0);
    const std::function<bool()> stop = cancel ? cancel : [] { return false; };

    ReconstructedMesh rebuilt = reconstructMesh(mesh, tool, cell, mode, stop);
    QJsonObject report = rebuilt.report;
    if (arguments.contains(QLatin1String("max_sample_error_mm"))) {
        const double tolerance = requiredNumber(arguments, QStringLiteral("max_sample_error_mm"), 0.000001, 1'000'000.0);
        const DeviationCheck forward = surfaceDeviation(rebuilt.mesh, polygon_voxel::Source(mesh, false), tolerance, stop);
        const DeviationCheck backward = forward.within
            ? surfaceDeviation(mesh, polygon_voxel::Source(rebuilt.mesh, false), tolerance, stop)
            : DeviationCheck{};
        if (!forward.within || !backward.within)
            throw std::runtime_error(
                "Rebuilt mesh exceeds the requested sampled deviation. Try a finer cell or a different tolerance.");
        report.insert(QStringLiteral("max_bidirectional_sample_error_mm"), std::max(forward.largestMm, backward.largestMm));
        report.insert(QStringLiteral("sample_tolerance_mm"), tolerance);
        report.insert(QStringLiteral("deviation_scope"),
                      QStringLiteral("Bidirectional samples of vertices and triangle centroids on the source and "
                                     "rebuilt surfaces."));
    }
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
    if (mode == VoxelMode::Retopology && optionalBool(arguments, QStringLiteral("quad_layout"), true))
        report.insert(QStringLiteral("quad_layout"), quadLayoutReport(entity, mesh, 36.0));
    if (tool && !entity.renderMaterial.isEmpty())
        report.insert(QStringLiteral("texture_coordinates_rebuilt"), true);
    return report;
}

QJsonObject relaxSurface(PolygonMesh& mesh, const Entity& entity, const QJsonObject& arguments,
                         const QJsonObject& region)
{
    rejectUnknownParameters(arguments, {QStringLiteral("iterations"), QStringLiteral("preserve_detail"),
                                        QStringLiteral("preserve_volume")});
    const QJsonObject selection = currentMeshSelection(entity, mesh);
    const std::vector<bool> triangles = region.isEmpty() ? std::vector<bool>{} : resolveMeshRegion(region, mesh, selection);
    std::vector<double> weights = vertexEditWeights(mesh, selection, triangles);
    const PolygonMesh unedited = mesh;
    const bool detail = optionalBool(arguments, QStringLiteral("preserve_detail"), true);
    const bool volume = optionalBool(arguments, QStringLiteral("preserve_volume"), false);
    const int iterations = optionalWholeNumber(arguments, QStringLiteral("iterations"), 15, 3, 1);
    const std::vector<bool> limited = relaxMeshSurface(mesh, unedited, weights, iterations, detail, volume);
    return {{QStringLiteral("detail_protection"), detail}, {QStringLiteral("volume_preservation"), volume},
            {QStringLiteral("motion_limited_vertices"),
             static_cast<qint64>(std::count(limited.begin(), limited.end(), true))}};
}

QJsonObject extrudeRegion(PolygonMesh& mesh, Entity& entity, const QJsonObject& arguments, const QJsonObject& region)
{
    rejectUnknownParameters(arguments, {QStringLiteral("distance")});
    if (region.isEmpty())
        throw std::runtime_error("Identify the connected planar patch in region.");
    const QJsonObject selection = currentMeshSelection(entity, mesh);
    const std::vector<bool> triangles = resolveMeshRegion(region, mesh, selection);
    const double distance = requiredNumber(arguments, QStringLiteral("distance"), -20'000.0, 20'000.0);
    ExtrusionResult result = extrudeMeshRegion(mesh, entity, triangles, distance);
    carrySculptMask(entity, mesh, selection, result.sources, result.parents, {});
    return result.report;
}

QJsonObject repairMesh(PolygonMesh& mesh, Entity& entity, const QJsonObject& arguments)
{
    rejectUnknownParameters(arguments, {QStringLiteral("weld"), QStringLiteral("max_hole_mm"),
                                        QStringLiteral("split_nonmanifold"), QStringLiteral("fill_curved_holes")});
    const bool curved = optionalBool(arguments, QStringLiteral("fill_curved_holes"), false);
    const bool split = optionalBool(arguments, QStringLiteral("split_nonmanifold"), false);
    const double hole = arguments.contains(QLatin1String("max_hole_mm"))
                            ? requiredNumber(arguments, QStringLiteral("max_hole_mm"), 0.0, 10'000'000.0)
                            : 0.0;
    const bool weld = optionalBool(arguments, QStringLiteral("weld"), true);
    return repairPolygonMesh(mesh, entity, weld, hole, split, curved);
}

QJsonObject multiresLevel(PolygonMesh& mesh, Entity& entity, const QJsonObject& arguments)
{
    rejectUnknownParameters(arguments, {QStringLiteral("level")});
    setSubdivisionLevel(mesh, entity, mcpWholeNumber(arguments, QStringLiteral("level"), 0, 3));
    return meshEditingSummary(mesh, entity);
}

QJsonObject buildQuads(PolygonMesh& mesh, Entity& entity, const QJsonObject& arguments)
{
    rejectUnknownParameters(arguments, {QStringLiteral("crease_angle_deg")});
    const double angle = arguments.contains(QLatin1String("crease_angle_deg"))
                             ? requiredNumber(arguments, QStringLiteral("crease_angle_deg"), 1.0, 65.0)
                             : 36.0;
    return quadLayoutReport(entity, mesh, angle);
}

QJsonObject edgeRing(const PolygonMesh& mesh, const Entity& entity, const QJsonObject& arguments,
                     const QJsonObject& region)
{
    rejectUnknownParameters(arguments, {QStringLiteral("edge_vertices"), QStringLiteral("quad_offset"),
                                        QStringLiteral("topology_id")});
    if (!region.isEmpty())
        throw std::runtime_error("Start the quad ring at edge_vertices.");
    const QString topology = meshTopologyId(mesh);
    if (arguments.contains(QLatin1String("topology_id"))
        && arguments.value(QLatin1String("topology_id")) != QJsonValue(topology))
        throw std::runtime_error("Mesh topology changed. Trace the edge ring again.");
    const QJsonArray ends = arguments.value(QLatin1String("edge_vertices")).toArray();
    if (ends.size() != 2)
        throw std::runtime_error("Supply two distinct zero-based vertex indices in edge_vertices.");
    const auto a = static_cast<std::uint32_t>(readTopologyIndex(ends, mesh, 0));
    const auto b = static_cast<std::uint32_t>(readTopologyIndex(ends, mesh, 1));
    if (a == b)
        throw std::runtime_error("The ring edge needs distinct vertices.");
    const EdgeRing ring = traceEdgeRing(entity, mesh, a, b);
    const int offset = optionalWholeNumber(arguments, QStringLiteral("quad_offset"), 1'048'576, 0, 0);
    QJsonObject report = edgeRingJson(ring, offset);
    report.insert(QStringLiteral("topology_id"), topology);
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
        if (operation == QLatin1String("build_quads"))
            return buildQuads(mesh, entity, arguments);
        rejectUnknownParameters(arguments, {QStringLiteral("quad_offset")});
        return quadLoopsReport(entity, mesh,
                               optionalWholeNumber(arguments, QStringLiteral("quad_offset"), 1'048'576, 0, 0));
    }
    if (operation == QLatin1String("edge_ring"))
        return edgeRing(mesh, entity, arguments, region);
    if (operation == QLatin1String("loop_cut")) {
        rejectUnknownParameters(arguments, {QStringLiteral("edge_vertices"), QStringLiteral("topology_id"),
                                            QStringLiteral("fraction")});
        if (!region.isEmpty())
            throw std::runtime_error("Start the quad ring at edge_vertices.");
        throw std::runtime_error("Not available in this build: loop_cut");
    }
    if (operation == QLatin1String("sculpt_mask"))
        return sculptMask(mesh, entity, arguments, region);
    if (operation == QLatin1String("face_set"))
        return faceSet(mesh, entity, arguments, region);
    if (operation == QLatin1String("relax_surface"))
        return relaxSurface(mesh, entity, arguments, region);
    if (operation == QLatin1String("extrude_region"))
        return extrudeRegion(mesh, entity, arguments, region);
    if (!region.isEmpty())
        throw std::runtime_error(
            "This operation acts on the complete object. Use a local brush or relaxation for a region.");
    if (operation == QLatin1String("repair_mesh"))
        return repairMesh(mesh, entity, arguments);
    if (operation == QLatin1String("simplify_mesh"))
        return remeshToTarget(mesh, entity, arguments, cancel ? cancel : [] { return false; });
    if (operation == QLatin1String("multires_level"))
        return multiresLevel(mesh, entity, arguments);
    if (operation == QLatin1String("clear_multires")) {
        rejectUnknownParameters(arguments, {});
        entity.meshEditing.remove(QLatin1String("multires"));
        return meshEditingSummary(mesh, entity);
    }
    if (operation == QLatin1String("subd_level"))
        return subdLevel(mesh, entity, arguments);
    if (operation == QLatin1String("bake_subd"))
        return bakeSubd(entity, arguments);
    if (operation == QLatin1String("voxel_remesh") || operation == QLatin1String("retopology")
        || operation == QLatin1String("mesh_boolean"))
        return rebuildMesh(operation, mesh, entity, arguments, tool, cancel);
    if (isSharedMeshOperation(operation))
        throw std::runtime_error("Not available in this build: " + operation.toStdString());
    throw std::runtime_error("Unknown mesh operation: " + operation.toStdString());
}

} // namespace ruvo
