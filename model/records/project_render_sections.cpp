/*
 * Converts the render parts of a project between records and JSON: lights as an array, materials
 * and textures as objects keyed by id, and the HDR panorama as base64 text. Each reader checks a
 * value's JSON type before converting it, because Qt's conversions return a default on a mismatch
 * instead of failing. Problems found here go through fail, which throws, so a caller gets a whole
 * section or none of it. Fields added only under a condition when writing are optional when
 * reading, and the two sides must stay in step.
 */
#include "model/records/project_render_sections.h"

#include "model/records/entity_json.h"
#include "model/records/json_point.h"
#include "model/records/render_material_json.h"

#include <cmath>
#include <stdexcept>

namespace ruvo {

namespace {

[[noreturn]] void fail(const char* message)
{
    throw std::runtime_error(message);
}

// 44,739,244 characters of base64 carry 32 MiB.
constexpr qsizetype maxHdrBase64Length = 44'739'244;

} // namespace

// A missing key yields an undefined value, which is not a double, so absence and a wrong type fail
// in the same way.
double readLightNumber(const QJsonObject& light, const QString& key)
{
    const QJsonValue value = light.value(key);
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        fail("Invalid render light number");
    return value.toDouble();
}

QJsonArray renderLightsToJson(const std::vector<RenderLight>& lights)
{
    QJsonArray array;
    for (const RenderLight& l : lights) {
        QJsonObject o{{QStringLiteral("id"), l.id}, {QStringLiteral("name"), l.name},
            {QStringLiteral("position"), vec3ToJson(l.position)}, {QStringLiteral("enabled"), l.enabled},
            {QStringLiteral("spot"), l.spot}, {QStringLiteral("strength"), l.strength},
            {QStringLiteral("temperature"), l.temperature}, {QStringLiteral("range"), l.range},
            {QStringLiteral("sourceRadius"), l.sourceRadius}, {QStringLiteral("azimuth"), l.azimuth},
            {QStringLiteral("elevation"), l.elevation}, {QStringLiteral("innerAngle"), l.innerAngle},
            {QStringLiteral("outerAngle"), l.outerAngle}};
        // Written only for strips; when the key is absent, the reader leaves the default 0.0, so
        // other lights come back unchanged.
        if (l.linearLength > 0.0)
            o.insert(QStringLiteral("linearLength"), l.linearLength);
        array.append(o);
    }
    return array;
}

// Builds the list in array order and returns it only once every element has passed; a single bad
// light rejects the whole collection.
std::vector<RenderLight> readRenderLights(const QJsonValue& value)
{
    if (!value.isArray())
        fail("Invalid render light collection");
    std::vector<RenderLight> lights;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isObject())
            fail("Invalid render light");
        const QJsonObject o = element.toObject();
        // Without this check a missing id would become an empty string and a missing flag would
        // become false.
        if (!o.value(QStringLiteral("id")).isString() || !o.value(QStringLiteral("name")).isString()
            || !o.value(QStringLiteral("enabled")).isBool() || !o.value(QStringLiteral("spot")).isBool())
            fail("Invalid render light fields");
        RenderLight light;
        light.id = o.value(QStringLiteral("id")).toString();
        light.name = o.value(QStringLiteral("name")).toString();
        light.position = readReferencePoint(o.value(QStringLiteral("position")));
        light.enabled = o.value(QStringLiteral("enabled")).toBool();
        light.spot = o.value(QStringLiteral("spot")).toBool();
        light.strength = readLightNumber(o, QStringLiteral("strength"));
        // Optional: a light without this key keeps the record's default radius of 30.0. Strength,
        // temperature, range and the angles have no such fallback and must be present.
        if (o.contains(QStringLiteral("sourceRadius")))
            light.sourceRadius = readLightNumber(o, QStringLiteral("sourceRadius"));
        light.temperature = readLightNumber(o, QStringLiteral("temperature"));
        light.range = readLightNumber(o, QStringLiteral("range"));
        light.azimuth = readLightNumber(o, QStringLiteral("azimuth"));
        light.elevation = readLightNumber(o, QStringLiteral("elevation"));
        light.innerAngle = readLightNumber(o, QStringLiteral("innerAngle"));
        light.outerAngle = readLightNumber(o, QStringLiteral("outerAngle"));
        if (o.contains(QStringLiteral("linearLength")))
            light.linearLength = readLightNumber(o, QStringLiteral("linearLength"));
        lights.push_back(light);
    }
    return lights;
}

QJsonObject renderMaterialsToJson(const QMap<QString, RenderMaterial>& materials)
{
    QJsonObject o;
    for (auto it = materials.cbegin(); it != materials.cend(); ++it)
        o.insert(it.key(), renderMaterialToJson(it.value()));
    return o;
}

QMap<QString, RenderMaterial> readRenderMaterials(const QJsonValue& value)
{
    if (!value.isObject())
        fail("Invalid render library");
    QMap<QString, RenderMaterial> materials;
    const QJsonObject o = value.toObject();
    // An entry that is not an object becomes an empty object here, which renderMaterialFromJson
    // refuses because its name is missing.
    for (auto it = o.constBegin(); it != o.constEnd(); ++it)
        materials.insert(it.key(), renderMaterialFromJson(it.value().toObject()));
    return materials;
}

QJsonObject renderTexturesToJson(const QMap<QString, QByteArray>& textures)
{
    QJsonObject o;
    for (auto it = textures.cbegin(); it != textures.cend(); ++it)
        o.insert(it.key(), QString::fromLatin1(it.value().toBase64()));
    return o;
}

// Checks only the JSON types and the encoding; matching the bytes to their id and decoding the
// image is the work of validateTextureData.
QMap<QString, QByteArray> readRenderTextures(const QJsonValue& value)
{
    if (!value.isObject())
        fail("Invalid texture library");
    QMap<QString, QByteArray> textures;
    const QJsonObject o = value.toObject();
    for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
        if (!it.value().isString())
            fail("Invalid embedded texture");
        // Qt's default is to skip characters outside the base64 alphabet; the abort flag makes
        // damaged text fail instead of yielding altered bytes.
        const auto bytes = QByteArray::fromBase64Encoding(it.value().toString().toLatin1(),
            QByteArray::AbortOnBase64DecodingErrors);
        if (!bytes)
            fail("Invalid texture base64");
        textures.insert(it.key(), *bytes);
    }
    return textures;
}

QByteArray readHdrImage(const QJsonValue& value)
{
    // The limit is 11,184,811 groups of four characters, three bytes each; with one padding
    // character that is exactly 33,554,432 bytes.
    if (!value.isString() || value.toString().size() > maxHdrBase64Length)
        fail("Invalid embedded HDR panorama size");
    const auto bytes = QByteArray::fromBase64Encoding(value.toString().toLatin1(),
        QByteArray::AbortOnBase64DecodingErrors);
    // Empty text decodes without error, so emptiness needs its own test.
    if (!bytes || bytes.decoded.isEmpty())
        fail("Invalid embedded HDR panorama data");
    return *bytes;
}

} // namespace ruvo
