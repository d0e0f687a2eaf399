#include "app/shell/output_publish.h"

#include "app/shell/project_save_task.h"
#include "platform/no_replace_rename.h"
#include "platform/staging_folder.h"
#include "model/records/project_data.h"

#include <QDir>
#include <QFile>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace ruvo {

std::unique_ptr<StagingFolder> stagingFolderBeside(const QFileInfo& target)
{
    auto staging = std::make_unique<StagingFolder>(target.absolutePath());
    // The known sentence first, then where and the system's reason.
    if (!staging->isValid())
        throw std::runtime_error(QStringLiteral("Cannot create a staging directory next to the output. %1 \u2014 %2")
                                     .arg(target.absolutePath(), staging->errorString())
                                     .toStdString());
    return staging;
}

void publishOutputFile(const QFileInfo& target, const std::function<void(const QString& stagedPath)>& writer,
    const std::function<void()>& check)
{
    // exists() follows links, so a dangling link needs its own test.
    if (target.exists() || target.isSymLink())
        throw std::runtime_error("Output already exists. Choose a new path or request overwrite.");
    const std::unique_ptr<StagingFolder> staging = stagingFolderBeside(target);
    const QString staged = staging->filePath(target.fileName());
    writer(staged);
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
    std::filesystem::rename(std::filesystem::path(from.toStdString()), std::filesystem::path(to.toStdString()), error);
    if (error)
        throw std::runtime_error("Cannot save project: " + to.toStdString() + " — " + error.message());
}

void writeProjectVerified(QWidget* parent, const QString& path, const ProjectData& project)
{
    saveProjectTask(parent, path, project);
}

} // namespace ruvo
