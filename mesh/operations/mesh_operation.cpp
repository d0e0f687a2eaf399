/*
 * Carries out named mesh operations on a mesh and its entity and answers each with a JSON report.
 * The dispatcher at the end picks one helper by name; the helpers check their arguments, do the
 * work through the mesh libraries and describe the outcome. Topology ids tie vertex and control
 * indices to the mesh or cage they were read from. Operations that change the topology must also
 * bring the entity's per-face data and selection along or drop them. The subdivision helpers work
 * on the control cage stored with the entity instead of on the mesh.
 */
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
#include "mesh/subd/subd_control_edit.h"
#include "mesh/subd/subd_control_fit.h"
#include "mesh/subd/subdivision_levels.h"
#include "mesh/subd/vertex_edit_weights.h"
#include "model/records/argument_readers.h"
#include "model/records/entity.h"
#include "model/records/polygon_mesh.h"
#include "model/records/reply_numbers.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>
#include <stdexcept>

namespace ruvo {

namespace {

// Removes only the stored subdivision state. The mesh is left as it stands, so the surface of the
// current level becomes ordinary geometry.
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
    // One list serves all three rebuilds; settings that do not fit the chosen one are refused
    // further down or have no effect.
    rejectUnknownParameters(arguments, {QStringLiteral("cell_mm"), QStringLiteral("tool_id"),
        QStringLiteral("boolean_mode"), QStringLiteral("rebuild_attributes"), QStringLiteral("quad_layout"),
        QStringLiteral("require_connected"), QStringLiteral("max_sample_error_mm")});
    // Refuses both a Boolean without a tool and a tool given to another rebuild.
    if ((tool != nullptr) != (operation == QLatin1String("mesh_boolean")))
        throw std::runtime_error("Mesh Boolean needs a distinct editable tool mesh.");
    const bool rebuild = optionalBool(arguments, QStringLiteral("rebuild_attributes"), false);
    // A rebuild keeps none of the old vertices, so a rig bound to them would lose its meaning.
    if (mesh.rig)
        throw std::runtime_error("Bake or copy the rig as an unrigged mesh before changing all topology.");
    // Colours, materials and normals cannot follow the new triangles, so losing them needs the
    // caller's consent. UVs matter only with a tool, because a rebuild of one mesh carries them
    // over.
    if (!rebuild && (!entity.faceColors.isEmpty() || !entity.renderFaceMaterials.isEmpty() || !mesh.normals.empty()
                     || (tool && !mesh.uvs.empty())))
        throw std::runtime_error("This operation rebuilds per-face appearance, vertex normals or Boolean UVs. "
                                 "Use rebuild_attributes to allow that on this object.");
    VoxelMode mode = operation == QLatin1String("retopology") ? VoxelMode::Retopology : VoxelMode::Remesh;
    if (tool) {
        // A missing or non-text value reads as an empty string, which is not in the list and so is
        // refused.
        const QString modeName = arguments.value(QLatin1String("boolean_mode")).toString();
        const QStringList modes{QStringLiteral("union"), QStringLiteral("intersection"), QStringLiteral("difference")};
        if (!modes.contains(modeName))
            throw std::runtime_error("Set boolean_mode to union, intersection or difference.");
        // Depends on the list above having the order of the enum: difference is entry 2 and 2 + 2
        // = 4, VoxelMode::Difference. Change both together.
        mode = VoxelMode(int(VoxelMode::Union) + int(modes.indexOf(modeName)));
    }
    const bool connected = optionalBool(arguments, QStringLiteral("require_connected"), false);
    if (connected && mode != VoxelMode::Union)
        throw std::runtime_error("A connected result can be requested for mesh union.");
    if (tool && arguments.contains(QLatin1String("max_sample_error_mm")))
        throw std::runtime_error("A source deviation limit applies to voxel remesh and retopology.");
    const double cell = requiredNumber(arguments, QStringLiteral("cell_mm"), 0.0001, 1'000'000.0);
    // Calling an empty std::function throws, so a missing callback is replaced by one that never
    // cancels.
    const std::function<bool()> stop = cancel ? cancel : [] { return false; };

