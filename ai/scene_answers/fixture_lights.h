#pragma once

#include "ai/scene_answers/capture_records.h"
#include "model/records/render_light.h"

#include <QHash>
#include <QJsonArray>
#include <QString>

#include <vector>

namespace ruvo::ai_scene {

// The new lights of one fixture answer, in answer order: every plausible,
// new fixture becomes a light at the fixture, with its role recorded in
// `roles`. Throws with the user's message for an invalid answer, which then
// yields nothing.
std::vector<RenderLight> fixtureLights(const QJsonArray& assignments, const std::vector<CapturePart>& parts,
                                       const std::vector<RenderLight>& projectLights,
                                       const std::vector<RenderLight>& foundLights, QHash<QString, QString>& roles);

// The fixed id of the light made for the fixture object `objectId`.
QString fixtureLightId(const QString& objectId);

} // namespace ruvo::ai_scene
