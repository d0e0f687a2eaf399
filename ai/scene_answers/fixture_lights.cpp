/*
 * Turns the rows of an AI answer into render lights placed at captured parts. A row passes through
 * number checks, a type lookup, a size test and a duplicate test before its light is kept.
 * Malformed rows throw and so discard the whole answer, while implausible or duplicate ones are
 * just skipped. Roles are gathered locally and reach the caller's map only after the last row, so
 * a throw leaves that map as it was.
 */
#include "ai/scene_answers/fixture_lights.h"
#include "ai/scene_answers/answer_validation.h"

#include <QJsonObject>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <stdexcept>

namespace ruvo::ai_scene {

namespace {

const char* const invalidNumber = "The AI proposed an invalid part, face or material number.";

// Never changes: the same fixture gets the same light id on every run.
const QUuid fixtureNamespace(QStringLiteral("{6f1d3c2e-8b4a-5e07-9c61-2d7a0b58e413}"));

struct FixtureType {
    const char* key;
    const char* label;
    double strength;
    bool spot;
};

constexpr FixtureType fixtureTypes[] = {
    {"bulb", "燈膽 / Bulb", 2.3, false}, {"spot", "射燈 / Spot", 2.8, true}, {"strip", "燈帶 / Strip", 4.5, false}};

double degrees(double radians)
{
    return radians * 180.0 / std::numbers::pi;
}

} // namespace

// A version 5 UUID is a hash of namespace and name, so no table of given ids is needed; an equal
// object id gives an equal light id.
QString fixtureLightId(const QString& objectId)
{
    return QUuid::createUuidV5(fixtureNamespace, objectId.toUtf8()).toString(QUuid::WithoutBraces);
}

std::vector<RenderLight> fixtureLights(const QJsonArray& assignments, const std::vector<CapturePart>& parts,
                                       const std::vector<RenderLight>& projectLights,
                                       const std::vector<RenderLight>& foundLights, QHash<QString, QString>& roles)
{
    std::vector<RenderLight> made;
    QHash<QString, QString> madeRoles;
    QSet<int> seenParts;
    for (const QJsonValue& value : assignments) {
        const QJsonObject element = value.toObject();
        const double partNumber = answerWholeNumber(element.value(QStringLiteral("part")));
        // The range is tested on the double, before the cast, so a huge number cannot overflow the
        // int. With 12 parts, 1 to 12 pass and index 0 to 11.
        if (partNumber < 1.0 || partNumber > double(parts.size()))
            throw std::runtime_error(invalidNumber);
        const int number = int(partNumber);
        // Repeats are refused before the size tests, so naming a part twice fails the answer even
        // if its first row was skipped.
        if (seenParts.contains(number))
            throw std::runtime_error("The AI repeated a fixture.");
        seenParts.insert(number);
        const CapturePart& part = parts[std::size_t(number) - 1];

        const QJsonValue typeValue = element.value(QStringLiteral("type"));
        const FixtureType* type = nullptr;
        for (const FixtureType& each : fixtureTypes)
            if (typeValue.isString() && typeValue.toString() == QLatin1String(each.key))
                type = &each;
        if (!type)
            throw std::runtime_error("The AI proposed an unknown fixture type.");

        const double dx = part.bounds.max.x - part.bounds.min.x;
        const double dy = part.bounds.max.y - part.bounds.min.y;
        const bool strip = qstrcmp(type->key, "strip") == 0;
        if (strip) {
            // A strip must be clearly elongated: 1200 by 100 mm passes since 1200 >= 250, but 200
            // by 100 mm is skipped since 200 < 250. The negated test also skips NaN.
            if (!(part.horizontalLength >= 150.0 && part.horizontalLength <= 5000.0
                  && part.horizontalLength >= 2.5 * part.crossLength))
                continue;
        } else {
            const double extent = std::max(dx, dy);
            if (!(extent >= 10.0 && extent <= 1000.0))
                continue;
        }

        const QJsonValue faceValue = element.value(QStringLiteral("face"));
        // A missing face becomes -1 and throws, unlike 0, which is valid and means no particular
        // face.
        const double faceNumber = faceValue.isUndefined() ? -1.0 : answerWholeNumber(faceValue);
        if (faceNumber < 0.0 || faceNumber > 1'000'000.0)
            throw std::runtime_error(invalidNumber);
        const int face = int(faceNumber);
        const CaptureFace* listed = nullptr;
        for (const CaptureFace& each : part.faces)
            if (each.face == face)
                listed = &each;
        // A well-formed number that is not among the part's listed faces drops only this row.
        if (face != 0 && !listed)
            continue;

        RenderLight light;
        light.id = fixtureLightId(part.id);
        light.name = QString::fromUtf8(type->label) + QStringLiteral(" · P%1 ").arg(number) + part.name.left(80);
        const QJsonValue temperature = element.value(QStringLiteral("temperature"));
        light.temperature = std::clamp(temperature.isDouble() ? temperature.toDouble() : 3200.0, 2400.0, 6500.0);
        light.strength = type->strength;
        light.spot = type->spot;
        light.range = 5000.0;
        // A 100 mm wide fitting gets a radius of 36; a 20 mm one would get 7.2 and is raised to 9.
        light.sourceRadius = std::clamp(0.36 * std::min(dx, dy), 9.0, 120.0);
        // The starting placement is centred 22 mm below the part's underside, shining straight
        // down.
        light.position = {(part.bounds.min.x + part.bounds.max.x) / 2.0, (part.bounds.min.y + part.bounds.max.y) / 2.0,
                          part.bounds.min.z - 22.0};
        Vec3 direction{0.0, 0.0, -1.0};
        // The length test rules out a face whose outward vector is zero. Strips stay below the
        // part even when a face is named.
        if (listed && !strip && length(listed->outward) > 0.9) {
            light.position = listed->centre + 22.0 * listed->outward;
            direction = listed->outward;
        }
        if (light.spot) {
            light.innerAngle = 38.0;
            light.outerAngle = 74.0;
            // Straight down, (0, 0, -1), gives azimuth 0 and elevation -90.
            light.azimuth = degrees(std::atan2(direction.y, direction.x));
            light.elevation = degrees(std::atan2(direction.z, std::hypot(direction.x, direction.y)));
        }
        if (strip) {
            light.linearLength = part.horizontalLength;
            light.azimuth = part.heading;
        }

        // Comparing with `made` as well keeps only the first of two matching lights within one
        // answer. It comes before the role is stored, so a skipped light leaves no role.
        if (isDuplicateLight(projectLights, light) || isDuplicateLight(foundLights, light)
            || isDuplicateLight(made, light))
            continue;
        const QString role = element.value(QStringLiteral("role")).toString();
        if (role == QLatin1String("ambient") || role == QLatin1String("task") || role == QLatin1String("accent")
            || role == QLatin1String("decorative"))
            madeRoles.insert(light.id, role);
        made.push_back(light);
    }
    for (auto it = madeRoles.constBegin(); it != madeRoles.constEnd(); ++it)
        roles.insert(it.key(), it.value());
    return made;
}

} // namespace ruvo::ai_scene
