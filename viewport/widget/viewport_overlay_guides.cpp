// Overlay layers of construction geometry: infinite guides, guide previews,
// inference lines and the marker of the current drawing point.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_overlay_layers.h"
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

// Clipping yields no piece when the line misses the view; nothing is drawn then.
void drawClipped(QPainter& painter, const std::optional<std::pair<QPointF, QPointF>>& piece)
{
    if (piece)
        painter.drawLine(piece->first, piece->second);
}

} // namespace

// An infinite guide is stored as one finite display edge. Its two ends give a point and a
// direction, and the line through them is cut to the visible frustum each time it is painted.
void drawInfiniteGuides(Viewport& viewport, QPainter& painter)
{
    for (const DisplayObject& object : viewport.sceneRenderer.objects) {
        // The last test also protects the front() call below, which is undefined on an empty list.
        if (!object.infiniteGuide || !object.topology || object.topology->displayEdges.empty())
            continue;
        const DisplayEdge& edge = object.topology->displayEdges.front();
        // Both ends pass through the live preview, so a guide being moved or rotated is drawn
        // where it will end up.
        const Vec3 a = liveTransformed(viewport, object.id, edge.start);
        const Vec3 b = liveTransformed(viewport, object.id, edge.end);
        const auto piece = clipLineToFrustum(a, b - a, viewport.cameraState->viewProjectionMatrix, viewport.width(),
                                             viewport.height());
        if (!piece)
            continue;
        // A guide inside a group also counts as selected when its ancestor in the current edit
        // context is selected, so selecting the group highlights its guides too.
        bool selected = viewport.selection.contains(object.id);
        if (!selected) {
            const QString ancestor = contextChild(viewport.sceneObjects(), object.id, viewport.selection.editContext);
            selected = !ancestor.isEmpty() && viewport.selection.contains(ancestor);
        }
        // Selection is tested before hover, so a selected guide keeps its colour while the pointer
        // is over it.
        if (selected)
            painter.setPen(overlayPen("#36A3FF", 3.5, Qt::DashLine));
        else if (viewport.inputState->hoverPick.id == object.id)
            painter.setPen(overlayPen("#35D7E8", 3.0, Qt::DashLine));
        else
            painter.setPen(overlayPen("#C4A773", 1.3, Qt::DashLine));
        drawClipped(painter, piece);
    }
}

void drawGuidePreviews(Viewport& viewport, QPainter& painter)
{
    painter.setPen(overlayPen("#FFD789", 1.5, Qt::DashLine));
    // With a source line the preview is a parallel to it through the current point. Without one,
    // tool 26 previews the line through its first point and the current point; until both exist
    // nothing is drawn.
    if (viewport.previewState->currentPoint && viewport.guideState->guideSourceLine) {
        drawClipped(painter,
                    clipLineToFrustum(*viewport.previewState->currentPoint,
                                      viewport.guideState->guideSourceLine->direction,
                                      viewport.cameraState->viewProjectionMatrix, viewport.width(), viewport.height()));
    } else if (viewport.toolState->tool == 26 && viewport.previewState->firstPoint
               && viewport.previewState->currentPoint) {
        drawClipped(painter,
                    clipLineToFrustum(*viewport.previewState->firstPoint,
                                      *viewport.previewState->currentPoint - *viewport.previewState->firstPoint,
                                      viewport.cameraState->viewProjectionMatrix, viewport.width(), viewport.height()));
    }
}

void drawInferenceGuides(Viewport& viewport, QPainter& painter)
{
    for (const InferenceGuide& guide : viewport.snapState->inferenceGuides) {
        const auto piece = clipLineToFrustum(guide.origin, guide.direction, viewport.cameraState->viewProjectionMatrix,
                                             viewport.width(), viewport.height());
        // An inference line that misses the view is skipped together with the circle at its
        // origin.
        if (!piece)
            continue;
        // Kinds 1, 2 and 3 have their own colours; any other value falls to the last one.
        const char* colour = guide.kind == 3 ? "#78B9FF" : guide.kind == 2 ? "#69E6AA" : guide.kind == 1 ? "#FF7777"
                                                                                                          : "#E8A3FF";
        painter.setPen(overlayPen(colour, 1.5, Qt::DashLine));
        // The painter is shared between layers, so a brush left by an earlier one would fill the
        // circle.
        painter.setBrush(Qt::NoBrush);
        drawClipped(painter, piece);
        painter.drawEllipse(viewport.projectToScreen(guide.origin), 4.0, 4.0);
    }
}

// Draws crosshair, snap marker, label and reference line around the current point, all sized in
// pixels so that they stay the same at any zoom. The caller must make sure that currentPoint is
// set.
void drawCurrentPoint(Viewport& viewport, QPainter& painter)
{
    const QPointF p = viewport.projectToScreen(*viewport.previewState->currentPoint);
    if (viewport.overlayState->crosshairSize > 0) {
        // The setting is the full length: a size of 20 reaches 10 pixels to each side, and 0 turns
        // the crosshair off.
        const double h = viewport.overlayState->crosshairSize / 2.0;
        // The wide dark stroke comes first and the thin light one on top, so the cross stands out
        // on light and dark surfaces alike. Reversed, the dark stroke would cover the light one.
        for (const auto& pen : {overlayPen("#182C26", 3.0), overlayPen("#E5ECEF", 1.0)}) {
            painter.setPen(pen);
            painter.drawLine(QPointF(p.x() - h, p.y()), QPointF(p.x() + h, p.y()));
            painter.drawLine(QPointF(p.x(), p.y() - h), QPointF(p.x(), p.y() + h));
        }
    }
    const double m = viewport.snapState->snapSettings.markerSize;
    const QPen marker = overlayPen(viewport.snapState->snapped ? "#69E6AA" : "#FFD789", 2.0);
    painter.setPen(marker);
    painter.setBrush(Qt::NoBrush);
    if (viewport.snapState->snapped) {
        // A snapped point gets a dark ring around its square. With a marker size of 10 the ring's
        // radius is 8, just outside the square's corners at about 7.1. The marker pen is set again
        // afterwards because the square and the label use it.
        painter.setPen(overlayPen("#182C26", 4.0));
        painter.drawEllipse(p, m / 2 + 3, m / 2 + 3);
        painter.setPen(marker);
    }
    // Shifted by half its size so that the square is centred on the point.
    painter.drawRect(QRectF(p - QPointF(m / 2, m / 2), QSizeF(m, m)));
    painter.drawText(
        p + QPointF(12, -12),
        viewport.snapState->snapLabel
            + tabCycleSuffix(viewport.snapState->snapCandidateIndex, viewport.snapState->snapCandidateCount));
    // When the snap was derived from another point, a dashed line and a small circle show which
    // one. It needs an actual snap, so a leftover reference point alone draws nothing.
    if (viewport.snapState->snapped && viewport.snapState->snapReferencePoint) {
        const QPointF reference = viewport.projectToScreen(*viewport.snapState->snapReferencePoint);
        painter.setPen(overlayPen("#FFD789", 1.5, Qt::DashLine));
        painter.drawLine(reference, p);
        painter.drawEllipse(reference, 4.0, 4.0);
    }
}

} // namespace ruvo
