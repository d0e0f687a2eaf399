// Agents that we did not write work with the open project through varno --mcp.
#include "model/document/project_file.h"
#include "model/records/project_data.h"
#include "tests/mcp/program/agent_session.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using mcp_test::AgentSession;

namespace {

// A small kitchen: two cabinets and a worktop in a group.
ruvo::ProjectData kitchen()
{
    ruvo::ProjectData project;
    ruvo::Entity group(ruvo::EntityKind::Group);
    group.name = "Kitchen";
    project.objects.push_back(group);
    for (const char* name : {"Base cabinet", "Tall cabinet", "Worktop"}) {
        ruvo::Entity part(ruvo::EntityKind::Rectangle);
        part.name = QString::fromLatin1(name);
        part.parentId = group.id;
        project.objects.push_back(part);
    }
    return project;
}

QJsonObject parsed(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

QStringList names(const QJsonArray& objects)
{
    QStringList out;
    for (const QJsonValue& each : objects)
        out.append(each.toObject().value("name").toString());
    return out;
}

const QStringList toolNames{"varno_scene", "varno_measure", "varno_view",    "varno_draw",
                            "varno_edit",  "varno_surface", "varno_workspace", "varno_project",
                            "varno_walk",  "varno_mesh",    "varno_undo"};

} // namespace

TEST_F(AgentSession, TheSdkClientListsTheToolsAndReadsTheOpenProject)
{
    const ruvo::ProjectData project = kitchen();
    const QString path = home.path() + "/kitchen.ruvo";
    ruvo::saveProjectFile(path, project, false);
    ASSERT_TRUE(startDesktop(path)) << desktop.readAllStandardError().toStdString();

    const Run run = node({"sdk_client.mjs", mcp_test::varnoProgram});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject findings = parsed(run.out);
    EXPECT_EQ(findings.value("server").toObject().value("info").toObject(),
              (QJsonObject{{"name", "varno"}, {"version", "1.7.0"}}));
    EXPECT_TRUE(findings.value("server").toObject().value("instructions").toString().contains("Read varno_scene first."));
    QStringList tools;
    for (const QJsonValue& each : findings.value("tools").toArray())
        tools.append(each.toString());
    EXPECT_EQ(tools, toolNames);

    const QJsonObject scene = findings.value("scene").toObject().value("result").toObject();
    EXPECT_EQ(scene.value("project_id"), QJsonValue(project.projectId));
    EXPECT_TRUE(scene.value("revision").isString());
    EXPECT_EQ(scene.value("object_count"), QJsonValue(4));
    EXPECT_EQ(names(scene.value("objects").toArray()),
              (QStringList{"Kitchen", "Base cabinet", "Tall cabinet", "Worktop"}));
    EXPECT_EQ(scene.value("objects").toArray().at(1).toObject().value("parent_id"), QJsonValue(project.objects[0].id));
    const QJsonObject page = findings.value("firstPage").toObject().value("result").toObject();
    EXPECT_EQ(page.value("objects").toArray().size(), 2);
    EXPECT_EQ(page.value("next_offset"), QJsonValue(2));

    EXPECT_EQ(findings.value("wrongType").toObject(),
              (QJsonObject{{"error", "Unknown tool argument or invalid argument type."}}));
    EXPECT_EQ(findings.value("notYet").toObject(), (QJsonObject{{"error", "Not available in this build: varno_measure"}}));
    EXPECT_EQ(findings.value("unknownTool").toObject().value("code"), QJsonValue(-32602));
    EXPECT_TRUE(findings.value("unknownTool").toObject().value("message").toString().contains("Unknown tool"));
    EXPECT_EQ(findings.value("ping").toObject(), QJsonObject{});
}

TEST_F(AgentSession, TheInspectorListsTheToolsAndCallsTheScene)
{
    const ruvo::ProjectData project = kitchen();
    const QString path = home.path() + "/kitchen.ruvo";
    ruvo::saveProjectFile(path, project, false);
    ASSERT_TRUE(startDesktop(path)) << desktop.readAllStandardError().toStdString();

    // The command line reads its own package file relative to the working folder.
    const QString inspector = mcp_test::clientsFolder + "/node_modules/@modelcontextprotocol/inspector-cli/build";
    const Run listed = node({"index.js", mcp_test::varnoProgram, "--mcp", "--method", "tools/list"}, inspector);
    ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    QStringList tools;
    for (const QJsonValue& each : parsed(listed.out).value("tools").toArray())
        tools.append(each.toObject().value("name").toString());
    EXPECT_EQ(tools, toolNames);

    const Run called = node({"index.js", mcp_test::varnoProgram, "--mcp", "--method", "tools/call", "--tool-name",
                             "varno_scene", "--tool-arg", "limit=3", "parent_id=" + project.objects[0].id},
                            inspector);
    ASSERT_EQ(called.exitCode, 0) << called.err.toStdString();
    const QJsonObject result = parsed(called.out);
    EXPECT_FALSE(result.value("isError").toBool()) << called.out.toStdString();
    const QJsonObject scene = result.value("structuredContent").toObject();
    EXPECT_EQ(scene.value("project_id"), QJsonValue(project.projectId));
    EXPECT_EQ(names(scene.value("objects").toArray()), (QStringList{"Base cabinet", "Tall cabinet", "Worktop"}));
    EXPECT_FALSE(scene.contains("next_offset"));
}

TEST_F(AgentSession, AValidatorReadsThePublishedSchemasAsTheyAreMeant)
{
    // No desktop needed: the tool list is the stdio server's own.
    const Run run = node({"schema_cases.mjs", mcp_test::varnoProgram});
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(" 0 wrong")) << run.out.toStdString();
}
