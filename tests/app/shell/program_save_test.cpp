// Starts the built program on a project as a new user would and saves it with
// the real key press: the written file reads back with the same objects.
#include "model/document/project_file.h"
#include "model/records/project_data.h"
#include "program_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

using namespace varno_test;

TEST(ProgramSave, CtrlSWritesTheOpenProjectAndItReadsBack)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs xdotool";
    const QString program = QStringLiteral(VARNO_BINARY_DIR "/app/varno");
    ASSERT_TRUE(QFileInfo(program).isExecutable());

    const OwnDisplay x;
    ASSERT_FALSE(x.display.isEmpty()) << "Xvfb did not start";
    QTemporaryDir home;
    const QString root = home.path();
    const QProcessEnvironment environment = programEnvironment(x, root);

    ruvo::ProjectData project;
    for (double width : {600.0, 450.0}) {
        ruvo::Entity board(ruvo::EntityKind::Rectangle);
        board.width = width;
        board.name = QStringLiteral("Shelf");
        project.objects.push_back(board);
    }
    const QString path = root + QStringLiteral("/pantry.ruvo");
    ruvo::saveProjectFile(path, project, false);

    QProcess varno;
    varno.setProcessEnvironment(environment);
    varno.setWorkingDirectory(root);
    varno.start(program, {path});
    ASSERT_TRUE(varno.waitForStarted(5000));
    QByteArray ids;
    const bool shown = waitUntil([&] {
        return xdotool(x, {"search", "--onlyvisible", "--name", "pantry.ruvo — varno"}, &ids) == 0 && !ids.trimmed().isEmpty();
    }, 60000);
    if (shown) {
        const QString window = QString::fromLatin1(ids.trimmed().split('\n').last());
        xdotool(x, {"windowfocus", "--sync", window});
        xdotool(x, {"key", "--window", window, "ctrl+s"});
    }
    // Save in place keeps the earlier file as the backup.
    const bool saved = shown && waitUntil([&] { return QFile::exists(path + QStringLiteral(".bak")); }, 60000);
    varno.kill();
    varno.waitForFinished(5000);
    ASSERT_TRUE(shown) << varno.readAllStandardError().toStdString();
    ASSERT_TRUE(saved);
    const ruvo::ProjectData read = ruvo::loadProjectFile(path);
    EXPECT_EQ(read.objects, project.objects);
    EXPECT_EQ(read.projectId, project.projectId);
}
