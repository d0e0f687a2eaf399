// Starts the built program on a project as a new user would and saves it with
// the real key press: the written file reads back with the same objects.
#include "app/shell/terms_dialog.h"
#include "model/document/project_file.h"
#include "model/records/project_data.h"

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

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool waitUntil(const std::function<bool()>& condition, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QThread::msleep(25);
    }
    return true;
}

int xdotool(const QStringList& arguments, QByteArray* out = nullptr)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(15000))
        return -1;
    if (out)
        *out = tool.readAllStandardOutput();
    return tool.exitCode();
}

} // namespace

TEST(ProgramSave, CtrlSWritesTheOpenProjectAndItReadsBack)
{
    if (qEnvironmentVariable("QT_QPA_PLATFORM") != QStringLiteral("xcb") || qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs the test display";
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs xdotool";
    const QString program = QStringLiteral(VARNO_BINARY_DIR "/app/varno");
    ASSERT_TRUE(QFileInfo(program).isExecutable());

    QTemporaryDir home;
    const QString root = home.path();
    QDir().mkpath(root + QStringLiteral("/runtime"));
    QFile::setPermissions(root + QStringLiteral("/runtime"),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), root);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
    environment.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
    {
        const QString folder = QStringLiteral(VARNO_BINARY_DIR "/app");
        QSettings settings(root + QStringLiteral("/config/varno/varno.conf"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("legal/distributionAccepted"),
            ruvo::termsDigest(fileBytes(folder + QStringLiteral("/TERMS.txt")), fileBytes(folder + QStringLiteral("/PRIVACY.txt"))));
    }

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
        return xdotool({"search", "--onlyvisible", "--name", "pantry.ruvo — varno"}, &ids) == 0 && !ids.trimmed().isEmpty();
    }, 20000);
    if (shown) {
        const QString window = QString::fromLatin1(ids.trimmed().split('\n').last());
        xdotool({"windowfocus", "--sync", window});
        xdotool({"key", "--window", window, "ctrl+s"});
    }
    // Save in place keeps the earlier file as the backup.
    const bool saved = shown && waitUntil([&] { return QFile::exists(path + QStringLiteral(".bak")); }, 15000);
    varno.kill();
    varno.waitForFinished(5000);
    ASSERT_TRUE(shown) << varno.readAllStandardError().toStdString();
    ASSERT_TRUE(saved);
    const ruvo::ProjectData read = ruvo::loadProjectFile(path);
    EXPECT_EQ(read.objects, project.objects);
    EXPECT_EQ(read.projectId, project.projectId);
}
