#pragma once

#include <QJsonObject>

namespace varno::render {

// Lighting and quality values of the presentation view, the path tracer and the
// Unreal bridge. Ranges are enforced by ruvo::sanitizedRenderSettings.
struct Settings {
    float exposure = 1.2f;
    float ambient = 0.65f;
    float sunlight = 3.0f;
    float roughness = 0.5f;
    float metallic = 0.0f;
    float sunAzimuth = 35.0f;
    float sunElevation = 50.0f;
    float sunTemperature = 6000.0f;
    float shadowSoftness = 1.5f;
    float shadowStrength = 1.0f;
    float shadowBias = 0.0006f;
    bool sunEnabled = true;
    bool shadows = true;
    bool ground = true;
    bool panelGrain = true;
    int shadowSize = 2048;
    bool localShadows = true;
    bool volumetrics = false;
    int localShadowSize = 512;
    int volumeSteps = 32;
    float volumeDensity = 0.025f;
    float volumeStrength = 0.8f;
    float dustAmount = 0.15f;
    float volumeAnisotropy = 0.3f;
    float volumeDistance = 30000.0f;
    bool contactShadows = true;
    bool screenReflections = true;
    bool autoExposure = true;
    bool autoWhiteBalance = true;
    float bounce = 0.25f;
    float contactStrength = 0.65f;
    float whiteBalance = 6500.0f;
    float sunAngularRadius = 0.27f;
    int environment = 0;
    int previewQuality = 0;
    int outputQuality = 1;
    bool physicalLighting = true;
    float cloudCover = 0.15f;
    float skyTurbidity = 2.5f;
    int antiAliasing = 4;
    int gpuBudgetMiB = 1024;
    bool volumetricSun = true;
    float fogHeightFalloff = 0.05f;
    int hdrEnvironment = 0; // 0 none, 1 the shipped panorama, 2 the project's own
    float hdrIntensity = 0.65f;
    float hdrRotation = 0.0f;
    bool hdrBackground = true;

    // IEEE comparison of every field: a NaN never equals anything.
    bool operator==(const Settings&) const = default;
};

} // namespace varno::render

namespace ruvo {

// The "renderConfiguration" object (schema 1) of a sanitised copy of the settings.
QJsonObject renderSettingsToJson(const varno::render::Settings& settings, bool automatic);

// Reads a render configuration object; refuses missing, mistyped and out-of-range
// values with std::runtime_error instead of clamping them.
varno::render::Settings renderSettingsFromJson(const QJsonObject& object);

// A copy with every value forced into its range; non-finite floats take their defaults.
varno::render::Settings sanitizedRenderSettings(const varno::render::Settings& settings);

} // namespace ruvo
