/*
 * Sets up and tears down the 3D view and keeps what it draws in step with the document. The
 * constructor restores settings into the per-concern state objects, and syncDocument drops
 * whatever belongs to an older revision before it refreshes the scene. sceneObjects picks the
 * entity list to show: queued drawing jobs first, then a live transaction, then the document. A
 * mesh editing preview borrows that transaction: it must be begun first, then updated, settled if
 * the moved mesh is to stay on screen, and ended, which returns the view to the document.
 */
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_overlay.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_copy_state.h"
#include "viewport/widget/viewport_dimension_state.h"
#include "viewport/widget/viewport_display_state.h"
#include "viewport/widget/viewport_divide_state.h"
#include "viewport/widget/viewport_draw_state.h"
#include "viewport/widget/viewport_drawing_job_state.h"
#include "viewport/widget/viewport_electrical_state.h"
#include "viewport/widget/viewport_gl_state.h"
#include "viewport/widget/viewport_guide_state.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_overlay_state.h"
#include "viewport/widget/viewport_path_state.h"
#include "viewport/widget/viewport_paint_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_presentation_state.h"
#include "viewport/widget/viewport_push_pull_state.h"
#include "viewport/widget/viewport_scene_index_state.h"
#include "viewport/widget/viewport_section_state.h"
#include "viewport/widget/viewport_selection_state.h"
#include "viewport/widget/viewport_snap_state.h"
#include "viewport/widget/viewport_surface_state.h"
#include "viewport/widget/viewport_tool_state.h"
#include "viewport/widget/viewport_transform_state.h"
#include "viewport/widget/viewport_underlay_state.h"
#include "viewport/widget/viewport_walk_state.h"

#include "geometry/exact/exact_validation.h"
#include "model/document/document.h"
#include "model/records/performance_log.h"
#include "model/records/scene_hierarchy.h"
#include "model/records/scoped_timer.h"
#include "viewport/display/geometry_pool.h"
#include "viewport/display/mesh_position_preview.h"
#include "viewport/widget/performance_report.h"

#include <QCursor>
#include <QPainter>
#include <QPointer>
#include <QSettings>
#include <QSurfaceFormat>
#include <QVariant>

#include <Standard_Failure.hxx>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace ruvo {

namespace {

// Used before std::clamp, which lets NaN through because every comparison with it is false: a
// stored NaN text height becomes 14 here, and only then is the range applied.
double finiteOr(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}

// The fallback serves only a missing key. Stored text that is no number reads as 0, so callers
// still have to check the range.
double settingNumber(const QSettings& settings, const char* key, double fallback)
{
    return settings.value(QString::fromLatin1(key), fallback).toDouble();
}

} // namespace

ViewportOverlay::ViewportOverlay(Viewport* owner)
    : QWidget(owner)
    , viewport(owner)
{
    // The overlay covers the GL view, so mouse events must pass through it to the viewport below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setStyleSheet(QStringLiteral("background: transparent;"));
    setFocusPolicy(Qt::NoFocus);
}

void ViewportOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (viewport)
        viewport->drawOverlays(painter);
}

