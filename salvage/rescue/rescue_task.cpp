/*
 * Carries copied model bytes through a chain of checks into a new project file. The bytes are
 * tested as project JSON, written to a staged file, compared, published without replacing
 * anything, compared again and finally loaded through the project reader. A step that fails throws
 * and ends the chain, and runRescueTask turns whatever was thrown into text for the dialog. The
 * test hooks are the one piece of shared state here and are reached under a mutex.
 */
#include "salvage/rescue/rescue_task.h"

#include "geometry/exact/entity_shape.h"
#include "model/document/project_file.h"
#include "model/records/entity_json.h"
#include "model/records/project_data.h"
#include "model/records/scene_hierarchy.h"
#include "platform/atomic_write.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <Standard_Failure.hxx>

#include <exception>
#include <mutex>
#include <stdexcept>

namespace ruvo {

namespace {

std::mutex& seamMutex()
{
    // A function-local static is built on first use and thread-safely, so the order of static
    // initialisation does not matter.
    static std::mutex mutex;
    return mutex;
}

RescueSeam& seamStorage()
{
    static RescueSeam seam;
    return seam;
}

// Hands out a copy, so the lock is released before a hook runs and the hook may itself call
// setRescueSeam without deadlocking.
RescueSeam currentSeam()
{
    std::lock_guard lock(seamMutex());
    return seamStorage();
}

// The message travels as UTF-8 inside the exception; runRescueTask decodes it the same way.
[[noreturn]] void refuse(const QString& text)
{
    throw std::runtime_error(text.toUtf8().toStdString());
}

// Looks at the outer frame only: format, units and a non-empty object list. The objects themselves
// are first loaded in readBackSummary, after the file has been published.
void checkRescueBytes(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        refuse(QStringLiteral("No varno model data was copied. Return to the model and press Ctrl+A, Ctrl+C."));
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        refuse(QStringLiteral("Clipboard does not contain valid project JSON"));
    const QJsonObject root = document.object();
    const QJsonValue format = root.value(QLatin1String("format"));
    const QJsonValue units = root.value(QLatin1String("units"));
    const QJsonValue objects = root.value(QLatin1String("objects"));
    if (!format.isString() || format.toString() != QLatin1String("Solvane") || !units.isString()
        || units.toString() != QLatin1String("mm") || !objects.isArray() || objects.toArray().isEmpty())
        refuse(QStringLiteral("Clipboard contains no varno model objects"));
}

bool somethingAt(const QString& path)
{
    const QFileInfo info(path);
    // A dangling link is still a name the rename would refuse.
    return info.exists() || info.isSymLink();
}

QByteArray readWhole(QFile& file)
{
    QByteArray bytes;
    // A read error ends this loop just as the end of the file does. The callers notice the
    // shortfall by comparing the result with the bytes they expect.
    for (;;) {
        const QByteArray piece = file.read(1'048'576);
        if (piece.isEmpty())
            return bytes;
        bytes.append(piece);
    }
}

} // namespace

void setRescueSeam(RescueSeam seam)
{
    std::lock_guard lock(seamMutex());
    seamStorage() = std::move(seam);
}

QJsonObject readBackSummary(const QString& path)
{
    const ProjectData project = loadProjectFile(path);
    const std::vector<Entity>& entities = project.objects;
    if (entities.empty())
        refuse(QStringLiteral("The rescue file contains no model objects"));

    qint64 groups = 0;
    qint64 geometry = 0;
    Bounds bounds;
    for (const Entity& entity : entities) {
        if (entity.kind == EntityKind::Group) {
            ++groups;
            continue;
        }
        const Bounds box = entityBounds(worldPlacedEntity(entities, entity));
        // The first box replaces the default bounds, so that default never enters the result. The
        // test counts geometry, not list position, because groups may come first in the list.
        if (geometry == 0)
            bounds = box;
        else
            bounds.unite(box);
        ++geometry;
    }
    if (geometry == 0)
        refuse(QStringLiteral("The rescue file contains only empty groups"));

    QJsonObject summary;
    // Groups are counted in here too: five entities of which two are groups give objects 5, groups
    // 2 and geometry_objects 3.
    summary.insert(QStringLiteral("objects"), qint64(entities.size()));
    summary.insert(QStringLiteral("groups"), groups);
    summary.insert(QStringLiteral("geometry_objects"), geometry);
    summary.insert(QStringLiteral("bounds_min_mm"), vec3ToJson(bounds.min));
    summary.insert(QStringLiteral("bounds_max_mm"), vec3ToJson(bounds.max));
    summary.insert(QStringLiteral("bytes"), QFileInfo(path).size());
    // Reached only once the file has loaded and the bounds of each non-group object have been
    // computed without a throw.
    summary.insert(QStringLiteral("exact_readback"), true);
    summary.insert(QStringLiteral("scope"), QStringLiteral("Copied model only; not a complete unsaved project"));
    return summary;
}

QJsonObject saveAndVerifyRescue(const QByteArray& bytes, const QString& targetPath)
{
    checkRescueBytes(bytes);
    // Refuses early with a clear message. A file that appears after this point is left to
    // commit(false) below.
    if (somethingAt(targetPath))
        refuse(QStringLiteral(
            "This file already exists. Choose a NEW recovery filename; existing files are never replaced."));

    {
        // Removed with this object unless it was published; a new file gets
        // the permissions an ordinary new file gets.
        AtomicFile temporary(targetPath, QStringLiteral(".rescue-XXXXXX"));
        if (!temporary.open())
            refuse(QStringLiteral("Cannot create a recovery file: ") + temporary.errorString());
        if (!temporary.write(bytes))
            refuse(QStringLiteral("Cannot write the complete recovery file: ") + temporary.errorString());
        // Opened anew by path, so the comparison sees what another reader of the staged file would
        // see.
        QFile written(temporary.stagedPath());
        if (!written.open(QIODevice::ReadOnly) || readWhole(written) != bytes)
            refuse(QStringLiteral("Recovery byte verification failed"));
        // Closed before publishing, as Windows can refuse to rename a file that is still open.
        written.close();

        if (const RescueSeam seam = currentSeam(); seam.beforePublish)
            seam.beforePublish(temporary.stagedPath());
        // Never over an existing file, also one that appeared meanwhile.
        if (!temporary.commit(false))
            refuse(QStringLiteral("Cannot publish the new recovery file: ") + temporary.errorString());
    }

    // The published file stays from here on, whatever the checks below find.
    if (const RescueSeam seam = currentSeam(); seam.afterPublish)
        seam.afterPublish(targetPath);
    {
        QFile published(targetPath);
        // The bytes can already be complete when a last read fails instead of meeting the end of
        // the file, so the error state is tested as well.
        if (!published.open(QIODevice::ReadOnly) || readWhole(published) != bytes
            || published.error() != QFileDevice::NoError)
            refuse(QStringLiteral("Saved recovery file differs from copied model"));
    }

    QJsonObject summary = readBackSummary(targetPath);
    // Hashes the bytes in memory, which the comparison above has just shown to equal the published
    // file.
    summary.insert(QStringLiteral("sha256"),
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
    summary.insert(QStringLiteral("byte_identical"), true);
    return summary;
}

QString runRescueTask(QByteArray bytes, QString targetPath)
{
    // Nothing may escape from here, since QFuture::result() would throw it again in poll() on the
    // GUI thread. Kernel failures get their own wording, and the last handler takes whatever is
    // neither of the two known kinds.
    try {
        const QJsonObject summary = saveAndVerifyRescue(bytes, targetPath);
        // 1'572'864 bytes come out as 1.5.
        const double mib = double(summary.value(QLatin1String("bytes")).toInteger()) / 1'048'576.0;
        // One multi-argument call, so a "%1" inside the path stays as it is.
        return QStringLiteral(
            "已另存並通過精確幾何讀回核對：\n%1\n%2 個物件（包括 %3 個群組），%4 MiB\n\n"
            "這只確認已複製的模型，未確認整份未儲存工程完整。請保持舊版開住，核對內容。\n\n%5")
            .arg(targetPath, QString::number(summary.value(QLatin1String("objects")).toInteger()),
                QString::number(summary.value(QLatin1String("groups")).toInteger()),
                QString::number(mib, 'f', 1),
                QString::fromUtf8(QJsonDocument(summary).toJson(QJsonDocument::Compact)));
    } catch (const Standard_Failure& failure) {
        return QStringLiteral("幾何核對未通過：%1\n若救援檔已寫出，工具會保留。請不要關閉舊版。\n%2")
            .arg(QString::fromUtf8(failure.GetMessageString()), targetPath);
    } catch (const std::exception& error) {
        return QStringLiteral("未完成救援：%1\n請不要關閉舊版。若已產生救援檔，請保留。\n%2")
            .arg(QString::fromUtf8(error.what()), targetPath);
    } catch (...) {
        return QStringLiteral("未完成救援：%1\n請不要關閉舊版。若已產生救援檔，請保留。\n%2")
            .arg(QStringLiteral("Unknown error"), targetPath);
    }
}

} // namespace ruvo
