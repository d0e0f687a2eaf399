// An agent that goes away while its call keeps the desktop in a progress
// loop: the desktop lives on, drops the reply and serves the next agent.
#include "geometry/exact/brep_payload.h"
#include "model/document/project_file.h"
#include "model/records/project_data.h"
#include "tests/app/shell/program_support.h"
#include "tests/mcp/program/agent_session.h"
#include "tests/support/sanitizer.h"

#include <BRepPrimAPI_MakeBox.hxx>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>

#include <sys/types.h>

using mcp_test::AgentSession;

namespace {

// One group of `count` board solids in a row.
ruvo::ProjectData boards(int count)
{
    ruvo::ProjectData project;
    ruvo::Entity group(ruvo::EntityKind::Group);
    group.name = "Boards";
    project.objects.push_back(group);
    const QByteArray payload = ruvo::writeBrep(BRepPrimAPI_MakeBox(600, 18, 400).Shape());
    for (int i = 0; i < count; ++i) {
        ruvo::Entity board(ruvo::EntityKind::Brep);
        board.name = QStringLiteral("Board %1").arg(i);
        board.parentId = group.id;
        board.position = {0.0, 40.0 * i, 0.0};
        board.width = 600;
        board.depth = 18;
        board.height = 400;
        board.geometryData = payload;
        project.objects.push_back(board);
    }
    return project;
}

QJsonObject lastLine(const QByteArray& out)
{
    return QJsonDocument::fromJson(out.trimmed().split('\n').last()).object();
}

} // namespace

TEST_F(AgentSession, AnAgentKilledDuringALongScaleLeavesTheDesktopServingTheNext)
{
    // Under ASan the desktop is several times slower: fewer boards still keep
    // the scale in its progress loop long enough to be cut off there.
    const int count = varno_test::underAddressSanitizer ? 600 : 3000;
    const ruvo::ProjectData project = boards(count);
    const QString path = home.path() + "/boards.ruvo";
    ruvo::saveProjectFile(path, project, false);
    ASSERT_TRUE(startDesktop(path)) << desktop.readAllStandardError().toStdString();
    const auto sceneNow = [&] {
        const Run run = node({"sdk_call.mjs", mcp_test::varnoProgram, "varno_scene", R"({"limit":1})"});
        const QJsonObject scene = lastLine(run.out).value("result").toObject();
        EXPECT_TRUE(scene.contains("revision")) << run.out.toStdString() << run.err.toStdString();
        return scene;
    };

    // The desktop answers its socket before the queued open of the project
    // ends; while the open's progress dialog is up, calls are refused.
    ASSERT_TRUE(varno_test::waitUntil([&] {
        const Run run = node({"sdk_call.mjs", mcp_test::varnoProgram, "varno_scene", R"({"limit":1})"});
        return lastLine(run.out).value("result").toObject().value("object_count").toInt() > 0;
    }, 120000));

    // The desktop's windows; its progress dialog is one more.
    const QString pid = QString::number(desktop.processId());
    const auto windows = [&] {
        QByteArray ids;
        varno_test::xdotool(x, {"search", "--onlyvisible", "--pid", pid}, &ids);
        return ids.trimmed().isEmpty() ? 0 : ids.trimmed().split('\n').size();
    };
    const int shown = windows();
    ASSERT_GT(shown, 0);

    for (const bool dryRun : {true, false}) {
        SCOPED_TRACE(dryRun ? "dry run" : "scale");
        const QJsonObject scene = sceneNow();
        QProcess agent;
        agent.setProcessEnvironment(environment);
        agent.setWorkingDirectory(mcp_test::clientsFolder);
        const QJsonObject scale{{"project_id", scene.value("project_id")},
                                {"revision", scene.value("revision")},
                                {"operation", "scale"},
                                {"object_ids", QJsonArray{project.objects.front().id}},
                                {"scale_factors", QJsonArray{1.5, 1.0, 1.0}},
                                {"dry_run", dryRun}};
        agent.start("node", {"sdk_call.mjs", mcp_test::varnoProgram, "varno_edit",
                             QString::fromUtf8(QJsonDocument(scale).toJson(QJsonDocument::Compact))});
        ASSERT_TRUE(agent.waitForReadyRead(60000)) << agent.readAllStandardError().toStdString();
        const qint64 server = lastLine(agent.readAllStandardOutput()).value("pid").toInteger();
        ASSERT_GT(server, 0);
        // Once the progress dialog is up the call runs in its nested loop: the
        // agent and its server die there, and the connection closes under it.
        ASSERT_TRUE(varno_test::waitUntil([&] { return windows() > shown; }, 60000));
        ::kill(static_cast<pid_t>(server), SIGKILL);
        agent.kill();
        agent.waitForFinished(10000);

        ASSERT_TRUE(varno_test::waitUntil([&] { return windows() == shown || desktop.state() != QProcess::Running; }, 120000));
        ASSERT_EQ(desktop.state(), QProcess::Running) << desktop.readAllStandardError().toStdString();
        const QJsonObject after = sceneNow();
        EXPECT_EQ(after.value("revision") == scene.value("revision"), dryRun);

        // The next agent saves what the desktop holds: every board scaled, or none.
        const QString saved = home.path() + (dryRun ? "/dry.ruvo" : "/scaled.ruvo");
        const QJsonObject saveAs{{"project_id", after.value("project_id")},
                                 {"revision", after.value("revision")},
                                 {"operation", "save_as"},
                                 {"path", saved}};
        const Run save = node({"sdk_call.mjs", mcp_test::varnoProgram, "varno_project",
                               QString::fromUtf8(QJsonDocument(saveAs).toJson(QJsonDocument::Compact))});
        ASSERT_TRUE(lastLine(save.out).contains("result")) << save.out.toStdString() << save.err.toStdString();
        int changed = 0;
        for (const ruvo::Entity& each : ruvo::loadProjectFile(saved).objects)
            if (each.kind == ruvo::EntityKind::Brep && each.geometryData != project.objects.back().geometryData)
                ++changed;
        EXPECT_EQ(changed, dryRun ? 0 : count);
    }
}
