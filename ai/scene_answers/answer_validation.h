#pragma once

#include "ai/scene_answers/capture_records.h"
#include "model/records/render_light.h"
#include "model/records/render_material.h"

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QString>

#include <span>
#include <vector>

namespace ruvo::ai_scene {

// The "assignments" array of an answer file's bytes; an unparsable file reads
// as an empty object, and anything but an array there is refused.
QJsonArray answerAssignments(const QByteArray& answer);

// A whole object (kind 0, index 0) or one face (kind 1, the face number).
struct MaterialTarget {
    QString objectId;
    int kind = 0;
    int index = 0;
    friend bool operator==(const MaterialTarget&, const MaterialTarget&) = default;
};

// One material of an answer with the targets it goes to; the texture store
// stays empty for library materials.
struct MaterialMatch {
    RenderMaterial material;
    QMap<QString, QByteArray> textures;
    std::vector<MaterialTarget> targets;
};

// The "assignments" of a material answer checked against the capture and the
// library, grouped by material in first-appearance order. Throws with the
// user's message at the first element that fails; nothing is returned then.
std::vector<MaterialMatch> parseMaterialAssignments(const QJsonArray& assignments, const WhiteModelCapture& capture,
                                                    const QList<RenderMaterial>& library);

// Whether `light` repeats one of `lights`: the same id, or closer than 25 mm.
bool isDuplicateLight(std::span<const RenderLight> lights, const RenderLight& light);

// The whole-number reading of an answer's number: the value when it is a
// JSON number equal to its floor, else -1 (so the range checks fail it).
double answerWholeNumber(const QJsonValue& value);

} // namespace ruvo::ai_scene