    // The result stays apart from the caller's mesh until the deviation and connection checks have
    // passed; a failure up to that point leaves mesh and entity as they were.
    ReconstructedMesh rebuilt = reconstructMesh(mesh, tool, cell, mode, stop);
    QJsonObject report = rebuilt.report;
    if (arguments.contains(QLatin1String("max_sample_error_mm"))) {
        const double tolerance = requiredNumber(arguments, QStringLiteral("max_sample_error_mm"), 0.000001, 1'000'000.0);
        // Two directions are needed. Samples of the new surface against the source find material
        // that should not be there; samples of the source against the new surface find parts that
        // were lost. The second is skipped once the first has failed.
        const DeviationCheck forward = surfaceDeviation(rebuilt.mesh, polygon_voxel::Source(mesh, false), tolerance, stop);
        const DeviationCheck backward = forward.within
            ? surfaceDeviation(mesh, polygon_voxel::Source(rebuilt.mesh, false), tolerance, stop)
            : DeviationCheck{};
        if (!forward.within || !backward.within)
            throw std::runtime_error(
                "Rebuilt mesh exceeds the requested sampled deviation. Try a finer cell or a different tolerance.");
        // The larger of the two directions is the figure reported.
        report.insert(QStringLiteral("max_bidirectional_sample_error_mm"), std::max(forward.largestMm, backward.largestMm));
        report.insert(QStringLiteral("sample_tolerance_mm"), tolerance);
        report.insert(QStringLiteral("deviation_scope"),
                      QStringLiteral("Bidirectional samples of vertices and triangle centroids on the source and "
                                     "rebuilt surfaces."));
    }
    if (connected) {
        // Overlapping inputs can still come out as separate pieces at this cell size, so the
        // finished mesh is examined rather than the inputs.
        const QJsonObject found = meshDiagnostics(rebuilt.mesh, false, std::nullopt, nullptr);
        // A count missing from the diagnostics reads as 0, which for connected_components fails
        // the test.
        const auto count = [&](const char* key) { return found.value(QLatin1String(key)).toInt(0); };
        if (count("connected_components") != 1 || count("boundary_edges") != 0 || count("nonmanifold_edges") != 0
            || count("winding_conflict_edges") != 0)
            throw std::runtime_error(
                "The meshes did not form one closed connected piece. Check the overlap and sampling size.");
        report.insert(QStringLiteral("connected_components"), 1);
    }
    mesh = std::move(rebuilt.mesh);
    // Entries of both tables belong to triangles that no longer exist.
    entity.faceColors.clear();
    entity.renderFaceMaterials.clear();
    // The layout is built from the new mesh, so this has to come after the move above. It is on
    // unless quad_layout is false, with the same 36 degrees that build_quads falls back to.
    if (mode == VoxelMode::Retopology && optionalBool(arguments, QStringLiteral("quad_layout"), true))
        report.insert(QStringLiteral("quad_layout"), quadLayoutReport(entity, mesh, 36.0));
    if (tool && !entity.renderMaterial.isEmpty())
        report.insert(QStringLiteral("texture_coordinates_rebuilt"), true);
    return report;
}

// Smooths the mesh, or a region of it, with per-vertex weights drawn from the stored selection and
// the region. The entity is only read, since vertices move but the topology stays.
QJsonObject relaxSurface(PolygonMesh& mesh, const Entity& entity, const QJsonObject& arguments,
                         const QJsonObject& region)
{
    rejectUnknownParameters(arguments, {QStringLiteral("iterations"), QStringLiteral("preserve_detail"),
                                        QStringLiteral("preserve_volume")});
    const QJsonObject selection = currentMeshSelection(entity, mesh);
    // Without a region the list is left empty instead of being filled with false, which would mark
    // every triangle as outside.
    const std::vector<bool> triangles = region.isEmpty() ? std::vector<bool>{} : resolveMeshRegion(region, mesh, selection);
    std::vector<double> weights = vertexEditWeights(mesh, selection, triangles);
    // Relaxation compares against the shape before the edit, so the copy must be taken before the
    // mesh is touched.
    const PolygonMesh unedited = mesh;
    const bool detail = optionalBool(arguments, QStringLiteral("preserve_detail"), true);
    const bool volume = optionalBool(arguments, QStringLiteral("preserve_volume"), false);
    // The numbers are the largest value, the fallback and the smallest: 1 to 15 passes, 3 when
    // none is given.
    const int iterations = optionalWholeNumber(arguments, QStringLiteral("iterations"), 15, 3, 1);
    const std::vector<bool> limited = relaxMeshSurface(mesh, unedited, weights, iterations, detail, volume);
    return {{QStringLiteral("detail_protection"), detail}, {QStringLiteral("volume_preservation"), volume},
            {QStringLiteral("motion_limited_vertices"),
             static_cast<qint64>(std::count(limited.begin(), limited.end(), true))}};
}

// Extrudes a resolved region by a signed distance and carries the sculpt mask over to the changed
// vertices and triangles.
QJsonObject extrudeRegion(PolygonMesh& mesh, Entity& entity, const QJsonObject& arguments, const QJsonObject& region)
{
    rejectUnknownParameters(arguments, {QStringLiteral("distance")});
    if (region.isEmpty())
        throw std::runtime_error("Identify the connected planar patch in region.");
    // Read before the extrusion, because the stored mask has one byte per vertex of the mesh as it
    // is now.
    const QJsonObject selection = currentMeshSelection(entity, mesh);
    const std::vector<bool> triangles = resolveMeshRegion(region, mesh, selection);
    // Negative distances are accepted and extrude against the direction of positive ones.
    const double distance = requiredNumber(arguments, QStringLiteral("distance"), -20'000.0, 20'000.0);
    ExtrusionResult result = extrudeMeshRegion(mesh, entity, triangles, distance);
    // Uses the origins recorded by the extrusion. The last argument is empty, as there are no cut
    // fractions here, unlike in loopCut.
    carrySculptMask(entity, mesh, selection, result.sources, result.parents, {});
    return result.report;
}

// Reads the repair settings and passes them on. Welding is on by default, while splitting and
// filling curved holes must be asked for.
QJsonObject repairMesh(PolygonMesh& mesh, Entity& entity, const QJsonObject& arguments)
{
    rejectUnknownParameters(arguments, {QStringLiteral("weld"), QStringLiteral("max_hole_mm"),
                                        QStringLiteral("split_nonmanifold"), QStringLiteral("fill_curved_holes")});
    const bool curved = optionalBool(arguments, QStringLiteral("fill_curved_holes"), false);
    const bool split = optionalBool(arguments, QStringLiteral("split_nonmanifold"), false);
    // Without max_hole_mm the limit passed on is 0.
    const double hole = arguments.contains(QLatin1String("max_hole_mm"))
                            ? requiredNumber(arguments, QStringLiteral("max_hole_mm"), 0.0, 10'000'000.0)
                            : 0.0;
    const bool weld = optionalBool(arguments, QStringLiteral("weld"), true);
    return repairPolygonMesh(mesh, entity, weld, hole, split, curved);
}

QJsonObject multiresLevel(PolygonMesh& mesh, Entity& entity, const QJsonObject& arguments)
{
    rejectUnknownParameters(arguments, {QStringLiteral("level")});
    // The level is a whole number from 0 to 3 and has no default. The summary below is taken after
    // the change, so it describes the new mesh.
    setSubdivisionLevel(mesh, entity, mcpWholeNumber(arguments, QStringLiteral("level"), 0, 3));
    return meshEditingSummary(mesh, entity);
}

QJsonObject buildQuads(PolygonMesh& mesh, Entity& entity, const QJsonObject& arguments)
{
    rejectUnknownParameters(arguments, {QStringLiteral("crease_angle_deg")});
    // The crease angle is limited to 1 to 65 degrees and is 36 when absent.
    const double angle = arguments.contains(QLatin1String("crease_angle_deg"))
                             ? requiredNumber(arguments, QStringLiteral("crease_angle_deg"), 1.0, 65.0)
                             : 36.0;
    return quadLayoutReport(entity, mesh, angle);
}

// The common start of "edge_ring" and "loop_cut": the ring through the checked start edge.
EdgeRing startRing(const PolygonMesh& mesh, const Entity& entity, const QJsonObject& arguments,
                   const QJsonObject& region, bool cut, std::uint32_t& a, std::uint32_t& b)
{
    // The two callers accept the same arguments except for one: a cut takes a fraction, an
    // inspection takes a page offset.
    rejectUnknownParameters(arguments, {QStringLiteral("edge_vertices"), QStringLiteral("topology_id"),
                                        cut ? QStringLiteral("fraction") : QStringLiteral("quad_offset")});
    if (!region.isEmpty())
        throw std::runtime_error("Start the quad ring at edge_vertices.");
    const QString topology = meshTopologyId(mesh);
    // The id is optional here. Comparing JSON values means that an id of another type is refused
    // as well.
    if (arguments.contains(QLatin1String("topology_id"))
        && arguments.value(QLatin1String("topology_id")) != QJsonValue(topology))
        throw std::runtime_error("Mesh topology changed. Trace the edge ring again.");
    // A value that is not an array reads as an empty one and fails the size check.
    const QJsonArray ends = arguments.value(QLatin1String("edge_vertices")).toArray();
    if (ends.size() != 2)
        throw std::runtime_error("Supply two distinct zero-based vertex indices in edge_vertices.");
    // Both ends are handed back through the references, because loopCut needs them again to place
    // its fraction and for its report.
    a = static_cast<std::uint32_t>(readTopologyIndex(ends, mesh, 0));
    b = static_cast<std::uint32_t>(readTopologyIndex(ends, mesh, 1));
    if (a == b)
        throw std::runtime_error("The ring edge needs distinct vertices.");
    return traceEdgeRing(entity, mesh, a, b);
}

QJsonObject edgeRing(const PolygonMesh& mesh, const Entity& entity, const QJsonObject& arguments,
                     const QJsonObject& region)
{
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    // The false selects the argument list with quad_offset; a and b are needed only for the call.
    const EdgeRing ring = startRing(mesh, entity, arguments, region, false, a, b);
    const QString topology = meshTopologyId(mesh);
    // Long rings are reported in pages, and this offset says at which quad the page starts.
    const int offset = optionalWholeNumber(arguments, QStringLiteral("quad_offset"), 1'048'576, 0, 0);
    QJsonObject report = edgeRingJson(ring, offset);
    report.insert(QStringLiteral("topology_id"), topology);
    return report;
}

// Cuts every edge of the ring, rebuilds the triangles there and updates the data tied to them.
// Ring and selection must be read before the rebuild, since they refer to the old topology; paths
// and counts are reported from what the rebuild returned.
QJsonObject loopCut(PolygonMesh& mesh, Entity& entity, const QJsonObject& arguments, const QJsonObject& region)
{
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    const EdgeRing ring = startRing(mesh, entity, arguments, region, true, a, b);
    // A pose moves vertices away from their stored positions, so the cut is made only on the
    // unposed mesh.
    if (mesh.rig && mesh.rig->isPosed())
        throw std::runtime_error("Reset the pose before cutting the mesh.");
    const double t = arguments.contains(QLatin1String("fraction"))
                         ? requiredNumber(arguments, QStringLiteral("fraction"), 0.0, 1.0)
                         : 0.5;
    // At either end the new vertex would fall on an existing one and leave triangles without area.
    if (t == 0.0 || t == 1.0)
        throw std::runtime_error("The cut fraction must be between 0 and 1, excluding both endpoints.");
    CutEdges cut;
    // A fraction means nothing without a direction along the edge, so the ends of the start edge
    // go in together with t.
    cut.fractions = orderLoopCutRing(ring, a, b, t);
    // The edge set and the fractions must name the same edges, so the set is filled from the
    // fractions.
    for (const auto& [key, fraction] : cut.fractions)
        cut.edges.insert(key);
    const QJsonObject selection = currentMeshSelection(entity, mesh);
    // Must be taken before the rebuild: new vertices are appended, so this is the index of the
    // first one.
    const std::size_t oldVertices = mesh.vertices.size();
    std::vector<std::uint64_t> sources;
    ParentEdges parents;
    const std::size_t added = rebuildWithCutEdges(mesh, cut, &sources, &parents);
    std::unordered_map<std::uint64_t, std::uint32_t> newVertex;
    std::vector<double> fractions;
    for (std::size_t i = 0; i < parents.size(); ++i) {
        // Parent i holds the ends of the edge on which new vertex i lies. With 100 old vertices,
        // parent 3 belongs to vertex 103. The map leads from an edge to its vertex for the paths
        // below.
        newVertex[edgeKey(parents[i][0], parents[i][1])] = static_cast<std::uint32_t>(oldVertices + i);
        // Kept in step with parents, so that entry i of both describes the same new vertex.
        fractions.push_back(cutFraction(cut, parents[i][0], parents[i][1]));
    }
    // The sources connect the rebuilt triangles to the old ones, which lets colours and materials
    // follow the split.
    remapMeshFaceAttributes(entity, sources.size(), sources);
    // Takes the selection read before the cut together with the parents and fractions, from which
    // mask values on the new vertices can be derived.
    carrySculptMask(entity, mesh, selection, sources, parents, fractions);

    QJsonObject report = edgeRingJson(ring, 0);
    // A cut does not accept quad_offset, so an offered next page could not be requested.
    report.remove(QLatin1String("next_quad_offset"));
    // Looks up the vertex made on a ring edge. A missing one means that ring and rebuild disagree,
    // and it stops the operation instead of reporting a wrong index.
    const auto vertexOn = [&](std::uint64_t edge) {
        const auto found = newVertex.find(edge);
        if (found == newVertex.end())
            throw std::runtime_error("The loop cut missed an edge of its ring.");
        return static_cast<qint64>(found->second);
    };
    QJsonArray paths;
    // At most 128 paths are listed; details_truncated tells the caller that there were more.
    for (std::size_t s = 0; s < ring.spans.size() && s < 128; ++s) {
        const RingSpan& span = ring.spans[s];
        // Each span of the ring gives three new vertices: on the edge where it enters, on the
        // diagonal and on the edge where it leaves.
        paths.append(QJsonArray{vertexOn(span.entry), vertexOn(span.diagonal), vertexOn(span.exit)});
    }
    report.insert(QStringLiteral("triangles_added"), static_cast<qint64>(added));
    report.insert(QStringLiteral("fraction"), t);
    report.insert(QStringLiteral("start_edge_vertices"), QJsonArray{static_cast<qint64>(a), static_cast<qint64>(b)});
    report.insert(QStringLiteral("cut_paths"), paths);
    report.insert(QStringLiteral("details_truncated"), ring.spans.size() > 128);
    return report;
}

// The shared first step of masks and face sets: "set" when absent or not text.
bool readSetMode(const QJsonObject& arguments)
{
    // True stands for set and false for clear. Text other than these two words is refused instead
    // of being taken as a default.
    const QJsonValue mode = arguments.value(QLatin1String("mode"));
    if (!mode.isString())
        return true;
    if (mode.toString() == QLatin1String("set"))
        return true;
    if (mode.toString() == QLatin1String("clear"))
        return false;
    throw std::runtime_error("Use set or clear for masks and face sets.");
}

// The common end of mask and face set edits: stores the selection for this mesh, then summarises
// the stored state.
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
    // A region is meant for the shape the user sees, so it is resolved on the posed positions.
    // They go into a copy, which leaves the stored mesh unposed.
    if (mesh.rig && mesh.rig->isPosed()) {
        PolygonMesh posed = mesh;
        posed.vertices = mesh.rig->posedVertices(mesh);
        return meshRegionJson(posed, resolveMeshRegion(region, posed, selection), offset);
    }
    return meshRegionJson(mesh, resolveMeshRegion(region, mesh, selection), offset);
}

