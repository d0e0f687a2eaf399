/*
 * Fits sun shadow geometry to a scene's bounds: a light direction from two angles, an orthographic
 * light box that holds the scene, and a flat ground rectangle stretched to where the shadow falls.
 * Each result depends on the arguments alone.
 */
#include "viewport/presentation/sun_light_volume.h"

#include "model/records/render_light.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ruvo {

namespace {

constexpr double degree = std::numbers::pi / 180.0;

} // namespace

QVector3D sunDirection(float azimuthDegrees, float elevationDegrees)
{
    // The casts to double pick the overload that returns Vec3; float arguments would select this
    // function itself.
    const Vec3 d = sunDirection(double(azimuthDegrees), double(elevationDegrees));
    return QVector3D(static_cast<float>(d.x), static_cast<float>(d.y), static_cast<float>(d.z));
}

SunLightVolume sunLightVolume(const Bounds& scene, float azimuthDegrees, float elevationDegrees)
{
    const QVector3D low(static_cast<float>(scene.min.x), static_cast<float>(scene.min.y), static_cast<float>(scene.min.z));
    const QVector3D high(static_cast<float>(scene.max.x), static_cast<float>(scene.max.y), static_cast<float>(scene.max.z));
    const QVector3D centre = (low + high) * 0.5f;
    const float d = (high - low).length();
    const QVector3D s = sunDirection(azimuthDegrees, elevationDegrees);
    // Straight overhead the usual z up would be parallel to the view.
    const QVector3D up = std::abs(std::sin(elevationDegrees * degree)) > 0.9998 ? QVector3D(0, 1, 0) : QVector3D(0, 0, 1);
    // The bounds reach 0.5 d from their centre, so 0.65 d leaves a margin at any sun angle. With d
    // = 1000, r is 650, the eye stands 1625 away and the depth range runs from 65 to 3250.
    const float r = std::max(0.65f * d, 100.0f);
    QMatrix4x4 view;
    view.lookAt(centre + s * (2.5f * r), centre, up);
    QMatrix4x4 projection;
    projection.ortho(-r, r, -r, r, 0.1f * r, 5.0f * r);
    return {projection * view, 2.0f * r, 4.9f * r};
}

Bounds groundBounds(const Bounds& b, double floor, const GroundSun& sun)
{
    const double d = length(b.max - b.min);
    const double cx = (b.min.x + b.max.x) * 0.5;
    const double cy = (b.min.y + b.max.y) * 0.5;
    const double e = std::max(3.0 * d, 2000.0);
    const double z = floor - 10.0;
    Bounds r{{cx - e, cy - e, z}, {cx + e, cy + e, z}};
    if (sun.lit && sun.elevationDegrees > 0.0f && sun.elevationDegrees < 180.0f && z < b.max.z) {
        const double el = sun.elevationDegrees * degree;
        const double az = sun.azimuthDegrees * degree;
        // Ray length from the scene's top to the ground plane; the elevation check keeps the sine
        // positive. A drop of 1000 at 30 degrees gives 2000, about 1732 of it sideways.
        const double thrown = (b.max.z - z) / std::sin(el);
        const double ox = thrown * -std::cos(el) * std::cos(az);
        const double oy = thrown * -std::cos(el) * std::sin(az);
        // Limiting the offset at 0 keeps the scene's own footprint covered, and the outer min and
        // max never shrink the unlit rectangle.
        r.min.x = std::min(std::min(ox, 0.0) + b.min.x - e / 4.0, cx - e);
        r.min.y = std::min(std::min(oy, 0.0) + b.min.y - e / 4.0, cy - e);
        r.max.x = std::max(std::max(ox, 0.0) + b.max.x + e / 4.0, cx + e);
        r.max.y = std::max(std::max(oy, 0.0) + b.max.y + e / 4.0, cy + e);
    }
    return r;
}

} // namespace ruvo
