/*
 * Fills lighting settings with fixed value sets and words the profile line. The two apply
 * functions overwrite selected fields of the record passed in and leave the others as they were,
 * while resetLightingSettings starts from a new record. No state is kept here, so the last call
 * wins on shared fields.
 */
#include "render/workspace/lighting_presets.h"

namespace ruvo {

void applySunPreset(varno::render::Settings& s, int preset)
{
    if (preset < 1 || preset > 4)
        return;
    // These eleven fields are the whole of preset 1, which ends in the default branch.
    s.exposure = 1.2f;
    s.ambient = 0.65f;
    s.sunlight = 3.0f;
    s.sunAzimuth = 35.0f;
    s.sunElevation = 50.0f;
    s.sunTemperature = 6000.0f;
    s.shadowSoftness = 1.5f;
    s.shadowStrength = 1.0f;
    s.shadowBias = 0.0006f;
    s.sunEnabled = true;
    s.shadows = true;
    switch (preset) {
    case 2:
        s.ambient = 0.7f;
        s.sunlight = 2.5f;
        s.sunAzimuth = -70.0f;
        s.sunElevation = 20.0f;
        s.sunTemperature = 4500.0f;
        s.shadowSoftness = 2.0f;
        break;
    case 3:
        s.ambient = 0.5f;
        s.sunlight = 2.0f;
        s.sunAzimuth = 120.0f;
        s.sunElevation = 10.0f;
        s.sunTemperature = 3000.0f;
        s.shadowSoftness = 2.5f;
        break;
    // Keeps the base azimuth of 35, since no other is set here.
    case 4:
        s.ambient = 0.85f;
        s.sunlight = 0.4f;
        s.sunElevation = 60.0f;
        s.sunTemperature = 7500.0f;
        s.shadowSoftness = 4.0f;
        s.shadowStrength = 0.25f;
        break;
    default: break;
    }
}

void applyNaturalWindowLight(varno::render::Settings& s)
{
    s.sunlight = 4.6f;
    // Elevation changes to 30, while the azimuth keeps its earlier value.
    s.sunElevation = 30.0f;
    s.sunTemperature = 5750.0f;
    s.shadowSoftness = 1.5f;
    s.shadowStrength = 1.0f;
    s.sunEnabled = true;
    s.shadows = true;
    s.volumetrics = true;
    s.volumeSteps = 48;
    s.volumeDensity = 0.038f;
    s.volumeStrength = 1.15f;
    s.dustAmount = 0.1f;
    s.volumeAnisotropy = 0.24f;
    s.volumeDistance = 30000.0f;
    s.sunAngularRadius = 0.27f;
    s.physicalLighting = true;
    s.cloudCover = 0.06f;
    s.skyTurbidity = 2.0f;
    s.volumetricSun = true;
}

varno::render::Settings resetLightingSettings()
{
    varno::render::Settings s;
    s.autoExposure = false;
    s.autoWhiteBalance = false;
    return s;
}

QString renderProfileStatusText(bool automatic, bool interior, float exposure, float whiteBalance)
{
    const QString pattern = QString::fromUtf8(automatic ? "自動配置 · %1 · 曝光 %2 · 白平衡 %3 K"
                                                        : "手動配置已保留 · %1 · 曝光 %2 · 白平衡 %3 K");
    // The three-argument arg fills all places in one pass; an exposure of 1.2 reads 1.20, and the
    // white balance has no decimals.
    return pattern.arg(QString::fromUtf8(interior ? "室內輪廓" : "開放／未確定"),
                       QString::number(static_cast<double>(exposure), 'f', 2),
                       QString::number(static_cast<double>(whiteBalance), 'f', 0));
}

} // namespace ruvo
