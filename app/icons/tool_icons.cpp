/*
 * Turns an action's object name or label into a QIcon by trying families of names in a fixed order
 * and falling back to a gear. Lookup tables turn a name into a glyph number, a switch turns that
 * number into an outline on the 32-unit grid (y grows downwards), and a painter strokes the
 * outline at several pixel sizes. The finished icons stay in static caches inside toolIcon for the
 * life of the process. Those caches and the paint counter have no lock, so calls must stay on one
 * thread.
 */
#include "app/icons/tool_icons.h"

#include "app/icons/action_icons.h"
#include "app/icons/icon_kit.h"

#include <QHash>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace ruvo {

namespace {

using P = QPointF;

// Goes up when the last branch of toolIcon misses its cache; surface and view cube icons do not
// touch it. Undo and Redo count as two, while unknown names without a badge share one gear and
// count once.
int namedPaints = 0;

// The values are the case labels of surfaceGlyph, so both must be renumbered together. Since 0 is
// a real glyph here, a lookup has to test for the end iterator; a default of 0 would turn unknown
// names into the drawing mode icon.
const QHash<QString, int>& surfaceTable()
{
    static const QHash<QString, int> table{
        {QStringLiteral("surfaceDrawingMode"), 0}, {QStringLiteral("surfaceJoin"), 1},
        {QStringLiteral("surfaceFill"), 2}, {QStringLiteral("surfaceLoft"), 3},
        {QStringLiteral("surfaceSweep"), 4}, {QStringLiteral("surfaceTwoRail"), 5},
        {QStringLiteral("surfaceProject"), 6}, {QStringLiteral("surfaceSplit"), 7},
        {QStringLiteral("surfaceTrim"), 8}, {QStringLiteral("surfaceExtend"), 9},
        {QStringLiteral("surfaceSew"), 10}, {QStringLiteral("surfaceOffset"), 11},
        {QStringLiteral("surfaceThicken"), 12}, {QStringLiteral("surfaceCap"), 13},
        {QStringLiteral("surfaceInspect"), 14}, {QStringLiteral("surfaceFromPoints"), 15},
        {QStringLiteral("surfaceExtrude"), 16}};
    return table;
}

// The values are the case labels of namedGlyph. 0 is left free to mean "not found", which ends at
// the gear. Keys must match the text exactly, case and the single "…" character included. Names
// may share a number when something else tells them apart: Undo and Redo differ by mirroring, the
// three dimension commands by their badge.
const QHash<QString, int>& namedTable()
{
    static const QHash<QString, int> table{
        {QStringLiteral("New project"), 1}, {QStringLiteral("Open…"), 2}, {QStringLiteral("Save"), 3},
        {QStringLiteral("Exit"), 21}, {QStringLiteral("Undo"), 4}, {QStringLiteral("Redo"), 4},
        {QStringLiteral("Copy"), 5}, {QStringLiteral("Paste"), 6}, {QStringLiteral("Delete selection"), 7},
        {QStringLiteral("Explode"), 8}, {QStringLiteral("Select all in context"), 18},
        {QStringLiteral("renderDaylight"), 19}, {QStringLiteral("renderEyedropper"), 24},
        {QStringLiteral("sharpenCorners"), 14}, {QStringLiteral("Weld"), 22},
        {QStringLiteral("geometrySnapToggle"), 12}, {QStringLiteral("quickCabinet"), 23},
        {QStringLiteral("performanceSettings"), 16}, {QStringLiteral("Shortcuts…"), 17},
        {QStringLiteral("Grid…"), 13}, {QStringLiteral("Controls"), 20}, {QStringLiteral("addDrawingNote"), 11},
        {QStringLiteral("exportCad"), 9}, {QStringLiteral("hideDrawingDimension"), 10},
        {QStringLiteral("showDrawingDimensions"), 10}, {QStringLiteral("deleteDrawingDimension"), 10},
        {QStringLiteral("applyElectricalStyle"), 15}};
    return table;
}

// The result selects the sign in drawBadgeSign, and 0 means no badge. Values must stay below 8,
// because toolIcon gives the badge three bits of its cache key.
int badgeOf(const QString& name)
{
    if (name == QStringLiteral("showDrawingDimensions"))
        return 1;
    if (name == QStringLiteral("hideDrawingDimension"))
        return 2;
    if (name == QStringLiteral("deleteDrawingDimension"))
        return 3;
    if (name == QStringLiteral("exportCad"))
        return 5;
    if (name == QStringLiteral("applyElectricalStyle"))
        return 6;
    return 0;
}



// The body runs up and to the right of the tip, so leave about 16 units free on those sides: the
// tip (15, 20) used by the surface sheet puts the far end at (27, 4.5) and (30.5, 8).
void pencil(QPainterPath& p, P tip)
{
    addClosed(p, {tip, tip + P(1.5, -5), tip + P(12, -15.5), tip + P(15.5, -12), tip + P(5, -1.5)});
}

// The point given is the centre of the upper finger ring, with the second ring 8 units below. Each
// blade starts at one ring and ends on the other's side, so they cross near (5.8, 4) from that
// point.
void scissors(QPainterPath& p, P at)
{
    p.addEllipse(at + P(0, 0), 2.5, 2.5);
    p.addEllipse(at + P(0, 8), 2.5, 2.5);
    addLine(p, at + P(2.2, 1.4), at + P(12, 8.5));
    addLine(p, at + P(2.2, 6.6), at + P(12, -0.5));
}

void lens(QPainterPath& p, P centre, double r)
{
    p.addEllipse(centre, r, r);
    // A point at 45 degrees on the circle lies r / √2 along both axes, so the handle starts on the
    // rim and not at the centre. With r = 6 around (16, 16) it runs from about (20.2, 20.2) to
    // (26.2, 26.2).
    const double d = r / std::numbers::sqrt2;
    addLine(p, centre + P(d, d), centre + P(d + 6, d + 6));
}

// Only collects geometry; colour and width come later in commandStyleIcon, which strokes without
// filling, so overlapping shapes show all their lines. A number without a case gives an empty
// path. After an ellipse or a closed shape, begin the next curve with moveTo, or it will start
// from wherever that shape left the current point.
QPainterPath surfaceGlyph(int glyph)
{
    QPainterPath p;
    switch (glyph) {
    case 0:
        addSurfaceSheet(p, 1);
        pencil(p, {15, 20});
        break;
    case 1:
        p.moveTo(4, 24);
        p.quadTo(10, 10, 14, 16);
        // The two curves end at x = 14 and x = 18; the ring spans 13.8 to 18.2 and so touches both
        // ends.
        p.addEllipse(P(16, 16), 2.2, 2.2);
        p.moveTo(18, 16);
        p.quadTo(24, 26, 28, 8);
        break;
    case 2:
        addSurfaceSheet(p, 0);
        p.moveTo(8, 17);
        p.quadTo(14, 12, 22, 14);
        p.moveTo(11, 21);
        p.quadTo(18, 16, 25, 17);
        break;
    case 3:
        p.addEllipse(QRectF(11, 4, 10, 4));
        p.addEllipse(QRectF(8, 12, 16, 5));
        p.addEllipse(QRectF(5, 21, 22, 6));
        addLine(p, {11, 6}, {5, 24});
        addLine(p, {21, 6}, {27, 24});
        break;
    case 4:
        p.addEllipse(QRectF(3, 6, 6, 8));
        p.addEllipse(QRectF(21, 16, 8, 12));
        p.moveTo(6, 6);
        p.quadTo(16, 2, 25, 16);
        p.moveTo(6, 14);
        p.quadTo(14, 26, 25, 28);
        break;
    case 5:
        p.moveTo(4, 8);
        p.quadTo(16, 2, 28, 8);
        p.moveTo(4, 24);
        p.quadTo(16, 30, 28, 24);
        // A quadratic curve passes halfway between its chord and its control point: the upper rail
        // reaches 8/4 + 2/2 + 8/4 = 5 at x = 16, and the lower one 27. The middle rib takes its
        // ends from there and must move with the rails.
        p.moveTo(16, 5);
        p.quadTo(20, 16, 16, 27);
        addLine(p, {8, 7}, {8, 25});
        addLine(p, {24, 7}, {24, 25});
        break;
    case 6:
        addSurfaceSheet(p, 4);
        addDownArrow(p, 11, 5, 15);
        addDownArrow(p, 21, 3, 12);
        break;
    case 7:
        addSurfaceSheet(p, 0);
        p.moveTo(12, 8);
        p.quadTo(18, 16, 14, 26);
        break;
    case 8:
        addClosed(p, {{4, 14}, {14, 8}, {18, 20}, {8, 24}});
        scissors(p, {18, 16});
        break;
    case 9:
        addSurfaceSheet(p, 0);
        addArrow(p, {24, 11}, {30, 4});
        break;
    case 10:
        addClosed(p, {{3, 8}, {13, 8}, {13, 24}, {3, 24}});
        addClosed(p, {{19, 8}, {29, 8}, {29, 24}, {19, 24}});
        // The stitches bridge the gap from x = 13 to x = 19 and reach 2 units into both panels.
        for (double y : {12.0, 16.0, 20.0})
            addLine(p, {11, y}, {21, y});
        break;
    case 11:
        addSurfaceSheet(p, -3);
        addSurfaceSheet(p, 4);
        break;
    case 12:
        addSurfaceSheet(p, -3);
        addSurfaceSheet(p, 3);
        // These edges join matching corners of the two sheets. The left corner is at 18 + d, so -3
        // and 3 give 15 and 21; the bottom corner at 24 + d gives 21 and 27. Changing either
        // offset means changing these numbers too.
        addLine(p, {4, 15}, {4, 21});
        addLine(p, {28, 15}, {28, 21});
        addLine(p, {9, 21}, {9, 27});
        break;
    case 13:
        p.addEllipse(QRectF(7, 5, 18, 6));
        // The sides start at y = 8, the centre height of the ellipse above, where it is widest and
        // its edge runs vertically.
        addLine(p, {7, 8}, {7, 24});
        addLine(p, {25, 8}, {25, 24});
        p.moveTo(7, 24);
        p.quadTo(16, 30, 25, 24);
        addLine(p, {5, 8}, {27, 8});
        break;
    case 14:
        p.moveTo(3, 26);
        p.quadTo(8, 6, 22, 8);
        lens(p, {16, 16}, 6);
        break;
    case 15:
        addClosed(p, {{6, 8}, {26, 6}, {27, 25}, {5, 26}});
        for (P c : {P(6, 8), P(26, 6), P(27, 25), P(5, 26)})
            p.addEllipse(c, 1.7, 1.7);
        break;
    case 16:
        p.addEllipse(QRectF(5, 22, 22, 6));
        p.addEllipse(QRectF(5, 6, 22, 6));
        addLine(p, {5, 9}, {5, 25});
        addLine(p, {27, 9}, {27, 25});
        addArrow(p, {16, 24}, {16, 12});
        break;
    default:
        break;
    }
    return p;
}

// Unlike surfaceGlyph, an unlisted number, 0 included, draws the gear and not an empty path.
// toolIcon relies on this to give unknown names a visible icon.
QPainterPath namedGlyph(int glyph)
{
    QPainterPath p;
    switch (glyph) {
    case 1:
        addClosed(p, {{7, 3}, {20, 3}, {25, 8}, {25, 29}, {7, 29}});
        addLine(p, {11, 15}, {21, 15});
        addLine(p, {11, 21}, {21, 21});
        break;
    case 2:
        addClosed(p, {{3, 8}, {12, 8}, {15, 11}, {26, 11}, {26, 26}, {3, 26}});
        addClosed(p, {{3, 26}, {8, 16}, {30, 16}, {26, 26}});
        break;
    case 3:
        addClosed(p, {{5, 5}, {23, 5}, {27, 9}, {27, 27}, {5, 27}});
        addClosed(p, {{10, 5}, {21, 5}, {21, 12}, {10, 12}});
        addClosed(p, {{9, 18}, {23, 18}, {23, 27}, {9, 27}});
        break;
    case 4:
        // Drawn pointing left, as Undo needs it. Redo uses the same path, flipped by
        // commandStyleIcon, so a change here alters both.
        p.moveTo(26, 26);
        p.quadTo(28, 10, 14, 12);
        p.lineTo(6, 12);
        addArrowHead(p, {6, 12}, {-1, 0});
        break;
    case 5:
        p.addRect(QRectF(5, 5, 15, 17));
        p.addRect(QRectF(12, 11, 15, 17));
        break;
    case 6:
        addClosed(p, {{7, 6}, {25, 6}, {25, 29}, {7, 29}});
        addClosed(p, {{12, 3}, {20, 3}, {20, 8}, {12, 8}});
        addLine(p, {11, 16}, {21, 16});
        addLine(p, {11, 22}, {21, 22});
        break;
    case 7:
        addLine(p, {5, 8}, {27, 8});
        addClosed(p, {{12, 4}, {20, 4}, {20, 8}, {12, 8}});
        addClosed(p, {{8, 8}, {24, 8}, {22, 29}, {10, 29}});
        addLine(p, {13.5, 13}, {14, 25});
        addLine(p, {18.5, 13}, {18, 25});
        break;
    case 8:
        for (P c : {P(4, 4), P(21, 4), P(4, 21), P(21, 21)})
            p.addRect(QRectF(c, QSizeF(7, 7)));
        addLine(p, {13, 13}, {19, 19});
        addLine(p, {13, 19}, {19, 13});
        break;
    case 9:
        addClosed(p, {{4, 4}, {28, 4}, {28, 28}, {4, 28}});
        p.addRect(QRectF(8, 8, 8, 6));
        p.addRect(QRectF(18, 8, 6, 10));
        addLine(p, {8, 18}, {16, 18});
        break;
    case 10:
        addLine(p, {5, 8}, {5, 26});
        addLine(p, {27, 8}, {27, 26});
        addArrow(p, {16, 19}, {6, 19});
        addArrow(p, {16, 19}, {26, 19});
        break;
    case 11:
        addClosed(p, {{6, 4}, {20, 4}, {26, 10}, {26, 28}, {6, 28}});
        for (double y : {12.0, 17.0, 22.0})
            addLine(p, {10, y}, {22, y});
        break;
    case 12:
        p.moveTo(7, 6);
        p.lineTo(7, 16);
        // Qt measures arc angles counter-clockwise from three o'clock, so starting at 180 and
        // sweeping 180 goes from the left point through the bottom to the right. The box puts that
        // left point at (7, 16), where the line before ends; otherwise arcTo would add a
        // connecting line.
        p.arcTo(QRectF(7, 7, 18, 18), 180, 180);
        p.lineTo(25, 6);
        p.moveTo(13, 6);
        p.lineTo(13, 16);
        p.arcTo(QRectF(13, 13, 6, 6), 180, 180);
        p.lineTo(19, 6);
        addLine(p, {7, 10}, {13, 10});
        addLine(p, {19, 10}, {25, 10});
        break;
    case 13:
        for (double v : {5.0, 12.0, 19.0, 26.0}) {
            addLine(p, {v, 5}, {v, 26});
            addLine(p, {5, v}, {26, v});
        }
        break;
    case 14:
        p.moveTo(6, 4);
        p.lineTo(6, 26);
        p.lineTo(28, 26);
        addArrow(p, {20, 12}, {9, 23});
        break;
    case 15:
        p.addRect(QRectF(5, 5, 22, 22));
        addLine(p, {16, 9}, {16, 15});
        addLine(p, {10, 20}, {13, 20});
        addLine(p, {19, 20}, {22, 20});
        break;
    case 16:
        p.addRect(QRectF(8, 8, 16, 16));
        p.addRect(QRectF(12, 12, 8, 8));
        for (double v : {11.0, 16.0, 21.0}) {
            addLine(p, {v, 4}, {v, 8});
            addLine(p, {v, 24}, {v, 28});
            addLine(p, {4, v}, {8, v});
            addLine(p, {24, v}, {28, v});
        }
        break;
    case 17:
        p.addRoundedRect(QRectF(3, 8, 26, 16), 3, 3);
        for (double x : {8.0, 13.0, 19.0, 24.0}) {
            // Nothing fills these rings. They look like solid keys because half the 1.7 pen, 0.85,
            // is more than the radius of 0.8 and closes the hole.
            p.addEllipse(P(x, 12.5), 0.8, 0.8);
            p.addEllipse(P(x, 16.5), 0.8, 0.8);
        }
        addLine(p, {10, 20.5}, {22, 20.5});
        break;
    case 18:
        for (int sx : {0, 1})
            for (int sy : {0, 1}) {
                // The two flags choose a corner and turn both legs inwards: with sx = 1 the corner
                // is at x = 28 and dx = -6, so the horizontal leg runs from 22 to 28.
                const double x = sx ? 28 : 4, y = sy ? 28 : 4;
                const double dx = sx ? -6 : 6, dy = sy ? -6 : 6;
                p.moveTo(x + dx, y);
                p.lineTo(x, y);
                p.lineTo(x, y + dy);
            }
        p.addRect(QRectF(12, 12, 8, 8));
        break;
    case 19:
        p.addEllipse(P(16, 16), 6, 6);
        for (int i = 0; i < 8; ++i) {
            // Eight rays, 45 degrees apart, run from radius 9 to 13. That leaves 3 units of air
            // around the disc of radius 6 and ends at 29, inside the grid.
            const double a = i * std::numbers::pi / 4;
            addLine(p, P(16 + 9 * std::cos(a), 16 + 9 * std::sin(a)), P(16 + 13 * std::cos(a), 16 + 13 * std::sin(a)));
        }
        break;
    case 20:
        p.addEllipse(P(16, 16), 12, 12);
        p.moveTo(12, 12);
        p.quadTo(12, 8, 16, 8);
        p.quadTo(20, 8, 20, 12);
        p.quadTo(20, 15, 16, 17);
        p.lineTo(16, 19);
        p.addEllipse(P(16, 23.5), 0.9, 0.9);
        break;
    case 21:
        addClosed(p, {{5, 4}, {19, 4}, {19, 28}, {5, 28}});
        addLine(p, {15, 15}, {15, 17});
        addArrow(p, {14, 16}, {29, 16});
        break;
    case 22:
        p.addRect(QRectF(4, 8, 24, 16));
        addArrow(p, {8, 16}, {24, 16});
        break;
    case 23:
        p.addRect(QRectF(5, 4, 22, 24));
        addLine(p, {16, 4}, {16, 28});
        addLine(p, {5, 16}, {27, 16});
        addLine(p, {13, 9}, {13, 12});
        addLine(p, {19, 9}, {19, 12});
        break;
    case 24:
        addClosed(p, {{5, 27}, {6, 23}, {18, 11}, {21, 14}, {9, 26}});
        p.addEllipse(P(23.5, 8.5), 4, 4);
        addLine(p, {16, 9}, {23, 16});
        break;
    default: { // the gear: eight flat teeth and a hole
        QList<P> points;
        for (int i = 0; i < 24; ++i) {
            // The points are 15 degrees apart and every third one drops to radius 10. Points 0 and
            // 1 make a tooth's flat top, point 2 at 30 degrees is the notch, and point 3 starts
            // the next tooth.
            const double r = (i % 3 == 2) ? 10.0 : 13.0;
            const double a = i * 15.0 * std::numbers::pi / 180.0;
            points.append(P(16 + r * std::cos(a), 16 + r * std::sin(a)));
        }
        // The first point is repeated so that the outline returns to its start.
        points.append(points.front());
        p.addPath(polylinePath(points));
        p.addEllipse(P(16, 16), 5, 5);
        break;
    }
    }
    return p;
}

// Paints straight onto the finished glyph, because the badge has its own colours and its dark disc
// must cover the strokes beneath. The disc of radius 7 around (25, 25) just reaches the grid's
// right and bottom edges. The painter's pen is left changed, so this has to remain the last step.
void drawBadgeSign(QPainter& painter, int badge)
{
    if (badge == 0)
        return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(iconColors::ink);
    painter.drawEllipse(P(25, 25), 7, 7);
    // Without clearing the brush, the ellipse of badge 5 would be filled with the disc's colour.
    painter.setBrush(Qt::NoBrush);
    const QColor color = (badge == 2 || badge == 3) ? iconColors::rose : iconColors::amber;
    painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
    switch (badge) {
    case 1:
        painter.drawLine(P(21, 25), P(29, 25));
        painter.drawLine(P(25, 21), P(25, 29));
        break;
    case 2:
        painter.drawLine(P(21, 25), P(29, 25));
        break;
    case 3:
        painter.drawLine(P(22, 22), P(28, 28));
        painter.drawLine(P(22, 28), P(28, 22));
        break;
    case 5:
        painter.drawEllipse(QRectF(21, 22, 7, 5));
        painter.drawPoint(P(25, 24));
        painter.drawLine(P(27, 27), P(30, 30));
        break;
    case 6:
        painter.drawPolyline(QPolygonF({P(21, 25), P(24, 28), P(29, 22)}));
        break;
    default:
        break;
    }
}

// The lambda borrows the path and flags by reference, so it has to run before this function
// returns. The mirroring also applies to the badge; that does not show today, as Redo is the one
// mirrored name and has no badge.
QIcon commandStyleIcon(const QPainterPath& glyph, int badge, bool mirror)
{
    return paintedIcon({24, 32, 48, 64, 96}, 32.0, [&](QPainter& painter) {
        if (mirror) {
            // Together the two calls map x to 32 - x, so an arrow tip at 6 lands at 26. Scaling
            // alone would put the glyph at negative x, outside the icon.
            painter.translate(32, 0);
            painter.scale(-1, 1);
        }
        painter.setBrush(Qt::NoBrush);
        // The wide dark stroke goes first and the coloured one on top of it, leaving a rim of (3.8
        // - 1.7) / 2 = 1.05 units on both sides that keeps the glyph readable on light and dark
        // backgrounds.
        painter.setPen(QPen(iconColors::ink, 3.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(glyph);
        painter.setPen(QPen(iconColors::command, 1.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(glyph);
        drawBadgeSign(painter, badge);
    });
}

// The name is compared while painting. A name that matches no test still gets the plain cube
// outline, and walkControls returns early with a figure and no cube.
QIcon viewCubeIcon(const QString& name)
{
    return paintedIcon({24, 32, 48, 64, 96}, 32.0, [&](QPainter& painter) {
        painter.setPen(QPen(iconColors::cubeOutline, 1.8, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.setBrush(Qt::NoBrush);
        if (name == QStringLiteral("walkControls")) {
            painter.drawEllipse(P(17, 6), 3, 3);
            painter.drawLine(P(17, 10), P(14, 20));
            painter.drawLine(P(14, 20), P(9, 28));
            painter.drawLine(P(14, 20), P(22, 27));
            painter.drawLine(P(16, 13), P(23, 16));
            painter.drawLine(P(16, 13), P(8, 17));
            return;
        }
        // The three faces share the corner (16, 16). They are outlined first, then one is drawn
        // again with a brush. Front and left shade the same face, as do right and back; the arrow
        // added below tells them apart.
        const QPolygonF top({P(5, 10), P(16, 4), P(27, 10), P(16, 16)});
        const QPolygonF left({P(5, 10), P(16, 16), P(16, 28), P(5, 22)});
        const QPolygonF right({P(16, 16), P(27, 10), P(27, 22), P(16, 28)});
        painter.drawPolygon(top);
        painter.drawPolygon(left);
        painter.drawPolygon(right);
        painter.setBrush(iconColors::cubeFace);
        if (name == QStringLiteral("viewTop"))
            painter.drawPolygon(top);
        else if (name == QStringLiteral("viewFront") || name == QStringLiteral("viewLeft"))
            painter.drawPolygon(left);
        else if (name == QStringLiteral("viewRight") || name == QStringLiteral("viewBack"))
            painter.drawPolygon(right);
        // drawPath also fills open paths, so a brush left set would fill the arrow's head.
        painter.setBrush(Qt::NoBrush);
        if (name == QStringLiteral("viewLeft") || name == QStringLiteral("viewRight")) {
            painter.save();
            if (name == QStringLiteral("viewRight")) {
                // The arrow is defined pointing left, its tip at x = 3; this flip moves the tip to
                // 29 for the right view. The surrounding save and restore confine the flip to the
                // arrow.
                painter.translate(32, 0);
                painter.scale(-1, 1);
            }
            QPainterPath arrow;
            arrow.moveTo(19, 23);
            arrow.lineTo(3, 23);
            arrow.moveTo(8, 18);
            arrow.lineTo(3, 23);
            arrow.lineTo(8, 28);
            painter.setPen(QPen(iconColors::ink, 4.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawPath(arrow);
            painter.setPen(QPen(iconColors::cubeArrow, 2.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawPath(arrow);
            painter.restore();
        }
        if (name == QStringLiteral("sectionControls")) {
            painter.setPen(QPen(iconColors::sectionLine, 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
            painter.drawLine(P(3, 19), P(29, 7));
        }
    });
}

} // namespace

// d shifts the whole sheet down, or up when negative, while x stays put. The left corner is at (4,
// 18 + d) and the lowest at (9, 24 + d); callers that attach lines to the sheet depend on these
// points.
void addSurfaceSheet(QPainterPath& path, double d)
{
    path.moveTo(4, 18 + d);
    path.quadTo(14, 5 + d, 24, 11 + d);
    path.lineTo(28, 18 + d);
    path.quadTo(17, 15 + d, 9, 24 + d);
    path.closeSubpath();
}

// The barbs rise 3 units from y1 whatever y0 is, so y1 must be the larger value for a proper
// arrow. With (11, 5, 15) they end at (8, 12) and (14, 12).
void addDownArrow(QPainterPath& path, double x, double y0, double y1)
{
    path.moveTo(x, y0);
    path.lineTo(x, y1);
    path.moveTo(x, y1);
    path.lineTo(x - 3, y1 - 3);
    path.moveTo(x, y1);
    path.lineTo(x + 3, y1 - 3);
}

void addArrow(QPainterPath& path, QPointF from, QPointF to)
{
    addArrowTo(path, from, to);
}

int namedIconPaintCount()
{
    return namedPaints;
}

// The prefix tests look at the object name alone; the label comes into play further down, and just
// when the object name is empty. The order decides which family wins. A "surface" name missing
// from the table falls through to the later lookups.
QIcon toolIcon(const QString& label, const QString& objectName)
{
    if (objectName.startsWith(QStringLiteral("surface"))) {
        const auto found = surfaceTable().constFind(objectName);
        if (found != surfaceTable().constEnd()) {
            static QHash<QString, QIcon> cache;
            auto hit = cache.constFind(objectName);
            if (hit != cache.constEnd())
                return *hit;
            const QIcon icon = commandStyleIcon(surfaceGlyph(*found), 0, false);
            cache.insert(objectName, icon);
            return icon;
        }
    }
    if (objectName.startsWith(QStringLiteral("tool_"))) {
        bool ok = false;
        // "tool_12" gives kind 12. Text that is not a number gives 0, the pointer arrow, while a
        // number outside the known kinds is passed on as it is.
        const int kind = objectName.mid(5).toInt(&ok);
        return cursorIcon(ok ? kind : 0);
    }
    // This claims every object name beginning with "view", known or not, so no such name can reach
    // the action icons or the named table.
    if (objectName.startsWith(QStringLiteral("view")) || objectName == QStringLiteral("sectionControls")
        || objectName == QStringLiteral("walkControls")) {
        static QHash<QString, QIcon> cache;
        auto hit = cache.constFind(objectName);
        if (hit != cache.constEnd())
            return *hit;
        const QIcon icon = viewCubeIcon(objectName);
        cache.insert(objectName, icon);
        return icon;
    }
    const QString name = objectName.isEmpty() ? label : objectName;
    // Asked before the named table, so an action icon hides a table entry of the same name. A null
    // icon means there is none and the search goes on.
    const QIcon action = actionIcon(name);
    if (!action.isNull())
        return action;
    if (name == QStringLiteral("Divide"))
        return cursorIcon(23);
    if (name == QStringLiteral("Set Gumball pivot"))
        return cursorIcon(16);

    const int glyph = namedTable().value(name, 0);
    const int badge = badgeOf(name);
    const bool mirror = name == QStringLiteral("Redo");
    // Packs the picture into one number: glyph times 16, badge in the next three bits, mirror in
    // the lowest. Undo is 64, Redo 65 and hideDrawingDimension 10 * 16 + 2 * 2 = 164. A badge of 8
    // would add 16 and collide with the next glyph. Keying by picture and not by name lets all
    // unknown names share key 0.
    const int key = glyph * 16 + badge * 2 + (mirror ? 1 : 0);
    static QHash<int, QIcon> cache;
    auto hit = cache.constFind(key);
    if (hit != cache.constEnd())
        return *hit;
    const QIcon icon = commandStyleIcon(namedGlyph(glyph), badge, mirror);
    ++namedPaints;
    cache.insert(key, icon);
    return icon;
}

} // namespace ruvo
