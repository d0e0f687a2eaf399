/*
 * Lists, moves or refines the control grid of one face. The entry function checks the call and
 * packs copies of all it needs into a job, which a background task works through without touching
 * the document. Back from the task, the project, revision and edit context must equal those noted
 * at the start, and only then is the edited object stored and the reply built. Faces, poles and
 * knots count from 1, and positions cross the interface in world coordinates, converted through
 * the object's placement.
 */
#include "mcp/tools/nurbs_controls.h"

#include "geometry/exact/entity_shape.h"
#include "mcp/observation/view_names.h"
#include "mcp/tools/before_after_preview.h"
#include "mcp/tools/surface_request.h"
#include "mcp/tools/tool_arguments.h"
#include "mcp/tools/tool_replies.h"
#include "mcp/tools/viewport_activity.h"
#include "model/document/cad_task.h"
#include "model/document/document.h"
#include "model/records/argument_readers.h"
#include "model/records/reply_numbers.h"
#include "model/records/scene_hierarchy.h"
#include "surfaces/operations/nurbs_face_grid.h"
#include "surfaces/operations/nurbs_pole_moves.h"
#include "viewport/widget/viewport.h"

#include <QJsonArray>
#include <QSet>

#include <memory>
#include <optional>
#include <stdexcept>

