/*
 * Maps a tool number and variant to an outline path and its colour on the 48-unit grid; nothing is
 * painted here. The glyphs keep to the area around (30, 30), below and to the right of the
 * hot-spot marker at (8, 8), and the icon layout relies on that centre. Each case appends separate
 * strokes to one path, which the painter draws twice without a brush, so shapes show as outlines.
 * Angles are in degrees, counter-clockwise from the right as in QPainterPath, while y grows
 * downwards.
 */
#include "app/icons/tool_glyphs.h"

#include "app/icons/icon_kit.h"

#include <cmath>
#include <numbers>

namespace ruvo {

namespace {

using P = QPointF;



// The circle is stroked, not filled. At the painter's line width of 2.2, a radius of 1.3 leaves a
// hole of just 0.2, so it reads as a solid dot.
void dot(QPainterPath& path, P centre, double radius = 1.3)
{
    path.addEllipse(centre, radius, radius);
}

// The sine is subtracted because y grows downwards: 90 degrees on radius 13 around (30, 35) gives
// (30, 22), above the centre. This matches the angles arcTo uses, so points computed here meet the
// ends of drawn arcs.
P onCircle(P centre, double radius, double degrees)
{
    const double a = degrees * std::numbers::pi / 180.0;
    return {centre.x() + radius * std::cos(a), centre.y() - radius * std::sin(a)};
}

// Direction of travel along a counter-clockwise arc at `degrees` (y down).
P arcTangent(double degrees)
{
    const double a = degrees * std::numbers::pi / 180.0;
    // This is the derivative of onCircle without the radius; at 0 degrees it gives (0, -1),
    // straight up on the screen.
    return {-std::sin(a), -std::cos(a)};
}

void arc(QPainterPath& path, P centre, double rx, double ry, double start, double sweep)
{
    const QRectF box(centre.x() - rx, centre.y() - ry, 2 * rx, 2 * ry);
    // arcTo alone would draw a line from the current position to the start of the arc, so move
    // there first.
    path.arcMoveTo(box, start);
    path.arcTo(box, start, sweep);
}

} // namespace

ToolGlyph toolGlyph(int kind, int variant)
{
    ToolGlyph g;
    g.color = iconColors::teal;
    // An alias, so everything added to p ends up in the returned glyph.
    QPainterPath& p = g.path;
    switch (kind) {
    case 1: // pencil pointing down-left
        g.color = iconColors::amber;
        addClosed(p, {{17, 43}, {19, 35}, {38, 16}, {44, 22}, {25, 41}});
        addLine(p, {34, 20}, {40, 26});
        addLine(p, {19, 35}, {25, 41});
        break;
    case 2:
        p.addRect(QRectF(18, 22, 24, 16));
        break;
    case 3:
        p.addEllipse(P(30, 30), 11, 11);
        addLine(p, {30, 30}, {41, 30});
        break;
    case 4: {
        const P c(30, 35);
        // The arc runs from 15 to 15 + 145 = 160 degrees, and the two dots use those same angles
        // to sit on its ends. Change them together.
        arc(p, c, 13, 13, 15, 145);
        dot(p, onCircle(c, 13, 15));
        dot(p, onCircle(c, 13, 160));
        break;
    }
    case 5:
        // A regular hexagon of radius 12 around (30, 30): the slanted corners are 12 * cos 60 = 6
        // across and 12 * sin 60 = 10.4 up or down.
        addClosed(p, {{42, 30}, {36, 40.4}, {24, 40.4}, {18, 30}, {24, 19.6}, {36, 19.6}});
        break;
    case 6:
        g.color = iconColors::blue;
        addClosed(p, {{16, 38}, {29, 32}, {44, 38}, {31, 44}});
        addArrowTo(p, {30, 38}, {30, 16});
        break;
    case 7:
        p.addRect(QRectF(16, 18, 28, 24));
        p.addRect(QRectF(22, 24, 16, 12));
        break;
    case 8:
        p.moveTo(18, 16);
        p.lineTo(18, 32);
        // The box has its centre at (30, 32) and radius 12, so the arc starts at (18, 32), where
        // the line ended, and turns to the bottom point (30, 44), where the next line carries on.
        p.arcTo(QRectF(18, 20, 24, 24), 180, 90);
        p.lineTo(45, 44);
        // The direction (-1, 1) must follow the shaft added next, which runs from (35, 27) to this
        // tip.
        addArrowHead(p, {25.5, 36.5}, {-1, 1});
        addLine(p, {25.5, 36.5}, {35, 27});
        break;
    case 9:
        g.color = iconColors::blue;
        for (P tip : {P(30, 17), P(30, 43), P(17, 30), P(43, 30)})
            addArrowTo(p, {30, 30}, tip);
        break;
    case 10: {
        g.color = iconColors::blue;
        const P c(30, 30);
        // Sweeping 285 degrees from 40 ends at 325 and leaves a gap of 75. The head sits on that
        // end and points along the tangent, so it continues the turn.
        arc(p, c, 12, 12, 40, 285);
        addArrowHead(p, onCircle(c, 12, 325), arcTangent(325));
        break;
    }
    case 11:
        g.color = iconColors::blue;
        p.addRect(QRectF(16, 36, 8, 8));
        addArrowTo(p, {24, 36}, {41, 19});
        p.moveTo(34, 16);
        p.lineTo(44, 16);
        p.lineTo(44, 26);
        break;
    case 12:
        g.color = iconColors::amber;
        p.addRoundedRect(QRectF(15, 28, 17, 16), 3, 3);
        p.addEllipse(P(23.5, 36), 3, 3);
        p.moveTo(32, 42);
        p.lineTo(44, 42);
        p.lineTo(44, 17);
        addLine(p, {40, 32}, {44, 32});
        addLine(p, {40, 24}, {44, 24});
        break;
    case 13:
        g.color = iconColors::amber;
        addLine(p, {18, 18}, {18, 42});
        addLine(p, {42, 18}, {42, 42});
        // Both arrows start at the shared middle, and their tips stop one unit short of the bars
        // at 18 and 42.
        addArrowTo(p, {30, 30}, {19, 30});
        addArrowTo(p, {30, 30}, {41, 30});
        break;
    case 14:
        p.addRect(QRectF(14, 16, 7, 8));
        p.moveTo(17.5, 24);
        p.lineTo(17.5, 36);
        // With its control point at the corner (17.5, 44), the curve leaves straight down and
        // arrives horizontally, joining both lines without a kink.
        p.quadTo(17.5, 44, 25.5, 44);
        p.lineTo(44, 44);
        addArrowHead(p, {44, 44}, {1, 0});
        break;
    case 15:
        g.color = iconColors::rose;
        addClosed(p, {{18, 37}, {32, 23}, {42, 33}, {28, 43}});
        addLine(p, {25, 30}, {35, 38});
        addLine(p, {15, 46}, {46, 46});
        break;
    case 16:
        g.color = iconColors::amber;
        p.addEllipse(P(30, 30), 8, 8);
        addLine(p, {15, 30}, {45, 30});
        addLine(p, {30, 15}, {30, 45});
        break;
    case 17:
        g.color = iconColors::blue;
        p.addEllipse(QRectF(14, 24, 32, 12));
        p.addEllipse(QRectF(24, 14, 12, 32));
        addArrowHead(p, {32, 36}, {1, 0});
        break;
    case 18:
        g.color = iconColors::blue;
        if (variant == 3) { // grabbing hand: closed fist
            p.addRoundedRect(QRectF(19, 24, 23, 19), 6, 6);
            addLine(p, {25, 24}, {25, 29});
            addLine(p, {30.5, 24}, {30.5, 29});
            addLine(p, {36, 24}, {36, 29});
            p.moveTo(19, 33);
            p.quadTo(15, 31, 16, 27);
        } else { // open hand: four fingers and a thumb
            p.moveTo(21, 33);
            p.lineTo(21, 20);
            // The negative sweep goes clockwise over the top, from the left side of the box at
            // (21, 19.5) to its right side at (26, 19.5), which rounds the fingertip.
            p.arcTo(QRectF(21, 17, 5, 5), 180, -180);
            p.lineTo(26, 30);
            // Each further finger starts on the right edge of the one before, so neighbours share
            // a side.
            p.moveTo(26, 18);
            p.arcTo(QRectF(26, 14, 5, 5), 180, -180);
            p.lineTo(31, 30);
            p.moveTo(31, 17);
            p.arcTo(QRectF(31, 15, 5, 5), 180, -180);
            p.lineTo(36, 31);
            p.moveTo(36, 20);
            p.arcTo(QRectF(36, 18, 5, 5), 180, -180);
            p.lineTo(41, 34);
            p.lineTo(45, 28);
            p.moveTo(21, 33);
            p.quadTo(21, 45, 31, 45);
            p.quadTo(39, 45, 41, 37);
        }
        break;
    case 19:
        g.color = iconColors::blue;
        p.addEllipse(P(27, 27), 9, 9);
        addLine(p, {23, 27}, {31, 27});
        addLine(p, {27, 23}, {27, 31});
        addLine(p, {33.5, 33.5}, {44, 44});
        break;
    case 20:
        p.moveTo(16, 40);
        // The control points pull far up and then far down, giving an S-shaped curve; its ends are
        // the same points as the two dots.
        p.cubicTo(24, 8, 36, 52, 44, 20);
        dot(p, {16, 40});
        dot(p, {44, 20});
        break;
    case 21:
        g.color = iconColors::rose;
        p.addEllipse(P(19, 24), 4, 4);
        p.addEllipse(P(19, 37), 4, 4);
        addLine(p, {22.5, 26}, {44, 40});
        addLine(p, {22.5, 35}, {44, 21});
        break;
    case 22:
        addLine(p, {40, 16}, {40, 44});
        // The tip stops at 38 so that the head stays clear of the bar at 40.
        addArrowTo(p, {16, 30}, {38, 30});
        break;
    case 23:
        addLine(p, {14, 30}, {46, 30});
        for (double x : {16.0, 25.0, 35.0, 44.0})
            addLine(p, {x, 26}, {x, 34});
        break;
    case 24:
        p.addEllipse(QRectF(16, 16, 28, 17));
        p.moveTo(24, 32.5);
        p.cubicTo(19, 37, 29, 40, 23, 46);
        break;
    case 25:
        // Variant 4 replaces both the shape and the colour; every other variant gets the amber
        // drawing.
        if (variant == 4) { // pipette with its rubber bulb
            g.color = iconColors::pipette;
            addClosed(p, {{16, 44}, {17, 40}, {33, 24}, {36, 27}, {20, 43}});
            p.addEllipse(P(39, 21), 4.5, 4.5);
            addLine(p, {31, 22}, {38, 29});
        } else {
            g.color = iconColors::amber;
            addClosed(p, {{18, 27}, {30, 17}, {42, 31}, {30, 41}});
            p.moveTo(22, 24);
            p.quadTo(22, 12, 32, 14);
            p.addEllipse(P(41, 41), 2.5, 3);
        }
        break;
    case 26:
        g.color = iconColors::amber;
        addArrowTo(p, {30, 30}, {15, 30});
        addArrowTo(p, {30, 30}, {45, 30});
        addLine(p, {24, 25}, {24, 35});
        addLine(p, {36, 25}, {36, 35});
        break;
    case 27:
        g.color = iconColors::rose;
        p.addRect(QRectF(16, 16, 28, 28));
        addLine(p, {30, 21}, {30, 30});
        addLine(p, {22, 37}, {26, 37});
        addLine(p, {34, 37}, {38, 37});
        break;
    case 28:
        g.color = iconColors::amber;
        addClosed(p, {{14, 28}, {30, 20}, {46, 28}, {30, 36}});
        p.moveTo(14, 28);
        p.lineTo(14, 35);
        p.lineTo(30, 43);
        p.lineTo(46, 35);
        p.lineTo(46, 28);
        addLine(p, {30, 36}, {30, 43});
        break;
    case 29:
        p.addEllipse(P(30, 30), 14, 14);
        p.addEllipse(QRectF(24, 16, 12, 28));
        p.addEllipse(QRectF(16, 25, 28, 10));
        break;
    case 30: {
        addLine(p, {22, 14}, {22, 46});
        const P c(25, 32);
        arc(p, c, 13, 6, 200, 300);
        // The end angle of 500 degrees wraps to 140, which puts the tip near (15, 28.1). onCircle
        // and arcTangent assume a single radius, so this ellipse of 13 by 6 needs its own point
        // and derivative, and the head then points left and down.
        const double end = 200 + 300;
        const double a = end * std::numbers::pi / 180.0;
        const P tip(c.x() + 13 * std::cos(a), c.y() - 6 * std::sin(a));
        addArrowHead(p, tip, P(-13 * std::sin(a), -6 * std::cos(a)));
        break;
    }
    case 31:
        p.addEllipse(QRectF(17, 22, 26, 16));
        addLine(p, {30, 30}, {43, 30});
        break;
    case 32:
        addClosed(p, {{30, 16}, {44, 42}, {16, 42}});
        dot(p, {30, 16}, 1.8);
        break;
    case 33:
        g.color = iconColors::blue;
        addClosed(p, {{16, 40}, {28, 35}, {44, 40}, {32, 45}});
        addArrowTo(p, {30, 40}, {30, 18});
        break;
    case 34:
        g.color = iconColors::amber;
        p.moveTo(18, 16);
        p.lineTo(18, 44);
        p.lineTo(30, 44);
        p.moveTo(18, 44);
        p.cubicTo(34, 42, 44, 30, 40, 16);
        // The dot lies close to the middle of the curve, which works out to (36.5, 34.5).
        dot(p, {36.5, 34}, 1.6);
        break;
    case 35:
        p.moveTo(16, 16);
        p.lineTo(16, 44);
        p.lineTo(44, 44);
        addArrowTo(p, {38, 22}, {20, 40});
        break;
    // Unknown kinds, and kind 0, whose arrow toolGlyphPixmap draws itself, return teal with an
    // empty path. The painter tests for that and strokes nothing.
    default:
        break;
    }
    return g;
}

} // namespace ruvo
