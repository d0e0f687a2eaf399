// Mouse input: camera navigation by drags, hover routing to the active tool,
// rubber bands, releases and double clicks.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_dimension_state.h"
#include "viewport/widget/viewport_display_state.h"
#include "viewport/widget/viewport_divide_state.h"
#include "viewport/widget/viewport_draw_state.h"
#include "viewport/widget/viewport_guide_state.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_overlay_state.h"
#include "viewport/widget/viewport_path_state.h"
#include "viewport/widget/viewport_presentation_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_snap_state.h"
#include "viewport/widget/viewport_tool_state.h"
#include "viewport/widget/viewport_transform_state.h"
#include "viewport/widget/viewport_walk_state.h"

#include "model/document/document.h"
#include "model/records/performance_log.h"
#include "model/records/scene_hierarchy.h"
#include "model/records/scoped_timer.h"
#include "viewport/tools/tool_kind.h"
#include "viewport/widget/curve_point_drag.h"
#include "viewport/widget/gizmo_hits.h"

#include <QApplication>
#include <QMouseEvent>

#include <Standard_Failure.hxx>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace ruvo {

namespace {

// The clock is read only while the performance log is enabled; otherwise the previous stamp stays
// as it was.
void notePendingEvent(double& pendingEventTime)
{
    if (PerformanceLog::instance().isEnabled())
        pendingEventTime = steadyMilliseconds();
}

// These are the tools whose left drag moves the camera. mouseMoveEvent maps 17 to orbit, 18 to pan
// and 19 to zoom, and a left press with one of them never reaches toolPressStep.
bool navigationTool(int tool)
{
    return tool == 17 || tool == 18 || tool == 19;
}

// A shape dragged out in one stroke is finished at the release.
void finishDraggedShape(Viewport& view, const QPointF& at)
{
    // Stays false when the preview throws a Standard_Failure or a std::exception, so a failed
    // snapped preview leads to the second attempt below instead of an error. Any other exception
    // still leaves the function.
    bool shaped = false;
    try {
        view.updatePreview(at, std::nullopt);
        shaped = view.transaction.previewValid;
    } catch (const Standard_Failure&) {
    } catch (const std::exception&) {
    }
    // The commit stands outside the try block, so a failure in it reaches the caller and is not
    // mistaken for a stroke that gave no shape.
    if (shaped) {
        view.commitPreview();
        return;
    }
    // A short stroke snaps onto the first point's own axis lines or back onto
    // the point it started from, which leaves no shape: the stroke then ends
    // where it was let go on the drawing plane.
    bool& snapping = view.snapState->snapSettings.active;
    // The reference points at the live snap setting, not a copy, so the old value has to be put
    // back on each way out, the throwing one included. Otherwise a failed stroke would leave
    // snapping switched off for the tools that follow.
    const bool wasSnapping = std::exchange(snapping, false);
    try {
        view.updatePreview(at, std::nullopt);
        view.commitPreview();
    } catch (...) {
        snapping = wasSnapping;
        throw;
    }
    snapping = wasSnapping;
}

} // namespace

// Leaves by throwing, so nothing after a call to it runs. The text becomes a std::string because
// std::runtime_error takes no QString.
void Viewport::refuseUnbuilt(const QString& what)
{
    throw std::runtime_error((what + QStringLiteral(" · 此版本未提供 / Not available in this build")).toStdString());
}

void Viewport::mousePressEvent(QMouseEvent* event)
{
    // Leftovers of another tool or of a reset stage are dropped before the press is interpreted,
    // so that points picked earlier cannot join the new gesture.
    if (inputStateStale())
        clearInputToolState();
    notePendingEvent(overlayState->pendingEventTime);
    setFocus(Qt::OtherFocusReason);
    // The flag concerns just the release that belongs to one press or double click. Clearing it
    // here keeps an unused one from eating the release of this press.
    inputState->swallowRelease = false;
    inputState->cursorPosition = event->position().toPoint();
    // Stays fixed until the next press. The releases and the walk look measure their click or drag
    // distance from it, while cursorPosition follows each move.
    inputState->pressPosition = inputState->cursorPosition;
    if (walkState->walkMode) {
        // A press in walk mode is undecided: it becomes a look drag after enough movement, or a
        // door click at the release. No tool sees it.
        walkState->walkLookDrag = false;
        event->accept();
        return;
    }
    if (event->button() == Qt::MiddleButton) {
        beginNavigation(Qt::MiddleButton);
    } else if (event->button() == Qt::LeftButton) {
        if (navigationTool(toolState->tool))
            beginNavigation(Qt::LeftButton);
        else
            runToolStep([&] { toolPressStep(event); });
    }
}

