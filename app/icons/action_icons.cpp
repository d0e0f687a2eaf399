/*
 * Turns an action's name into a painted icon and keeps the result for the next request. A name is
 * looked up among the exact entries first, then the prefix entries, then in the two name-matching
 * methods of IconGlyph; whichever matches fills the glyph's stroke, accent and fill paths, its
 * accent colour and its label. Coordinates are laid out on a square of 32 units with y growing
 * downwards, and drawGlyph paints the finished glyph in fixed layers. A name that nothing matches
 * yields a null icon, which is not cached.
 */
#include "app/icons/action_icons.h"

#include "app/icons/icon_kit.h"

#include <QFont>
#include <QHash>
#include <QPainter>

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace ruvo {

namespace {

using P = QPointF;
using Build = void (*)(IconGlyph&);



void circle(QPainterPath& p, P c, double r)
{
    p.addEllipse(c, r, r);
}

// The step from (23, 5) to (27, 9) cuts off the upper right corner, and the second shape hangs
// from the top edge as the shutter.
void floppy(QPainterPath& p)
{
    addClosed(p, {{5, 5}, {23, 5}, {27, 9}, {27, 27}, {5, 27}});
    addClosed(p, {{10, 5}, {21, 5}, {21, 11}, {10, 11}});
}

// Each corner is an offset from the tip, which is the lowest and leftmost point. The shape reaches
// 13.5 units right and 13.5 up: a tip at (17, 29) gives a right end at x = 30.5 and a top at y =
// 15.5.
void pencil(QPainterPath& p, P tip)
{
    addClosed(p, {tip, tip + P(1.5, -5), tip + P(10, -13.5), tip + P(13.5, -10), tip + P(5, -1.5)});
}

void lens(QPainterPath& p, P c, double r)
{
    circle(p, c, r);
    // The rim point at 45 degrees lies r / sqrt(2) from the centre on both axes, so the handle
    // starts on the circle and not inside it. With centre (13, 13) and r = 9, d is about 6.4 and
    // the handle runs from (19.4, 19.4) to (26.4, 26.4).
    const double d = r / std::numbers::sqrt2;
    addLine(p, c + P(d, d), c + P(d + 7, d + 7));
}

void magnet(QPainterPath& p)
{
    p.moveTo(7, 5);
    p.lineTo(7, 16);
    // Qt counts angles counter-clockwise from three o'clock. The arc therefore starts at (7, 16),
    // where the line before it ended, passes the bottom at (16, 25) and ends at (25, 16), right
    // under the last line. If the start did not match, arcTo would add a joining segment.
    p.arcTo(QRectF(7, 7, 18, 18), 180, 180);
    p.lineTo(25, 5);
}

void sofa(QPainterPath& p)
{
    addClosed(p, {{6, 12}, {22, 12}, {22, 19}, {6, 19}});
    addClosed(p, {{3, 16}, {6, 16}, {6, 24}, {22, 24}, {22, 16}, {25, 16}, {25, 26}, {3, 26}});
    addLine(p, {5, 26}, {5, 29});
    addLine(p, {23, 26}, {23, 29});
}

void board(QPainterPath& p)
{
    // The rhombus is the top face. The edges that follow repeat its left, front and right corners
    // 4 units lower, which gives the board its thickness.
    addClosed(p, {{3, 16}, {16, 9}, {29, 16}, {16, 23}});
    p.moveTo(3, 16);
    p.lineTo(3, 20);
    p.lineTo(16, 27);
    p.lineTo(29, 20);
    p.lineTo(29, 16);
    addLine(p, {16, 23}, {16, 27});
}

// Draws two arrows outwards from the midpoint, so both ends get a head. For (6, 17) and (26, 17)
// they start at (16, 17).
void doubleArrow(IconGlyph& g, P a, P b)
{
    const P mid = (a + b) / 2;
    g.addAccentArrow(mid, a);
    g.addAccentArrow(mid, b);
}

void pipette(QPainterPath& p)
{
    addClosed(p, {{5, 27}, {6, 23}, {18, 11}, {21, 14}, {9, 26}});
    circle(p, {23.5, 8.5}, 4);
    addLine(p, {16, 9}, {23, 16});
}

void doorLeaf(QPainterPath& p)
{
    // Frame and leaf share the hinge edge at x = 5, from y = 4 to 28. The leaf's free edge at x =
    // 13 runs from 8 to 30, lower than the frame, which makes it look ajar.
    addClosed(p, {{5, 4}, {19, 4}, {19, 28}, {5, 28}});
    addClosed(p, {{5, 4}, {13, 8}, {13, 30}, {5, 28}});
}

void picture(IconGlyph& g)
{
    g.addPicture();
}

// The names that must match in full, including the one-character ellipsis in some of them. The
// table is built on the first call and lives until the program ends, so iterators into it stay
// valid. The lambdas capture nothing, which lets them convert to the plain function pointer Build;
// an entry can work only on the glyph it is handed.
const QHash<QString, Build>& catalogue()
{
    static const QHash<QString, Build> table{
        // File and import
        {QStringLiteral("Save as…"), [](IconGlyph& g) { floppy(g.stroke); pencil(g.accent, {17, 29}); }},
        {QStringLiteral("autosaveSettings"), [](IconGlyph& g) { floppy(g.stroke); g.addClock(); }},
        {QStringLiteral("importCad"), [](IconGlyph& g) { g.addDocument(QStringLiteral("CAD"), false); }},
        {QStringLiteral("importGlb"), [](IconGlyph& g) { g.addDocument(QStringLiteral("GLB"), false); }},
        {QStringLiteral("importPdf"), [](IconGlyph& g) { g.addDocument(QStringLiteral("PDF"), false); }},
        {QStringLiteral("exportDxf"), [](IconGlyph& g) { g.addDocument(QStringLiteral("DXF"), true); }},
        {QStringLiteral("importCadServices"), [](IconGlyph& g) {
             addClosed(g.stroke, {{5, 4}, {20, 4}, {25, 9}, {25, 28}, {5, 28}});
             g.addLightning();
             g.addAccentArrow({30, 21}, {18, 21});
         }},
        {QStringLiteral("manageUnderlays"), [](IconGlyph& g) {
             addClosed(g.stroke, {{8, 3}, {26, 3}, {26, 25}, {8, 25}});
             addClosed(g.stroke, {{4, 7}, {22, 7}, {22, 29}, {4, 29}});
             addLine(g.accent, {8, 15}, {18, 15});
             addLine(g.accent, {8, 21}, {18, 21});
         }},
        // Editing and groups
        {QStringLiteral("Linear copy array…"), [](IconGlyph& g) {
             // Squares 8 wide at a pitch of 9 cover 3 to 11, 12 to 20 and 21 to 29, leaving one
             // unit between neighbours.
             for (double x : {3.0, 12.0, 21.0})
                 g.stroke.addRect(QRectF(x, 8, 8, 8));
             g.addAccentArrow({4, 24}, {29, 24});
         }},
        {QStringLiteral("Duplicate, then move"), [](IconGlyph& g) {
             g.stroke.addRect(QRectF(4, 12, 14, 14));
             g.stroke.addRect(QRectF(10, 6, 14, 14));
             g.addAccentArrow({18, 20}, {29, 4});
         }},
        {QStringLiteral("Dissolve selected edges"), [](IconGlyph& g) {
             g.stroke.addRect(QRectF(4, 7, 24, 18));
             // Makes a dashed line by hand, since a path carries no pen style: dashes start at y =
             // 8, 13, 18 and 23, each 2.5 long with a gap of 2.5.
             for (double y = 8; y < 24; y += 5)
                 addLine(g.accent, {16, y}, {16, y + 2.5});
         }},
        {QStringLiteral("Make Group"), [](IconGlyph& g) {
             g.addCornerBrackets();
             g.stroke.addRect(QRectF(9, 9, 8, 8));
             g.accent.addRect(QRectF(15, 15, 8, 8));
         }},
        {QStringLiteral("Make Component"), [](IconGlyph& g) { g.addBox(); g.addAccentPlus(24, 23, 5); }},
        {QStringLiteral("Make Unique"), [](IconGlyph& g) {
             g.stroke.addRect(QRectF(4, 4, 13, 13));
             circle(g.accent, {21, 21}, 7);
             circle(g.fill, {21, 21}, 2);
         }},
        // Visibility
        {QStringLiteral("hideSelected"), [](IconGlyph& g) { g.addEye(); addLine(g.accent, {6, 27}, {26, 5}); }},
        {QStringLiteral("unhideSelected"), [](IconGlyph& g) { g.addEye(); g.addAccentPlus(24, 23, 5); }},
        {QStringLiteral("unhideLast"), [](IconGlyph& g) { g.addEye(); g.addClock(); }},
        {QStringLiteral("unhideAll"), [](IconGlyph& g) {
             g.addEye();
             // The three rays start at y = 6 or 7, just above the upper lid, which peaks at y = 8.
             addLine(g.accent, {10, 7}, {9, 3});
             addLine(g.accent, {16, 6}, {16, 2});
             addLine(g.accent, {22, 7}, {23, 3});
         }},
        {QStringLiteral("hideOthers"), [](IconGlyph& g) {
             g.stroke.addRect(QRectF(12, 11, 8, 10));
             g.addRedCross(6, 16, 3);
             g.addRedCross(26, 16, 3);
         }},
        {QStringLiteral("isolateSelection"), [](IconGlyph& g) { g.addCornerBrackets(); circle(g.accent, {16, 16}, 6); }},
        {QStringLiteral("restoreVisibility"), [](IconGlyph& g) {
             g.stroke.addRect(QRectF(12, 12, 8, 8));
             g.addAccentArrow({12, 12}, {4, 4});
             g.addAccentArrow({20, 20}, {28, 28});
         }},
        {QStringLiteral("showHiddenObjects"), [](IconGlyph& g) {
             g.addEye();
             for (double x : {8.0, 13.5, 19.0, 24.5})
                 circle(g.fill, {x, 28}, 1.6);
         }},
        {QStringLiteral("hideRestOfModel"), [](IconGlyph& g) { g.addBox(); addLine(g.accent, {4, 28}, {28, 4}); }},
        // Display
        {QStringLiteral("Dark theme"), [](IconGlyph& g) {
             g.stroke.moveTo(18, 4);
             // The circle has centre (16, 16) and radius 12. The arc starts at 60 degrees, near
             // (22, 5.6), so arcTo first joins it to (18, 4) with a short line. It then runs round
             // the left side to 300 degrees, near (22, 26.4), and the curve after it returns to
             // (18, 4) to hollow out the crescent.
             g.stroke.arcTo(QRectF(4, 4, 24, 24), 60, 240);
             g.stroke.quadTo(12, 22, 18, 4);
             circle(g.fill, {25, 9}, 2.5);
         }},
        {QStringLiteral("Background colour…"), [](IconGlyph& g) {
             g.stroke.addRect(QRectF(4, 6, 24, 20));
             addClosed(g.fill, {{28, 6}, {28, 26}, {4, 26}});
             // The colour belongs to the glyph, not to a path, and is read when drawGlyph runs.
             // Setting it after the triangle was added still colours the triangle.
             g.accentColor = QColor(0x74, 0xD6, 0xB2);
         }},
        {QStringLiteral("Edge colour…"), [](IconGlyph& g) {
             g.stroke.moveTo(4, 6);
             g.stroke.lineTo(4, 26);
             g.stroke.lineTo(24, 26);
             addLine(g.accent, {4, 26}, {20, 10});
             circle(g.fill, {24, 9}, 4);
             g.accentColor = QColor(0xFF, 0x97, 0x88);
         }},
        {QStringLiteral("Edge width…"), [](IconGlyph& g) {
             // Three samples of growing weight: a plain line, an outlined bar 2 high and a filled
             // bar 7 high.
             addLine(g.stroke, {4, 7}, {28, 7});
             g.stroke.addRect(QRectF(4, 12, 24, 2));
             g.fill.addRect(QRectF(4, 19, 24, 7));
         }},
        // View and navigation
        {QStringLiteral("Zoom extents"), [](IconGlyph& g) {
             g.addCornerBrackets();
             g.addAccentArrow({16, 16}, {8, 8});
             g.addAccentArrow({16, 16}, {24, 24});
         }},
        {QStringLiteral("zoomSelection"), [](IconGlyph& g) { lens(g.stroke, {13, 13}, 9); g.accent.addRect(QRectF(10, 10, 6, 6)); }},
        {QStringLiteral("Zoom to cursor"), [](IconGlyph& g) { g.addPointer(); lens(g.accent, {23, 8}, 4); }},
        {QStringLiteral("walkPickStart"), [](IconGlyph& g) {
             g.addMapPin();
             addLine(g.accent, {6, 28}, {11, 28});
             addLine(g.accent, {21, 28}, {26, 28});
             circle(g.fill, {16, 13}, 2);
         }},
        {QStringLiteral("walkClearStart"), [](IconGlyph& g) { g.addMapPin(); g.addRedCross(25, 24, 4); }},
        {QStringLiteral("Perspective / parallel"), [](IconGlyph& g) {
             addClosed(g.stroke, {{4, 10}, {28, 4}, {28, 28}, {4, 22}});
             addLine(g.stroke, {16, 7}, {16, 25});
             addLine(g.accent, {4, 16}, {28, 16});
         }},
        {QStringLiteral("saveCameraView"), [](IconGlyph& g) {
             g.stroke.addRoundedRect(QRectF(3, 9, 22, 15), 2, 2);
             circle(g.stroke, {14, 16.5}, 4.5);
             addLine(g.stroke, {8, 9}, {10, 6});
             g.addAccentPlus(25, 24, 5);
         }},
        {QStringLiteral("savedCameraViews"), [](IconGlyph& g) {
             g.stroke.addRect(QRectF(3, 3, 11, 11));
             g.stroke.addRect(QRectF(18, 3, 11, 11));
             g.stroke.addRect(QRectF(3, 18, 11, 11));
             g.accent.addRect(QRectF(18, 18, 11, 11));
         }},
        {QStringLiteral("Invert horizontal orbit"), [](IconGlyph& g) {
             g.stroke.addEllipse(QRectF(3, 10, 26, 12));
             // The ellipse spans y = 10 to 22, so the arrow at y = 22 runs along its lowest point.
             // The vertical twin below does the same at x = 22, the ellipse's right edge.
             g.addAccentArrow({22, 22}, {9, 22});
         }},
        {QStringLiteral("Invert vertical orbit"), [](IconGlyph& g) {
             g.stroke.addEllipse(QRectF(10, 3, 12, 26));
             g.addAccentArrow({22, 10}, {22, 23});
         }},
        {QStringLiteral("navigationSettings"), [](IconGlyph& g) {
             circle(g.stroke, {16, 16}, 12);
             addClosed(g.accent, {{16, 6}, {19, 16}, {16, 26}, {13, 16}});
         }},
        // Rendering, materials and AI
        {QStringLiteral("renderSettings"), [](IconGlyph& g) {
             for (double y : {8.0, 16.0, 24.0})
                 addLine(g.stroke, {4, y}, {28, y});
             // Each knob is 4 units square and centred on its line: the one at y = 6 to 10 sits on
             // the line at y = 8. Moving a line means moving its knob by the same amount.
             g.accent.addRect(QRectF(8, 6, 4, 4));
             g.accent.addRect(QRectF(19, 14, 4, 4));
             g.accent.addRect(QRectF(12, 22, 4, 4));
         }},
        {QStringLiteral("liveRender"), [](IconGlyph& g) {
             g.addMonitor();
             addClosed(g.fill, {{13, 9}, {21, 14}, {13, 19}});
             g.accentColor = QColor(0x75, 0xEA, 0xC2);
         }},
        {QStringLiteral("materialPreview"), [](IconGlyph& g) {
             circle(g.stroke, {16, 16}, 12);
             g.stroke.moveTo(6, 20);
             g.stroke.quadTo(16, 28, 26, 20);
             circle(g.fill, {12, 11}, 2.5);
         }},
        {QStringLiteral("renderLights"), [](IconGlyph& g) {
             g.addLightBulb();
             g.accent.moveTo(13, 20);
             g.accent.lineTo(14.5, 15);
             g.accent.lineTo(16, 19);
             g.accent.lineTo(17.5, 15);
             g.accent.lineTo(19, 20);
         }},
        {QStringLiteral("autoRenderLights"), [](IconGlyph& g) {
             addClosed(g.stroke, {{8, 8}, {24, 8}, {30, 24}, {2, 24}});
             // The points are written as P(...) because a loop over a braced list needs elements
             // whose type can be deduced; bare braces would not compile.
             for (P c : {P(11, 12), P(21, 12), P(9, 19), P(23, 19)})
                 circle(g.fill, c, 2);
         }},
        {QStringLiteral("aiRenderFixtures"), [](IconGlyph& g) { g.addLightBulb(); g.addSparkle(24, 8); }},
        {QStringLiteral("plainEyedropper"), [](IconGlyph& g) {
             pipette(g.stroke);
             g.fill.addEllipse(QRectF(2, 27, 4, 4));
             g.accentColor = QColor(0xFF, 0x92, 0x7F);
         }},
        {QStringLiteral("materialLibrary"), [](IconGlyph& g) {
             g.stroke.addRoundedRect(QRectF(4, 6, 14, 22), 2, 2);
             addClosed(g.stroke, {{12, 8}, {24, 4}, {28, 24}, {18, 27}});
             circle(g.fill, {9, 22}, 2);
             addClosed(g.accent, {{16, 10}, {29, 12}, {26, 28}});
         }},
        {QStringLiteral("aiWhiteModelMaterial"), [](IconGlyph& g) { g.addBox(); g.addSparkle(25, 8); }},
        {QStringLiteral("aiMaterialAction"), [](IconGlyph& g) {
             for (double y : {10.0, 17.0, 24.0}) {
                 g.stroke.moveTo(3, y);
                 // One control point lies 4 above the row and the other 4 below, which bends each
                 // row into a shallow S.
                 g.stroke.cubicTo(8, y - 4, 12, y + 4, 18, y);
             }
             g.addSparkle(24, 12);
         }},
        {QStringLiteral("renderWalkthrough"), [](IconGlyph& g) {
             doorLeaf(g.stroke);
             g.addAccentArrow({10, 18}, {29, 18});
         }},
        {QStringLiteral("exportRenderImage"), [](IconGlyph& g) { picture(g); g.addAccentArrow({12, 28}, {30, 28}); }},
        {QStringLiteral("unrealModelPreview"), [](IconGlyph& g) {
             g.addMonitor();
             addClosed(g.accent, {{11, 10}, {16, 7}, {21, 10}, {21, 17}, {16, 20}, {11, 17}});
         }},
        {QStringLiteral("unrealWalkthrough"), [](IconGlyph& g) {
             addLine(g.stroke, {3, 28}, {12, 14});
             addLine(g.stroke, {29, 28}, {20, 14});
             addLine(g.stroke, {3, 4}, {12, 14});
             addLine(g.stroke, {29, 4}, {20, 14});
             // The four slanting lines end at (12, 14) and (20, 14), on the left and right sides
             // of this square, so it reads as the far end of a passage.
             g.accent.addRect(QRectF(12, 8, 8, 8));
             g.addAccentArrow({16, 29}, {16, 19});
         }},
        {QStringLiteral("unrealStill"), [](IconGlyph& g) { picture(g); g.setCornerLabel(QStringLiteral("4K")); }},
        {QStringLiteral("unrealPathTracedStill"), [](IconGlyph& g) {
             g.stroke.addRect(QRectF(3, 4, 26, 24));
             g.accent.addPath(polylinePath({{6, 7}, {14, 24}, {22, 10}, {27, 20}}));
             // The two dots sit on the inner corners of the zigzag, (14, 24) and (22, 10), and
             // have to move with them.
             circle(g.fill, {14, 24}, 1.8);
             circle(g.fill, {22, 10}, 1.8);
         }},
        {QStringLiteral("modelFromPhoto"), [](IconGlyph& g) {
             picture(g);
             addClosed(g.accent, {{16, 9}, {24, 22}, {8, 22}});
             circle(g.fill, {16, 9}, 1.8);
         }},
        {QStringLiteral("photoDraftFromImage"), [](IconGlyph& g) { picture(g); g.addSparkle(24, 9); }},
        // Curves, points and gumball
        {QStringLiteral("Polygon sides…"), [](IconGlyph& g) {
             // A regular hexagon on a circle of radius 12 around (16, 16), with a corner every 60
             // degrees: 12 * cos 60 = 6 and 12 * sin 60 is about 10.4, which gives (22, 26.4) and
             // its mirror images.
             addClosed(g.stroke, {{28, 16}, {22, 26.4}, {10, 26.4}, {4, 16}, {10, 5.6}, {22, 5.6}});
             g.setCornerLabel(QStringLiteral("n"));
         }},
        {QStringLiteral("openPolygonWorkbench"), [](IconGlyph& g) {
             addClosed(g.stroke, {{16, 3}, {28, 10}, {28, 23}, {16, 29}, {4, 23}, {4, 10}});
             addLine(g.stroke, {16, 3}, {16, 16});
             addLine(g.stroke, {4, 23}, {16, 16});
             addLine(g.stroke, {28, 23}, {16, 16});
             addLine(g.accent, {16, 16}, {28, 10});
             circle(g.fill, {16, 16}, 2.2);
         }},
        {QStringLiteral("Edit edge endpoints…"), [](IconGlyph& g) {
             g.stroke.addRect(QRectF(3, 21, 7, 7));
             addLine(g.stroke, {10, 21}, {22, 9});
             g.addAccentPlus(24, 7, 4);
         }},
        {QStringLiteral("gumballToggle"), [](IconGlyph& g) {
             circle(g.stroke, {16, 16}, 12);
             g.addAccentArrow({16, 16}, {16, 4});
             g.addAccentArrow({16, 16}, {28, 16});
             g.addAccentArrow({16, 16}, {7, 25});
         }},
        {QStringLiteral("Reset Gumball pivot"), [](IconGlyph& g) {
             const QRectF box(5, 5, 22, 22);
             // arcMoveTo lifts the pen to the start of the arc, so no line leads there from the
             // path's previous position.
             g.stroke.arcMoveTo(box, 40);
             g.stroke.arcTo(box, 40, 285);
             // The arc ends at 40 + 285 = 325 degrees, and the arrowhead is worked out for that
             // same angle; changing the start or the sweep means changing this too.
             const double a = 325 * std::numbers::pi / 180;
             // The sine is subtracted because y grows downwards, which puts the end near (25,
             // 22.3). The direction is the counter-clockwise tangent there, about (0.57, -0.82),
             // pointing up and to the right.
             addArrowHead(g.stroke, P(16 + 11 * std::cos(a), 16 - 11 * std::sin(a)), P(-std::sin(a), -std::cos(a)));
             g.addAccentPlus(16, 16, 4);
         }},
        // Booleans, guides and NURBS
        {QStringLiteral("surfaceUnite"), [](IconGlyph& g) {
             // The outline around two squares of 15 units, at (4, 4) and (13, 13), leaving out the
             // edges inside their overlap. The subtract and intersect icons use the same two
             // squares, so the three read as a set.
             addClosed(g.stroke, {{4, 4}, {19, 4}, {19, 13}, {28, 13}, {28, 28}, {13, 28}, {13, 19}, {4, 19}});
             g.addAccentPlus(16, 16, 4);
         }},
        {QStringLiteral("surfaceSubtract"), [](IconGlyph& g) {
             // The first square without the overlap: the corner from (13, 13) to (19, 19) is cut
             // away, and the second square is drawn whole in the accent with a minus sign at its
             // centre height, 13 + 7.5 = 20.5.
             addClosed(g.stroke, {{4, 4}, {19, 4}, {19, 13}, {13, 13}, {13, 19}, {4, 19}});
             g.accent.addRect(QRectF(13, 13, 15, 15));
             addLine(g.accent, {17, 20.5}, {24, 20.5});
         }},
        {QStringLiteral("surfaceIntersect"), [](IconGlyph& g) {
             g.stroke.addRect(QRectF(4, 4, 15, 15));
             g.stroke.addRect(QRectF(13, 13, 15, 15));
             // The overlap itself: the first square ends at 19 and the second begins at 13, which
             // leaves 6 units each way.
             g.fill.addRect(QRectF(13, 13, 6, 6));
         }},
        {QStringLiteral("Tape creates guides"), [](IconGlyph& g) {
             g.addRuler();
             for (double x : {8.0, 14.0, 20.0})
                 addLine(g.accent, {x, 18}, {x, 22});
             g.addAccentArrow({6, 27}, {29, 27});
         }},
        {QStringLiteral("nurbsCurve"), [](IconGlyph& g) {
             g.stroke.moveTo(4, 26);
             g.stroke.cubicTo(10, 4, 22, 28, 28, 6);
             // The control polygon runs through the four points that shape the curve above it, and
             // the dots mark the two inner ones. All three have to change together, or the curve
             // no longer belongs to its polygon.
             g.accent.addPath(polylinePath({{4, 26}, {10, 4}, {22, 28}, {28, 6}}));
             circle(g.fill, {10, 4}, 2);
             circle(g.fill, {22, 28}, 2);
         }},
        {QStringLiteral("Closed curve"), [](IconGlyph& g) {
             g.stroke.moveTo(8, 8);
             g.stroke.cubicTo(20, 0, 32, 14, 24, 22);
             // The control points around (24, 22) are (32, 14) and (16, 30), in line and equally
             // far from it, so the two halves join there without a kink. The second half ends at
             // the starting point and closes the loop.
             g.stroke.cubicTo(16, 30, 0, 24, 8, 8);
             circle(g.fill, {8, 8}, 2.2);
         }},
        {QStringLiteral("Edit control points…"), [](IconGlyph& g) {
             g.stroke.moveTo(4, 26);
             g.stroke.cubicTo(10, 6, 20, 26, 28, 8);
             // Uses the same four points as the curve, so it shows that curve's control polygon.
             // The square that follows is centred on the second point, (10, 6).
             g.stroke.addPath(polylinePath({{4, 26}, {10, 6}, {20, 26}, {28, 8}}));
             g.accent.addRect(QRectF(8, 4, 4, 4));
             g.addAccentArrow({12, 8}, {20, 2});
         }},
        {QStringLiteral("surfaceToNurbs"), [](IconGlyph& g) {
             for (double y : {8.0, 16.0, 24.0}) {
                 g.stroke.moveTo(4, y);
                 // A quadratic curve reaches only halfway to its control point, so a control 5
                 // units up lifts the middle of the row by 2.5. The columns below bend 1.5 units
                 // to the left in the same way.
                 g.stroke.quadTo(16, y - 5, 28, y);
             }
             for (double x : {9.0, 16.0, 23.0}) {
                 g.accent.moveTo(x, 4);
                 g.accent.quadTo(x - 3, 16, x, 28);
             }
         }},
        {QStringLiteral("surfaceEditControls"), [](IconGlyph& g) {
             g.addBox();
             // These are the left, back and right corners of the top face that addBox draws; they
             // have to follow it if the box changes.
             for (P c : {P(5, 10), P(16, 4), P(27, 10)})
                 circle(g.fill, c, 2);
             g.addAccentArrow({16, 16}, {16, 2});
         }},
        {QStringLiteral("surfaceInsertNurbsKnotU"), [](IconGlyph& g) {
             g.stroke.addRect(QRectF(4, 4, 24, 24));
             addLine(g.stroke, {16, 4}, {16, 28});
             addLine(g.stroke, {4, 16}, {28, 16});
             // The added line stands at x = 10, halfway between the lines at 4 and 16. The V
             // version puts its line at y = 22, halfway between 16 and 28.
             addLine(g.accent, {10, 4}, {10, 28});
             circle(g.fill, {10, 16}, 2);
         }},
        {QStringLiteral("surfaceInsertNurbsKnotV"), [](IconGlyph& g) {
             g.stroke.addRect(QRectF(4, 4, 24, 24));
             addLine(g.stroke, {16, 4}, {16, 28});
             addLine(g.stroke, {4, 16}, {28, 16});
             addLine(g.accent, {4, 22}, {28, 22});
             circle(g.fill, {16, 22}, 2);
         }},
        // Furniture and panels
        {QStringLiteral("makePanel"), [](IconGlyph& g) { board(g.stroke); g.addAccentPlus(16, 16, 4); }},
        {QStringLiteral("convertPanelToRaw"), [](IconGlyph& g) { board(g.stroke); g.addRedCross(16, 16, 4); }},
        {QStringLiteral("boxCabinet"), [](IconGlyph& g) {
             g.addBox();
             // Joins the midpoints of the upright edges of the box's left face: (5, 16) lies
             // between y = 10 and 22, and (16, 22) between 16 and 28. It reads as a shelf.
             addLine(g.accent, {5, 16}, {16, 22});
             g.addAccentPlus(26, 4, 3);
         }},
        {QStringLiteral("doorSettings"), [](IconGlyph& g) {
             doorLeaf(g.stroke);
             circle(g.fill, {11, 18}, 1.5);
             addLine(g.accent, {2, 9}, {5, 9});
             addLine(g.accent, {2, 23}, {5, 23});
         }},
        {QStringLiteral("mirrorAxis0"), [](IconGlyph& g) {
             addClosed(g.stroke, {{4, 24}, {13, 24}, {13, 8}});
             addLine(g.stroke, {16, 3}, {16, 29});
             // The mirror image across the line x = 16: each x becomes 32 - x and y stays, so (4,
             // 24) turns into (28, 24).
             addClosed(g.accent, {{28, 24}, {19, 24}, {19, 8}});
         }},
        {QStringLiteral("mirrorAxis1"), [](IconGlyph& g) {
             addClosed(g.stroke, {{4, 4}, {16, 4}, {4, 14}});
             addLine(g.stroke, {3, 29}, {29, 3});
             // The axis is the diagonal x + y = 32, across which (x, y) becomes (32 - y, 32 - x).
             // So (16, 4) lands on (28, 16) and (4, 14) on (18, 28).
             addClosed(g.accent, {{28, 28}, {28, 16}, {18, 28}});
         }},
        {QStringLiteral("mirrorAxis2"), [](IconGlyph& g) {
             addClosed(g.stroke, {{8, 4}, {24, 13}, {8, 13}});
             addLine(g.stroke, {3, 16}, {29, 16});
             // Mirrored across y = 16, where each y becomes 32 - y: the corner (24, 13) turns into
             // (24, 19).
             addClosed(g.accent, {{8, 28}, {24, 19}, {8, 19}});
         }},
        {QStringLiteral("makeFurniture"), [](IconGlyph& g) { sofa(g.stroke); g.addAccentPlus(26, 6, 4); }},
        {QStringLiteral("clearFurniture"), [](IconGlyph& g) { sofa(g.stroke); g.addRedCross(26, 6, 4); }},
        // Drawings
        {QStringLiteral("furnitureDrawings"), [](IconGlyph& g) {
             addClosed(g.stroke, {{4, 8}, {22, 8}, {22, 29}, {4, 29}});
             addLine(g.stroke, {8, 20}, {16, 20});
             // A second sheet of the same size, moved 5 right and 5 up. Only the part not covered
             // by the front sheet is drawn, so the line starts on that sheet's top edge at (9, 8)
             // and ends on its right edge at (22, 24).
             g.accent.addPath(polylinePath({{9, 8}, {9, 3}, {27, 3}, {27, 24}, {22, 24}}));
         }},
        {QStringLiteral("Furniture drawing set (one file)…"), [](IconGlyph& g) {
             addClosed(g.stroke, {{6, 3}, {26, 3}, {26, 29}, {6, 29}});
             g.accent.addRect(QRectF(10, 8, 12, 10));
             addLine(g.accent, {10, 23}, {22, 23});
         }},
        {QStringLiteral("createServicesPlans"), [](IconGlyph& g) {
             addClosed(g.stroke, {{4, 7}, {22, 7}, {22, 29}, {4, 29}});
             g.stroke.addPath(polylinePath({{9, 7}, {9, 3}, {27, 3}, {27, 24}, {22, 24}}));
             g.addLightning();
         }},
        {QStringLiteral("customElevation"), [](IconGlyph& g) {
             g.stroke.addRect(QRectF(4, 6, 24, 20));
             addLine(g.accent, {4, 26}, {28, 6});
             circle(g.fill, {16, 16}, 2);
         }},
        {QStringLiteral("Create plan"), [](IconGlyph& g) {
             g.stroke.addRect(QRectF(3, 4, 26, 24));
             addLine(g.accent, {14, 4}, {14, 18});
             addLine(g.accent, {14, 18}, {29, 18});
         }},
        {QStringLiteral("Create front elevation"), [](IconGlyph& g) {
             g.addSheet();
             addLine(g.accent, {10, 20}, {14, 20});
             addLine(g.accent, {18, 20}, {22, 20});
         }},
        {QStringLiteral("Create left elevation"), [](IconGlyph& g) {
             g.stroke.addRect(QRectF(14, 3, 12, 26));
             addLine(g.stroke, {17, 10}, {23, 10});
             addLine(g.stroke, {17, 16}, {23, 16});
             g.addAccentArrow({13, 22}, {2, 22});
         }},
        {QStringLiteral("Create right elevation"), [](IconGlyph& g) {
             // The left elevation's icon mirrored across x = 16: its rectangle from x = 14 to 26
             // becomes 6 to 18, and its arrow points the other way.
             g.stroke.addRect(QRectF(6, 3, 12, 26));
             addLine(g.stroke, {9, 10}, {15, 10});
             addLine(g.stroke, {9, 16}, {15, 16});
             g.addAccentArrow({19, 22}, {30, 22});
         }},
        {QStringLiteral("Create section"), [](IconGlyph& g) {
             g.stroke.addRect(QRectF(4, 8, 24, 16));
             for (double x : {8.0, 13.0, 18.0})
                 addLine(g.stroke, {x, 24}, {x + 6, 8});
             addLine(g.accent, {22, 3}, {22, 29});
         }},
        {QStringLiteral("DXF export preview…"), [](IconGlyph& g) {
             lens(g.stroke, {13, 13}, 10);
             g.accent.addPath(polylinePath({{9, 9}, {9, 17}, {17, 17}}));
         }},
    };
    return table;
}

// Prefix entries of the main catalogue, tried after the exact names.
const std::vector<std::pair<QString, Build>>& prefixCatalogue()
{
    // A list and not a hash, because the match is by startsWith and the order decides: actionIcon
    // takes the first prefix that fits. A prefix that begins with another one would have to stand
    // before it.
    static const std::vector<std::pair<QString, Build>> table{
        {QStringLiteral("3 points ·"), [](IconGlyph& g) {
             g.stroke.moveTo(4, 24);
             // The middle of the curve lies at (24 + 2 * 0 + 24) / 4 = 12, which is why the middle
             // dot at (16, 12) sits exactly on it.
             g.stroke.quadTo(16, 0, 28, 24);
             for (P c : {P(4, 24), P(16, 12), P(28, 24)})
                 circle(g.fill, c, 2);
         }},
        {QStringLiteral("2 points + bulge ·"), [](IconGlyph& g) {
             g.stroke.moveTo(4, 24);
             g.stroke.quadTo(16, 0, 28, 24);
             addLine(g.stroke, {4, 24}, {28, 24});
             // Rises from the middle of the chord to y = 13, just under the top of the curve at y
             // = 12.
             g.addAccentArrow({16, 24}, {16, 13});
         }},
        {QStringLiteral("Centre ·"), [](IconGlyph& g) {
             // The square has its centre at (6, 26) and a half side of 22, so the quarter turn
             // goes from (28, 26) to (6, 4). The two accent lines are the radii to those ends.
             g.stroke.arcMoveTo(QRectF(-16, 4, 44, 44), 0);
             g.stroke.arcTo(QRectF(-16, 4, 44, 44), 0, 90);
             addLine(g.accent, {6, 26}, {28, 26});
             addLine(g.accent, {6, 26}, {6, 4});
             circle(g.fill, {6, 26}, 2);
         }},
    };
    return table;
}

// Paints a glyph in layers that must keep their order: stroke, accent, fill, then the label. Each
// coloured line is laid over a wider one in ink, so it keeps a dark rim, and an accent crossing a
// stroke cuts a visible gap into it.
void drawGlyph(QPainter& painter, const IconGlyph& g)
{
    const auto strokePen = [](const QColor& c, double w) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); };
    // drawPath fills with the current brush, open paths included, so the brush has to be off until
    // the fill layer.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(strokePen(iconColors::ink, 4.0));
    painter.drawPath(g.stroke);
    painter.setPen(strokePen(iconColors::action, 1.9));
    painter.drawPath(g.stroke);
    painter.setPen(strokePen(iconColors::ink, 4.2));
    painter.drawPath(g.accent);
    painter.setPen(strokePen(g.accentColor, 2.1));
    painter.drawPath(g.accent);
    painter.setBrush(g.accentColor);
    painter.setPen(strokePen(iconColors::ink, 1.2));
    painter.drawPath(g.fill);
    if (g.label.isEmpty())
        return;
    QFont font;
    font.setWeight(QFont::Bold);
    // Only a starting size, since the text is scaled to its box further down.
    font.setPixelSize(g.labelRect.width() < 20 ? 10 : 12);
    QPainterPath text;
    text.addText(0, 0, font, g.label);
    painter.setPen(Qt::NoPen);
    painter.setBrush(iconColors::ink);
    painter.drawRect(g.labelRect);
    const QRectF bounds = text.boundingRect();
    // Text without outlines, such as a blank, has empty bounds; leaving here avoids dividing by
    // zero below. The ink box has been painted by then.
    if (bounds.width() <= 0 || bounds.height() <= 0)
        return;
    // The smaller ratio fits the text both ways and keeps its proportions. In the 17 by 16 corner
    // box the room is 15 by 12, so text of 20 by 10 gives min(0.75, 1.2) = 0.75 and comes out 15
    // by 7.5.
    const double scale = std::min((g.labelRect.width() - 2) / bounds.width(), (g.labelRect.height() - 4) / bounds.height());
    painter.save();
    // The painter applies these to the text in reverse order: its centre moves to the origin, it
    // is scaled there, and then it moves to the centre of the box. In another order the scaling
    // would shift the text off centre. save and restore keep the change from the caller's painter.
    painter.translate(g.labelRect.center());
    painter.scale(scale, scale);
    painter.translate(-bounds.center());
    painter.setBrush(g.accentColor);
    painter.drawPath(text);
    painter.restore();
}

