#pragma once

#include <QPointF>

namespace ruvo {

class Viewport;

// Press steps of the Fillet tool (edge picking, Shift toggles edges) and of
// the Eraser (the edge under the cursor); their edits come with the edit tools.
void filletPress(Viewport& view, const QPointF& at, bool shift);
void eraserPress(Viewport& view, const QPointF& at);

} // namespace ruvo
