// The active tool and its operation: choosing, resetting, the temporary Pan,
// suspending for Space, drawing options and taking the selection as operands.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_copy_state.h"
#include "viewport/widget/viewport_draw_state.h"
#include "viewport/widget/viewport_drawing_job_state.h"
#include "viewport/widget/viewport_electrical_state.h"
#include "viewport/widget/viewport_guide_state.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_overlay_state.h"
#include "viewport/widget/viewport_paint_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_push_pull_state.h"
#include "viewport/widget/viewport_selection_state.h"
#include "viewport/widget/viewport_snap_state.h"
#include "viewport/widget/viewport_surface_state.h"
#include "viewport/widget/viewport_tool_state.h"
#include "viewport/widget/viewport_transform_state.h"
#include "viewport/widget/viewport_walk_state.h"

#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/tools/tool_kind.h"

#include <QSettings>

#include <Standard_Failure.hxx>

#include <cmath>
#include <stdexcept>

namespace ruvo {

namespace {

// Changes the active tool and decides whether the operation in progress is discarded, held or
// merely remembered. setTool either hands over to enterTemporaryTool, which records the operation
// in interruptedTool, or clears everything through resetToolState before the new tool starts.
// resumePreviousTool restores the held operation only while the document revision is unchanged.
// suspendTool keeps just a tool number and project id, which repeatableTool offers again.
// Operations that work on the selection start in takeSelectedObjects, which opens the transaction
// and records the operands.
constexpr int kPan = int(ruvo::Tool::Pan);

// Tools whose operation a Pan interrupts instead of ending.
bool panInterrupts(int tool)
{
    // False for 0, 17 to 19 and 24. setTool adds its own case for Select, which is interrupted
    // only while an operation is under way.
    return tool > 24 || (tool >= 1 && tool <= 16) || (tool >= 20 && tool <= 23);
}

// Puts a flag back to its value at construction, also when an exception leaves.
struct RestoredFlag {
    // Holds a reference, so the flag must outlive this object. Copying is deleted because each
    // copy would write the old value back once more.
    explicit RestoredFlag(bool& flag) : flag(flag), value(flag) {}
    ~RestoredFlag() { flag = value; }
    RestoredFlag(const RestoredFlag&) = delete;
    RestoredFlag& operator=(const RestoredFlag&) = delete;
    bool& flag;
    const bool value;
};

} // namespace

void Viewport::setTool(int newTool)
{
    // Choosing another tool ends the offer to repeat the suspended one. suspendTool itself passes
    // through here, which is why it stores suspendedTool only afterwards.
    if (newTool != kPan)
        toolState->suspendedTool.reset();
    if (walkState->walkMode)
        setWalkMode(false);
    if (newTool == kPan) {
        // A second request for Pan during a temporary Pan must stop here: going on would reach
        // resetToolState and lose the held operation.
        if (toolState->tool == kPan && toolState->interruptedTool) {
            setFocus(Qt::OtherFocusReason);
            return;
        }
        if (toolState->tool != kPan) {
            // An operation that is already held counts as a reason by itself, so changing from one
            // temporary tool to Pan does not discard it.
            const bool interrupt = toolState->interruptedTool || panInterrupts(toolState->tool)
                || (toolState->tool == int(ruvo::Tool::Select) && (previewState->firstPoint || transaction.active));
            if (interrupt) {
                enterTemporaryTool(kPan);
                return;
            }
        }
    }
    // The reset still runs under the old tool number and leaves toolStage at 7, so tool and stage
    // are assigned after it.
    resetToolState();
    toolState->tool = newTool;
    toolState->toolStage = 0;
    clearInputToolState(); // the input state now belongs to the new tool
    updateCursor();
    setFocus(Qt::OtherFocusReason);
    if (toolPromptChanged) {
        if (newTool == int(ruvo::Tool::Polygon))
            toolPromptChanged(QStringLiteral("Polygon · %1 sides · point at centre, then first vertex · type 8s to "
                                             "change sides")
                                  .arg(drawState->polygonSideCount));
        else if (newTool == int(ruvo::Tool::PushPull))
            toolPromptChanged(QStringLiteral("推拉 · 預設無新增分件線；點按 Ctrl 保留分件線，再按一次取消 / Ctrl "
                                             "toggles starting seam"));
    }
    if ((newTool == int(ruvo::Tool::InfiniteGuide)
         || (newTool == int(ruvo::Tool::TapeMeasure) && guideState->tapeCreatesGuides))
        && selection.items.size() == 1)
        offsetPreview(selection.items.front(), std::nullopt);
    // A step that throws leaves the tool chosen and shows the error as its message.
    if (newTool == int(ruvo::Tool::FollowMe))
        runToolStep([this] { prepareSweep(); });
    // A single selected item replaces the first click: the pick is built from the selection
    // instead of from the cursor.
    if (newTool == int(ruvo::Tool::Revolve) && selection.items.size() == 1) {
        const SelectionItem item = selection.items.front();
        runToolStep([this, item] { startRevolve(ViewportPick{item.objectId, item.kind, item.index, Vec3{}, 1e100}); });
    }
    update();
}

// Ends the operation but leaves toolState->tool and suspendedTool as they are. The callbacks run
// last, so they see the cleared state.
void Viewport::resetToolState()
{
    setProperty("meshEditingPreview", false);
    // Read now because interruptedTool is cleared below, while its callback is due only at the
    // end.
    const bool hadInterrupted = toolState->interruptedTool.has_value();
    resetDirectSurfaceState();
    setProperty("surfaceStrokePreview", QVariant());
    setProperty("surfaceOutlineStrokes", QVariant());
    surfaceState->outlineStrokeIds.clear();
    waitForDrawingJobs();
    toolState->typedValues.reset();
    previewState->selectedItems.clear();
    resetElectricalPlacement(*electricalState);
    copyState->copyArray.reset();
    copyState->lastCopyRevision.reset();
    transformState->translation = Vec3{};
    previewState->wholeOperandIds.clear();
    previewState->wholeObjectsOnly = false;
    toolState->interruptedTool.reset();
    inputState->temporaryPan = false;
    transformState->activeGizmoHandle.reset();
    transformState->transformPreview = TransformPreview();
    transformState->partitionCache.clear();
    snapState->axisSnapped = false;
    snapState->inferenceAnchor.reset();
    overlayState->hoverText.clear();
    pushPullState->positiveBasis = 1;
    pushPullState->keepSeam = false;
    previewState->exactPreviewPending = false;
    pushPullState->previewMesh.reset();
    previewState->committing = false;
    clearPasteState(*copyState);
    // The unfinished edit is abandoned, not committed, before syncDocument runs below.
    transaction.cancel();
    drawingJobState->pendingDrawingWork.reset();
    previewState->firstPoint.reset();
    previewState->currentPoint.reset();
    previewState->secondPoint.reset();
    previewState->pickFrame.reset();
    previewState->pickedElement = ViewportPick{};
    previewState->operandIds.clear();
    previewState->previewResultIds.clear();
    previewState->previewHighlights.clear();
    previewState->selectHighlightsOnCommit = false;
    previewState->previewLabel.clear();
    previewState->dragDistance = 0.0;
    snapState->axisLock = 0;
    selectionState->lightDrag.reset();
    transformState->copyMode = false;
    inputState->ctrlTapPending = false;
    toolState->toolMessage.clear();
    paintState->eyedropperArmed = false; // a reset ends sampling as Esc does
    // setTool replaces this with 0 for the new tool; after a plain reset, as in setFree3dDrawing,
    // it stays at 7.
    toolState->toolStage = 7;
    clearInputToolState();
    updateCursor();
    syncDocument();
    // The Turn Profile panel shows the stage's controls: after a reset it is back at the start.
    if (toolState->tool == int(ruvo::Tool::TurnProfile))
        updateTurnProfileStatus();
    if (toolResetCallback)
        toolResetCallback();
    if (hadInterrupted && toolState->rememberedToolDropped)
        toolState->rememberedToolDropped();
}

// Changes only the tool and the pointer, hover and guide state. Picked points, typed values and
// the open transaction stay in place for resumePreviousTool.
void Viewport::enterTemporaryTool(int newTool)
{
    // An existing record is kept, so entering a temporary tool twice still leads back to the first
    // operation and not to the temporary tool in between.
    if (!toolState->interruptedTool)
        toolState->interruptedTool
            = InterruptedTool{toolState->tool, toolState->toolStage, inputState->pressPosition, document->revision()};
    toolState->tool = newTool;
    toolState->toolStage = 0;
    inputState->temporaryPan = true;
    inputState->selectionPress = false;
    inputState->hoverPick = ViewportPick{};
    snapState->inferenceGuides.clear();
    snapState->snapCandidateCount = 0;
    inputState->ctrlTapPending = false;
    updateGizmo();
    updateCursor();
    setFocus(Qt::OtherFocusReason);
    update();
}

// Returns false both when nothing is held and when the held operation was dropped. In the second
// case the temporary tool stays active, because resetToolState does not change the tool.
bool Viewport::resumePreviousTool()
{
    if (!toolState->interruptedTool)
        return false;
    // The held points and transaction were made against the recorded revision, so any other
    // revision makes them unusable.
    if (toolState->interruptedTool->revision != document->revision()) {
        resetToolState();
        return false;
    }
    // Copied out because the optional is emptied before its values are used.
    const InterruptedTool held = *toolState->interruptedTool;
    toolState->interruptedTool.reset();
    inputState->temporaryPan = false;
    inputState->selectionPress = false;
    snapState->inferenceGuides.clear();
    snapState->snapCandidateCount = 0;
    toolState->tool = held.tool;
    toolState->toolStage = held.stage;
    inputState->pressPosition = held.pressPosition;
    inputState->inputStateTool = toolState->tool; // the interrupted operation's input state is still its own
    inputState->hoverPick = ViewportPick{};
    updateCursor();
    setFocus(Qt::OtherFocusReason);
    update();
    return true;
}

// Returns false and changes nothing in walk mode or when a navigation or select tool is active.
// Otherwise Select becomes the tool, and the old one can be offered again.
bool Viewport::suspendTool()
{
    if (walkState->walkMode || isNavigationOrSelectTool(toolState->tool))
        return false;
    const int was = toolState->tool;
    // A curve with at least two control points is finished instead of being lost in the reset that
    // setTool performs.
    if (was == int(ruvo::Tool::Curve) && drawState->curveControlPoints.size() >= 2) {
        // Two points make an open curve whatever the closed setting says.
        const RestoredFlag closed{drawState->curveClosed};
        if (drawState->curveControlPoints.size() == 2)
            drawState->curveClosed = false;
        finishCurve();
    }
    {
        // The reset inside must not wait for the drawing jobs the curve queued.
        const RestoredFlag queueing{drawingJobState->queueingDrawingJob};
        drawingJobState->queueingDrawingJob = true;
        setTool(int(ruvo::Tool::Select));
    }
    // Must follow setTool, which clears suspendedTool for any tool except Pan. The project id
    // keeps the offer from appearing in another project.
    toolState->suspendedTool = SuspendedTool{was, document->data().projectId};
    return true;
}

// Gives a tool only while Pan or Select is active and the same project is open. It does not use up
// the record, so asking repeatedly gives the same answer.
std::optional<int> Viewport::repeatableTool() const
{
    if (!toolState->suspendedTool || walkState->walkMode
        || (toolState->tool != kPan && toolState->tool != int(ruvo::Tool::Select)))
        return std::nullopt;
    if (toolState->suspendedTool->projectId != document->data().projectId)
        return std::nullopt;
    return toolState->suspendedTool->tool;
}

void Viewport::forgetSuspendedTool()
{
    if (!toolState->suspendedTool)
        return;
    // Emptied before the callback, so a listener that asks repeatableTool() already gets nothing.
    toolState->suspendedTool.reset();
    if (toolState->rememberedToolDropped)
        toolState->rememberedToolDropped();
}

void Viewport::setFree3dDrawing(bool on)
{
    // The operation in progress is dropped first, so no operation mixes points taken under both
    // drawing modes.
    resetToolState();
    drawState->free3dDrawing = on;
    QSettings().setValue(QStringLiteral("drawing/free3d"), on);
    if (toolPromptChanged)
        toolPromptChanged(on ? QStringLiteral("自由 3D：磁吸保留真實高度；方向鍵可鎖軸，下鍵解鎖。")
                             : QStringLiteral("工作平面鎖定：平面工具會投影到目前工作平面。"));
}

// Accepts 0.1 and 1000 themselves. NaN, infinity and values outside throw before the thickness or
// the stored setting changes.
void Viewport::setBoardThickness(double mm)
{
    if (!std::isfinite(mm) || mm < 0.1 || mm > 1000.0)
        throw std::runtime_error("Board thickness must be 0.1–1000 mm");
    drawState->boardThickness = mm;
    QSettings().setValue(QStringLiteral("drawing/boardThickness"), mm);
    if (toolState->tool == int(ruvo::Tool::Board) && previewState->firstPoint && transaction.active) {
        // Works on a copy: typed values of 2400, 600 and 18 are passed on as 2400 and 600, while
        // toolState->typedValues keeps all three.
        std::optional<std::vector<double>> typed = toolState->typedValues;
        if (typed && typed->size() == 3)
            typed->pop_back();
        // Without a current point, the preview is rebuilt from the first point alone.
        buildProfilePreview(previewState->currentPoint ? *previewState->currentPoint : *previewState->firstPoint,
                            typed);
        refreshScene();
        update();
    }
}

// True only when the step ran to its end. Exceptions of the two caught kinds become a tool
// message; others pass through to the caller.
bool Viewport::runToolStep(const std::function<void()>& step)
{
    try {
        step();
        return true;
    } catch (const Standard_Failure& failure) {
        showToolMessage(QString::fromUtf8(failure.GetMessageString()));
    } catch (const std::exception& error) {
        showToolMessage(QString::fromUtf8(error.what()));
    }
    return false;
}

void Viewport::showToolMessage(const QString& text)
{
    // The message stands over the scene as it is, not over a half-applied transform.
    transformState->transformPreview = TransformPreview();
    restoreLiveEdit();
    toolState->toolMessage = text;
    // Marks the preview as unusable, so a commit does not take the result that was shown before
    // the error.
    transaction.previewValid = false;
    refreshScene();
    if (toolPromptChanged)
        toolPromptChanged(text);
    update();
}

void Viewport::takeSelectedObjects()
{
    copyState->copyArray.reset();
    transformState->translation = Vec3{};
    // Comes before the operands are collected, because roots, items and locks are all looked up in
    // transaction.baseEntities.
    transaction.begin(*document);
    transformState->partitionCache.clear();
    previewState->operandIds = selectionRoots(transaction.baseEntities, selection.selectedIds());
    previewState->previewResultIds = previewState->operandIds;
    toolState->toolMessage.clear();
    toolState->toolStage = 2;
    previewState->selectedItems = selection.resolved(transaction.baseEntities);
    // An empty selection gives false. Otherwise every item must be of kind 0: two objects and one
    // item of kind 2 also give false, and wholeOperandIds then stays empty.
    previewState->wholeObjectsOnly = !previewState->selectedItems.empty();
    for (const SelectionItem& item : previewState->selectedItems)
        previewState->wholeObjectsOnly = previewState->wholeObjectsOnly && item.kind == 0;
    previewState->wholeOperandIds.clear();
    if (!previewState->wholeObjectsOnly)
        return;
    for (const QString& id : previewState->operandIds) {
        // One locked operand rules out the matrix preview in buildTransformPreview for the whole
        // selection. The loop still goes on to collect the ids of the rest.
        if (isEffectivelyLocked(transaction.baseEntities, id))
            previewState->wholeObjectsOnly = false;
        for (const QString& each : descendantIds(transaction.baseEntities, id, true))
            previewState->wholeOperandIds.insert(each);
    }
}

} // namespace ruvo
