#include "app/shell/render_image_files.h"

#include "platform/atomic_write.h"

#include <QBuffer>
#include <QColorSpace>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImageWriter>
#include <QRegularExpression>

#include <algorithm>

namespace ruvo {

namespace {

// The longest file name the file systems take, in encoded bytes.
constexpr qsizetype fileNameBytes = 255;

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

// The longest start of `text` of at most `characters` characters and
// `bytes` encoded bytes; a surrogate pair counts as one character and is
// never split.
QString cutName(const QString& text, qsizetype characters, qsizetype bytes)
{
    qsizetype end = 0;
    qsizetype used = 0;
    for (qsizetype taken = 0; end < text.size() && taken < characters; ++taken) {
        const qsizetype width = text[end].isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
        const qsizetype encoded = QStringView(text).mid(end, width).toUtf8().size();
        if (used + encoded > bytes)
            break;
        end += width;
        used += encoded;
    }
    return text.left(end);
}

} // namespace

QString renderBatchFilePath(const QString& folder, int index, const QString& viewName)
{
    QString name = viewName;
    name.replace(fileNameFilter(), QStringLiteral("_"));
    const QString number = QStringLiteral("%1 - ").arg(index + 1, 2, 10, QLatin1Char('0'));
    const auto copySuffix = [](int copy) { return copy < 2 ? QString() : QStringLiteral(" (%1)").arg(copy); };
    // The name, a copy number up to " (9999)" and ".png" fit one file name;
    // a later copy number cuts the name further.
    const auto pathFor = [&](int copy) {
        const qsizetype reserved = std::max(copySuffix(9999).toUtf8().size(), copySuffix(copy).toUtf8().size());
        const qsizetype room = fileNameBytes - number.toUtf8().size() - reserved - qsizetype(4);
        return folder + QLatin1Char('/') + number + cutName(name, 96, room) + copySuffix(copy) + QStringLiteral(".png");
    };
    QString path = pathFor(1);
    for (int copy = 2; occupied(path); ++copy)
        path = pathFor(copy);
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
