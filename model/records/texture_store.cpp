/*
 * Keeps image bytes under their own hash and turns texture references back into pixels. Imported
 * files pass through storeTexture, so identical bytes share one id. Loading tries the built-in
 * pictures first and the store second.
 */
#include "model/records/texture_store.h"

#include "model/records/builtin_textures.h"
#include "model/records/render_material_json.h"

#include <QCryptographicHash>
#include <QFile>

#include <stdexcept>

namespace ruvo {

namespace {

constexpr qint64 maxTextureBytes = 67'108'864;

} // namespace

QString storeTexture(const QByteArray& bytes, TextureStore& store)
{
    const QString id = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    // Must come before the insert, because a throw here has to leave the store as it was.
    validateTextureData(id, bytes);
    store.insert(id, bytes);
    return id;
}

QString importTextureFile(const QString& path, TextureStore& store)
{
    QFile file(path);
    // Checked before reading so an oversized file is never loaded whole.
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxTextureBytes)
        throw std::runtime_error("Cannot read material image, or image exceeds 64 MiB");
    // Asks for one byte beyond the limit, so a file that grew after the size check, or that
    // reported no size, shows up as 67,108,865 bytes and is refused.
    const QByteArray bytes = file.read(maxTextureBytes + 1);
    if (bytes.size() > maxTextureBytes)
        throw std::runtime_error("Cannot read material image, or image exceeds 64 MiB");
    return storeTexture(bytes, store);
}

QImage loadMaterialTexture(const QString& reference, const TextureStore& store, int maxSide)
{
    if (reference.isEmpty())
        return {};
    if (isBuiltinMaterial(reference)) {
        // The built-in pictures are drawn by the program instead of shipped as files.
        const QByteArray png = builtinTexturePng(reference.mid(8));
        if (png.isEmpty())
            throw std::runtime_error("Bundled material texture is missing");
        return decodeTextureImage(png, maxSide);
    }
    const auto found = store.constFind(reference);
    if (found == store.constEnd())
        throw std::runtime_error("Custom material texture is missing");
    return decodeTextureImage(found.value(), maxSide);
}

} // namespace ruvo