// The one store shared by actionIcon and actionIconCacheSize, created on first use. It is returned
// by reference so that actionIcon can insert into it.
QHash<QString, QIcon>& actionCache()
{
    static QHash<QString, QIcon> cache;
    return cache;
}

} // namespace

void IconGlyph::addStrokePolyline(const QList<QPointF>& points)
{
    stroke.addPath(polylinePath(points));
}

void IconGlyph::addAccentPolyline(const QList<QPointF>& points)
{
    accent.addPath(polylinePath(points));
}

void IconGlyph::addAccentArrow(QPointF from, QPointF to)
{
    addArrowTo(accent, from, to);
}

// h is half the length of an arm: (24, 23, 5) spans x from 19 to 29 and y from 18 to 28.
void IconGlyph::addAccentPlus(double x, double y, double h)
{
    addLine(accent, {x - h, y}, {x + h, y});
    addLine(accent, {x, y - h}, {x, y + h});
}

// Also sets the accent colour of the whole glyph, so accents and fills added before it turn red as
// well. When several calls set the colour, the last one wins.
void IconGlyph::addRedCross(double x, double y, double h)
{
    accentColor = QColor(0xFF, 0x96, 0x9A);
    addLine(accent, {x - h, y - h}, {x + h, y + h});
    addLine(accent, {x - h, y + h}, {x + h, y - h});
}

