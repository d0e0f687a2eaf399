/*
 * Works out the geometry, value and text of a 2D dimension from its stored points. The kind
 * selects the formulas; the dimension line then anchors the text position and the strokes, and the
 * measured value feeds the label. Everything is computed on each call, so changed fields take
 * effect at once.
 */
#include "model/records/drawing_dimension.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ruvo {
namespace {

constexpr double radiansPerDegree = std::numbers::pi / 180.0;

// Kinds without a formula of their own count as linear, matching the default branches of the
// switches below.
bool isLinear(int kind)
{
    return kind != DimensionDiameter && kind != DimensionRadius && kind != DimensionAngle;
}

// Measuring angle of a linear dimension in degrees: the rotation, else 0 or 90.
double measuringAngle(const DrawingDimension& d)
{
    if (std::isfinite(d.rotation))
        return d.rotation;
    return d.horizontal ? 0.0 : 90.0;
}

double dot(const QPointF& a, const QPointF& b)
{
    return a.x() * b.x() + a.y() * b.y();
}

double norm(const QPointF& v)
{
    return std::hypot(v.x(), v.y());
}

} // namespace

QPointF DrawingDimension::offsetDirection() const
{
    if (std::isfinite(rotation)) {
        const double r = rotation * radiansPerDegree;
        // The measuring direction turned by a quarter: rotation 0 gives (0, -1), the same as an
        // unrotated horizontal dimension.
        return {std::sin(r), -std::cos(r)};
    }
    return horizontal ? QPointF(0.0, -1.0) : QPointF(-1.0, 0.0);
}

QLineF DrawingDimension::dimensionLine() const
{
    switch (kind) {
    case DimensionDiameter:
        // p1 is the centre and p2 lies on the circle, so this reflects p2 to the opposite side.
        return {2.0 * p1 - p2, p2};
    case DimensionRadius:
        return {p1, p2};
    case DimensionAngle:
        return {p2, p3};
    default: {
        const QPointF n = offsetDirection();
        // The line sits `offset` beyond whichever point lies farther along n, and each end moves
        // only along n to reach it. Horizontal with p1 (0, 0), p2 (100, -20) and offset 30: m = 20
        // + 30 = 50, ends (0, -50) and (100, -50).
        const double m = std::max(dot(n, p1), dot(n, p2)) + offset;
        return {p1 + (m - dot(n, p1)) * n, p2 + (m - dot(n, p2)) * n};
    }
    }
}

double DrawingDimension::measuredValue() const
{
    switch (kind) {
    case DimensionDiameter:
        return 2.0 * norm(p2 - p1);
    case DimensionRadius:
        return norm(p2 - p1);
    case DimensionAngle: {
        const QPointF a = p2 - p1;
        const QPointF b = p3 - p1;
        // Rounding can push the quotient slightly past 1, where acos would return NaN.
        const double c = std::clamp(dot(a, b) / (norm(a) * norm(b)), -1.0, 1.0);
        return std::acos(c) / radiansPerDegree;
    }
    default: {
        const double r = measuringAngle(*this) * radiansPerDegree;
        // Only the extent along the measuring direction counts: (0, 0) to (100, -20) measures 100
        // when horizontal, not the 101.98 between the points.
        return std::abs(dot(p2 - p1, QPointF(std::cos(r), std::sin(r))));
    }
    }
}

QPointF DrawingDimension::textPosition() const
{
    // Text of radius, diameter and angle dimensions is shifted along the plain axes, by (3, 15);
    // linear text shifts along and across its measuring direction.
    const double a = isLinear(kind) ? measuringAngle(*this) * radiansPerDegree : 0.0;
    const QPointF along(std::cos(a), std::sin(a));
    const QPointF across(-std::sin(a), std::cos(a));
    return dimensionLine().center() + 3.0 * along + 15.0 * across + textOffset;
}

QString DrawingDimension::label() const
{
    // Ten significant digits without trailing zeros, so 100.0 reads "100".
    const QString value = QString::number(measuredValue(), 'g', 10);
    switch (kind) {
    case DimensionRadius:
        return QStringLiteral("R ") + value;
    case DimensionDiameter:
        return QStringLiteral("Ø ") + value;
    case DimensionAngle:
        return value + QStringLiteral("°");
    default:
        return value;
    }
}

std::vector<QLineF> DrawingDimension::strokes() const
{
    const QLineF line = dimensionLine();
    if (kind == DimensionRadius || kind == DimensionDiameter) {
        std::vector<QLineF> out{line};
        const QPointF text = textPosition();
        // The leader to the text is left out when it would have no length.
        if (norm(text - line.p2()) > 1e-7)
            out.emplace_back(line.p2(), text);
        return out;
    }
    if (kind == DimensionAngle) {
        std::vector<QLineF> out{{p1, p2}, {p1, p3}};
        const QPointF a = p2 - p1;
        const QPointF b = p3 - p1;
        // Keeps the arc visible when arcPoint lies on or near the vertex.
        const double radius = std::max(norm(arcPoint - p1), 1.0);
        const double start = std::atan2(a.y(), a.x());
        // Signed turn within half a circle either way, so the arc spans the same angle that
        // measuredValue() reports, whichever leg comes first.
        const double turn = std::atan2(a.x() * b.y() - a.y() * b.x(), dot(a, b));
        constexpr int chords = 48;
        QPointF previous = p1 + radius * QPointF(std::cos(start), std::sin(start));
        for (int i = 1; i <= chords; ++i) {
            const double angle = start + turn * i / chords;
            const QPointF next = p1 + radius * QPointF(std::cos(angle), std::sin(angle));
            out.emplace_back(previous, next);
            previous = next;
        }
        return out;
    }
    // Two extension lines from the measured points, then the dimension line itself.
    return {{p1, line.p1()}, {p2, line.p2()}, line};
}

bool DrawingDimension::operator==(const DrawingDimension& o) const
{
    // NaN never equals itself; without this an unrotated dimension would differ from its own copy.
    const bool sameRotation = rotation == o.rotation || (std::isnan(rotation) && std::isnan(o.rotation));
    return id == o.id && p1 == o.p1 && p2 == o.p2 && horizontal == o.horizontal && offset == o.offset
        && textHeight == o.textHeight && textOffset == o.textOffset && color == o.color && source == o.source
        && kind == o.kind && sameRotation && p3 == o.p3 && arcPoint == o.arcPoint;
}

QString dimensionKey(const DrawingDimension& dimension)
{
    if (!dimension.source.isEmpty())
        return dimension.source;
    // The suffix keeps a horizontal and a vertical dimension with the same id apart, as in "d1:X"
    // and "d1:Y".
    return dimension.id + (dimension.horizontal ? QStringLiteral(":X") : QStringLiteral(":Y"));
}

} // namespace ruvo
