/*
 * Turns the selection gizmo's handles into flat screen shapes, then picks and draws them.
 * screenHitList converts the handles once, and nearest and paint both read that same list, so what
 * can be hit matches what is shown. The list order matters twice: later items draw over earlier
 * ones, and picking keeps the earlier of two equally good hits.
 */
#include "viewport/snapping/screen_hit_list.h"

#include <QBrush>
#include <QColor>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace ruvo {

namespace {

// Measures to the segments and not to their endless lines. For a segment from (0, 0) to (10, 0)
// and a point at (12, 0), t is clamped from 1.2 to 1 and the distance is 2. Fewer than two points
// give 1e9, which is out of reach.
double polylineDistance(const QPointF& p, const QPolygonF& points)
{
    double best = 1e9;
    for (qsizetype i = 0; i + 1 < points.size(); ++i) {
        const QPointF a = points[i];
        const QPointF d = points[i + 1] - a;
        const double lengthSquared = d.x() * d.x() + d.y() * d.y();
        // Repeated points give a segment of no length, and t = 0 then avoids a division by zero.
        const double t = lengthSquared > 0.0 ? std::clamp(QPointF::dotProduct(p - a, d) / lengthSquared, 0.0, 1.0) : 0.0;
        const QPointF q = a + t * d - p;
        best = std::min(best, std::hypot(q.x(), q.y()));
    }
    return best;
}

// Chooses the measure by shape: a single point by its distance, a plane patch by whether it
// contains the point, and the rest by their outline. A patch is therefore hit inside its border
// and has no margin around it.
double handleDistance(const ScreenHitItem& item, const QPointF& p)
{
    if (item.shape.size() == 1)
        return std::hypot(p.x() - item.shape.front().x(), p.y() - item.shape.front().y());
    if (item.kind == 1)
        return item.shape.containsPoint(p, Qt::OddEvenFill) ? 0.0 : 1e9;
    if (item.shape.size() < 2)
        return 1e9;
    return polylineDistance(p, item.shape);
}

int handleRank(int kind) { return kind == 3 ? 0 : kind == 5 ? 1 : kind == 4 ? 2 : 3; }

QPen handlePen(const QColor& colour, double width)
{
    return QPen(QBrush(colour), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

QColor axisColour(int axis)
{
    static const char* const axes[] = {"#F46B72", "#64D993", "#619FFF"};
    // The clamp keeps an axis outside 0 to 2 from reading past the table.
    return QColor(QLatin1String(axes[std::clamp(axis, 0, 2)]));
}

} // namespace

std::optional<ScreenHitItem> ScreenHitList::nearest(const QPointF& point) const
{
    double best = 1e9;
    int bestRank = 100;
    std::optional<ScreenHitItem> result;
    for (const ScreenHitItem& item : items) {
        const double d = handleDistance(item, point);
        const int rank = handleRank(item.kind);
        // Grips can be caught from 14 pixels away, other handles from 9.
        const double reach = item.kind >= 3 && item.kind <= 5 ? 14.0 : 9.0;
        if (d > reach)
            continue;
        // With a ring at 3.0 pixels and a kind 3 grip at 3.4, the grip wins in either order, since
        // the gap is within half a pixel and its rank is better. At equal rank the earlier item
        // stays.
        if (d < best - 0.5 || (std::abs(d - best) <= 0.5 && rank < bestRank)) {
            best = d;
            bestRank = rank;
            result = item;
        }
    }
    return result;
}

void ScreenHitList::paint(QPainter& painter, const std::optional<ScreenHitItem>& hovered) const
{
    for (const ScreenHitItem& item : items) {
        if (item.shape.isEmpty())
            continue;
        QColor colour = item.kind == 5 ? QColor(QStringLiteral("#F5D886")) : axisColour(item.axis);
        // Several grips can share kind and axis, so the anchor position tells them apart.
        if (hovered && hovered->kind == item.kind && hovered->axis == item.axis
            && length(hovered->anchor - item.anchor) <= 1e-7)
            colour = QColor(QStringLiteral("#FFFFFF"));
        // A wider dark line goes down first and shows as a border around the coloured arrow shaft.
        if (item.kind == 0) {
            painter.setPen(handlePen(QColor(QStringLiteral("#15191F")), 5.0));
            painter.setBrush(Qt::NoBrush);
            painter.drawPolyline(item.shape);
        }
        painter.setPen(handlePen(colour, item.kind == 2 ? 1.6 : 2.5));
        painter.setBrush(colour);
        switch (item.kind) {
        case 0: {
            painter.setBrush(Qt::NoBrush);
            painter.drawPolyline(item.shape);
            const QPointF start = item.shape.front();
            const QPointF end = item.shape.back();
            const QPointF d = end - start;
            const double size = std::hypot(d.x(), d.y());
            // An arrow seen almost end on has no usable screen direction, so its head is left out
            // and the division by a tiny length is avoided.
            if (size > 1.0) {
                const QPointF u = d / size;
                const QPointF n(-u.y(), u.x());
                painter.setBrush(colour);
                painter.drawPolygon(QPolygonF({end, end - 10.0 * u + 4.0 * n, end - 10.0 * u - 4.0 * n}));
            }
            break;
        }
        case 1: {
            QColor fill = colour;
            // The fill is translucent so that the scene stays visible through the patch, while the
            // pen keeps the border solid.
            fill.setAlpha(90);
            painter.setBrush(fill);
            painter.drawPolygon(item.shape);
            break;
        }
        case 2:
            painter.setBrush(Qt::NoBrush);
            painter.drawPolyline(item.shape);
            break;
        case 6:
            painter.setBrush(QColor(QStringLiteral("#FFFFFF")));
            painter.drawEllipse(item.shape.front(), 4.0, 4.0);
            break;
        default: {
            const double side = item.kind == 3 ? 14.0 : 12.0;
            painter.setPen(handlePen(QColor(QStringLiteral("#20252B")), 1.0));
            painter.drawRect(QRectF(item.shape.front() - QPointF(side / 2, side / 2), QSizeF(side, side)));
        }
        }
        painter.setBrush(Qt::NoBrush);
    }
}

ScreenHitItem screenHitItem(const GizmoHandle& handle)
{
    ScreenHitItem item;
    item.kind = static_cast<int>(handle.kind);
    item.axis = handle.axis;
    item.handle = handle;
    item.anchor = handle.position; // the handle's own point; `handle.anchor` is the fixed point of a scale
    item.shape = QPolygonF(handle.screenPoints);
    // A handle without a direction leaves the field empty, so readers can tell that case from a
    // real vector.
    if (length(handle.direction) > 0.0)
        item.direction = handle.direction;
    return item;
}

ScreenHitList screenHitList(const SelectionGizmo& gizmo)
{
    ScreenHitList list;
    list.items.reserve(gizmo.handles.size());
    for (const GizmoHandle& handle : gizmo.handles)
        list.items.push_back(screenHitItem(handle));
    return list;
}

} // namespace ruvo
