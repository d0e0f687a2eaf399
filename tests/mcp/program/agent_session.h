#pragma once

// The built program on a display of its own with agent access switched on,
// and node scripts that talk to it as agents do. Only HOME is the test's own:
// the MCP clients start `varno --mcp` with just a few variables (HOME, PATH,
// USER …), and both ends must find the same per-user folders.
#include "app/shell/terms_dialog.h"
#include "model/document/project_file.h"
#include "model/records/project_data.h"
#include "tests/support/own_display.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

namespace mcp_test {

const QString varnoProgram = QStringLiteral(VARNO_BINARY_DIR "/app/varno");
const QString clientsFolder = QStringLiteral(VARNO_MCP_CLIENTS_DIR);

class AgentSession : public ::testing::Test {
protected:
    // `displayOptions` go to the session's X server.
    explicit AgentSession(const QStringList& displayOptions = {}) : x(displayOptions) {}

    void SetUp() override
    {
        ASSERT_TRUE(QFileInfo(varnoProgram).isExecutable());
        ASSERT_FALSE(QStandardPaths::findExecutable("node").isEmpty()) << "needs node: run scripts/install-deps.sh";
        ASSERT_TRUE(QFileInfo::exists(clientsFolder + "/node_modules/@modelcontextprotocol/sdk/package.json"))
            << "needs the MCP clients: run scripts/install-deps.sh";
        ASSERT_FALSE(x.display.isEmpty()) << "Xvfb did not start";
        QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
        for (const QString& key : base.keys())
            if (key.startsWith("XDG_"))
                base.remove(key);
        environment = x.environment(base);
        environment.insert("LIBGL_ALWAYS_SOFTWARE", "1");
        useHome(home.path());
    }

    // Makes `folder` the HOME of the desktop and of the agents, with the
    // terms accepted and agent access on.
    void useHome(const QString& folder)
    {
        environment.insert("HOME", folder);
        QSettings settings(folder + "/.config/varno/varno.conf", QSettings::IniFormat);
        settings.setValue("legal/distributionAccepted",
                          ruvo::termsDigest(bytes(VARNO_BINARY_DIR "/app/TERMS.txt"), bytes(VARNO_BINARY_DIR "/app/PRIVACY.txt")));
        settings.setValue("english", true);
        settings.setValue("mcp/enabled", true);
    }

    void TearDown() override
    {
        desktop.kill();
        desktop.waitForFinished(10000);
    }

    // Starts the desktop on `project`, with `own` variables that agents do
    // not get, and waits until agents reach it.
    bool startDesktop(const QString& project, const QProcessEnvironment& own = {})
    {
        return launchDesktop(project, own) && agentsReachDesktop();
    }

    // The same on a project with nothing to frame: the desktop says so in its
    // "Open" box, which its user closes with Return before agents reach it.
    bool startDesktopOnEmptyProject(const QString& project)
    {
        return launchDesktop(project, {}) && closeOpenWarning() && agentsReachDesktop();
    }

    bool launchDesktop(const QString& project, const QProcessEnvironment& own)
    {
        QProcessEnvironment desktopEnvironment = environment;
        for (const QString& key : own.keys())
            desktopEnvironment.insert(key, own.value(key));
        desktop.setProcessEnvironment(desktopEnvironment);
        desktop.setWorkingDirectory(home.path());
        desktop.start(varnoProgram, {project});
        return desktop.waitForStarted(10000);
    }

