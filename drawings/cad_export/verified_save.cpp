#include "drawings/cad_export/verified_save.h"

#include "drawings/cad_export/cad_error.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <filesystem>
#include <system_error>

namespace ruvo {
namespace {

[[noreturn]] void saveFailed(const QString& reason)
{
    throwRuntimeError(QStringLiteral("DXF save failed: ") + reason);
}

// A new file beside the target, created with the permissions a new file gets.
void openStaged(const QString& target, QFile& file)
{
    for (int attempt = 0;; ++attempt) {
        file.setFileName(target + QStringLiteral(".%1.part").arg(QRandomGenerator::global()->generate(), 8, 16,
                                                                  QLatin1Char('0')));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return;
        if (attempt == 16 || !QFileInfo::exists(file.fileName()))
            saveFailed(file.errorString());
    }
}

} // namespace

void saveVerifiedDxf(const QString& path, const QByteArray& bytes,
                     const std::function<void(const QString& staged)>& beforeReadBack)
{
    // A link is followed, so the file it names is replaced, as a save file does.
    const QFileInfo given(path);
    const QString target = given.isSymLink() ? given.symLinkTarget() : path;

    QFile staged;
    openStaged(target, staged);
    struct Cleanup {
        QFile& file;
        bool keep = false;
        ~Cleanup()
        {
            if (!keep)
                file.remove();
        }
    } cleanup{staged};

    // A write that stops short (a full disk, a file-size limit) sets no
    // error; the next one says why.
    for (qint64 written = 0; written < bytes.size();) {
        const qint64 count = staged.write(bytes.constData() + written, bytes.size() - written);
        if (count <= 0)
            saveFailed(staged.errorString());
        written += count;
    }
    if (!staged.flush())
        saveFailed(staged.errorString());
    staged.close();
    const QFileInfo existing(target);
    if (existing.exists() && !existing.isDir())
        staged.setPermissions(existing.permissions());

    if (beforeReadBack)
        beforeReadBack(staged.fileName());
    QFile disk(staged.fileName());
    if (!disk.open(QIODevice::ReadOnly) || disk.size() != bytes.size() || disk.readAll() != bytes)
        throwRuntimeError(QStringLiteral("DXF disk read-back mismatch"));
    disk.close();

    std::error_code error;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(staged.fileName()).toStdString()),
                            std::filesystem::path(QFile::encodeName(target).toStdString()), error);
    if (error)
        saveFailed(QString::fromStdString(error.message()));
    cleanup.keep = true;
}

} // namespace ruvo