namespace ruvo {

namespace {

// Serves both as the length of a listed page and as the most poles one move may update, so a full
// page can be sent back in one call. The refusal in moveControls spells the number out.
constexpr int pageSize = 128;

// Everything the background task reads, held by value so that it needs no access to the document.
// With both `listing` and `refine` false the job is a pole move. Only `progress` is shared with
// the calling side.
struct NurbsJob {
    Entity entity;
    // Stays 0 when the target names no face; a named face is at least 1.
    int face = 0;
    bool listing = false;
    bool refine = false;
    QJsonObject parameters;
    gp_Trsf placement;
    std::optional<NamedView> view;
    std::shared_ptr<CadTaskProgress> progress;
};

// For a listing, `entity` is just the unchanged copy. `preview` and `images` stay empty unless a
// view was asked for, and the empty `preview` is what keeps both out of the reply.
struct NurbsResult {
    Entity entity;
    QJsonObject report;
    QJsonObject preview;
    QJsonArray images;
};

// The base of every report: a listing and a move add their keys to it, while a refinement replaces
// it with the grid of the edited face.
QJsonObject nurbsGridJson(const NurbsFaceGrid& grid)
{
    return {
        {"face", grid.faceIndex},
        {"u_count", grid.surface->NbUPoles()},
        {"v_count", grid.surface->NbVPoles()},
        {"u_degree", grid.surface->UDegree()},
        {"v_degree", grid.surface->VDegree()},
        {"coordinate_space", "world mm"},
    };
}

// Gives each distinct knot once with its multiplicity instead of repeating it. A cubic direction
// with four poles, clamped at 0 and 1, yields two entries of multiplicity 4. The library numbers
// knots from 1, hence the inclusive loop.
QJsonArray knotsJson(const NurbsFaceGrid& grid, bool alongV)
{
    const Geom_BSplineSurface& s = *grid.surface;
    QJsonArray knots;
    const int count = alongV ? s.NbVKnots() : s.NbUKnots();
    for (int k = 1; k <= count; ++k) {
        knots.append(QJsonObject{{"value", alongV ? s.VKnot(k) : s.UKnot(k)},
                                 {"multiplicity", alongV ? s.VMultiplicity(k) : s.UMultiplicity(k)}});
    }
    return knots;
}

// Treats the grid as one flat list in which v runs fastest, and returns one page of it, starting
// at control_offset. Knots and trim ranges are sent with every page, in the surface's own
// parameters.
void listControls(const NurbsFaceGrid& grid, const NurbsJob& job, QJsonObject& report)
{
    rejectUnknownParameters(job.parameters, {"control_offset"});
    report.insert("u_knots", knotsJson(grid, false));
    report.insert("u_trim_range", QJsonArray{grid.uMin, grid.uMax});
    report.insert("v_knots", knotsJson(grid, true));
    report.insert("v_trim_range", QJsonArray{grid.vMin, grid.vMax});
    const int vCount = grid.surface->NbVPoles();
    const int total = grid.surface->NbUPoles() * vCount;
    const int offset = optionalWholeNumber(job.parameters, "control_offset", total, 0, 0);
    const int end = std::min(total, offset + pageSize);
    // The right-hand factor acts first: a pole goes from the surface into the object's space, then
    // into the world.
    const gp_Trsf toWorld = job.placement * grid.surfaceLocation.Transformation();
    QJsonArray poles;
    for (int k = offset; k < end; ++k) {
        // With four poles along v, entry 6 is u 2, v 3: 6 / 4 + 1 and 6 % 4 + 1.
        const int i = k / vCount + 1;
        const int j = k % vCount + 1;
        const gp_Pnt p = grid.surface->Pole(i, j).Transformed(toWorld);
        poles.append(QJsonObject{{"u", i},
                                 {"v", j},
                                 {"position", toJsonArray({p.X(), p.Y(), p.Z()})},
                                 {"weight", grid.surface->Weight(i, j)},
                                 {"movable", isNurbsPoleMovable(grid, i, j)}});
    }
    report.insert("control_points", poles);
    // Sent only while poles remain, so its absence ends the paging. Of 300 poles, the page at 128
    // announces 256, and the page at 256 announces nothing.
    if (offset + pageSize < total)
        report.insert("next_control_offset", offset + pageSize);
}

// Checks and converts all updates before the single call that moves the poles, so one bad entry
// refuses the whole list and nothing is half moved.
Entity moveControls(const NurbsFaceGrid& grid, const NurbsJob& job, QJsonObject& report)
{
    rejectUnknownParameters(job.parameters, {"control_updates"});
    const QJsonArray updates = job.parameters.value("control_updates").toArray();
    requireTrue(!updates.isEmpty() && updates.size() <= pageSize, "Supply 1 to 128 NURBS pole updates.");
    // Undoes the object's placement only. The targets are therefore in the object's space, where
    // the location of the face's surface still applies.
    const gp_Trsf toLocal = job.placement.Inverted();
    std::vector<NurbsPoleUpdate> moves;
    QSet<QPair<int, int>> seen;
    for (const QJsonValue& each : updates) {
        requireTrue(each.isObject(), "Each pole update must be an object.");
        const QJsonObject update = each.toObject();
        rejectUnknownParameters(update, {"u", "v", "position"});
        NurbsPoleUpdate move;
        move.u = mcpWholeNumber(update, "u", 1, grid.surface->NbUPoles());
        move.v = mcpWholeNumber(update, "v", 1, grid.surface->NbVPoles());
        // Two targets for one pole would make the result depend on their order in the list.
        requireTrue(!seen.contains({move.u, move.v}), "Each pole can be moved once per operation.");
        seen.insert({move.u, move.v});
        // An absolute position, not an offset, in the same space in which the listing reports
        // poles.
        const Vec3 world = mcpWorldPoint(update, "position");
        const gp_Pnt local = gp_Pnt(world.x, world.y, world.z).Transformed(toLocal);
        move.target = {local.X(), local.Y(), local.Z()};
        moves.push_back(move);
    }
    Entity edited = moveNurbsPoles(grid, job.entity, moves);
    report.insert("updated_controls", static_cast<int>(moves.size()));
    return edited;
}

Entity refineControls(const NurbsFaceGrid& grid, const NurbsJob& job, QJsonObject& report)
{
    rejectUnknownParameters(job.parameters, {"parametric_axis", "knot_fraction", "target_degree"});
    const QString axis = job.parameters.value("parametric_axis").toString();
    requireTrue(axis == "u" || axis == "v", "Choose parametric_axis u or v.");
    const bool fraction = job.parameters.contains("knot_fraction");
    // Both flags equal means that both parameters were given or neither was; either case is
    // refused.
    requireTrue(fraction != job.parameters.contains("target_degree"),
                "Supply exactly one of knot_fraction or target_degree.");
    const bool alongV = axis == "v";
    Entity edited = fraction
        ? insertNurbsKnot(grid, job.entity, alongV, requiredNumber(job.parameters, "knot_fraction", 0.0, 1.0))
        : raiseNurbsDegree(grid, job.entity, alongV,
                           mcpWholeNumber(job.parameters, "target_degree", 1, Geom_BSplineSurface::MaxDegree()));
    // Looks the face up again in the edited object under its old number, so the main counts
    // describe the new grid, and the old ones move to before_grid. One knot added along u, for
    // example, shows u_count 4 before and 5 after.
    report = nurbsGridJson(findNurbsFaceGrid(edited, job.face));
    report.insert("before_grid", nurbsGridJson(grid));
    return edited;
}

// Runs in the background task and works from the job alone. An exception from any step leaves the
// document as it was, since storing the result is left to the caller.
NurbsResult runNurbsJob(const NurbsJob& job)
{
    const NurbsFaceGrid grid = findNurbsFaceGrid(job.entity, job.face);
    NurbsResult result;
    result.report = nurbsGridJson(grid);
    if (job.listing) {
        listControls(grid, job, result.report);
        result.entity = job.entity;
        return result;
    }
    result.entity = job.refine ? refineControls(grid, job, result.report) : moveControls(grid, job, result.report);
    // A throwaway copy for measuring. With no parent and the world placement as its local
    // transform, its shape lands where the object stands in the scene, while the result keeps the
    // parent and transform it is to be stored with.
    Entity placed = result.entity;
    placed.parentId.clear();
    setLocalTransform(placed, job.placement);
    result.report.insert("geometry", exactShapeReport(entityWorldShape(placed)));
    if (job.view) {
        auto [preview, images] = renderBeforeAfterPreview(*job.view, job.entity, result.entity, job.placement, job.progress);
        result.preview = preview;
        result.images = images;
    }
    return result;
}

// Locks are answered for the object and its groups together. The walk then looks for component
// links, starting at the object itself and going up through its parents; a parent id that is not
// found ends it.
bool lockedOrLinked(const std::vector<Entity>& objects, const Entity& entity)
{
    if (isEffectivelyLocked(objects, entity.id))
        return true;
    for (const Entity* at = &entity; at;) {
        if (!at->componentId.isEmpty() || !at->memberId.isEmpty())
            return true;
        if (at->parentId.isEmpty())
            break;
        at = findEntity(objects, at->parentId);
    }
    return false;
}

} // namespace

QJsonObject mcpNurbsControls(Document& document, Viewport& viewport, const QJsonObject& arguments,
                             const std::function<void()>& refresh)
{
    rejectUnknownParameters(arguments, {"operation", "targets", "parameters", "project_id", "revision", "dry_run",
                                        "preview_view"});
    const QString operation = arguments.value("operation").toString();
    NurbsJob job;
    job.listing = operation == "nurbs_controls";
    job.refine = operation == "refine_nurbs";
    const bool dryRun = optionalBool(arguments, "dry_run", false);
    // Noted before the task starts, to be compared once it has finished, because the document may
    // change in between.
    const std::size_t revision = document.revision();
    const QString projectId = document.data().projectId;
    const QString editContext = viewport.selection.editContext;
    requireTrue(mcpRevisionMatches(document, arguments), "The open project or revision changed. Read varno_scene again.");
    const QJsonValue targets = arguments.value("targets");
    requireTrue(targets.isArray() && targets.toArray().size() == 1 && targets.toArray().at(0).isObject(),
                "Select one existing NURBS face.");
    const QJsonObject target = targets.toArray().at(0).toObject();
    rejectUnknownParameters(target, {"object_id", "face"});
    const Entity* entity = document.find(target.value("object_id").toString());
    requireTrue(entity && entity->kind == EntityKind::Brep, "Select an existing NURBS object.");
    job.face = target.contains("face") ? mcpWholeNumber(target, "face", 1, 2147483647) : 0;
    // Listings and dry runs write nothing, so they skip the checks below and also work on a locked
    // or linked object, or during an unfinished drawing.
    const bool commits = !job.listing && !dryRun;
    if (commits) {
        const ViewportActivity activity = viewportActivity(viewport);
        requireTrue(!activity.preview && !activity.drawing, "Finish the active drawing or drag in varno first.");
        requireTrue(!lockedOrLinked(document.data().objects, *entity),
                    "Unlock the object and make linked components independent before editing their controls.");
    }
    if (arguments.contains("parameters")) {
        requireTrue(arguments.value("parameters").isObject(), "parameters must be an object.");
        job.parameters = arguments.value("parameters").toObject();
    }
    // Checked here so that a wrong key is refused before any background work starts. The three job
    // functions hold the same lists, and a new parameter has to be added in both places.
    const QStringList known = job.listing ? QStringList{"control_offset"}
                              : job.refine ? QStringList{"parametric_axis", "knot_fraction", "target_degree"}
                                           : QStringList{"control_updates"};
    rejectUnknownParameters(job.parameters, known);
    if (arguments.contains("preview_view")) {
        requireTrue(!job.listing && dryRun, "Use preview_view with a dry-run control edit.");
        job.view = mcpViewDirection(arguments.value("preview_view").toString());
    }
    job.entity = *entity;
    // Worked out now, because the job carries a single object and not the groups above it.
    job.placement = worldTransform(document.data().objects, entity->id);
    job.progress = std::make_shared<CadTaskProgress>();
    // The job is moved into the task below, so whatever is still needed afterwards is taken out
    // first. The entity pointer is not used after that either, since it points into document data
    // that may change meanwhile.
    const std::shared_ptr<CadTaskProgress> progress = job.progress;
    const bool refine = job.refine;
    const QString id = entity->id;
    NurbsResult result = cadTask(&viewport, QStringLiteral("NURBS 控制點 / NURBS poles"),
                                 [job = std::move(job)]() { return runNurbsJob(job); }, progress);

    // Applies to listings and dry runs as well: their reports would otherwise describe a scene
    // that is gone.
    requireTrue(document.data().projectId == projectId && document.revision() == revision
                    && viewport.selection.editContext == editContext,
                "The open project or edit context changed. Read varno_scene again.");
    if (commits) {
        // Replaces the whole stored object, not just its shape. That loses no other edit, because
        // the revision was just found unchanged since the copy was made.
        document.edit(id, [&](Entity& stored) { stored = std::move(result.entity); },
                      refine ? QStringLiteral("MCP · Refine NURBS control grid")
                                 : QStringLiteral("MCP · Move NURBS control points"));
        refresh();
    }
    QJsonObject reply = mcpProjectSummary(document);
    reply.insert("object_id", id);
    reply.insert("dry_run", dryRun);
    reply.insert("nurbs", result.report);
    if (!result.preview.isEmpty()) {
        reply.insert("preview", result.preview);
        reply.insert("images_png", result.images);
    }
    return reply;
}

} // namespace ruvo