// Writes one weight into the mask bytes of a region's vertices, or clears them. The mask is kept
// in the selection as base64, one byte per vertex.
QJsonObject sculptMask(PolygonMesh& mesh, Entity& entity, const QJsonObject& arguments, const QJsonObject& region)
{
    const bool set = readSetMode(arguments);
    rejectUnknownParameters(arguments, {QStringLiteral("mode"), QStringLiteral("weight")});
    QJsonObject selection = currentMeshSelection(entity, mesh);
    // Clearing without a region drops the whole mask rather than filling it with zeros.
    if (!set && region.isEmpty()) {
        selection.remove(QLatin1String("mask"));
        return storeSelection(mesh, entity, selection);
    }
    const std::vector<bool> triangles = resolveMeshRegion(region, mesh, selection);
    // An empty selection is passed, so the mask already stored has no say in which vertices are
    // written.
    const std::vector<double> weights = vertexEditWeights(mesh, {}, triangles);
    QByteArray mask = base64FromJson(selection.value(QLatin1String("mask")));
    // A missing mask, or one whose length does not fit this mesh, starts again from zero. This
    // also keeps the writes below within bounds.
    if (static_cast<std::size_t>(mask.size()) != mesh.vertices.size())
        mask = QByteArray(static_cast<qsizetype>(mesh.vertices.size()), '\0');
    // A weight of 0.5 gives 127.5, which rounds to the byte 128; 1 gives 255. When clearing, the
    // value is 0 and weight is not read.
    const double value = set ? 255.0
        * (arguments.contains(QLatin1String("weight")) ? requiredNumber(arguments, QStringLiteral("weight"), 0.0, 1.0)
                                                       : 1.0) : 0.0;
    // Values above 127 may not fit a plain char, so the conversion goes through unsigned char to
    // keep the bit pattern.
    const char byte = static_cast<char>(static_cast<unsigned char>(std::lround(value)));
    // Vertices outside the region keep their byte. Inside it the byte is replaced, not added to,
    // so repeating the call changes nothing.
    for (std::size_t v = 0; v < weights.size(); ++v)
        if (weights[v] > 0.0)
            mask[static_cast<qsizetype>(v)] = byte;
    selection.insert(QStringLiteral("mask"), QString::fromLatin1(mask.toBase64()));
    return storeSelection(mesh, entity, selection);
}

