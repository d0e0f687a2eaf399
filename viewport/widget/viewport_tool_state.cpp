// The active tool and its operation: choosing, resetting, the temporary Pan,
// suspending for Space, drawing options and taking the selection as operands.
#include "viewport/widget/viewport.h"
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

constexpr int kPan = int(ruvo::Tool::Pan);

// Tools whose operation a Pan interrupts instead of ending.
bool panInterrupts(int tool)
{
    return tool > 24 || (tool >= 1 && tool <= 16) || (tool >= 20 && tool <= 23);
}

} // namespace

void Viewport::setTool(int newTool)
{
    if (newTool != kPan)
        suspendedTool.reset();
    if (walkState->walkMode)
        setWalkMode(false);
    if (newTool == kPan) {
        if (tool == kPan && interruptedTool) {
            setFocus(Qt::OtherFocusReason);
            return;
        }
        if (tool != kPan) {
            const bool interrupt = interruptedTool || panInterrupts(tool)
                || (tool == int(ruvo::Tool::Select) && (firstPoint || transaction.active));
            if (interrupt) {
                enterTemporaryTool(kPan);
                return;
            }
        }
    }
    resetToolState();
    tool = newTool;
    toolStage = 0;
    clearInputToolState(); // the input state now belongs to the new tool
    updateCursor();
    setFocus(Qt::OtherFocusReason);
    if (messageCallback) {
        if (newTool == int(ruvo::Tool::Polygon))
            messageCallback(QStringLiteral("Polygon · %1 sides · point at centre, then first vertex · type 8s to "
                                           "change sides")
                                .arg(polygonSideCount));
        else if (newTool == int(ruvo::Tool::PushPull))
            messageCallback(QStringLiteral("推拉 · 預設無新增分件線；點按 Ctrl 保留分件線，再按一次取消 / Ctrl "
                                           "toggles starting seam"));
    }
    if ((newTool == int(ruvo::Tool::InfiniteGuide) || (newTool == int(ruvo::Tool::TapeMeasure) && tapeCreatesGuides))
        && selection.items.size() == 1)
        offsetPreview(selection.items.front(), std::nullopt);
    if (newTool == int(ruvo::Tool::FollowMe))
        runToolStep([this] { prepareSweep(); });
    if (newTool == int(ruvo::Tool::Revolve) && selection.items.size() == 1) {
        const SelectionItem item = selection.items.front();
        runToolStep([this, item] { startRevolve(ViewportPick{item.objectId, item.kind, item.index, Vec3{}, 1e100}); });
    }
    update();
}

void Viewport::resetToolState()
{
    setProperty("meshEditingPreview", false);
    const bool hadInterrupted = interruptedTool.has_value();
    resetDirectSurfaceState();
    setProperty("surfaceStrokePreview", QVariant());
    setProperty("surfaceOutlineStrokes", QVariant());
    waitForDrawingJobs();
    typedValues.reset();
    selectedItems.clear();
    resetElectricalPlacement();
    copyArray.reset();
    lastCopyRevision.reset();
    translation = Vec3{};
    wholeOperandIds.clear();
    wholeObjectsOnly = false;
    interruptedTool.reset();
    activeGizmoHandle.reset();
    transformPreview = TransformPreview();
    partitionCache.clear();
    axisSnapped = false;
    inferenceAnchor.reset();
    hoverText.clear();
    positiveBasis = 1;
    keepSeam = false;
    exactPreviewPending = false;
    previewMesh.reset();
    committing = false;
    clearPasteState();
    transaction.cancel();
    pendingDrawingWork.reset();
    firstPoint.reset();
    currentPoint.reset();
    secondPoint.reset();
    pickFrame.reset();
    pickedElement = ViewportPick{};
    operandIds.clear();
    previewResultIds.clear();
    previewHighlights.clear();
    selectHighlightsOnCommit = false;
    previewLabel.clear();
    dragDistance = 0.0;
    axisLock = 0;
    copyMode = false;
    ctrlTapPending = false;
    toolMessage.clear();
    eyedropperArmed = false; // a reset ends sampling as Esc does
    toolStage = 7;
    clearInputToolState();
    updateCursor();
    syncDocument();
    if (toolResetCallback)
        toolResetCallback();
    if (hadInterrupted && rememberedToolDropped)
        rememberedToolDropped();
}

