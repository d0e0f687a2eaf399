/*
 * Paints the application's mark and wordmark from vector shapes into new transparent images. The
 * drawing helpers work in small units of their own, and the two public functions set the painter's
 * scale and position before calling them, so one mark serves all icon sizes and the logo. Pen
 * widths are in those units too and grow with the scale.
 */
#include "branding_art.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace ruvo {

namespace {

const QColor ink(0x10, 0x1B, 0x2B);
const QColor teal(0x7D, 0xE4, 0xE0);
const QColor amber(0xFF, 0xD2, 0x7B);

// The mark on a 100-unit square: a dark rounded plate holding a cabinet in
// isometric view with an amber door line.
void paintMark(QPainter& painter)
{
    QLinearGradient plate(0, 0, 0, 100);
    plate.setColorAt(0, QColor(0x22, 0x3A, 0x57));
    plate.setColorAt(1, ink);
    painter.setPen(Qt::NoPen);
    painter.setBrush(plate);
    painter.drawRoundedRect(QRectF(4, 4, 92, 92), 20, 20);

    QPainterPath box;
    box.moveTo(50, 18);
    box.lineTo(78, 33);
    box.lineTo(78, 67);
    box.lineTo(50, 82);
    box.lineTo(22, 67);
    box.lineTo(22, 33);
    box.closeSubpath();
    // The inner edges meet at (50, 48), the cabinet's near corner, and split the hexagon into a
    // top and two sides.
    box.moveTo(22, 33);
    box.lineTo(50, 48);
    box.lineTo(78, 33);
    box.moveTo(50, 48);
    box.lineTo(50, 82);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(teal, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(box);

    QPainterPath door;
    door.moveTo(36, 48);
    door.lineTo(36, 66);
    door.moveTo(64, 48);
    door.lineTo(64, 66);
    painter.setPen(QPen(amber, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(door);
}

// "varno" as strokes on a grid whose x-height is 100 units.
QPainterPath wordmark()
{
    QPainterPath p;
    // v
    p.moveTo(0, 0);
    p.lineTo(40, 100);
    p.lineTo(80, 0);
    // a
    p.addEllipse(QRectF(110, 0, 90, 100));
    p.moveTo(200, 0);
    p.lineTo(200, 100);
    // r
    p.moveTo(240, 100);
    p.lineTo(240, 0);
    p.moveTo(240, 45);
    p.quadTo(250, 0, 300, 5);
    // n
    p.moveTo(330, 100);
    p.lineTo(330, 0);
    p.moveTo(330, 45);
    // The control points at -10 lie above the letter on purpose: the curve's middle reaches 45/4 -
    // 10 * 3/4 = 3.75, close to the x-height line.
    p.cubicTo(340, -10, 410, -10, 415, 45);
    p.lineTo(415, 100);
    // o
    p.addEllipse(QRectF(450, 0, 100, 100));
    return p;
}

} // namespace

QImage paintApplicationIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it must be cleared before painting.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 100.0, size / 100.0);
    paintMark(painter);
    painter.end();
    return image;
}

QImage paintFullLogo()
{
    QImage image(4096, 1366, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.save();
    // At scale 11 the mark's square is 1100 pixels high, leaving 133 above and 133 below in 1366.
    painter.translate(120, 133);
    painter.scale(11.0, 11.0);
    paintMark(painter);
    painter.restore();
    // At scale 4.4 the 550-unit word ends near x = 3870, and its round pen adds about 48 pixels,
    // still inside 4096.
    painter.translate(1450, 430);
    painter.scale(4.4, 4.4);
    painter.setPen(QPen(ink, 22, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(wordmark());
    painter.end();
    return image;
}

} // namespace ruvo