// Creates, replaces or removes a named set of triangles, stored as packed bits in base64 within
// the selection.
QJsonObject faceSet(PolygonMesh& mesh, Entity& entity, const QJsonObject& arguments, const QJsonObject& region)
{
    const bool set = readSetMode(arguments);
    rejectUnknownParameters(arguments, {QStringLiteral("mode"), QStringLiteral("set_name")});
    const QJsonValue nameValue = arguments.value(QLatin1String("set_name"));
    // Trims the name, reduces inner runs of spaces to one and cuts it at 80 characters, so " a  b
    // " and "a b" name the same set.
    const QString name = nameValue.isString() ? nameValue.toString().simplified().left(80) : QString();
    if (name.isEmpty())
        throw std::runtime_error("Enter a face set name.");
    QJsonObject selection = currentMeshSelection(entity, mesh);
    QJsonObject sets = selection.value(QLatin1String("face_sets")).toObject();
    // Clearing needs only the name: the region is not looked at, and removing a set that does not
    // exist is no error.
    if (!set) {
        sets.remove(name);
    } else {
        // The limit of 32 holds for new names; replacing an existing set is still possible when it
        // is reached.
        if (sets.size() >= 32 && !sets.contains(name))
            throw std::runtime_error("The mesh has 32 face sets. Rename or remove a set first.");
        const std::vector<bool> triangles = resolveMeshRegion(region, mesh, selection);
        // An empty set is refused, so a stored name stands for at least one triangle at the time
        // it is stored.
        if (std::find(triangles.begin(), triangles.end(), true) == triangles.end())
            throw std::runtime_error("The region has no triangles.");
        sets.insert(name, QString::fromLatin1(packBits(triangles).toBase64()));
    }
    // The key is dropped along with the last set, so no empty object is kept.
    if (sets.isEmpty())
        selection.remove(QLatin1String("face_sets"));
    else
        selection.insert(QStringLiteral("face_sets"), sets);
    return storeSelection(mesh, entity, selection);
}

