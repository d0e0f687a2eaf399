/*
 * Puts a call through shared checks on the tool name, the project revision and the viewport's
 * activity, then hands it to undo, to the object edit or to a drawing plan. A plan becomes a draft
 * first, built against the document and the listed targets. Only when the call is no dry run is
 * that draft applied, its objects selected and the view refreshed. The reply starts from a project
 * summary taken after all this, so it describes the state the call leaves behind.
 */
#include "mcp/tools/model_tools.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/subshape_lookup.h"
#include "mcp/scene_edits/ai_scene_draft_build.h"
#include "mcp/tools/object_edit.h"
#include "mcp/tools/scene_listing.h"
#include "mcp/tools/tool_arguments.h"
#include "mcp/tools/tool_replies.h"
#include "mcp/tools/viewport_activity.h"
#include "model/document/document.h"
#include "model/document/selection_manager.h"
#include "model/records/project_data.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/widget/viewport.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace ruvo {

namespace {

QJsonObject undo(Document& document, const QJsonObject& arguments, const std::function<void()>& refresh)
{
    // An absent action passes, because an undefined value is not a string; a string has to be
    // exactly "undo".
    const QJsonValue action = arguments.value("action");
    requireTrue(!action.isString() || action.toString() == "undo", "Choose a valid Undo action.");
    requireTrue(document.undoIndex() > 0, "There is no action to undo.");
    document.undo();
    refresh();
    return mcpProjectSummary(document);
}

// The number is also spelled out in the message of addTargets, so both have to change together.
constexpr int kMaxTargets = 24;

// The listed targets of a plan-path edit as selection items, each checked to
// exist and, for a face, to be a numbered face of the object's exact shape.
void addTargets(const std::vector<Entity>& objects, const QJsonValue& value, SelectionManager& targets)
{
    // A missing value or one that is not an array reads as an empty list and meets the same
    // refusal.
    const QJsonArray list = value.toArray();
    requireTrue(!list.isEmpty() && list.size() <= kMaxTargets, "Supply between one and 24 explicit targets.");
    for (const QJsonValue& entry : list) {
        const QJsonObject target = entry.toObject();
        const Entity* entity = findEntity(objects, target.value("object_id").toString());
        requireTrue(entity != nullptr, "The requested target does not exist.");
        // Two zeros stand for the whole object; a face target replaces them with 1 and the face
        // number.
        SelectionItem item{entity->id, 0, 0};
        if (target.contains("face")) {
            const QJsonValue face = target.value("face");
            const double number = face.toDouble(0.0);
            // Turns everything unusable into 0, which the next check refuses: 3 gives 3, while
            // 2.5, 0 and the text "3" all give 0. The upper bound is tested before the cast, so
            // the number always fits an int.
            const int index = face.isDouble() && number == std::floor(number) && number >= 1.0 && number <= 1e9
                                  ? static_cast<int>(number)
                                  : 0;
            requireTrue(index >= 1 && entity->kind != EntityKind::Group && entity->kind != EntityKind::Mesh,
                        "Select a valid numbered CAD face.");
            // The returned shape is not used. The call is the check itself: it looks the number up
            // among the faces of the object's placed shape.
            subShape(entityWorldShape(worldPlacedEntity(objects, *entity)), TopAbs_FACE, index);
            item = {entity->id, 1, index};
        }
        requireTrue(std::find(targets.items.begin(), targets.items.end(), item) == targets.items.end(),
                    "The target list contains a duplicate.");
        targets.items.push_back(item);
    }
}

// varno_draw's plan, or varno_edit's edits of its listed targets, as one draft
// committed as one undo step unless it is a dry run.
QJsonObject planChange(Document& document, Viewport& viewport, const QString& tool, const QJsonObject& arguments,
                       bool dryRun, const std::function<void()>& refresh)
{
    // A selection of its own, filled from the call's targets. Only the edit context comes from the
    // viewport, so what the user has selected does not leak into the plan.
    SelectionManager targets;
    targets.editContext = viewport.selection.editContext;
    QJsonObject plan;
    if (tool == "varno_draw") {
        plan = arguments.value("plan").toObject();
        requireTrue(!plan.contains("edits"), "Use varno_edit for existing geometry.");
        requireTrue(plan.value("commands").isArray() || plan.value("layout").isObject(), "A drawing plan is required.");
    } else {
        rejectUnknownParameters(arguments, {"project_id", "revision", "dry_run", "targets", "edits"});
        requireTrue(arguments.value("edits").isArray(), "Supply edits for the explicitly listed targets.");
        addTargets(document.data().objects, arguments.value("targets"), targets);
        plan.insert("edits", arguments.value("edits"));
    }
    // Built for dry runs too, so a plan that fails here is refused before the document is touched,
    // and a dry run still gets its measurements.
    const AiSceneDraftResult built = buildAiSceneDraft(aiSceneScope(document, targets), plan);

    QJsonArray objectIds;
    QJsonArray created;
    if (!dryRun) {
        // Has to be read before the draft is applied. The camera is fitted only for the first
        // content of an empty project and otherwise stays where the user left it.
        const bool wasEmpty = document.data().objects.empty();
        const QList<QString> ids = built.draft.apply(document);
        viewport.selectObjects(ids);
        refresh();
        if (wasEmpty)
            viewport.fitAll();
        for (const QString& id : ids)
            objectIds.append(id);
        // Looks each added object up again in the document, so the reply shows what was stored; an
        // id that is not found there is left out.
        for (const Entity& added : built.draft.addedEntities) {
            if (const Entity* entity = findEntity(document.data().objects, added.id))
                created.append(mcpObjectJson(*entity));
        }
    }
    QJsonObject reply = mcpProjectSummary(document);
    reply.insert("dry_run", dryRun);
    reply.insert("measurements", built.report);
    if (!dryRun) {
        reply.insert("object_ids", objectIds);
        reply.insert("created", created);
    }
    return reply;
}

} // namespace

QJsonObject mcpModelTool(Document& document, Viewport& viewport, const QString& tool, const QJsonObject& arguments,
                         const std::function<void()>& refresh)
{
    requireTrue(tool == "varno_draw" || tool == "varno_edit" || tool == "varno_undo", "Unknown varno tool.");
    requireTrue(mcpRevisionMatches(document, arguments),
                "The open project or revision changed. Read varno_scene again before changing the model.");
    // A dry_run that is not a boolean counts as false, so such a call is treated as a real change
    // and has to pass the viewport check.
    const bool dryRun = arguments.value("dry_run").toBool(false);
    if (!dryRun) {
        const ViewportActivity activity = viewportActivity(viewport);
        requireTrue(!activity.preview && !activity.drawing, "Finish the active drawing or drag in varno first.");
    }
    if (tool == "varno_undo")
        return undo(document, arguments, refresh);
    // The mere presence of "operation" picks this route, whatever its value; mcpObjectEdit judges
    // the value and reads dry_run from the arguments itself.
    if (tool == "varno_edit" && arguments.contains("operation"))
        return mcpObjectEdit(document, viewport, arguments, refresh);
    return planChange(document, viewport, tool, arguments, dryRun, refresh);
}

} // namespace ruvo
