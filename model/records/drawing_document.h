#pragma once

#include <QList>
#include <QPointF>
#include <QString>

#include <vector>

namespace ruvo {

enum DrawingCurveType : int {
    DrawingLine = 0,
    DrawingCircle = 1,
    DrawingArc = 2,
    DrawingEllipse = 3,
    DrawingPolyline = 4,
    DrawingSpline = 5,
};

// One 2D curve of a drawing, in drawing millimetres; angles in radians.
struct DrawingCurve {
    int type = DrawingLine;
    QString source;
    QString layer;
    bool hidden = false;
    QPointF start;
    QPointF end;
    QPointF center;
    QPointF majorAxis;
    double radius = 0.0;
    double ratio = 1.0;
    double startAngle = 0.0;
    double endAngle = 0.0;
    std::vector<QPointF> points;
    std::vector<double> knots;
    std::vector<double> weights;
    int degree = 3;
    bool closed = false;
    QString color;

    bool operator==(const DrawingCurve&) const = default;
};

// A solid fill bounded by closed loops.
struct DrawingHatch {
    QString source;
    QString layer = QStringLiteral("SECTION_HATCH");
    QList<std::vector<QPointF>> boundaries;
    QString color;

    bool operator==(const DrawingHatch&) const = default;
};

// A block definition, in block coordinates.
struct DrawingBlock {
    QString name;
    std::vector<DrawingCurve> curves;
    std::vector<DrawingHatch> hatches;

    bool operator==(const DrawingBlock&) const = default;
};

// The point at normalised parameter t (clamped to 0..1).
QPointF curvePoint(const DrawingCurve& curve, double t);

// A polyline following the curve within the tolerance, from its start to its end.
std::vector<QPointF> flattenCurve(const DrawingCurve& curve, double tolerance);

} // namespace ruvo
