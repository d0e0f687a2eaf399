#pragma once

#include <QJsonObject>

#include <functional>

namespace ruvo {

class Document;
class Viewport;

// The desktop side of varno_mesh, on the GUI thread: checks the call against
// the open project, runs the mesh work on copies in the background, commits
// an edit as one undo step "MCP · <operation>", selects the result, calls
// `refresh` and answers. Every refusal is thrown with the agent's message.
QJsonObject mcpMesh(Document& document, Viewport& viewport, const QJsonObject& arguments,
                    const std::function<void()>& refresh);

} // namespace ruvo
