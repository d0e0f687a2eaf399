// Overlay previews of the drawing tools: division points, the Revolve axis
// and rubber band, surface strokes, curve control polygons and the sphere.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_overlay_layers.h"
#include "viewport/widget/viewport_divide_state.h"
#include "viewport/widget/viewport_draw_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_snap_state.h"
#include "viewport/widget/viewport_tool_state.h"

#include "model/records/scene_hierarchy.h"
#include "viewport/widget/overlay_pens.h"

#include <QPainter>
#include <QPolygonF>
#include <QVariant>
#include <QVector3D>

#include <cmath>

namespace ruvo {

namespace {

// Reads a point out of a QVariant, through Qt's registered conversions if it holds another type. A
// value that cannot be converted becomes the origin, so the caller still gets a point.
Vec3 toVec(const QVariant& value)
{
    QVector3D point;
    if (value.metaType() == QMetaType::fromType<QVector3D>())
        point = value.value<QVector3D>();
    else if (!QMetaType::convert(value.metaType(), value.constData(), QMetaType::fromType<QVector3D>(), &point))
        point = QVector3D();
    return {point.x(), point.y(), point.z()};
}

} // namespace

// Puts a dot on each division point and writes the segment count and length at a fixed place in
// the view. The brush is cleared before the text so that it does not carry over.
void drawDivision(Viewport& viewport, QPainter& painter)
{
    painter.setPen(overlayPen("#36A3FF", 2.0));
    painter.setBrush(QColor(QStringLiteral("#36A3FF")));
    for (const Vec3& point : viewport.divideState->divisionPoints)
        painter.drawEllipse(viewport.projectToScreen(point), 4.0, 4.0);
    painter.setBrush(Qt::NoBrush);
    // The length is written with six decimals, so 12.5 shows as 12.500000.
    painter.drawText(QPointF(18, 50),
                     QStringLiteral("Divide · Segments %1 · %2 mm / segment")
                         .arg(viewport.divideState->divideSegments)
                         .arg(viewport.divideState->divideSegmentLength, 0, 'f', 6));
}

// Tool 34 gets no band. Tool 30 with both points set gets an arrow from the first to the second,
// and the other cases get a dashed line from the first point to the current one.
void drawRubberBand(Viewport& viewport, QPainter& painter)
{
    if (viewport.toolState->tool == 34)
        return;
    // Until the second point is set, tool 30 falls through to the dashed line below.
    if (viewport.toolState->tool == 30 && viewport.previewState->firstPoint && viewport.previewState->secondPoint) {
        const QPointF a = viewport.projectToScreen(*viewport.previewState->firstPoint);
        const QPointF b = viewport.projectToScreen(*viewport.previewState->secondPoint);
        painter.setPen(overlayPen("#FFD789", 3.0, Qt::SolidLine, true));
        painter.drawLine(a, b);
        const QPointF delta = b - a;
        const double len = std::hypot(delta.x(), delta.y());
        // A shorter arrow would be mostly head. The limit also keeps the division by len away from
        // zero when both points project to the same place.
        if (len >= 14.0) {
            const QPointF d = delta / len;
            const QPointF n(-d.y(), d.x());
            // d points along the arrow and n across it. From (0, 0) to (100, 0) the head runs (90,
            // 5), (100, 0), (90, -5).
            painter.drawPolyline(QPolygonF({b - 10.0 * d + 5.0 * n, b, b - 10.0 * d - 5.0 * n}));
        }
        return;
    }
    if (viewport.previewState->firstPoint && viewport.previewState->currentPoint) {
        painter.setPen(overlayPen("#FFD789", 1.4, Qt::DashLine));
        painter.drawLine(viewport.projectToScreen(*viewport.previewState->currentPoint),
                         viewport.projectToScreen(*viewport.previewState->firstPoint));
    }
}

void drawSurfaceStrokes(Viewport& viewport, QPainter& painter)
{
    // Strokes belong to the surface being drawn on; none is held before one is picked.
    if (!viewport.surfaceDrawingPicked())
        return;
    // The strokes arrive as a dynamic property: a list of strokes, each a list of points. A
    // property that was never set gives an invalid QVariant, which ends the method.
    const QVariant strokes = viewport.property("surfaceStrokePreview");
    if (!strokes.isValid())
        return;
    painter.setPen(overlayPen("#36A3FF", 2.5, Qt::SolidLine, true));
    for (const QVariant& stroke : strokes.toList()) {
        QPolygonF line;
        for (const QVariant& point : stroke.toList())
            line << viewport.projectToScreen(toVec(point));
        painter.drawPolyline(line);
    }
}

// Joins the control points placed so far and marks each with a square.
void drawCurvePolygon(Viewport& viewport, QPainter& painter)
{
    if (viewport.surfaceDrawingPicked())
        return; // the stroke on the surface shows the curve instead
    QPolygonF polygon;
    for (const Vec3& point : viewport.drawState->curveControlPoints)
        polygon << viewport.projectToScreen(point);
    // The point under the cursor is added as a provisional last corner, so the polygon shows the
    // curve as it would be after the next click.
    if (viewport.previewState->currentPoint)
        polygon << viewport.projectToScreen(*viewport.previewState->currentPoint);
    painter.setPen(overlayPen("#79C9EE", 1.0, Qt::DashLine));
    painter.drawPolyline(polygon);
    // Moving back by half the size centres the 6-pixel square on the point.
    for (const QPointF& point : polygon)
        painter.drawRect(QRectF(point - QPointF(3, 3), QSizeF(6, 6)));
}

// Shows the control polygon of the selected object when it carries a curve, with tool 0 only.
void drawSelectedCurvePoints(Viewport& viewport, QPainter& painter)
{
    if (viewport.toolState->tool != 0)
        return;
    // The same list serves the lookup and the transform; entity points into it, so the list must
    // stay unchanged while the method runs.
    const std::vector<Entity>& objects = viewport.sceneObjects();
    const Entity* entity = findEntity(objects, viewport.selectedId());
    if (!entity || !entity->curve)
        return;
    // Curve points are stored in the object's own coordinates and need its world transform before
    // projection.
    const gp_Trsf placement = worldTransform(objects, entity->id);
    QPolygonF polygon;
    for (const Vec3& local : entity->curve->points) {
        gp_XYZ p(local.x, local.y, local.z);
        placement.Transforms(p);
        polygon << viewport.projectToScreen({p.X(), p.Y(), p.Z()});
    }
    painter.setPen(overlayPen("#79C9EE", 1.0, Qt::DashLine));
    painter.drawPolyline(polygon);
    // The squares take their size from the snap marker setting.
    const double m = viewport.snapState->snapSettings.markerSize;
    painter.setBrush(QColor(QStringLiteral("#36A3FF")));
    for (const QPointF& point : polygon)
        painter.drawRect(QRectF(point - QPointF(m / 2, m / 2), QSizeF(m, m)));
    painter.setBrush(Qt::NoBrush);
}

// Marks the centre, then draws three arcs and the radius once a usable current point exists. It
// returns true as soon as the centre is set, even before there is a radius.
bool drawSpherePreview(Viewport& viewport, QPainter& painter)
{
    if (viewport.toolState->tool != 29 || !viewport.previewState->firstPoint)
        return false;
    const Vec3 c = *viewport.previewState->firstPoint;
    painter.setPen(overlayPen("#FFD789", 2.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(viewport.projectToScreen(c), 8.0, 8.0);
    if (!viewport.previewState->currentPoint)
        return true;
    const double r = length(*viewport.previewState->currentPoint - c);
    // Rejects a radius near zero, and the negated form rejects NaN as well.
    if (!(r > 1e-7))
        return true;
    const int form = viewport.property("sphereForm").toInt();
    Vec3 u{1, 0, 0};
    Vec3 v{0, 1, 0};
    Vec3 n{0, 0, 1};
    // Forms 3 and 4 take their axes from the picked frame if there is one; the world axes serve
    // otherwise. Forms 2 and 4 then turn the normal round, so the arcs bulge to the other side.
    if ((form == 3 || form == 4) && viewport.previewState->pickFrame) {
        u = viewport.previewState->pickFrame->xAxis;
        v = viewport.previewState->pickFrame->yAxis;
        n = viewport.previewState->pickFrame->normal;
    }
    if (form == 2 || form == 4)
        n = -n;
    QPolygonF first;
    QPolygonF second;
    QPolygonF third;
    // 49 samples at 7.5 degrees close the first circle. For form 0, b runs the full turn too;
    // otherwise it covers half a turn, which gives a dome over that circle. At i = 24 the dome's
    // arcs reach c + r * n.
    for (int i = 0; i <= 48; ++i) {
        const double a = i * M_PI / 24.0;
        const double b = form != 0 ? a / 2.0 : a;
        first << viewport.projectToScreen(c + r * (std::cos(a) * u + std::sin(a) * v));
        second << viewport.projectToScreen(c + r * (std::cos(b) * u + std::sin(b) * n));
        third << viewport.projectToScreen(c + r * (std::cos(b) * v + std::sin(b) * n));
    }
    painter.setPen(overlayPen("#36A3FF", 1.6));
    painter.drawPolyline(first);
    painter.drawPolyline(second);
    painter.drawPolyline(third);
    painter.drawText(QPointF(18, 50), QStringLiteral("R %1 mm").arg(r, 0, 'f', 2));
    return true;
}

} // namespace ruvo
