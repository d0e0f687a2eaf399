/*
 * Encodes the image into memory first and passes only finished PNG bytes to the atomic file
 * writer, so a null image or a failed encoding is reported before the path is touched.
 */
#include "viewport/presentation/presentation_image.h"

#include "platform/atomic_write.h"

#include <QBuffer>
#include <QImageWriter>

namespace ruvo {

bool writePresentationPng(const QImage& image, const QString& path, QString& error)
{
    if (image.isNull()) {
        error = QStringLiteral("沒有可儲存的渲染圖片。");
        return false;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) {
        error = writer.errorString();
        return false;
    }
    return writeFileAtomically(path, bytes, error);
}

} // namespace ruvo