// Order matters in places: the surface format has to be set before the widget is first shown, and
// the closing updateViewProjection comes after the camera and walk settings are loaded. The
// document must outlive the view, which keeps a pointer to it.
Viewport::Viewport(Document& doc, QWidget* parent)
    : QOpenGLWidget(parent, Qt::WindowFlags())
    , document(&doc)
{
    transformState->gizmo.enabled = true;

    // The shaders need a 3.2 core context whatever the application asked for.
    QSurfaceFormat surface = QSurfaceFormat::defaultFormat();
    // A newer core format is kept, so 4.1 core stays 4.1, while 4.1 with a compatibility profile
    // is brought to 3.2 core.
    if (surface.majorVersion() < 3 || (surface.majorVersion() == 3 && surface.minorVersion() < 2)
        || surface.profile() != QSurfaceFormat::CoreProfile) {
        surface.setVersion(3, 2);
        surface.setProfile(QSurfaceFormat::CoreProfile);
    }
    // An unset depth size is -1 in Qt, so the maximum also turns "no preference" into 24 bits.
    surface.setDepthBufferSize(std::max(24, surface.depthBufferSize()));
    setFormat(surface);

    // Queued drawing jobs are committed before the document changes under them.
    QPointer<Viewport> guard(this);
    // The guard turns the callback into a no-op should the document call it after the view is
    // gone.
    document->setListener(this, [guard] {
        if (guard)
            guard->waitForDrawingJobs();
    });

    // Only the interval and the handler are set here; the timer is not started.
    drawingJobState->drawingJobTimer.setInterval(4);
    connect(&drawingJobState->drawingJobTimer, &QTimer::timeout, this, [this] { pollDrawingJob(); });

    applyResourceSettings();
    loadRenderSettings();

    // The provider captures nothing, so the process-wide log may go on calling it after this view
    // is destroyed.
    PerformanceLog::instance().setResourceProvider([] {
        QJsonObject statistics;
        statistics[QStringLiteral("exact_validation_cache")] = exactValidationCacheReport();
        statistics[QStringLiteral("geometry_workers")] = geometryPoolStatus();
        return statistics;
    });

    QSettings settings;
    electricalState->electricalSwitchHeight
        = std::clamp(settingNumber(settings, "electrical/switchHeight", 1300.0), 0.0, 20000.0);
    electricalState->electricalSocketHeight
        = std::clamp(settingNumber(settings, "electrical/socketHeight", 200.0), 0.0, 20000.0);
    // Clamping has already bounded infinities, so this catches NaN, which passes through
    // std::clamp unchanged.
    if (!std::isfinite(electricalState->electricalSwitchHeight))
        electricalState->electricalSwitchHeight = 1300.0;
    if (!std::isfinite(electricalState->electricalSocketHeight))
        electricalState->electricalSocketHeight = 200.0;

    // The renderers receive a pointer into the document's data, not a copy, so later changes to
    // these settings reach them without another call.
    const VisibilitySettings* visibility = &document->data().visibility;
    sceneRenderer.visibility = visibility;
    groupEditRenderer.visibility = visibility;

    loadGridSettings();

    const double board = settingNumber(settings, "drawing/boardThickness", 18.0);
    // A thickness outside the range is ignored, not clamped: a stored 0.05 or 1500 leaves the
    // default of drawState in place.
    if (std::isfinite(board) && board >= 0.1 && board <= 1000.0)
        drawState->boardThickness = board;
    // The mask keeps the low four bits, so a stored 18 becomes 2. Without the key, the state's own
    // default stands.
    if (settings.contains(QStringLiteral("selection/regionTypes")))
        selectionState->regionSelectionTypes = settings.value(QStringLiteral("selection/regionTypes")).toInt() & 15;
    const QString paint = settings.value(QStringLiteral("paint/color"), QStringLiteral("#d6b98c")).toString();
    if (QColor::isValidColorName(paint))
        paintState->paintColor = QColor::fromString(paint);
    drawState->horizontalLineDrawing = settings.value(QStringLiteral("drawing/horizontalLine"), false).toBool();
    overlayState->crosshairSize
        = std::clamp(settings.value(QStringLiteral("cursor/crosshairSize"), 16).toInt(), 0, 256);
    dimensionState->dimensionTextHeight
        = std::clamp(finiteOr(settingNumber(settings, "dimension/textHeight", 14.0), 14.0), 6.0, 256.0);
    drawState->free3dDrawing = settings.value(QStringLiteral("drawing/free3d"), true).toBool();
    // Goes through the setter so that stored speeds meet the same limits as speeds set at run
    // time.
    setNavigationSpeeds(settingNumber(settings, "camera/orbitSpeed", 1.0), settingNumber(settings, "camera/zoomSpeed", 1.0),
                        settingNumber(settings, "camera/panSpeed", 1.0));
    walkState->walkHeight
        = std::clamp(finiteOr(settingNumber(settings, "camera/walkHeight", 1600.0), 1600.0), 100.0, 10000.0);
    walkState->walkSpeed
        = std::clamp(finiteOr(settingNumber(settings, "camera/walkSpeed", 1200.0), 1200.0), 50.0, 10000.0);
    setWalkFieldOfView(settingNumber(settings, "camera/walkFieldOfView", 60.0));
    walkState->walkCollision = settings.value(QStringLiteral("camera/walkCollision"), true).toBool();
    walkState->walkStepHeight
        = std::clamp(finiteOr(settingNumber(settings, "camera/walkStepHeight", 220.0), 220.0), 50.0, 450.0);
    cameraState->invertHorizontal = settings.value(QStringLiteral("camera/invertHorizontal"), false).toBool();
    cameraState->invertVertical = settings.value(QStringLiteral("camera/invertVertical"), false).toBool();

    // 16 ms is about 60 steps a second; a coarse timer may drift by 5 percent, which would make
    // walking uneven.
    walkState->walkStepTimer.setInterval(16);
    walkState->walkStepTimer.setTimerType(Qt::PreciseTimer);
    connect(&walkState->walkStepTimer, &QTimer::timeout, this, [this] { walkTick(); });

    setCursorSize(std::clamp(settings.value(QStringLiteral("cursor/size"), 40).toInt(), 24, 128));

    setObjectName(QStringLiteral("viewport"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setMinimumSize(500, 400);

    // A child of the view, so the destructor deletes it with the other direct children while the
    // view's members still exist.
    overlay = new ViewportOverlay(this);
    overlay->show();

    overlayState->performanceOverlay = settings.value(QStringLiteral("performance/overlay"), false).toBool();

    PerformanceLog& log = PerformanceLog::instance();
    // A log that is already enabled stays so, because its own state is part of the condition;
    // creating a view can switch measuring on but not off.
    bool instrument = log.isEnabled() || overlayState->performanceOverlay;
    if (!instrument) {
        const char* path = std::getenv("RUVO_PERF_LOG");
        // A variable that is set but empty counts as unset, as it does in the destructor, which
        // writes the report to this path.
        instrument = path && *path;
    }
    log.setEnabled(instrument);

    connect(this, &QOpenGLWidget::frameSwapped, this, [this] { recordPresentLatency(); });
    updateViewProjection();
}

// Runs after each buffer swap. A pending time of 0 means no input is waiting; clearing it measures
// an event once, at the first swap that follows. An event at 1000 ms shown at 1018.5 ms is
// recorded as 18.5.
void Viewport::recordPresentLatency()
{
    if (!PerformanceLog::instance().isEnabled() || overlayState->pendingEventTime == 0.0)
        return;
    PerformanceLog::instance().record(QStringLiteral("event_to_present"),
                                      steadyMilliseconds() - overlayState->pendingEventTime);
    overlayState->pendingEventTime = 0.0;
}

void Viewport::setNavigationSpeeds(double orbit, double zoom, double pan)
{
    // Non-finite speeds, infinities included, fall back to 1, while finite ones are clamped: 9
    // becomes 5 and 0 becomes 0.1.
    const auto speed = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.1, 5.0) : 1.0; };
    cameraState->orbitSpeed = speed(orbit);
    cameraState->zoomSpeed = speed(zoom);
    cameraState->panSpeed = speed(pan);
}

