// The desktop's tool dispatcher, called directly and through the bridge.
#include "mcp/bridge/desktop_client.h"
#include "mcp/bridge/desktop_server.h"
#include "mcp/tools/tool_dispatcher.h"
#include "model/document/document.h"
#include "model/records/polygon_mesh.h"
#include "tests/mcp/desktop_fixture.h"
#include "tests/mcp/mcp_support.h"
#include "tests/mesh/mesh_test_shapes.h"
#include "tests/support/error_text.h"
#include "viewport/widget/viewport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QJsonArray>

#include <future>

using mcp_test::whileServing;
using varno_test::errorOf;

namespace {

// A project of two boxes.
struct Desktop : mcp_test::Desktop {
    Desktop()
    {
        document.add(ruvo::Entity(ruvo::EntityKind::Rectangle));
        document.add(ruvo::Entity(ruvo::EntityKind::Rectangle));
    }
};

} // namespace

TEST(McpDispatcher, RoutesByExactToolName)
{
    Desktop desktop;
    desktop.viewport.selection.items.push_back({desktop.document.data().objects[1].id, 0, 0});
    const QJsonObject scene = desktop.call("varno_scene", {{"limit", 1}});
    EXPECT_EQ(scene.value("object_count"), QJsonValue(2));
    EXPECT_EQ(scene.value("objects").toArray().size(), 1);
    EXPECT_EQ(scene.value("selected").toArray().at(0).toObject().value("object_id"),
              QJsonValue(desktop.document.data().objects[1].id));
    for (const char* tool : {"varno_workspace", "varno_walk", "varno_project"})
        EXPECT_EQ(desktop.call(tool), (QJsonObject{{"window_tool", tool}})) << tool;
    EXPECT_EQ(errorOf([&] { desktop.call("Varno_scene"); }), "Unknown varno tool.");
    EXPECT_EQ(errorOf([&] { desktop.call("varno_surface"); }), "Specify a curve or surface operation.");
    // A failed call leaves nothing behind: the next one runs.
    EXPECT_EQ(desktop.call("varno_scene").value("object_count"), QJsonValue(2));
}

TEST(McpDispatcher, RefusesWhileAModalDialogIsOpen)
{
    Desktop desktop;
    QDialog dialog;
    dialog.setModal(true);
    dialog.show();
    ASSERT_TRUE(QApplication::activeModalWidget());
    EXPECT_EQ(errorOf([&] { desktop.call("varno_scene"); }), "Close the active varno dialog before using its MCP tools.");
    dialog.hide();
    EXPECT_EQ(desktop.call("varno_scene").value("object_count"), QJsonValue(2));
}

TEST(McpDispatcher, RefusesACallThatArrivesWhileAnotherRuns)
{
    Desktop desktop;
    std::string nested;
    desktop.windowTool = [&](const QString&, const QJsonObject&) {
        nested = errorOf([&] { desktop.call("varno_scene"); });
        return QJsonObject{{"outer", true}};
    };
    EXPECT_EQ(desktop.call("varno_walk"), (QJsonObject{{"outer", true}}));
    EXPECT_EQ(nested, "Wait for the active varno MCP operation to finish.");
    // After a tool fails the flag is free again.
    desktop.windowTool = [](const QString&, const QJsonObject&) -> QJsonObject { throw std::runtime_error("boom"); };
    EXPECT_EQ(errorOf([&] { desktop.call("varno_project"); }), "boom");
    EXPECT_EQ(desktop.call("varno_scene").value("object_count"), QJsonValue(2));
}

// Two agents: the second one's call reaches the desktop while the first one's
// tool keeps the GUI thread in a nested event loop.
TEST(McpDispatcher, OverlappingBridgeCallsAreRefusedAndTheFirstStillCompletes)
{
    Desktop desktop;
    ruvo::VarnoMcpLocalServer server(nullptr, [&](const QString& tool, const QJsonObject& arguments) {
        return desktop.call(tool, arguments);
    });
    ASSERT_TRUE(server.setEnabled(true));
    const QString path = server.socketPath();
    QJsonObject second;
    desktop.windowTool = [&](const QString&, const QJsonObject&) {
        // Waits in a nested loop, as a tool waiting for background work does.
        second = whileServing([&] { return ruvo::callDesktopTool(path, "varno_scene", {}); });
        return QJsonObject{{"first", "done"}};
    };
    const QJsonObject first = whileServing([&] { return ruvo::callDesktopTool(path, "varno_walk", {{"operation", "inspect"}}); });
    EXPECT_EQ(first, (QJsonObject{{"result", QJsonObject{{"first", "done"}}}}));
    EXPECT_EQ(second, (QJsonObject{{"error", "Wait for the active varno MCP operation to finish."}}));
    const QJsonObject after = whileServing([&] { return ruvo::callDesktopTool(path, "varno_scene", {}); });
    EXPECT_EQ(after.value("result").toObject().value("object_count"), QJsonValue(2));
    // Arguments the schema refuses never reach the tool.
    EXPECT_EQ(whileServing([&] { return ruvo::callDesktopTool(path, "varno_walk", {}); }),
              (QJsonObject{{"error", "A required tool argument is missing."}}));
}

// A large mesh given other triangles is built after the change's reply; the
// next tool, whatever it is, meets the view showing it.
TEST(McpDispatcher, EveryToolMeetsTheViewAsTheDocumentHoldsIt)
{
    ruvo::Entity mesh(ruvo::EntityKind::Mesh);
    mesh.geometryData = ruvo::encodePolygonMeshData(mesh_test::torus(300, 150, 400.0, 120.0));
    ASSERT_GE(mesh.geometryData.size(), ruvo::laterBuildBytes);
    mcp_test::Desktop desktop(std::vector<ruvo::Entity>{mesh});
    const QByteArray finer = ruvo::encodePolygonMeshData(mesh_test::torus(400, 150, 400.0, 120.0));
    desktop.document.commit(QStringLiteral("Edit mesh"), [&](ruvo::ProjectData& project) {
        project.objects.front().geometryData = finer;
    });
    desktop.refresh();
    const auto shownBlob = [&] {
        const std::int32_t slot = desktop.viewport.sceneRenderer.objectPosition(mesh.id);
        return slot < 0 ? QByteArray() : desktop.viewport.sceneRenderer.objects[std::size_t(slot)].entity.geometryData;
    };
    EXPECT_EQ(shownBlob(), mesh.geometryData); // the build has not come in: no event ran
    EXPECT_EQ(desktop.call("varno_scene").value("object_count"), QJsonValue(1));
    EXPECT_EQ(shownBlob(), finer);
}
