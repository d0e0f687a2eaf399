#pragma once

#include <QPointF>

namespace ruvo {

class Viewport;
struct CurveDefinition;
struct Entity;

// The curve of an entity replaced by `definition`, with its exact payload and
// sizes rebuilt from it.
void applyCurveDefinition(Entity& entity, const CurveDefinition& definition);

// The Select tool's drag of a control point of the selected curve: a press
// within 8 pixels of one starts it, moves preview the moved point and the
// release commits it as one undo step.
bool beginCurvePointDrag(Viewport& view, const QPointF& at);
void dragCurvePoint(Viewport& view, const QPointF& at);
void finishCurvePointDrag(Viewport& view);

} // namespace ruvo