// A star of eight corners, alternating between tips 7 units out and inner corners 2 units away on
// both axes. It goes into the fill path and, like addRedCross, recolours the accents of the whole
// glyph.
void IconGlyph::addSparkle(double x, double y)
{
    accentColor = QColor(0xD7, 0xAC, 0xFF);
    addClosed(fill, {{x, y - 7}, {x + 2, y - 2}, {x + 7, y}, {x + 2, y + 2}, {x, y + 7}, {x - 2, y + 2}, {x - 7, y},
                  {x - 2, y - 2}});
}

// A dial of radius 7 in the lower right corner, with both hands meeting at its centre (22, 22). It
// is an overlay for a glyph that already has a main shape.
void IconGlyph::addClock()
{
    circle(accent, {22, 22}, 7);
    accent.addPath(polylinePath({{22, 18}, {22, 22}, {25, 23}}));
}

void IconGlyph::addLightning()
{
    accent.addPath(polylinePath({{19, 5}, {11, 17}, {20, 17}, {14, 27}}));
}

// Only the upper left part of the page outline is drawn. The text takes over the glyph's single
// label, in whatever rectangle labelRect already holds. The arrow runs between the same two points
// either way: outwards to the right for an export, inwards for an import.
void IconGlyph::addDocument(const QString& text, bool exportArrow)
{
    stroke.addPath(polylinePath({{5, 13}, {5, 4}, {18, 4}, {21, 7}}));
    label = text;
    if (exportArrow)
        addAccentArrow({18, 11}, {29, 11});
    else
        addAccentArrow({29, 11}, {18, 11});
}