// Intersects the rays of both pixels with a plane through the camera target, facing the view, and
// moves the target by the difference. With panSpeed 1, a cursor going from x = 10 to x = 14 on
// that plane gives a shift of -4, so the point first under the cursor stays under it.
void Viewport::panBetween(const QPoint& from, const QPoint& to)
{
    FaceFrame plane;
    plane.origin = {cameraState->cameraTarget[0], cameraState->cameraTarget[1], cameraState->cameraTarget[2]};
    // The ray through the middle of the widget gives the viewing direction, which makes the plane
    // face the camera.
    plane.normal = pickRay(QPointF(rect().width() / 2.0, rect().height() / 2.0)).direction;
    const auto a = pointOnPlane(QPointF(from), plane);
    const auto b = pointOnPlane(QPointF(to), plane);
    if (!a || !b)
        return; // a ray parallel to the plane: no pan
    const Vec3 shift = (*a - *b) * cameraState->panSpeed;
    cameraState->cameraTarget[0] += static_cast<float>(shift.x);
    cameraState->cameraTarget[1] += static_cast<float>(shift.y);
    cameraState->cameraTarget[2] += static_cast<float>(shift.z);
}

void Viewport::mouseMoveEvent(QMouseEvent* event)
{
    ScopedTimer timer("mouse_event");
    notePendingEvent(overlayState->pendingEventTime);
    const QPoint position = event->position().toPoint();
    // Compares with the position of the previous event, so it must run before cursorPosition is
    // overwritten. A step of (3, 1) has length 4 and returns both cycles to their first candidate;
    // a step of (2, 1) keeps the current choice.
    if ((position - inputState->cursorPosition).manhattanLength() >= 4) {
        inputState->pickCycleIndex = 0;
        snapState->snapCandidateIndex = 0;
    }
    const QPoint old = inputState->cursorPosition;
    inputState->cursorPosition = position;
    const QPoint delta = position - old;

    if (walkState->walkMode) {
        // The look starts 6 pixels from the press and then stays on, even if the cursor comes
        // back. The release accepts up to 5 pixels as a door click, so the two limits meet without
        // overlapping.
        if (event->buttons() != Qt::NoButton && (position - inputState->pressPosition).manhattanLength() >= 6)
            walkState->walkLookDrag = true;
        if (walkState->walkLookDrag)
            walkLookByPixels(delta.x(), delta.y());
        event->accept();
        return;
    }

    const Qt::MouseButtons held = event->buttons();
    // The button must be down now and must also have started a navigation. A button held for a
    // tool's own drag therefore does not turn the camera.
    const bool middleDrag = (held & Qt::MiddleButton) && (cameraState->navigationButtons & Qt::MiddleButton);
    const bool leftDrag = (held & Qt::LeftButton) && (cameraState->navigationButtons & Qt::LeftButton)
        && navigationTool(toolState->tool);
    if (middleDrag || leftDrag) {
        // Shift turns the drag into a pan whatever the tool, and a middle drag without it orbits.
        // The zoom factor is exponential, so it stays positive and opposite moves cancel: at
        // zoomSpeed 1, 10 pixels down give exp(0.1), about 1.105, and 10 up give about 0.905,
        // whose product is 1.
        if (event->modifiers() & Qt::ShiftModifier)
            panBetween(old, position);
        else if (middleDrag || toolState->tool == 17)
            orbitByPixels(delta);
        else if (toolState->tool == 18)
            panBetween(old, position);
        else
            zoomAt(event->position(), std::exp(delta.y() * 0.01 * cameraState->zoomSpeed));
        updateViewProjection();
        update();
        return;
    }
    // While a navigation button is registered or a temporary pan is on, moves that did not drag
    // the camera must not hover or change the tool's preview.
    if (cameraState->navigationButtons != Qt::NoButton || inputState->temporaryPan)
        return;
    // The surface tools, axis tracking, the revolve axis and the sphere radius
    // hover ahead of the render lights.
    if (directSurfaceToolActive()) {
        runToolStep([&] { directSurfaceHover(event->position()); });
        return;
    }
    const int tool = toolState->tool;
    if (guideState->guideOffset
        || (tool == int(ruvo::Tool::Revolve) && !previewState->pickedElement.id.isEmpty())
        || (tool == int(ruvo::Tool::Sphere) && previewState->firstPoint)) {
        runToolStep([&] { generalHoverStep(position); });
        return;
    }
    if (lightMouseMove(event))
        return;

    if (inputState->lassoActive) {
        if (inputState->lassoPolygon.isEmpty()) {
            inputState->lassoPolygon << QPointF(position);
        } else {
            // Distance is taken from the last kept vertex, not the last event, so slow movement
            // still adds up. An offset of (1, 1), about 1.41, is skipped; (2, 1), about 2.24, is
            // stored. This keeps the polygon from filling with nearly equal points.
            const QPointF d = QPointF(position) - inputState->lassoPolygon.back();
            if (std::hypot(d.x(), d.y()) > 2.0)
                inputState->lassoPolygon << QPointF(position);
        }
        update();
        return;
    }
    if (toolState->tool == 11 && !previewState->firstPoint && !transformState->activeGizmoHandle) {
        // The Scale tool shows which box handle a press would grab.
        updateGizmo();
        // The gizmo is refreshed first because the handle search runs on its current geometry. A
        // hit ends the move here and empties the hover pick; a miss continues to the box and the
        // general hover.
        transformState->secondGizmoHandle = nearestGizmoHandle(transformState->gizmo, event->position());
        if (transformState->secondGizmoHandle) {
            inputState->hoverPick = ViewportPick{};
            inputState->interactionMarker = interactionHover;
            update();
            return;
        }
    } else {
        // Outside the first stage of Scale no grip may stay highlighted.
        transformState->secondGizmoHandle.reset();
    }
    // Just the moving corner is updated during the drag; the selection itself is made at the
    // release, in selectAtClick.
    if (inputState->boxSelecting) {
        inputState->boxSelectionCorner = event->position();
        update();
        return;
    }
    runToolStep([&] { generalHoverStep(position); });
}

