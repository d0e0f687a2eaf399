// The desktop and the `varno --mcp` that an agent's host starts find each
// other whatever each one's environment holds.
#include "model/document/project_file.h"
#include "model/records/project_data.h"
#include "tests/mcp/program/agent_session.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

using mcp_test::AgentSession;

TEST_F(AgentSession, DesktopAndAgentMeetWhateverTheirEnvironments)
{
    QDir().mkpath(home.path() + "/runtime");
    ::chmod(QFile::encodeName(home.path() + "/runtime").constData(), 0700);
    const QString runtime = home.path() + "/runtime";
    // Far past the 108 bytes that a local socket's address holds.
    const QString longHome = home.path() + "/" + QString(60, 'h') + "/" + QString(60, 'o') + "/" + QString(60, 'm');
    QDir().mkpath(longHome);
    const QString data = home.path() + "/data";
    QDir().mkpath(data);
    // Another name for the same HOME, as a host may hand its agent.
    const QString linkedHome = home.path() + "/linked-home";
    ASSERT_TRUE(QFile::link(home.path(), linkedHome));
    struct Case {
        const char* name;
        QString home;
        QJsonObject desktop; // variables of the desktop only
        QJsonObject agent; // variables the agent's host gives its server, beside the SDK's default ones
    };
    const Case cases[] = {
        {"runtime folder for the desktop only", home.path(), {{"XDG_RUNTIME_DIR", runtime}}, {}},
        {"runtime folder for the agent only", home.path(), {}, {{"XDG_RUNTIME_DIR", runtime}}},
        {"a very long HOME", longHome, {}, {}},
        {"a very long HOME and a runtime folder for the desktop", longHome, {{"XDG_RUNTIME_DIR", runtime}}, {}},
        // The SDK's default environment has no XDG_DATA_HOME.
        {"data folder for the desktop only", home.path(), {{"XDG_DATA_HOME", data}}, {}},
        {"data folder for the agent only", home.path(), {}, {{"XDG_DATA_HOME", data}}},
        {"the agent's HOME a symbolic link to the desktop's", home.path(), {}, {{"HOME", linkedHome}}},
        {"the desktop's HOME a symbolic link to the agent's", home.path(), {{"HOME", linkedHome}}, {}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        useHome(each.home);
        ruvo::ProjectData project;
        ruvo::Entity box(ruvo::EntityKind::Rectangle);
        box.name = each.name;
        project.objects.push_back(box);
        const QString path = each.home + "/room.ruvo";
        ruvo::saveProjectFile(path, project, false);

        QProcessEnvironment own;
        for (auto it = each.desktop.begin(); it != each.desktop.end(); ++it)
            own.insert(it.key(), it.value().toString());
        ASSERT_TRUE(startDesktop(path, own)) << desktop.readAllStandardError().toStdString();
        QStringList arguments{"sdk_call.mjs", mcp_test::varnoProgram, "varno_scene", "{}"};
        if (!each.agent.isEmpty())
            arguments.append(QString::fromUtf8(QJsonDocument(each.agent).toJson()));
        const Run run = node(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QJsonObject reply = QJsonDocument::fromJson(run.out.trimmed().split('\n').last()).object();
        EXPECT_EQ(reply.value("result").toObject().value("objects").toArray().first().toObject().value("name"),
                  QJsonValue(each.name))
            << run.out.toStdString();
        // The next case starts the desktop in the same process object, so this one
        // must be gone first; on a loaded machine a killed window may take a while.
        desktop.kill();
        ASSERT_TRUE(desktop.waitForFinished(120000));
    }
}
