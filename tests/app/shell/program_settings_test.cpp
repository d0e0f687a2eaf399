// Quitting the built program writes the window's layout to the user's
// settings file. With that file on a full disk the write fails and the file
// stays byte for byte; with room again the same quit writes the layout next
// to everything that was there, in text Qt's own INI reader reads.
#include "model/document/project_file.h"
#include "model/records/project_data.h"
#include "program_support.h"
#include "tests/support/disk_limits.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>

using namespace varno_test;

TEST(ProgramSettings, QuittingOnAFullDiskKeepsTheSettingsFileWhole)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs xdotool";
    const OwnDisplay x;
    ASSERT_FALSE(x.display.isEmpty()) << "Xvfb did not start";
    const TinyDisk disk(QStringLiteral("256k"));
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    QTemporaryDir home;
    // Only the settings folder is on the small disk.
    ASSERT_TRUE(QFile::link(disk.path(), home.filePath(QStringLiteral("config"))));
    const QString conf = home.filePath(QStringLiteral("config/varno/varno.conf"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(conf).path()));
    const QString kept(8 * 1024, u'n');
    {
        QSettings settings(conf, QSettings::IniFormat);
        settings.setValue(QStringLiteral("migration/varnoIdentity"), true);
        settings.setValue(QStringLiteral("dark"), false);
        // More than the full disk will have left; with what the program adds
        // still within Qt's 16 KiB buffer, whose lost last part went unseen.
        settings.setValue(QStringLiteral("notes/kept"), kept);
    }
    const QString project = home.filePath(QStringLiteral("room.ruvo"));
    ruvo::saveProjectFile(project, ruvo::ProjectData{}, false);

    const auto quit = [&](const std::function<void()>& whenShown) {
        RunningProgram varno(x, home.path(), project);
        ASSERT_TRUE(varno.shown()) << varno.program.readAllStandardError().toStdString();
        // Nothing in the project to frame: the start says so in a box the user closes.
        ASSERT_TRUE(closeMessageBox(x, QStringLiteral("Open"))) << varno.program.readAllStandardError().toStdString();
        whenShown();
        quitThroughFileMenu(x, varno.window);
        ASSERT_TRUE(varno.program.waitForFinished(60000));
        EXPECT_EQ(varno.program.exitCode(), 0) << varno.program.readAllStandardError().toStdString();
    };

    QByteArray before;
    quit([&] {
        // Room for Qt's lock file, not for the settings.
        ASSERT_TRUE(disk.fillUpTo(6 * 1024));
        before = fileBytes(conf);
    });
    ASSERT_TRUE(before.contains("kept="));
    EXPECT_EQ(fileBytes(conf).toStdString(), before.toStdString());
    EXPECT_EQ(QDir(QFileInfo(conf).path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("varno.conf")})
        << "no temporary file is left";

    ASSERT_TRUE(QFile::remove(disk.filePath(QStringLiteral("filler"))));
    quit([] {});
    const QSettings after(conf, QSettings::IniFormat);
    EXPECT_FALSE(after.value(QStringLiteral("geometry")).toByteArray().isEmpty());
    EXPECT_FALSE(after.value(QStringLiteral("workspace")).toByteArray().isEmpty());
    EXPECT_TRUE(after.value(QStringLiteral("notes/kept")).toString() == kept);
    EXPECT_EQ(after.value(QStringLiteral("dark")).toBool(), false);
    EXPECT_TRUE(after.value(QStringLiteral("migration/varnoIdentity")).toBool());
}
