#include "model/records/pdf_underlay_check.h"

#include <QBuffer>
#include <QImageReader>

#include <cmath>
#include <stdexcept>

namespace ruvo {

void validatePdfUnderlay(const PdfUnderlay& u)
{
    static const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
    if (u.id.isEmpty() || u.id.size() > 128 || u.name.size() > 512 || u.page < 1
        || u.png.size() > 12'582'912 || !u.png.startsWith(pngSignature))
        throw std::runtime_error("Invalid PDF underlay data (12 MiB/page limit)");
    for (double v : {u.origin.x, u.origin.y, u.origin.z, u.width, u.height, u.angle, u.opacity})
        if (!std::isfinite(v) || std::abs(v) > 10'000'000.0)
            throw std::runtime_error("Invalid PDF placement");
    if (u.width < 0.01 || u.height < 0.01 || u.opacity < 0.0 || u.opacity > 1.0 || u.plane < 0
        || u.plane > 2)
        throw std::runtime_error("Invalid PDF dimensions/plane");
    // Only the header is read: the page is not decoded here.
    QBuffer buffer;
    buffer.setData(u.png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > 4096 || size.height() > 4096)
        throw std::runtime_error("PDF image exceeds 4096 pixels");
}

} // namespace ruvo
