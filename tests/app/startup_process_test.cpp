// Starts the built program as a new user would, with HOME and the XDG folders
// of its own, and checks the exit codes of its start-up modes. Dialogs are
// answered with real key presses through xdotool on the test display.
#include "app/shell/terms_dialog.h"

#include "model/document/project_file.h"
#include "model/records/project_data.h"

#include "tests/support/own_display.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <functional>

namespace {

const QString builtProgram = QStringLiteral(VARNO_BINARY_DIR "/app/varno");

QByteArray readFile(const QString& path)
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
        QThread::msleep(20);
    }
    return true;
}

class ProgramStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("xdotool").isEmpty())
            GTEST_SKIP() << "needs xdotool";
        ASSERT_FALSE(x.display.isEmpty()) << "Xvfb did not start";
        ASSERT_TRUE(home.isValid());
        const QString root = home.path();
        QDir().mkpath(root + "/runtime");
        QFile::setPermissions(root + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment = x.environment();
        environment.insert("HOME", root);
        environment.insert("XDG_CONFIG_HOME", root + "/config");
        environment.insert("XDG_DATA_HOME", root + "/data");
        environment.insert("XDG_CACHE_HOME", root + "/cache");
        environment.insert("XDG_RUNTIME_DIR", root + "/runtime");
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("LIBGL_ALWAYS_SOFTWARE", "1");
        dataFolder = root + "/data/varno/varno";
    }

    void TearDown() override
    {
        for (QProcess* process : running) {
            process->kill();
            process->waitForFinished(5000);
            delete process;
        }
    }

    // The digest the program compares, stored as if the user had accepted.
    void acceptTerms(const QString& folder = VARNO_BINARY_DIR "/app")
    {
        QSettings settings(home.path() + "/config/varno/varno.conf", QSettings::IniFormat);
        settings.setValue("legal/distributionAccepted",
            ruvo::termsDigest(readFile(folder + "/TERMS.txt"), readFile(folder + "/PRIVACY.txt")));
    }

    QProcess* start(const QStringList& arguments, const QString& program = builtProgram)
    {
        auto* process = new QProcess;
        process->setProcessEnvironment(environment);
        process->setWorkingDirectory(home.path());
        process->start(program, arguments);
        EXPECT_TRUE(process->waitForStarted(5000));
        running.push_back(process);
        return process;
    }

    // Exit code, or -1 when the program did not end in time.
    static int finish(QProcess* process, int milliseconds = 20000)
    {
        if (process->state() != QProcess::NotRunning && !process->waitForFinished(milliseconds))
            return -1;
        return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    }

    int xdotool(const QStringList& arguments, QByteArray* out = nullptr)
    {
        QProcess tool;
        tool.setProcessEnvironment(x.environment());
        tool.start("xdotool", arguments);
        if (!tool.waitForFinished(15000))
            return -1;
        if (out)
            *out = tool.readAllStandardOutput();
        return tool.exitCode();
    }

    // Waits for a window of `process` whose title matches and presses a key in it
    // until the process ends (a key sent before the window takes input is lost).
    // The key goes to that window itself, so a window of another test cannot take it.
    // `shownTitle` gets the title the window gives the window manager.
    bool answerUntilExit(QProcess* process, const QString& title, const QString& key, QString* shownTitle = nullptr)
    {
        QByteArray ids;
        const QString pid = QString::number(process->processId());
        const auto shown = [&] { return xdotool({"search", "--onlyvisible", "--pid", pid, "--name", title}, &ids) == 0 && !ids.trimmed().isEmpty(); };
        // A program that ends without its window has nothing to answer: say so at once.
        if (!waitUntil([&] { return shown() || process->waitForFinished(0) || process->state() != QProcess::Running; }, 120000) || !shown()) {
            ADD_FAILURE() << "no window \"" << title.toStdString() << "\"; program state " << process->state()
                          << ", output: " << process->readAllStandardError().toStdString();
            return false;
        }
        const QString window = QString::fromLatin1(ids.trimmed().split('\n').last());
        if (shownTitle) {
            QByteArray name;
            xdotool({"getwindowname", window}, &name);
            *shownTitle = QString::fromUtf8(name).trimmed();
        }
        for (int attempt = 0; attempt < 100; ++attempt) {
            xdotool({"key", "--window", window, key});
            if (process->waitForFinished(300))
                return true;
        }
        return false;
    }

    QString writeProject(const QString& name)
    {
        ruvo::ProjectData project;
        ruvo::Entity entity;
        entity.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        entity.name = "Cabinet";
        project.objects.push_back(entity);
        const QString path = home.path() + "/" + name;
        ruvo::saveProjectFile(path, project, false);
        return path;
    }

    // Started before the programs and ended after them.
    const varno_test::OwnDisplay x;
    QTemporaryDir home;
    QProcessEnvironment environment;
    QString dataFolder;
    std::vector<QProcess*> running;
};

