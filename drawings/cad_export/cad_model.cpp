/*
 * Implements how a CadModel is moved, compared and filled with geometry. addCurve flattens a
 * curve, places each point with CadPlacement and passes it to includePoint, which widens the
 * shared bounds. A throw can leave the bounds partly grown, so a model should be dropped after
 * one.
 */
#include "drawings/cad_export/cad_model.h"

#include "drawings/cad_export/cad_error.h"
#include "model/records/drawing_document.h"

#include <cmath>
#include <numbers>
#include <span>

namespace ruvo {

// With scale 2, a turn of 90 degrees and offset (10, 0), the point (1, 0) lands on (10, 2) within
// rounding.
CadPlacement::CadPlacement(QPointF at, double factor, double rotationDegrees)
    : offset(at), scale(factor)
{
    // Exact for the common unturned case.
    if (rotationDegrees != 0.0) {
        const double a = rotationDegrees * std::numbers::pi / 180.0;
        cosine = std::cos(a);
        sine = std::sin(a);
    }
}

CadModel::CadModel(CadModel&& other) noexcept
{
    // The new object still holds the defaults here, so the swap hands them to the other model;
    // moving member by member would leave its counts behind.
    auto mine = tieFields(*this);
    auto theirs = tieFields(other);
    mine.swap(theirs);
}

CadModel& CadModel::operator=(CadModel&& other) noexcept
{
    if (this != &other) {
        CadModel taken(std::move(other));
        auto mine = tieFields(*this);
        auto theirs = tieFields(taken);
        mine.swap(theirs);
    }
    return *this;
}

bool CadModel::operator==(const CadModel& other) const
{
    return tieFields(*this) == tieFields(other);
}

void CadModel::includePoint(QPointF point)
{
    constexpr double limit = 1e9;
    const double x = point.x();
    const double y = point.y();
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > limit || std::fabs(y) > limit)
        throwRuntimeError(QStringLiteral("Invalid/out-of-range CAD coordinate"));
    // The flag is needed because an empty rectangle cannot be told from a single point at the
    // origin.
    if (!boundsValid) {
        drawingBounds = QRectF(point, QSizeF(0.0, 0.0));
        boundsValid = true;
        return;
    }
    const double left = std::min(drawingBounds.left(), x);
    // QRectF calls the smallest y top(), while y points up here. Points (2, 3) then (5, 1) give
    // left 2, top() 1, width 3 and height 2.
    const double bottom = std::min(drawingBounds.top(), y);
    const double right = std::max(drawingBounds.right(), x);
    const double top = std::max(drawingBounds.bottom(), y);
    drawingBounds = QRectF(left, bottom, right - left, top - bottom);
}

void CadModel::addCurve(const DrawingCurve& curve, QPointF offset, double scale, double rotation)
{
    if (!std::isfinite(scale) || !(scale > 0.0) || !std::isfinite(rotation))
        throwRuntimeError(QStringLiteral("Invalid CAD block transform"));
    if ((curve.type == DrawingCircle || curve.type == DrawingArc) && !(curve.radius > 0.0))
        throwRuntimeError(QStringLiteral("Invalid CAD radius"));
    // A line flattens to its two ends; most drawings are mostly lines.
    std::vector<QPointF> flattened;
    const QPointF lineEnds[2] = {curve.start, curve.end};
    std::span<const QPointF> points(lineEnds);
    if (curve.type != DrawingLine) {
        flattened = flattenCurve(curve, 0.002);
        points = flattened;
    }
    if (points.size() < 2)
        throwRuntimeError(QStringLiteral("CAD curve has no geometry"));

    const CadPlacement place(offset, scale, rotation);
    const QPointF first = points.front();
    bool extent = false;
    for (const QPointF& p : points) {
        // Each point is compared with the first, not just the last one, since a closed curve ends
        // where it began. The distance is taken before placement, so the insert's scale does not
        // affect it.
        if (!extent && std::hypot(p.x() - first.x(), p.y() - first.y()) > 1e-7)
            extent = true;
        includePoint(place(p));
    }
    if (!extent)
        throwRuntimeError(QStringLiteral("Zero length CAD curve"));
    ++visibleGeometryCount;
}

} // namespace ruvo
