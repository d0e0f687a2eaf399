/*
 * Expands strip lights into spot emitters and turns an azimuth and elevation into a direction.
 * Each enabled light with strength is either copied or split, and the split parts divide the
 * strength so the total stays the same. Parts other than the middle one are held back and appended
 * after the loop.
 */
#include "model/records/render_light_emitters.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ruvo {

std::vector<RenderLight> expandStripLights(const std::vector<RenderLight>& lights)
{
    std::vector<RenderLight> emitters;
    std::vector<RenderLight> trailing;
    for (const RenderLight& light : lights) {
        if (!light.enabled || !(light.strength > 0.0))
            continue;
        if (light.linearLength == 0.0) {
            emitters.push_back(light);
            continue;
        }
        const double length = light.linearLength;
        // A length of 700 gives floor(2.33) + 1 = 3 emitters; from 1200 upwards the count stays at
        // 5.
        const int n = std::min(int(std::floor(length / 300.0)), 4) + 1;
        const double a = light.azimuth * std::numbers::pi / 180.0;
        for (int i = 0; i < n; ++i) {
            RenderLight e = light;
            e.id = light.id + QStringLiteral("/strip/%1").arg(i);
            e.linearLength = 0.0;
            e.spot = true;
            e.strength = light.strength / n;
            e.elevation = -90.0;
            e.innerAngle = 105.0;
            e.outerAngle = 150.0;
            e.sourceRadius = std::min(std::max(length / (3.0 * n), light.sourceRadius), 1000.0);
            // Offsets are symmetric about the strip's position: three emitters over 700 lie at
            // about -233.3, 0 and 233.3, in the horizontal plane.
            const double offset = ((i + 0.5) / n - 0.5) * length;
            e.position = {light.position.x + offset * std::cos(a), light.position.y + offset * std::sin(a),
                          light.position.z};
            (i == n / 2 ? emitters : trailing).push_back(e);
        }
    }
    emitters.insert(emitters.end(), trailing.begin(), trailing.end());
    return emitters;
}

Vec3 sunDirection(double azimuthDegrees, double elevationDegrees)
{
    const double a = azimuthDegrees * std::numbers::pi / 180.0;
    const double e = elevationDegrees * std::numbers::pi / 180.0;
    return {std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), std::sin(e)};
}

} // namespace ruvo
