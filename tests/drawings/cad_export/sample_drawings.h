#pragma once

// Drawings the CAD export tests and the fuzz seeds write, made by hand from
// the records.
#include "model/records/drawing_document.h"

#include <cmath>

namespace cad_test {

inline ruvo::DrawingCurve lineCurve(QPointF a, QPointF b, const QString& layer = "VISIBLE", bool hidden = false)
{
    ruvo::DrawingCurve c;
    c.type = ruvo::DrawingLine;
    c.layer = layer;
    c.hidden = hidden;
    c.start = a;
    c.end = b;
    return c;
}

inline ruvo::DrawingDimension linearDimension(QPointF a, QPointF b, bool horizontal, const QString& key)
{
    ruvo::DrawingDimension d;
    d.p1 = a;
    d.p2 = b;
    d.horizontal = horizontal;
    d.offset = 80;
    d.id = "box";
    d.source = key;
    return d;
}

// The front view of a box 600 wide and 400 high at 1:20: its outline on
// "VISIBLE", one hidden back edge on "VISIBLE_HIDDEN", and its two overall
// dimensions.
inline ruvo::DrawingDocument boxDrawing()
{
    ruvo::DrawingDocument d;
    d.view.type = ruvo::DrawingFront;
    d.sourceCount = 1;
    const QPointF corners[] = {{0, 0}, {600, 0}, {600, 400}, {0, 400}};
    for (int i = 0; i < 4; ++i)
        d.curves.push_back(lineCurve(corners[i], corners[(i + 1) % 4]));
    d.curves.push_back(lineCurve({300, 0}, {300, 400}, "VISIBLE_HIDDEN", true));
    d.dimensions.push_back(linearDimension({0, 0}, {600, 0}, true, "box:X"));
    d.dimensions.push_back(linearDimension({0, 0}, {0, 400}, false, "box:Y"));
    return d;
}

// The box with every kind of element the writer emits: circle, arc, ellipse,
// polyline, rational spline, hatch, a block reference, radius, diameter and
// angle dimensions and a note.
inline ruvo::DrawingDocument everyKindDrawing()
{
    using namespace ruvo;
    DrawingDocument d = boxDrawing();
    DrawingCurve c;
    c.layer = "CURVES";
    c.type = DrawingCircle;
    c.center = {300, 200};
    c.radius = 40;
    d.curves.push_back(c);
    c.type = DrawingArc;
    c.radius = 80;
    c.startAngle = 0;
    c.endAngle = M_PI / 2;
    c.color = "#597e86";
    d.curves.push_back(c);
    c.type = DrawingEllipse;
    c.majorAxis = {100, 0};
    c.ratio = 0.4;
    c.startAngle = 0;
    c.endAngle = 2 * M_PI;
    d.curves.push_back(c);
    c = DrawingCurve();
    c.layer = "CURVES";
    c.type = DrawingPolyline;
    c.points = {{10, 10}, {50, 10}, {50, 60}};
    c.closed = true;
    d.curves.push_back(c);
    c.type = DrawingSpline;
    c.degree = 3;
    c.points = {{0, 450}, {100, 520}, {200, 450}, {300, 520}};
    c.knots = {0, 0, 0, 0, 1, 1, 1, 1};
    c.weights = {1, 0.8, 0.8, 1};
    d.curves.push_back(c);
    DrawingHatch h;
    h.layer = "SECTION_HATCH";
    h.color = "#cccccc";
    h.boundaries.push_back({{400, 10}, {500, 10}, {500, 100}, {400, 100}});
    d.hatches.push_back(h);
    DrawingBlock socket;
    socket.name = "RUVO_ELEC_SOCKET_NEW";
    DrawingCurve ring;
    ring.type = DrawingCircle;
    ring.layer = "ELECTRICAL_NEW";
    ring.radius = 0.5;
    ring.color = "#e53935";
    socket.curves.push_back(ring);
    d.blocks.push_back(socket);
    d.inserts.push_back({"RUVO_ELEC_SOCKET_NEW", {}, "ELECTRICAL_NEW", {550, 300}, 60, 45});
    DrawingDimension radius;
    radius.kind = DimensionRadius;
    radius.p1 = {300, 200};
    radius.p2 = {340, 200};
    d.dimensions.push_back(radius);
    DrawingDimension diameter = radius;
    diameter.kind = DimensionDiameter;
    d.dimensions.push_back(diameter);
    DrawingDimension angle;
    angle.kind = DimensionAngle;
    angle.p1 = {0, 0};
    angle.p2 = {600, 0};
    angle.p3 = {0, 400};
    angle.arcPoint = {70, 70};
    d.dimensions.push_back(angle);
    DrawingNote note;
    note.text = "抽屜 drawer";
    note.x = 100;
    note.y = 300;
    d.view.notes.push_back(note);
    return d;
}

} // namespace cad_test
