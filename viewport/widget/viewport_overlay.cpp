// The overlay pass: heads-up texts and the layers painted over each GL frame.
#include "viewport/widget/viewport.h"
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

Vec3 Viewport::liveTransformed(const QString& id, const Vec3& point) const
{
    if (!transformState->transformPreview.active || !transformState->transformPreview.ids.contains(id))
        return point;
    gp_XYZ p(point.x, point.y, point.z);
    transformState->transformPreview.transform.Transforms(p);
    return {p.X(), p.Y(), p.Z()};
}

QString Viewport::describeSelection() const
{
    if (const auto light = renderLight(selectionState->selectedLightId))
        return QStringLiteral("Selected: Light / 燈光 · ") + light->name;
    ScopedTimer timer("selection_description");
    return selectionDescription(selection.items, documentEntityLookup(), selectionShapeLookup());
}

void Viewport::drawOverlays(QPainter& painter)
{
    ScopedTimer timer("overlay_cpu");
    if (walkState->walkMode) {
        drawWalkReadout(painter);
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
    drawHoveredEdge(painter);
    drawInfiniteGuides(painter);
    if (toolState->tool == 12 || toolState->tool == 26)
        drawGuidePreviews(painter);
    drawHeadsUpTexts(painter);
    drawLoosePoints(painter, selectedVertices);
    drawHoveredVertex(painter, selectedVertices);
    drawPickLabel(painter);
    if (inputState->lassoActive)
        drawRegionSelection(painter, true);
    if (toolState->tool == 23 && !divideState->divisionPoints.empty())
        drawDivision(painter);
    if (inputState->boxSelecting)
        drawRegionSelection(painter, false);
    drawRubberBand(painter);
    drawSurfaceStrokes(painter);
    if (toolState->tool == 20)
        drawCurvePolygon(painter);
    drawSelectedCurvePoints(painter);
    if (snapState->snapped)
        drawInferenceGuides(painter);
    if (previewState->currentPoint)
        drawCurrentPoint(painter);
    if (!drawSpherePreview(painter))
        drawValueReadout(painter);
    drawPromptLine(painter);
    drawModelDimensions(painter);
    if (previewState->currentPoint)
        drawDimensionPreview(painter);
    drawSelectionBox(painter);
    drawGizmoHandles(painter);
    if (overlayState->performanceOverlay)
        drawPerformanceOverlay(painter);
}

void Viewport::drawWalkReadout(QPainter& painter)
{
    painter.setPen(QColor(QStringLiteral("#E5ECEF")));
    const float eyeZ = cameraState->cameraTarget[2]
        + cameraState->cameraDistance * std::sin(cameraState->cameraPitch * static_cast<float>(kRadiansPerDegree));
    painter.drawText(QPointF(18, 26), walkReadoutText(walkState->walkCollision, eyeZ, walkState->walkFieldOfView));
}

void Viewport::drawHeadsUpTexts(QPainter& painter)
{
    std::optional<QString> editing;
    if (!selection.editContext.isEmpty())
        if (const Entity* group = findEntity(document->data().objects, selection.editContext))
            editing = group->name;
    painter.setPen(QColor(displayState->darkTheme ? QStringLiteral("#CAD2DE") : QStringLiteral("#364252")));
    painter.drawText(QPointF(18, 26), statusLineText(cameraState->perspective, describeSelection(), editing));

    painter.setPen(QColor(displayState->darkTheme ? QStringLiteral("#89929E") : QStringLiteral("#586577")));
    painter.drawText(QPointF(18, height() - 18),
                     QStringLiteral("MMB orbit · Shift + MMB pan · Wheel zoom · Esc cancel / exit group"));
}

void Viewport::drawValueReadout(QPainter& painter)
{
    if (toolState->tool == 30 || toolState->tool == 34 || (toolState->tool == 29 && previewState->firstPoint))
        return;
    if (!(previewState->firstPoint || transformState->activeGizmoHandle) || !std::isfinite(previewState->dragDistance))
        return;
    QString unit = QStringLiteral("mm");
    if (toolState->tool == 10
        || (transformState->activeGizmoHandle && transformState->activeGizmoHandle->kind == GizmoHandleKind::axisRing))
        unit = QStringLiteral("°");
    else if (toolState->tool == 11)
        unit = QStringLiteral("×");
    painter.setPen(QColor(QStringLiteral("#F8DC9A")));
    painter.drawText(QPointF(18, 50), valueReadoutText(previewState->dragDistance, unit));
}

void Viewport::drawPromptLine(QPainter& painter)
{
    if (!toolState->toolMessage.isEmpty()) {
        painter.setPen(QColor(QStringLiteral("#FF998E")));
        painter.drawText(QPointF(18, 72), clippedToolMessage(toolState->toolMessage));
        return;
    }
    ToolPromptState state;
    state.tool = toolState->tool;
    state.selectionCount = static_cast<int>(selection.items.size());
    for (const SelectionItem& item : selection.items)
        state.selectedEdgeCount += item.kind == 2 ? 1 : 0;
    state.hasFirstPoint = previewState->firstPoint.has_value();
    state.previewing = previewState->geometryPreview;
    state.liveValue = previewState->dragDistance;
    state.hasBoundary
        = !snapState->referencePick.id.isEmpty() && findEntity(sceneObjects(), snapState->referencePick.id);
    const QString prompt = toolPromptText(state);
    if (prompt.isEmpty())
        return;
    painter.setPen(QColor(QStringLiteral("#F8DC9A")));
    painter.drawText(QPointF(18, 72), prompt);
}

} // namespace ruvo