void IconGlyph::addEye()
{
    stroke.moveTo(3, 16);
    // The control point at y = 0 pulls the lid up to y = 8, halfway there, and the one at y = 32
    // pulls the lower lid down to y = 24. The additions that builders put above or below the eye
    // rely on those limits.
    stroke.quadTo(16, 0, 29, 16);
    stroke.quadTo(16, 32, 3, 16);
    circle(stroke, {16, 16}, 4);
}

// The six-sided silhouette plus three edges meeting at (16, 16) make a cube seen from a corner.
// Several catalogue entries place dots and lines on these corners by number, so moving one means
// adjusting those too.
void IconGlyph::addBox()
{
    addClosed(stroke, {{5, 10}, {16, 4}, {27, 10}, {27, 22}, {16, 28}, {5, 22}});
    addLine(stroke, {5, 10}, {16, 16});
    addLine(stroke, {27, 10}, {16, 16});
    addLine(stroke, {16, 28}, {16, 16});
}

void IconGlyph::addCornerBrackets()
{
    stroke.addPath(polylinePath({{4, 11}, {4, 4}, {11, 4}}));
    stroke.addPath(polylinePath({{21, 4}, {28, 4}, {28, 11}}));
    stroke.addPath(polylinePath({{28, 21}, {28, 28}, {21, 28}}));
    stroke.addPath(polylinePath({{11, 28}, {4, 28}, {4, 21}}));
}

