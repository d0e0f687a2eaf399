/*
 * Carries one surface call from JSON arguments to an edited project and a JSON answer. mcpSurface
 * resolves the targets into copies, hands them to a background task, and commits only if the
 * project and revision are still the ones it copied from. applySurfaceResult makes the edit inside
 * that commit and writes the resulting ids into the shared SurfaceCommit, which mcpSurface then
 * reads to select objects and complete the answer. Inspections and dry runs return before the
 * commit.
 */
#include "mcp/tools/surface_tool.h"

#include "geometry/exact/entity_shape.h"
#include "mcp/tools/nurbs_controls.h"
#include "mcp/tools/scene_listing.h"
#include "mcp/tools/tool_replies.h"
#include "mcp/tools/viewport_activity.h"
#include "model/document/cad_task.h"
#include "model/document/document.h"
#include "model/document/visibility.h"
#include "model/records/argument_readers.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/widget/viewport.h"

#include <QJsonArray>

#include <stdexcept>

namespace ruvo {

namespace {

// Walks from the entity itself up through its parents and stops at the first one with a component
// or member id. A root, or a parent id that is not found, ends the walk with false.
bool insideComponent(const std::vector<Entity>& objects, const Entity& entity)
{
    const Entity* at = &entity;
    while (at) {
        if (!at->componentId.isEmpty() || !at->memberId.isEmpty())
            return true;
        if (at->parentId.isEmpty())
            return false;
        at = findEntity(objects, at->parentId);
    }
    return false;
}

// Keeps the order of the input, because later steps treat the first target specially. A missing
// "targets" value gives an empty list here, not an error.
std::vector<SurfaceTarget> readTargets(const Document& document, const QJsonObject& arguments)
{
    const QJsonArray listed = arguments.value("targets").toArray();
    requireTrue(listed.size() <= 64, "Supply at most 64 ordered surface targets.");
    std::vector<SurfaceTarget> targets;
    for (const QJsonValue& each : listed) {
        const QJsonObject target = each.toObject();
        rejectUnknownParameters(target, {"object_id", "face", "edge"});
        const Entity* entity = document.find(target.value("object_id").toString());
        requireTrue(entity && entity->kind != EntityKind::Group && entity->kind != EntityKind::Mesh && !entity->guide,
                    "Select a CAD wire, face or exact solid. Use varno_mesh for polygon mesh editing.");
        requireTrue(!(target.contains("face") && target.contains("edge")), "Each target may name only one face or edge.");
        SurfaceTarget resolved;
        if (target.contains("face") || target.contains("edge")) {
            const QString key = target.contains("face") ? "face" : "edge";
            resolved.kind = key == "face" ? TopAbs_FACE : TopAbs_EDGE;
            // Face and edge numbers start at 1, which leaves index 0 to mean the whole object.
            resolved.index = mcpWholeNumber(target, key, 1, 2147483647);
        }
        // A duplicate matches in object, kind and index together, so faces 2 and 3 of one object,
        // or an object and one of its faces, may both be listed.
        for (const SurfaceTarget& earlier : targets) {
            requireTrue(!(earlier.entity.id == entity->id && earlier.kind == resolved.kind && earlier.index == resolved.index),
                        "The same surface target was supplied twice.");
        }
        // The target holds a copy placed in the world; the entity with its own placement is
        // fetched separately in mcpSurface.
        resolved.entity = worldPlacedEntity(document.data().objects, *entity);
        targets.push_back(std::move(resolved));
    }
    return targets;
}

// Chooses candidates by their position in the call, then filters them. With targets A, B and C,
// "project" offers A and C, "sphere" offers B and C, and "split" offers A unless the result
// replaces it.
QList<QString> inputsToHide(const QString& operation, const std::vector<SurfaceTarget>& targets, bool inPlace)
{
    QList<QString> ids;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        bool candidate = false;
        if (operation == "split" || operation == "trim")
            candidate = i == 0 && !inPlace;
        else if (operation == "project")
            candidate = i != 1;
        else
            candidate = i >= 1 || !(inPlace || operation == "draw_on_surface" || operation == "sphere");
        const SurfaceTarget& t = targets[i];
        // A target that names a face or edge is skipped, since hiding works on the whole object.
        // One object can appear in several targets, so its id is added once.
        if (candidate && t.index == 0 && t.entity.visible && !t.entity.locked && !ids.contains(t.entity.id))
            ids.append(t.entity.id);
    }
    return ids;
}

// Keys already in the destination win, so the order of the two arguments decides which value
// survives.
void mergeMissing(QJsonObject& into, const QJsonObject& from)
{
    for (auto it = from.begin(); it != from.end(); ++it) {
        if (!into.contains(it.key()))
            into.insert(it.key(), it.value());
    }
}

} // namespace

