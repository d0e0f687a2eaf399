// Starts the built program on a project as a new user would, changes it with
// real keys and saves it with Ctrl+S: the written file reads back with the
// change, and a save the disk refuses is reported without losing anything.
#include "model/document/project_file.h"
#include "model/records/project_data.h"
#include "program_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/resource.h>

using namespace varno_test;

namespace {

ruvo::ProjectData shelves(int count)
{
    ruvo::ProjectData project;
    for (int i = 0; i < count; ++i) {
        ruvo::Entity board(ruvo::EntityKind::Rectangle);
        board.width = 600.0 - i;
        board.name = QStringLiteral("Shelf");
        project.objects.push_back(board);
    }
    return project;
}

class ProgramSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "needs xdotool";
        ASSERT_FALSE(x.display.isEmpty()) << "Xvfb did not start";
        path = home.filePath(QStringLiteral("pantry.ruvo"));
    }

    // Select all and Make Group, as typed; true once the title shows the change.
    static bool groupEverything(const RunningProgram& varno)
    {
        varno.key(QStringLiteral("ctrl+a"));
        varno.key(QStringLiteral("g"));
        return waitUntil([&] { return varno.windowNamed(QStringLiteral("^pantry\\.ruvo \\*")); }, 30000);
    }

    const OwnDisplay x;
    QTemporaryDir home;
    QString path;
};

} // namespace

TEST_F(ProgramSave, CtrlSWritesTheChangedProjectAndItReadsBack)
{
    const ruvo::ProjectData project = shelves(2);
    ruvo::saveProjectFile(path, project, false);
    RunningProgram varno(x, home.path(), path);
    ASSERT_TRUE(varno.shown()) << varno.program.readAllStandardError().toStdString();
    // The window manager gets the title with the program's name once.
    EXPECT_EQ(varno.windowTitle(), QStringLiteral("pantry.ruvo — varno 1.0.0"));
    ASSERT_TRUE(groupEverything(varno));
    varno.key(QStringLiteral("ctrl+s"));
    // Saved in place: the earlier file is the backup and the title loses its mark.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(path + QStringLiteral(".bak")) && varno.windowNamed("^pantry\\.ruvo —"); }, 60000));

    const ruvo::ProjectData read = ruvo::loadProjectFile(path);
    EXPECT_EQ(read.projectId, project.projectId);
    ASSERT_EQ(read.objects.size(), 3u);
    int groups = 0;
    QString groupId;
    for (const ruvo::Entity& entity : read.objects)
        if (entity.kind == ruvo::EntityKind::Group) {
            ++groups;
            groupId = entity.id;
        }
    EXPECT_EQ(groups, 1);
    for (const ruvo::Entity& entity : read.objects)
        if (entity.kind != ruvo::EntityKind::Group)
            EXPECT_EQ(entity.parentId, groupId);
    EXPECT_EQ(ruvo::loadProjectFile(path + QStringLiteral(".bak")).objects, project.objects);
}

TEST_F(ProgramSave, APlainStartShowsTheUntitledTitleWithoutTheProgramNameAppended)
{
    QProcess varno;
    varno.setProcessEnvironment(programEnvironment(x, home.path()));
    varno.setWorkingDirectory(home.path());
    varno.start(QStringLiteral(VARNO_BINARY_DIR "/app/varno"), {});
    ASSERT_TRUE(varno.waitForStarted(5000));
    QByteArray ids;
    const bool shown = waitUntil([&] {
        return xdotool(x, {"search", "--onlyvisible", "--name", "^未命名 — varno"}, &ids) == 0 && !ids.trimmed().isEmpty();
    }, 60000);
    QString name;
    // Nothing changes the title after a plain start, so what it shows now it shows for good.
    const bool asIs = shown && waitUntil([&] {
        QByteArray read;
        xdotool(x, {"getwindowname", QString::fromLatin1(ids.trimmed().split('\n').last())}, &read);
        name = QString::fromUtf8(read).trimmed();
        return name == QStringLiteral("未命名 — varno 1.0.0");
    }, 30000);
    varno.kill();
    varno.waitForFinished(5000);
    ASSERT_TRUE(shown) << varno.readAllStandardError().toStdString();
    EXPECT_TRUE(asIs) << name.toStdString();
}

// A save the file-size limit stops: a project larger than Qt's 16 KiB write
// buffer, and one within it, whose lost last part used to go unseen while the
// title lost its mark and the backup was left half written.
TEST_F(ProgramSave, ASavePastTheFileSizeLimitIsRefusedAndTheProgramGoesOn)
{
    struct Case {
        const char* name;
        int shelves;
        qint64 limit;
    } cases[] = {{"larger than the buffer", 300, 64 * 1024}, {"within the buffer", 16, 5 * 1024}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        QFile::remove(path + QStringLiteral(".bak"));
        // Saved twice, so a backup is there to be kept as well.
        ruvo::saveProjectFile(path, shelves(c.shelves), false);
        ruvo::saveProjectFile(path, shelves(c.shelves), true);
        // Big enough that its backup passes the limit the program runs under.
        ASSERT_GT(QFileInfo(path).size(), c.limit + 1024);
        ASSERT_TRUE(c.shelves > 100 || QFileInfo(path).size() < 16 * 1024);
        const QByteArray before = fileBytes(path);
        const QByteArray backupBefore = fileBytes(path + QStringLiteral(".bak"));
        const QString log = home.filePath(QStringLiteral("data/varno/varno/varno.log"));
        QFile::remove(log);
        {
            const rlim_t limit = rlim_t(c.limit);
            RunningProgram varno(x, home.path(), path, [limit] {
                const rlimit size{limit, limit};
                setrlimit(RLIMIT_FSIZE, &size);
            });
            ASSERT_TRUE(varno.shown()) << varno.program.readAllStandardError().toStdString();
            ASSERT_TRUE(groupEverything(varno));
            varno.key(QStringLiteral("ctrl+s"));

            // The failure is told with the system's reason (the guarded runner
            // logs it), the program lives on with the change unsaved, and the
            // file and its backup on disk are the earlier ones.
            // (The recovery autosave may hit the limit too and log its own failure.)
            const auto saveRefused = [&] {
                for (const QByteArray& line : fileBytes(log).split('\n'))
                    if (line.contains("Operation failed: ") && line.contains("File too large"))
                        return true;
                return false;
            };
            ASSERT_TRUE(waitUntil([&] { return saveRefused() || !varno.running(); }, 60000)) << fileBytes(log).toStdString();
            EXPECT_TRUE(varno.running()) << "ended by the file-size limit";
            // The title may be repainted after the log line is written.
            EXPECT_TRUE(waitUntil([&] { return varno.windowNamed(QStringLiteral("^pantry\\.ruvo \\*")); }, 30000))
                << varno.windowTitle().toStdString();
        }
        EXPECT_EQ(fileBytes(path), before);
        EXPECT_EQ(fileBytes(path + QStringLiteral(".bak")), backupBefore);
        const QStringList left = QDir(home.path()).entryList({QStringLiteral("pantry.ruvo*")}, QDir::Files | QDir::Hidden);
        EXPECT_EQ(left, (QStringList{QStringLiteral("pantry.ruvo"), QStringLiteral("pantry.ruvo.bak")}))
            << "no temporary file is left";
    }
}