void IconGlyph::addPointer()
{
    // The first point is repeated at the end to bring the outline back to its start.
    stroke.addPath(polylinePath({{5, 4}, {5, 24}, {11, 18}, {16, 28}, {21, 25}, {15, 16}, {24, 16}, {5, 4}}));
}

void IconGlyph::addMapPin()
{
    stroke.moveTo(16, 28);
    stroke.quadTo(7, 18, 7, 13);
    // The negative sweep goes clockwise: from (7, 13), where the curve before it ended, over the
    // top at (16, 4) to (25, 13), where the next curve takes over. A positive one would bulge
    // downwards.
    stroke.arcTo(QRectF(7, 4, 18, 18), 180, -180);
    stroke.quadTo(25, 18, 16, 28);
    circle(stroke, {16, 13}, 3.5);
}

void IconGlyph::addMonitor()
{
    stroke.addRoundedRect(QRectF(3, 5, 26, 18), 2, 2);
    addLine(stroke, {16, 23}, {16, 27});
    addLine(stroke, {10, 28}, {22, 28});
}

void IconGlyph::addLightBulb()
{
    stroke.moveTo(13, 22);
    stroke.quadTo(7, 17, 8, 11);
    stroke.arcTo(QRectF(8, 3, 16, 16), 180, -180);
    stroke.quadTo(25, 17, 19, 22);
    // Closing draws the base of the bulb, from (19, 22) back to (13, 22).
    stroke.closeSubpath();
    addLine(stroke, {13, 27}, {19, 27});
}

