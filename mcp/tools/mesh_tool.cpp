/*
 * Checks a polygon mesh request, runs it as a background job on copied data and commits the result
 * unless it is a query or a dry run. mcpMesh records the revision, project and edit context, moves
 * the guard keys out of the parameters into a MeshToolJob and adds the source meshes the operation
 * needs. A result is accepted only while that recorded origin still holds. Separation leaves the
 * common path early through separate, since it yields two objects instead of one. Until the
 * commit, a thrown error leaves the document as it was.
 */
#include "mcp/tools/mesh_tool.h"

#include "mcp/tools/before_after_preview.h"
#include "mcp/tools/image_form_request.h"

#include "mcp/observation/view_names.h"
#include "mcp/tools/scene_listing.h"
#include "mcp/tools/tool_arguments.h"
#include "mcp/tools/tool_replies.h"
#include "mcp/tools/viewport_activity.h"
#include "mesh/editing/mesh_task_result.h"
#include "mesh/operations/mesh_separation.h"
#include "mesh/operations/mesh_tool_job.h"
#include "model/document/cad_task.h"
#include "model/document/document.h"
#include "model/records/argument_readers.h"
#include "model/records/project_data.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/widget/viewport.h"

#include <QColor>
#include <QJsonArray>

#include <optional>
#include <stdexcept>
#include <tuple>

