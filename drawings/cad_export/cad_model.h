#pragma once

#include <QMap>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <tuple>
#include <vector>

namespace ruvo {

struct DrawingCurve;

// offset + scale * R(rotation) * p, R turning counter-clockwise by degrees.
struct CadPlacement {
    QPointF offset;
    double scale = 1.0;
    double cosine = 1.0;
    double sine = 0.0;

    CadPlacement(QPointF offset, double scale, double rotationDegrees);
    QPointF operator()(QPointF p) const
    {
        return offset + scale * QPointF(p.x() * cosine - p.y() * sine, p.x() * sine + p.y() * cosine);
    }
};

// The view a CAD file opens with.
struct CadOpeningView {
    QPointF center;
    double height = 0.0;
    double aspect = 0.0;
    bool present = false;

    bool operator==(const CadOpeningView&) const = default;
};

// What one CAD drawing holds, in summary: built from a drawing before writing,
// read back from the written bytes, compared, and reported.
struct CadModel {
    std::int32_t sourceGeometryCount = 0;
    std::int32_t projectedEntityCount = 0;
    std::int32_t exportedEntityCount = 0;
    std::int32_t projectedEdges = 0;
    std::int32_t visibleGeometryCount = 0;
    std::int32_t paperSpaceCount = 0;
    std::int32_t units = 4; // 4: millimetres, the only accepted value
    QRectF drawingBounds;
    bool boundsValid = false;
    CadOpeningView openingView;
    QMap<QString, bool> layerVisibility;
    QMap<QString, std::int32_t> entityTypes;
    std::vector<double> dimensionMeasurements; // millimetres
    std::vector<double> dimensionAngles;       // degrees
    QStringList unsupportedGeometry;
    QStringList conversionErrors;
    QStringList warnings;
    QString independentReader;
    QString fileFormat;
    QString writerStatus;
    QString readbackStatus;

    CadModel() = default;
    CadModel(const CadModel&) = default;
    CadModel& operator=(const CadModel&) = default;
    // A moved-from model is back in the default state, counts included.
    CadModel(CadModel&& other) noexcept;
    CadModel& operator=(CadModel&& other) noexcept;

    // Grows the bounds by one point; refuses non-finite or > 1e9 mm coordinates.
    void includePoint(QPointF point);
    // Checks one curve placed by offset + scale * R(rotation degrees) * p and
    // adds its flattened points to the bounds and one visible geometry item.
    void addCurve(const DrawingCurve& curve, QPointF offset, double scale, double rotation);

    // Whether the model describes an exportable drawing; throws the first fault.
    void validate() const;
    // Called on the expected model with the model read back from the file.
    void compareReadBack(const CadModel& readBack) const;

    bool operator==(const CadModel& other) const;

private:
    template <class Model>
    static auto tieFields(Model& m)
    {
        return std::tie(m.sourceGeometryCount, m.projectedEntityCount, m.exportedEntityCount, m.projectedEdges,
                        m.visibleGeometryCount, m.paperSpaceCount, m.units, m.drawingBounds, m.boundsValid,
                        m.openingView, m.layerVisibility, m.entityTypes, m.dimensionMeasurements, m.dimensionAngles,
                        m.unsupportedGeometry, m.conversionErrors, m.warnings, m.independentReader, m.fileFormat,
                        m.writerStatus, m.readbackStatus);
    }
};

} // namespace ruvo