void Viewport::setWalkFieldOfView(double degrees)
{
    if (!std::isfinite(degrees))
        return;
    const double value = std::clamp(degrees, 15.0, 120.0);
    // Compared after clamping, so asking for 150 when the value is already 120 neither redraws nor
    // calls back. This also ends the loop if the callback passes the same value back in.
    if (value == walkState->walkFieldOfView)
        return;
    walkState->walkFieldOfView = value;
    // Outside walk mode the value is only stored, with no new projection or repaint.
    if (walkState->walkMode) {
        updateViewProjection();
        update();
    }
    if (walkFieldOfViewCallback)
        walkFieldOfViewCallback(value);
}

// Reads each value with its default and limits into a local record, then assigns the record whole.
// Bad numbers are repaired one by one: a spacing of NaN becomes 10 and a spacing of 0 becomes 0.1.
void Viewport::loadGridSettings()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("grid"));
    GridSettings g;
    g.visible = settings.value(QStringLiteral("visible"), true).toBool();
    g.spacing = std::clamp(finiteOr(settings.value(QStringLiteral("spacing"), 10.0).toDouble(), 10.0), 0.1, 1e6);
    g.majorInterval = std::clamp(settings.value(QStringLiteral("majorInterval"), 10).toInt(), 1, 100);
    g.opacity = std::clamp(finiteOr(settings.value(QStringLiteral("opacity"), 0.5).toDouble(), 0.5), 0.0, 1.0);
    g.plane = std::clamp(settings.value(QStringLiteral("plane"), 0).toInt(), 0, 2);
    g.originX = finiteOr(settings.value(QStringLiteral("x"), 0.0).toDouble(), 0.0);
    g.originY = finiteOr(settings.value(QStringLiteral("y"), 0.0).toDouble(), 0.0);
    g.originZ = finiteOr(settings.value(QStringLiteral("z"), 0.0).toDouble(), 0.0);
    const QString colour = settings.value(QStringLiteral("color"), QStringLiteral("#637080")).toString();
    // An unreadable colour name leaves the default colour of GridSettings.
    if (QColor::isValidColorName(colour))
        g.colour = QColor::fromString(colour);
    displayState->grid = g;
}