namespace ruvo {

namespace {

const char* const changedAfter = "The open project or edit context changed. Read varno_scene again.";

// In a shared component when it or a group above carries a component or member id.
bool inSharedComponent(const std::vector<Entity>& objects, const QString& id)
{
    // Walks up the parents until the root or a missing parent. The set of visited IDs ends the
    // walk if the parent links form a loop. An unknown ID gives false.
    QSet<QString> seen;
    for (const Entity* e = findEntity(objects, id); e && !seen.contains(e->id);
         e = e->parentId.isEmpty() ? nullptr : findEntity(objects, e->parentId)) {
        if (!e->componentId.isEmpty() || !e->memberId.isEmpty())
            return true;
        seen.insert(e->id);
    }
    return false;
}

// Guards whatever an operation may change: the edited mesh, the group that receives a new mesh,
// and the donor of a bridge. A Boolean tool and an image support are not put through it.
bool lockedOrShared(const std::vector<Entity>& objects, const QString& id)
{
    return isEffectivelyLocked(objects, id) || inSharedComponent(objects, id);
}

// Takes a key out of the parameters.
QJsonValue take(QJsonObject& parameters, const char* key)
{
    // An absent key comes back as undefined, which lets the caller tell it from a wrong type. The
    // removal keeps the key out of the arguments later given to the job.
    const QJsonValue value = parameters.value(QLatin1String(key));
    parameters.remove(QLatin1String(key));
    return value;
}

QString simplifiedName(const QJsonObject& arguments)
{
    // Whitespace is collapsed before the cut, so surplus spaces do not use up the 100 characters.
    // A missing name gives an empty string, which a new mesh replaces with a default.
    return arguments.value(QLatin1String("name")).toString().simplified().left(100);
}

// Taken once before the job and again after it. A difference in revision, project or edit context
// means the result was computed from outdated data and is dropped.
MeshTaskOrigin currentOrigin(const Document& document, const Viewport& viewport)
{
    return {document.revision(), document.data().projectId, viewport.selection.editContext};
}

// Overwrites reply keys of the same name. It is called last, after a possible commit, so the reply
// carries the revision the next request has to quote.
void addSummary(QJsonObject& reply, const Document& document)
{
    const QJsonObject summary = mcpProjectSummary(document);
    for (auto it = summary.begin(); it != summary.end(); ++it)
        reply.insert(it.key(), it.value());
}

// Splits one connected component off the target. The target refers to the caller's copy rather
// than to the document, so it stays valid while the task runs and after the commit.
QJsonObject separate(Document& document, Viewport& viewport, const QJsonObject& arguments, QJsonObject parameters,
                     const Entity& target, const gp_Trsf& placement, bool protection, bool deep, bool dryRun,
                     const std::optional<NamedView>& view, const MeshTaskOrigin& origin,
                     const std::function<void()>& refresh)
{
    rejectUnknownParameters(parameters, {QStringLiteral("face"), QStringLiteral("topology_id")});
    // Protection refers to vertices or regions of the old numbering, which no longer applies after
    // a split, so it is refused even for a dry run.
    if (protection)
        throw std::runtime_error("Separation remaps mesh indices. Preview the separate parts before committing.");
    auto progress = std::make_shared<CadTaskProgress>();
    // The job holds its own copies of the entity, parameters and placement, and is then moved into
    // the lambda.
    MeshSeparationJob job{target, parameters, placement, simplifiedName(arguments), deep, progress};
    MeshSeparationResult result = cadTask(
        &viewport, QStringLiteral("分離相連網格 / Separate mesh component"),
        [job = std::move(job), view] {
            MeshSeparationResult separated = runMeshSeparation(job);
            if (view) {
                // Compares the whole original with the detached part only; the remaining part is
                // not drawn.
                std::tie(separated.preview, separated.previewImages) =
                    renderBeforeAfterPreview(*view, job.entity, separated.detached, job.placement, job.progress);
                // Tells the reader of the images that "after" is only the detached component, so
                // the rest does not look deleted.
                separated.preview.insert(QStringLiteral("after_scope"), QStringLiteral("detached_component"));
            }
            return separated;
        },
        progress);
    // Applies to dry runs too, since a report on an outdated mesh would mislead as much as a
    // commit.
    if (currentOrigin(document, viewport) != origin)
        throw std::runtime_error("The project or edit context changed. Read varno_scene again.");
    QJsonObject reply{{QStringLiteral("object_id"), target.id}, {QStringLiteral("dry_run"), dryRun},
                      {QStringLiteral("separation"), result.report}};
    if (view) {
        reply.insert(QStringLiteral("preview"), result.preview);
        reply.insert(QStringLiteral("images_png"), result.previewImages);
    }
    // The detached object and its ID are reported only here, because after a dry run no such
    // object exists in the project.
    if (!dryRun) {
        const QString sourceId = target.id;
        const QString detachedId = result.detached.id;
        reply.insert(QStringLiteral("detached_object"), mcpObjectJson(result.detached));
        reply.insert(QStringLiteral("object_ids"), QJsonArray{sourceId, detachedId});
        // Both changes go into a single commit, so the project never holds the reduced source
        // without its detached part, or the reverse.
        document.commit(QStringLiteral("MCP · Separate mesh component"), [&](ProjectData& project) {
            // Looked up again by ID in the project handed to the commit; a pointer found earlier
            // could belong to other storage.
            Entity* source = findEntity(project.objects, sourceId);
            if (!source)
                throw std::runtime_error("The project changed before applying the mesh result.");
            *source = result.remaining;
            // Must follow the assignment above: push_back may reallocate the vector and leave
            // source dangling.
            project.objects.push_back(result.detached);
        });
        // Possible only after the commit, when the detached ID exists in the document.
        viewport.selectObject(detachedId);
        if (refresh)
            refresh();
    }
    addSummary(reply, document);
    return reply;
}

} // namespace

QJsonObject mcpMesh(Document& document, Viewport& viewport, const QJsonObject& arguments,
                    const std::function<void()>& refresh)
{
    // 1 to 3: the operation, the dry run and the preview.
    const QString operation = arguments.value(QLatin1String("operation")).toString();
    // The flags set here steer the rest of the function: read-only, creation, separation, shared
    // region use and control queries.
    const MeshOperationClass kind = classifyMeshOperation(operation);
    if (!kind.known)
        throw std::runtime_error("Choose an operation from the varno_mesh schema.");
    const bool dryRun = optionalBool(arguments, QStringLiteral("dry_run"), false);
    std::optional<NamedView> previewView;
    if (arguments.contains(QLatin1String("preview_view"))) {
        // A preview needs an operation that would change the mesh but is not applied, so a query
        // or a real edit with preview_view is refused.
        if (kind.readOnly || !dryRun)
            throw std::runtime_error("Use preview_view for a mesh operation with dry_run enabled.");
        previewView = mcpViewDirection(arguments.value(QLatin1String("preview_view")).toString());
    }

    // 4 to 6: the snapshot and the project guard.
    const MeshTaskOrigin origin = currentOrigin(document, viewport);
    // Recorded before the commit adds anything; it decides at the end whether the view is fitted
    // to the first object.
    const bool hadObjects = !document.data().objects.empty();
    const QJsonValue parameterValue = arguments.value(QLatin1String("parameters"));
    // Only "inspect" without a "center" parameter may run without a matching revision. Any other
    // request, dry runs included, must quote the current one.
    const bool guarded = operation != QLatin1String("inspect")
                         || parameterValue.toObject().contains(QLatin1String("center"));
    if (guarded && !mcpRevisionMatches(document, arguments))
        throw std::runtime_error("The open project or revision changed. Read varno_scene again.");
    // Queries and dry runs may proceed during a drag because they commit nothing.
    if (!kind.readOnly && !dryRun) {
        const ViewportActivity activity = viewportActivity(viewport);
        requireTrue(!activity.preview && !activity.drawing, "Finish the active drawing or drag in varno first.");
    }

    // 7 to 12: the parameters and the keys the entry takes out.
    if (!parameterValue.isUndefined() && !parameterValue.isObject())
        throw std::runtime_error("parameters must be an object.");
    // A local copy, so taking keys out does not alter the caller's arguments. Absent parameters
    // become an empty object.
    QJsonObject parameters = parameterValue.toObject();
    MeshToolJob job;
    // These switches are read and removed only for the operations named; with any other operation
    // the key stays in the arguments passed to the job.
    if (operation == QLatin1String("edge_ring") || operation == QLatin1String("loop_cut")) {
        job.controlCage = optionalBool(parameters, QStringLiteral("control_cage"), false);
        parameters.remove(QLatin1String("control_cage"));
    } else if (operation == QLatin1String("pose")) {
        job.avoidIntersections = optionalBool(parameters, QStringLiteral("avoid_intersections"), false);
        parameters.remove(QLatin1String("avoid_intersections"));
    }
    // An absent region and an empty object mean the same: no region. Only a value of another type
    // is refused.
    const QJsonValue region = take(parameters, "region");
    if (!region.isUndefined() && !region.isObject())
        throw std::runtime_error("region must be an object.");
    job.region = region.toObject();
    static const QStringList regionalOperations{QStringLiteral("deform"), QStringLiteral("sculpt"),
                                                QStringLiteral("sculpt_path")};
    // A nonempty region is accepted for operations classed as shared and for the three in the
    // list; elsewhere it is refused, so it cannot be ignored unnoticed.
    if (!job.region.isEmpty() && !kind.shared && !regionalOperations.contains(operation))
        throw std::runtime_error(
            "A region is available with resolve_region, face_set, sculpt_mask, relax_surface, deform, sculpt or sculpt_path.");
    // True for edits of an existing mesh and for control queries. A creation is excluded, since it
    // has no earlier vertices to protect.
    const bool protectable = (!kind.readOnly || kind.controlQuery) && !kind.creation;
    // Presence is tested before the key is taken, so an empty or wrongly typed value is an error
    // here, unlike an empty region. A caller who asked for protection never gets an unprotected
    // edit.
    if (parameters.contains(QLatin1String("protect_region"))) {
        job.protectRegion = take(parameters, "protect_region").toObject();
        if (!protectable || job.protectRegion.isEmpty())
            throw std::runtime_error(
                "protect_region requires a nonempty region and a mesh edit or SubD control query.");
        // Both IDs are demanded so that the protection names a region already resolved on a
        // particular topology.
        if (!job.protectRegion.contains(QLatin1String("region_id"))
            || !job.protectRegion.contains(QLatin1String("topology_id")))
            throw std::runtime_error(
                "Resolve the protected region first and include its region_id and topology_id.");
    }
    if (parameters.contains(QLatin1String("protect_vertices"))) {
        job.protectVertices = take(parameters, "protect_vertices").toObject();
        if (!protectable || job.protectVertices.isEmpty())
            throw std::runtime_error(
                "protect_vertices requires a nonempty object and a mesh edit or SubD control query.");
    }
    if (parameters.contains(QLatin1String("diagnostics"))) {
        const QJsonValue diagnostics = take(parameters, "diagnostics");
        // Compared as JSON values, so a number or a boolean is refused along with unknown words.
        if (diagnostics != QJsonValue("basic") && diagnostics != QJsonValue("deep"))
            throw std::runtime_error("Use basic or deep mesh diagnostics.");
        job.deepDiagnostics = diagnostics == QJsonValue("deep");
    }
    const QString objectId = arguments.value(QLatin1String("object_id")).toString();
    // Refers to the live document, so whatever the job needs is copied out of it before the task
    // starts.
    const std::vector<Entity>& objects = document.data().objects;

    // 14: the sources of a loft.
    if (operation == QLatin1String("loft_cage")) {
        // at and colour are allowed here because the creation branch below reads them.
        rejectUnknownParameters(parameters, {QStringLiteral("profile_loops"), QStringLiteral("profile_ids"),
            QStringLiteral("points_per_profile"), QStringLiteral("auto_order"), QStringLiteral("cap_ends"),
            QStringLiteral("cap_layout"), QStringLiteral("level"), QStringLiteral("at"), QStringLiteral("colour")});
        const bool loops = parameters.contains(QLatin1String("profile_loops"));
        // Equal flags mean both sources or neither, and both cases are refused.
        if (loops == parameters.contains(QLatin1String("profile_ids")))
            throw std::runtime_error("Supply either profile_loops or profile_ids.");
        if (!loops) {
            // CAD profiles already have a place in the world, so a separate position would
            // contradict them.
            if (parameters.contains(QLatin1String("at")))
                throw std::runtime_error("The loft follows the world placement of its CAD profiles.");
            for (const QString& id : readObjectIds(parameters.value(QLatin1String("profile_ids")), objects, 2)) {
                const Entity* profile = findEntity(objects, id);
                if (profile->kind == EntityKind::Group || profile->kind == EntityKind::Mesh || profile->guide)
                    throw std::runtime_error("Select closed CAD profiles rather than meshes, guides or groups.");
                // Stores a copy with the world placement applied, so profiles from different
                // groups share one coordinate system.
                job.profiles.push_back(worldPlacedEntity(objects, *profile));
            }
        } else if (parameters.contains(QLatin1String("points_per_profile"))
                   || parameters.contains(QLatin1String("auto_order"))) {
            throw std::runtime_error("Supply sampling and automatic ordering only with profile_ids.");
        }
    }

    // 15: the working entity and its placement.
    const QString editContext = viewport.selection.editContext;
    if (kind.creation) {
        if (!objectId.isEmpty())
            throw std::runtime_error("Leave object_id empty when creating a mesh.");
        // The new mesh becomes a child of the open edit context, so that group must itself be
        // editable. At the top level there is nothing to test.
        if (!editContext.isEmpty() && lockedOrShared(objects, editContext))
            throw std::runtime_error("Create the mesh outside locked groups or shared components.");
        Entity created(EntityKind::Mesh);
        QString name = simplifiedName(arguments);
        if (name.isEmpty())
            name = operation == QLatin1String("ellipsoid")    ? QStringLiteral("Ellipsoid")
                   : operation == QLatin1String("human_base") ? QStringLiteral("Human base mesh")
                   : operation == QLatin1String("loft_cage")  ? QStringLiteral("SubD profile loft")
                                                              : QStringLiteral("Polygon Mesh");
        created.name = name;
        created.parentId = editContext;
        if (parameters.contains(QLatin1String("colour"))) {
            const QColor colour = QColor::fromString(parameters.value(QLatin1String("colour")).toString());
            if (!colour.isValid())
                throw std::runtime_error("Use a valid colour such as #B7C6CB.");
            created.color = colour;
        }
        const Vec3 at = parameters.contains(QLatin1String("at")) ? mcpWorldPoint(parameters, QStringLiteral("at"))
                                                                 : Vec3{};
        // The point is in world coordinates; without "at" the placement is the identity.
        job.placement.SetTranslation(gp_Vec(at.x, at.y, at.z));
        // A child's transform is relative to its parent, so the parent's world transform is
        // divided out. With the context moved to (100,0,0) and "at" (150,0,0), the local position
        // is (50,0,0) and the mesh still appears at 150.
        setLocalTransform(created, editContext.isEmpty()
                                       ? job.placement
                                       : worldTransform(objects, editContext).Inverted().Multiplied(job.placement));
        job.entity = created;
    } else {
        const Entity* target = findEntity(objects, objectId);
        if (!target || target->kind != EntityKind::Mesh)
            throw std::runtime_error("Specify the object_id of an existing polygon mesh.");
        // Queries may read a locked or shared mesh; only operations that change it are stopped.
        if (!kind.readOnly && lockedOrShared(objects, objectId))
            throw std::runtime_error(
                "Unlock the mesh and make shared components independent before changing its vertices.");
        // A copy, so the job does not hold a pointer into the document's objects.
        job.entity = *target;
        job.placement = worldTransform(objects, objectId);
    }

    // 16: the separation has a road of its own.
    if (kind.separation)
        return separate(document, viewport, arguments, parameters, job.entity, job.placement,
                        !job.protectRegion.isEmpty() || !job.protectVertices.isEmpty(), job.deepDiagnostics, dryRun,
                        previewView, origin, refresh);

    // 17: the donor and patches of a bridge.
    if (operation == QLatin1String("bridge_cages")) {
        // The receiver's patch keys stand directly in the parameters, while the donor's repeat the
        // same names inside donor_patch. That is why one reader serves both.
        rejectUnknownParameters(parameters, {QStringLiteral("face"), QStringLiteral("cage_triangles"),
            QStringLiteral("topology_id"), QStringLiteral("tool_id"), QStringLiteral("donor_patch"),
            QStringLiteral("level")});
        if (!job.protectRegion.isEmpty() || !job.protectVertices.isEmpty())
            throw std::runtime_error("A bridge changes cage topology. Preview both patch locations before committing.");
        const QString donorId = parameters.value(QLatin1String("tool_id")).toString();
        const Entity* donor = findEntity(objects, donorId);
        if (!donor || donor->kind != EntityKind::Mesh || donorId == objectId)
            throw std::runtime_error("Choose a separate polygon mesh as the bridge donor.");
        if (lockedOrShared(objects, donorId))
            throw std::runtime_error("Unlock the donor and make shared components independent before bridging.");
        const QJsonValue donorPatch = parameters.value(QLatin1String("donor_patch"));
        if (!donorPatch.isObject())
            throw std::runtime_error("Supply the donor_patch.");
        rejectUnknownParameters(donorPatch.toObject(),
                                {QStringLiteral("face"), QStringLiteral("cage_triangles"), QStringLiteral("topology_id")});
        job.receiverPatch = readBridgePatch(parameters);
        job.donorPatch = readBridgePatch(donorPatch.toObject());
        // Whole numbers from 0 to 3; without the key the job keeps its own default.
        if (parameters.contains(QLatin1String("level")))
            job.level = mcpWholeNumber(parameters, QStringLiteral("level"), 0, 3);
        job.bridge = true;
        job.donor = *donor;
        // Takes donor coordinates to world and then into the receiver's local space. With the
        // receiver at (100,0,0) and the donor at (130,0,0), the donor's origin lands at (30,0,0).
        job.donorTransform = job.placement.Inverted().Multiplied(worldTransform(objects, donorId));
    }

    // 18 to 20: material, Boolean tool and support.
    job.material = document.data().renderMaterials.value(job.entity.renderMaterial);
    if (operation == QLatin1String("mesh_boolean")) {
        const QString toolId = parameters.value(QLatin1String("tool_id")).toString();
        const Entity* tool = findEntity(objects, toolId);
        if (!tool || tool->kind != EntityKind::Mesh || toolId == objectId)
            throw std::runtime_error("Select a separate polygon mesh as the Boolean tool.");
        job.toolMesh = tool->geometryData;
        // The same conversion as for a bridge donor: the tool goes through world space into the
        // target's local space, where both meshes can be combined.
        job.toolTransform = job.placement.Inverted().Multiplied(worldTransform(objects, toolId));
    }
    if (operation == QLatin1String("image_form")) {
        // Left empty when there is no support, which imageFormFromArguments takes as the sign to
        // skip the fitting.
        QByteArray supportMesh;
        gp_Trsf supportWorld;
        if (parameters.contains(QLatin1String("support_id"))) {
            const QString supportId = parameters.value(QLatin1String("support_id")).toString();
            const Entity* support = findEntity(objects, supportId);
            if (!support || support->kind != EntityKind::Mesh)
                throw std::runtime_error("Choose the ID of an existing polygon mesh for support_id.");
            // The support already decides the position, so a second one from "at" is refused
            // rather than silently dropped.
            if (parameters.contains(QLatin1String("at")))
                throw std::runtime_error(
                    "Use section depth offsets for an attached part. Its position follows the support.");
            supportMesh = support->geometryData;
            supportWorld = worldTransform(objects, supportId);
        }
        // The camera pose is read now, and everything is captured by value. Turning the view while
        // the job runs therefore does not move the photo plane.
        job.imageForm = [parameters, camera = viewport.cameraPose(), supportMesh,
                         supportWorld](const Entity& entity, std::optional<PolygonTexture>& texture) {
            return imageFormFromArguments(parameters, camera, entity, texture, supportMesh, supportWorld);
        };
    }

    // 21: the background job.
    job.operation = operation;
    // By now the region, protection and diagnostics keys have been taken out, and only the
    // operation's own parameters remain.
    job.arguments = parameters;
    job.readOnly = kind.readOnly;
    job.creation = kind.creation;
    job.shared = kind.shared;
    job.creases = kind.creases;
    job.progress = std::make_shared<CadTaskProgress>();
    // A second pointer is needed because the job is moved into the lambda in the same call, where
    // the order in which arguments are evaluated is not fixed.
    const std::shared_ptr<CadTaskProgress> progress = job.progress;
    MeshToolResult result = cadTask(
        &viewport, QStringLiteral("Polygon mesh / 多邊形網格"),
        [job = std::move(job), view = previewView]() mutable {
            // The preview sees the entity as it was; a new mesh has no before.
            std::optional<Entity> before;
            if (view && !job.creation)
                before = job.entity;
            // Placement and progress are copied out first, since the job is moved away two lines
            // below and the preview still needs them.
            const gp_Trsf placement = job.placement;
            const std::shared_ptr<CadTaskProgress> jobProgress = job.progress;
            MeshToolResult done = runMeshToolJob(std::move(job));
            // Rendered inside the same task, so the preview shares the job's progress object and
            // the reply waits for its images.
            if (view)
                std::tie(done.preview, done.previewImages) =
                    renderBeforeAfterPreview(*view, before, done.entity, placement, jobProgress);
            return done;
        },
        progress);

    // 22 and 23: the re-check and the commit.
    if (currentOrigin(document, viewport) != origin)
        throw std::runtime_error(changedAfter);
    const bool commits = !kind.readOnly && !dryRun;
    if (commits) {
        // Where the report has no such entry, this chain of lookups ends in an empty string
        // instead of an error.
        const QString donorId = result.report.value(QLatin1String("operation_details")).toObject()
                                    .value(QLatin1String("donor_id")).toString();
        MeshTaskResult change = meshTaskResult(operation, result.entity, objectId, result.texture, donorId);
        // The commit receives the recorded origin and a function that reads the current one,
        // besides the comparison made above.
        document.commit(QStringLiteral("MCP · ") + operation,
                        meshTaskCommit(origin, [&] { return currentOrigin(document, viewport); }, std::move(change)));
        // Follows the commit, because a new mesh cannot be selected before the document contains
        // it.
        viewport.selectObject(result.entity.id);
        if (refresh)
            refresh();
        // The view is fitted only when the project was empty before, so later edits do not disturb
        // the user's camera.
        if (!hadObjects)
            viewport.fitAll();
    }

    // 24: the answer.
    QJsonObject reply{{QStringLiteral("mesh"), result.report}, {QStringLiteral("dry_run"), dryRun}};
    if (previewView) {
        reply.insert(QStringLiteral("preview"), result.preview);
        reply.insert(QStringLiteral("images_png"), result.previewImages);
    }
    // A dry run of an edit leaves these keys out, because its entity was never stored. A query
    // returns them even with dry_run set, as its object does exist.
    if (kind.readOnly || !dryRun) {
        reply.insert(QStringLiteral("object_id"), result.entity.id);
        reply.insert(QStringLiteral("object"), mcpObjectJson(result.entity));
    }
    addSummary(reply, document);
    return reply;
}

} // namespace ruvo