TEST_F(ProgramStartTest, McpModeFollowsItsArgumentRulesWithoutTouchingTheDataFolder)
{
    QProcess* extra = start({"--mcp", "--software-gl"});
    EXPECT_EQ(finish(extra), 2);
    // Alone it serves until its input ends: before the terms, without a window.
    QProcess* alone = start({"--mcp"});
    alone->write(R"({"jsonrpc":"2.0","id":1,"method":"ping"})" "\n");
    alone->closeWriteChannel();
    EXPECT_EQ(finish(alone), 0);
    EXPECT_EQ(alone->readAllStandardOutput(), R"({"id":1,"jsonrpc":"2.0","result":{}})" "\n");
    EXPECT_FALSE(QFileInfo::exists(dataFolder));
}

TEST_F(ProgramStartTest, SelfTestNeedsExactlyOnePathAndNeverLocksTheDataFolder)
{
    acceptTerms();
    EXPECT_EQ(finish(start({"--dxr-self-test"})), 2);
    EXPECT_EQ(finish(start({"--dxr-self-test", home.path() + "/a.json", home.path() + "/b.json"})), 2);
    // No DXR device here: the report says why the first frame failed, with
    // the adapter report and the version, and the program exits with 1.
    QProcess* single = start({"--dxr-self-test", home.path() + "/report.json"});
    EXPECT_EQ(finish(single), 1);
    QFile written(home.path() + "/report.json");
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QJsonObject report = QJsonDocument::fromJson(written.readAll()).object();
    EXPECT_EQ(report.value("status"), QJsonValue("FAIL"));
    EXPECT_EQ(report.value("error"), QJsonValue("DXR 1.1 / Shader Model 6.5 unavailable"));
    EXPECT_EQ(report.value("local_light_blocker_before_emitter"), QJsonValue(false));
    EXPECT_EQ(report.value("world_space_cache_reuses_camera_and_rebuilds_on_light_edit"), QJsonValue(false));
    EXPECT_FALSE(report.contains("diffuse_test_red_linear"));
    const QJsonObject capabilities = report.value("capabilities").toObject();
    EXPECT_EQ(capabilities.value("dxr_hardware_found"), QJsonValue(false));
    EXPECT_EQ(capabilities.value("device_query_available"), QJsonValue(false));
    EXPECT_EQ(capabilities.value("reason"), QJsonValue("No hardware adapter reported DXR 1.1 and Shader Model 6.5."));
    EXPECT_TRUE(report.value("version").isString());
    // A report that cannot be written is a wrong argument: code 2 and no file.
    EXPECT_EQ(finish(start({"--dxr-self-test", home.path() + "/missing/report.json"})), 2);
    EXPECT_FALSE(QFileInfo::exists(home.path() + "/missing"));
    EXPECT_FALSE(QFileInfo::exists(dataFolder + "/session.lock"));
    EXPECT_FALSE(QFileInfo::exists(dataFolder + "/varno.log"));
}

