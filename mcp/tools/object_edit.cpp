/*
 * Edits whole objects named by id, along two routes. Scale and mirror change a copy of the object
 * list in a background task, and the finished list replaces the document's in one transaction if
 * nothing changed meanwhile. The other operations run directly on project data, which is a copy
 * for a dry run and the document's own inside a commit. Both routes fill a report that is merged
 * with the project summary into the reply.
 */
#include "mcp/tools/object_edit.h"

#include "mcp/tools/tool_arguments.h"
#include "mcp/tools/tool_replies.h"
#include "mesh/core/report_json.h"
#include "model/document/cad_task.h"
#include "model/document/document.h"
#include "model/document/selection_transforms.h"
#include "model/document/visibility.h"
#include "model/records/groups.h"
#include "model/records/project_data.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/widget/viewport.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>

namespace ruvo {

namespace {

// Every key that some operation accepts; anything else is refused at once. Which key goes with
// which operation is settled by the checks in mcpObjectEdit, so a new parameter needs an entry
// here and a rule there.
const QStringList editKeys{"project_id", "revision",    "operation",  "object_ids", "dry_run", "parent_id",
                           "name",       "scale_factors", "local_axes", "axis",       "pivot_mm"};
// Scale and mirror are absent because they take the background route; mcpObjectEdit tests for them
// separately.
const QStringList structureOperations{"delete", "hide", "unhide", "group", "ungroup", "regroup"};

QJsonArray idArray(const QList<QString>& ids)
{
    return QJsonArray::fromStringList(ids);
}

bool linked(const Entity& entity)
{
    return !entity.componentId.isEmpty() || !entity.memberId.isEmpty();
}

// Whether `id` or one of its groups belongs to a linked component; a chain
// that breaks off or runs in a circle ends the walk.
bool linkedFrom(const std::vector<Entity>& objects, QString id)
{
    QSet<QString> seen;
    while (!id.isEmpty() && !seen.contains(id)) {
        seen.insert(id);
        const Entity* entity = findEntity(objects, id);
        if (!entity)
            return false;
        if (linked(*entity))
            return true;
        id = entity->parentId;
    }
    return false;
}

// Every listed object exists and none lies inside a linked component (the
// object itself may be an instance).
void checkListed(const std::vector<Entity>& objects, const QList<QString>& ids, const char* insideComponent)
{
    for (const QString& id : ids) {
        const Entity* entity = findEntity(objects, id);
        // Has to come first, since the next check reads the object's parent.
        requireTrue(entity, "An object ID no longer exists. Read varno_scene again.");
        requireTrue(!linkedFrom(objects, entity->parentId), insideComponent);
    }
}

// Hidden batches and the isolation set keep only ids that still exist.
void forgetRemoved(ProjectData& project)
{
    VisibilitySettings& visibility = project.visibility;
    if (visibility.hiddenBatches.empty() && visibility.isolated.isEmpty())
        return;
    QSet<QString> present;
    for (const Entity& entity : project.objects)
        present.insert(entity.id);
    const auto gone = [&](const QString& id) { return !present.contains(id); };
    for (QStringList& batch : visibility.hiddenBatches)
        batch.removeIf(gone);
    // A batch whose objects are all gone would otherwise stay behind as an entry that names
    // nothing.
    std::erase_if(visibility.hiddenBatches, [](const QStringList& batch) { return batch.isEmpty(); });
    // The old size tells a set emptied just now from one that was empty before. Isolation is
    // switched off only in the first case.
    const qsizetype isolated = visibility.isolated.size();
    visibility.isolated.removeIf(gone);
    if (visibility.isolated.size() < isolated && visibility.isolated.isEmpty())
        visibility.isolateActive = false;
}

// Tells an object's own flag from what is really seen: a visible object held back for another
// reason reports visible true, effective_visible false and the label of that reason. All ids must
// exist, because the lookup is not tested; checkListed has seen to that.
QJsonArray visibilityReport(const ProjectData& project, const ObjectEditRequest& request)
{
    QJsonArray objects;
    for (const QString& id : request.ids) {
        const int reasons = entityVisibilityReasons(project.objects, project.visibility, id, request.editContext);
        objects.append(QJsonObject{{"object_id", id},
                                   {"visible", findEntity(project.objects, id)->visible},
                                   {"effective_visible", reasons == 0},
                                   {"visibility_reason", visibilityReasonLabel(reasons)}});
    }
    return objects;
}

// Serves group and regroup alike: both move the roots to the destination, and group then also
// wraps them in a new group there.
void moveToDestination(ProjectData& project, const ObjectEditRequest& request, const QList<QString>& roots,
                       QJsonObject& report)
{
    const std::vector<Entity>& objects = project.objects;
    // A missing parent_id reads as an empty string, which is the top level. Only group can get
    // here without one, as regroup is refused earlier.
    QString destination = request.arguments.value("parent_id").toString();
    if (request.operation == "group" && !request.arguments.contains("parent_id")) {
        const QString first = findEntity(objects, roots.front())->parentId;
        // Without a stated destination, a new group stays where its members are if they agree.
        // Parents A and A give A; parents A and B give the top level.
        const bool shared = std::all_of(roots.begin(), roots.end(),
                                        [&](const QString& id) { return findEntity(objects, id)->parentId == first; });
        destination = shared ? first : QString();
    }
    // An empty destination passes, since the walk in linkedFrom ends before its first step.
    requireTrue(!linkedFrom(objects, destination),
                "Use an ordinary destination group. Edits inside linked components affect their instances.");
    // Comes before the grouping, so that roots from different parents are already together in the
    // destination when the new group is made.
    moveIntoGroup(project.objects, roots, destination);
    report.insert("parent_id", destination);
    if (request.operation != "group")
        return;
    const QString groupId = groupEntities(project.objects, roots, destination);
    // Runs of white space shrink to one space and the name is cut to 96 characters. A blank name
    // leaves the one the new group already has.
    const QString name = request.arguments.value("name").toString().simplified().left(96);
    if (!name.isEmpty())
        findEntity(project.objects, groupId)->name = name;
    // In a dry run the new group exists only in the discarded copy, so its id would lead the agent
    // nowhere.
    if (!request.dryRun)
        report.insert("group_id", groupId);
}

} // namespace

// Changes the project it is given in place, so the caller decides whether that is a copy or the
// real data. It can throw after `report` has received some keys; the report is of use only when
// the call returns.
void mcpApplyObjectEdit(ProjectData& project, const ObjectEditRequest& request, QJsonObject& report)
{
    const QString& operation = request.operation;
    const bool visibility = operation == "hide" || operation == "unhide";
    checkListed(project.objects, request.ids,
                "Target the linked component instance as a whole or explode it before editing its members by ID.");
    // Hiding and showing are allowed on locked objects; every other operation needs each listed
    // object and its groups unlocked.
    if (!visibility)
        for (const QString& id : request.ids)
            requireTrue(!isEffectivelyLocked(project.objects, id), "The object or parent group is locked.");
    const QList<QString> roots = selectionRoots(project.objects, request.ids);
    // Unhide works on the ids exactly as listed, the others on their roots, and the report names
    // the set that was really used.
    report.insert("object_ids", idArray(operation == "unhide" ? request.ids : roots));
    const std::size_t countBefore = project.objects.size();

    if (operation == "hide")
        hideEntities(project, roots);
    else if (operation == "unhide")
        showEntities(project, request.ids);
    if (visibility)
        report.insert("objects", visibilityReport(project, request));
    if (operation == "ungroup") {
        // Tests all roots before any group is dissolved, so a list that mixes groups and plain
        // objects is refused whole.
        for (const QString& root : roots)
            requireTrue(findEntity(project.objects, root)->kind == EntityKind::Group, "Ungroup requires group IDs.");
        report.insert("child_ids", idArray(explodeGroups(project.objects, roots)));
    }
    if (operation == "group" || operation == "regroup")
        moveToDestination(project, request, roots, report);
    if (operation == "delete")
        eraseEntities(project.objects, roots);

    // Covers whatever made the list shorter, whether a delete or an ungroup: 10 objects before and
    // 7 after report 3. The comparison also keeps the unsigned subtraction from wrapping when a
    // group was added.
    if (project.objects.size() < countBefore) {
        report.insert("removed_count", static_cast<qint64>(countBefore - project.objects.size()));
        forgetRemoved(project);
    }
    report.insert("resulting_object_count", static_cast<qint64>(project.objects.size()));
}

// Owns its request, including a full copy of the objects, and so can run in the background without
// reading the document. The edited list is handed back for the caller to commit or drop.
std::pair<std::vector<Entity>, QJsonObject> mcpTransformObjects(TransformRequest request)
{
    std::vector<Entity>& objects = request.objects;
    checkListed(objects, request.ids, "Select the whole linked component before changing its size or handedness.");
    const QList<QString> roots = selectionRoots(objects, request.ids);
    // Counted on the roots, not the listed ids. Several roots may each have axes of their own, and
    // then there is no single local frame to scale in.
    requireTrue(!request.localAxes || roots.size() == 1, "Use local axes with one object or group.");
    const Bounds before = selectionBounds(objects, roots);
    // Without a given pivot the centre of the box around the selection stays in place: a box from
    // 10 to 30 along x has its pivot at 20. The box must be measured before the change.
    const Vec3 pivot = request.pivotGiven ? request.pivot : (before.min + before.max) * 0.5;
    if (request.scale)
        scaleSelection(objects, roots, pivot, request.factors, request.localAxes);
    else
        mirrorSelection(objects, roots, pivot, request.axis);
    const Bounds after = selectionBounds(objects, roots);
    QJsonObject report{{"object_ids", idArray(roots)},
                       {"pivot_mm", toJsonArray(pivot)},
                       {"bounds_before", boundsJson(before)},
                       {"bounds_after", boundsJson(after)}};
    // Moves the list out of the request, which ends here anyway, and so spares a second copy of
    // the scene.
    return {std::move(objects), report};
}

QJsonObject mcpObjectEdit(Document& document, Viewport& viewport, const QJsonObject& arguments,
                          const std::function<void()>& refresh)
{
    rejectUnknownParameters(arguments, editKeys);
    const QString operation = arguments.value("operation").toString();
    const bool transform = operation == "scale" || operation == "mirror";
    requireTrue(transform || structureOperations.contains(operation),
                "Choose delete, hide, unhide, group, ungroup, regroup, scale or mirror.");
    // From here on, a parameter that does not belong to the operation is refused, not ignored, so
    // the agent never believes it had an effect.
    requireTrue(!arguments.contains("name") || operation == "group", "A name can be supplied when creating a group.");
    requireTrue(!arguments.contains("parent_id") || operation == "group" || operation == "regroup",
                "parent_id is used with group and regroup.");
    // The top level has to be asked for with an empty string, so that a forgotten parent_id cannot
    // move objects out of their groups.
    requireTrue(operation != "regroup" || arguments.contains("parent_id"),
                "Supply parent_id for regroup. Use an empty string for the top level.");
    requireTrue(!((arguments.contains("scale_factors") || arguments.contains("local_axes")) && operation != "scale")
                    && !(arguments.contains("axis") && operation != "mirror")
                    && !(arguments.contains("pivot_mm") && !transform),
                "Scale factors and local axes are parameters of scale. Axis belongs to mirror. Pivot is optional for both.");
    const QJsonArray listed = arguments.value("object_ids").toArray();
    requireTrue(!listed.isEmpty() && listed.size() <= 24, "Supply between one and 24 explicit object IDs.");
    QList<QString> ids;
    for (const QJsonValue& each : listed) {
        // A repeated id is refused, not merged.
        requireTrue(each.isString() && !each.toString().isEmpty() && !ids.contains(each.toString()),
                    "Object IDs must be distinct nonempty strings.");
        ids.append(each.toString());
    }
    // Only a JSON true counts; a 1 or the text "true" makes this a real edit, in line with how
    // mcpModelTool reads the flag.
    const bool dryRun = arguments.value("dry_run") == QJsonValue(true);
    const std::size_t revision = document.revision();
    const QString editContext = viewport.selection.editContext;
    const QString label = QStringLiteral("MCP · ") + operation;
    QJsonObject reply{{"operation", operation}, {"dry_run", dryRun}};

    if (transform) {
        TransformRequest request;
        request.ids = ids;
        request.scale = operation == "scale";
        if (request.scale) {
            request.factors = mcpWorldPoint(arguments, "scale_factors");
        } else {
            requireTrue(arguments.contains("axis"), "Choose a mirror axis: x, y or z.");
            request.axis = mcpChoice(arguments, "axis", {"x", "y", "z"}, 0);
        }
        request.localAxes = optionalBool(arguments, "local_axes", false);
        request.pivotGiven = arguments.contains("pivot_mm");
        if (request.pivotGiven)
            request.pivot = mcpWorldPoint(arguments, "pivot_mm");
        // The task gets its own copy of the list, so the document's objects are not shared with
        // the background work.
        request.objects = document.data().objects;
        auto [objects, report] = cadTask(&viewport, QStringLiteral("Transforming objects / 正在變換物件"),
                                         [request = std::move(request)]() mutable {
                                             return mcpTransformObjects(std::move(request));
                                         });
        // The task's result replaces the entire object list, so an edit made meanwhile would be
        // lost without this check. Dry runs are held to it too, because their report would
        // describe an outdated scene.
        requireTrue(document.revision() == revision
                        && arguments.value("project_id") == QJsonValue(document.data().projectId)
                        && viewport.selection.editContext == editContext,
                    "The project or edit context changed. Read varno_scene again.");
        if (!dryRun) {
            // An init-capture: clang 14, which builds the sanitizer tests, cannot capture a binding.
            document.transact(label, [&moved = objects](std::vector<Entity>& current) { current = std::move(moved); });
            refresh();
        }
        for (auto it = report.begin(); it != report.end(); ++it)
            reply.insert(it.key(), it.value());
    } else {
        const ObjectEditRequest request{ids, operation, editContext, arguments, dryRun};
        if (dryRun) {
            // Runs the same function as the real edit, so a dry run meets the same refusals and
            // gives the same figures, apart from the id of a new group.
            ProjectData copy = document.data();
            mcpApplyObjectEdit(copy, request, reply);
        } else {
            document.commit(label, [&](ProjectData& project) {
                // Tested inside the callback, on the project the commit hands over, because a
                // pending edit may have changed it since the revision was noted. The throw comes
                // before the first change.
                requireTrue(document.revision() == revision
                                && arguments.value("project_id") == QJsonValue(project.projectId),
                            "A pending edit changed the project. Read varno_scene again.");
                mcpApplyObjectEdit(project, request, reply);
            });
            // An unchanged revision means that the commit recorded nothing, and selection and view
            // stay as they are. Otherwise the selection may still name objects that were just
            // removed, so it is pruned before the refresh.
            if (document.revision() != revision) {
                viewport.pruneSelection();
                refresh();
            }
        }
    }
    // Taken after the edit and merged last, so where a report uses the same key, the summary's
    // value stands.
    const QJsonObject summary = mcpProjectSummary(document);
    for (auto it = summary.begin(); it != summary.end(); ++it)
        reply.insert(it.key(), it.value());
    return reply;
}

} // namespace ruvo
