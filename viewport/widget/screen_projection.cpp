/*
 * Maps world points and lines to widget pixels through a view-projection matrix, holding no state
 * of its own.
 */
#include "viewport/widget/screen_projection.h"

#include "viewport/snapping/snap_geometry.h"

#include <cmath>
#include <limits>

namespace ruvo {

QPointF projectWorldToScreen(const QMatrix4x4& m, int width, int height, const Vec3& point)
{
    const float x = static_cast<float>(point.x);
    const float y = static_cast<float>(point.y);
    const float z = static_cast<float>(point.z);
    const float cx = m(0, 0) * x + m(0, 1) * y + m(0, 2) * z + m(0, 3);
    const float cy = m(1, 0) * x + m(1, 1) * y + m(1, 2) * z + m(1, 3);
    const float w = m(3, 0) * x + m(3, 1) * y + m(3, 2) * z + m(3, 3);
    if (std::fabs(w) < 1e-9f)
        return {-1e9, -1e9};
    const float ndcX = cx / w;
    const float ndcY = cy / w;
    // NDC runs from -1 to 1 with y up, while widget y runs down: at 800 x 600, NDC (0.5, 0.5)
    // lands on pixel (600, 150).
    const float sx = static_cast<float>(width) * (1.0f + ndcX) * 0.5f;
    const float sy = static_cast<float>(height) * (1.0f - ndcY) * 0.5f;
    return {static_cast<double>(sx), static_cast<double>(sy)};
}

float clipW(const QMatrix4x4& m, const Vec3& point)
{
    return m(3, 0) * static_cast<float>(point.x) + m(3, 1) * static_cast<float>(point.y)
        + m(3, 2) * static_cast<float>(point.z) + m(3, 3);
}

std::optional<std::pair<QPointF, QPointF>> clipLineToFrustum(const Vec3& point, const Vec3& direction,
                                                             const QMatrix4x4& viewProjection, int width, int height)
{
    Vec3 along = direction;
    // The QSize selects the snapping code's four-argument overload; passing width and height
    // separately would make this function call itself.
    const auto piece = clipLineToFrustum(point, along, viewProjection, QSize(width, height));
    if (!piece)
        return std::nullopt;
    return std::make_pair(piece->screenStart, piece->screenEnd);
}

} // namespace ruvo
