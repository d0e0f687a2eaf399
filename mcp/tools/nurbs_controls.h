#pragma once

#include <QJsonObject>

#include <functional>

namespace ruvo {

class Document;
class Viewport;

// The NURBS control operations of varno_surface on one face of an exact
// object: "nurbs_controls" lists its grid page by page, "move_nurbs_controls"
// moves poles, "refine_nurbs" adds a knot or raises a degree. The exact work
// runs on copies in one background task; an edit that is not a dry run is one
// undo step. Throws the agent's message.
QJsonObject mcpNurbsControls(Document& document, Viewport& viewport, const QJsonObject& arguments,
                             const std::function<void()>& refresh);

} // namespace ruvo
