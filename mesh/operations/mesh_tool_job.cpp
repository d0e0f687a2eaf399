/*
 * Carries out one mesh tool request, from the entity's encoded geometry to a result entity and a
 * JSON report. classifyMeshOperation turns an operation name into flags, and the run tests such
 * flags on the job instead of the name lists, so they must agree with the name. runMeshToolJob
 * reads the protected sets, lets runOperation change a working mesh, checks the outcome, encodes
 * it and then measures it. MeshToolRun carries the mesh, details, region and texture between these
 * steps. A refusal is thrown, so no half-filled result is returned.
 */
#include "mesh/operations/mesh_tool_job.h"

#include "mesh/core/mesh_bounds.h"
#include "mesh/core/mesh_diagnostics.h"
#include "mesh/core/mesh_entity_store.h"
#include "mesh/core/mesh_identity.h"
#include "mesh/core/mesh_parts.h"
#include "mesh/core/triangle_tests.h"
#include "mesh/editing/mesh_edit_report.h"
#include "mesh/editing/mesh_edit_operation.h"
#include "mesh/editing/mesh_region.h"
#include "mesh/editing/pose_contact_limits.h"
#include "mesh/editing/protected_region.h"
#include "mesh/operations/mesh_operation.h"
#include "mesh/operations/mesh_tool_operations.h"
#include "mesh/subd/mesh_editing_state.h"
#include "model/document/cad_task.h"
#include "model/records/argument_readers.h"
#include "model/records/polygon_mesh.h"
#include "model/records/reply_numbers.h"

#include <QElapsedTimer>
#include <QJsonValue>
#include <QStringList>

#include <algorithm>
#include <future>
#include <stdexcept>