void Viewport::applyResourceSettings()
{
    ScopedTimer timer("resource_settings");
    renderers.applyResourceSettings();
}

void Viewport::clearDisplayCache()
{
    renderers.clearDisplayCache();
}

QJsonObject Viewport::resourceSettingsReport() const
{
    // The qualifier is needed: inside the class the plain name finds this member, which would then
    // call itself without end.
    return ruvo::resourceSettingsReport();
}

// ---- teardown, document sync, scene source ----

Viewport::~Viewport()
{
    // Child widgets may watch the view's events (editors, overlays); they go
    // while it is whole, not from the widget base after its members are gone.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    // Closing the view in the middle of a walk stores the current angle, which the constructor
    // reads back.
    if (walkState->walkMode)
        QSettings().setValue(QStringLiteral("camera/walkFieldOfView"), walkState->walkFieldOfView);
    drawingJobState->drawingJobTimer.stop();
    // Cut while the members still exist: the base class destroys the GL context only after they
    // are gone, and a handler run then would touch dead state.
    disconnect(glState->contextTeardownConnection);
    // A live path task still running keeps its own job and renderer alive.
    if (pathState->liveJob)
        pathState->liveJob->cancel = true;

    const char* path = std::getenv("RUVO_PERF_LOG");
    if (path && *path) {
        // savePerformanceReport throws on failure, and an exception leaving a destructor would end
        // the program.
        try {
            savePerformanceReport(PerformanceLog::instance(), QString::fromLocal8Bit(path));
        } catch (const std::exception& error) {
            // A destructor cannot show a box; the log file keeps the reason.
            qWarning("Performance report not written: %s", error.what());
        }
    }

    // A view that was never shown has no context and so no GL objects to release. Otherwise the
    // context must be current first, since GL deletes act on whichever context is current.
    if (context()) {
        makeCurrent();
        releaseRenderResources();
        // Query objects are not shared between contexts, so their ids mean something only in the
        // context that created them; the argument tells whether that one is current.
        releaseGpuQueries(glState->queryContext == QOpenGLContext::currentContext());
        releasePdfUnderlayTextures();
        if (glState->vertexArray != 0 || !glState->meshBuffers.isEmpty()) {
            for (MeshBufferSet& set : glState->meshBuffers)
                deleteMeshBuffers(set);
            glState->meshBuffers.clear();
            releaseSceneBatches(true);
            for (OutlineBatch& batch : glState->selectionOutlineBatches)
                if (batch.buffer)
                    glDeleteBuffers(1, &batch.buffer);
            for (OutlineBatch& batch : glState->subElementBatches)
                if (batch.buffer)
                    glDeleteBuffers(1, &batch.buffer);
            if (glState->vertexBuffer)
                glDeleteBuffers(1, &glState->vertexBuffer);
            if (glState->vertexArray)
                glDeleteVertexArrays(1, &glState->vertexArray);
        }
        // The shaders are removed while the context is still current, before doneCurrent.
        glState->modelProgram.removeAllShaders();
        glState->selectionLineProgram.removeAllShaders();
        glState->selectionPointProgram.removeAllShaders();
        doneCurrent();
    }
}