void IconGlyph::addPicture()
{
    stroke.addRect(QRectF(4, 6, 24, 20));
    stroke.addPath(polylinePath({{4, 23}, {12, 14}, {18, 20}, {22, 16}, {28, 22}}));
    circle(stroke, {22, 11}, 2);
}

void IconGlyph::addRuler()
{
    stroke.addPath(polylinePath({{4, 12}, {4, 5}, {28, 5}, {28, 12}}));
    addLine(stroke, {10, 5}, {10, 9});
    addLine(stroke, {16, 5}, {16, 11});
    addLine(stroke, {22, 5}, {22, 9});
}

void IconGlyph::addSheet()
{
    stroke.addRect(QRectF(6, 4, 20, 24));
    addLine(stroke, {6, 13}, {26, 13});
    addLine(stroke, {16, 13}, {16, 28});
}

void IconGlyph::addDimensionFrame()
{
    addLine(stroke, {5, 10}, {5, 24});
    addLine(stroke, {27, 10}, {27, 24});
    addLine(stroke, {5, 17}, {27, 17});
}

void IconGlyph::addChartLine()
{
    stroke.addPath(polylinePath({{5, 23}, {10, 14}, {15, 19}, {21, 9}, {26, 14}}));
}

// Replaces any earlier label and moves its box to the lower right corner. At 17 units the box is
// narrower than 20, so drawGlyph starts from the smaller font.
void IconGlyph::setCornerLabel(const QString& text)
{
    label = text;
    labelRect = QRectF(14, 14, 17, 16);
}

