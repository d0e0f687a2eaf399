#pragma once

#include "model/records/render_light.h"
#include "model/records/render_settings.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <vector>

namespace ruvo {

// What the renderer was last told of the lighting, and the writer of the next
// "lighting.json" once the previous one has been taken.
struct UnrealLightingPublisher {
    varno::render::Settings lastSettings;
    std::vector<RenderLight> lastEmitters;
    int lastRevision = 0;
    bool forceNext = false;

    // True when the renderer has, or gets with the file just written, exactly
    // these settings and emitters (null: the lights did not change).
    bool publish(const QString& sessionFolder, const varno::render::Settings& settings,
                 const std::vector<RenderLight>* emitters);
};

QJsonObject lightingJson(const varno::render::Settings& settings, const std::vector<RenderLight>* emitters, int revision);

// [s cos(az) cos(el), -s sin(az) cos(el), s sin(el)] in the renderer's axes.
QJsonArray lightDirection(double azimuthDegrees, double elevationDegrees, double sign);

} // namespace ruvo