    // Through xdotool on the desktop's display; the key goes to the focused box.
    bool closeOpenWarning()
    {
        const auto xdotool = [&](const QStringList& arguments, QByteArray* out = nullptr) {
            QProcess tool;
            tool.setProcessEnvironment(x.environment());
            tool.start("xdotool", arguments);
            if (!tool.waitForFinished(15000))
                return false;
            if (out)
                *out = tool.readAllStandardOutput().trimmed();
            return tool.exitCode() == 0;
        };
        QByteArray ids;
        const auto up = [&] { return xdotool({"search", "--onlyvisible", "--name", "^Open$"}, &ids) && !ids.isEmpty(); };
        const auto waitFor = [&](const std::function<bool()>& done) {
            QElapsedTimer clock;
            clock.start();
            while (!done()) {
                if (clock.elapsed() > 60000 || desktop.state() != QProcess::Running)
                    return false;
                QThread::msleep(25);
            }
            return true;
        };
        if (!waitFor(up))
            return false;
        xdotool({"windowfocus", "--sync", QString::fromLatin1(ids.split('\n').last())});
        xdotool({"key", "Return"});
        return waitFor([&] { return !up(); });
    }

    // Waits until an agent's call reaches the running desktop.
    bool agentsReachDesktop()
    {
        const QByteArray call = R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"varno_scene"}})" "\n";
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 90000 && desktop.state() == QProcess::Running) {
            QProcess probe;
            probe.setProcessEnvironment(environment);
            probe.start(varnoProgram, {"--mcp"});
            probe.write(call);
            probe.closeWriteChannel();
            probe.waitForFinished(60000);
            if (probe.readAllStandardOutput().contains("structuredContent"))
                return true;
        }
        return false;
    }

    struct Run {
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };

    // A node program with its arguments, in `folder`, with the session's environment.
    Run node(const QStringList& arguments, const QString& folder = clientsFolder)
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(folder);
        process.start("node", arguments);
        Run run;
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
        }
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = process.readAllStandardOutput();
        run.err = process.readAllStandardError();
        return run;
    }

    static QByteArray bytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    varno_test::OwnDisplay x;
    QTemporaryDir home;
    QProcessEnvironment environment;
    QProcess desktop;
};

inline std::string text(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// A session of the SDK client that the test drives call by call; every call
// names the project and revision of the answer before it.
class DrivenAgent : public AgentSession {
protected:
    using AgentSession::AgentSession;

    void startAgent()
    {
        agent.setProcessEnvironment(environment);
        agent.setWorkingDirectory(clientsFolder);
        agent.start("node", {"sdk_session.mjs", varnoProgram});
        ASSERT_TRUE(agent.waitForStarted(10000));
        const QJsonObject scene = call("varno_scene", {});
        ASSERT_TRUE(scene.contains("result")) << text(scene);
        remember(scene.value("result").toObject());
    }

    void TearDown() override
    {
        agent.closeWriteChannel();
        if (!agent.waitForFinished(20000))
            agent.kill();
        AgentSession::TearDown();
    }

    void remember(const QJsonObject& result)
    {
        if (result.contains("revision")) {
            projectId = result.value("project_id").toString();
            revision = result.value("revision").toString();
        }
    }

    QJsonObject call(const QString& tool, QJsonObject arguments)
    {
        agent.write(QJsonDocument(QJsonObject{{"name", tool}, {"arguments", arguments}}).toJson(QJsonDocument::Compact)
                    + "\n");
        while (!agent.canReadLine())
            if (!agent.waitForReadyRead(120000))
                return {{"error", "no answer: " + QString::fromUtf8(agent.readAllStandardError())}};
        const QJsonObject outcome = QJsonDocument::fromJson(agent.readLine()).object();
        remember(outcome.value("result").toObject());
        return outcome;
    }

    QJsonObject undo() { return call("varno_undo", {{"project_id", projectId}, {"revision", revision}}); }

    // The project as the program saves it now.
    ruvo::ProjectData saved()
    {
        const QString path = home.filePath(QString("saved-%1.ruvo").arg(++saves));
        const QJsonObject outcome = call("varno_project", {{"operation", "save_as"}, {"path", path},
                                                           {"project_id", projectId}, {"revision", revision}});
        EXPECT_TRUE(outcome.contains("result")) << text(outcome);
        return ruvo::loadProjectFile(path);
    }

    QProcess agent;
    QString projectId;
    QString revision;
    int saves = 0;
};

} // namespace mcp_test
