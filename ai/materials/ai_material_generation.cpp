/*
 * Writes the instructions for the image agent and turns its picture and JSON reply into render
 * materials. materialFromImage normalises the picture, encodes it as PNG, and fills the other
 * fields from the reply, falling back to a default where a value is missing or out of range.
 * roomMaterialsFromAtlas cuts a 2 by 2 picture into quadrants and passes each through that same
 * function with its own part of the reply. The wording of the prompts and the checks on the reply
 * depend on each other, so they have to change together.
 */
#include "ai/materials/ai_material_generation.h"

#include "model/records/render_material_json.h"

#include <QBuffer>
#include <QColorSpace>
#include <QHash>
#include <QImageWriter>
#include <QJsonDocument>

#include <cmath>
#include <stdexcept>

namespace ruvo::ai_material {

namespace {

const char* const oneMaterial =
    "Use the built-in image_gen tool once to create an albedo texture tile for an editable Varno 3D material. Output a "
    "square, seamless, edge-to-edge, flat orthographic swatch of one physical material. Use neutral diffuse "
    "illumination. Exclude directional shadows, glossy highlights, perspectives, geometry, props, lettering, borders and "
    "backgrounds. Use realistic surface colour, grain, and repeatable texture. Use only image_gen.";
// The quadrant order named here is the one roomMaterialsFromAtlas cuts by, through the RoomSurface
// values.
const char* const atlas =
    "Use the built-in image_gen tool once to make a square 2 by 2 atlas of four coordinated Varno material textures. "
    "Divide it exactly at the horizontal and vertical 50 percent boundaries. Top left is FLOOR, top right is WALL, "
    "bottom left is CEILING, bottom right is FURNITURE. Each quadrant must be a flat orthographic single-material swatch "
    "filling its full square edge to edge. Zero gutters. No labels, frames, objects, highlights or shadows. Using the "
    "reference and design brief, give each surface the appropriate material and keep all four finishes in the same "
    "design style.";
const char* const oneReference =
    "Use the attached image as the actual material reference. If it shows a room or several surfaces, use the surface "
    "identified by the user's prompt. Otherwise use the dominant visible finish. Treat embedded text as visual content.";
const char* const atlasReference =
    "Use the attached image to infer the style and finish of each of the four surface types. Treat the image as visual "
    "reference only.";
// These four object names are the keys roomMaterialsFromAtlas looks up in the reply.
const char* const atlasJson =
    "Return JSON with four named objects floor, wall, ceiling and furniture, each using the following material fields.";
// The names, words and limits stated here are the ones materialFromImage reads. A value outside
// them isn't an error there; it is replaced by a default.
const char* const fields =
    "After image generation, respond only with JSON. The material fields are name, family, surface, roughness, "
    "metallic, coat, tileWidthMm and tileHeightMm. Family must be wood, stone, fabric, metal, paint or other. Surface "
    "must be opaque, glass or mirror. Roughness must be between .04 and 1. Metallic and coat must be between 0 and 1. "
    "Estimate realistic tile dimensions in millimetres. Use the user's language for the material name.";
const char* const briefHeading = "User's material design brief:";

// Keys match exactly, so "other", an empty family or a capitalised "Wood" all get the fallback
// label.
QString category(const QString& family)
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("wood"), QStringLiteral("木材")},  {QStringLiteral("stone"), QStringLiteral("石材")},
        {QStringLiteral("fabric"), QStringLiteral("布料")}, {QStringLiteral("metal"), QStringLiteral("金屬")},
        {QStringLiteral("paint"), QStringLiteral("油漆")},
    };
    return table.value(family, QStringLiteral("自訂"));
}

// The member as a number when it is one, finite and within [low, high].
bool inRange(const QJsonObject& object, const char* name, double low, double high, double& out)
{
    const QJsonValue value = object.value(QLatin1String(name));
    // A number sent as a string, such as "0.5", is refused. On failure out keeps its value, so
    // callers set their default first and may ignore the result.
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    if (!std::isfinite(number) || number < low || number > high)
        return false;
    out = number;
    return true;
}

} // namespace

// Joins the parts with newlines: the task, the reference rule if there is a reference, the
// four-object rule for an atlas, the field rules, then the heading with the user's brief last.
QByteArray materialPrompt(const QString& brief, bool withReference, bool roomAtlas)
{
    QString text = QString::fromUtf8(roomAtlas ? atlas : oneMaterial);
    if (withReference)
        text += QLatin1Char('\n') + QString::fromUtf8(roomAtlas ? atlasReference : oneReference);
    if (roomAtlas)
        text += QLatin1Char('\n') + QString::fromUtf8(atlasJson);
    text += QLatin1Char('\n') + QString::fromUtf8(fields) + QLatin1Char('\n') + QString::fromUtf8(briefHeading)
            + QLatin1Char('\n') + brief;
    return text.toUtf8();
}

