// The background job of the Surface, Pull and Turn Profile tools: requested
// on the GUI thread, computed on the CAD worker, collected by a 16 ms poll
// and committed as one undo step while the document is where it started.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_snap_state.h"
#include "viewport/widget/viewport_surface_state.h"
#include "viewport/widget/viewport_tool_state.h"

#include "model/document/cad_task.h"
#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/tools/tool_kind.h"

#include <QThreadPool>
#include <QTimer>

#include <Standard_Failure.hxx>

#include <chrono>

namespace ruvo {
namespace {

// Runs one geometry computation at a time away from the GUI thread and turns its result into a
// preview or a commit. requestDirectSurface packs the picks into a request, starts it on the
// worker pool and calls pollDirectSurface, which re-arms itself until the future is ready. The
// result then goes straight to applyDirectSurface or waits as readyResult with its mesh shown. The
// steps share surfaceState->directSurface, and its revision and editContext must match the
// document and selection, or the poll ignores the job. ensureDirectSurfaceState sets both stamps.
DirectSurfaceMesh previewOf(const Mesh& mesh)
{
    DirectSurfaceMesh out;
    out.triangles = mesh.vertices;
    out.lines = mesh.lineVertices;
    return out;
}

} // namespace

void Viewport::directSurfaceMessage(const QString& text)
{
    toolState->toolMessage = text;
    if (messageCallback)
        messageCallback(text);
    update();
}

// Does not wait for the worker: the running request holds its own share of the flag, so it can
// still read the cancellation after both pointers are reset here, and a future from a
// packaged_task does not block when it is destroyed.
void Viewport::dropDirectSurfaceJob()
{
    if (surfaceState->directSurface.cancelFlag)
        surfaceState->directSurface.cancelFlag->exchange(true);
    surfaceState->directSurface.cancelFlag.reset();
    surfaceState->directSurface.pendingJob.reset();
}

// The job is dropped first, because overwriting the state would release the flag without setting
// it. The new generation number makes polls that are already scheduled return: one queued with 7
// finds 8.
void Viewport::resetDirectSurfaceState()
{
    dropDirectSurfaceJob();
    ++surfaceState->directSurfaceGeneration;
    surfaceState->directSurface = DirectSurfaceState{};
    surfaceState->turnProfile = TurnProfileState{};
}

void Viewport::ensureDirectSurfaceState()
{
    const auto revision = static_cast<std::int64_t>(document->revision());
    if (surfaceState->directSurface.revision == revision
        && surfaceState->directSurface.editContext == selection.editContext)
        return;
    // A revision of -1 means the state was not stamped yet, so a first point picked just before
    // the first stamp survives. After a real change of document or editing group, point and snap
    // refer to the old situation and go.
    if (surfaceState->directSurface.revision != -1) {
        previewState->firstPoint.reset();
        clearSnapState(*snapState);
    }
    resetDirectSurfaceState();
    surfaceState->directSurface.revision = revision;
    surfaceState->directSurface.editContext = selection.editContext;
    if (toolState->tool == int(ruvo::Tool::TurnProfile))
        updateTurnProfileStatus();
}

// pullVector is read only when a new job starts. A commit with a ready result applies it at once;
// a commit during a running job only sets commitPending, and the poll commits when that job ends.
void Viewport::requestDirectSurface(const Vec3& pullVector, bool commit)
{
    DirectSurfaceState& state = surfaceState->directSurface;
    if (commit) {
        if (state.readyResult) {
            DirectSurfaceResult ready = std::move(*state.readyResult);
            state.readyResult.reset();
            applyDirectSurface(std::move(ready));
            return;
        }
        state.commitPending = true;
        directSurfaceMessage(QStringLiteral("建立幾何中 · Esc 取消 / Building geometry · Esc to cancel"));
    } else if (state.readyResult) {
        return;
    }
    if (state.pendingJob)
        return; // the running job's result serves this request too

    const std::uint64_t generation = surfaceState->directSurfaceGeneration;
    DirectSurfaceRequest request;
    request.entities = document->data().objects;
    request.editContext = selection.editContext;
    // commitPending is taken back here, otherwise a later preview job would commit without being
    // asked.
    if (!request.editContext.isEmpty() && isEffectivelyLocked(request.entities, request.editContext)) {
        state.commitPending = false;
        directSurfaceMessage(QStringLiteral("請先解鎖編輯中嘅群組 / Unlock the editing group first"));
        return;
    }
    request.curves = state.pickedCurves;
    // The profile goes in front of the picked curves. It is dereferenced directly, so
    // secondCurveHovered() may only hold while a profile is set.
    if (secondCurveHovered()) {
        request.curves.prepend(*state.profile);
        request.join = true;
    }
    request.corners = state.corners;
    request.pull = toolState->tool == int(ruvo::Tool::Pull);
    request.solid = request.pull && state.closedOutline && state.pullDirection.has_value();
    request.pullVector = pullVector;
    state.cancelFlag = std::make_shared<std::atomic<bool>>(false);
    request.cancelFlag = state.cancelFlag;

    // A packaged_task cannot be copied, so a shared pointer lets the pool's callable hold it. An
    // exception in computeDirectSurface is stored in the future and comes out again at job->get()
    // in the poll.
    auto task = std::make_shared<std::packaged_task<DirectSurfaceResult()>>(
        [request = std::move(request)] { return computeDirectSurface(request); });
    state.pendingJob = std::make_shared<std::future<DirectSurfaceResult>>(task->get_future());
    cadWorkerPool()->start([task] { (*task)(); });
    pollDirectSurface(generation);
}

void Viewport::pollDirectSurface(std::uint64_t generation)
{
    DirectSurfaceState& state = surfaceState->directSurface;
    if (generation != surfaceState->directSurfaceGeneration
        || state.revision != static_cast<std::int64_t>(document->revision())
        || state.editContext != selection.editContext)
        return; // superseded: the result is thrown away unread
    if (!state.pendingJob)
        return;
    // A wait of zero seconds only asks whether the result is there, so the GUI thread never
    // blocks. With this as the timer's context, a pending poll dies with the viewport.
    if (state.pendingJob->wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        QTimer::singleShot(16, this, [this, generation] { pollDirectSurface(generation); });
        return;
    }
    // The job leaves the state before get() can throw. Otherwise a failed job would still block
    // new requests, and updateTurnProfileStatus would go on reporting BuildingPreview.
    const std::shared_ptr<std::future<DirectSurfaceResult>> job = std::move(state.pendingJob);
    state.pendingJob.reset();
    state.cancelFlag.reset();
    QString failure;
    try {
        DirectSurfaceResult result = job->get();
        if (state.commitPending) {
            state.commitPending = false;
            applyDirectSurface(std::move(result));
            return;
        }
        state.previewMesh = previewOf(result.display.mesh);
        state.readyResult = std::move(result);
        // The Turn Profile puts only refusals on the view's message line, so a built result clears
        // an earlier one; the Surface and Pull tools keep their prompts there.
        if (toolState->tool == int(ruvo::Tool::TurnProfile))
            toolState->toolMessage.clear();
        updateTurnProfileStatus();
        update();
        return;
    } catch (const Standard_Failure& error) {
        failure = QString::fromUtf8(error.GetMessageString());
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    // After a failure neither a job nor a result is left, so the next request computes afresh, and
    // it commits only if asked again.
    state.commitPending = false;
    updateTurnProfileStatus();
    directSurfaceMessage(failure);
}

void Viewport::applyDirectSurface(DirectSurfaceResult result)
{
    // The id and the revision are read before the commit and the reset, since the reset replaces
    // the state that holds the revision.
    const QString id = result.entity.id;
    const auto stateRevision = static_cast<std::uint64_t>(surfaceState->directSurface.revision);
    commitDirectSurface(*document, result);
    // resumePreviousTool discards an operation whose revision differs from the document's. The
    // tool's own commit must not count as such a change: an operation held at 41 is restamped to
    // 42 when this commit makes 42.
    if (toolState->interruptedTool && toolState->interruptedTool->revision == stateRevision)
        toolState->interruptedTool->revision = document->revision();

    resetDirectSurfaceState();
    previewState->firstPoint.reset();
    previewState->currentPoint.reset();
    clearSnapState(*snapState);
    snapState->heldSnap.reset();
    snapState->snapCycle.clear();
    snapState->axisLock = 0;
    // While a Pan is interrupting, toolStage belongs to the Pan, so the stage is written where
    // resumePreviousTool will read it.
    if (toolState->interruptedTool)
        toolState->interruptedTool->stage = 6;
    else
        toolState->toolStage = 6;
    // The prepared object goes to the display cache, so the new object is not tessellated twice.
    sceneRenderer.preparedObjects[id] = std::move(result.display);
    if (modelEditedCallback)
        modelEditedCallback();
    else
        syncDocument();
    selectObject(id);
    if (toolState->tool == int(ruvo::Tool::TurnProfile))
        updateTurnProfileStatus();
    directSurfaceMessage(QStringLiteral("已完成 · 可撤銷 / Complete · Undo available"));
}

// Needs two stations, a last position beyond the first, and at least one diameter above 1e-7.
// Positions 0 and 50 with diameters 0 and 20 pass; with both diameters 0 they fail. The negated
// comparison also rejects NaN.
bool Viewport::turnProfileCanPreview() const
{
    const std::vector<TurnStation>& stations = surfaceState->turnProfile.stations;
    if (stations.size() < 2 || !(stations.back().position - stations.front().position > 1e-7))
        return false;
    for (const TurnStation& station : stations)
        if (station.diameter > 1e-7)
            return true;
    return false;
}

void Viewport::updateTurnProfileStatus()
{
    if (toolState->tool != int(ruvo::Tool::TurnProfile) || !turnStageCallback)
        return;
    // The first match wins, so a running job hides a ready result, and both hide the axis. Callers
    // must update pendingJob and readyResult before calling.
    const TurnStage stage = surfaceState->directSurface.pendingJob ? TurnStage::BuildingPreview
        : surfaceState->directSurface.readyResult                  ? TurnStage::InspectResult
        : surfaceState->turnProfile.axis                           ? TurnStage::DrawOutline
        : previewState->firstPoint                                 ? TurnStage::PickAxisDirection
                                                                   : TurnStage::PickAxisStart;
    turnStageCallback(stage, turnProfileCanPreview());
}

} // namespace ruvo
