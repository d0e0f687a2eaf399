#pragma once

#include "model/records/vec3.h"

#include <QMatrix4x4>
#include <QPointF>

#include <optional>
#include <utility>

namespace ruvo {

// Widget pixel of a world point under a view-projection matrix, in float as
// the GL pass computes it; (-1e9, -1e9) when the clip w is below 1e-9 in
// magnitude. Points behind the eye are not rejected.
QPointF projectWorldToScreen(const QMatrix4x4& viewProjection, int width, int height, const Vec3& point);

// Clip w of a world point, for layers that must not draw points behind the eye.
float clipW(const QMatrix4x4& viewProjection, const Vec3& point);

// The visible piece of the infinite line through `point` along `direction`,
// as two widget points (the snapping search's clip); nothing when no piece lies inside the view volume or
// the direction is shorter than 1e-7.
std::optional<std::pair<QPointF, QPointF>> clipLineToFrustum(const Vec3& point, const Vec3& direction,
                                                             const QMatrix4x4& viewProjection, int width, int height);

} // namespace ruvo
