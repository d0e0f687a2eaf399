#include "furniture/photo_form/reference_image.h"

#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <stdexcept>

namespace ruvo {

QImage loadReferenceImage(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || info.isRelative() || !info.exists() || !info.isFile())
        throw std::runtime_error("Choose a local PNG, JPEG or WebP image.");
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.canRead() ? reader.format().toLower() : QByteArray();
    if (format != "png" && format != "jpeg" && format != "webp")
        throw std::runtime_error("Choose a PNG, JPEG or WebP image.");
    // The header gives the size and the decoded format without decoding; a
    // photo too large to hold is refused here, in words, rather than by a
    // failed read later. The reader counts at least 4 bytes a pixel, and 8
    // for a 16-bit colour PNG.
    const QSize size = reader.size();
    const QImage::Format decoded = reader.imageFormat();
    const qint64 bits = decoded == QImage::Format_Invalid
        ? 32
        : std::max<qint64>(32, QImage::toPixelFormat(decoded).bitsPerPixel());
    const qint64 rowBytes = static_cast<qint64>(size.width()) * bits / 8;
    const qint64 limit = static_cast<qint64>(QImageReader::allocationLimit()) * 1024 * 1024;
    if (size.isValid() && limit > 0 && rowBytes * size.height() > limit)
        throw std::runtime_error(QStringLiteral("The photo is too large to open: %1 × %2 pixels need more than %3 MB. "
                                                "Use a smaller copy of it.")
                                     .arg(size.width())
                                     .arg(size.height())
                                     .arg(QImageReader::allocationLimit())
                                     .toStdString());
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        throw std::runtime_error(reader.errorString().toStdString());
    return image;
}

} // namespace ruvo
