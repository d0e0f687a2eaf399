// The window's handler of agents' tool calls: it runs them on the open
// project and shows the 3D tab after a camera change.
#include "tests/mcp/desktop_fixture.h"
#include "tests/mcp/window/window_support.h"

namespace {

using RequestHandler = mcp_test::WindowToolTest;

} // namespace

TEST_F(RequestHandler, ACameraChangeBringsTheThreeDTabForward)
{
    shownWith({mcp_test::box("Cabinet", {0, 0, 0})});
    showDrawingTab();
    call("varno_view", {{"action", "get_camera"}});
    EXPECT_FALSE(viewportTabShown());
    // A refused change leaves the tab as it is.
    EXPECT_EQ(errorOf("varno_view", {{"action", "set_camera"}, {"view", "top"}}),
              "The open project or revision changed. Read varno_scene again.");
    EXPECT_FALSE(viewportTabShown());
    for (const char* action : {"set_camera", "zoom_to"}) {
        showDrawingTab();
        QJsonObject arguments = current({{"action", action}});
        if (QLatin1String(action) == QLatin1String("set_camera"))
            arguments.insert("view", "front");
        const QJsonObject reply = call("varno_view", arguments);
        EXPECT_TRUE(viewportTabShown()) << action;
        EXPECT_TRUE(reply.contains("camera"));
    }
    // The window's own tools answer through the same handler.
    EXPECT_EQ(call("varno_project", {{"operation", "inspect"}}).value("path"), QJsonValue(""));
    EXPECT_EQ(call("varno_walk", {{"operation", "inspect"}}).value("active"), QJsonValue(false));
    EXPECT_TRUE(call("varno_workspace", {{"operation", "inspect"}}).contains("categories"));
}
