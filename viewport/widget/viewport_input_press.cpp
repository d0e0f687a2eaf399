// The tool press step: what a left press means for the active tool and its
// stage. Tools whose operations are not in this build refuse with the tool
// message instead of doing nothing.
#include "viewport/widget/viewport.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/face_frame.h"
#include "geometry/exact/subshape_lookup.h"
#include "model/document/dimension_anchors.h"
#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/widget/circle_dimension.h"
#include "viewport/widget/fillet_press.h"
#include "viewport/widget/gizmo_hits.h"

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

void Viewport::toolPressStep(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    const QPointF at(position);
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool alt = event->modifiers() & Qt::AltModifier;

    if (directSurfaceToolActive()) {
        pullProfileStep(at);
        return;
    }
    if (tool == 25 && (eyedropperArmed || alt)) {
        pickPaintSample(at);
        return;
    }
    if (tool == 0 && beginDimensionDrag(at))
        return;
    if (tool == 0 && shift) {
        clickTimer.invalidate();
        boxSelecting = true;
        selectionPress = true;
        boxSelectionCorner = at;
        return;
    }
    // Render lights are not part of this build, so no press lands on one.

    if (tool == 0 && clickTimer.isValid() && clickTimer.elapsed() <= QApplication::doubleClickInterval()
        && (position - clickPosition).manhattanLength() <= QApplication::startDragDistance()
        && clickContext == selection.editContext) {
        const ViewportPick target = selectionTarget(pickCycled(position));
        clickTimer.invalidate();
        const auto expanded =
            selection.connectedItems(sceneObjects(), SelectionItem{target.id, target.kind, target.index}, true);
        if (!expanded.empty()) {
            selection.items = expanded;
            swallowRelease = true;
            selectionChanged();
            return;
        }
    }
    clickTimer.invalidate();

    switch (tool) {
    case 23:
        finishDivide();
        return;
    case 24:
        lassoActive = true;
        lassoPolygon = {at};
        interactionMarker = interactionDrag;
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
    if (pastePlacement) {
        updatePreview(at, std::nullopt);
        commitPreview();
        return;
    }
    if (tool == 21 || tool == 22) {
        trimExtendPress(at);
        return;
    }
    if (tool == 20) {
        curvePress(at);
        return;
    }
    if (tool == 35) {
        restoreFilletsPress(at);
        return;
    }

    if ((tool == 0 || tool == 9 || tool == 10 || tool == 11) && !firstPoint) {
        updateGizmo();
        std::optional<GizmoHandle> hit = nearestGizmoHandle(gizmo, at);
        if (hit && tool == 0
            && (hit->kind == GizmoHandleKind::planeSquare || hit->kind == GizmoHandleKind::axisRing)) {
            // Clicking another object through the gizmo selects it instead.
            const ViewportPick under = selectionTarget(pick(at, true, true));
            if (!under.id.isEmpty() && !selection.contains(under.id))
                hit.reset();
        }
        if (hit) {
            if (hit->kind == GizmoHandleKind::pivot) {
                setTool(16);
                return;
            }
            startGumballDrag(*hit, at, alt);
            return;
        }
    }

    switch (tool) {
    case 0:
        boxSelecting = true;
        selectionPress = true;
        boxSelectionCorner = at;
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
        if (const auto point = inferPoint(at, true)) {
            customPivot = *point;
            setTool(0);
            selectionChanged();
        }
        return;
    case 8:
        if (shift || !firstPoint) {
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
        if (guideOffsetPress(at, alt))
            return;
        const auto point = inferPoint(at, true);
        if (!point)
            return;
        if (!firstPoint) {
            firstPoint = point;
            currentPoint = point;
            interactionMarker = interactionPointPicked;
            update();
            return;
        }
        const Vec3 d = *point - *firstPoint;
        liveValue = length(d);
        if (liveValue <= 1e-7)
            return;
        if (tapeCreatesGuides) {
            const TopoDS_Shape edge = BRepBuilderAPI_MakeEdge(gp_Pnt(firstPoint->x, firstPoint->y, firstPoint->z),
                                                              gp_Pnt(point->x, point->y, point->z))
                                          .Edge();
            Entity guide = makeBrepEntity(edge, QStringLiteral("Measurement guide"), selection.editContext,
                                          document->data().objects);
            guide.guide = true;
            document->add(std::move(guide));
        }
        resetToolState();
        clearInputToolState();
        currentPoint.reset();
        if (messageCallback)
            messageCallback(QStringLiteral("%1 mm · ΔX %2 · ΔY %3 · ΔZ %4")
                                .arg(QString::number(liveValue, 'f', 3), QString::number(d.x, 'f', 3),
                                     QString::number(d.y, 'f', 3), QString::number(d.z, 'f', 3)));
        if (modelEditedCallback)
            modelEditedCallback();
        syncDocument();
        return;
    }
    case 13: {
        const std::size_t needed = dimensionKind == 3 ? 3 : 2;
        if (dimensionAnchors.size() < needed) {
            const auto point = inferPoint(at, true);
            if (!point)
                return;
            const auto& objects = document->data().objects;
            if ((dimensionKind == 4 || dimensionKind == 5) && dimensionAnchors.empty()) {
                // Radius and diameter measure from the circle's centre to its arc.
                const ViewportPick hit = pick(at, true, true);
                const Entity* entity = hit.kind == 2 ? findEntity(objects, hit.id) : nullptr;
                if (!entity)
                    throw std::runtime_error("Pick a circular edge for radius / diameter");
                const auto [centre, arc] =
                    circleDimensionPoints(entityWorldShape(worldPlacedEntity(objects, *entity)), hit.index);
                dimensionAnchors.push_back(makeDimensionAnchor(objects, hit.id, centre));
                dimensionAnchors.push_back(makeDimensionAnchor(objects, hit.id, arc));
            } else {
                const QString id = currentSnapObjectId.isEmpty() ? pick(at, true, true).id : currentSnapObjectId;
                dimensionAnchors.push_back(makeDimensionAnchor(objects, id, *point));
            }
            firstPoint = point;
            currentPoint = point;
            if (!drawingFaceFrame) {
                drawingFaceFrame = workPlaneFrame();
                const ViewportPick face = pick(at, false, true);
                if (const Entity* entity = face.kind == 1 && face.index >= 1 ? findEntity(objects, face.id) : nullptr)
                    drawingFaceFrame = surfacePointFrame(TopoDS::Face(subShape(
                        entityWorldShape(worldPlacedEntity(objects, *entity)), TopAbs_FACE, face.index)), *point);
            }
            drawingFaceFrame->origin = *point;
            update();
            return;
        }
        const auto point = inferPoint(at, false);
        if (!point)
            return;
        ModelDimension dimension;
        dimension.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        dimension.kind = static_cast<DimensionKind>(dimensionKind);
        dimension.anchors = dimensionAnchors;
        dimension.placement = *point;
        const FaceFrame frame = drawingFaceFrame ? *drawingFaceFrame : workPlaneFrame();
        dimension.axisU = frame.xAxis;
        dimension.axisV = frame.yAxis;
        dimension.textHeight = dimensionTextHeight;
        dimension.precision = dimensionPrecision;
        dimension.unit = dimensionUnit;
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

bool Viewport::inputStateStale() const
{
    // Points picked so far always come with a first point; a reset drops it.
    const bool picked = !dimensionAnchors.empty() || !lineChainPoints.empty() || !curveControlPoints.empty();
    return tool != inputStateTool || (picked && !firstPoint);
}

void Viewport::clearInputToolState()
{
    inputStateTool = tool;
    currentPoint.reset();
    secondPoint.reset();
    referencePick = ViewportPick{};
    drawingFaceFrame.reset();
    lineChainPoints.clear();
    curveControlPoints.clear();
    dimensionAnchors.clear();
    operandIds.clear();
    liveValue = 0.0;
    geometryPreview = false;
    snapped = false;
    snapLabel.clear();
    clearInference();
    snapReferencePoint.reset();
    inferenceGuides.clear();
    snapCandidateCount = 0;
    snapCandidateIndex = 0;
    guideSourceLine.reset();
    guideOffset.reset();
    divisionPoints.clear();
    divideChainActive = false;
    boxSelecting = false;
    selectionPress = false;
    lassoActive = false;
    lassoPolygon.clear();
    dragToDrawArmed = false;
    secondGizmoHandle.reset();
    controlPointDragIndex = -1;
    dimensionDragging = false;
    axisLock = 0;
    parallelGuideDrag = false;
    axisTracking = false;
    interactionMarker = interactionNone;
}

} // namespace ruvo
