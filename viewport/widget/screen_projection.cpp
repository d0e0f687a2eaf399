#include "viewport/widget/screen_projection.h"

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
    const double lengthOfDirection = length(direction);
    if (!(lengthOfDirection >= 1e-7) || width <= 0 || height <= 0)
        return std::nullopt;
    const Vec3 d = direction / lengthOfDirection;
    // Clip coordinates are linear in the line parameter: c(t) = a + t·b.
    double a[4];
    double b[4];
    for (int row = 0; row < 4; ++row) {
        const double m0 = viewProjection(row, 0);
        const double m1 = viewProjection(row, 1);
        const double m2 = viewProjection(row, 2);
        a[row] = m0 * point.x + m1 * point.y + m2 * point.z + viewProjection(row, 3);
        b[row] = m0 * d.x + m1 * d.y + m2 * d.z;
    }
    // Far enough to cover any model yet finite, so a line that runs parallel
    // to the near and far planes still ends.
    double low = -1e12;
    double high = 1e12;
    // Each frustum plane keeps w ± c ≥ 0 for c = x, y, z.
    for (int axis = 0; axis < 3; ++axis) {
        for (const double sign : {1.0, -1.0}) {
            const double fa = a[3] + sign * a[axis];
            const double fb = b[3] + sign * b[axis];
            if (std::fabs(fb) < 1e-15) {
                if (fa < 0.0)
                    return std::nullopt;
                continue;
            }
            const double t = -fa / fb;
            if (fb > 0.0)
                low = std::max(low, t);
            else
                high = std::min(high, t);
        }
    }
    if (!(low < high))
        return std::nullopt;
    auto toScreen = [&](double t) {
        const double w = a[3] + t * b[3];
        const double ndcX = (a[0] + t * b[0]) / w;
        const double ndcY = (a[1] + t * b[1]) / w;
        return QPointF(width * (1.0 + ndcX) * 0.5, height * (1.0 - ndcY) * 0.5);
    };
    return std::make_pair(toScreen(low), toScreen(high));
}

} // namespace ruvo
