// The tool press step: what a left press means for the active tool and its
// stage. Tools whose operations are not in this build refuse with the tool
// message instead of doing nothing.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_copy_state.h"
#include "viewport/widget/viewport_dimension_state.h"
#include "viewport/widget/viewport_divide_state.h"
#include "viewport/widget/viewport_draw_state.h"
#include "viewport/widget/viewport_guide_state.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_paint_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_snap_state.h"
#include "viewport/widget/viewport_tool_state.h"
#include "viewport/widget/viewport_transform_state.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/face_frame.h"
#include "geometry/exact/subshape_lookup.h"
#include "model/document/dimension_anchors.h"
#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/widget/circle_dimension.h"
#include "viewport/widget/curve_point_drag.h"
#include "viewport/widget/fillet_press.h"
#include "viewport/widget/gizmo_hits.h"
#include "viewport/widget/tool_dimension.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPolygonF>
#include <QUuid>

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <TopoDS.hxx>
#include <gp_Pnt.hxx>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace ruvo {

// Tests run from the most specific claim on the press to the least: modifiers, lights and repeated
// clicks, then the tools that own the whole press, then paste, existing drags and gizmo handles,
// and last the stage of the active tool. Moving a test changes which one wins where several apply.
void Viewport::toolPressStep(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    // Built from the rounded position, so the press uses the same whole pixels as the general
    // hover and release steps.
    const QPointF at(position);
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool alt = event->modifiers() & Qt::AltModifier;

    if (directSurfaceToolActive()) {
        pullProfileStep(at);
        return;
    }
    // Sampling replaces painting for this press, so it has to be tested before the switch that
    // calls paintClickedFaces.
    if (toolState->tool == 25 && (paintState->eyedropperArmed || alt)) {
        pickPaintSample(at);
        return;
    }
    if (toolState->tool == 0 && shift) {
        // A Shift press starts a box even above a light, dimension or gizmo handle, since it
        // returns before those tests. Invalidating the timer keeps it from counting as a third
        // click.
        inputState->clickTimer.invalidate();
        inputState->boxSelecting = true;
        inputState->selectionPress = true;
        inputState->boxSelectionCorner = at;
        return;
    }
    if (pickRenderLight(event))
        return;

    // A third click must follow the recorded double click in time, in place and in the same edit
    // context. isValid() is tested first because elapsed() has no defined result on an invalid
    // timer.
    if (toolState->tool == 0 && inputState->clickTimer.isValid()
        && inputState->clickTimer.elapsed() <= QApplication::doubleClickInterval()
        && (position - inputState->clickPosition).manhattanLength() <= QApplication::startDragDistance()
        && inputState->clickContext == selection.editContext) {
        const ViewportPick target = selectionTarget(pickCycled(position));
        // Spent at once, so a fourth click cannot extend the selection again through the same
        // timer.
        inputState->clickTimer.invalidate();
        const auto expanded =
            selection.connectedItems(sceneObjects(), SelectionItem{target.id, target.kind, target.index}, true);
        // An empty expansion lets the press continue as an ordinary one. A successful one swallows
        // the release, which would otherwise select at the click.
        if (!expanded.empty()) {
            selection.items = expanded;
            inputState->swallowRelease = true;
            selectionChanged();
            return;
        }
    }
    // Any press that gets this far breaks the click sequence.
    inputState->clickTimer.invalidate();

    // These tools take the whole press, ahead of paste placement and gizmo handles. The others
    // fall through to the tests below and to the second switch.
    switch (toolState->tool) {
    case 23:
        finishDivide();
        return;
    case 24:
        inputState->lassoActive = true;
        // The press point becomes the first vertex; mouseMoveEvent appends the rest and
        // generalReleaseStep closes the lasso.
        inputState->lassoPolygon = {at};
        inputState->interactionMarker = interactionDrag;
        return;
    case 25:
        paintClickedFaces(at);
        return;
    case 27:
        placeElectricalClick(at);
        return;
    case 29:
        spherePress(at);
        return;
    case 30:
        revolveStep(at, shift);
        return;
    default: break;
    }
    // A pending paste takes the press whichever of the remaining tools is active: the preview is
    // moved to the click and then committed.
    if (copyState->pastePlacement) {
        updatePreview(at, std::nullopt);
        commitPreview();
        return;
    }
    if (toolState->tool == 21 || toolState->tool == 22) {
        trimExtendPress(at);
        return;
    }
    if (toolState->tool == 20) {
        curvePress(at);
        return;
    }
    if (toolState->tool == 35) {
        restoreFilletsPress(at);
        return;
    }
    // The dimension is tried first, and a control point only if no dimension drag began. Both come
    // before the gizmo, so they win where they overlap a handle.
    if (toolState->tool == 0 && (beginDimensionDrag(at) || beginCurvePointDrag(*this, at)))
        return;

    // Before their first point, Select and the transform tools drag the
    // gumball handle under the press; Scale's handles are the box grips.
    const int tool = toolState->tool;
    if ((tool == 0 || tool == 9 || tool == 10 || tool == 11) && !previewState->firstPoint) {
        // Handles are searched on the refreshed gizmo; an outdated one could be hit where it no
        // longer stands.
        updateGizmo();
        std::optional<GizmoHandle> hit = nearestGizmoHandle(transformState->gizmo, at);
        // Plane squares and axis rings can cover other geometry. If an unselected object lies
        // under one, the hit is dropped and the press becomes a selection; over an object already
        // selected, the handle keeps it.
        if (hit && tool == 0
            && (hit->kind == GizmoHandleKind::planeSquare || hit->kind == GizmoHandleKind::axisRing)) {
            // In Select, clicking another object through the gizmo selects it instead.
            const ViewportPick under = selectionTarget(pick(at, true, true));
            if (!under.id.isEmpty() && !selection.contains(under.id))
                hit.reset();
        }
        if (hit) {
            // The pivot handle is not dragged. It switches to tool 16, whose next press sets the
            // custom pivot and returns to Select.
            if (hit->kind == GizmoHandleKind::pivot) {
                setTool(16);
                return;
            }
            startGumballDrag(*hit, at, alt);
            return;
        }
    }

    switch (toolState->tool) {
    case 0:
        // Nothing is selected yet. The box starts with no size at the press, and the release
        // decides what is selected.
        inputState->boxSelecting = true;
        inputState->selectionPress = true;
        inputState->boxSelectionCorner = at;
        return;
    case 1: case 2: case 3: case 4: case 5: case 28: case 31:
        profilePress(at);
        return;
    case 14:
        followMeStep(at, shift);
        return;
    case 15:
        eraserPress(*this, at);
        return;
    case 16:
        // If no point can be inferred the tool stays active, so the user can click again.
        if (const auto point = inferPoint(at, true)) {
            transformState->customPivot = *point;
            setTool(0);
            selectionChanged();
        }
        return;
    case 8:
        // The first press, and any press with Shift, goes to filletPress; a later plain press
        // brings the preview to the cursor and commits it.
        if (shift || !previewState->firstPoint) {
            filletPress(*this, at, shift);
            return;
        }
        updatePreview(at, std::nullopt);
        commitPreview();
        return;
    case 6:
        pushPullPress(at);
        return;
    case 7:
        offsetPress(at);
        return;
    case 9: case 10: case 11:
        // With nothing selected, the object under the cursor is selected and the transform starts
        // in the same press. A press on empty space leaves the tool waiting.
        if (selection.items.empty()) {
            const ViewportPick target = selectionTarget(pick(at, true, true));
            if (target.id.isEmpty())
                return;
            selection.select(SelectionItem{target.id, target.kind, target.index}, false);
            selectionChanged();
        }
        transformPress(at);
        return;
    case 12: {
        // An offset guide may claim the press; only otherwise does it count as a measuring point.
        if (guideOffsetPress(at, alt))
            return;
        const auto point = inferPoint(at, true);
        if (!point)
            return;
        if (!previewState->firstPoint) {
            // Both points start equal, so the measurement begins at zero and the next hover
            // stretches it.
            previewState->firstPoint = point;
            previewState->currentPoint = point;
            inputState->interactionMarker = interactionPointPicked;
            update();
            return;
        }
        const Vec3 d = *point - *previewState->firstPoint;
        previewState->dragDistance = length(d);
        // A second click on the first point is ignored and the tool keeps waiting. This also keeps
        // coincident ends from MakeEdge, which cannot build an edge between them.
        if (previewState->dragDistance <= 1e-7)
            return;
        // Without this option the distance is only reported and the document gains no object.
        if (guideState->tapeCreatesGuides) {
            const TopoDS_Shape edge
                = BRepBuilderAPI_MakeEdge(
                      gp_Pnt(previewState->firstPoint->x, previewState->firstPoint->y, previewState->firstPoint->z),
                      gp_Pnt(point->x, point->y, point->z))
                      .Edge();
            Entity guide = makeBrepEntity(edge, QStringLiteral("Measurement guide"), selection.editContext,
                                          document->data().objects);
            guide.guide = true;
            document->add(std::move(guide));
        }
        // The tool is reset before the message is built, so the text relies on the local d instead
        // of the preview state.
        resetToolState();
        clearInputToolState();
        previewState->currentPoint.reset();
        if (messageCallback)
            messageCallback(QStringLiteral("%1 mm · ΔX %2 · ΔY %3 · ΔZ %4")
                                .arg(QString::number(length(d), 'f', 3), QString::number(d.x, 'f', 3),
                                     QString::number(d.y, 'f', 3), QString::number(d.z, 'f', 3)));
        if (modelEditedCallback)
            modelEditedCallback();
        syncDocument();
        return;
    }
    case 13: {
        // Kind 3 needs three anchors and the rest need two, and the press after the last anchor
        // places the dimension. Kind 3 thus takes four presses, a two-point dimension three, and
        // radius or diameter two, because one press on the circle supplies both anchors.
        const std::size_t needed = dimensionState->dimensionKind == 3 ? 3 : 2;
        if (dimensionState->dimensionAnchors.size() < needed) {
            const auto point = inferPoint(at, true);
            if (!point)
                return;
            const auto& objects = document->data().objects;
            if ((dimensionState->dimensionKind == 4 || dimensionState->dimensionKind == 5)
                && dimensionState->dimensionAnchors.empty()) {
                // Radius and diameter measure from the circle's centre to its arc.
                const ViewportPick hit = pick(at, true, true);
                const Entity* entity = hit.kind == 2 ? findEntity(objects, hit.id) : nullptr;
                // Anything but an edge stops here before an anchor is stored, so the list cannot
                // end up half filled.
                if (!entity)
                    throw std::runtime_error("Pick a circular edge for radius / diameter");
                const auto [centre, arc] =
                    circleDimensionPoints(entityWorldShape(worldPlacedEntity(objects, *entity)), hit.index);
                dimensionState->dimensionAnchors.push_back(makeDimensionAnchor(objects, hit.id, centre));
                dimensionState->dimensionAnchors.push_back(makeDimensionAnchor(objects, hit.id, arc));
            } else {
                // The object that was snapped to takes precedence, because the anchor should
                // follow the point that was actually inferred; the pick under the cursor is the
                // fallback.
                const QString id = snapState->currentSnapObjectId.isEmpty() ? pick(at, true, true).id
                                                                            : snapState->currentSnapObjectId;
                dimensionState->dimensionAnchors.push_back(toolDimensionAnchor(objects, *snapState, id, *point));
            }
            // This moves to the newest anchor, and it has to be set whenever anchors exist:
            // inputStateStale treats anchors without a first point as leftovers, and they would be
            // cleared at the next press or hover.
            previewState->firstPoint = point;
            previewState->currentPoint = point;
            // The frame is chosen once, at the first anchor: the work plane, or the frame of the
            // clicked face if there is one. Later anchors keep its orientation.
            if (!snapState->drawingFaceFrame) {
                snapState->drawingFaceFrame = workPlaneFrame();
                const ViewportPick face = pick(at, false, true);
                if (const Entity* entity = face.kind == 1 && face.index >= 1 ? findEntity(objects, face.id) : nullptr)
                    snapState->drawingFaceFrame
                        = surfacePointFrame(TopoDS::Face(subShape(entityWorldShape(worldPlacedEntity(objects, *entity)),
                                                                  TopAbs_FACE, face.index)),
                                            *point);
            }
            // Just the origin follows each new anchor, so the placement plane passes through the
            // last point.
            snapState->drawingFaceFrame->origin = *point;
            update();
            return;
        }
        const auto point = inferPoint(at, false);
        if (!point)
            return;
        // Built while the anchors are still there; the resets below clear them.
        ModelDimension dimension = toolDimension(*this, *point);
        dimension.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        document->commit(QStringLiteral("Dimension"),
                         [&](ProjectData& project) { project.dimensions.push_back(dimension); });
        resetToolState();
        clearInputToolState();
        if (modelEditedCallback)
            modelEditedCallback();
        update();
        return;
    }
    case 26:
        guidePress(at);
        return;
    default:
        return;
    }
}

} // namespace ruvo

