/*
 * Spaces brush stamps along a drag and sizes the on-screen brush circle.
 */
#include "mesh/workbench/stroke_spacing.h"

#include <algorithm>
#include <cmath>

namespace ruvo {

std::vector<Vec3> strokeStampCentres(const Vec3& last, const Vec3& next, double radius)
{
    const Vec3 delta = next - last;
    const double d = length(delta);
    if (d < 0.12 * radius)
        return {};
    if (d > 2.0 * radius)
        return {next};
    // For radius 10 and a move of 10, ceil(10 / 3) gives 4 stamps 2.5 apart. The last one, i == n,
    // lands on the new point.
    const int n = std::clamp(static_cast<int>(std::ceil(d / (0.3 * radius))), 1, 8);
    std::vector<Vec3> centres;
    centres.reserve(n);
    for (int i = 1; i <= n; ++i)
        centres.push_back(last + delta * (static_cast<double>(i) / n));
    return centres;
}

double brushCircleRadius(double brushRadius, double pixelLength, double pixels)
{
    return std::clamp(brushRadius * pixels / std::max(pixelLength, 0.00001), 3.0, 400.0);
}

} // namespace ruvo