TEST_F(ProgramStartTest, DecliningTheTermsEndsQuietlyBeforeTheDataFolderIsUsed)
{
    QProcess* program = start({});
    QString title;
    ASSERT_TRUE(answerUntilExit(program, "Terms and privacy", "Escape", &title));
    // The window manager is told the program's name once.
    EXPECT_EQ(title.toStdString(), "varno · 使用條款與私隱 / Terms and privacy");
    EXPECT_EQ(finish(program), 0);
    EXPECT_FALSE(QFileInfo::exists(dataFolder + "/session.lock"));
    EXPECT_FALSE(QFileInfo::exists(dataFolder + "/varno.log"));
    EXPECT_FALSE(QSettings(home.path() + "/config/varno/varno.conf", QSettings::IniFormat).contains("legal/distributionAccepted"));
}

TEST_F(ProgramStartTest, AMissingOrOutOfBoundsTermsFileEndsWithCodeZero)
{
    // A copy of the program in a folder of its own, where the notices can be broken.
    const QString folder = home.path() + "/install";
    QDir().mkpath(folder);
    ASSERT_TRUE(QFile::copy(builtProgram, folder + "/varno"));
    QFile::setPermissions(folder + "/varno", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    for (const char* name : {"TERMS.txt", "PRIVACY.txt"})
        ASSERT_TRUE(QFile::copy(VARNO_BINARY_DIR "/app/" + QString::fromLatin1(name), folder + "/" + name));
    acceptTerms(folder);

    QProcess* missing = start({}, folder + "/varno");
    ASSERT_TRUE(answerUntilExit(missing, "^varno$", "Return"));
    EXPECT_EQ(finish(missing), 0);

    QFile notices(folder + "/THIRD_PARTY_NOTICES.txt");
    ASSERT_TRUE(notices.open(QIODevice::WriteOnly));
    notices.write(QByteArray(99, 'n'));
    notices.close();
    QProcess* tooSmall = start({}, folder + "/varno");
    ASSERT_TRUE(answerUntilExit(tooSmall, "^varno$", "Return"));
    EXPECT_EQ(finish(tooSmall), 0);
    EXPECT_FALSE(QFileInfo::exists(dataFolder + "/session.lock"));
    EXPECT_FALSE(QFileInfo::exists(dataFolder + "/varno.log"));
}

TEST_F(ProgramStartTest, ASecondStartHandsItsProjectToTheRunningInstance)
{
    acceptTerms();
    const QString project = writeProject("kitchen.ruvo");
    QProcess* primary = start({"--software-gl"});
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(dataFolder + "/varno.log"); }, 60000));
    QByteArray ids;
    const QString pid = QString::number(primary->processId());
    ASSERT_TRUE(waitUntil([&] { return xdotool({"search", "--onlyvisible", "--pid", pid, "--name", "varno 1.0.0"}, &ids) == 0; }, 60000));
    EXPECT_TRUE(QFileInfo::exists(dataFolder + "/session.lock"));

    QElapsedTimer clock;
    clock.start();
    QProcess* second = start({project});
    EXPECT_EQ(finish(second, 5000), 0);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(waitUntil([&] { return xdotool({"search", "--onlyvisible", "--pid", pid, "--name", "kitchen.ruvo"}, &ids) == 0; }, 5000))
        << readFile(dataFolder + "/varno.log").toStdString();

    // Without a project the running window only comes to the front.
    EXPECT_EQ(finish(start({}), 5000), 0);
    EXPECT_EQ(primary->state(), QProcess::Running);
}

TEST_F(ProgramStartTest, ANewUserWhoAcceptedTheTermsSeesTheProjectNamedOnTheCommandLine)
{
    acceptTerms();
    const QString project = writeProject("hall.ruvo");
    QProcess* program = start({project, "--software-gl"});
    QByteArray ids;
    const QString pid = QString::number(program->processId());
    EXPECT_TRUE(waitUntil([&] { return xdotool({"search", "--onlyvisible", "--pid", pid, "--name", "hall.ruvo"}, &ids) == 0; }, 60000));
    EXPECT_TRUE(QFileInfo::exists(dataFolder + "/session.lock"));
    EXPECT_TRUE(QFileInfo::exists(dataFolder + "/varno.log"));
    EXPECT_EQ(program->state(), QProcess::Running);
    EXPECT_TRUE(QSettings(home.path() + "/config/varno/varno.conf", QSettings::IniFormat).value("migration/varnoIdentity").toBool());
}

} // namespace
