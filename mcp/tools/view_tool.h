#pragma once

#include <QJsonObject>

namespace ruvo {

class Document;
class Viewport;

// The live-camera actions of varno_view: "get_camera" reads the 3D view's
// camera, "set_camera" sets a standard view and explicit pose values, and
// "zoom_to" frames objects, the selection or the scene and zooms by a factor.
// Every argument is checked before the camera or the walk changes; the reply
// is the project summary with "camera" as it is afterwards. Never changes
// the document.
QJsonObject mcpView(const Document& document, Viewport& viewport, const QJsonObject& arguments);

} // namespace ruvo
