/*
 * Builds, decodes and rescales the record that shows a PDF page under a plan. The page image is
 * stored as PNG bytes, and calibration decodes those bytes again because the picked points are in
 * pixels while the record's size is in millimetres. Both functions that produce a record run
 * validatePdfUnderlay before the caller gets the result.
 */
#include "import/pdf/underlay_record.h"

#include "model/records/pdf_underlay_check.h"

#include <QBuffer>
#include <QImage>
#include <QUuid>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace ruvo {

PdfUnderlay underlayFromPage(const PdfPage& page, const QString& name, int pageIndex)
{
    PdfUnderlay underlay;
    underlay.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    underlay.name = name;
    // Page numbers are stored from 1, so index 0 becomes 1. The sum is made in 64 bits and capped,
    // because adding 1 to the largest int would overflow.
    underlay.page = static_cast<std::int32_t>(
        std::min<qint64>(qint64(pageIndex) + 1, std::numeric_limits<std::int32_t>::max()));
    underlay.width = page.width;
    underlay.height = page.height;
    QBuffer buffer(&underlay.png);
    buffer.open(QIODevice::WriteOnly);
    if (page.image.isNull() || !page.image.save(&buffer, "PNG"))
        throw std::runtime_error("Cannot store PDF page");
    validatePdfUnderlay(underlay);
    return underlay;
}

QImage underlayImage(const QByteArray& png)
{
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    if (!png.startsWith(signature))
        return {};
    // Each chunk: 4-byte length, 4-byte type, data, 4-byte checksum.
    qsizetype at = signature.size();
    for (;;) {
        // 12 bytes are a chunk without data. Running out of bytes before IEND gives a null image,
        // and passing this test keeps the subtraction below from going negative.
        if (png.size() - at < 12)
            return {};
        const auto byte = [&](qsizetype i) { return quint32(quint8(png[at + i])); };
        const quint32 length = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
        // With 20 bytes left, a chunk may claim at most 8 bytes of data.
        if (length > quint32(png.size() - at - 12))
            return {};
        const bool end = png.mid(at + 4, 4) == "IEND";
        at += 12 + qsizetype(length);
        if (end)
            break;
    }
    return QImage::fromData(png, "PNG");
}

void calibrateUnderlay(PdfUnderlay& underlay, QPointF first, QPointF second, double knownDistance)
{
    const QImage image = underlayImage(underlay.png);
    if (image.isNull())
        throw std::runtime_error("Unreadable underlay image");
    const auto inside = [&](QPointF p) {
        return p.x() >= 0.0 && p.x() <= image.width() && p.y() >= 0.0 && p.y() <= image.height();
    };
    if (!inside(first) || !inside(second) || !std::isfinite(knownDistance) || !(knownDistance > 0.0))
        throw std::runtime_error("Select two points inside the page and enter a positive distance");
    const double dx = second.x() - first.x();
    const double dy = second.y() - first.y();
    // Each axis is converted with its own millimetres per pixel. On an image 1000 pixels and 200
    // mm wide, a horizontal distance of 500 pixels measures 100 mm; a known distance of 150 mm
    // then gives scale 1.5 and a new width of 300 mm.
    const double measured = std::hypot(dx * underlay.width / image.width(), dy * underlay.height / image.height());
    if (measured < 1e-8 || std::abs(dx) + std::abs(dy) < 2.0)
        throw std::runtime_error("Calibration points are too close");
    const double scale = knownDistance / measured;
    // Work on a copy, so that a validation failure leaves the caller's record untouched.
    PdfUnderlay calibrated = underlay;
    calibrated.width = underlay.width * scale;
    calibrated.height = underlay.height * scale;
    validatePdfUnderlay(calibrated);
    underlay = calibrated;
}

} // namespace ruvo