// Either refines the current cage or sets a subdivision level from 0 to 3. The two are separate
// requests, so giving a level with refine_cage is refused.
QJsonObject subdLevel(PolygonMesh& mesh, Entity& entity, const QJsonObject& arguments)
{
    rejectUnknownParameters(arguments, {QStringLiteral("level"), QStringLiteral("refine_cage")});
    if (optionalBool(arguments, QStringLiteral("refine_cage"), false)) {
        if (arguments.contains(QLatin1String("level")))
            throw std::runtime_error("Refine the current cage or specify a new level.");
        return refineSubdCage(mesh, entity);
    }
    const int level = mcpWholeNumber(arguments, QStringLiteral("level"), 0, 3);
    QJsonObject reply;
    return makeSubdCage(reply, mesh, entity, level);
}

// The common head of the replies about controls. Its cage topology id is what later calls must
// send back along with control indices.
QJsonObject controlReport(const SubdControlEdit& edit)
{
    return {{QStringLiteral("subd_level"), edit.level()},
            {QStringLiteral("control_count"), static_cast<qint64>(edit.cage.vertices.size())},
            {QStringLiteral("coordinate_space"), QStringLiteral("object local mm")},
            {QStringLiteral("cage_topology_id"), meshTopologyId(edit.cage)}};
}

// The index is not checked here; callers pass only indices below the cage's vertex count.
QJsonObject controlPoint(const SubdControlEdit& edit, std::uint32_t index)
{
    return {{QStringLiteral("index"), static_cast<qint64>(index)},
            {QStringLiteral("position"), toJsonArray(edit.cage.vertices[index])}};
}

const char* const staleCage = "The SubD cage changed. Read subd_controls again.";

// Reads control points in one of two ways: by page, or by explicit indices with a topology id.
// Only the second works while vertices are protected, and it also tells which of the controls
// would move a protected vertex.
QJsonObject subdControls(const Entity& entity, const QJsonObject& arguments, const std::vector<bool>& protectedVertices,
                         const std::function<bool()>& cancel)
{
    const SubdControlEdit edit = beginSubdControlEdit(entity);
    QJsonObject report = controlReport(edit);
    rejectUnknownParameters(arguments, {QStringLiteral("control_offset"), QStringLiteral("control_indices"),
                                        QStringLiteral("topology_id")});
    if (arguments.contains(QLatin1String("topology_id"))
        && arguments.value(QLatin1String("topology_id")) != report.value(QLatin1String("cage_topology_id")))
        throw std::runtime_error(staleCage);
    // A list of protected vertices that is empty or all false counts as no protection.
    const bool guarded = std::find(protectedVertices.begin(), protectedVertices.end(), true) != protectedVertices.end();
    const auto count = static_cast<std::int32_t>(edit.cage.vertices.size());
    QJsonArray points;
    if (!arguments.contains(QLatin1String("control_indices"))) {
        if (guarded)
            throw std::runtime_error("Supply explicit control_indices to inspect the protected vertices.");
        const std::int32_t offset = optionalWholeNumber(arguments, QStringLiteral("control_offset"), count, 0, 0);
        // With 300 controls and an offset of 256 the page ends at 300, and no next offset is
        // given. An offset equal to the count gives an empty page.
        const std::int32_t end = std::min(count, offset + 128);
        for (std::int32_t i = offset; i < end; ++i)
            points.append(controlPoint(edit, static_cast<std::uint32_t>(i)));
        report.insert(QStringLiteral("control_points"), points);
        if (end < count)
            report.insert(QStringLiteral("next_control_offset"), end);
        return report;
    }
    // Indices only mean something on the cage they were read from, so here the id is required; its
    // value was compared above.
    if (arguments.contains(QLatin1String("control_offset")) || !arguments.contains(QLatin1String("topology_id")))
        throw std::runtime_error("Supply the cage topology_id and omit control_offset for explicit control indices.");
    const QJsonArray list = arguments.value(QLatin1String("control_indices")).toArray();
    if (list.isEmpty() || list.size() > 128)
        throw std::runtime_error("Supply 1–128 distinct cage control indices.");
    std::set<int> seen;
    const std::vector<std::uint32_t> controls = readCageControlIndices(list, edit.cage.vertices.size(), seen);
    for (const std::uint32_t c : controls)
        points.append(controlPoint(edit, c));
    report.insert(QStringLiteral("control_points"), points);
    if (guarded) {
        // The flags come in the order of the requested controls, so flag i belongs to controls[i].
        const std::vector<bool> reached = inspectSubdControls(edit, controls, protectedVertices, cancel);
        QJsonArray protectedControls;
        for (std::size_t i = 0; i < controls.size(); ++i)
            if (reached[i])
                protectedControls.append(static_cast<qint64>(controls[i]));
        report.insert(QStringLiteral("protected_control_indices"), protectedControls);
    }
    return report;
}

