/*
 * Shows a picture in a graphics view whose scale is counted in device pixels, so the view
 * transform and the screen's pixel ratio are read together. In fit mode a resize fits the picture
 * again; the wheel and the actual-pixels view leave that mode. zoomChanged runs after the scale
 * has been set.
 */
#include "app/shell/render_image_canvas.h"

#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace ruvo {

namespace {

bool hasArea(const QRectF& rect)
{
    return rect.width() > 0.0 && rect.height() > 0.0;
}

} // namespace

RenderImageCanvas::RenderImageCanvas(QWidget* parent) : QGraphicsView(parent), scene(this)
{
    setScene(&scene);
}

RenderImageCanvas::~RenderImageCanvas()
{
    zoomChanged = {};
}

double RenderImageCanvas::deviceScale() const
{
    return transform().m11() * devicePixelRatioF();
}

void RenderImageCanvas::fitScene()
{
    resetTransform();
    if (hasArea(sceneRect()))
        fitInView(sceneRect(), Qt::KeepAspectRatio);
    if (zoomChanged)
        zoomChanged();
}

void RenderImageCanvas::fitToWindow()
{
    fitMode = true;
    fitScene();
}

void RenderImageCanvas::showActualPixels()
{
    if (!hasArea(sceneRect()))
        return;
    fitMode = false;
    const double current = deviceScale();
    if (current > 0.0)
        scale(1.0 / current, 1.0 / current);
    if (zoomChanged)
        zoomChanged();
}

void RenderImageCanvas::wheelEvent(QWheelEvent* event)
{
    double steps = event->angleDelta().y() / 120.0;
    // Devices that report no angle fall back on pixels, 100 to a step.
    if (steps == 0.0)
        steps = event->pixelDelta().y() / 100.0;
    if (steps == 0.0) {
        event->ignore();
        return;
    }
    const QPoint at = event->position().toPoint();
    const QPointF before = mapToScene(at);
    zoomImageView(*this, std::pow(1.25, steps));
    const QPointF after = mapToScene(at);
    // Scaling may move the scene point under the pointer; shifting the centre by that drift,
    // before minus after, brings it back.
    centerOn(mapToScene(this->viewport()->rect().center()) + (before - after));
    event->accept();
}

void RenderImageCanvas::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    if (fitMode)
        fitScene();
}

void zoomImageView(RenderImageCanvas& canvas, double factor)
{
    if (!hasArea(canvas.sceneRect()))
        return;
    const double ratio = canvas.devicePixelRatioF();
    const double current = canvas.transform().m11();
    if (current <= 0.0)
        return;
    // The clamp is on the device scale, then turned back into a relative step: ratio 1, scale 15
    // and factor 1.25 give 18.75, held to 16, so the step is 16/15.
    const double target = std::clamp(factor * current * ratio, 0.02, 16.0);
    canvas.fitMode = false;
    const double step = target / ratio / current;
    canvas.scale(step, step);
    if (canvas.zoomChanged)
        canvas.zoomChanged();
}

} // namespace ruvo
