// Model dimensions drawn over the view from their anchors on the current
// geometry, and the Dimension tool's live preview.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_overlay_layers.h"
#include "viewport/widget/viewport_dimension_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_snap_state.h"

#include "model/document/dimension_anchors.h"
#include "model/document/document.h"
#include "viewport/widget/overlay_pens.h"
#include "viewport/widget/tool_dimension.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace ruvo {

// Draws one dimension from anchors resolved afresh on the current geometry, so it follows edits.
// If an anchor fails to resolve, only the label is drawn, at its placement plus the text offset.
void Viewport::drawDimension(QPainter& painter, const ModelDimension& d)
{
    const std::vector<Entity>& objects = sceneObjects();
    std::vector<Vec3> points;
    // Unresolved anchors are left out of points, which shifts the later indices. The drawing below
    // relies on fixed positions, so it runs only when this is still true.
    bool allResolved = true;
    for (const DimensionAnchor& anchor : d.anchors) {
        if (const auto point = resolveDimensionAnchor(objects, anchor))
            points.push_back(*point);
        else
            allResolved = false;
    }
    painter.setPen(QPen(QBrush(d.color), d.id == dimensionState->selectedDimensionId ? 2.0 : 1.0));
    const QPointF q = projectToScreen(d.placement);
    auto line = [&](const Vec3& a, const Vec3& b) { painter.drawLine(projectToScreen(a), projectToScreen(b)); };

    if (points.size() >= 2 && allResolved) {
        if (d.kind == DimensionKind::Angular && points.size() == 3) {
            // The first anchor is the corner and the other two give the arms. The arc's radius is
            // the distance from corner to placement, so moving the placement resizes the arc.
            const Vec3& v = points[0];
            Vec3 a = points[1] - v;
            Vec3 b = points[2] - v;
            const double radius = length(d.placement - v);
            if (length(a) > 1e-7 && length(b) > 1e-7) {
                a = a / length(a);
                b = b / length(b);
                // Rounding can push the dot product of unit vectors just past 1, and acos would
                // then return NaN.
                const double cosine = std::clamp(dot(a, b), -1.0, 1.0);
                const double theta = std::acos(cosine);
                // Removes from b its part along a, leaving the direction in the arms' plane at
                // right angles to a. For a = (1, 0, 0) and b = (0.5, 0.866, 0) the cosine is 0.5
                // and u becomes (0, 1, 0). Parallel or opposite arms leave nothing, so the arc is
                // skipped but both arms are still drawn.
                Vec3 u = b - a * cosine;
                if (length(u) > 1e-7) {
                    u = u / length(u);
                    QPolygonF arc;
                    // 49 points make 48 segments, from a at t = 0 to b at t = theta.
                    for (int i = 0; i <= 48; ++i) {
                        const double t = i * theta / 48.0;
                        arc << projectToScreen(v + radius * (std::cos(t) * a + std::sin(t) * u));
                    }
                    painter.drawPolyline(arc);
                }
                line(v, points[1]);
                line(v, points[2]);
            }
        } else if ((d.kind == DimensionKind::Radius || d.kind == DimensionKind::Diameter) && points.size() == 2) {
            const Vec3& c = points[0];
            const Vec3& e = points[1];
            // A diameter starts at the point opposite the rim point: with centre (0, 0, 0) and e =
            // (5, 0, 0) the line runs from (-5, 0, 0).
            const Vec3 start = d.kind == DimensionKind::Radius ? c : c - (e - c);
            line(start, e);
            painter.drawLine(projectToScreen(e), q);
        } else if (const auto g = linearDimensionGeometry(objects, d)) {
            line(g->first, g->lineStart);
            line(g->second, g->lineEnd);
            line(g->lineStart, g->lineEnd);
            const QPointF d1 = projectToScreen(g->lineStart);
            const QPointF d2 = projectToScreen(g->lineEnd);
            // A second point along the offset is projected only to learn its direction on screen;
            // the tick is then scaled to 4 pixels each way, whatever the zoom. A projected step of
            // (6, 8) has length 10 and becomes (2.4, 3.2). If the offset points straight at the
            // viewer the length is zero and no ticks are drawn.
            QPointF tick = projectToScreen(g->lineStart + 10.0 * g->offsetDirection) - d1;
            const double tickLength = std::hypot(tick.x(), tick.y());
            if (tickLength > 0.0) {
                tick *= 4.0 / tickLength;
                painter.drawLine(d1 - tick, d1 + tick);
                painter.drawLine(d2 - tick, d2 + tick);
            }
        }
    }

    QFont font = painter.font();
    // Qt needs a pixel size above zero, so a text height below 1 is raised to 1.
    font.setPixelSize(std::max(1, static_cast<int>(d.textHeight)));
    painter.setFont(font);
    painter.drawText(projectToScreen(d.placement + d.textOffset) + QPointF(5, -5), dimensionLabel(objects, d));
}

void drawModelDimensions(Viewport& viewport, QPainter& painter)
{
    for (const ModelDimension& dimension : viewport.document->data().dimensions) {
        // During a drag the edited copy is drawn in place of the stored dimension with the same
        // id, so it does not appear twice.
        if (viewport.dimensionState->dimensionDragging && dimension.id == viewport.dimensionState->draggedDimension.id)
            viewport.drawDimension(painter, viewport.dimensionState->draggedDimension);
        else
            viewport.drawDimension(painter, dimension);
    }
}

void drawDimensionPreview(Viewport& viewport, QPainter& painter)
{
    const std::size_t count = viewport.dimensionState->dimensionAnchors.size();
    // Two anchors are enough for a full preview, and kind 3 also previews with three. Other counts
    // above zero get plain dashed lines from each resolved anchor to the cursor. Both branches
    // need currentPoint to be set, which drawOverlays checks.
    if (count == 2 || (count == 3 && viewport.dimensionState->dimensionKind == 3)) {
        viewport.drawDimension(painter, toolDimension(viewport, *viewport.previewState->currentPoint));
        return;
    }
    if (count == 0)
        return;
    painter.setPen(overlayPen("#AEDDCB", 1.0, Qt::DashLine));
    for (const DimensionAnchor& anchor : viewport.dimensionState->dimensionAnchors)
        if (const auto point = resolveDimensionAnchor(viewport.document->data().objects, anchor))
            painter.drawLine(viewport.projectToScreen(*point),
                             viewport.projectToScreen(*viewport.previewState->currentPoint));
}

} // namespace ruvo