namespace ruvo {

namespace {

// For these names the run puts entity and mesh back after the operation and returns its findings
// in the report alone.
const QStringList readOnlyOperations{QStringLiteral("inspect"), QStringLiteral("resolve_region"),
    QStringLiteral("inspect_quads"), QStringLiteral("edge_ring"), QStringLiteral("subd_controls"),
    QStringLiteral("fit_subd_controls"), QStringLiteral("inspect_cage"), QStringLiteral("subd_creases")};
// These build a mesh from arguments, so there is no earlier mesh to protect or to compare with.
const QStringList creationOperations{QStringLiteral("create"), QStringLiteral("ellipsoid"),
    QStringLiteral("human_base"), QStringLiteral("loft_cage"), QStringLiteral("image_form")};
// May overlap the read-only list: inspect_cage and subd_creases are in both.
const QStringList cageOperations{QStringLiteral("branch_cage"), QStringLiteral("inspect_cage"),
    QStringLiteral("set_subd_creases"), QStringLiteral("subd_creases"), QStringLiteral("bridge_cages")};
// The names that are neither shared, cage operations nor the separation.
const QStringList remainingOperations{QStringLiteral("inspect"), QStringLiteral("create"),
    QStringLiteral("ellipsoid"), QStringLiteral("human_base"), QStringLiteral("loft_cage"),
    QStringLiteral("image_form"), QStringLiteral("sculpt_path"), QStringLiteral("deform"),
    QStringLiteral("set_vertices"), QStringLiteral("subdivide"), QStringLiteral("subdivide_region"),
    QStringLiteral("refine_surface"), QStringLiteral("extrude"), QStringLiteral("sculpt"), QStringLiteral("unwrap"),
    QStringLiteral("set_uv"), QStringLiteral("set_texture"), QStringLiteral("bind_humanoid"),
    QStringLiteral("add_bone"), QStringLiteral("edit_bone"), QStringLiteral("remove_bone"), QStringLiteral("rebind"),
    QStringLiteral("pose"), QStringLiteral("reset_pose"), QStringLiteral("bake_pose")};

// Largest absolute value accepted for a coordinate of a region centre.
constexpr double pointLimit = 10'000'000.0;
const char* const wholeNumberMessage = "Use a whole number for topology indices, degrees of curves and regions.";

// A missing key or a value that is not a number counts as 0.
int count(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toInt(0);
}

std::size_t bitCount(const std::vector<bool>& bits)
{
    return static_cast<std::size_t>(std::count(bits.begin(), bits.end(), true));
}

// The operation itself, on the working mesh, after the protected sets are known.
void runOperation(MeshToolJob& job, MeshToolRun& run)
{
    // The branches down to set_texture produce the mesh themselves and return. The ones after them
    // work on run.mesh, which the caller has already filled. Flags such as creases, controlCage
    // and bridge are tested before names, so a flagged job never reaches the name tests further
    // down.
    const QString& op = job.operation;
    if (op == QLatin1String("loft_cage")) {
        run.mesh = loftCage(job.entity, job.arguments, job.profiles, run.details,
                            job.progress ? &job.progress->cancelled : nullptr);
        return;
    }
    if (op == QLatin1String("image_form")) {
        if (!job.imageForm)
            throw std::runtime_error("Not available in this build: image_form");
        // If the callback delivers a texture, the mesh is taken from the texture's entity instead
        // of the return value. That entity becomes the result, so the report then describes the
        // geometry actually handed back.
        run.mesh = job.imageForm(job.entity, run.texture);
        if (run.texture)
            run.mesh = decodePolygonMeshData(run.texture->entity.geometryData);
        return;
    }
    if (op == QLatin1String("ellipsoid") || op == QLatin1String("human_base") || op == QLatin1String("create")) {
        run.mesh = createMesh(op, job.arguments);
        return;
    }
    if (op == QLatin1String("set_texture")) {
        // The caller leaves run.mesh empty for this operation, so it is decoded from the new
        // entity for the summary and diagnostics.
        run.texture = setMeshTexture(job.entity, job.material, job.arguments);
        run.mesh = decodePolygonMeshData(run.texture->entity.geometryData);
        return;
    }
    // The same cancel flag in two forms: a callable for the shared runner and a raw pointer for
    // the others. Without progress the callable returns false and the pointer is null.
    const std::function<bool()> cancel = [progress = job.progress] { return progress && progress->cancelled.load(); };
    const std::atomic<bool>* cancelFlag = job.progress ? &job.progress->cancelled : nullptr;
    if (job.creases) {
        run.details = subdCreaseOperation(run.mesh, job.entity, job.arguments, job.readOnly, cancelFlag);
    } else if (job.controlCage) {
        // The region selector is refused instead of ignored, so a caller is not left believing
        // that it limited the ring.
        if (!job.region.isEmpty())
            throw std::runtime_error("A control-cage ring is determined by its starting edge.");
        run.details = cageRingOperation(run.mesh, job.entity, job.arguments, op == QLatin1String("edge_ring"),
                                        cancelFlag);
    } else if (job.bridge) {
        run.details = bridgeCageOperation(run.mesh, job.entity, job);
    } else if (op == QLatin1String("inspect_cage")) {
        run.details = inspectCageOperation(run.mesh, job.entity, job.arguments);
    } else if (op == QLatin1String("branch_cage")) {
        run.details = branchCageOperation(run.mesh, job.entity, job.arguments, cancelFlag);
    } else if (job.shared) {
        std::optional<PolygonMesh> tool;
        // The second operand is brought to plain vertices in the mesh's frame. The pose has to be
        // applied before the rig is dropped, because posedVertices needs the rig, and the
        // transform comes last so that it moves the posed shape.
        if (!job.toolMesh.isEmpty()) {
            tool = decodePolygonMeshData(job.toolMesh);
            if (tool->rig)
                tool->vertices = tool->rig->posedVertices(*tool);
            tool->rig.reset();
            for (Vec3& v : tool->vertices) {
                gp_XYZ p(v.x, v.y, v.z);
                job.toolTransform.Transforms(p);
                v = {p.X(), p.Y(), p.Z()};
            }
        }
        // The one branch that receives run.protectedSet. For the others, protection rests on the
        // comparison runMeshToolJob makes after the operation.
        run.details = runMeshOperation(op, run.mesh, job.entity, job.arguments, job.region, tool ? &*tool : nullptr,
                                       cancel, run.protectedSet);
    } else if (op == QLatin1String("sculpt_path") || op == QLatin1String("sculpt") || op == QLatin1String("deform")
               || op == QLatin1String("set_vertices")) {
        brushOrVertexEdit(op, run.mesh, job.entity, job.arguments, job.region, run.details);
    } else if (op == QLatin1String("subdivide") || op == QLatin1String("subdivide_region")
               || op == QLatin1String("refine_surface")) {
        subdivisionOperation(op, run.mesh, job.entity, job.arguments, run.region);
    } else if (job.readOnly) {
        // Nothing is computed here. The parameter names are checked, and the caller later adds the
        // summary, diagnostics and inspection pages.
        rejectUnknownParameters(job.arguments, {QStringLiteral("vertex_offset"), QStringLiteral("triangle_offset"),
                                                QStringLiteral("center"), QStringLiteral("radius")});
    } else {
        runMeshEditOperation(run.mesh, op, job.arguments, &job.entity, {});
    }
}

// Drops the saved states made for another triangle list and reports each.
void dropStaleEditingStates(Entity& entity, const PolygonMesh& mesh, QJsonObject& details)
{
    if (entity.meshEditing.isEmpty())
        return;
    // Editing states carry the topology id they were made for. One without an id differs from the
    // current id as well and is dropped.
    const QJsonValue current(meshTopologyId(mesh));
    for (const char* key : {"selection", "multires", "quad_layout", "subd_creases"}) {
        const QString name = QLatin1String(key);
        if (!entity.meshEditing.contains(name))
            continue;
        // A stale "multires" state, for example, is removed and reported as
        // "multires_invalidated": true.
        if (entity.meshEditing.value(name).toObject().value(QLatin1String("topology_id")) != current) {
            entity.meshEditing.remove(name);
            details.insert(name + QStringLiteral("_invalidated"), true);
        }
    }
}

// The answer is handed to meshEditReport. Some operations qualify by name, others by what their
// details say they did to the triangles.
bool stableIndices(const MeshToolJob& job, const QJsonObject& details)
{
    static const QStringList stable{QStringLiteral("subdivide"), QStringLiteral("subdivide_region"),
        QStringLiteral("extrude"), QStringLiteral("extrude_region"), QStringLiteral("sculpt_path"),
        QStringLiteral("move_subd_controls")};
    if (stable.contains(job.operation))
        return true;
    // A loop cut qualifies on the mesh itself but not on a control cage.
    if (job.operation == QLatin1String("loop_cut") && !job.controlCage)
        return true;
    // Adaptive refinement qualifies if it added triangles and removed none: 12 added and 0 removed
    // gives true, 12 added and 3 removed gives false. Details without these counts give 0 added
    // and so false.
    return count(details, "adaptive_triangles_added") >= 1 && count(details, "adaptive_triangles_removed") == 0;
}

} // namespace

std::vector<std::int32_t> readControlTriangles(const QJsonObject& arguments)
{
    std::vector<std::int32_t> triangles;
    // An absent key gives an empty list, while a key that is present must hold 1 to 512 entries. A
    // value that is not an array reads as empty and is refused.
    if (!arguments.contains(QLatin1String("cage_triangles")))
        return triangles;
    const QJsonArray list = arguments.value(QLatin1String("cage_triangles")).toArray();
    requireTrue(!list.isEmpty() && list.size() <= 512, "Supply 1–512 zero-based control triangles.");
    // mcpWholeNumber reads from an object by key, so each array element is wrapped in a small
    // object first.
    for (const QJsonValue& each : list)
        triangles.push_back(mcpWholeNumber(QJsonObject{{QStringLiteral("value"), each}}, QStringLiteral("value"), 0,
                                           1'048'575));
    return triangles;
}

BridgePatch readBridgePatch(const QJsonObject& arguments)
{
    const bool face = arguments.contains(QLatin1String("face"));
    // Equal answers mean that both keys were given or neither was, and both cases are refused.
    if (face == arguments.contains(QLatin1String("cage_triangles")))
        throw std::runtime_error("Specify one picked face or explicit cage_triangles for each bridge patch.");
    BridgePatch patch;
    patch.topologyId = arguments.value(QLatin1String("topology_id")).toString();
    // Explicit triangle indices are tied to one cage topology, so they need its id. With a picked
    // face the id may stay empty.
    if (!face && patch.topologyId.isEmpty())
        throw std::runtime_error("Supply the topology_id from inspect_cage for each explicit bridge patch.");
    patch.controlTriangles = readControlTriangles(arguments);
    if (face) {
        patch.face = mcpWholeNumber(arguments, QStringLiteral("face"), 0, 1'048'575);
        patch.hasFace = true;
    }
    return patch;
}

// Flags can combine: "subd_creases" sets cage, readOnly and creases. Callers must look at known
// first.
MeshOperationClass classifyMeshOperation(const QString& operation)
{
    MeshOperationClass c;
    c.shared = isSharedMeshOperation(operation);
    c.cage = cageOperations.contains(operation);
    c.separation = operation == QLatin1String("separate_component");
    c.known = c.shared || c.cage || c.separation || remainingOperations.contains(operation);
    // An unknown name returns before the remaining flags are worked out.
    if (!c.known)
        return c;
    c.readOnly = readOnlyOperations.contains(operation);
    c.creation = creationOperations.contains(operation);
    c.creases = operation == QLatin1String("set_subd_creases") || operation == QLatin1String("subd_creases");
    c.controlQuery = operation == QLatin1String("subd_controls") || operation == QLatin1String("fit_subd_controls");
    return c;
}

// Returns one bit per vertex, or an empty vector when no protection was asked for; runMeshToolJob
// relies on that difference to skip the check.
std::vector<bool> readProtectedVertices(const QJsonObject& protect, const PolygonMesh& mesh)
{
    if (protect.isEmpty())
        return {};
    rejectUnknownParameters(protect, {QStringLiteral("topology_id"), QStringLiteral("indices")});
    // Compared before the indices are read, since an index taken from another topology could be in
    // range and still name a different vertex.
    if (protect.value(QLatin1String("topology_id")) != QJsonValue(meshTopologyId(mesh)))
        throw std::runtime_error("The mesh topology changed. Read the evaluated vertex indices again.");
    const QJsonValue value = protect.value(QLatin1String("indices"));
    const QJsonArray indices = value.toArray();
    // Both tests are needed: toArray turns a value of another type into an empty array, and
    // isArray tells that apart from a list.
    requireTrue(value.isArray() && !indices.isEmpty() && indices.size() <= 24'000,
                "Supply 1 to 24,000 explicit protected vertex indices.");
    std::vector<bool> bits(mesh.vertices.size(), false);
    const auto last = static_cast<std::int32_t>(mesh.vertices.size()) - 1;
    for (const QJsonValue& each : indices) {
        const std::int32_t index = mcpWholeNumber(QJsonObject{{QStringLiteral("index"), each}},
                                                  QStringLiteral("index"), 0, last);
        // The bit already set for an earlier entry exposes a duplicate, so [4, 9, 4] is refused at
        // its third entry.
        requireTrue(!bits[static_cast<std::size_t>(index)], "Supply distinct protected vertex indices.");
        bits[static_cast<std::size_t>(index)] = true;
    }
    return bits;
}

// Takes the job by value because the operation may change its entity and the result later takes
// that entity over.
MeshToolResult runMeshToolJob(MeshToolJob job)
{
    QElapsedTimer timer;
    timer.start();
    const std::atomic<bool>* cancel = job.progress ? &job.progress->cancelled : nullptr;
    MeshToolRun run;

    // 3. The mesh as it was, decoded once.
    std::optional<PolygonMesh> before;
    // Stays empty for read-only and creation jobs; later steps use it to tell whether there is
    // something to compare with. A set_texture job does fill it.
    if (!job.readOnly && !job.creation)
        before = decodePolygonMeshData(job.entity.geometryData);

    // 4. The local region the diagnostics and brushes are limited to.
    const QString& op = job.operation;
    const QJsonObject& args = job.arguments;
    // These three need a centre and a radius, and a missing radius is refused even when the sphere
    // is not kept.
    if (op == QLatin1String("deform") || op == QLatin1String("sculpt") || op == QLatin1String("subdivide_region")) {
        const Vec3 centre = jsonVec3(args.value(QLatin1String("center")), -pointLimit, pointLimit);
        const double radius = requiredNumber(args, QStringLiteral("radius"), 0.001, 20'000.0);
        // A sculpt with mirror_x leaves the region unset, so the diagnostics are not limited to
        // the one sphere around the centre.
        if (!(op == QLatin1String("sculpt") && optionalBool(args, QStringLiteral("mirror_x"), false)))
            run.region = MeshSphereRegion{centre, radius};
    } else if (job.readOnly && args.contains(QLatin1String("center"))) {
        const Vec3 centre = jsonVec3(args.value(QLatin1String("center")), -pointLimit, pointLimit);
        // For read-only jobs the sphere is optional, but a centre needs its radius and a radius
        // alone is refused below.
        run.region = MeshSphereRegion{centre, requiredNumber(args, QStringLiteral("radius"), 0.001, 20'000.0)};
    } else if (job.readOnly && args.contains(QLatin1String("radius"))) {
        throw std::runtime_error("Supply a local center with the region radius.");
    }

    // 5. The protected sets, then the operation.
    std::vector<bool> protectedTriangles;
    std::size_t protectedTriangleCount = 0;
    // Creation and set_texture obtain their mesh inside runOperation, so no protected sets are
    // read for them.
    const bool onExisting = !job.creation && op != QLatin1String("set_texture");
    if (onExisting) {
        // The operation gets its own copy, as the original is still needed for the comparison and
        // is read by the background task.
        run.mesh = before ? *before : decodePolygonMeshData(job.entity.geometryData);
        run.protectedVertices = readProtectedVertices(job.protectVertices, run.mesh);
        // protectedVertices keeps just the explicitly listed vertices for the final check and the
        // report, while protectedSet grows to include the region's corners. Listing vertex 2 and
        // protecting triangle (4,5,6) gives {2} in the first and {2,4,5,6} in the second.
        run.protectedSet = run.protectedVertices;
        if (!job.protectRegion.isEmpty()) {
            protectedTriangles = resolveMeshRegion(job.protectRegion, run.mesh,
                                                   currentMeshSelection(job.entity, run.mesh));
            protectedTriangleCount = bitCount(protectedTriangles);
            // A selector that matches nothing is refused, so the caller does not go on in the
            // belief that something is protected.
            if (protectedTriangleCount == 0)
                throw std::runtime_error("The protected region has no triangles.");
            // Without listed vertices the set is still empty here and has to be sized before bits
            // are written. If it is already full size, nothing changes.
            run.protectedSet.resize(run.mesh.vertices.size(), false);
            for (std::size_t t = 0; t < protectedTriangles.size(); ++t)
                if (protectedTriangles[t])
                    for (const std::uint32_t v : run.mesh.triangles[t])
                        run.protectedSet[v] = true;
        }
    }
    // The report of the mesh as it was needs only it and the region: it runs
    // beside the operation and the encoding, once the protected sets are accepted.
    // Each mesh's box is worked out once, for the diagnostics, the entity's
    // size, the summary and the change report.
    Bounds beforeBox;
    // Must be declared after before and beforeBox, which the task uses by reference. If the
    // operation throws, locals are destroyed in reverse order, and the future of a running
    // std::async task waits for it before those two go away.
    std::future<QJsonObject> beforeQuality;
    if (!job.readOnly && before)
        beforeQuality = std::async(meshWorkerLaunch(), [&before, &beforeBox, deep = job.deepDiagnostics,
                                                        region = run.region, cancel] {
            // Written by the task, so beforeBox must not be read until beforeQuality.get() has
            // returned.
            beforeBox = ownMeshBounds(*before);
            return meshDiagnostics(*before, deep, region, cancel, &beforeBox);
        });
    // Read-only operations hand the services copies, so nothing of theirs survives.
    const Entity entityBefore = job.entity;
    // The mesh is copied for read-only jobs alone; other jobs keep the changed one and have no use
    // for the copy.
    const PolygonMesh meshBefore = job.readOnly ? run.mesh : PolygonMesh{};
    runOperation(job, run);
    if (job.readOnly) {
        // run.details is not reset, so what the operation found still reaches the report.
        job.entity = entityBefore;
        run.mesh = meshBefore;
    }

    // 6. The pose contact check.
    if (job.avoidIntersections) {
        // The bones as they were before the operation; the list is empty if there was no earlier
        // mesh or it had no rig. This step comes before the protection check so that the check
        // sees the mesh it leaves behind.
        const std::vector<MeshBone> bones = before && before->rig ? before->rig->bones : std::vector<MeshBone>{};
        run.details.insert(QStringLiteral("pose_contact_check"), applyLimitedPose(bones, run.mesh, cancel));
    }

    // 7. The protection check.
    if (!run.protectedSet.empty() && !job.readOnly && before)
        checkProtectedRegion(*before, run.mesh, protectedTriangles, run.protectedVertices);
    // set_texture never fills the protected sets, so the comparison above does not run for it. Any
    // requested protection is therefore refused outright when a texture was produced.
    if (run.texture && (!job.protectRegion.isEmpty() || !job.protectVertices.isEmpty()))
        throw std::runtime_error("Material replacement affects the protected region.");

    // 8. Protection reports.
    const QString status = job.readOnly ? QStringLiteral("analyzed") : QStringLiteral("verified");
    // The count is above 0 only for an existing mesh, so a job that is not read-only has passed
    // through checkProtectedRegion by the time it reports "verified".
    if (protectedTriangleCount > 0)
        run.details.insert(QStringLiteral("protected_region"),
                           QJsonObject{{QStringLiteral("status"), status},
                                       {QStringLiteral("region_id"), job.protectRegion.value(QLatin1String("region_id"))},
                                       {QStringLiteral("triangle_count"), static_cast<qint64>(protectedTriangleCount)}});
    if (!run.protectedVertices.empty())
        run.details.insert(QStringLiteral("protected_vertices"),
                           QJsonObject{{QStringLiteral("status"), status},
                                       {QStringLiteral("topology_id"),
                                        job.protectVertices.value(QLatin1String("topology_id"))},
                                       {QStringLiteral("vertex_count"),
                                        job.protectVertices.value(QLatin1String("indices")).toArray().size()}});

    // 9. The result entity with the mesh encoded.
    MeshToolResult result;
    // job.entity may be moved from here, so later steps must use result.entity. The references op
    // and args point at other members of the job and stay valid.
    result.entity = run.texture ? run.texture->entity : std::move(job.entity);
    const Bounds ownBox = ownMeshBounds(run.mesh);
    // A read-only job keeps its encoded geometry, and a texture's entity already holds the
    // geometry that run.mesh was decoded from.
    if (!job.readOnly && !run.texture)
        storeMeshInEntity(result.entity, run.mesh, {}, &ownBox);

    // 10. Saved states of the old triangle list.
    if (!job.readOnly) {
        // Has to run before the details enter the report, as it adds the "_invalidated" entries to
        // them.
        dropStaleEditingStates(result.entity, run.mesh, run.details);
        // Keeps the texture's copy of the entity equal to the returned one after states were
        // dropped.
        if (run.texture)
            run.texture->entity = result.entity;
    }

    // 11. The summary.
    // The posed box, the one the change report shows as after.
    const Bounds box = placedMeshBounds(ownBox, run.mesh, job.placement);
    QJsonObject& report = result.report;
    report.insert(QStringLiteral("min_mm"), toJsonArray(box.min));
    report.insert(QStringLiteral("max_mm"), toJsonArray(box.max));
    report.insert(QStringLiteral("size_mm"), toJsonArray(box.max - box.min));
    report.insert(QStringLiteral("vertex_count"), static_cast<qint64>(run.mesh.vertices.size()));
    report.insert(QStringLiteral("triangle_count"), static_cast<qint64>(run.mesh.triangles.size()));
    report.insert(QStringLiteral("has_uv"), !run.mesh.uvs.empty());
    report.insert(QStringLiteral("bone_count"),
                  run.mesh.rig ? static_cast<qint64>(run.mesh.rig->bones.size()) : qint64(0));
    // Splits the time in two: with 420 ms here and 600 ms at the second reading, the report gives
    // 420 for the operation and 180 for the diagnostics. The second part includes any wait for the
    // earlier mesh's diagnostics.
    const qint64 t1 = timer.elapsed();

    // 13 to 16. Diagnostics, editing summary and change report.
    const QJsonObject quality = meshDiagnostics(run.mesh, job.deepDiagnostics, run.region, cancel, &ownBox);
    report.insert(QStringLiteral("quality"), quality);
    if (!run.details.isEmpty())
        report.insert(QStringLiteral("operation_details"), run.details);
    // inspect and resolve_region on a read-only or shared job are not held back by an entity
    // without editing states; other such operations add the summary only if states exist.
    if (op == QLatin1String("inspect")
        || ((job.readOnly || job.shared) && (!result.entity.meshEditing.isEmpty() || op == QLatin1String("resolve_region"))))
        report.insert(QStringLiteral("editing"), meshEditingSummary(run.mesh, result.entity));
    if (!job.readOnly) {
        QJsonObject qualityBefore;
        std::optional<Bounds> beforeWorld;
        if (before) {
            // Waits for the task and rethrows what it threw, cancellation included. beforeBox is
            // complete only after this call, which is why the placed box is worked out below it.
            qualityBefore = beforeQuality.get();
            report.insert(QStringLiteral("quality_before"), qualityBefore);
            beforeWorld = placedMeshBounds(beforeBox, *before, job.placement);
        }
        // Null pointers stand for the missing earlier mesh and box when the job created the mesh.
        report.insert(QStringLiteral("changes"),
                      meshEditReport(before ? &*before : nullptr, run.mesh, job.placement,
                                     stableIndices(job, run.details), qualityBefore, quality, &box,
                                     beforeWorld ? &*beforeWorld : nullptr));
    }
    report.insert(QStringLiteral("operation_ms"), t1);
    report.insert(QStringLiteral("diagnostics_ms"), timer.elapsed() - t1);

    // 18. Inspection pages.
    if (job.readOnly)
        addInspectionPages(report, run.mesh, job.placement, job.arguments);
    // Moved last because the steps above still test run.texture.
    if (run.texture)
        result.texture = std::move(run.texture);
    return result;
}

} // namespace ruvo
