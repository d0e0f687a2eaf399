#include "model/document/project_file.h"

#include "model/records/project_data.h"
#include "model/document/objects_document.h"
#include "model/document/project_document.h"
#include "model/document/project_validation.h"
#include "platform/atomic_write.h"
#include "platform/file_name_fit.h"

#include <QFile>

#include <algorithm>
#include <exception>
#include <future>
#include <mutex>
#include <new>
#include <stdexcept>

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

// The last bytes that were read as a project in this process. Whether bytes
// read as a project depends on the bytes alone, so a file holding exactly these
// needs no second reading; any other content is read in full.
struct ProvenBytes {
    std::mutex mutex;
    QByteArray bytes;
};

ProvenBytes& provenBytes()
{
    static ProvenBytes proven;
    return proven;
}

void rememberProvenBytes(const QByteArray& bytes)
{
    ProvenBytes& proven = provenBytes();
    std::lock_guard lock(proven.mutex);
    proven.bytes = bytes;
}

QByteArray lastProvenBytes()
{
    ProvenBytes& proven = provenBytes();
    std::lock_guard lock(proven.mutex);
    return proven.bytes;
}

// Whether the file at path holds exactly the given bytes, compared piece by piece.
bool fileHolds(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (bytes.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() != bytes.size())
        return false;
    qint64 compared = 0;
    while (compared < bytes.size()) {
        const QByteArray piece = file.read(std::min(bytes.size() - compared, pieceSize));
        if (piece.isEmpty() || !std::equal(piece.cbegin(), piece.cend(), bytes.constData() + compared))
            return false;
        compared += piece.size();
    }
    return file.error() == QFileDevice::NoError && file.size() == bytes.size();
}

// Whether the file at path reads back as a project. A save whose read-back
// failed leaves damaged bytes there, which must never replace the backup.
bool readsBackAsProject(const QString& path)
{
    if (fileHolds(path, lastProvenBytes()))
        return true;
    try {
        const QByteArray bytes = readProjectFileBytes(path);
        (void)readProjectJson(bytes);
        rememberProvenBytes(bytes);
        return true;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        return false;
    }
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

void backupGoodProjectFile(const QString& path)
{
    // Only a file that holds a project is backed up; otherwise the existing
    // backup stays, so the file or its backup always holds the last good save.
    if (QFile::exists(path) && readsBackAsProject(path))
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
        // Checking the project, writing its objects and reading the file to be
        // backed up do not depend on each other, so they run side by side; their
        // faults are reported in the order of the steps, and nothing is written
        // before the check has passed.
        constexpr auto policy = std::launch::async | std::launch::deferred;
        std::future<void> checked = std::async(policy, [&project] { validateProjectData(project); });
        std::future<bool> previousGood;
        if (backup)
            previousGood = std::async(policy, [&path] { return QFile::exists(path) && readsBackAsProject(path); });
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
        if (backup && previousGood.get())
            backupProjectFile(path);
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
        ProjectData project = readProjectJson(bytes);
        rememberProvenBytes(bytes);
        return project;
    } catch (const std::bad_alloc&) {
        throw std::runtime_error("Insufficient memory to open this project");
    }
}

} // namespace ruvo
