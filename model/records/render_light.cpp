/*
 * Turns the lights of a scene into the emitters to draw, and angles in degrees into unit vectors.
 * Lights without a strip length pass through unchanged, while a strip becomes one to five spots
 * that share its strength. One spot of each strip joins the main list at once and the others wait
 * in a second list, appended at the end.
 */
#include "model/records/render_light.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ruvo {

std::vector<RenderLight> expandStripLights(const std::vector<RenderLight>& lights)
{
    std::vector<RenderLight> emitters;
    std::vector<RenderLight> trailing;
    for (const RenderLight& light : lights) {
        // Written as a negated comparison so that a NaN strength is dropped too.
        if (!light.enabled || !(light.strength > 0.0))
            continue;
        if (!(light.linearLength > 0.0)) {
            emitters.push_back(light);
            continue;
        }
        const double length = light.linearLength;
        // Capping before the cast keeps a huge length within int. A length of 1000 gives
        // floor(3.33) + 1 = 4 spots.
        const int count = static_cast<int>(std::min(std::floor(length / 300.0), 4.0)) + 1;
        const double a = light.azimuth * std::numbers::pi / 180.0;
        const Vec3 along{std::cos(a), std::sin(a), 0.0};
        for (int i = 0; i < count; ++i) {
            RenderLight spot = light;
            spot.id = light.id + QStringLiteral("/strip/%1").arg(i);
            spot.spot = true;
            spot.linearLength = 0.0;
            spot.strength = light.strength / count;
            spot.elevation = -90.0;
            spot.innerAngle = 105.0;
            spot.outerAngle = 150.0;
            spot.sourceRadius = std::min(std::max(length / (3.0 * count), light.sourceRadius), 1000.0);
            // Centres each spot in its own equal segment: four spots over 1000 sit at -375, -125,
            // 125 and 375 along the strip.
            spot.position = light.position + along * (((i + 0.5) / count - 0.5) * length);
            (i == count / 2 ? emitters : trailing).push_back(spot);
        }
    }
    emitters.insert(emitters.end(), trailing.begin(), trailing.end());
    return emitters;
}

std::array<float, 3> renderLightDirection(const RenderLight& light)
{
    const float a = static_cast<float>(light.azimuth * std::numbers::pi / 180.0);
    const float e = static_cast<float>(light.elevation * std::numbers::pi / 180.0);
    return {std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), std::sin(e)};
}

Vec3 sunDirection(double azimuthDegrees, double elevationDegrees)
{
    const double a = azimuthDegrees * std::numbers::pi / 180.0;
    const double e = elevationDegrees * std::numbers::pi / 180.0;
    return {std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), std::sin(e)};
}

} // namespace ruvo
