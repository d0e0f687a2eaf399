#include "model/document/project_file.h"

#include "model/records/project_data.h"
#include "model/document/objects_document.h"
#include "model/document/project_document.h"
#include "model/document/project_validation.h"
#include "platform/atomic_write.h"
#include "platform/file_name_fit.h"
#include "platform/file_stamp.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <future>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

namespace ruvo {

namespace {

constexpr qint64 pieceSize = 1'048'576;

std::mutex& seamMutex()
{
    static std::mutex mutex;
    return mutex;
}

ProjectFileSeam& seamStorage()
{
    static ProjectFileSeam seam;
    return seam;
}

ProjectFileSeam currentSeam()
{
    std::lock_guard lock(seamMutex());
    return seamStorage();
}

// Runs the test seam on a written temporary file before it takes its name.
void beforeCommit(const AtomicFile& file)
{
    if (const ProjectFileSeam seam = currentSeam(); seam.beforeCommit)
        seam.beforeCommit(file.stagedPath());
}

void openAtomicFile(AtomicFile& file, const char* message)
{
    if (!file.open())
        throwFileError(QString::fromUtf8(message), file.path(), file.errorString());
}

void commitAtomicFile(AtomicFile& file, const char* message)
{
    if (!file.commit())
        throwFileError(QString::fromUtf8(message), file.path(), file.errorString());
}

void writeAllBytes(AtomicFile& file, const QByteArray& bytes)
{
    if (!file.write(bytes))
        throwFileError(QStringLiteral("Cannot write project"), file.path(), file.errorString());
}

// The files that saves whose read-back failed left at their paths. Their
// bytes are not known to be what was saved, so they never replace the backup
// of the save before; a file changed or replaced since is backed up as any.
struct DamagedSaves {
    std::mutex mutex;
    std::vector<FileStamp> stamps;
};

DamagedSaves& damagedSaves()
{
    static DamagedSaves saves;
    return saves;
}

void rememberDamagedSave(const QString& path)
{
    const std::optional<FileStamp> stamp = fileStamp(path);
    if (!stamp)
        return;
    DamagedSaves& saves = damagedSaves();
    std::lock_guard lock(saves.mutex);
    // A few are plenty: the next good save of a file gives it a new stamp.
    if (saves.stamps.size() == 16)
        saves.stamps.erase(saves.stamps.begin());
    saves.stamps.push_back(*stamp);
}

bool leftByFailedReadBack(const QString& path)
{
    const std::optional<FileStamp> stamp = fileStamp(path);
    if (!stamp)
        return false;
    DamagedSaves& saves = damagedSaves();
    std::lock_guard lock(saves.mutex);
    return std::find(saves.stamps.cbegin(), saves.stamps.cend(), *stamp) != saves.stamps.cend();
}

// Reads the committed file back and compares it with the bytes written.
void verifySavedProject(const QString& path, const QByteArray& bytes)
{
    QFile saved(path);
    if (!saved.open(QIODevice::ReadOnly))
        throwFileError(QStringLiteral("Saved project readback failed"), path, saved.errorString());
    const qint64 count = bytes.size();
    if (saved.size() != count)
        throwFileError(QStringLiteral("Saved project readback failed"), path,
            QStringLiteral("size %1 differs from %2 bytes written").arg(saved.size()).arg(count));
    qint64 compared = 0;
    while (compared < count) {
        const QByteArray piece = saved.read(std::min(count - compared, pieceSize));
        if (piece.isEmpty()
            || !std::equal(piece.cbegin(), piece.cend(), bytes.constData() + compared))
            throwFileError(QStringLiteral("Saved project readback mismatch"), path, saved.errorString());
        compared += piece.size();
    }
    if (saved.error() != QFileDevice::NoError)
        throwFileError(QStringLiteral("Saved project readback failed"), path, saved.errorString());
}

} // namespace

void setProjectFileSeam(ProjectFileSeam seam)
{
    std::lock_guard lock(seamMutex());
    seamStorage() = std::move(seam);
}

void throwFileError(const QString& message, const QString& path, const QString& errorText)
{
    const QString text = message + QStringLiteral(": ") + path + QStringLiteral(" \u2014 ") + errorText;
    throw std::runtime_error(text.toUtf8().toStdString());
}

void backupProjectFile(const QString& path)
{
    QFile original(path);
    if (!original.open(QIODevice::ReadOnly))
        throwFileError(QStringLiteral("Cannot back up original"), path, original.errorString());
    // The backup replaces the earlier one in one step, so a backup is whole at
    // every instant; a name with no room for ".bak" is cut to make some.
    AtomicFile backup(siblingPath(path, QStringLiteral(".bak")));
    openAtomicFile(backup, "Cannot create backup");
    // The backup is as private as the file it copies.
    if (!backup.setPermissions(original.permissions()))
        throwFileError(QStringLiteral("Cannot create backup"), backup.path(), backup.errorString());

    const qint64 size = original.size();
    qint64 copied = 0;
    while (copied < size) {
        const QByteArray piece = original.read(std::min(size - copied, pieceSize));
        if (piece.isEmpty())
            throwFileError(QStringLiteral("Cannot read original for backup"), path, original.errorString());
        writeAllBytes(backup, piece);
        copied += piece.size();
    }
    beforeCommit(backup);
    if (original.error() != QFileDevice::NoError || original.size() != size)
        throwFileError(QStringLiteral("Original changed during backup"), path, original.errorString());
    commitAtomicFile(backup, "Cannot commit backup");
}

void backupExistingProjectFile(const QString& path)
{
    if (QFileInfo(path).isFile() && !leftByFailedReadBack(path))
        backupProjectFile(path);
}

void writeAndVerifyProjectFile(const QString& path, const QByteArray& bytes)
{
    {
        AtomicFile file(path);
        openAtomicFile(file, "Cannot save project");
        writeAllBytes(file, bytes);
        beforeCommit(file);
        commitAtomicFile(file, "Cannot commit project");
    }

    if (const ProjectFileSeam seam = currentSeam(); seam.beforeReadBack)
        seam.beforeReadBack(path);

    try {
        verifySavedProject(path, bytes);
    } catch (...) {
        rememberDamagedSave(path);
        throw;
    }
}

QByteArray readProjectFileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throwFileError(QStringLiteral("Cannot open project"), path, file.errorString());
    const qint64 size = file.size();
    QByteArray bytes;
    bytes.reserve(qsizetype(size));
    for (;;) {
        const QByteArray piece = file.read(pieceSize);
        if (piece.isEmpty())
            break;
        bytes.append(piece);
    }
    if (file.error() != QFileDevice::NoError || bytes.size() != size || file.size() != size)
        throwFileError(QStringLiteral("Cannot read complete project"), path, file.errorString());
    return bytes;
}