// Moves cage controls, either each to a given position or softly around a centre, then takes the
// mesh from the updated entity. Both forms end in the same list of moves with absolute positions.
QJsonObject moveControls(PolygonMesh& mesh, Entity& entity, const QJsonObject& arguments)
{
    const SubdControlEdit edit = beginSubdControlEdit(entity);
    QJsonObject report = controlReport(edit);
    rejectUnknownParameters(arguments, {QStringLiteral("updates"), QStringLiteral("soft_center"),
                                        QStringLiteral("radii_mm"), QStringLiteral("delta"),
                                        QStringLiteral("topology_id")});
    const bool soft = arguments.contains(QLatin1String("soft_center"));
    // The first test fails when both forms are given and when neither is. The other two tie
    // radii_mm and delta to soft_center, so none of the three is accepted alone.
    if (soft == arguments.contains(QLatin1String("updates")) || arguments.contains(QLatin1String("radii_mm")) != soft
        || arguments.contains(QLatin1String("delta")) != soft)
        throw std::runtime_error("Supply updates, or supply soft_center, radii_mm and delta together.");
    // A soft move must name its topology: a missing id reads as undefined and does not match. For
    // updates the id is checked only if present.
    if ((soft || arguments.contains(QLatin1String("topology_id")))
        && arguments.value(QLatin1String("topology_id")) != report.value(QLatin1String("cage_topology_id")))
        throw std::runtime_error(staleCage);
    // The highest valid control index, used as the upper limit for both forms.
    const auto last = static_cast<std::int32_t>(edit.cage.vertices.size()) - 1;
    std::vector<SubdControlMove> moves;
    if (soft) {
        const std::int32_t centre = mcpWholeNumber(arguments, QStringLiteral("soft_center"), 0, last);
        // Each radius is at least 0.001, so none of them can be zero.
        const Vec3 radii = jsonVec3(arguments.value(QLatin1String("radii_mm")), 0.001, 10'000'000.0);
        const Vec3 delta = jsonVec3(arguments.value(QLatin1String("delta")), -10'000'000.0, 10'000'000.0);
        // A zero displacement would rebuild the surface without changing it.
        if (length(delta) == 0.0)
            throw std::runtime_error("Supply a nonzero soft-control displacement.");
        const std::vector<SoftControlWeight> weights =
            softControlWeights(edit, static_cast<std::uint32_t>(centre), radii);
        moves = edit.softMovedControls(weights, delta);
        QJsonArray samples;
        // Only the first 128 weights are reported, while the moves above include all of them.
        for (std::size_t i = 0; i < weights.size() && i < 128; ++i)
            samples.append(QJsonObject{{QStringLiteral("index"), static_cast<qint64>(weights[i].index)},
                                       {QStringLiteral("weight"), weights[i].weight}});
        report.insert(QStringLiteral("soft_center"), centre);
        report.insert(QStringLiteral("affected_control_samples"), samples);
    } else {
        const QJsonArray updates = arguments.value(QLatin1String("updates")).toArray();
        if (updates.isEmpty() || updates.size() > 512)
            throw std::runtime_error("Supply 1 to 512 cage vertex updates.");
        // A flag per control catches a second update of the same one, where the outcome would
        // depend on the order of the list.
        std::vector<bool> used(edit.cage.vertices.size(), false);
        for (const QJsonValue& each : updates) {
            if (!each.isObject())
                throw std::runtime_error("Each cage update must be an object.");
            const QJsonObject update = each.toObject();
            rejectUnknownParameters(update, {QStringLiteral("index"), QStringLiteral("position")});
            const std::int32_t index = mcpWholeNumber(update, QStringLiteral("index"), 0, last);
            if (used[static_cast<std::size_t>(index)])
                throw std::runtime_error("Each cage vertex can be moved once per operation.");
            used[static_cast<std::size_t>(index)] = true;
            // Here the position is the new place itself, in object coordinates, not an offset like
            // delta.
            moves.push_back({static_cast<std::uint32_t>(index),
                             jsonVec3(update.value(QLatin1String("position")), -10'000'000.0, 10'000'000.0)});
        }
    }
    // The entity comes first: it receives the moved cage and the new geometry data, from which the
    // mesh is then decoded, so the two agree.
    entity = moveSubdControls(edit, entity, moves);
    mesh = decodePolygonMeshData(entity.geometryData);
    report.insert(QStringLiteral("updated_controls"), static_cast<qint64>(moves.size()));
    return report;
}

