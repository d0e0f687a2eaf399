#pragma once

#include "model/records/drawing_dimension.h"
#include "model/records/drawing_view.h"

#include <QByteArray>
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

// A block reference: a block point q goes to position + scale * (q rotated by rotation).
struct DrawingInsert {
    QString blockName;
    QString source;
    QString layer;
    QPointF position;
    double scale = 1.0;
    double rotation = 0.0; // degrees, counter-clockwise

    bool operator==(const DrawingInsert&) const = default;
};

// The 2D drawing generated from one view, with a full copy of that view.
struct DrawingDocument {
    DrawingView view;
    QByteArray sourceSignature;
    std::vector<DrawingCurve> curves;
    std::vector<DrawingDimension> dimensions;
    std::vector<DrawingHatch> hatches;
    std::vector<DrawingBlock> blocks;
    std::vector<DrawingInsert> inserts;
    std::vector<DrawingSymbol> modelSymbols;
    int sourceCount = 0;
    QList<QString> conversionErrors;
    QList<QString> warnings;
    QList<QString> sourceIds;

    bool operator==(const DrawingDocument&) const = default;
};

// The point at normalised parameter t (clamped to 0..1).
QPointF curvePoint(const DrawingCurve& curve, double t);

// A polyline following the curve within the tolerance, from its start to its end.
std::vector<QPointF> flattenCurve(const DrawingCurve& curve, double tolerance);

// "source:" and 24 hex digits of a hash of five sampled points rounded to
// 1e-6 mm: the same for the same edge generated again.
QString curveReference(const DrawingCurve& curve);

} // namespace ruvo
