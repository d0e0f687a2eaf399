#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QPainterPath>
#include <QPixmap>
#include <QPointF>

#include <initializer_list>

class QPainter;

namespace ruvo {

// The one palette every painted icon and cursor draws from.
namespace iconColors {
inline const QColor ink{0x10, 0x1B, 0x2B};        // dark rim, outlines, plates
inline const QColor pointerFill{0xF3, 0xFA, 0xFF};
inline const QColor hotSpot{0xFF, 0xFF, 0xFF};
inline const QColor teal{0x7D, 0xE4, 0xE0};       // default tool glyph
inline const QColor amber{0xFF, 0xD2, 0x7B};      // drawing and measuring tools, badges
inline const QColor blue{0xB0, 0xD4, 0xFF};       // transform and navigation tools
inline const QColor rose{0xFF, 0x9A, 0xAA};       // eraser, trim, electrical; minus and cross badges
inline const QColor pipette{0xA8, 0xEE, 0xFF};
inline const QColor command{0x88, 0xD7, 0xEF};    // surface and named command icons
inline const QColor cubeOutline{0x70, 0x89, 0x9A};
inline const QColor cubeFace{0x36, 0xA3, 0xFF};
inline const QColor cubeArrow{0xFF, 0xD0, 0x80};
inline const QColor sectionLine{0xF6, 0xB8, 0x5E};
inline const QColor action{0x96, 0xDA, 0xF2};     // stroke of action icons
} // namespace iconColors

// Cursor size in logical pixels: "cursor/size", default 40, clamped to 24..128.
int cursorSize();

// A coloured line drawn over a wider dark rim (width + 2.4), round caps and joins.
void strokeWithOutline(QPainter& painter, const QPainterPath& path, const QColor& color, double width);

// An open path through the points; a closed glyph repeats its first point.
QPainterPath polylinePath(const QList<QPointF>& points);
// One straight stroke of a glyph, and a closed outline through the points.
void addLine(QPainterPath& path, QPointF from, QPointF to);
void addClosed(QPainterPath& path, std::initializer_list<QPointF> points);

// Adds a line from `from` to `to` with a head at `to`: two lines from the tip to
// tip - 4 * direction +/- 3 * perpendicular.
void addArrowTo(QPainterPath& path, QPointF from, QPointF to);
// The head alone, at `tip`, for a shaft arriving along `direction`.
void addArrowHead(QPainterPath& path, QPointF tip, QPointF direction);

// One tool glyph (kind = tool number 0..35) on the 48-unit grid, as a cursor
// (hot-spot marker at the grid point (8, 8)) or centred and enlarged as an icon.
// Variants: 0 plain, 1 plus badge, 2 two-bar badge, 3 grabbing hand, 4 pipette.
QPixmap toolGlyphPixmap(int kind, int size, double devicePixelRatio, int variant, bool iconLayout);
QPixmap cursorPixmap(int kind, int size, double devicePixelRatio, int variant);

// The glyph of a tool kind as a five-size icon, painted once per process.
QIcon cursorIcon(int kind);

// How often the tool-glyph icon cache painted an icon (for tests of the cache).
int cursorIconPaintCount();

// Builds a multi-size icon: each size gets a transparent square pixmap whose
// painter is antialiased and scaled by size / grid before `paint` runs.
template <typename Paint>
QIcon paintedIcon(std::initializer_list<int> sizes, double grid, Paint paint);

} // namespace ruvo

#include "app/icons/icon_kit_impl.h"
