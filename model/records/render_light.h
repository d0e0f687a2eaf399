#pragma once

#include "model/records/vec3.h"

#include <QString>

#include <array>
#include <vector>

namespace ruvo {

// One interior light. Its kind follows from two fields: a strip when
// linearLength > 0, else a spot when `spot` is set, else a point light.
struct RenderLight {
    QString id;
    QString name = QStringLiteral("Light");
    Vec3 position{0.0, 0.0, 2400.0};
    bool enabled = true;
    bool spot = false;
    double strength = 3.0;
    double temperature = 3000.0;
    double range = 5000.0;
    double sourceRadius = 30.0;
    double azimuth = 0.0;
    double elevation = -90.0;
    double innerAngle = 30.0;
    double outerAngle = 60.0;
    double linearLength = 0.0;

    friend bool operator==(const RenderLight&, const RenderLight&) = default;
};

// The emitters every renderer draws: disabled and dark lights dropped, each
// strip split into downward spots along its length. The middle spot of a
// strip keeps the strip's place; its other spots follow after all lights.
std::vector<RenderLight> expandStripLights(const std::vector<RenderLight>& lights);

// The unit aim of a spot from its azimuth and elevation (degrees).
std::array<float, 3> renderLightDirection(const RenderLight& light);

// The unit vector of an azimuth and an elevation in degrees.
Vec3 sunDirection(double azimuthDegrees, double elevationDegrees);

} // namespace ruvo
