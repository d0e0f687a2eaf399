#pragma once

#include <QJsonObject>

namespace ruvo {

class Document;
class Viewport;

// varno_view with no arguments: what the 3D viewport shows, as a PNG of at
// most 1280 x 960 pixels in "image_png".
QJsonObject mcpViewportScreenshot(const Document& document, Viewport& viewport);

// varno_view "render": a path-traced picture of the current view. Its
// arguments and preconditions are checked in full; the path tracer is not
// part of this build, so the render itself fails with the renderer's message.
QJsonObject mcpPathRender(const Document& document, Viewport& viewport, const QJsonObject& arguments);

} // namespace ruvo
