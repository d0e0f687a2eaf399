#include "app/shell/render_image_files.h"

#include "platform/atomic_write.h"

#include <QBuffer>
#include <QColorSpace>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImageWriter>
#include <QRegularExpression>

namespace ruvo {

namespace {

const QRegularExpression& fileNameFilter()
{
    static const QRegularExpression filter(QStringLiteral("[\\\\/:*?\"<>|\\x{0000}-\\x{001F}]"));
    return filter;
}

bool occupied(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The pixels and colour space without any text the renderer attached, so the
// file carries exactly the entries chosen here.
QImage withoutTexts(const QImage& image)
{
    QImage bare(image.constBits(), image.width(), image.height(), image.bytesPerLine(), image.format());
    bare.setColorSpace(image.colorSpace());
    bare.setDotsPerMeterX(image.dotsPerMeterX());
    bare.setDotsPerMeterY(image.dotsPerMeterY());
    return bare.copy();
}

} // namespace

QString renderBatchFilePath(const QString& folder, int index, const QString& viewName)
{
    QString name = viewName;
    name.replace(fileNameFilter(), QStringLiteral("_"));
    const QString base = QStringLiteral("%1 - %2").arg(index + 1, 2, 10, QLatin1Char('0')).arg(name.left(96));
    QString path = folder + QLatin1Char('/') + base + QStringLiteral(".png");
    for (int copy = 2; occupied(path); ++copy)
        path = folder + QLatin1Char('/') + base + QStringLiteral(" (%1).png").arg(copy);
    return path;
}

bool writeRenderImagePng(const QImage& image, const QString& viewName, const QString& path, bool replace,
    QString& fileError, QString& writerError)
{
    static const char* const renderKeys[] = {"RenderBackend", "ImageReconstruction", "RenderInputResolution",
        "ReconstructionSamples", "PathSamples", "PathDepth", "PathDenoiser"};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setText(QStringLiteral("Software"), QStringLiteral("varno ") + QCoreApplication::applicationVersion());
    writer.setText(QStringLiteral("ViewName"), viewName);
    for (const char* key : renderKeys) {
        const QString value = image.text(QString::fromLatin1(key));
        if (!value.isEmpty())
            writer.setText(QString::fromLatin1(key), value);
    }
    AtomicFile file(path);
    if (!file.open()) {
        fileError = file.errorString();
        return false;
    }
    if (image.isNull() || !writer.write(withoutTexts(image))) {
        writerError = writer.errorString();
        file.cancel();
        return false;
    }
    if (!file.write(bytes) || !file.commit(replace)) {
        fileError = file.errorString();
        return false;
    }
    return true;
}

} // namespace ruvo
