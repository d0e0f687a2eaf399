/*
 * Holds a dimension as plain data: what it measures, the anchors it is tied to, and how its text
 * and lines are placed and shown. The anchors are stored inside the dimension, so copying it
 * copies them as well, and both records compare by value.
 */
#pragma once

#include "model/records/vec3.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace ruvo {

enum class DimensionKind : std::int32_t {
    Aligned = 0,
    Horizontal = 1,
    Vertical = 2,
    Angular = 3,
    Radius = 4,
    Diameter = 5,
};

// How a measured point is found again on an object's current geometry.
struct DimensionAnchor {
    QString objectId; // empty for a free point in world coordinates
    Vec3 point;
    bool normalized = false;
    bool vertex = false;
    QString edgeReference;
    double parameter = 0.0;
    QString faceReference;

    // Each member takes part, so two anchors at the same point differ if only parameter or a
    // reference differs.
    friend bool operator==(const DimensionAnchor&, const DimensionAnchor&) = default;
};

struct ModelDimension {
    QString id;
    DimensionKind kind = DimensionKind::Aligned;
    std::vector<DimensionAnchor> anchors;
    Vec3 placement;
    Vec3 textOffset;
    QColor color = QColor(QStringLiteral("#AEDDCB"));
    Vec3 axisU{1.0, 0.0, 0.0};
    Vec3 axisV{0.0, 1.0, 0.0};
    double textHeight = 14.0;
    std::int32_t precision = 2;
    QString unit = QStringLiteral("mm");
    QStringList viewVisibility{QStringLiteral("Plan"), QStringLiteral("Front"), QStringLiteral("Right"),
        QStringLiteral("Section"), QStringLiteral("Left")};

    // Anchors compare in order: the same two anchors swapped make an unequal dimension.
    friend bool operator==(const ModelDimension&, const ModelDimension&) = default;
};

} // namespace ruvo
