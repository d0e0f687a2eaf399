/*
 * Handles the exchange with the external renderer through a session folder: it finds the program,
 * builds its command line, writes the scene and JSON files, and reads back the status and the
 * finished still. The status is checked for size and protocol, the still for size, dimensions and
 * decoding. Failures come back as false, empty or text values, and exceptions of the scene export
 * are turned into text. Copying a still tells an unreadable source apart from a target that
 * refused it.
 */
#include "unreal_bridge/session/renderer_launch.h"

#include "platform/atomic_write.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QJsonDocument>

#include <Standard_Failure.hxx>

#include <cmath>
#include <exception>

namespace ruvo {

QString unrealRendererPath(const QString& applicationFolder)
{
    // The program keeps the Windows layout; here it carries no ".exe".
    const QFileInfo program(QDir(applicationFolder)
                                .filePath(QStringLiteral("UnrealRenderer/VarnoUnreal/Binaries/Win64/VarnoUnreal-Win64-Shipping")));
    if (!program.isFile() || !program.isReadable())
        return {};
    return program.absoluteFilePath();
}

QStringList unrealLaunchArguments(const QString& sessionFolder, bool still, bool cinematic, const QSize& availableSize)
{
    QStringList arguments{QStringLiteral("-VarnoSession=") + QDir::toNativeSeparators(sessionFolder),
                          still ? QStringLiteral("-VarnoStill") : QStringLiteral("-VarnoWalk"), QStringLiteral("-Windowed")};
    int width = 1280;
    int height = 720;
    if (!still) {
        const int w = availableSize.width();
        const int h = availableSize.height();
        int k = 120;
        if (w > 0 && h > 0) {
            // k counts steps of 16 x 9 pixels, so the window keeps that ratio inside the area left
            // after the margins. For 1920 x 1080, min(1888 / 16, 1016 / 9) is 112, which gives
            // 1792 x 1008. k stays between 1 and 120, so the window is at most 1920 x 1080; an
            // empty area also takes 120.
            k = std::min((w - 32) / 16, (h - 64) / 9);
            if (k < 2)
                k = 1;
            if (k >= 120)
                k = 120;
        }
        width = 16 * k;
        height = 9 * k;
    }
    arguments << QStringLiteral("-ResX=%1").arg(width) << QStringLiteral("-ResY=%1").arg(height)
              << QStringLiteral("-NoSplash") << QStringLiteral("-dx12");
    if (still && cinematic)
        arguments << QStringLiteral("-VarnoPathTraced");
    else if (!still)
        arguments << QStringLiteral("-SystemSettings=VarnoWalk");
    return arguments;
}

int renderStatusInteger(const QJsonObject& status, const QString& key)
{
    const QJsonValue value = status.value(key);
    if (!value.isDouble())
        return 0;
    const double d = value.toDouble();
    // The range is checked before the cast because converting a double that int cannot hold is
    // undefined. 3.0 reads as 3, while 3.5 reads as 0.
    if (!std::isfinite(d) || d != std::trunc(d) || d < -2147483648.0 || d > 2147483647.0)
        return 0;
    return int(d);
}

bool renderStatusWindow(const QJsonObject& status, std::uint64_t& window)
{
    const QJsonValue value = status.value(QStringLiteral("hwnd"));
    if (!value.isString())
        return false;
    bool ok = false;
    // A string that does not parse sets window to 0, while a missing one leaves it untouched.
    window = value.toString().toULongLong(&ok, 10);
    return ok;
}

QJsonObject readRenderStatus(const QString& sessionFolder)
{
    QFile file(QDir(sessionFolder).filePath(QStringLiteral("status.json")));
    if (!file.open(QIODevice::ReadOnly) || file.size() > 65536)
        return {};
    // Read one byte past the limit, in case the file grew after the size check.
    const QByteArray bytes = file.read(65537);
    if (bytes.size() > 65536)
        return {};
    // Text that does not parse gives an empty object, which has no protocol and so ends in the
    // failed status below.
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    const QJsonValue protocol = object.value(QStringLiteral("protocol"));
    if (protocol.isDouble() && protocol.toDouble() == 1.0)
        return object;
    return QJsonObject{{"status", "failed"}, {"message", "varno renderer protocol version mismatch."}};
}

bool renderedStillValid(const QString& sessionFolder)
{
    const QString source = QDir(sessionFolder).filePath(QStringLiteral("still.png"));
    const QFileInfo info(source);
    // A missing file counts as size 0 here and is turned down by the reader below.
    if ((info.exists() ? info.size() : 0) > 104'857'600)
        return false;
    QImageReader reader(source, "png");
    // The dimensions are compared first, so a picture of another size is not decoded in full.
    return reader.size() == QSize(3840, 2160) && !reader.read().isNull();
}

bool takeRenderedStill(const QString& sessionFolder, const QString& targetPath, QString* writeError)
{
    return renderedStillValid(sessionFolder) && copyRenderedStill(sessionFolder, targetPath, writeError);
}

bool copyRenderedStill(const QString& sessionFolder, const QString& targetPath, QString* writeError)
{
    QFile in(QDir(sessionFolder).filePath(QStringLiteral("still.png")));
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // From here the still is good and only the target can fail.
    AtomicFile out(targetPath);
    const auto refused = [&] {
        if (writeError)
            *writeError = out.errorString();
        return false;
    };
    if (!out.open())
        return refused();
    for (;;) {
        if (in.atEnd())
            return out.commit() || refused();
        const QByteArray block = in.read(262'144);
        // An empty block before the end is a read error of the still, so writeError is left alone
        // and nothing is committed.
        if (block.isEmpty())
            return false;
        if (!out.write(block))
            return refused();
    }
}

QString exportSessionScene(const QString& sessionFolder, const ProjectData& project, const CameraPose& camera,
                           const GlbExportAids& aids)
{
    try {
        exportRenderSceneGlb(project, QDir(sessionFolder).filePath(QStringLiteral("scene.glb")), QStringLiteral("varno"),
                             camera, GlbSceneOptions{0, true, true}, aids);
        return {};
    } catch (const Standard_Failure& failure) {
        // A kernel failure without a text must not read as success.
        const QString text = QString::fromUtf8(failure.GetMessageString());
        return text.isEmpty() ? QString::fromUtf8(failure.DynamicType()->Name()) : text;
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    }
}

bool writeSessionJson(const QString& path, const QJsonObject& object, QString* errorText)
{
    QString error;
    const bool written = writeFileAtomically(path, QJsonDocument(object).toJson(QJsonDocument::Compact), error);
    // Also set on success, replacing whatever the caller had there.
    if (errorText)
        *errorText = error;
    return written;
}

} // namespace ruvo
