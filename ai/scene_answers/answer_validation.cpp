/*
 * Checks what the AI answered before it is used. answerAssignments takes the list out of the raw
 * bytes, and parseMaterialAssignments tests each element against the capture and the library, then
 * groups the targets by material. The capture must be the one whose part table the AI was given,
 * since part numbers are positions in it. Light answers have their own helpers for reading whole
 * numbers and spotting repeats.
 */
#include "ai/scene_answers/answer_validation.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <stdexcept>

namespace ruvo::ai_scene {

namespace {

const char* const invalidNumber = "The AI proposed an invalid part, face or material number.";

// A whole number within [low, high]; -1 (not a number) fails every range here.
bool wholeWithin(const QJsonValue& value, double low, double high)
{
    const double number = value.isDouble() ? value.toDouble() : -1.0;
    return number >= low && number <= high && number == std::floor(number);
}

const QRegularExpression& tintPattern()
{
    // Anchored at the very end: "$" alone would let a trailing line feed through.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("#[a-fA-F0-9]{6}")));
    return pattern;
}

} // namespace

QJsonArray answerAssignments(const QByteArray& answer)
{
    const QJsonValue list = QJsonDocument::fromJson(answer).object().value(QStringLiteral("assignments"));
    // A missing key or unparsable bytes also end up here, as neither yields an array. An empty
    // array passes and later gives an empty result.
    if (!list.isArray())
        throw std::runtime_error("The AI did not return a valid plan.");
    return list.toArray();
}

// Negative whole numbers pass through unchanged, so -3 stays -3. The caller still has to check the
// range.
double answerWholeNumber(const QJsonValue& value)
{
    const double number = value.isDouble() ? value.toDouble() : -1.0;
    return number == std::floor(number) ? number : -1.0;
}

std::vector<MaterialMatch> parseMaterialAssignments(const QJsonArray& assignments, const WhiteModelCapture& capture,
                                                    const QList<RenderMaterial>& library)
{
    std::vector<MaterialMatch> result;
    // The faces already taken, one set per part, with 0 standing for the whole part.
    std::vector<QSet<int>> assigned(capture.parts.size());
    for (const QJsonValue& value : assignments) {
        const QJsonObject element = value.toObject();
        const QJsonValue partValue = element.value(QStringLiteral("part"));
        if (!wholeWithin(partValue, 1.0, double(capture.parts.size())))
            throw std::runtime_error(invalidNumber);
        // Parts are numbered from 1 in the table but stored from 0. The range check has to come
        // before this conversion.
        const std::size_t partIndex = std::size_t(partValue.toDouble()) - 1;
        const CapturePart& part = capture.parts[partIndex];

        const QJsonValue faceValue = element.value(QStringLiteral("face"));
        if (!wholeWithin(faceValue, 0.0, 1'000'000.0))
            throw std::runtime_error(invalidNumber);
        const int face = int(faceValue.toDouble());
        const bool listed = face == 0
            ? part.wholeAllowed
            : std::any_of(part.faces.begin(), part.faces.end(), [face](const CaptureFace& f) { return f.face == face; });
        if (!listed)
            throw std::runtime_error("The AI tried to assign a surface outside the captured selection.");

        QSet<int>& faces = assigned[partIndex];
        // Refuses a repeated face, a face after its whole part, and a whole part after one of its
        // faces. Part 2 face 3 followed by part 2 face 0 fails on the last condition.
        if (faces.contains(face) || faces.contains(0) || (face == 0 && !faces.isEmpty()))
            throw std::runtime_error("The AI returned overlapping material assignments.");
        faces.insert(face);

        const QJsonValue presetValue = element.value(QStringLiteral("preset"));
        // Presets count from 0. With an empty library the upper limit is -1, so no preset is
        // accepted.
        if (!wholeWithin(presetValue, 0.0, double(library.size()) - 1.0))
            throw std::runtime_error(invalidNumber);
        RenderMaterial material = library[qsizetype(presetValue.toDouble())];

        const QString tint = element.value(QStringLiteral("tint")).toString();
        if (!tint.isEmpty()) {
            // The pattern is tested first because QColor would also accept names such as "red". A
            // missing or empty tint keeps the library's own.
            if (!tintPattern().match(tint).hasMatch())
                throw std::runtime_error("The AI proposed an invalid material tint.");
            material.tint = QColor(tint);
        }

        const MaterialTarget target = face == 0 ? MaterialTarget{part.id, 0, 0} : MaterialTarget{part.id, 1, face};
        // The search runs after the tint is set and compares the finished material, not the preset
        // number.
        const auto same = std::find_if(result.begin(), result.end(),
                                       [&material](const MaterialMatch& m) { return m.material == material; });
        if (same != result.end())
            same->targets.push_back(target);
        else
            result.push_back(MaterialMatch{material, {}, {target}});
    }
    return result;
}

bool isDuplicateLight(std::span<const RenderLight> lights, const RenderLight& light)
{
    for (const RenderLight& other : lights) {
        if (other.id == light.id)
            return true;
        // The limit is strict: lights exactly 25 apart both stay.
        if (length(other.position - light.position) < 25.0)
            return true;
    }
    return false;
}

} // namespace ruvo::ai_scene
