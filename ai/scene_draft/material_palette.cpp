/*
 * Turns a finish word and an optional colour into a render material, stores it in the project
 * under a hash of its content, and returns the id with a display colour. The steps run in order:
 * finish values, colour override, validation, hash. The id must come last, since it has to match
 * the material as stored.
 */
#include "ai/scene_draft/material_palette.h"

#include "model/document/material_ids.h"
#include "model/records/project_data.h"
#include "model/records/render_material_json.h"

#include <QJsonValue>
#include <QRegularExpression>

#include <stdexcept>

namespace ruvo {

namespace {

const QString kGlass = QStringLiteral("glass");

// Sets the finish's own values on a default material; false for a word
// outside the palette.
bool applyFinish(const QString& finish, RenderMaterial& material)
{
    struct Finish {
        const char* word;
        const char* tint;
        const char* albedo;
        double roughness;
    };
    static const Finish finishes[] = {
        {"oak", "#c3976b", "builtin:oak", 0.5},
        {"walnut", "#775744", "builtin:walnut", 0.5},
        {"white", "#eee9df", "", 0.5},
        {"charcoal", "#3f4245", "", 0.5},
        {"stone", "#bcb5a6", "", 0.57},
        {"paint", "#a9b8a6", "", 0.5},
        {"glass", "#cfe5e9", "", 0.085},
    };
    for (const Finish& f : finishes) {
        if (finish != QLatin1String(f.word))
            continue;
        material.tint = QColor(QLatin1String(f.tint));
        material.albedo = QLatin1String(f.albedo);
        material.roughness = f.roughness;
        // Only glass sets these two; other finishes keep the defaults of RenderMaterial.
        if (finish == kGlass) {
            material.transmission = 0.96;
            material.glassThickness = 6.0;
        }
        return true;
    }
    return false;
}

} // namespace

DraftMaterial aiMaterialPalette(ProjectData& project, const QJsonObject& object)
{
    // Only a missing key means oak. A finish that is present but not text reads as an empty word
    // and throws below.
    const QString finish =
        object.contains(QStringLiteral("finish")) ? object.value(QStringLiteral("finish")).toString() : QStringLiteral("oak");
    RenderMaterial material;
    material.name = finish;
    if (!applyFinish(finish, material))
        throw std::runtime_error("未知材質。 / Unknown material.");
    if (object.contains(QStringLiteral("colour"))) {
        // Anchored on the whole text: "$" alone would let a trailing line break through.
        static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("#[0-9A-Fa-f]{6}")));
        const QString colour = object.value(QStringLiteral("colour")).toString();
        if (!pattern.match(colour).hasMatch())
            throw std::runtime_error("無效顏色。 / Invalid colour.");
        // Replaces just the tint, so walnut with a custom colour keeps its albedo and its
        // roughness of 0.5.
        material.tint = QColor(colour);
    }
    validateRenderMaterial(material);
    const QString id = renderMaterialHash(material);
    project.renderMaterials.insert(id, material);

    DraftMaterial answer{material.tint, id, finish};
    // Set after the material was stored, so the see-through alpha affects the display colour alone
    // and not the saved tint.
    if (finish == kGlass)
        answer.colour.setAlpha(96);
    return answer;
}

} // namespace ruvo
