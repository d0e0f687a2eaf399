// The preview of the running operation and its commit: every cursor move or
// typed value rebuilds the preview from the transaction's base snapshot, and
// the finishing click, release or typed value commits it as one undo step.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_copy_state.h"
#include "viewport/widget/viewport_draw_state.h"
#include "viewport/widget/viewport_drawing_job_state.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_push_pull_state.h"
#include "viewport/widget/viewport_snap_state.h"
#include "viewport/widget/viewport_surface_state.h"
#include "viewport/widget/viewport_tool_state.h"
#include "viewport/widget/viewport_transform_state.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/subshape_lookup.h"
#include "geometry/topology/join_contacting.h"
#include "model/document/cad_task.h"
#include "model/document/clipboard_selection.h"
#include "model/document/document.h"
#include "model/document/visibility.h"
#include "model/records/entity_compare.h"
#include "model/records/scene_hierarchy.h"
#include "model/records/scoped_timer.h"
#include "viewport/tools/carried_selection.h"
#include "viewport/tools/tool_kind.h"

#include <cmath>
#include <memory>
#include <stdexcept>

namespace ruvo {

namespace {

// Builds the preview of the running operation and carries it into the document. updatePreview
// chooses the builder for a paste, a tool or a gizmo handle; commitPreview settles queued strokes,
// redoes a preview marked as not yet exact, joins touching geometry and then replaces the document
// data. placeChainPoint wraps that commit for chained lines, saving what the reset clears and
// restoring it for the next segment. These steps share the transaction, whose recorded revision
// must still match the document's when the commit is made.
QByteArray placedSignature(const std::vector<Entity>& entities, const Entity& entity)
{
    return geometrySignature(worldPlacedEntity(entities, entity));
}

// Result objects whose geometry the operation changed, for the contact join.
QList<QString> changedResultIds(const std::vector<Entity>& base, const std::vector<Entity>& objects,
                                const QList<QString>& resultIds)
{
    QList<QString> changed;
    for (const QString& id : resultIds) {
        const Entity* now = findEntity(objects, id);
        if (!now || now->kind == EntityKind::Group || now->guide || now->panel)
            continue;
        const Entity* before = findEntity(base, id);
        // An object missing from the base is new and counts as changed. Others are compared as
        // placed in the world, each within its own list, since a parent's transform may differ
        // between the two.
        if (!before || placedSignature(base, *before) != placedSignature(objects, *now))
            changed.append(id);
    }
    return changed;
}

// Highlights on objects the join merged, found again on the objects now holding them.
std::vector<SelectionItem> carriedHighlights(const std::vector<SelectionItem>& highlights,
                                             const QMap<QString, QString>& merged, const std::vector<Entity>& before,
                                             const std::vector<Entity>& after)
{
    std::vector<SelectionItem> carried;
    for (const SelectionItem& item : highlights) {
        if (!merged.contains(item.objectId)) {
            carried.push_back(item);
            continue;
        }
        const QString now = merged.value(item.objectId);
        if (item.kind == 0) {
            carried.push_back(SelectionItem{now, 0, 0});
            continue;
        }
        const Entity* old = findEntity(before, item.objectId);
        const Entity* holder = findEntity(after, now);
        if (!old || !holder)
            continue;
        const TopAbs_ShapeEnum type = item.kind == 1 ? TopAbs_FACE : item.kind == 2 ? TopAbs_EDGE : TopAbs_VERTEX;
        // The index is valid only in the shape before the join, so the piece is cut from there and
        // matched by geometry in the new holder. Both shapes are in world placement so that they
        // can be compared.
        const TopoDS_Shape piece = subShape(entityWorldShape(worldPlacedEntity(before, *old)), type, item.index);
        appendCarriedItems(carried, now, entityWorldShape(worldPlacedEntity(after, *holder)), piece, item.kind);
    }
    return carried;
}

} // namespace

void Viewport::updatePreview(const QPointF& cursor, std::optional<std::vector<double>> typed)
{
    ScopedTimer timer("geometry_update");
    if (toolState->interruptedTool || !transaction.active)
        return;
    // Kept so that commitPreview can rebuild at the same cursor position without a new mouse
    // event.
    previewState->cursorPoint = cursor;
    // Leftovers of the previous preview are cleared before a builder runs, so an old mesh or
    // message cannot outlive the geometry it belonged to.
    restoreLiveEdit();
    pushPullState->previewMesh.reset();
    toolState->toolMessage.clear();
    // Paste placement is tested first and therefore overrides whichever tool is active.
    if (copyState->pastePlacement) {
        previewPaste(cursor, typed);
    } else if (isProfileTool(toolState->tool)) {
        if (const std::optional<Vec3> point = inferPoint(cursor, false))
            buildProfilePreview(*point, typed);
        else if (typed && !typed->empty())
            transaction.previewValid = false; // typed values must not commit the shape an earlier point showed
    } else if (isPushTool(toolState->tool)) {
        buildGeometryPreview(cursor, typed);
    } else if (isTransformTool(toolState->tool) || transformState->activeGizmoHandle) {
        buildTransformPreview(cursor, typed);
    }
    toolState->toolStage = 4;
    refreshScene();
    applyPreviewMesh();
    update();
}

void Viewport::commitPreview()
{
    ScopedTimer timer("drawing_commit");
    if (drawingJobState->pendingDrawingWork && transaction.previewValid) {
        // A stroke on a heavy solid is imprinted in the background.
        queueDrawingJob();
        return;
    }
    // Queued strokes commit first; the preview is then rebuilt on their result.
    const bool jobsQueued = !drawingJobState->drawingJobs.empty();
    const std::optional<std::vector<double>> typedBefore = toolState->typedValues;
    waitForDrawingJobs();
    if (jobsQueued && isProfileTool(toolState->tool) && previewState->firstPoint) {
        // The flag tells the builders that this rebuild is for a commit. It is cleared on the
        // error path too; otherwise later cursor moves would be built as commits.
        previewState->committing = true;
        try {
            updatePreview(previewState->cursorPoint, typedBefore);
        } catch (...) {
            previewState->committing = false;
            throw;
        }
        previewState->committing = false;
        // The rebuilt stroke may itself need background work, in which case it joins the queue and
        // nothing is committed here.
        if (drawingJobState->pendingDrawingWork && transaction.previewValid) {
            queueDrawingJob();
            return;
        }
    }
    if (previewState->exactPreviewPending) {
        ScopedTimer exact("drawing_exact_commit");
        previewState->committing = true;
        try {
            std::optional<std::vector<double>> typed;
            // Push-pull passes its current distance as a typed value, so the exact rebuild uses
            // the distance already shown instead of inferring one from the cursor again.
            if (toolState->tool == int(ruvo::Tool::PushPull))
                typed = std::vector<double>{previewState->dragDistance};
            updatePreview(previewState->cursorPoint, typed);
        } catch (...) {
            previewState->committing = false;
            throw;
        }
        previewState->committing = false;
    }
    // An invalid preview becomes an error only if a builder left a message; otherwise the click is
    // quietly ignored.
    if (!transaction.previewValid) {
        if (!toolState->toolMessage.isEmpty())
            throw std::runtime_error(toolState->toolMessage.toStdString());
        return;
    }
    if (drawingJobState->pendingDrawingWork) {
        queueDrawingJob();
        return;
    }
    // Results and highlights are copied now, because they are still needed after resetToolState.
    QList<QString> resultIds = previewState->previewResultIds;
    const bool selectHighlights = previewState->selectHighlightsOnCommit;
    std::vector<SelectionItem> highlights = previewState->previewHighlights;

    std::optional<CopyArrayState> copied;
    const bool moveHandle = transformState->activeGizmoHandle
        && (transformState->activeGizmoHandle->kind == GizmoHandleKind::axisArrow
            || transformState->activeGizmoHandle->kind == GizmoHandleKind::planeSquare);
    // An array can follow only a copy by translation: the Move tool, or an axis arrow or plane
    // square handle, with a shift above 1e-7. The state before the commit is recorded here, the
    // state after it at the end.
    if (transformState->copyMode && !copyState->pastePlacement
        && (toolState->tool == int(ruvo::Tool::Move) || moveHandle) && length(transformState->translation) > 1e-7) {
        copied.emplace();
        copied->before = document->data();
        copied->sourceSelection = selection.items;
        copied->editContext = selection.editContext;
        copied->pickMode = selection.pickKind;
        copied->offset = transformState->translation;
    }

    ProjectData project = document->data();
    project.objects = transaction.previewEntities;
    // References to the sketches an outline used follow the object it split.
    if (const QStringList strokes = property("surfaceOutlineStrokes").toStringList(); !strokes.isEmpty()) {
        // The owner is the picked element if there is one, otherwise the drawing surface. Every
        // stroke id is mapped to it, so references in the project point to the object that took
        // the outline.
        const QString owner = previewState->pickedElement.id.isEmpty() ? surfaceState->drawingSurface.id
                                                                        : previewState->pickedElement.id;
        QMap<QString, QString> toOwner;
        for (const QString& id : strokes)
            toOwner.insert(id, owner);
        project.remapObjectIds(transaction.baseEntities, toOwner);
    }
    if (copyState->pastePlacement)
        mergePasteResources(project, copyState->pasteMaterials, copyState->pasteTextures, copyState->pasteDefinitions);

    // A paste joins what it touches whatever the active tool.
    const bool joins = copyState->pastePlacement || toolState->tool == int(ruvo::Tool::PushPull)
        || isTransformTool(toolState->tool) || transformState->activeGizmoHandle;
    if (joins && project.objects.size() > 1) {
        // Only objects the operation really changed start a join; an unchanged result does not
        // pull its neighbours together.
        const QList<QString> changed = changedResultIds(transaction.baseEntities, project.objects, resultIds);
        if (!changed.isEmpty()) {
            QSet<QString> hidden;
            const QHash<QString, int> reasons =
                sceneVisibilityReasons(project.objects, project.visibility, selection.editContext);
            // Any non-zero visibility reason marks an object as hidden, and the join is given this
            // set along with the known bounds.
            for (auto it = reasons.begin(); it != reasons.end(); ++it)
                if (it.value() != 0)
                    hidden.insert(it.key());
            // Objects the display shows unchanged lend their bounds, so the join need not rebuild them.
            QMap<QString, Bounds> known;
            for (const DisplayObject& object : sceneRenderer.objects) {
                const Entity* entity = object.topology ? findEntity(project.objects, object.id) : nullptr;
                if (entity && placedSignature(project.objects, *entity) == object.geometryKey)
                    known.insert(object.id, object.topology->bounds);
            }
            auto progress = std::make_shared<CadTaskProgress>();
            // The join works on this copy. project.objects stays as it was, both for the case
            // where nothing merges and as the earlier list for the remapping below.
            std::vector<Entity> joined = project.objects;
            const QMap<QString, QString> merged = cadTask(
                this, QStringLiteral("接合接觸幾何 / Joining touching geometry"),
                [&joined, changed, known, hidden, progress] {
                    ScopedTimer join("contact_join");
                    return joinContactingGeometry(joined, changed, known, hidden,
                                                  [progress] { return progress->cancelled.load(); });
                },
                progress);
            if (!merged.isEmpty()) {
                // The earlier list must survive the swap, since remapping references and finding
                // highlights again both need the objects as they were before merging.
                const std::vector<Entity> unjoined = std::move(project.objects);
                project.objects = std::move(joined);
                project.remapObjectIds(unjoined, merged);
                QList<QString> remapped;
                for (const QString& id : resultIds) {
                    // If B was merged into A, results A and B both become A, which is listed once.
                    // Ids no longer present in the joined list are dropped.
                    const QString now = merged.value(id, id);
                    if (!remapped.contains(now) && findEntity(project.objects, now))
                        remapped.append(now);
                }
                resultIds = remapped;
                highlights = carriedHighlights(highlights, merged, unjoined, project.objects);
            }
        }
    }

    // Checked last, after the waits and the join, because the commit overwrites the complete
    // project data and would lose any newer change.
    if (document->revision() != transaction.documentRevision)
        throw std::runtime_error("Document changed during geometry operation");
    const QString label
        = previewState->previewLabel.isEmpty() ? QStringLiteral("Edit geometry") : previewState->previewLabel;
    document->commit(label, [&project](ProjectData& data) { data = project; });
    transaction.cancel();

    std::optional<double> boardHeight;
    // The height is read while the tool is still Board, and applied after the reset so that the
    // reset cannot overwrite it.
    if (toolState->tool == int(ruvo::Tool::Board) && resultIds.size() == 1)
        if (const Entity* board = findEntity(document->data().objects, resultIds.front()))
            boardHeight = board->height;
    toolState->toolStage = 6;
    resetToolState();
    if (boardHeight)
        setBoardThickness(*boardHeight);

    // Asked-for highlights replace the selection even when none matched the
    // result: a fillet or a vanished face then leaves nothing selected.
    if (selectHighlights) {
        selection.items = highlights;
        selectionChanged();
    } else {
        selectObjects(resultIds);
    }
    if (modelEditedCallback)
        modelEditedCallback();

    if (copied) {
        // Filled in after the new selection is made, so copySelection names the copies while
        // sourceSelection names the originals. The revision ties the array input to this commit.
        copied->after = document->data();
        copied->revision = document->revision();
        copied->copySelection = selection.items;
        copied->copyItems = selection.items;
        copyState->copyArray = std::move(copied);
        copyState->lastCopyRevision = document->revision();
        if (toolPromptChanged)
            toolPromptChanged(QStringLiteral("複製完成 · 輸入 *4 等距複製，或 /4 將距離分成 4 份 · Esc 結束陣列輸入"));
    }
}

void Viewport::placeChainPoint()
{
    if (!transaction.previewValid)
        return;
    // The end point, the chain and the values below are saved before the commit, whose reset would
    // clear them.
    const std::optional<Vec3> end = previewState->currentPoint ? previewState->currentPoint : previewState->firstPoint;
    std::vector<Vec3> chain = drawState->lineChainPoints;
    if (chain.empty() && previewState->firstPoint)
        chain.push_back(*previewState->firstPoint);
    // The commit's reset clears what the next segment carries on with.
    const std::vector<InferenceReference> references = snapState->inferenceReferences;
    QList<QString> chainIds = surfaceState->outlineStrokeIds;
    const std::optional<FaceFrame> frame = previewState->pickFrame;
    const ViewportPick face = previewState->pickedElement;
    QList<QString> resultIds = previewState->previewResultIds;
    const bool onSurface = surfaceDrawingPicked();
    const std::uint64_t revision = document->revision();
    // Closing takes at least three earlier points: from A, B, C a click within 1e-7 of A ends the
    // chain, while going back from B to A does not count as closing.
    const bool closes = end && chain.size() >= 3 && length(*end - chain.front()) <= 1e-7;
    commitPreview();
    if (onSurface) {
        // Nothing committed, or the outline split the face: the chain is done.
        if (document->revision() == revision || (selection.items.size() == 1 && selection.items.front().kind == 1))
            return;
        resultIds.append(selectedId());
    }
    if (!end || closes)
        return;
    snapState->inferenceReferences = references;
    chain.push_back(*end);
    // The committed segment is remembered as an outline stroke, unless the result is the picked
    // object itself, which must not be treated as one of its own strokes.
    if (!resultIds.isEmpty() && !resultIds.front().isEmpty() && resultIds.front() != face.id)
        chainIds.append(resultIds.front());
    previewState->firstPoint = end;
    previewState->currentPoint = end;
    previewState->pickFrame = frame;
    // Off a surface the drawing plane moves along, so the next segment is inferred on a plane
    // through its own start point.
    if (previewState->pickFrame && !onSurface)
        previewState->pickFrame->origin = *end;
    // The commit may have removed the picked object; an empty pick then replaces the stale
    // reference.
    previewState->pickedElement = findEntity(document->data().objects, face.id) ? face : ViewportPick{};
    takeSelectedObjects();
    drawState->lineChainPoints = chain;
    surfaceState->outlineStrokeIds = chainIds;
    inputState->inputStateTool = toolState->tool;
}

double Viewport::distanceAlongAxis(const QPointF& cursor, const Vec3& origin, const Vec3& direction) const
{
    // The parameter of the axis point nearest to the cursor's view ray.
    const PickRay ray = pickRay(cursor);
    const Vec3 d = direction / length(direction);
    const Vec3 r = ray.direction / length(ray.direction);
    const double u = dot(d, r);
    // The term 1 - u * u is the squared sine of the angle between axis and view ray. Below 1e-6,
    // about 0.06 degrees, the nearest point is undefined in practice and the division would blow
    // up.
    if (1.0 - u * u < 1e-6)
        throw std::runtime_error("Orbit the view to see this axis");
    const Vec3 w = ray.origin - origin;
    // The result is a signed length from origin, negative on the side away from direction. With
    // the axis along x from zero and a ray from (3,0,10) looking down z, u is 0 and the result is
    // 3.
    return (dot(w, d) - u * dot(w, r)) / (1.0 - u * u);
}

} // namespace ruvo