// Takes one of three routes: whole objects that start with the target's replacement, a new shape
// for the target, or new objects. Each route sets commit.targetId, which the curve step below
// relies on.
void applySurfaceResult(ProjectData& project, std::size_t revision, SurfaceCommit& commit,
                        const std::vector<SurfaceTarget>& targets, SurfacePrepared prepared)
{
    requireTrue(revision == commit.expectedRevision, "The project changed before applying the CAD result.");
    std::vector<Entity>& objects = project.objects;
    // Must be read before the single result is moved into storedPieces further down, or a lone
    // object would also get a number in its name.
    const bool numbered = !prepared.storedPieces.empty() || !prepared.pieceObjects.empty();
    if (!prepared.pieceObjects.empty()) {
        commit.targetId = targets.front().entity.id;
        // The first piece takes over the target's id, so the id stays valid in the project; the
        // other pieces keep their own. This comes before the ids are collected, so createdIds
        // starts with the target.
        prepared.pieceObjects.front().id = commit.targetId;
        for (const Entity& piece : prepared.pieceObjects)
            commit.createdIds.append(piece.id);
        Entity* stored = findEntity(objects, commit.targetId);
        requireTrue(stored, "The project changed before applying the CAD result.");
        *stored = std::move(prepared.pieceObjects.front());
        // The first piece is written before this loop because push_back may reallocate the list
        // and leave the stored pointer dangling.
        for (std::size_t i = 1; i < prepared.pieceObjects.size(); ++i)
            objects.push_back(std::move(prepared.pieceObjects[i]));
    } else if (prepared.replaceTarget) {
        // Mapped into the target's frame, written and its patch face found on the worker.
        commit.targetId = targets.front().entity.id;
        requireTrue(!isEffectivelyLocked(objects, commit.targetId), "Object is locked");
        Entity* stored = findEntity(objects, commit.targetId);
        requireTrue(stored, "Object is locked");
        requireTrue(!prepared.stored.geometry.isEmpty(), "Empty B-Rep payload");
        storeShape(*stored, std::move(prepared.stored));
        commit.patchFace = prepared.storedPatchFace;
    } else {
        // An empty group id passes both checks, as no group is open then.
        requireTrue(commit.groupId.isEmpty() || !isEffectivelyLocked(objects, commit.groupId),
                    "Create geometry in an unlocked group.");
        requireTrue(commit.groupId.isEmpty() || findEntity(objects, commit.groupId), "Missing scene object");
        // A single result becomes a list of one, so the loop below serves both cases.
        if (prepared.storedPieces.empty())
            prepared.storedPieces.push_back(std::move(prepared.stored));
        for (StoredShape& piece : prepared.storedPieces) {
            // The number comes from the ids collected so far, so a base name "Part" gives "Part ·
            // 1", then "Part · 2".
            const QString name = numbered ? commit.baseName + QStringLiteral(" · %1").arg(commit.createdIds.size() + 1)
                                          : commit.baseName;
            Entity entity = makeBrepEntity(std::move(piece), name, commit.groupId);
            // New objects inherit layer, colour and material from the first target. If that target
            // names a face with its own colour or material, the face's value replaces the
            // object's.
            if (!targets.empty()) {
                const SurfaceTarget& first = targets.front();
                entity.layer = first.entity.layer;
                entity.color = first.entity.color;
                entity.renderMaterial = first.entity.renderMaterial;
                if (first.kind == TopAbs_FACE) {
                    if (first.entity.faceColors.contains(first.index))
                        entity.color = first.entity.faceColors.value(first.index);
                    if (first.entity.renderFaceMaterials.contains(first.index))
                        entity.renderMaterial = first.entity.renderFaceMaterials.value(first.index);
                }
            }
            // With several pieces, the first one created is the object the answer reports.
            if (commit.targetId.isEmpty())
                commit.targetId = entity.id;
            if (numbered)
                commit.createdIds.append(entity.id);
            objects.push_back(std::move(entity));
        }
    }
    // Runs after the object is in the list, since its world transform is looked up there. The
    // inverse brings the curve points into the object's frame: for an object moved by 10 along X,
    // a point at X 12 is stored at X 2.
    if (prepared.curve) {
        const gp_Trsf toLocal = worldTransform(objects, commit.targetId).Inverted();
        CurveDefinition curve = std::move(*prepared.curve);
        for (Vec3& point : curve.points) {
            gp_Pnt p(point.x, point.y, point.z);
            p.Transform(toLocal);
            point = {p.X(), p.Y(), p.Z()};
        }
        findEntity(objects, commit.targetId)->curve = std::move(curve);
    }
    hideEntities(project, commit.idsToHide);
}

