/*
 * Checks an underlay in stages and throws at the first stage that fails. Later stages rely on
 * earlier ones: the range tests need finite numbers, and the pixel size is read from bytes already
 * known to start with the PNG signature.
 */
#include "model/records/pdf_underlay_check.h"

#include <cmath>
#include <stdexcept>

namespace ruvo {

void validatePdfUnderlay(const PdfUnderlay& u)
{
    static const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
    if (u.id.isEmpty() || u.id.size() > 128 || u.name.size() > 512 || u.page < 1
        || u.png.size() > 12'582'912 || !u.png.startsWith(pngSignature))
        throw std::runtime_error("Invalid PDF underlay data (12 MiB/page limit)");
    // This comes before the range tests because NaN compares false with every bound and would pass
    // them.
    for (double v : {u.origin.x, u.origin.y, u.origin.z, u.width, u.height, u.angle, u.opacity})
        if (!std::isfinite(v) || std::abs(v) > 10'000'000.0)
            throw std::runtime_error("Invalid PDF placement");
    if (u.width < 0.01 || u.height < 0.01 || u.opacity < 0.0 || u.opacity > 1.0 || u.plane < 0
        || u.plane > 2)
        throw std::runtime_error("Invalid PDF dimensions/plane");
    // The size comes from the header chunk alone: no decoder sees the bytes here.
    const auto word = [&](int at) {
        // Each char goes through quint8 first, since a signed char of 0x80 or more would spread
        // its sign bits over the higher bytes.
        return quint32(quint8(u.png[at])) << 24 | quint32(quint8(u.png[at + 1])) << 16
            | quint32(quint8(u.png[at + 2])) << 8 | quint32(quint8(u.png[at + 3]));
    };
    const bool header = u.png.size() >= 24 && word(8) == 13 && u.png.mid(12, 4) == "IHDR";
    const quint32 width = header ? word(16) : 0;
    const quint32 height = header ? word(20) : 0;
    if (width < 1 || height < 1 || width > 4096 || height > 4096)
        throw std::runtime_error("PDF image exceeds 4096 pixels");
}

} // namespace ruvo
