/*
 * Turns wheel and drag gestures in the drawing scene into zoom steps and displacement callbacks.
 * Both drag items let the Qt base class finish the release first, then measure the move and call
 * onReleased only above a tiny threshold, so a plain click reports nothing.
 */
#include "drawings/workspace/drawing_canvas.h"

#include <QWheelEvent>

#include <cmath>

namespace ruvo {

DrawingCanvas::DrawingCanvas(QGraphicsScene* scene, QWidget* parent)
    : QGraphicsView(scene, parent)
{
}

DrawingCanvas::~DrawingCanvas() = default;

void DrawingCanvas::wheelEvent(QWheelEvent* event)
{
    // A usual notch of 120 gives e^0.2, about 1.22 times.
    const double factor = std::exp(event->angleDelta().y() / 600.0);
    const double next = transform().m11() * factor;
    // A notch that would cross a bound is ignored, not clamped.
    if (next >= 0.001 && next <= 1000.0)
        scale(factor, factor);
    event->accept();
}

DimensionDrag::~DimensionDrag() = default;

void DimensionDrag::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsItemGroup::mouseReleaseEvent(event);
    // A group starts at the scene origin, so its position is its displacement.
    const QPointF moved = pos();
    if (onReleased && std::hypot(moved.x(), moved.y()) > 1e-7)
        onReleased(moved);
}

QVariant DimensionDrag::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // Squared length above 0.5 accepts a unit axis, while the default (0, 0) means free dragging.
    // Along (1, 0), a proposed (30, 12) becomes (30, 0).
    if (change == ItemPositionChange && QPointF::dotProduct(dragAxis, dragAxis) > 0.5) {
        const QPointF q = value.toPointF();
        return dragAxis * QPointF::dotProduct(q, dragAxis);
    }
    return QGraphicsItemGroup::itemChange(change, value);
}

DimensionTextDrag::~DimensionTextDrag() = default;

void DimensionTextDrag::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsSimpleTextItem::mouseReleaseEvent(event);
    const QPointF moved = pos() - startPos;
    if (onReleased && std::hypot(moved.x(), moved.y()) > 1e-7)
        onReleased(moved);
}

} // namespace ruvo
