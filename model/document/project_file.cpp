#include "model/document/project_file.h"

#include "model/records/project_data.h"
#include "model/document/objects_document.h"
#include "model/document/project_document.h"
#include "model/document/project_validation.h"

#include <QFile>
#include <QSaveFile>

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

qint64 writePiece(QIODevice& device, const char* data, qint64 length)
{
    const ProjectFileSeam seam = currentSeam();
    return seam.write ? seam.write(device, data, length) : device.write(data, length);
}

bool commitFile(QSaveFile& file)
{
    const ProjectFileSeam seam = currentSeam();
    return seam.commit ? seam.commit(file) : file.commit();
}

void openSaveFile(QSaveFile& file, const QString& path, const char* message)
{
    file.setObjectName(path);
    // Never fall back to writing the target in place: the old file must survive a failure.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        throwFileError(QString::fromUtf8(message), path, file.errorString());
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

void writeAllBytes(QIODevice& device, const char* data, qint64 length)
{
    qint64 written = 0;
    while (written < length) {
        const qint64 count = writePiece(device, data + written, std::min(length - written, pieceSize));
        if (count <= 0)
            throwFileError(QStringLiteral("Cannot write project"), device.objectName(), device.errorString());
        written += count;
    }
}

void backupProjectFile(const QString& path)
{
    QFile original(path);
    if (!original.open(QIODevice::ReadOnly))
        throwFileError(QStringLiteral("Cannot back up original"), path, original.errorString());
    const QString backupPath = path + QStringLiteral(".bak");
    QSaveFile backup(backupPath);
    openSaveFile(backup, backupPath, "Cannot create backup");
    // The backup is as private as the file it copies.
    if (!backup.setPermissions(original.permissions()))
        throwFileError(QStringLiteral("Cannot create backup"), backupPath, backup.errorString());

    const qint64 size = original.size();
    qint64 copied = 0;
    while (copied < size) {
        const QByteArray piece = original.read(std::min(size - copied, pieceSize));
        if (piece.isEmpty())
            throwFileError(QStringLiteral("Cannot read original for backup"), path, original.errorString());
        writeAllBytes(backup, piece.constData(), piece.size());
        copied += piece.size();
    }
    if (original.error() != QFileDevice::NoError || original.size() != size)
        throwFileError(QStringLiteral("Original changed during backup"), path, original.errorString());
    if (!commitFile(backup))
        throwFileError(QStringLiteral("Cannot commit backup"), backupPath, backup.errorString());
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
        QSaveFile file(path);
        openSaveFile(file, path, "Cannot save project");
        writeAllBytes(file, bytes.constData(), bytes.size());
        if (!commitFile(file))
            throwFileError(QStringLiteral("Cannot commit project"), path, file.errorString());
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