// Reads one fitting sample: a point on the surface, a direction, and the distance by which it
// should move along it. With relative_to, a second point is attached against which the first is
// measured.
SubdFitSample readFitSample(const PolygonMesh& mesh, const QJsonValue& value)
{
    if (!value.isObject())
        throw std::runtime_error("Each fitting sample must be an object.");
    const QJsonObject object = value.toObject();
    rejectUnknownParameters(object, {QStringLiteral("triangle"), QStringLiteral("barycentric"),
                                     QStringLiteral("direction"), QStringLiteral("offset_mm"), QStringLiteral("weight"),
                                     QStringLiteral("relative_to")});
    SubdFitSample sample;
    sample.attachment = readBarycentric(mesh, object);
    if (object.contains(QLatin1String("relative_to"))) {
        const QJsonValue other = object.value(QLatin1String("relative_to"));
        if (!other.isObject())
            throw std::runtime_error("A relative fitting sample needs a second surface attachment.");
        rejectUnknownParameters(other.toObject(), {QStringLiteral("triangle"), QStringLiteral("barycentric")});
        sample.relativeTo = readBarycentric(mesh, other.toObject());
        // Measured against itself a point has no offset that a fit could change, so identical
        // attachments are refused.
        if (sample.relativeTo.triangle == sample.attachment.triangle
            && sample.relativeTo.weights == sample.attachment.weights)
            throw std::runtime_error("A relative fitting sample needs two distinct attachments.");
        sample.relative = true;
    }
    const Vec3 direction = jsonVec3(object.value(QLatin1String("direction")), -10'000'000.0, 10'000'000.0);
    // Written with a negation so that a length that is not a number is refused as well, not just a
    // short one.
    if (!(length(direction) > 1e-10))
        throw std::runtime_error("A fitting sample needs a nonzero object-local direction.");
    // Unit length makes offset_mm a true distance: the direction (0, 0, 5) becomes (0, 0, 1), and
    // an offset of 2 means 2 mm.
    sample.direction = direction * (1.0 / length(direction));
    sample.offset = requiredNumber(object, QStringLiteral("offset_mm"), -10'000'000.0, 10'000'000.0);
    if (object.contains(QLatin1String("weight")))
        sample.weight = requiredNumber(object, QStringLiteral("weight"), 0.0001, 10'000.0);
    return sample;
}

// Computes which control moves would best bring the samples to their offsets, but only proposes
// them; mesh and entity are const. Controls that reach protected vertices are taken out before the
// fit.
QJsonObject fitControls(const PolygonMesh& mesh, const Entity& entity, const QJsonObject& arguments,
                        const std::vector<bool>& protectedVertices, const std::function<bool()>& cancel)
{
    rejectUnknownParameters(arguments, {QStringLiteral("topology_id"), QStringLiteral("control_indices"),
        QStringLiteral("mirror_x_indices"), QStringLiteral("fit_samples"), QStringLiteral("regularization"),
        QStringLiteral("smoothness"), QStringLiteral("max_move_mm")});
    const SubdControlEdit edit = beginSubdControlEdit(entity);
    const QString cageTopology = meshTopologyId(edit.cage);
    // Required here, because a missing id reads as undefined and does not equal the cage's.
    if (arguments.value(QLatin1String("topology_id")) != QJsonValue(cageTopology))
        throw std::runtime_error(staleCage);
    const QJsonArray controlList = arguments.value(QLatin1String("control_indices")).toArray();
    if (controlList.isEmpty() || controlList.size() > 128)
        throw std::runtime_error("Supply 1–128 movable control indices.");
    const QJsonArray sampleList = arguments.value(QLatin1String("fit_samples")).toArray();
    if (sampleList.isEmpty() || sampleList.size() > 256)
        throw std::runtime_error("Supply 1–256 directional surface samples.");
    const bool mirrored = arguments.contains(QLatin1String("mirror_x_indices"));
    const QJsonArray mirrorList = arguments.value(QLatin1String("mirror_x_indices")).toArray();
    // Mirror entry i is the partner of control i, so the two lists must have the same length.
    if (mirrored && mirrorList.size() != controlList.size())
        throw std::runtime_error("Supply one mirror_x_indices entry for each control_indices entry.");
    // One set is passed to both calls, so an index can be recognised across the two lists and not
    // just within one.
    std::set<int> seen;
    std::vector<std::uint32_t> controls = readCageControlIndices(controlList, edit.cage.vertices.size(), seen);
    std::vector<std::uint32_t> mirrors = readCageControlIndices(mirrorList, edit.cage.vertices.size(), seen);
    std::vector<SubdFitSample> samples;
    int relative = 0;
    for (const QJsonValue& each : sampleList) {
        samples.push_back(readFitSample(mesh, each));
        relative += samples.back().relative ? 1 : 0;
    }
    const auto optionalNumber = [&](const char* key, double fallback, double minimum, double maximum) {
        return arguments.contains(QLatin1String(key)) ? requiredNumber(arguments, QLatin1String(key), minimum, maximum)
                                                      : fallback;
    };
    // Regularization has a lower limit above zero, while smoothness may be turned off with 0.
    const double regularization = optionalNumber("regularization", 0.04, 0.00001, 10.0);
    const double smoothness = optionalNumber("smoothness", 0.08, 0.0, 10.0);
    const double maxMove = requiredNumber(arguments, QStringLiteral("max_move_mm"), 0.001, 10'000'000.0);

    QJsonObject report{{QStringLiteral("cage_topology_id"), cageTopology},
                       {QStringLiteral("coordinate_space"), QStringLiteral("object local mm")},
                       {QStringLiteral("sample_count"), static_cast<qint64>(samples.size())}};
    const bool guarded = std::find(protectedVertices.begin(), protectedVertices.end(), true) != protectedVertices.end();
    if (guarded) {
        // Controls come first and their mirrors after them, so with 3 controls the flag for mirror
        // 1 is found at index 4.
        std::vector<std::uint32_t> asked = controls;
        asked.insert(asked.end(), mirrors.begin(), mirrors.end());
        const std::vector<bool> reached = inspectSubdControls(edit, asked, protectedVertices, cancel);
        QJsonArray protectedControls;
        for (std::size_t i = 0; i < asked.size(); ++i)
            if (reached[i])
                protectedControls.append(static_cast<qint64>(asked[i]));
        QJsonArray excluded;
        std::vector<std::uint32_t> keptControls;
        std::vector<std::uint32_t> keptMirrors;
        for (std::size_t i = 0; i < controls.size(); ++i) {
            // A pair is dropped whole if either partner reaches a protected vertex, since moving
            // just one would break the symmetry. Skipping both also keeps the two lists aligned.
            if (reached[i] || (!mirrors.empty() && reached[controls.size() + i])) {
                excluded.append(static_cast<qint64>(controls[i]));
                if (!mirrors.empty())
                    excluded.append(static_cast<qint64>(mirrors[i]));
                continue;
            }
            keptControls.push_back(controls[i]);
            if (!mirrors.empty())
                keptMirrors.push_back(mirrors[i]);
        }
        controls = std::move(keptControls);
        mirrors = std::move(keptMirrors);
        // The first list names the controls that reach protected vertices; the second also
        // contains their partners, which were dropped with them.
        report.insert(QStringLiteral("protected_control_indices"), protectedControls);
        report.insert(QStringLiteral("excluded_control_indices"), excluded);
    }
    SubdFitResult fit;
    if (!controls.empty()) {
        fit = fitSubdControls(edit, mesh, controls, mirrors, samples, regularization, smoothness, maxMove, cancel);
    } else {
        // No control is left to move, so the error before and after is that of the requested
        // offsets alone. Offsets 2 and 0 with weights 1 and 3 give sqrt(4 / 4) = 1.
        double sum = 0.0;
        double weights = 0.0;
        for (const SubdFitSample& sample : samples) {
            sum += sample.weight * sample.offset * sample.offset;
            weights += sample.weight;
        }
        fit.initialRms = fit.predictedRms = std::sqrt(sum / weights);
        if (guarded)
            report.insert(QStringLiteral("fit_status"), QStringLiteral("all_controls_protected"));
    }
    QJsonArray proposed;
    // Index and position are the fields that move_subd_controls expects in its updates, so the
    // proposal can be sent on as it is.
    for (const SubdControlMove& move : fit.proposedMoves)
        proposed.append(QJsonObject{{QStringLiteral("index"), static_cast<qint64>(move.index)},
                                    {QStringLiteral("position"), toJsonArray(move.position)}});
    report.insert(QStringLiteral("responsive_samples"), static_cast<qint64>(fit.responsiveSamples));
    // Counts the pairs that remain after protected ones were taken out.
    report.insert(QStringLiteral("mirrored_control_pairs"), static_cast<qint64>(mirrors.size()));
    report.insert(QStringLiteral("initial_rms_mm"), fit.initialRms);
    report.insert(QStringLiteral("predicted_rms_mm"), fit.predictedRms);
    report.insert(QStringLiteral("max_control_displacement_mm"), fit.largestDisplacement);
    report.insert(QStringLiteral("bound_scale"), fit.boundScale);
    report.insert(QStringLiteral("proposed_updates"), proposed);
    if (relative > 0)
        report.insert(QStringLiteral("relative_sample_count"), relative);
    return report;
}

} // namespace

