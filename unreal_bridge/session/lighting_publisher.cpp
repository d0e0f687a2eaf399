/*
 * Builds the lighting message for the renderer and hands it over through one "lighting.json" in
 * the session folder. publish compares the new values with those last written, has lightingJson
 * assemble the message, and records the values only after a successful write. lightDirection
 * serves the sun and the emitters alike, with opposite signs. A file still in the folder blocks
 * the next one, so after false publish has to be called again.
 */
#include "unreal_bridge/session/lighting_publisher.h"

#include "unreal_bridge/scene/glb_builder.h"
#include "unreal_bridge/session/renderer_launch.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <numbers>

namespace ruvo {

QJsonArray lightDirection(double azimuthDegrees, double elevationDegrees, double sign)
{
    const double az = azimuthDegrees * std::numbers::pi / 180.0;
    const double el = elevationDegrees * std::numbers::pi / 180.0;
    return QJsonArray{sign * std::cos(az) * std::cos(el), -sign * std::sin(az) * std::cos(el), sign * std::sin(el)};
}

QJsonObject lightingJson(const varno::render::Settings& settings, const std::vector<RenderLight>* emitters, int revision)
{
    const varno::render::Settings s = sanitizedRenderSettings(settings);
    QJsonObject object{{"protocol", 1},
                       {"revision", revision},
                       {"profile", renderSettingsToJson(s, false)},
                       {"sunRay", lightDirection(s.sunAzimuth, s.sunElevation, -1.0)},
                       {"sunTint", colourTemperatureRgb(s.sunTemperature)}};
    if (emitters) {
        QJsonArray list;
        // The factor 0.1 turns millimetres into centimetres and y is mirrored, as in
        // lightDirection: (1000, 2000, 500) becomes [100, -200, 50]. Cone angles are halved, so an
        // outerAngle of 90 is sent as 45.
        for (const RenderLight& light : *emitters)
            list.append(QJsonObject{{"cm", QJsonArray{light.position.x * 0.1, light.position.y * -0.1, light.position.z * 0.1}},
                                    {"axis", lightDirection(light.azimuth, light.elevation, 1.0)},
                                    {"rgb", colourTemperatureRgb(light.temperature)},
                                    {"spot", light.spot},
                                    {"cd", light.strength * 65.0},
                                    {"rangeCm", light.range * 0.1},
                                    {"radiusCm", light.sourceRadius * 0.1},
                                    {"inner", light.innerAngle * 0.5},
                                    {"outer", light.outerAngle * 0.5}});
        object.insert("emitters", list);
    }
    return object;
}

bool UnrealLightingPublisher::publish(const QString& sessionFolder, const varno::render::Settings& settings,
                                      const std::vector<RenderLight>* emitters)
{
    const bool changed = emitters && *emitters != lastEmitters;
    if (!changed && !forceNext && settings == lastSettings)
        return true;
    const QString path = QDir(sessionFolder).filePath(QStringLiteral("lighting.json"));
    // Nothing is recorded on this way out, so the change is still pending on the next call.
    if (QFileInfo::exists(path))
        return false;
    if (!writeSessionJson(path, lightingJson(settings, changed ? emitters : nullptr, lastRevision + 1)))
        return false;
    if (changed)
        lastEmitters = *emitters;
    forceNext = false;
    // Kept as passed in, not sanitized, because the comparison above is made with unsanitized
    // settings too.
    lastSettings = settings;
    ++lastRevision;
    return true;
}

} // namespace ruvo