void saveProjectFile(const QString& path, const ProjectData& project, bool backup)
{
    try {
        // Checking the project and writing its objects do not depend on each
        // other, so they run side by side; their faults are reported in the
        // order of the steps, and nothing is written before the check has passed.
        constexpr auto policy = std::launch::async | std::launch::deferred;
        std::future<void> checked = std::async(policy, [&project] { validateProjectData(project); });
        std::exception_ptr writeFault;
        QByteArray items;
        try {
            items = objectsJsonItems(project.objects);
        } catch (...) {
            writeFault = std::current_exception();
        }
        checked.get();
        if (writeFault)
            std::rethrow_exception(writeFault);
        const QByteArray bytes = writeProjectJson(project, items);
        if (backup)
            backupExistingProjectFile(path);
        writeAndVerifyProjectFile(path, bytes);
    } catch (const std::bad_alloc&) {
        throw std::runtime_error(
            "Insufficient memory to save project; keep the open project and retry after freeing memory");
    }
}

ProjectData loadProjectFile(const QString& path)
{
    try {
        const QByteArray bytes = readProjectFileBytes(path);
        return readProjectJson(bytes);
    } catch (const std::bad_alloc&) {
        throw std::runtime_error("Insufficient memory to open this project");
    }
}

} // namespace ruvo
