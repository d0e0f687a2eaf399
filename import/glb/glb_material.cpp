/*
 * Maps a glTF material's JSON onto the fields of RenderMaterial, giving missing values a default
 * and clamping the factors to the ranges stated here. Texture slots go through the caller's
 * textureId callback, so image lookup and its errors stay with the caller. Features that are only
 * approximated are reported through addWarning and do not stop the conversion.
 */
#include "import/glb/glb_material.h"

#include "import/glb/glb_values.h"

#include <algorithm>
#include <cmath>

namespace ruvo {

namespace {

// A missing or non-numeric value takes the fallback; the result is clamped either way. With the
// roughness limits, 0 becomes 0.04 and 3 becomes 1.
double factor(const QJsonObject& object, const char* key, double fallback, double low, double high)
{
    return std::clamp(object.value(QLatin1String(key)).toDouble(fallback), low, high);
}

int srgbChannel(float linear)
{
    const float c = std::clamp(linear, 0.0f, 1.0f);
    const float encoded = c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
    return int(std::lround(encoded * 255.0f));
}

} // namespace

RenderMaterial glbRenderMaterial(const QJsonObject& material,
    const std::function<QString(const QJsonValue&)>& textureId, const std::function<void(const QString&)>& addWarning)
{
    const QJsonObject pbr = material.value(QStringLiteral("pbrMetallicRoughness")).toObject();
    const QJsonObject extensions = material.value(QStringLiteral("extensions")).toObject();
    RenderMaterial m;
    m.name = material.value(QStringLiteral("name")).toString().left(128);
    if (m.name.isEmpty())
        m.name = QStringLiteral("GLB material");
    m.category = QStringLiteral("GLB");
    const std::array<float, 4> base = glbVec4(pbr.value(QStringLiteral("baseColorFactor")), {1, 1, 1, 1});
    m.tint = QColor(srgbChannel(base[0]), srgbChannel(base[1]), srgbChannel(base[2]), 255);
    m.roughness = factor(pbr, "roughnessFactor", 1.0, 0.04, 1.0);
    m.metallic = factor(pbr, "metallicFactor", 1.0, 0.0, 1.0);
    m.albedo = textureId(pbr.value(QStringLiteral("baseColorTexture")));
    const QJsonValue normal = material.value(QStringLiteral("normalTexture"));
    m.normal = textureId(normal);
    m.normalStrength = factor(normal.toObject(), "scale", 1.0, 0.0, 2.0);
    m.roughnessMap = textureId(pbr.value(QStringLiteral("metallicRoughnessTexture")));
    // Channel 1 is green, where glTF packs roughness; the blue metalness channel is not used.
    m.roughnessChannel = 1;
    m.mirrored = false;
    m.ior = factor(extensions.value(QStringLiteral("KHR_materials_ior")).toObject(), "ior", 1.5, 1.0, 2.5);
    m.transmission = factor(extensions.value(QStringLiteral("KHR_materials_transmission")).toObject(),
        "transmissionFactor", 0.0, 0.0, 1.0);
    m.coat = factor(extensions.value(QStringLiteral("KHR_materials_clearcoat")).toObject(), "clearcoatFactor", 0.0,
        0.0, 1.0);

    const QString alphaMode = material.value(QStringLiteral("alphaMode")).toString(QStringLiteral("OPAQUE"));
    // The tint's alpha is fixed at 255, so a base alpha below 1 is lost even in OPAQUE mode and is
    // reported too.
    if (alphaMode != QLatin1String("OPAQUE") || base[3] < 1.0f)
        addWarning(QStringLiteral("Alpha cutouts and opacity are rendered opaque."));
    if (!m.roughnessMap.isEmpty() && m.metallic > 0.0)
        addWarning(QStringLiteral("Metalness uses the material factor; the green roughness channel is preserved."));
    if (material.contains(QStringLiteral("emissiveTexture")) || material.contains(QStringLiteral("emissiveFactor")))
        addWarning(QStringLiteral("Emissive materials do not create lights."));
    return m;
}

} // namespace ruvo
