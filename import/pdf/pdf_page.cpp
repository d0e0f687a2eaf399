#include "import/pdf/pdf_page.h"

#include "platform/pdf_raster.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace ruvo {

namespace {

constexpr qint64 maxPdfBytes = 134'217'728;
constexpr qint64 maxRasterBytes = 83'886'080;
constexpr auto operationTimeout = std::chrono::milliseconds(30'000);

[[noreturn]] void fail(const char* message)
{
    throw std::runtime_error(message);
}

[[noreturn]] void systemFailure(const QString& description)
{
    throw std::runtime_error("Windows could not render the PDF: " + description.trimmed().toStdString());
}

// Pixels of the rendered page: the longer side gets exactly n, the shorter one
// keeps the page's proportion and at least one pixel.
QSize destinationSize(float pageWidth, float pageHeight, int longestSidePixels)
{
    const int n = std::clamp(longestSidePixels, 256, 4096);
    const double longest = std::max(pageWidth, pageHeight);
    const auto side = [&](double extent) { return std::max(1, int(std::round(extent / longest * n))); };
    return {side(pageWidth), side(pageHeight)};
}

// What the waiting caller and the rendering thread share. `operation` counts
// the system operations begun, so the caller can give each its own time.
struct RenderTask {
    std::mutex mutex;
    std::condition_variable changed;
    int operation = 0;
    bool finished = false;
    std::optional<PdfPage> page;
    std::exception_ptr error;

    void begin()
    {
        const std::lock_guard lock(mutex);
        ++operation;
        changed.notify_all();
    }
};

PdfPage renderStages(const QString& path, int pageIndex, int longestSidePixels, RenderTask& task)
{
    task.begin();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        systemFailure(file.errorString());
    const qint64 size = file.size();
    if (size < 1 || size > maxPdfBytes)
        fail("Cannot read PDF (128 MiB limit)");
    const QByteArray bytes = file.read(size);
    if (bytes.size() != size)
        systemFailure(file.errorString());
    file.close();

    try {
        task.begin();
        const PdfRasterDocument document(bytes);
        const int pageCount = document.pageCount();
        if (pageIndex < 0 || pageIndex >= pageCount)
            fail("PDF page out of range");
        // The system reports page sizes in single precision.
        const QSizeF reported = document.pageSize(pageIndex);
        const float pageWidth = float(reported.width());
        const float pageHeight = float(reported.height());
        if (!std::isfinite(pageWidth) || !std::isfinite(pageHeight) || !(pageWidth > 0.0f) || !(pageHeight > 0.0f))
            fail("Invalid PDF page size");
        const QSize pixels = destinationSize(pageWidth, pageHeight, longestSidePixels);

        task.begin();
        const QByteArray png = document.renderPng(pageIndex, pixels);
        if (png.isEmpty() || png.size() > maxRasterBytes)
            fail("Invalid system PDF raster size");
        PdfPage page;
        page.image = QImage::fromData(png, "PNG");
        if (page.image.isNull() || page.image.size() != pixels)
            fail("Invalid PDF page bitmap");
        constexpr double millimetresPerPixel = 25.4 / 96.0;
        page.width = double(pageWidth) * millimetresPerPixel;
        page.height = double(pageHeight) * millimetresPerPixel;
        page.pageCount = pageCount;
        return page;
    } catch (const PdfSystemError& error) {
        systemFailure(QString::fromUtf8(error.what()));
    }
}

} // namespace

PdfPage renderPdf(const QString& path, int pageIndex, int longestSidePixels)
{
    // The renderer works on a thread of its own. An operation that outlasts
    // its time is given up: the thread is left to end on its own and what it
    // makes is dropped with the shared task.
    auto task = std::make_shared<RenderTask>();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    std::thread([task, absolute, pageIndex, longestSidePixels] {
        std::optional<PdfPage> page;
        std::exception_ptr error;
        try {
            page = renderStages(absolute, pageIndex, longestSidePixels, *task);
        } catch (...) {
            error = std::current_exception();
        }
        const std::lock_guard lock(task->mutex);
        task->page = std::move(page);
        task->error = error;
        task->finished = true;
        task->changed.notify_all();
    }).detach();

    std::unique_lock lock(task->mutex);
    int seen = task->operation;
    while (!task->finished) {
        if (!task->changed.wait_for(lock, operationTimeout, [&] { return task->finished || task->operation != seen; }))
            fail("Windows PDF operation timed out");
        seen = task->operation;
    }
    if (task->error)
        std::rethrow_exception(task->error);
    return std::move(*task->page);
}

} // namespace ruvo
