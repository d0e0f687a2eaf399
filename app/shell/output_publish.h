#pragma once

#include <QFileInfo>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace ruvo {

struct ProjectData;
class StagingFolder;

// A new folder beside the target for writing its file before it takes the
// target's name; removed with the object. Throws with the system's reason.
std::unique_ptr<StagingFolder> stagingFolderBeside(const QFileInfo& target);

// Writes a new file through a staging folder beside the target and publishes
// it by one rename that never replaces an existing file. The check runs just
// before the rename; an exception from the writer or the check leaves the
// target untouched. The staging folder is always removed.
void publishOutputFile(const QFileInfo& target, const std::function<void(const QString& stagedPath)>& writer,
    const std::function<void()>& check);

// Moves a finished file over the target in one step (the target may exist).
void replaceFileByRename(const QString& from, const QString& to);

// Writes and reads back a project file on the CAD worker while the window waits.
void writeProjectVerified(QWidget* parent, const QString& path, const ProjectData& project);

} // namespace ruvo
