#pragma once

#include <QImage>
#include <QString>

namespace ruvo {

// One rendered page of a PDF file.
struct PdfPage {
    QImage image;       // longer side as many pixels as were asked for
    double width = 0;   // page size in millimetres, whatever the pixel count
    double height = 0;
    int pageCount = 0;  // pages in the document
};

// Renders page `pageIndex` (0-based) with `longestSidePixels` (256..4096) on the
// longer side; blocks until the page is drawn. Throws std::runtime_error with
// the user-facing text on any failure.
PdfPage renderPdf(const QString& path, int pageIndex, int longestSidePixels);

} // namespace ruvo