// Brings the view's derived state up to the document's current revision. Stale copy data and
// missing selection entries go before refreshScene runs, so the scene is not refreshed around ids
// that no longer exist.
void Viewport::syncDocument()
{
    // A copy array is valid only for the revision it was made at; any later change to the document
    // drops it.
    if (copyState->copyArray && copyState->copyArray->revision != document->revision())
        dropCopyArray();
    if (copyState->lastCopyRevision && *copyState->lastCopyRevision != document->revision())
        copyState->lastCopyRevision.reset();
    if (groupEditRevision != static_cast<std::int64_t>(document->revision())
        || displayState->groupEditContext != selection.editContext) {
        // A fresh renderer has lost its visibility pointer, so it is set again. The revision of -1
        // marks that no document revision is shown yet.
        groupEditRenderer = PreviewRenderer();
        groupEditRenderer.visibility = &document->data().visibility;
        groupEditRevision = -1;
    }
    // Set outside the branch because the flag can change while revision and edit context stay the
    // same.
    groupEditRenderer.showHiddenObjects = displayState->hiddenPreview;
    restoreLiveEdit();
    selection.removeMissing(documentEntityLookup());
    endSectionOfMissingTarget();
    refreshScene();
    updateViewProjection();
    update();
}

// Returns a reference to the live list itself, so it must not be held across a change to the jobs,
// the transaction or the document.
const std::vector<Entity>& Viewport::sceneObjects() const
{
    if (!drawingJobState->drawingJobs.empty())
        return drawingJobState->drawingJobScene;
    // A live transform draws the unchanged objects through its matrix.
    if (transaction.active && transaction.previewValid)
        return transformState->transformPreview.active ? transaction.baseEntities : transaction.previewEntities;
    return document->data().objects;
}

// Queued jobs are finished first, so the transaction starts from a document that already holds
// their results. If another operation is active it throws before the transaction begins, leaving
// no preview to end.
void Viewport::beginMeshEditingPreview()
{
    waitForDrawingJobs();
    if (toolState->tool != 0 || transaction.active || previewState->firstPoint || walkState->walkMode)
        throw std::runtime_error("Use Select and finish the active operation before editing geometry.");
    transaction.begin(*document);
    // Marked valid at once, so sceneObjects uses the transaction's entities even before the first
    // edit arrives.
    transaction.previewValid = true;
    // This dynamic property tells a mesh preview from other uses of the same transaction; the
    // methods below test it.
    setProperty("meshEditingPreview", true);
}

// Replaces one entity of the transaction's preview list and refreshes the whole scene. The id must
// exist there with the same kind. False means nothing was changed.
bool Viewport::applyMeshEditingPreview(const Entity& entity)
{
    if (!property("meshEditingPreview").toBool() || !transaction.active)
        return false;
    // The preview was built on an older document, so showing it would hide what has changed since.
    if (transaction.documentRevision != document->revision())
        return false;
    Entity* target = findEntity(transaction.previewEntities, entity.id);
    if (!target || target->kind != entity.kind)
        return false;
    *target = entity;
    transaction.previewValid = true;
    refreshScene();
    update();
    return true;
}

bool Viewport::previewPolygonMesh(const Entity& entity)
{
    if (entity.kind != EntityKind::Mesh)
        return false;
    return applyMeshEditingPreview(entity);
}

