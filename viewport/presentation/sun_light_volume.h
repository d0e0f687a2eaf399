#pragma once

#include "model/records/vec3.h"

#include <QMatrix4x4>

namespace ruvo {

// The orthographic light volume of the sun shadow map fitted around the scene.
struct SunLightVolume {
    QMatrix4x4 lightMatrix; // projection x view
    float width = 0.0f;     // 2 R
    float depth = 0.0f;     // 4.9 R
};

// Sun angles in degrees; the sun direction points towards the sun.
QVector3D sunDirection(float azimuthDegrees, float elevationDegrees);
SunLightVolume sunLightVolume(const Bounds& scene, float azimuthDegrees, float elevationDegrees);

struct GroundSun {
    bool lit = false; // the sun is on and shines
    float azimuthDegrees = 0.0f;
    float elevationDegrees = 0.0f;
};

// The render ground rectangle (minimum z = maximum z) under `scene`, 10 mm
// below `floor`, widened along the sun's shadow.
Bounds groundBounds(const Bounds& scene, double floor, const GroundSun& sun);

} // namespace ruvo