// Matches names by prefix where varying text follows, and in full otherwise. On false nothing has
// been added, so actionIcon can pass the same glyph on to addSettingsGlyph.
bool IconGlyph::addDimensionGlyph(const QString& name)
{
    if (name.startsWith(QStringLiteral("Aligned ·"))) {
        addLine(stroke, {4, 16}, {12, 4});
        addLine(stroke, {20, 28}, {28, 16});
        doubleArrow(*this, {9, 19}, {22, 10});
    } else if (name.startsWith(QStringLiteral("Horizontal ·"))) {
        addDimensionFrame();
        doubleArrow(*this, {6, 17}, {26, 17});
    } else if (name.startsWith(QStringLiteral("Vertical ·"))) {
        addLine(stroke, {8, 5}, {26, 5});
        addLine(stroke, {8, 27}, {26, 27});
        doubleArrow(*this, {16, 6}, {16, 26});
    } else if (name.startsWith(QStringLiteral("Angular ·"))) {
        stroke.addPath(polylinePath({{28, 6}, {5, 26}, {29, 26}}));
        circle(stroke, {5, 26}, 2);
        // The circle is centred on the vertex (5, 26) with radius 14. The slanting arm goes 23
        // right and 20 up, an angle of atan(20 / 23), about 41 degrees, so a sweep of 41 ends on
        // it.
        accent.arcMoveTo(QRectF(-9, 12, 28, 28), 0);
        accent.arcTo(QRectF(-9, 12, 28, 28), 0, 41);
    } else if (name.startsWith(QStringLiteral("Radius ·"))) {
        circle(stroke, {16, 16}, 12);
        circle(fill, {16, 16}, 2);
        // The tip is 8.5 away on both axes, and 8.5 * sqrt(2) is about 12, so it touches the
        // circle.
        addAccentArrow({16, 16}, {24.5, 7.5});
    } else if (name.startsWith(QStringLiteral("Diameter ·"))) {
        circle(stroke, {16, 16}, 12);
        addAccentArrow({16, 16}, {5, 16});
        addAccentArrow({16, 16}, {27, 16});
    } else if (name == QStringLiteral("Text height…")) {
        addLine(stroke, {4, 6}, {18, 6});
        addLine(stroke, {11, 6}, {11, 27});
        doubleArrow(*this, {25, 5}, {25, 27});
    } else if (name == QStringLiteral("Style selected dimension…")) {
        addDimensionFrame();
        pencil(accent, {14, 29});
    } else if (name == QStringLiteral("Precision…")) {
        addRuler();
        label = QStringLiteral(".00");
    } else if (name.startsWith(QStringLiteral("Units: "))) {
        addRuler();
        // The prefix has 7 characters with its space, so "Units: mm" leaves "mm". With nothing
        // after the prefix the label is empty and drawGlyph paints no box.
        label = name.mid(7);
    } else if (name == QStringLiteral("Auto Dimension")) {
        addDimensionFrame();
        addSparkle(24, 7);
    } else if (name == QStringLiteral("autoDimension")) {
        addRuler();
        doubleArrow(*this, {4, 22}, {28, 22});
    } else if (name == QStringLiteral("drawingDimensionStyle")) {
        addDimensionFrame();
        setCornerLabel(QStringLiteral("T"));
    } else if (name == QStringLiteral("updateDrawing")) {
        addClosed(stroke, {{6, 4}, {26, 4}, {26, 28}, {6, 28}});
        addLine(stroke, {10, 10}, {22, 10});
        accent.arcMoveTo(QRectF(9, 13, 14, 12), 30);
        accent.arcTo(QRectF(9, 13, 14, 12), 30, 280);
        // The arc ends at 30 + 280 = 310 degrees on an ellipse centred on (16, 19) with radii 7
        // and 6. The arrowhead uses those same figures and lands near (20.5, 23.6), so they have
        // to be changed together.
        const double a = 310 * std::numbers::pi / 180;
        addArrowHead(accent, P(16 + 7 * std::cos(a), 19 - 6 * std::sin(a)), P(-std::sin(a), -std::cos(a)));
    } else if (name == QStringLiteral("placeElectrical")) {
        circle(stroke, {14, 14}, 10);
        addLine(stroke, {10, 11}, {10, 17});
        addLine(stroke, {18, 11}, {18, 17});
        addAccentPlus(25, 25, 4);
    } else if (name == QStringLiteral("applyPlanElectricalScale")) {
        stroke.addRect(QRectF(4, 4, 24, 24));
        stroke.addRect(QRectF(4, 18, 10, 10));
        addAccentArrow({14, 18}, {27, 5});
    } else {
        return false;
    }
    return true;
}

