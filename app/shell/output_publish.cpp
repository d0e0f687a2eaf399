/*
 * Gets files under their final names by renaming them out of a staging folder made in the target's
 * own directory. publishOutputFile runs the whole path for a new file, while a caller that
 * replaces a file combines stagingFolderBeside, writeProjectVerified and replaceFileByRename
 * itself. Failures detected here are thrown as std::runtime_error.
 */
#include "app/shell/output_publish.h"

#include "app/shell/project_save_task.h"
#include "platform/no_replace_rename.h"
#include "platform/staging_folder.h"
#include "model/records/project_data.h"

#include <QDebug>
#include <QDir>
#include <QFile>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace ruvo {

std::unique_ptr<StagingFolder> stagingFolderBeside(const QFileInfo& target)
{
    // absolutePath() is the directory that holds the target, so the later rename normally stays
    // within one file system, which a plain rename needs.
    auto staging = std::make_unique<StagingFolder>(target.absolutePath());
    if (!staging->isValid()) {
        qWarning("No staging folder in %s: %s", qPrintable(target.absolutePath()), qPrintable(staging->errorString()));
        throw std::runtime_error("Cannot create a staging directory next to the output.");
    }
    return staging;
}

void publishOutputFile(const QFileInfo& target, const std::function<void(const QString& stagedPath)>& writer,
    const std::function<void()>& check)
{
    // exists() follows links, so a dangling link needs its own test.
    if (target.exists() || target.isSymLink())
        throw std::runtime_error("Output already exists. Choose a new path or request overwrite.");
    // This object must outlive the rename below, because destroying it removes the folder along
    // with the staged file.
    const std::unique_ptr<StagingFolder> staging = stagingFolderBeside(target);
    const QString staged = staging->filePath(target.fileName());
    writer(staged);
    // The check is optional, and calling an empty std::function would throw
    // std::bad_function_call.
    if (check)
        check();
    // A target that appeared since the first test makes the rename fail.
    QString errorText;
    if (!renameNoReplace(staged, target.absoluteFilePath(), errorText))
        throw std::runtime_error("Cannot publish the new file: " + errorText.toStdString());
}

void replaceFileByRename(const QString& from, const QString& to)
{
    std::error_code error;
    // The error_code overload does not throw on a failed rename, so the error below can name the
    // target.
    std::filesystem::rename(std::filesystem::path(from.toStdString()), std::filesystem::path(to.toStdString()), error);
    if (error)
        throw std::runtime_error("Cannot save project: " + to.toStdString() + " — " + error.message());
}

void writeProjectVerified(QWidget* parent, const QString& path, const ProjectData& project)
{
    saveProjectTask(parent, path, project);
}

} // namespace ruvo
