#pragma once

#include <QByteArray>
#include <QSize>
#include <QSizeF>

#include <memory>
#include <stdexcept>

namespace ruvo {

// A failure of the system's PDF renderer; the text is its own description.
class PdfSystemError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Stands in for the system's PDF renderer: one opened document whose pages
// are drawn into PNG bytes. Every failure throws PdfSystemError. One thread
// at a time per document.
class PdfRasterDocument {
public:
    // Opens a document from its bytes; the caller bounds their size.
    explicit PdfRasterDocument(const QByteArray& bytes);
    ~PdfRasterDocument();
    PdfRasterDocument(const PdfRasterDocument&) = delete;
    PdfRasterDocument& operator=(const PdfRasterDocument&) = delete;

    int pageCount() const;
    // Size of a page in device-independent pixels (1/96 inch).
    QSizeF pageSize(int index) const;
    // The page drawn on opaque white to exactly `pixels`, encoded as PNG.
    QByteArray renderPng(int index, QSize pixels) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace ruvo
