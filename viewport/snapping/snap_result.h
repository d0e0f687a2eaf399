#pragma once

#include "model/records/vec3.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace ruvo {

// A line the snap was inferred along: 0 an edge, 1 world X, 2 world Y, 3 world Z.
struct InferenceLine {
    Vec3 origin;
    Vec3 direction; // unit length
    std::int32_t axis = 0;

    friend bool operator==(const InferenceLine&, const InferenceLine&) = default;
};

// One snap of the cursor.
struct SnapResult {
    Vec3 point;
    QString objectId; // empty for grid points, axis inference and the anchor's axis lines
    QString label;    // the kind name, then qualifiers after " · "
    std::optional<Vec3> unprojectedPoint; // as found on the geometry, when `point` was moved onto a plane
    std::vector<InferenceLine> guides;

    friend bool operator==(const SnapResult&, const SnapResult&) = default;

    // The kind: the label's first " · " section.
    QString kind() const;
    // Endpoint, Midpoint, Intersection, Center, Quadrant or Guide Point: the kinds a snap may hold on to.
    bool isPointKind() const;
    // The point screen distances and visibility are measured at.
    const Vec3& measuredPoint() const { return unprojectedPoint ? *unprojectedPoint : point; }
};

// The label qualifier of a point moved onto the work plane.
inline const QString projectedQualifier = QStringLiteral(" · 投影至工作平面");

} // namespace ruvo
