/*
 * Resolves a material's texture reference to a decoded image, from the program's resources or from
 * the given map.
 */
#include "mesh/workbench/material_texture.h"

#include "model/records/render_material_json.h"

#include <QFile>

#include <stdexcept>

namespace ruvo {

QImage loadMaterialTexture(const QString& reference, const QMap<QString, QByteArray>& textures, int maxSide)
{
    if (reference.isEmpty())
        return {};
    static const QString builtin = QStringLiteral("builtin:");
    if (reference.startsWith(builtin)) {
        // The rest of the name becomes a resource path: "builtin:oak" opens ":/materials/oak.png".
        QFile file(QStringLiteral(":/materials/") + reference.mid(builtin.size()) + QStringLiteral(".png"));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("Bundled material texture is missing");
        // A resource that opens but does not decode is reported just like one that is absent.
        const QImage image = decodeTextureImage(file.readAll(), maxSide);
        if (image.isNull())
            throw std::runtime_error("Bundled material texture is missing");
        return image;
    }
    const auto found = textures.constFind(reference);
    if (found == textures.constEnd())
        throw std::runtime_error("Custom material texture is missing");
    return decodeTextureImage(found.value(), maxSide);
}

} // namespace ruvo
