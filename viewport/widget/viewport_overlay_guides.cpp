// Overlay layers of construction geometry: infinite guides, guide previews,
// inference lines and the marker of the current drawing point.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_guide_state.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_overlay_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_snap_state.h"
#include "viewport/widget/viewport_tool_state.h"

#include "model/records/scene_hierarchy.h"
#include "viewport/widget/overlay_pens.h"
#include "viewport/widget/overlay_texts.h"
#include "viewport/widget/screen_projection.h"

#include <QPainter>

namespace ruvo {

namespace {

void drawClipped(QPainter& painter, const std::optional<std::pair<QPointF, QPointF>>& piece)
{
    if (piece)
        painter.drawLine(piece->first, piece->second);
}

} // namespace

void Viewport::drawInfiniteGuides(QPainter& painter)
{
    for (const DisplayObject& object : sceneRenderer.objects) {
        if (!object.infiniteGuide || !object.topology || object.topology->displayEdges.empty())
            continue;
        const DisplayEdge& edge = object.topology->displayEdges.front();
        const Vec3 a = liveTransformed(object.id, edge.start);
        const Vec3 b = liveTransformed(object.id, edge.end);
        const auto piece = clipLineToFrustum(a, b - a, cameraState->viewProjectionMatrix, width(), height());
        if (!piece)
            continue;
        bool selected = selection.contains(object.id);
        if (!selected) {
            const QString ancestor = contextChild(sceneObjects(), object.id, selection.editContext);
            selected = !ancestor.isEmpty() && selection.contains(ancestor);
        }
        if (selected)
            painter.setPen(overlayPen("#36A3FF", 3.5, Qt::DashLine));
        else if (inputState->hoverPick.id == object.id)
            painter.setPen(overlayPen("#35D7E8", 3.0, Qt::DashLine));
        else
            painter.setPen(overlayPen("#C4A773", 1.3, Qt::DashLine));
        drawClipped(painter, piece);
    }
}

void Viewport::drawGuidePreviews(QPainter& painter)
{
    painter.setPen(overlayPen("#FFD789", 1.5, Qt::DashLine));
    if (previewState->currentPoint && guideState->guideSourceLine) {
        drawClipped(painter,
                    clipLineToFrustum(*previewState->currentPoint, guideState->guideSourceLine->direction,
                                      cameraState->viewProjectionMatrix, width(), height()));
    } else if (toolState->tool == 26 && previewState->firstPoint && previewState->currentPoint) {
        drawClipped(painter,
                    clipLineToFrustum(*previewState->firstPoint,
                                      *previewState->currentPoint - *previewState->firstPoint,
                                      cameraState->viewProjectionMatrix, width(), height()));
    }
}

void Viewport::drawInferenceGuides(QPainter& painter)
{
    for (const InferenceGuide& guide : snapState->inferenceGuides) {
        const auto piece
            = clipLineToFrustum(guide.origin, guide.direction, cameraState->viewProjectionMatrix, width(), height());
        if (!piece)
            continue;
        const char* colour = guide.kind == 3 ? "#78B9FF" : guide.kind == 2 ? "#69E6AA" : guide.kind == 1 ? "#FF7777"
                                                                                                          : "#E8A3FF";
        painter.setPen(overlayPen(colour, 1.5, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        drawClipped(painter, piece);
        painter.drawEllipse(projectToScreen(guide.origin), 4.0, 4.0);
    }
}

void Viewport::drawCurrentPoint(QPainter& painter)
{
    const QPointF p = projectToScreen(*previewState->currentPoint);
    if (overlayState->crosshairSize > 0) {
        const double h = overlayState->crosshairSize / 2.0;
        for (const auto& pen : {overlayPen("#182C26", 3.0), overlayPen("#E5ECEF", 1.0)}) {
            painter.setPen(pen);
            painter.drawLine(QPointF(p.x() - h, p.y()), QPointF(p.x() + h, p.y()));
            painter.drawLine(QPointF(p.x(), p.y() - h), QPointF(p.x(), p.y() + h));
        }
    }
    const double m = snapState->snapMarkerSize;
    const QPen marker = overlayPen(snapState->snapped ? "#69E6AA" : "#FFD789", 2.0);
    painter.setPen(marker);
    painter.setBrush(Qt::NoBrush);
    if (snapState->snapped) {
        painter.setPen(overlayPen("#182C26", 4.0));
        painter.drawEllipse(p, m / 2 + 3, m / 2 + 3);
        painter.setPen(marker);
    }
    painter.drawRect(QRectF(p - QPointF(m / 2, m / 2), QSizeF(m, m)));
    painter.drawText(p + QPointF(12, -12),
                     snapState->snapLabel
                         + tabCycleSuffix(snapState->snapCandidateIndex, snapState->snapCandidateCount));
    if (snapState->snapped && snapState->snapReferencePoint) {
        const QPointF reference = projectToScreen(*snapState->snapReferencePoint);
        painter.setPen(overlayPen("#FFD789", 1.5, Qt::DashLine));
        painter.drawLine(reference, p);
        painter.drawEllipse(reference, 4.0, 4.0);
    }
}

} // namespace ruvo
