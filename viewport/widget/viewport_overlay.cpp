// The overlay pass: heads-up texts and the layers painted over each GL frame.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_overlay_layers.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_display_state.h"
#include "viewport/widget/viewport_divide_state.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_overlay_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_section_state.h"
#include "viewport/widget/viewport_selection_state.h"
#include "viewport/widget/viewport_snap_state.h"
#include "viewport/widget/viewport_tool_state.h"
#include "viewport/widget/viewport_transform_state.h"
#include "viewport/widget/viewport_walk_state.h"

#include "viewport/snapping/selection_description.h"

#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"
#include "model/records/scoped_timer.h"
#include "viewport/widget/overlay_texts.h"

#include <QPainter>

#include <cmath>

namespace ruvo {

// Moves a point along with its object while a transform preview is running, so overlays follow the
// preview before the document changes. Points of objects outside the preview, or with no preview
// active, come back unchanged. The transform works in place, hence the local copy p.
Vec3 liveTransformed(const Viewport& viewport, const QString& id, const Vec3& point)
{
    if (!viewport.transformState->transformPreview.active
        || !viewport.transformState->transformPreview.ids.contains(id))
        return point;
    gp_XYZ p(point.x, point.y, point.z);
    viewport.transformState->transformPreview.transform.Transforms(p);
    return {p.X(), p.Y(), p.Z()};
}

QString Viewport::describeSelection() const
{
    // A selected light takes precedence over selected items. If its id no longer resolves to a
    // light, the description falls through to the ordinary selection.
    if (const auto light = renderLight(selectionState->selectedLightId))
        return QStringLiteral("Selected: Light / 燈光 · ") + light->name;
    ScopedTimer timer("selection_description");
    return selectionDescription(selection.items, documentEntityLookup(), selectionShapeLookup());
}

// Paints the layers in a fixed order, and later ones cover earlier ones, so moving a call changes
// what stays readable. The checks around calls are partly preconditions: some layers read optional
// state without testing it themselves.
void Viewport::drawOverlays(QPainter& painter)
{
    ScopedTimer timer("overlay_cpu");
    // Walk mode shows only its readout and, if switched on, the performance panel; the editing
    // layers are skipped entirely.
    if (walkState->walkMode) {
        drawWalkReadout(*this, painter);
        if (overlayState->performanceOverlay)
            drawPerformanceOverlay(painter);
        return;
    }

    // Selected vertices per object, so the point layers skip them at once.
    QHash<QString, QSet<int>> selectedVertices;
    for (const SelectionItem& item : selection.items)
        if (item.kind == 3)
            selectedVertices[item.objectId].insert(item.index);

    if (directSurfaceToolActive())
        drawDirectSurfaceHandles(painter);
    drawLightGizmos(painter);
    if (sectionState->section.enabled) {
        painter.setPen(QColor(QStringLiteral("#FFC36C")));
        painter.drawText(QPointF(18, 72), sectionLabelText(sectionState->section.axis, sectionState->section.offset));
    }
    drawHoveredEdge(*this, painter);
    drawInfiniteGuides(*this, painter);
    if (toolState->tool == 12 || toolState->tool == 26)
        drawGuidePreviews(*this, painter);
    drawHeadsUpTexts(*this, painter);
    drawLoosePoints(*this, painter, selectedVertices);
    drawHoveredVertex(*this, painter, selectedVertices);
    drawPickLabel(*this, painter);
    // Lasso and box share one function; the last argument is true for the lasso and false for the
    // box.
    if (inputState->lassoActive)
        drawRegionSelection(*this, painter, true);
    if (toolState->tool == 23 && !divideState->divisionPoints.empty())
        drawDivision(*this, painter);
    if (inputState->boxSelecting)
        drawRegionSelection(*this, painter, false);
    drawRubberBand(*this, painter);
    drawSurfaceStrokes(*this, painter);
    if (toolState->tool == 20)
        drawCurvePolygon(*this, painter);
    drawSelectedCurvePoints(*this, painter);
    if (snapState->snapped)
        drawInferenceGuides(*this, painter);
    // drawCurrentPoint dereferences currentPoint, so this check is its guard. The same holds for
    // drawDimensionPreview further down.
    if (previewState->currentPoint)
        drawCurrentPoint(*this, painter);
    // The sphere preview reports whether it drew anything; the general value readout appears only
    // when it did not.
    if (!drawSpherePreview(*this, painter))
        drawValueReadout(*this, painter);
    drawPromptLine(*this, painter);
    drawModelDimensions(*this, painter);
    if (previewState->currentPoint)
        drawDimensionPreview(*this, painter);
    drawSelectionBox(*this, painter);
    drawGizmoHandles(*this, painter);
    // Painted last so that no other layer covers it.
    if (overlayState->performanceOverlay)
        drawPerformanceOverlay(painter);
}

void drawWalkReadout(Viewport& viewport, QPainter& painter)
{
    painter.setPen(QColor(QStringLiteral("#E5ECEF")));
    // Eye height is the target's height plus the vertical part of the camera distance. With the
    // target at 0, a distance of 1000 and a pitch of 30 degrees, the eye is at 500.
    const float eyeZ = viewport.cameraState->cameraTarget[2]
        + viewport.cameraState->cameraDistance
            * std::sin(viewport.cameraState->cameraPitch * static_cast<float>(kRadiansPerDegree));
    painter.drawText(QPointF(18, 26),
                     walkReadoutText(viewport.walkState->walkCollision, eyeZ, viewport.walkState->walkFieldOfView));
}

void drawHeadsUpTexts(Viewport& viewport, QPainter& painter)
{
    // Stays empty outside a group and also when the edit context's id is not found, so the status
    // line then names no group.
    std::optional<QString> editing;
    if (!viewport.selection.editContext.isEmpty())
        if (const Entity* group = findEntity(viewport.document->data().objects, viewport.selection.editContext))
            editing = group->name;
    painter.setPen(QColor(viewport.displayState->darkTheme ? QStringLiteral("#CAD2DE") : QStringLiteral("#364252")));
    painter.drawText(QPointF(18, 26),
                     statusLineText(viewport.cameraState->perspective, viewport.describeSelection(), editing));

    painter.setPen(QColor(viewport.displayState->darkTheme ? QStringLiteral("#89929E") : QStringLiteral("#586577")));
    // Measured from the bottom edge, so the hint follows the widget's height while the status line
    // stays at the top.
    painter.drawText(QPointF(18, viewport.height() - 18),
                     QStringLiteral("MMB orbit · Shift + MMB pan · Wheel zoom · Esc cancel / exit group"));
}

void drawValueReadout(Viewport& viewport, QPainter& painter)
{
    // Tools 30 and 34 never show this readout, and tool 29 drops it once its first point is set.
    if (viewport.toolState->tool == 30 || viewport.toolState->tool == 34
        || (viewport.toolState->tool == 29 && viewport.previewState->firstPoint))
        return;
    // A value is shown only during a drag, that is with a first point or an active gizmo handle,
    // and only when it is finite, so NaN or infinity is never printed.
    if (!(viewport.previewState->firstPoint || viewport.transformState->activeGizmoHandle)
        || !std::isfinite(viewport.previewState->dragDistance))
        return;
    // Millimetres unless the action is an angle or a factor. The ring handle is tested before tool
    // 11, so dragging a ring with tool 11 active still reads in degrees.
    QString unit = QStringLiteral("mm");
    if (viewport.toolState->tool == 10
        || (viewport.transformState->activeGizmoHandle
            && viewport.transformState->activeGizmoHandle->kind == GizmoHandleKind::axisRing))
        unit = QStringLiteral("°");
    else if (viewport.toolState->tool == 11)
        unit = QStringLiteral("×");
    painter.setPen(QColor(QStringLiteral("#F8DC9A")));
    painter.drawText(QPointF(18, 50), valueReadoutText(viewport.previewState->dragDistance, unit));
}

void drawPromptLine(Viewport& viewport, QPainter& painter)
{
    // A tool message takes the place of the prompt: both are drawn at the same spot, so the
    // function returns before building the prompt.
    if (!viewport.toolState->toolMessage.isEmpty()) {
        painter.setPen(QColor(QStringLiteral("#FF998E")));
        painter.drawText(QPointF(18, 72), clippedToolMessage(viewport.toolState->toolMessage));
        return;
    }
    ToolPromptState state;
    state.tool = viewport.toolState->tool;
    state.selectionCount = static_cast<int>(viewport.selection.items.size());
    // Kind 2 is an edge. Two edges and one vertex selected give a selectionCount of 3 and a
    // selectedEdgeCount of 2.
    for (const SelectionItem& item : viewport.selection.items)
        state.selectedEdgeCount += item.kind == 2 ? 1 : 0;
    state.hasFirstPoint = viewport.previewState->firstPoint.has_value();
    state.previewing = viewport.previewState->geometryPreview;
    state.liveValue = viewport.previewState->dragDistance;
    // The reference id may be set while its object is gone from the scene, so the boundary counts
    // only if the object can still be found.
    state.hasBoundary = !viewport.snapState->referencePick.id.isEmpty()
        && findEntity(viewport.sceneObjects(), viewport.snapState->referencePick.id);
    const QString prompt = toolPromptText(state);
    // An empty prompt means there is nothing to say for this state, and the line stays blank.
    if (prompt.isEmpty())
        return;
    painter.setPen(QColor(QStringLiteral("#F8DC9A")));
    painter.drawText(QPointF(18, 72), prompt);
}

} // namespace ruvo
