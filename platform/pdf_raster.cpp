/*
 * Opens a PDF held in memory with Qt's PDF module and turns single pages into PNG bytes. The
 * constructor either ends with a loaded document or throws, so the other methods need no check for
 * a failed load. Methods that take a page number pass it through checkPage first, and page numbers
 * start at zero.
 */
#include "platform/pdf_raster.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>

namespace ruvo {

// The order of the members matters: source points at bytes and document reads from source, so each
// must outlive the one after it. Destruction runs in reverse and keeps to that.
struct PdfRasterDocument::Impl {
    QByteArray bytes;
    QBuffer source{&bytes};
    QPdfDocument document;

    void checkPage(int index) const
    {
        if (index < 0 || index >= document.pageCount())
            throw PdfSystemError("The page number is outside the document.");
    }
};

PdfRasterDocument::PdfRasterDocument(const QByteArray& bytes) : impl(std::make_unique<Impl>())
{
    // Filled before the buffer is opened, and into the member source already points at; the copy
    // keeps the data alive for as long as the document reads from it.
    impl->bytes = bytes;
    impl->source.open(QIODevice::ReadOnly);
    impl->document.load(&impl->source);
    switch (impl->document.error()) {
    case QPdfDocument::Error::None:
        break;
    case QPdfDocument::Error::IncorrectPassword:
        throw PdfSystemError("The document is protected by a password.");
    case QPdfDocument::Error::UnsupportedSecurityScheme:
        throw PdfSystemError("The document is encrypted in a way that is not supported.");
    case QPdfDocument::Error::InvalidFileFormat:
        throw PdfSystemError("The file is damaged or is not a PDF document.");
    default:
        throw PdfSystemError("The document cannot be opened.");
    }
    if (impl->document.status() != QPdfDocument::Status::Ready)
        throw PdfSystemError("The document cannot be opened.");
}

PdfRasterDocument::~PdfRasterDocument() = default;

int PdfRasterDocument::pageCount() const
{
    return impl->document.pageCount();
}

// An A4 page of 595 by 842 points comes out as about 793.3 by 1122.7 pixels.
QSizeF PdfRasterDocument::pageSize(int index) const
{
    impl->checkPage(index);
    // Points are 1/72 inch.
    return impl->document.pagePointSize(index) * (96.0 / 72.0);
}

QByteArray PdfRasterDocument::renderPng(int index, QSize pixels) const
{
    impl->checkPage(index);
    // QSize counts as empty when either side is zero or negative.
    if (pixels.isEmpty())
        throw PdfSystemError("The page has no size to draw.");
    QPdfDocumentRenderOptions options;
    options.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Annotations);
    const QImage drawn = impl->document.render(index, pixels, options);
    if (drawn.isNull())
        throw PdfSystemError("The page cannot be drawn; the document is damaged.");
    // The renderer leaves bare paper transparent.
    QImage page(pixels, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.drawImage(QPoint(0, 0), drawn);
    // The painter must let go of the image before the image is saved.
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!page.save(&buffer, "PNG"))
        throw PdfSystemError("The drawn page cannot be encoded.");
    return png;
}

} // namespace ruvo
