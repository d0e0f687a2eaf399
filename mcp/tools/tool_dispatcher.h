#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>

namespace ruvo {

class Document;
class Viewport;

// The tools that live in the main window (project, walk, workspace): tool name
// and arguments in, the tool's reply out.
using McpWindowTool = std::function<QJsonObject(const QString& tool, const QJsonObject& arguments)>;

// The one desktop entry of an MCP tool call, on the GUI thread, after the
// bridge checked the arguments' top level. Refuses while a modal dialog is
// open ("Close the active varno dialog before using its MCP tools.") or while
// another call is still running ("Wait for the active varno MCP operation to
// finish."), then runs the tool by its exact name. `refresh` brings the window
// in line after a change. Every failure is thrown with the agent's message.
QJsonObject varnoMcpAction(Document& document, Viewport& viewport, const QString& tool, const QJsonObject& arguments,
                           const std::function<void()>& refresh, const McpWindowTool& windowTool);

} // namespace ruvo
