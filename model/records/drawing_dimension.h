#pragma once

#include <QLineF>
#include <QPointF>
#include <QString>

#include <limits>
#include <vector>

namespace ruvo {

// The numbers are those of the DXF dimension types; 1 and 2 count as linear.
enum DrawingDimensionKind : int {
    DimensionLinear = 0,
    DimensionDiameter = 3,
    DimensionRadius = 4,
    DimensionAngle = 5,
};

// One 2D dimension in drawing millimetres; rotations in degrees.
struct DrawingDimension {
    QString id;
    QPointF p1;
    QPointF p2;
    bool horizontal = true;
    double offset = 0.0;
    double textHeight = 14.0;
    QPointF textOffset;
    QString color = QStringLiteral("#597e86");
    QString source;
    int kind = DimensionLinear;
    double rotation = std::numeric_limits<double>::quiet_NaN(); // NaN: no rotation
    QPointF p3;
    QPointF arcPoint;

    QPointF offsetDirection() const;
    QLineF dimensionLine() const;
    // Millimetres, or degrees for an angle.
    double measuredValue() const;
    QPointF textPosition() const;
    QString label() const;
    // The segments that draw the dimension, the same in the workspace and in CAD files.
    std::vector<QLineF> strokes() const;

    // Two unset rotations (NaN) count as equal.
    bool operator==(const DrawingDimension& other) const;
};

// The key a dimension's presentation is stored under: its source, else its id
// with ":X" (horizontal) or ":Y".
QString dimensionKey(const DrawingDimension& dimension);

} // namespace ruvo
