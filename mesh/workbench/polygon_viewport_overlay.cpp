/*
 * Hands each paint event to the painter callback, so the owner decides what is drawn; with no
 * callback set, nothing is painted and the view shows through.
 */
#include "mesh/workbench/polygon_viewport_overlay.h"

#include <QPainter>

namespace ruvo {

PolygonViewportOverlay::PolygonViewportOverlay(QWidget* viewport) : QWidget(viewport)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
}

PolygonViewportOverlay::~PolygonViewportOverlay()
{
    painter = nullptr;
}

void PolygonViewportOverlay::paintEvent(QPaintEvent*)
{
    if (!painter)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    painter(p);
}

} // namespace ruvo
