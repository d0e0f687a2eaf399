#pragma once

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QString>

namespace ruvo {

// The image behind a material's texture reference, scaled to fit `maxSide`:
// empty for an empty reference, "builtin:" names from the program's
// resources, other references from the project's embedded textures. Throws
// when the image is absent.
QImage loadMaterialTexture(const QString& reference, const QMap<QString, QByteArray>& textures, int maxSide);

} // namespace ruvo
