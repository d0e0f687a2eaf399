// interrupted_save <step> <path>: writes a project as the programs do and
// stops just before the commit of the step, saying "stopped" on its output,
// until it is killed. Steps:
//   staged         the window's save: the project written in a staging folder beside path
//   staged-backup  the same, then the backup of the file at path
//   file           a file written in place through the atomic writer, as the autosave does
#include "model/document/project_document.h"
#include "model/document/project_file.h"
#include "model/records/project_data.h"
#include "platform/atomic_write.h"
#include "platform/staging_folder.h"

#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

[[noreturn]] void stop()
{
    static const char said[] = "stopped\n";
    (void)::write(STDOUT_FILENO, said, sizeof said - 1);
    for (;;)
        ::pause();
}

ruvo::ProjectData project()
{
    ruvo::ProjectData data;
    ruvo::Entity board(ruvo::EntityKind::Rectangle);
    board.width = 480;
    board.name = QStringLiteral("Interrupted");
    data.objects.push_back(board);
    return data;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: interrupted_save staged|staged-backup|file <path>\n");
        return 2;
    }
    const QString step = QString::fromLocal8Bit(argv[1]);
    const QString path = QString::fromLocal8Bit(argv[2]);
    try {
        if (step == QStringLiteral("file")) {
            ruvo::AtomicFile file(path);
            if (!file.open() || !file.write(ruvo::writeProjectJson(project())))
                throw std::runtime_error(file.errorString().toStdString());
            stop();
        }
        const bool atBackup = step == QStringLiteral("staged-backup");
        if (!atBackup && step != QStringLiteral("staged")) {
            std::fprintf(stderr, "unknown step %s\n", argv[1]);
            return 2;
        }
        ruvo::setProjectFileSeam({[atBackup](const QString& staged) {
                                      if (staged.contains(QStringLiteral(".bak.")) == atBackup)
                                          stop();
                                  },
            {}});
        const QFileInfo target(path);
        ruvo::StagingFolder staging(target.absolutePath());
        if (!staging.isValid())
            throw std::runtime_error(staging.errorString().toStdString());
        ruvo::saveProjectFile(staging.filePath(target.fileName()), project(), true);
        ruvo::backupExistingProjectFile(target.absoluteFilePath());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::fprintf(stderr, "the save ended without stopping\n");
    return 1;
}
