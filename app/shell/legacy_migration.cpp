/*
 * Carries an earlier installation's files and settings over to the current one. Files are copied
 * first, then missing settings are filled in, and the completion marker is written last, so an
 * interrupted run starts over and skips what is already there.
 */
#include "app/shell/legacy_migration.h"

#include "platform/atomic_write.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace ruvo {

namespace {

constexpr qint64 copyChunkBytes = 1048576;

// Returns paths relative to the legacy folder, so the caller can join them to either root.
// Symbolic links are left out at each stage, which keeps the copy to files really inside that
// folder.
QStringList legacyFiles(const QString& legacyFolder)
{
    QStringList files;
    const QDir root(legacyFolder);
    for (const char* name : {"recovery.ruvo", "recovery.ruvo.bak"}) {
        const QFileInfo info(root.filePath(QString::fromLatin1(name)));
        if (info.isFile() && !info.isSymLink())
            files << QString::fromLatin1(name);
    }
    const QString materials = root.filePath("Materials");
    if (!QFileInfo(materials).isDir() || QFileInfo(materials).isSymLink())
        return files;
    // Without System the walk skips symbolic links; without Hidden it skips hidden files.
    QDirIterator walk(materials, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        const QFileInfo info(path);
        if (info.isSymLink() || info.isHidden())
            continue;
        files << root.relativeFilePath(path);
    }
    return files;
}

// Copies in chunks, so a large file never sits in memory whole, and commits only after the last
// one. An empty source skips the loop and is committed as an empty file.
bool copyFile(const QString& source, const QString& target)
{
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return false;
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        return false;
    AtomicFile output(target);
    if (!output.open())
        return false;
    while (!input.atEnd()) {
        const QByteArray chunk = input.read(copyChunkBytes);
        // An empty read before the end means the read failed; going on would loop forever.
        if (chunk.isEmpty() || !output.write(chunk))
            return false;
    }
    return output.commit();
}

} // namespace

QString legacyDataLocation()
{
    // Qt builds AppDataLocation from these process-wide names, so they are switched for the one
    // lookup. Default-constructed QSettings use them too and must not be created in between.
    QCoreApplication::setOrganizationName("Solvane");
    QCoreApplication::setApplicationName("Solvane Works");
    const QString location = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QCoreApplication::setOrganizationName("varno");
    QCoreApplication::setApplicationName("varno");
    return location;
}

bool migrateLegacyData(QSettings& legacySettings, QSettings& settings, const QString& legacyFolder,
                       const QString& dataFolder)
{
    if (settings.value("migration/varnoIdentity", false).toBool())
        return true;
    // An empty, identical or absent legacy folder only skips the files; the settings are still
    // taken over.
    if (!legacyFolder.isEmpty() && legacyFolder != dataFolder && QFileInfo(legacyFolder).isDir()) {
        const QDir source(legacyFolder);
        const QDir target(dataFolder);
        for (const QString& relative : legacyFiles(legacyFolder)) {
            const QString destination = target.filePath(relative);
            // exists() follows links; a dangling link is something too.
            if (QFileInfo::exists(destination) || QFileInfo(destination).isSymLink())
                continue;
            if (!copyFile(source.filePath(relative), destination))
                return false;
        }
    }
    for (const QString& key : legacySettings.allKeys()) {
        // A value the user already has in the new settings wins over the old one.
        if (!settings.contains(key))
            settings.setValue(key, legacySettings.value(key));
    }
    // The values must be stored without error before the marker is set, otherwise a failed write
    // would never be repeated.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        return false;
    settings.setValue("migration/varnoIdentity", true);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace ruvo