// Tells whether a name belongs to this set of operations. The static list is built once, on the
// first call.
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

// Calls the one helper that fits the operation. The order of the tests matters: operations that
// use a region or refuse it with their own message come before the general check, and all others
// after it. Protected vertices are passed on only to subd_controls and fit_subd_controls, so a
// caller must not count on them elsewhere.
QJsonObject runMeshOperation(const QString& operation, PolygonMesh& mesh, Entity& entity, const QJsonObject& arguments,
                             const QJsonObject& region, const PolygonMesh* tool, const std::function<bool()>& cancel,
                             const std::vector<bool>& protectedVertices)
{
    if (operation == QLatin1String("resolve_region"))
        return resolveRegion(mesh, entity, arguments, region);
    if (operation == QLatin1String("build_quads") || operation == QLatin1String("inspect_quads")) {
        // Both quad operations work on the complete mesh and say so in their own message.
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
    if (operation == QLatin1String("loop_cut"))
        return loopCut(mesh, entity, arguments, region);
    if (operation == QLatin1String("sculpt_mask"))
        return sculptMask(mesh, entity, arguments, region);
    if (operation == QLatin1String("face_set"))
        return faceSet(mesh, entity, arguments, region);
    if (operation == QLatin1String("relax_surface"))
        return relaxSurface(mesh, entity, arguments, region);
    if (operation == QLatin1String("extrude_region"))
        return extrudeRegion(mesh, entity, arguments, region);
    // From here on every operation covers the whole object. A new operation that accepts a region
    // must be placed above this line, or it will be refused here.
    if (!region.isEmpty())
        throw std::runtime_error(
            "This operation acts on the complete object. Use a local brush or relaxation for a region.");
    if (operation == QLatin1String("repair_mesh"))
        return repairMesh(mesh, entity, arguments);
    // As in rebuildMesh, a missing callback is replaced by one that never cancels.
    if (operation == QLatin1String("simplify_mesh"))
        return remeshToTarget(mesh, entity, arguments, cancel ? cancel : [] { return false; });
    if (operation == QLatin1String("multires_level"))
        return multiresLevel(mesh, entity, arguments);
    if (operation == QLatin1String("clear_multires")) {
        rejectUnknownParameters(arguments, {});
        // Drops the stored levels only and leaves the mesh at its current shape.
        entity.meshEditing.remove(QLatin1String("multires"));
        return meshEditingSummary(mesh, entity);
    }
    if (operation == QLatin1String("subd_level"))
        return subdLevel(mesh, entity, arguments);
    if (operation == QLatin1String("bake_subd"))
        return bakeSubd(entity, arguments);
    if (operation == QLatin1String("subd_controls"))
        return subdControls(entity, arguments, protectedVertices, cancel);
    if (operation == QLatin1String("move_subd_controls"))
        return moveControls(mesh, entity, arguments);
    if (operation == QLatin1String("fit_subd_controls"))
        return fitControls(mesh, entity, arguments, protectedVertices, cancel);
    // One helper serves all three and tells them apart by the operation name it is given.
    if (operation == QLatin1String("voxel_remesh") || operation == QLatin1String("retopology")
        || operation == QLatin1String("mesh_boolean"))
        return rebuildMesh(operation, mesh, entity, arguments, tool, cancel);
    // Reached by a name that is in the shared list but has no branch above, so an operation added
    // to the list alone fails with a message of its own.
    if (isSharedMeshOperation(operation))
        throw std::runtime_error("Not available in this build: " + operation.toStdString());
    throw std::runtime_error("Unknown mesh operation: " + operation.toStdString());
}

} // namespace ruvo