// The light path for a drag: it moves the vertices of the displayed object in place, leaving the
// transaction's entities alone and skipping refreshScene. It also declines while drawing jobs are
// queued, since sceneObjects then shows their scene.
bool Viewport::previewMeshPositions(const QString& id, const PolygonMesh& mesh)
{
    if (!property("meshEditingPreview").toBool() || !transaction.active
        || transaction.documentRevision != document->revision() || !drawingJobState->drawingJobs.empty())
        return false;
    const std::int32_t slot = sceneRenderer.objectPosition(id);
    if (slot < 0)
        return false;
    DisplayObject& object = sceneRenderer.objects[static_cast<std::size_t>(slot)];
    // Copied before update changes the object. An object without topology counts as having the
    // default box, so its first real box raises the version.
    const Bounds before = object.topology ? object.topology->bounds : Bounds{};
    if (!meshPositionPreview->update(object, mesh))
        return false;
    // The screen boxes that find pick candidates follow the object's box.
    if (!(object.topology->bounds == before))
        ++sceneRenderer.version;
    update();
    return true;
}

// Settles the object last moved by previewMeshPositions on its committed entity, so the display
// need not be rebuilt. It has to run before endMeshEditingPreview, which discards a move that is
// still unsettled. False for any other object.
bool Viewport::settleMeshPreview(const Entity& committed, const PolygonMesh& mesh, bool shown)
{
    const std::int32_t slot = sceneRenderer.objectPosition(committed.id);
    if (slot < 0 || meshPositionPreview->movedObject() != committed.id)
        return false;
    DisplayObject& object = sceneRenderer.objects[static_cast<std::size_t>(slot)];
    if (!meshPositionPreview->settle(object, committed, mesh, shown))
        return false;
    ++sceneRenderer.version;
    update();
    return true;
}

// Does nothing when no mesh preview is running, so it can be called twice.
void Viewport::endMeshEditingPreview()
{
    if (!property("meshEditingPreview").toBool())
        return;
    // An object moved in place and not settled shows what the document does not hold.
    const QString moved = meshPositionPreview->movedObject();
    if (!moved.isEmpty()) {
        meshPositionPreview->drop();
        const std::int32_t slot = sceneRenderer.objectPosition(moved);
        // Clearing the display copy's geometry data and setting the unseen revision keep the
        // refresh from taking the moved object for up to date.
        if (slot >= 0)
            sceneRenderer.objects[static_cast<std::size_t>(slot)].entity.geometryData.clear();
        renderers.modelSceneRevision = unseenRevision;
    }
    // The flag and the transaction are cleared before syncDocument, so that sceneObjects is back
    // on the document, or on queued jobs, when the scene is refreshed.
    setProperty("meshEditingPreview", false);
    transaction.active = false;
    transaction.previewValid = false;
    transaction.baseEntities.clear();
    transaction.previewEntities.clear();
    syncDocument();
}

// ---- work plane and drawing jobs ----

void Viewport::setWorkPlane(int plane, double offset)
{
    // Reset first, so that no operation begun on the old plane carries on upon the new one.
    resetToolState();
    drawState->workPlane = plane;
    drawState->workPlaneOffset = offset;
    update();
}

bool Viewport::directSurfaceToolActive() const
{
    return toolState->tool == 32 || toolState->tool == 33 || toolState->tool == 34;
}

void Viewport::setDisplayMode(int mode)
{
    if (mode != displayState->displayMode) {
        displayState->displayMode = mode;
        // Pick candidates can differ between display modes, so cycling starts again from the
        // first.
        inputState->pickCycleIndex = 0;
        // Emptied keys no longer match, which marks the outlines for rebuilding at a later draw.
        // The GL buffers are left alone, so no current context is needed here.
        for (OutlineBatch& batch : glState->selectionOutlineBatches)
            batch.keys.clear();
        glState->subElementKeys.clear();
    }
    update();
}

// ---- presentation and walk services: the least the core needs ----


} // namespace ruvo
