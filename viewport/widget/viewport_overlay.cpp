// The overlay pass: heads-up texts and the layers painted over each GL frame.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_display_state.h"
#include "viewport/widget/viewport_section_state.h"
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
    if (!transformPreview.active || !transformPreview.ids.contains(id))
        return point;
    gp_XYZ p(point.x, point.y, point.z);
    transformPreview.transform.Transforms(p);
    return {p.X(), p.Y(), p.Z()};
}

QString Viewport::describeSelection() const
{
    ScopedTimer timer("selection_description");
    return selectionDescription(selection.items, document->data().objects, selectionShapeLookup());
}

void Viewport::drawOverlays(QPainter& painter)
{
    ScopedTimer timer("overlay_cpu");
    // Points and anchors of a tool that is no longer active are not shown.
    if (inputStateStale())
        clearInputToolState();
    if (walkState->walkMode) {
        drawWalkReadout(painter);
        if (performanceOverlay)
            drawPerformanceOverlay(painter);
        return;
    }

    // Selected vertices per object, so the point layers skip them at once.
    QHash<QString, QSet<int>> selectedVertices;
    for (const SelectionItem& item : selection.items)
        if (item.kind == 3)
            selectedVertices[item.objectId].insert(item.index);

    // Direct-surface handles and render lights belong to tools not in this build.
    if (sectionState->section.enabled) {
        painter.setPen(QColor(QStringLiteral("#FFC36C")));
        painter.drawText(QPointF(18, 72), sectionLabelText(sectionState->section.axis, sectionState->section.offset));
    }
    drawHoveredEdge(painter);
    drawInfiniteGuides(painter);
    if (tool == 12 || tool == 26)
        drawGuidePreviews(painter);
    drawHeadsUpTexts(painter);
    drawLoosePoints(painter, selectedVertices);
    drawHoveredVertex(painter, selectedVertices);
    drawPickLabel(painter);
    if (lassoActive)
        drawRegionSelection(painter, true);
    if (tool == 23 && !divisionPoints.empty())
        drawDivision(painter);
    if (boxSelecting)
        drawRegionSelection(painter, false);
    drawRubberBand(painter);
    drawSurfaceStrokes(painter);
    if (directSurfaceToolActive())
        drawDirectSurfaceHandles(painter);
    if (tool == 20)
        drawCurvePolygon(painter);
    drawSelectedCurvePoints(painter);
    if (snapped)
        drawInferenceGuides(painter);
    if (currentPoint)
        drawCurrentPoint(painter);
    if (!drawSpherePreview(painter))
        drawValueReadout(painter);
    drawPromptLine(painter);
    drawModelDimensions(painter);
    if (currentPoint)
        drawDimensionPreview(painter);
    drawSelectionBox(painter);
    drawGizmoHandles(painter);
    if (performanceOverlay)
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
    if (tool == 30 || tool == 34 || (tool == 29 && firstPoint))
        return;
    if (!(firstPoint || activeGizmoHandle) || !std::isfinite(liveValue))
        return;
    QString unit = QStringLiteral("mm");
    if (tool == 10 || (activeGizmoHandle && activeGizmoHandle->kind == GizmoHandleKind::axisRing))
        unit = QStringLiteral("°");
    else if (tool == 11)
        unit = QStringLiteral("×");
    painter.setPen(QColor(QStringLiteral("#F8DC9A")));
    painter.drawText(QPointF(18, 50), valueReadoutText(liveValue, unit));
}

void Viewport::drawPromptLine(QPainter& painter)
{
    if (!toolMessage.isEmpty()) {
        painter.setPen(QColor(QStringLiteral("#FF998E")));
        painter.drawText(QPointF(18, 72), clippedToolMessage(toolMessage));
        return;
    }
    ToolPromptState state;
    state.tool = tool;
    state.selectionCount = static_cast<int>(selection.items.size());
    for (const SelectionItem& item : selection.items)
        state.selectedEdgeCount += item.kind == 2 ? 1 : 0;
    state.hasFirstPoint = firstPoint.has_value();
    state.previewing = geometryPreview;
    state.liveValue = liveValue;
    state.hasBoundary = !referencePick.id.isEmpty() && findEntity(sceneObjects(), referencePick.id);
    const QString prompt = toolPromptText(state);
    if (prompt.isEmpty())
        return;
    painter.setPen(QColor(QStringLiteral("#F8DC9A")));
    painter.drawText(QPointF(18, 72), prompt);
}

} // namespace ruvo