// The order of the tests is the priority: gestures under way come first, then the stage of the
// active tool, and the plain hover pick comes last. Each branch returns, so one move drives a
// single behaviour.
void Viewport::generalHoverStep(const QPoint& position)
{
    if (inputStateStale())
        clearInputToolState();
    if (guideState->guideOffset) {
        trackAxisPoint(QPointF(position));
        return;
    }
    if (dimensionState->dimensionDragging) {
        dragDimension(QPointF(position));
        return;
    }
    // An index of -1 means that no control point is being dragged; 0 is already a valid point.
    if (inputState->controlPointDragIndex >= 0) {
        dragCurvePoint(*this, QPointF(position));
        return;
    }
    if (toolState->tool == int(ruvo::Tool::Revolve) && !previewState->pickedElement.id.isEmpty()
        && !previewState->secondPoint) {
        // The modifiers come from the stored state because this step receives a position and no
        // event.
        revolveHover(QPointF(position), inputState->heldModifiers & Qt::ShiftModifier);
        return;
    }
    if (toolState->tool == 23 && divideUnderWay(*divideState)) {
        // The segment count is set again only when the cursor has moved far enough to change it,
        // so small moves cause no repeated work.
        if (const int count = divideCountForCursor(*divideState, position.x()); count != divideState->divideSegments)
            setDivideSegments(count);
        return;
    }
    const QPointF at(position);
    if (toolState->tool == 27) {
        electricalPlacementPreview(at);
        return;
    }
    if (toolState->tool == 20 && !drawState->curveControlPoints.empty()) {
        // Without an inferred point the last curve preview stays.
        if (const std::optional<Vec3> point = inferPoint(at, false))
            previewCurve(*point);
        update();
        return;
    }
    if (previewState->firstPoint) {
        if (toolState->tool == 26 || toolState->tool == 13) {
            previewState->currentPoint = inferPoint(at, toolState->tool == 26);
        } else if (toolState->tool == 12) {
            previewState->currentPoint = inferPoint(at, true);
            if (previewState->currentPoint) {
                const Vec3 d = *previewState->currentPoint - *previewState->firstPoint;
                // The message shows the straight distance and its signed parts: d = (3, 4, 0)
                // reads 5.000 mm with ΔX 3.000, ΔY 4.000 and ΔZ 0.000.
                previewState->dragDistance = length(d);
                if (messageCallback)
                    messageCallback(QStringLiteral("%1 mm · ΔX %2 · ΔY %3 · ΔZ %4")
                                        .arg(QString::number(previewState->dragDistance, 'f', 3),
                                             QString::number(d.x, 'f', 3), QString::number(d.y, 'f', 3),
                                             QString::number(d.z, 'f', 3)));
            } else {
                updatePreview(at, std::nullopt);
            }
        }
        if (toolState->tool == int(ruvo::Tool::Sphere))
            sphereRadiusAt(at);
        // Rotate has nothing to turn until its starting direction is picked.
        const bool rotateAwaitsDirection = toolState->tool == int(ruvo::Tool::Rotate) && !previewState->secondPoint
            && !transformState->activeGizmoHandle;
        // A preview is recomputed only inside an active transaction, and only for the tools that
        // shape, push or transform, or while a gizmo handle is held.
        if (transaction.active && !rotateAwaitsDirection
            && (isProfileTool(toolState->tool) || isPushTool(toolState->tool) || isTransformTool(toolState->tool)
                || transformState->activeGizmoHandle))
            updatePreview(at, std::nullopt);
        update();
        return;
    }
    static const int elementTools[] = {8, 14, 15, 21, 22, 35};
    const bool elements
        = std::find(std::begin(elementTools), std::end(elementTools), toolState->tool) != std::end(elementTools);
    // Select uses the cycled pick, so the highlight agrees with what a double click or a repeated
    // click resolves through pickCycled. The other tools pick directly, with the flag above
    // telling the listed ones apart.
    inputState->hoverPick = toolState->tool == 0 ? pickCycled(position) : pick(at, elements, true);
    // Infers a point before anything has been clicked, so a drawing tool already has a current
    // point while hovering.
    if (toolState->tool != 0 && !navigationTool(toolState->tool))
        previewState->currentPoint = inferPoint(at, true);
    inputState->interactionMarker = inputState->hoverPick.id.isEmpty() ? interactionNone : interactionHover;
    update();
}

