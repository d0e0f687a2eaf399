#include "mcp/tools/tool_dispatcher.h"

#include "mcp/tools/measure_tool.h"
#include "mcp/tools/mesh_tool.h"
#include "mcp/tools/model_tools.h"
#include "mcp/tools/observation_cache_holder.h"
#include "mcp/tools/observation_tool.h"
#include "mcp/tools/scene_listing.h"
#include "mcp/tools/surface_tool.h"
#include "mcp/tools/view_images.h"
#include "mcp/tools/view_tool.h"
#include "viewport/widget/viewport.h"

#include <QApplication>

#include <stdexcept>
#include <string>

namespace ruvo {

namespace {

// What a tool gets of its call.
struct McpCall {
    Document& document;
    Viewport& viewport;
    const QString& tool;
    const QJsonObject& arguments;
    const std::function<void()>& refresh;
    const McpWindowTool& windowTool;
};

using McpTool = QJsonObject (*)(const McpCall&);

QJsonObject sceneListing(const McpCall& call)
{
    return mcpSceneListing(call.document, call.viewport.selection, call.arguments);
}

QJsonObject inMainWindow(const McpCall& call)
{
    return call.windowTool(call.tool, call.arguments);
}

// A tool of the list whose implementation is not part of this build; its call
// fails like any failing tool.
QJsonObject notInThisBuild(const McpCall& call)
{
    throw std::runtime_error("Not available in this build: " + call.tool.toStdString());
}

QJsonObject measure(const McpCall& call)
{
    return mcpMeasure(call.document, call.viewport, call.arguments);
}

// The view tool: the live camera actions, a path render, a screenshot for an
// empty call, and off-screen observation images for everything else.
QJsonObject view(const McpCall& call)
{
    const QJsonValue action = call.arguments.value("action");
    if (action == QJsonValue("get_camera") || action == QJsonValue("set_camera") || action == QJsonValue("zoom_to"))
        return mcpView(call.document, call.viewport, call.arguments);
    if (action == QJsonValue("render"))
        return mcpPathRender(call.document, call.viewport, call.arguments);
    if (call.arguments.isEmpty())
        return mcpViewportScreenshot(call.document, call.viewport);
    return mcp_observation::observe(call.document, call.viewport.selection, call.arguments, &call.viewport,
                                    observationCache(call.viewport));
}

QJsonObject surface(const McpCall& call)
{
    return mcpSurface(call.document, call.viewport, call.arguments, call.refresh);
}

QJsonObject mesh(const McpCall& call)
{
    return mcpMesh(call.document, call.viewport, call.arguments, call.refresh);
}

QJsonObject modelChange(const McpCall& call)
{
    return mcpModelTool(call.document, call.viewport, call.tool, call.arguments, call.refresh);
}

// Every tool by its exact name; a tool plugs in by replacing its entry.
const std::pair<const char*, McpTool> tools[] = {
    {"varno_scene", sceneListing},
    {"varno_measure", measure},
    {"varno_view", view},
    {"varno_draw", modelChange},
    {"varno_edit", modelChange},
    {"varno_surface", surface},
    {"varno_workspace", inMainWindow},
    {"varno_project", inMainWindow},
    {"varno_walk", inMainWindow},
    {"varno_mesh", mesh},
    {"varno_undo", modelChange},
};

// All calls arrive on the GUI thread, so this is one flag for the application.
thread_local bool busy = false;

// Holds the flag for the call that set it, through any exception.
struct BusyCall {
    BusyCall() { busy = true; }
    ~BusyCall() { busy = false; }
    BusyCall(const BusyCall&) = delete;
    BusyCall& operator=(const BusyCall&) = delete;
};

} // namespace

QJsonObject varnoMcpAction(Document& document, Viewport& viewport, const QString& tool, const QJsonObject& arguments,
                           const std::function<void()>& refresh, const McpWindowTool& windowTool)
{
    if (QApplication::activeModalWidget())
        throw std::runtime_error("Close the active varno dialog before using its MCP tools.");
    if (busy)
        throw std::runtime_error("Wait for the active varno MCP operation to finish.");
    const BusyCall call;
    // A tool meets the view as the document stands, a mesh built after the last reply included.
    viewport.finishSceneBuilds();
    for (const auto& [name, run] : tools) {
        if (tool == QLatin1String(name))
            return run({document, viewport, tool, arguments, refresh, windowTool});
    }
    throw std::runtime_error("Unknown varno tool.");
}

} // namespace ruvo
