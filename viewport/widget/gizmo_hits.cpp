#include "viewport/widget/gizmo_hits.h"

#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ruvo {

namespace {

double distanceToPolyline(const QPointF& p, const QList<QPointF>& points)
{
    if (points.size() == 1)
        return std::hypot(p.x() - points.front().x(), p.y() - points.front().y());
    double best = std::numeric_limits<double>::infinity();
    for (qsizetype i = 0; i + 1 < points.size(); ++i) {
        const QPointF a = points[i];
        const QPointF d = points[i + 1] - a;
        const double lengthSquared = d.x() * d.x() + d.y() * d.y();
        double t = lengthSquared > 0.0 ? QPointF::dotProduct(p - a, d) / lengthSquared : 0.0;
        t = std::clamp(t, 0.0, 1.0);
        const QPointF q = a + t * d - p;
        best = std::min(best, std::hypot(q.x(), q.y()));
    }
    return best;
}

} // namespace

std::optional<GizmoHandle> nearestGizmoHandle(const SelectionGizmo& gizmo, const QPointF& point)
{
    std::optional<GizmoHandle> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const GizmoHandle& handle : gizmo.handles) {
        if (handle.screenPoints.isEmpty())
            continue;
        double distance = 0.0;
        if (handle.kind == GizmoHandleKind::planeSquare) {
            if (!QPolygonF(handle.screenPoints).containsPoint(point, Qt::OddEvenFill))
                continue;
        } else {
            distance = distanceToPolyline(point, handle.screenPoints);
            const bool box = handle.kind == GizmoHandleKind::axisScale || handle.kind == GizmoHandleKind::planeScale
                || handle.kind == GizmoHandleKind::uniformScale;
            if (distance > (box ? 14.0 : 9.0))
                continue;
        }
        if (distance < bestDistance) {
            bestDistance = distance;
            best = handle;
        }
    }
    return best;
}

} // namespace ruvo