void Viewport::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    // What was drawn while the button was held is drawn again from scratch.
    presentationState->cachedFrameKey.clear();
    if (walkState->walkMode) {
        // A left release near its press, with no look drag before it, is a click on a door.
        if (event->button() == Qt::LeftButton && !walkState->walkLookDrag
            && (position - inputState->pressPosition).manhattanLength() <= 5)
            runToolStep([&] { toggleWalkDoor(QPointF(position)); });
        // At a release buttons() lists those still down, so the look goes on until the last one is
        // up.
        if (event->buttons() == Qt::NoButton)
            walkState->walkLookDrag = false; // hovering afterwards must not turn the view
        event->accept();
        return;
    }
    // Evaluated before the button is removed from the mask, or the end of a navigation would look
    // like a tool release. A release that names no button while nothing navigates is also stopped
    // here.
    const bool wasNavigating = (cameraState->navigationButtons & event->button())
        || (event->button() == Qt::NoButton && cameraState->navigationButtons == Qt::NoButton);
    cameraState->navigationButtons &= ~event->button();
    // The orbit pivot survives while another navigation button is still held, so the view keeps
    // turning about the same point.
    if (cameraState->navigationButtons == Qt::NoButton)
        cameraState->orbitPivotValid = false;
    if (wasNavigating) {
        // The live path preview starts again from the resting camera; nothing else would
        // draw the frame that starts it.
        if (pathState->livePreviewEnabled && displayState->presentationMode) {
            pathState->liveKey.clear();
            update();
        }
        return;
    }
    if (event->button() != Qt::LeftButton || inputState->temporaryPan)
        return;
    if (releaseLightPress(event))
        return;
    if (guideState->parallelGuideDrag) {
        // A drag from the edge places the guide where it was let go; a click leaves it pending.
        guideState->parallelGuideDrag = false;
        // The final position is tracked before the offset is read and applied. The distance test
        // uses the platform's drag threshold to tell a drag from a click.
        if (guideState->guideOffset
            && (position - inputState->pressPosition).manhattanLength() >= QApplication::startDragDistance())
            runToolStep([&] {
                trackAxisPoint(QPointF(position));
                offsetGuideDistance(guideState->guideOffset->offset);
            });
        return;
    }
    // Used once: the press or double click that set it has already changed the selection, and this
    // release would otherwise go on to selectAtClick.
    if (inputState->swallowRelease) {
        inputState->swallowRelease = false;
        return;
    }
    runToolStep([&] { generalReleaseStep(event); });
}

