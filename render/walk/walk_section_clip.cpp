/*
 * Cuts a triangle by walking its three edges, collecting kept corners and cut points in winding
 * order.
 */
#include "render/walk/walk_section_clip.h"

namespace ruvo {

void clipTriangleToKeptSide(const WalkNavigation::Triangle& triangle,
    const std::function<double(const Vec3&)>& sectionDistance, const WalkNavigation::TriangleVisitor& visitor)
{
    const double s[3] = {sectionDistance(triangle[0]), sectionDistance(triangle[1]), sectionDistance(triangle[2])};
    Vec3 kept[4];
    int count = 0;
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        const Vec3& p1 = triangle[i];
        const Vec3& p2 = triangle[j];
        // Called only when the signs differ, so the divisor is not zero; distances of 3 and -1 put
        // the point three quarters along the edge.
        const auto crossing = [&] { return p1 + (p2 - p1) * (s[i] / (s[i] - s[j])); };
        if (s[i] >= 0) {
            kept[count++] = p1;
            if (s[j] < 0)
                kept[count++] = crossing();
        } else if (s[j] >= 0) {
            kept[count++] = crossing();
        }
    }
    if (count < 3)
        return;
    visitor({kept[0], kept[1], kept[2]});
    // Two kept corners and two cut points form a quad.
    if (count == 4)
        visitor({kept[0], kept[2], kept[3]});
}

} // namespace ruvo
