// Background drawing jobs: a stroke on a face of an existing solid is shown
// at once as a pending entity and imprinted on the CAD worker, one job at a
// time; a 4 ms timer commits each finished job as one undo step, in queue
// order, and any other change of the document first waits for the queue.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_display_state.h"
#include "viewport/widget/viewport_drawing_job_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_tool_state.h"

#include "geometry/exact/brep_payload.h"
#include "geometry/exact/entity_shape.h"
#include "geometry/topology/sketch_imprint.h"
#include "model/document/cad_task.h"
#include "model/document/document.h"
#include "model/records/performance_log.h"
#include "model/records/scene_hierarchy.h"
#include "model/records/scoped_timer.h"
#include "viewport/snapping/subshape_matching.h"

#include <QEventLoop>
#include <QThreadPool>

#include <BRepClass_FaceClassifier.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS.hxx>
#include <gp_Pnt.hxx>

#include <chrono>
#include <cmath>
#include <stdexcept>

namespace ruvo {

namespace {

// Milliseconds on the monotonic clock. Only differences mean anything: queuedAtMs is subtracted
// from a later reading at commit, so a change of the system time cannot distort the latency.
double steadyMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Runs on the worker with its own copy of the object list, so the document stays untouched until
// pollDrawingJob commits the result. Whatever it throws is stored in the future and rethrown there
// by get().
DrawingResult runDrawingWork(std::vector<Entity> objects, const Viewport::DrawingWork& work,
                             const std::shared_ptr<const TessellationSnapshot>& snapshot)
{
    countCadWorkerJob();
    ScopedTimer timer("drawing_worker_exact");
    if (!findEntity(objects, work.ownerId))
        throw std::runtime_error("Drawing owner no longer exists");
    const TopoDS_Shape stroke = readBrepPayload(work.strokeBrep);
    imprintEntityLocal(objects, work.ownerId, work.faceIndex, stroke, work.openStroke, work.faceFrame);
    // Looked up after the imprint, because a change to the vector could have moved its entities.
    const Entity* owner = findEntity(objects, work.ownerId);
    DrawingResult result;
    // The display object is built here on the worker, from the owner in world placement, so the
    // commit only has to move it into the renderer.
    result.display = prepareDisplayObject(worldPlacedEntity(objects, *owner), snapshot);
    for (int index : correspondingEdges(result.display.shape, stroke))
        result.selection.push_back(SelectionItem{work.ownerId, 2, index});
    // Moved after the last use of owner, which points into this vector.
    result.objects = std::move(objects);
    return result;
}

// The face of the imprinted owner that now holds the operation's start point.
int faceHoldingPoint(const DisplayObject& display, const FaceFrame& frame, const Vec3& point)
{
    // 0 means no face was found; real face indices start at 1.
    if (!display.topology)
        return 0;
    const DisplayTopology& topology = *display.topology;
    for (int index = 1; index <= topology.faces.Extent(); ++index) {
        const auto found = topology.faceFrames.find(index);
        if (found == topology.faceFrames.end())
            continue;
        const FaceFrame& face = found.value();
        // The absolute value also accepts a face whose normal points the opposite way. For unit
        // normals the limit allows a tilt of about 0.008 degrees.
        if (std::abs(dot(face.normal, frame.normal)) < 0.99999999)
            continue;
        if (std::abs(dot(point - face.origin, face.normal)) > 1e-7)
            continue;
        // A point on the boundary counts as inside, so where two coplanar faces share the start
        // point, the lower index wins.
        BRepClass_FaceClassifier classifier(TopoDS::Face(topology.faces(index)), gp_Pnt(point.x, point.y, point.z),
                                            1e-7);
        if (classifier.State() == TopAbs_IN || classifier.State() == TopAbs_ON)
            return index;
    }
    return 0;
}

} // namespace

// Moves the pending stroke to the end of the queue, then frees the tool so that drawing can go on
// while the worker imprints.
void Viewport::queueDrawingJob()
{
    if (!drawingJobState->pendingDrawingWork)
        return;
    // An error is kept as long as its batch may still be waited for; a new batch, begun on an
    // empty queue, starts without it.
    if (drawingJobState->drawingJobs.empty())
        drawingJobState->drawingJobError.clear();
    DrawingWork work = std::move(*drawingJobState->pendingDrawingWork);
    // Moving out of an optional leaves it engaged, so it needs an explicit reset or the same
    // stroke would count as pending again.
    drawingJobState->pendingDrawingWork.reset();
    work.queuedAtMs = steadyMs();
    drawingJobState->drawingJobs.push_back(std::move(work));
    PerformanceLog::instance().add("drawing_jobs_queued", 1);
    // While this flag is set waitForDrawingJobs returns at once, so nothing reached from
    // resetToolState can block on the job just queued. It is cleared on the throwing path too, or
    // later waits would be skipped.
    drawingJobState->queueingDrawingJob = true;
    try {
        resetToolState();
    } catch (...) {
        drawingJobState->queueingDrawingJob = false;
        throw;
    }
    drawingJobState->queueingDrawingJob = false;
    groupEditRevision = -1;
    // Does nothing while another job runs; pollDrawingJob starts this one when its turn comes.
    startDrawingJob();
    syncDocument();
    if (toolPromptChanged)
        toolPromptChanged(
            QStringLiteral("完成精確線／面中：%1 · 可以繼續畫線及移動畫面").arg(drawingJobState->drawingJobs.size()));
}

void Viewport::startDrawingJob()
{
    if (drawingJobState->runningDrawingJob || drawingJobState->drawingJobs.empty())
        return;
    // Copied, not popped: the front entry stays queued so that refreshScene keeps showing its
    // preview and pollDrawingJob can read its label and queue time.
    DrawingWork work = drawingJobState->drawingJobs.front();
    // A copy of the current document, which already holds the commits of earlier jobs. That is why
    // jobs run one after another and not side by side.
    std::vector<Entity> objects = document->data().objects;
    std::shared_ptr<const TessellationSnapshot> snapshot;
    for (const DisplayObject& object : sceneRenderer.objects)
        if (object.id == work.ownerId) {
            snapshot = object.tessellation;
            break;
        }
    // A packaged_task can only be moved, so a shared pointer makes the pool's lambda copyable and
    // keeps the task alive until it has run.
    auto task = std::make_shared<std::packaged_task<DrawingResult()>>(
        [objects = std::move(objects), work = std::move(work), snapshot]() mutable {
            return runDrawingWork(std::move(objects), work, snapshot);
        });
    RunningDrawingJob running;
    running.result = std::make_shared<std::future<DrawingResult>>(task->get_future());
    // Taken in the same call as the copy of the objects, so it names exactly the revision the
    // worker computes from.
    running.revision = document->revision();
    drawingJobState->runningDrawingJob = std::move(running);
    cadWorkerPool()->start([task] { (*task)(); });
    drawingJobState->drawingJobTimer.start();
}

void Viewport::pollDrawingJob()
{
    if (!drawingJobState->runningDrawingJob) {
        if (drawingJobState->drawingJobs.empty())
            drawingJobState->drawingJobTimer.stop();
        return;
    }
    // A zero timeout only asks whether the result is there, so a timer tick does not block the
    // interface.
    if (drawingJobState->runningDrawingJob->result->wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    // Emptied before the commit, because startDrawingJob refuses to start the next job while this
    // slot is filled.
    RunningDrawingJob job = std::move(*drawingJobState->runningDrawingJob);
    drawingJobState->runningDrawingJob.reset();
    // Makes waitForDrawingJobs return during the commit; otherwise it could wait for the very
    // queue this call is emptying.
    drawingJobState->committingDrawingJob = true;
    try {
        DrawingResult result = job.result->get();
        // The commit replaces the whole object list, so a result computed from another revision
        // would wipe out the edits made since.
        if (job.revision != document->revision())
            throw std::runtime_error("Document changed; pending drawing was not applied to a different revision");
        const DrawingWork& work = drawingJobState->drawingJobs.front();

        const bool wasActive = transaction.active;
        // Entities that the open preview added to its base are set aside, since the transaction is
        // restarted below. With base A, B and preview A, B, C, only C is carried over.
        std::vector<Entity> carried;
        if (wasActive && transaction.previewValid) {
            QSet<QString> base;
            for (const Entity& entity : transaction.baseEntities)
                base.insert(entity.id);
            for (const Entity& entity : transaction.previewEntities)
                if (!base.contains(entity.id))
                    carried.push_back(entity);
        }
        const QString label = work.label.isEmpty() ? QStringLiteral("Draw on face") : work.label;
        std::vector<Entity> objects = std::move(result.objects);
        document->transact(label, [&objects](std::vector<Entity>& entities) { entities = objects; });
        // An interrupted tool that was recorded at the job's starting revision moves on to the new
        // one, so this commit does not make it look outdated.
        if (toolState->interruptedTool && toolState->interruptedTool->revision == job.revision)
            toolState->interruptedTool->revision = document->revision();
        PerformanceLog::instance().record("drawing_exact_latency", steadyMs() - work.queuedAtMs);
        PerformanceLog::instance().add("drawing_jobs_committed", 1);
        // Copied because work refers to the queue's front entry, which pop_front destroys.
        const QString ownerId = work.ownerId;
        drawingJobState->drawingJobs.pop_front();

        if (wasActive) {
            // The open transaction is begun again on the committed document, and the carried
            // entities are then added on top of it.
            transaction.begin(*document);
            if (!carried.empty())
                transaction.preview([&carried](std::vector<Entity>& entities) {
                    entities.insert(entities.end(), carried.begin(), carried.end());
                });
        }
        // The imprint can renumber the owner's faces, so an operation begun on this owner looks up
        // the face under its first point again. A result of 0 keeps the old index.
        if (ownerId == previewState->pickedElement.id && previewState->pickFrame && previewState->firstPoint)
            if (const int face = faceHoldingPoint(result.display, *previewState->pickFrame, *previewState->firstPoint))
                previewState->pickedElement.index = face;
        // Moved only now, because faceHoldingPoint above still reads the display object.
        sceneRenderer.preparedObjects[ownerId] = std::move(result.display);
        groupEditRevision = -1;
        if (!repeatableTool())
            selection.items = result.selection;
        syncDocument();
        selectionChanged();
        if (modelEditedCallback)
            modelEditedCallback();
        if (!drawingJobState->drawingJobs.empty()) {
            startDrawingJob();
        } else {
            drawingJobState->drawingJobTimer.stop();
            if (toolPromptChanged)
                toolPromptChanged(QStringLiteral("線／面已完成 · 可繼續繪圖"));
        }
    } catch (const Standard_Failure& failure) {
        drawingJobState->committingDrawingJob = false;
        failDrawingJobs(QString::fromUtf8(failure.GetMessageString()));
        return;
    } catch (const std::exception& error) {
        drawingJobState->committingDrawingJob = false;
        failDrawingJobs(QString::fromUtf8(error.what()));
        return;
    }
    drawingJobState->committingDrawingJob = false;
}

// One failure drops the whole queue, while jobs already committed stay. The message is kept so
// that waitForDrawingJobs can also throw it to a waiting caller.
void Viewport::failDrawingJobs(const QString& message)
{
    drawingJobState->drawingJobError = message;
    drawingJobState->drawingJobTimer.stop();
    drawingJobState->drawingJobs.clear();
    drawingJobState->runningDrawingJob.reset();
    groupEditRevision = -1;
    drawingJobState->queueingDrawingJob = true;
    // An exception from the reset is swallowed so that the user still gets the message about the
    // failed drawing.
    try {
        resetToolState();
    } catch (...) {
    }
    drawingJobState->queueingDrawingJob = false;
    showToolMessage(QStringLiteral("未完成的線／面已取消；之前完成的步驟仍保留：") + message);
    PerformanceLog::instance().add("drawing_jobs_failed", 1);
}

// Holds the caller until the queue is empty and throws if a job failed, so an edit that calls this
// first starts from the finished drawing. Calls made while queueing, committing or already waiting
// return at once.
void Viewport::waitForDrawingJobs()
{
    if (drawingJobState->queueingDrawingJob || drawingJobState->waitingForDrawingJobs
        || drawingJobState->committingDrawingJob)
        return;
    drawingJobState->waitingForDrawingJobs = true;
    // Clears the flag on every way out, including the throw below.
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{drawingJobState->waitingForDrawingJobs};
    if (!drawingJobState->drawingJobs.empty()) {
        // The commits are driven by a timer on this thread, so a nested event loop has to keep
        // running; a plain block would never see the queue empty.
        QEventLoop loop;
        QTimer check;
        check.setInterval(4);
        QObject::connect(&check, &QTimer::timeout, &loop, [this, &loop] {
            if (drawingJobState->drawingJobs.empty())
                loop.quit();
        });
        check.start();
        // User input is held back, so no click or key can begin another edit during the wait.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!drawingJobState->drawingJobError.isEmpty()) {
        const QString text = drawingJobState->drawingJobError;
        // Cleared before the throw, so one failure is reported to one caller only.
        drawingJobState->drawingJobError.clear();
        throw std::runtime_error(text.toStdString());
    }
}

void Viewport::refreshScene()
{
    sceneRenderer.visibilityAliases.clear();
    for (const DrawingWork& work : drawingJobState->drawingJobs)
        sceneRenderer.visibilityAliases.insert(work.preview.id, work.ownerId);
    if (transaction.active && drawingJobState->pendingDrawingWork)
        sceneRenderer.visibilityAliases.insert(drawingJobState->pendingDrawingWork->preview.id,
                                               drawingJobState->pendingDrawingWork->ownerId);
    // Queued previews are appended to the open preview, or to the document if there is none: 3
    // objects and 2 queued jobs give a scene of 5 entities.
    if (!drawingJobState->drawingJobs.empty()) {
        drawingJobState->drawingJobScene
            = transaction.active && transaction.previewValid ? transaction.previewEntities : document->data().objects;
        for (const DrawingWork& work : drawingJobState->drawingJobs)
            drawingJobState->drawingJobScene.push_back(work.preview);
    } else {
        drawingJobState->drawingJobScene.clear();
    }
    // The context-target tables point into the scene's entity list.
    displayState->contextTargetMemo.clear();
    displayState->contextEntityIndex.clear();
    sceneRenderer.visibility = &document->data().visibility;
    const std::vector<Entity>& scene = sceneObjects();
    // Compares addresses, not contents: an incremental update is tried only if the scene is the
    // document's own list. It falls back to the full rebuild when the changes are not local or
    // updateChanged refuses.
    if (&scene == &document->data().objects) {
        const EntityChanges& changes = renderers.entityChanges.since(*document, renderers.modelSceneRevision);
        renderers.modelSceneRevision = document->revision();
        if (changes.local
            && sceneRenderer.updateChanged(scene, changes.positions, selection.editContext, sceneUpdateHelp())) {
            update();
            return;
        }
    } else {
        // The scene shown now matches no document revision, so the marker must not name one.
        renderers.modelSceneRevision = unseenRevision;
    }
    sceneRenderer.rebuild(scene, selection.editContext);
    update();
}

} // namespace ruvo
