#pragma once

#include "import/pdf/pdf_page.h"
#include "model/records/pdf_underlay.h"

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QString>

namespace ruvo {

// A new underlay (fresh id, plan plane, origin corner at zero) showing a
// rendered page at its true size; `pageIndex` is 0-based. Throws
// std::runtime_error when the page cannot be stored or is invalid.
PdfUnderlay underlayFromPage(const PdfPage& page, const QString& name, int pageIndex);

// Decodes an underlay's PNG; a null image when it does not decode. Bytes whose
// chunks do not fit in them are refused before the decoder sees them, since it
// would reserve what a chunk's length claims.
QImage underlayImage(const QByteArray& png);

// Scales the page about its origin corner so that the two points, in pixels of
// the stored image, lie `knownDistance` millimetres apart. Only width and
// height change; on failure the underlay is left as it was and
// std::runtime_error is thrown.
void calibrateUnderlay(PdfUnderlay& underlay, QPointF first, QPointF second, double knownDistance);

} // namespace ruvo
