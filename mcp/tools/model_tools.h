#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>

namespace ruvo {

class Document;
class Viewport;

// varno_draw, varno_edit and varno_undo. All three must name the open project
// and its revision, and a change is refused while the 3D view holds a tool
// preview or an unfinished drawing. Undo steps back one undo step; an edit
// with "operation" is an object edit; the others change the model through a
// plan. Each successful change is one undo step.
QJsonObject mcpModelTool(Document& document, Viewport& viewport, const QString& tool, const QJsonObject& arguments,
                         const std::function<void()>& refresh);

} // namespace ruvo
