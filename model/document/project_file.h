#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace ruvo {

struct ProjectData;

// Validates, backs up the existing file to path + ".bak" (when asked; see siblingPath
// for a name with no room for it), writes through an
// atomic file and reads the result back before returning. Throws std::runtime_error
// naming the failed step, the path and the system's error text.
void saveProjectFile(const QString& path, const ProjectData& project, bool backup);

// Reads the whole file, checks that every byte arrived and parses it (with validation).
ProjectData loadProjectFile(const QString& path);

void backupProjectFile(const QString& path);
// Backs up the file at path, whatever it holds, unless it is the one a save
// whose read-back failed left there: the backup then keeps the save before.
// Nothing when there is no file.
void backupExistingProjectFile(const QString& path);
void writeAndVerifyProjectFile(const QString& path, const QByteArray& bytes);
QByteArray readProjectFileBytes(const QString& path);
// Throws "<message>: <path> — <error text>".
[[noreturn]] void throwFileError(const QString& message, const QString& path, const QString& errorText);

// Lets tests make the disk fail at a chosen step, as root cannot be refused by
// permissions. Empty functions mean the real operation.
struct ProjectFileSeam {
    // Runs on the written temporary file of the project or its backup before
    // it takes the file's name.
    std::function<void(const QString& staged)> beforeCommit;
    // Runs after the project file is committed, before it is read back.
    std::function<void(const QString& path)> beforeReadBack;
};
void setProjectFileSeam(ProjectFileSeam seam);

} // namespace ruvo