void Viewport::generalReleaseStep(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    const int moved = (position - inputState->pressPosition).manhattanLength();
    // A lasso, dimension or control-point drag was started by this very press; a gizmo
    // drag may be older, left waiting for its typed value.
    if (toolState->tool == 24 && inputState->lassoActive) {
        finishLasso(QPointF(position), QPointF(inputState->pressPosition), event->modifiers() & Qt::ShiftModifier);
        return;
    }
    if (dimensionState->dimensionDragging) {
        finishDimensionDrag();
        return;
    }
    if (inputState->controlPointDragIndex >= 0) {
        finishCurvePointDrag(*this);
        return;
    }
    if (transformState->activeGizmoHandle) {
        // A drag waiting for a typed value is not ended by letting go of the button.
        if (inputState->interactionMarker == interactionTypedInput)
            return;
        // Less than 3 pixels counts as a click on the handle: (1, 1) gives 2 and cancels, (2, 1)
        // gives 3 and commits. Cancelling also drops the handle and first point, so the next press
        // can grab a handle again.
        if (moved < 3) {
            transaction.cancel();
            transformState->activeGizmoHandle.reset();
            previewState->firstPoint.reset();
            syncDocument();
            return;
        }
        updatePreview(QPointF(position), std::nullopt);
        commitPreview();
        return;
    }
    if (toolState->tool == 0) {
        // Only a press that started a selection (not one that set the pivot
        // or switched tools) selects at its release.
        inputState->boxSelecting = false;
        selectAtClick(event);
        return;
    }
    // A first click dragged far enough draws the shape in one stroke; a Line
    // never finishes this way, it goes on from point to point.
    const bool armed = std::exchange(inputState->dragToDrawArmed, false);
    const int tool = toolState->tool;
    // The armed flag was read and cleared together, so it serves one release only. A stroke of (4,
    // 3) has length 7 and finishes the shape; (3, 3) gives 6 and leaves it unfinished.
    if (armed && moved >= 7 && (tool == 2 || tool == 3 || tool == 5 || tool == 28))
        finishDraggedShape(*this, QPointF(position));
}

// Qt sends the second press of a double click here instead of to mousePressEvent, and a release
// still follows. Branches that change the selection set swallowRelease so that this release does
// not select again.
void Viewport::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (walkState->walkMode || inputState->temporaryPan) {
        event->accept();
        return;
    }
    if (toolState->tool == 20) {
        runToolStep([&] { finishCurve(); });
        return;
    }
    if (toolState->tool != 0 || event->button() != Qt::LeftButton)
        return;
    runToolStep([&] {
        // A light drawn over the geometry is what the user aimed at.
        if (const LightHandleHit light = renderLightAt(event->position()); !light.id.isEmpty()) {
            selectRenderLight(light.id);
            inputState->swallowRelease = true;
            return;
        }
        const ViewportPick target = selectionTarget(pickCycled(event->position().toPoint()));
        const std::vector<Entity>& objects = sceneObjects();
        const Entity* entity = findEntity(objects, target.id);
        // With no entity under the cursor the release is not swallowed and is handled like that of
        // a click.
        if (!entity)
            return;
        inputState->swallowRelease = true;
        if (entity->kind == EntityKind::Group) {
            enterGroup(entity->id);
            return;
        }
        // The last argument is false here and true for a third click in toolPressStep, which asks
        // the same function for the next expansion.
        const auto expanded =
            selection.connectedItems(objects, SelectionItem{target.id, target.kind, target.index}, false);
        if (expanded.empty())
            return;
        selection.items = expanded;
        selectionChanged();
        // Position, edit context and timer are what toolPressStep compares to recognise a third
        // click, so they are recorded only after an expansion succeeded.
        inputState->clickPosition = event->position().toPoint();
        inputState->clickContext = selection.editContext;
        inputState->clickTimer.start();
    });
}

} // namespace ruvo
