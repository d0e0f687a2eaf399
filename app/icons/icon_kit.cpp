/*
 * Paints tool glyphs into square pixmaps that serve as mouse cursors or icons. The central painter
 * sets up a 48-unit grid, draws either a built-in pointer arrow or the path looked up for the
 * kind, and lays a badge over it. The cursor and icon entry points both go through it, and
 * finished icons stay in a hash keyed by kind. The path helpers append to the path they are given,
 * so one glyph can be built from several calls. Cache and counter have no lock, so use them from
 * the GUI thread, where QPixmap belongs.
 */
#include "app/icons/icon_kit.h"

#include "app/icons/tool_glyphs.h"

#include <QHash>
#include <QPainter>
#include <QSettings>

#include <algorithm>
#include <cmath>

namespace ruvo {

namespace {

int iconPaints = 0;

QHash<int, QIcon>& glyphIconCache()
{
    static QHash<int, QIcon> cache; // process-wide; released at exit
    return cache;
}

QPen pen(const QColor& color, double width, Qt::PenCapStyle cap, Qt::PenJoinStyle join)
{
    QPen p(color, width, Qt::SolidLine, cap, join);
    return p;
}

void drawBadge(QPainter& painter, int variant)
{
    // Variants 3 and 4 change the glyph itself in toolGlyph, so they get no badge here.
    if (variant != 1 && variant != 2)
        return;
    painter.setPen(pen(iconColors::ink, 1.8, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(iconColors::amber);
    painter.drawRoundedRect(QRectF(32, 2, 14, 13), 3, 3);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(pen(iconColors::ink, 2.0, Qt::RoundCap, Qt::BevelJoin));
    if (variant == 1) {
        painter.drawLine(QPointF(36, 8), QPointF(42, 8));
        painter.drawLine(QPointF(39, 5), QPointF(39, 11));
    } else {
        painter.drawLine(QPointF(35, 6), QPointF(43, 6));
        painter.drawLine(QPointF(35, 11), QPointF(43, 11));
    }
}

} // namespace

int cursorSize()
{
    // The default applies when the key is absent; stored text that is not a number converts to 0
    // and is clamped to 24.
    return std::clamp(QSettings().value(QStringLiteral("cursor/size"), 40).toInt(), 24, 128);
}

void strokeWithOutline(QPainter& painter, const QPainterPath& path, const QColor& color, double width)
{
    painter.setBrush(Qt::NoBrush);
    // The rim goes first so the coloured line covers its middle; the extra 2.4 leaves 1.2 units
    // visible on each side.
    painter.setPen(pen(iconColors::ink, width + 2.4, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    painter.setPen(pen(color, width, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
}

QPainterPath polylinePath(const QList<QPointF>& points)
{
    QPainterPath path;
    if (points.isEmpty())
        return path;
    path.moveTo(points.front());
    for (qsizetype i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    return path;
}

void addLine(QPainterPath& path, QPointF from, QPointF to)
{
    path.moveTo(from);
    path.lineTo(to);
}

void addClosed(QPainterPath& path, std::initializer_list<QPointF> points)
{
    QList<QPointF> list(points);
    // The list must hold at least one point, because front() is undefined on an empty list.
    list.append(list.front());
    path.addPath(polylinePath(list));
}

void addArrowHead(QPainterPath& path, QPointF tip, QPointF direction)
{
    const double length = std::hypot(direction.x(), direction.y());
    // Without a length there is no direction to normalise, so addArrowTo with equal ends adds no
    // head.
    if (length <= 0.0)
        return;
    const QPointF u = direction / length;
    // n is u turned by a quarter. For tip (30, 16) and direction (0, -22), u is (0, -1) and n is
    // (1, 0), so the barbs end at (33, 20) and (27, 20).
    const QPointF n(-u.y(), u.x());
    path.moveTo(tip);
    path.lineTo(tip - 4.0 * u + 3.0 * n);
    path.moveTo(tip);
    path.lineTo(tip - 4.0 * u - 3.0 * n);
}

void addArrowTo(QPainterPath& path, QPointF from, QPointF to)
{
    path.moveTo(from);
    path.lineTo(to);
    addArrowHead(path, to, to - from);
}

QPixmap toolGlyphPixmap(int kind, int size, double devicePixelRatio, int variant, bool iconLayout)
{
    // std::clamp would pass NaN through, so any non-finite ratio becomes 1 first.
    const double ratio = std::clamp(std::isfinite(devicePixelRatio) ? devicePixelRatio : 1.0, 1.0, 4.0);
    size = std::clamp(size, 24, 128);
    // Rounding up keeps a fractional size from being cut off: 24 at ratio 1.1 is 26.4 and takes 27
    // pixels.
    const int pixels = static_cast<int>(std::ceil(ratio * size));
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    pixmap.setDevicePixelRatio(ratio);

    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 48.0, size / 48.0);
    // Points pass through these steps in reverse: the glyph's middle moves to the origin, grows by
    // 1.22 and lands on the grid centre (24, 24). The arrow has its own offset because it spans
    // about 8..25 by 8..33, not the area around (30, 30).
    if (iconLayout) {
        painter.translate(24, 24);
        painter.scale(1.22, 1.22);
        if (kind == 0)
            painter.translate(-16, -21);
        else
            painter.translate(-30, -30);
    }

    if (kind == 0) {
        QPolygonF arrow({{8, 8}, {8, 28}, {13, 23}, {18, 33}, {22, 31}, {17, 22}, {25, 22}, {8, 8}});
        painter.setPen(pen(iconColors::ink, 2.2, Qt::SquareCap, Qt::BevelJoin));
        painter.setBrush(iconColors::pointerFill);
        painter.drawPolygon(arrow);
    } else {
        // Icons have no hot spot and skip the marker; the arrow of kind 0 needs none because its
        // tip is already at (8, 8).
        if (!iconLayout) {
            QPainterPath marker;
            marker.moveTo(2, 8);
            marker.lineTo(14, 8);
            marker.moveTo(8, 2);
            marker.lineTo(8, 14);
            strokeWithOutline(painter, marker, iconColors::hotSpot, 1.6);
        }
        const ToolGlyph glyph = toolGlyph(kind, variant);
        if (!glyph.path.isEmpty())
            strokeWithOutline(painter, glyph.path, glyph.color, 2.2);
    }
    drawBadge(painter, variant);
    painter.end();
    return pixmap;
}

QPixmap cursorPixmap(int kind, int size, double devicePixelRatio, int variant)
{
    return toolGlyphPixmap(kind, size, devicePixelRatio, variant, false);
}

QIcon cursorIcon(int kind)
{
    auto& cache = glyphIconCache();
    const auto found = cache.constFind(kind);
    if (found != cache.constEnd())
        return *found;
    QIcon icon;
    // These sizes all lie within the 24..128 clamp, so each pixmap keeps the size asked for.
    for (int s : {24, 32, 48, 64, 96})
        icon.addPixmap(toolGlyphPixmap(kind, s, 1.0, 0, true), QIcon::Normal, QIcon::Off);
    ++iconPaints;
    cache.insert(kind, icon);
    return icon;
}

int cursorIconPaintCount()
{
    return iconPaints;
}

} // namespace ruvo