// The last place a name is tried; each comparison here is for the full name. False leaves the
// glyph untouched and makes actionIcon return a null icon.
bool IconGlyph::addSettingsGlyph(const QString& name)
{
    if (name == QStringLiteral("Switch to Traditional Chinese (restart)")) {
        circle(stroke, {16, 16}, 12);
        stroke.addEllipse(QRectF(10, 4, 12, 24));
        addLine(stroke, {6, 11}, {26, 11});
        addLine(stroke, {6, 21}, {26, 21});
    } else if (name == QStringLiteral("aiServiceSettingsAction")) {
        stroke.addRoundedRect(QRectF(6, 10, 12, 10), 2, 2);
        addLine(stroke, {9, 10}, {9, 5});
        addLine(stroke, {15, 10}, {15, 5});
        stroke.moveTo(12, 20);
        stroke.quadTo(12, 28, 24, 28);
        addSparkle(24, 10);
    } else if (name == QStringLiteral("enableVarnoMcp")) {
        stroke.addRect(QRectF(3, 4, 10, 10));
        stroke.addRect(QRectF(19, 18, 10, 10));
        addAccentPolyline({{13, 9}, {24, 9}, {24, 18}});
        addAccentPolyline({{19, 23}, {8, 23}, {8, 14}});
    } else if (name == QStringLiteral("varnoMcpGuideAction")) {
        // After going round both pages the line returns to (16, 8) and runs down to (16, 28),
        // which draws the spine in the same path.
        stroke.addPath(polylinePath({{16, 8}, {3, 5}, {3, 25}, {16, 28}, {29, 25}, {29, 5}, {16, 8}, {16, 28}}));
        addAccentPolyline({{9, 12}, {6, 16}, {9, 20}});
        addAccentPolyline({{23, 12}, {26, 16}, {23, 20}});
    } else if (name == QStringLiteral("toolVisibilitySettings")) {
        stroke.addRect(QRectF(3, 4, 26, 24));
        addLine(stroke, {3, 10}, {29, 10});
        addLine(stroke, {10, 10}, {10, 28});
        addAccentPolyline({{14, 19}, {18, 23}, {26, 14}});
    } else if (name == QStringLiteral("Tool settings") || name == QStringLiteral("paletteCustomize")) {
        for (double y : {7.0, 15.0, 23.0}) {
            // The box is 4 high and starts 2 above y, so its middle is level with the line beside
            // it.
            stroke.addRect(QRectF(4, y - 2, 4, 4));
            addLine(stroke, {12, y}, {20, y});
        }
        addAccentPlus(25, 23, 4);
    } else if (name == QStringLiteral("cursorSettings")) {
        addPointer();
        addAccentPolyline({{21, 3}, {29, 3}, {29, 11}});
        addLine(accent, {29, 3}, {22, 10});
    } else if (name == QStringLiteral("Developer Performance Overlay")) {
        addMonitor();
        addAccentPolyline({{6, 14}, {11, 14}, {13, 9}, {16, 19}, {19, 12}, {21, 14}, {26, 14}});
    } else if (name == QStringLiteral("Save Performance Log…")) {
        addChartLine();
        stroke.addPath(polylinePath({{4, 4}, {4, 27}, {28, 27}}));
        addAccentArrow({24, 4}, {24, 18});
    } else if (name == QStringLiteral("Snapping…")) {
        magnet(stroke);
        addAccentPlus(16, 14, 3);
        circle(fill, {16, 19}, 1.5);
    } else if (name == QStringLiteral("textToolsToggle")) {
        addLine(stroke, {3, 5}, {19, 5});
        addLine(stroke, {11, 5}, {11, 28});
        addLine(accent, {21, 17}, {28, 17});
        addAccentPolyline({{24, 13}, {24, 26}, {28, 27}});
    } else if (name == QStringLiteral("aboutVarnoAction")) {
        circle(stroke, {16, 16}, 12);
        circle(fill, {16, 9}, 1.8);
        addAccentPolyline({{14, 14}, {16, 14}, {16, 23}});
        addLine(accent, {13, 23}, {19, 23});
    } else {
        return false;
    }
    return true;
}

// Answers from the cache when it can; otherwise fills a fresh glyph from the first source that
// knows the name, paints it and stores the icon under that name.
QIcon actionIcon(const QString& name)
{
    auto& cache = actionCache();
    const auto hit = cache.constFind(name);
    if (hit != cache.constEnd())
        return *hit;
    if (name.isEmpty())
        return {};
    IconGlyph glyph;
    bool built = false;
    const auto exact = catalogue().constFind(name);
    // Full names go first, so an exact entry wins over a prefix that would also fit.
    if (exact != catalogue().constEnd()) {
        (*exact)(glyph);
        built = true;
    } else {
        for (const auto& [prefix, build] : prefixCatalogue())
            if (name.startsWith(prefix)) {
                build(glyph);
                built = true;
                break;
            }
    }
    if (!built)
        built = glyph.addDimensionGlyph(name) || glyph.addSettingsGlyph(name);
    // An unknown name is not stored, so each request for it repeats the whole search.
    if (!built)
        return {};
    // The one glyph is painted for nine sizes, with 32.0 as the side of the square its coordinates
    // use. The lambda holds the local glyph by reference, so the painting must be over before this
    // function returns.
    const QIcon icon = paintedIcon({16, 20, 24, 28, 32, 48, 56, 64, 96}, 32.0, [&](QPainter& painter) { drawGlyph(painter, glyph); });
    cache.insert(name, icon);
    return icon;
}

// Counts the names that got an icon; empty and unknown names never enter the cache.
int actionIconCacheSize()
{
    return actionCache().size();
}

} // namespace ruvo

namespace ruvo {

// Gives a name for each entry that actionIcon can resolve. Exact names come straight from the
// table, in no fixed order, and prefixes get an ending so that startsWith matches them, as in
// "Centre · sample".
QStringList actionIconNames()
{
    QStringList names = catalogue().keys();
    for (const auto& [prefix, build] : prefixCatalogue())
        names.append(prefix + QStringLiteral(" sample"));
    // Kept by hand to mirror the branches of addDimensionGlyph and addSettingsGlyph, with sample
    // text after the prefixes. A branch added there does not show up here by itself.
    for (const char* name :
        {"Aligned · 1", "Horizontal · 1", "Vertical · 1", "Angular · 1", "Radius · 1", "Diameter · 1", "Text height…",
            "Style selected dimension…", "Precision…", "Units: mm", "Auto Dimension", "autoDimension",
            "drawingDimensionStyle", "updateDrawing", "placeElectrical", "applyPlanElectricalScale",
            "Switch to Traditional Chinese (restart)", "aiServiceSettingsAction", "enableVarnoMcp",
            "varnoMcpGuideAction", "toolVisibilitySettings", "Tool settings", "paletteCustomize", "cursorSettings",
            "Developer Performance Overlay", "Save Performance Log…", "Snapping…", "textToolsToggle",
            "aboutVarnoAction"})
        names.append(QString::fromUtf8(name));
    return names;
}

} // namespace ruvo
