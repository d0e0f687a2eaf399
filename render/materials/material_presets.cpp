/*
 * Serves the choice of materials: lists and filters the library, paints swatches, loads preview
 * images in parallel, and translates between a material's fields and a single surface number.
 * Water is told by its category text, not by a flag, and both the search and the surface number
 * rely on it.
 */
#include "render/materials/material_presets.h"

#include "model/records/texture_store.h"

#include <QPainter>
#include <QtConcurrent/QtConcurrentMap>

#include <optional>

#include <cmath>
#include <stdexcept>

namespace ruvo {

namespace {

// Must equal the category the library gives its water presets, or they lose the search word and
// their surface class.
const QString water = QStringLiteral("水面");

int roundedChannel(double value)
{
    return std::clamp(static_cast<int>(std::lround(255.0 * value)), 0, 255);
}

} // namespace

QStringList materialCategories(const QList<RenderMaterial>& library)
{
    QStringList categories;
    for (const RenderMaterial& material : library)
        if (!categories.contains(material.category))
            categories.append(material.category);
    return categories;
}

bool materialMatchesSearch(const RenderMaterial& material, const QString& text, const QString& category)
{
    if (!category.isEmpty() && material.category != category)
        return false;
    // An empty text is contained in every name, so a blank search shows the whole category.
    const QString wanted = text.trimmed();
    return material.name.contains(wanted, Qt::CaseInsensitive) || material.category.contains(wanted, Qt::CaseInsensitive)
        || (material.category == water && QStringLiteral("water").contains(wanted, Qt::CaseInsensitive));
}

QImage materialSwatch(const QImage& albedo, const RenderMaterial& material, const QImage& normal)
{
    // 32-bit pixels are needed here and for `bumps`, as the rows below are read and written as
    // QRgb.
    QImage swatch = albedo.convertToFormat(QImage::Format_RGB32);
    if (swatch.isNull()) {
        swatch = QImage(96, 96, QImage::Format_RGB32);
        swatch.fill(Qt::white);
    }
    if (!normal.isNull()) {
        const QImage bumps = normal.scaled(swatch.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)
                                 .convertToFormat(QImage::Format_RGB32);
        const int height = swatch.height();
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<QRgb*>(swatch.scanLine(y));
            const auto* source = reinterpret_cast<const QRgb*>(bumps.constScanLine(y));
            for (int x = 0; x < swatch.width(); ++x) {
                // Red 128 is the level surface. At strength 1, red 151 gives 23 / 23 = 1, the full
                // highlight, and 128 or less gives 0.
                const double w = std::clamp(material.normalStrength * (qRed(source[x]) - 128) / 23.0, 0.0, 1.0);
                // Brightens from top to bottom and stays below 0.96, so even blue with its 0.04
                // more does not clip.
                const double v = 0.59 + 0.17 * y / height + 0.2 * w;
                row[x] = qRgb(roundedChannel(v), roundedChannel(v + 0.025), roundedChannel(v + 0.04));
            }
        }
    }
    QPainter painter(&swatch);
    // With an opaque tint, a white pixel becomes the tint itself and a darker one darkens it.
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    painter.fillRect(swatch.rect(), material.tint);
    // Lets go of the image before it is returned; the painter's destructor would run only after
    // the return value is made.
    painter.end();
    return swatch;
}

QHash<QString, QImage> materialPreviews(const QStringList& references, int maxSide)
{
    struct Loaded {
        QImage image;
        std::optional<std::string> error;
    };
    QStringList distinct = references;
    distinct.removeDuplicates();
    distinct.removeAll(QString());
    // Errors travel back as text, because QtConcurrent would replace a standard exception thrown
    // in a worker with its own type and the message would be lost.
    const QList<Loaded> loaded = QtConcurrent::blockingMapped(distinct, [maxSide](const QString& reference) {
        try {
            return Loaded{loadMaterialTexture(reference, {}, maxSide), std::nullopt};
        } catch (const std::exception& error) {
            return Loaded{QImage(), std::string(error.what())};
        }
    });
    // The results come in the order of `distinct`, so equal indices belong together and the first
    // error is the first in the list, not in time.
    QHash<QString, QImage> previews;
    for (qsizetype i = 0; i < distinct.size(); ++i) {
        if (loaded[i].error)
            throw std::runtime_error(*loaded[i].error);
        previews.insert(distinct[i], loaded[i].image);
    }
    return previews;
}

QString materialMapLabel(const QString& reference)
{
    if (reference.isEmpty())
        return QStringLiteral("—");
    if (reference.startsWith(QStringLiteral("builtin:")))
        return reference;
    return QStringLiteral("工程內嵌貼圖 · ") + (reference.size() > 12 ? reference.left(12) : reference);
}

int materialSurfaceChoice(const RenderMaterial& material)
{
    // The order decides mixed cases: water that also transmits light gives 3, not 1, and a mirror
    // wins over transmission.
    if (material.category == water)
        return 3;
    if (material.mirror)
        return 2;
    return material.transmission > 0.0 ? 1 : 0;
}

RenderMaterial materialWithSurfaceChoice(RenderMaterial material, int choice, const QList<RenderMaterial>& library)
{
    if (choice == 3) {
        if (library.size() < 6)
            throw std::runtime_error("The material library has no water presets");
        // Relies on the water presets being the last six of the library: with 40 materials this is
        // index 34. Materials added after them, or a different number of them, would shift it.
        RenderMaterial preset = library[library.size() - 6];
        preset.name = material.name;
        return preset;
    }
    // The built-in wave normals go with the water; any other normal map stays.
    if (material.normal.startsWith(QStringLiteral("builtin:water-")))
        material.normal.clear();
    // Each field below is written for all three classes, so nothing of the former one, such as a
    // mirror's metallic 1.0, stays behind.
    material.mirror = choice == 2;
    material.transmission = choice == 1 ? 0.963 : 0.0;
    material.ior = 1.52;
    material.roughness = choice == 0 ? 0.5 : (choice == 1 ? 0.055 : 0.04);
    material.metallic = choice == 2 ? 1.0 : 0.0;
    material.bump = 0.0;
    material.coat = 0.0;
    return material;
}

} // namespace ruvo