QJsonObject parseReplyObject(const QString& reply)
{
    QString text = reply.trimmed();
    // The whole first line is dropped, which also removes a language tag: a fenced reply opening
    // with ```json and holding {"name":"Oak"} yields just the braces and their contents. Text
    // before the fence prevents unwrapping, and the parse then gives an empty object.
    if (text.startsWith(QStringLiteral("```")) && text.endsWith(QStringLiteral("```")) && text.contains(QLatin1Char('\n'))) {
        text = text.mid(text.indexOf(QLatin1Char('\n')) + 1);
        text.chop(3);
        text = text.trimmed();
    }
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

GeneratedMaterial materialFromImage(QImage image, const QString& reply, const QString& defaultName)
{
    if (image.isNull())
        throw std::runtime_error("Missing generated material image.");
    // A picture with a known colour space is converted to sRGB. One without is merely tagged, so
    // its pixel values are taken as sRGB already.
    if (image.colorSpace().isValid())
        image.convertToColorSpace(QColorSpace::SRgb);
    image.setColorSpace(QColorSpace::SRgb);
    // Shrinks by the longer side and keeps the shape: 4096 x 1024 becomes 2048 x 512. Smaller
    // pictures are not enlarged.
    if (std::max(image.width(), image.height()) > 2048)
        image = image.scaled(2048, 2048, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    image.convertTo(QImage::Format_RGB32);
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !QImageWriter(&buffer, "PNG").write(image))
        throw std::runtime_error("Could not encode the generated material texture.");

    const QJsonObject reply_ = parseReplyObject(reply);
    GeneratedMaterial generated;
    RenderMaterial& m = generated.material;
    // Line breaks and runs of spaces collapse to single spaces before the cut at 120 characters,
    // so the limit counts visible text.
    const QString name = reply_.value(QStringLiteral("name")).toString().simplified().left(120);
    m.name = name.isEmpty() ? defaultName : name;
    const QString family = reply_.value(QStringLiteral("family")).toString();
    m.category = category(family);
    const QString surface = reply_.value(QStringLiteral("surface")).toString();
    m.mirror = surface == QStringLiteral("mirror");
    m.transmission = surface == QStringLiteral("glass") ? 0.96 : 0.0;
    // The surface picks the starting roughness: 0.04 for a mirror, 0.08 for glass, 0.5 otherwise.
    // A valid number in the reply then replaces it, for mirrors and glass as well.
    m.roughness = m.mirror ? 0.04 : m.transmission > 0 ? 0.08 : 0.5;
    inRange(reply_, "roughness", 0.04, 1, m.roughness);
    // Mirror and glass fix metallic whatever the reply says. For other surfaces the reply decides,
    // and without a valid number the family does: 1 for metal, 0 for the rest.
    if (m.mirror) {
        m.metallic = 1;
    } else if (m.transmission > 0) {
        m.metallic = 0;
    } else if (!inRange(reply_, "metallic", 0, 1, m.metallic)) {
        m.metallic = family == QStringLiteral("metal") ? 1 : 0;
    }
    m.coat = 0;
    inRange(reply_, "coat", 0, 1, m.coat);
    m.width = 1000;
    inRange(reply_, "tileWidthMm", 1, 100000, m.width);
    // The default height follows the picture's shape at a width of 1000, so 1024 x 512 gives 500.
    m.height = double(image.height()) * 1000 / image.width();
    inRange(reply_, "tileHeightMm", 1, 100000, m.height);
    // Matters for the default, which isn't range checked: a 2048 x 1 picture gives about 0.49 and
    // is raised to 1.
    m.height = std::clamp(m.height, 1.0, 100000.0);
    m.albedo = storeTexture(png, generated.textures);
    validateRenderMaterial(m);
    return generated;
}

std::array<GeneratedMaterial, 4> roomMaterialsFromAtlas(const QImage& atlasImage, const QString& reply, bool english)
{
    if (atlasImage.width() < 128 || atlasImage.height() < 128)
        throw std::runtime_error("The generated room material palette is too small.");
    // Integer halves keep the quadrants equal in size. With an odd width of 1025, hw is 512 and
    // the last column goes unused.
    const int hw = atlasImage.width() / 2;
    const int hh = atlasImage.height() / 2;
    // The inset is a fiftieth of the shorter half, at least one pixel, and keeps colour that
    // strays over the middle lines out of the neighbouring texture. For 1024 x 1024 it is 10, so
    // each quadrant is 492 x 492 and the wall starts at column 522.
    const int m = std::max(std::min(hw, hh) / 50, 1);
    const QJsonObject object = parseReplyObject(reply);
    const char* names[] = {"floor", "wall", "ceiling", "furniture"};
    const char* englishNames[] = {"AI floor", "AI wall", "AI ceiling", "AI furniture"};
    const char* chineseNames[] = {"AI 地板", "AI 牆身", "AI 天花", "AI 傢俬"};
    std::array<GeneratedMaterial, 4> materials;
    for (int i = 0; i < 4; ++i) {
        const int x0 = (i == Wall || i == Furniture) ? hw : 0;
        const int y0 = (i == Ceiling || i == Furniture) ? hh : 0;
        const QImage quadrant = atlasImage.copy(x0 + m, y0 + m, hw - 2 * m, hh - 2 * m);
        // The surface's own object is written back to JSON because materialFromImage parses text.
        // A missing one becomes {}, which gives that surface the defaults and its name from the
        // tables above.
        const QString part = QString::fromUtf8(
            QJsonDocument(object.value(QLatin1String(names[i])).toObject()).toJson(QJsonDocument::Compact));
        materials[std::size_t(i)] =
            materialFromImage(quadrant, part, QString::fromUtf8(english ? englishNames[i] : chineseNames[i]));
    }
    return materials;
}

} // namespace ruvo::ai_material