void Viewport::enterTemporaryTool(int newTool)
{
    if (!interruptedTool)
        interruptedTool = InterruptedTool{tool, toolStage, pressPosition, document->revision()};
    tool = newTool;
    toolStage = 0;
    hoverPick = ViewportPick{};
    ctrlTapPending = false;
    updateGizmo();
    updateCursor();
    setFocus(Qt::OtherFocusReason);
    update();
}

bool Viewport::resumePreviousTool()
{
    if (!interruptedTool)
        return false;
    if (interruptedTool->revision != document->revision()) {
        resetToolState();
        return false;
    }
    const InterruptedTool held = *interruptedTool;
    interruptedTool.reset();
    tool = held.tool;
    toolStage = held.stage;
    pressPosition = held.pressPosition;
    inputStateTool = tool; // the interrupted operation's input state is still its own
    hoverPick = ViewportPick{};
    updateCursor();
    setFocus(Qt::OtherFocusReason);
    update();
    return true;
}

bool Viewport::suspendTool()
{
    if (walkState->walkMode || isNavigationOrSelectTool(tool))
        return false;
    const int was = tool;
    setTool(int(ruvo::Tool::Select));
    suspendedTool = SuspendedTool{was, document->data().projectId};
    return true;
}

std::optional<int> Viewport::repeatableTool() const
{
    if (!suspendedTool || walkState->walkMode || (tool != kPan && tool != int(ruvo::Tool::Select)))
        return std::nullopt;
    if (suspendedTool->projectId != document->data().projectId)
        return std::nullopt;
    return suspendedTool->tool;
}

void Viewport::forgetSuspendedTool()
{
    if (!suspendedTool)
        return;
    suspendedTool.reset();
    if (rememberedToolDropped)
        rememberedToolDropped();
}

void Viewport::setFree3dDrawing(bool on)
{
    resetToolState();
    free3dDrawing = on;
    QSettings().setValue(QStringLiteral("drawing/free3d"), on);
    if (messageCallback)
        messageCallback(on ? QStringLiteral("自由 3D：磁吸保留真實高度；方向鍵可鎖軸，下鍵解鎖。")
                           : QStringLiteral("工作平面鎖定：平面工具會投影到目前工作平面。"));
}

void Viewport::setBoardThickness(double mm)
{
    if (!std::isfinite(mm) || mm < 0.1 || mm > 1000.0)
        throw std::runtime_error("Board thickness must be 0.1–1000 mm");
    boardThickness = mm;
    QSettings().setValue(QStringLiteral("drawing/boardThickness"), mm);
    if (tool == int(ruvo::Tool::Board) && firstPoint && transaction.active) {
        std::optional<std::vector<double>> typed = typedValues;
        if (typed && typed->size() == 3)
            typed->pop_back();
        buildProfilePreview(currentPoint ? *currentPoint : *firstPoint, typed);
        refreshScene();
        update();
    }
}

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
    restoreLiveEdit();
    toolMessage = text;
    transaction.previewValid = false;
    refreshScene();
    if (messageCallback)
        messageCallback(text);
    update();
}

void Viewport::takeSelectedObjects()
{
    copyArray.reset();
    translation = Vec3{};
    transaction.begin(*document);
    partitionCache.clear();
    operandIds = selectionRoots(transaction.baseEntities, selection.selectedIds());
    previewResultIds = operandIds;
    toolMessage.clear();
    toolStage = 2;
    selectedItems = selection.resolved(transaction.baseEntities);
    wholeObjectsOnly = !selectedItems.empty();
    for (const SelectionItem& item : selectedItems)
        wholeObjectsOnly = wholeObjectsOnly && item.kind == 0;
    wholeOperandIds.clear();
    if (!wholeObjectsOnly)
        return;
    for (const QString& id : operandIds) {
        if (isEffectivelyLocked(transaction.baseEntities, id))
            wholeObjectsOnly = false;
        for (const QString& each : descendantIds(transaction.baseEntities, id, true))
            wholeOperandIds.insert(each);
    }
}

} // namespace ruvo