QJsonObject mcpSurface(Document& document, Viewport& viewport, const QJsonObject& arguments,
                       const std::function<void()>& refresh)
{
    const QString operation = arguments.value("operation").toString();
    if (operation == "nurbs_controls" || operation == "move_nurbs_controls" || operation == "refine_nurbs")
        return mcpNurbsControls(document, viewport, arguments, refresh);
    requireTrue(!operation.isEmpty(), "Specify a curve or surface operation.");
    const bool inspect = operation == "inspect";
    const bool dryRun = optionalBool(arguments, "dry_run", false);
    // An inspection needs no matching revision. A dry run does, but it skips the wait for drawing
    // jobs.
    if (!inspect) {
        requireTrue(mcpRevisionMatches(document, arguments), "The open project or revision changed. Read varno_scene again.");
        if (!dryRun) {
            const ViewportActivity activity = viewportActivity(viewport);
            requireTrue(!activity.preview && !activity.drawing, "Finish the active drawing or drag in varno first.");
            // Pending drawing jobs may commit changes of their own, so the revision is checked a
            // second time after the wait.
            viewport.waitForDrawingJobs();
            requireTrue(mcpRevisionMatches(document, arguments),
                        "A pending drawing changed the revision. Read varno_scene again.");
        }
    }
    // Taken after the wait, so the comparisons below refer to the state the targets are copied
    // from.
    const std::size_t revision = document.revision();
    const QString projectId = document.data().projectId;
    const QString groupId = viewport.selection.editContext;

    SurfaceRequest request;
    request.operation = operation;
    request.targets = readTargets(document, arguments);
    request.parameters = arguments.value("parameters").toObject();
    const bool hideInputs = optionalBool(arguments, "hide_inputs", false);
    requireTrue(!(inspect && hideInputs), "Inspection does not hide its inputs.");
    // Noted before the commit adds objects, for the decision to fit the view at the end.
    const bool projectWasEmpty = document.data().objects.empty();
    request.name = arguments.value("name").toString().simplified().left(100);
    if (!request.targets.empty()) {
        request.firstEntity = *document.find(request.targets.front().entity.id);
        request.firstFrame = worldTransform(document.data().objects, request.firstEntity->id);
    }
    // Without an open group the frame stays the identity, so new objects are stored in world
    // coordinates.
    if (!groupId.isEmpty() && document.find(groupId))
        request.groupFrame = worldTransform(document.data().objects, groupId);
    // Refused here, before the background work starts. The check also fails when no target was
    // given.
    if (operation == "subtract_solids" || operation == "intersect_solids") {
        requireTrue(request.firstEntity && !insideComponent(document.data().objects, *request.firstEntity),
                    "Make the target an independent object before applying a Boolean.");
    }
    request.inspect = inspect;
    request.dryRun = dryRun;

    // The task captures the request by value, so the targets used for the commit below are a
    // separate copy.
    SurfacePrepared prepared = cadTask(&viewport, QStringLiteral("計算精確曲面 / Computing exact surfaces"),
                                       [request]() mutable {
                                           SurfacePrepared result = prepareSurfaceResult(request);
                                           // The shapes the targets built go with the worker's copy, here.
                                           request = {};
                                           return result;
                                       });
    // The result was computed from copies, so it is dropped if the project was switched or edited
    // in the meantime.
    requireTrue(document.data().projectId == projectId && document.revision() == revision,
                "The project changed during surface computation.");

    QJsonObject reply = mcpProjectSummary(document);
    reply.insert("operation", operation);
    reply.insert("geometry", prepared.geometry);
    if (!prepared.geometryBefore.isEmpty())
        reply.insert("geometry_before", prepared.geometryBefore);
    if (!prepared.pieces.isEmpty())
        reply.insert("pieces", prepared.pieces);
    if (prepared.regionCount != 0)
        reply.insert("region_count", static_cast<qint64>(prepared.regionCount));
    // This number refers to the computed result. If the target is replaced, the number among its
    // stored faces overwrites it in the final answer.
    if (prepared.patchFace != 0)
        reply.insert("patch_face", static_cast<qint64>(prepared.patchFace));
    if (inspect)
        return reply;
    reply.insert("dry_run", dryRun);
    if (dryRun)
        return reply;

    SurfaceCommit commit;
    commit.expectedRevision = revision;
    commit.groupId = groupId;
    // Must be worked out before prepared is moved into the commit.
    const bool selectMany = !prepared.storedPieces.empty() || !prepared.pieceObjects.empty();
    // Separate pieces enter as new objects, so the original is hidden even without hide_inputs,
    // and a locked one is refused.
    if (!prepared.storedPieces.empty()) {
        requireTrue(!isEffectivelyLocked(document.data().objects, request.targets.front().entity.id),
                    "Unlock the target before splitting it.");
        commit.idsToHide.append(request.targets.front().entity.id);
    }
    // The later solids are hidden whatever hide_inputs says.
    if (operation == "unite_solids") {
        for (std::size_t i = 1; i < request.targets.size(); ++i)
            commit.idsToHide.append(request.targets[i].entity.id);
    }
    // A sketch gets a fixed name even if the caller supplied one; otherwise an unnamed result is
    // called after its operation, as in "Surface · sphere".
    commit.baseName = prepared.sketch            ? QStringLiteral("Surface sketch")
                      : !request.name.isEmpty() ? request.name
                                                : QStringLiteral("Surface · ") + operation;
    // Skipped for whole-object pieces, because the first of them lives under the target's id and
    // hiding that input could hide the result.
    if (hideInputs && prepared.pieceObjects.empty()) {
        for (const QString& id : inputsToHide(operation, request.targets, prepared.replaceTarget)) {
            if (!commit.idsToHide.contains(id))
                commit.idsToHide.append(id);
        }
    }
    document.commit(QStringLiteral("MCP · ") + operation, [&](ProjectData& project) {
        applySurfaceResult(project, document.revision(), commit, request.targets, std::move(prepared));
    });

    // A patched face takes precedence over the selection of whole objects.
    if (commit.patchFace != 0)
        viewport.selectFace(commit.targetId, commit.patchFace);
    else if (selectMany)
        viewport.selectObjects(commit.createdIds);
    else
        viewport.selectObject(commit.targetId);
    refresh();
    if (projectWasEmpty)
        viewport.fitAll();

    // A fresh summary is taken after the commit and the earlier reply only fills its gaps, so
    // values from before the edit do not overwrite current ones.
    QJsonObject answer = mcpProjectSummary(document);
    mergeMissing(answer, reply);
    answer.insert("object_id", commit.targetId);
    if (const Entity* primary = document.find(commit.targetId))
        answer.insert("object", mcpObjectJson(*primary));
    if (selectMany) {
        QJsonArray ids;
        QJsonArray objects;
        for (const QString& id : commit.createdIds) {
            ids.append(id);
            if (const Entity* each = document.find(id))
                objects.append(mcpObjectJson(*each));
        }
        answer.insert("object_ids", ids);
        answer.insert("objects", objects);
    }
    if (commit.patchFace != 0)
        answer.insert("patch_face", commit.patchFace);
    return answer;
}

} // namespace ruvo
