#pragma once

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QString>

namespace ruvo {

// Embedded images by the lower-case hex SHA-256 of their bytes.
using TextureStore = QMap<QString, QByteArray>;

// Validates the bytes as a texture entry and stores them under their id,
// which it returns. Throws the validation's message and leaves the store
// unchanged on failure.
QString storeTexture(const QByteArray& bytes, TextureStore& store);

// Reads an image file of at most 64 MiB and stores it (storeTexture).
QString importTextureFile(const QString& path, TextureStore& store);

// Pixels behind a material's texture reference, fitted to maxSide; a null
// image for an empty reference. Throws when the texture is missing.
QImage loadMaterialTexture(const QString& reference, const TextureStore& store, int maxSide);

} // namespace ruvo