namespace ruvo {

// True when the stored state belongs to another tool, or when picked points have lost their first
// point. If tool 20 is interrupted by a temporary Pan, the owner is still 20 and its curve points
// survive.
bool Viewport::inputStateStale() const
{
    // Points picked so far always come with a first point; a reset drops it.
    const bool picked = !dimensionState->dimensionAnchors.empty() || !drawState->lineChainPoints.empty()
        || !drawState->curveControlPoints.empty();
    // Under a temporary Pan the state still belongs to the interrupted tool.
    const int owner = toolState->interruptedTool ? toolState->interruptedTool->tool : toolState->tool;
    return owner != inputState->inputStateTool || (picked && !previewState->firstPoint);
}

// Clears the picks and gestures of a stage but leaves firstPoint, the transaction and the active
// gizmo handle alone; finished steps call resetToolState first. New per-stage state belongs here
// too, or it would carry over into the next tool.
void Viewport::clearInputToolState()
{
    // Recording the current tool makes the state match it, so inputStateStale does not ask for
    // another clearing on the next event.
    inputState->inputStateTool = toolState->tool;
    previewState->currentPoint.reset();
    previewState->secondPoint.reset();
    snapState->referencePick = ViewportPick{};
    snapState->drawingFaceFrame.reset();
    // These three lists are the ones inputStateStale checks, so they must be emptied together; one
    // left filled without a first point would count as stale again.
    drawState->lineChainPoints.clear();
    drawState->curveControlPoints.clear();
    dimensionState->dimensionAnchors.clear();
    previewState->operandIds.clear();
    previewState->geometryPreview = false;
    snapState->snapped = false;
    snapState->snapLabel.clear();
    clearInference();
    snapState->snapReferencePoint.reset();
    snapState->inferenceGuides.clear();
    snapState->snapCandidateCount = 0;
    snapState->snapCandidateIndex = 0;
    guideState->guideSourceLine.reset();
    // While an offset is set, mouseMoveEvent sends hovering to axis tracking, so a leftover would
    // block the hover of the next tool.
    guideState->guideOffset.reset();
    divideState->divisionPoints.clear();
    divideState->divideChainActive = false;
    inputState->boxSelecting = false;
    inputState->selectionPress = false;
    inputState->lassoActive = false;
    inputState->lassoPolygon.clear();
    inputState->dragToDrawArmed = false;
    transformState->secondGizmoHandle.reset();
    // Uses -1 because the drag tests accept 0 and above as a point being dragged.
    inputState->controlPointDragIndex = -1;
    dimensionState->dimensionDragging = false;
    snapState->axisLock = 0;
    guideState->parallelGuideDrag = false;
    snapState->axisTracking = false;
    inputState->interactionMarker = interactionNone;
}

} // namespace ruvo
