// Seeds of the DXF read-back: files of the program's own DXF writer.
#include "drawings/cad_export/cad_conversion.h"
#include "drawings/cad_export/dxf_writer.h"

#include <QString>

#include <cmath>
#include <functional>

namespace {

using namespace ruvo;

DrawingCurve line(QPointF a, QPointF b, const QString& layer, bool hidden = false)
{
    DrawingCurve c;
    c.layer = layer;
    c.hidden = hidden;
    c.start = a;
    c.end = b;
    return c;
}

DrawingDocument box()
{
    DrawingDocument d;
    const QPointF corners[] = {{0, 0}, {600, 0}, {600, 400}, {0, 400}};
    for (int i = 0; i < 4; ++i)
        d.curves.push_back(line(corners[i], corners[(i + 1) % 4], "VISIBLE"));
    d.curves.push_back(line({300, 0}, {300, 400}, "VISIBLE_HIDDEN", true));
    DrawingDimension width;
    width.p2 = {600, 0};
    width.offset = 80;
    d.dimensions.push_back(width);
    return d;
}

DrawingDocument everyKind()
{
    DrawingDocument d = box();
    DrawingCurve c;
    c.layer = "CURVES";
    c.center = {300, 200};
    c.radius = 40;
    for (int type : {DrawingCircle, DrawingArc, DrawingEllipse}) {
        c.type = type;
        c.majorAxis = {60, 0};
        c.ratio = 0.5;
        c.endAngle = M_PI;
        d.curves.push_back(c);
    }
    c = DrawingCurve();
    c.layer = "CURVES";
    c.type = DrawingPolyline;
    c.points = {{10, 10}, {50, 10}, {50, 60}};
    c.closed = true;
    d.curves.push_back(c);
    c.type = DrawingSpline;
    c.points = {{0, 450}, {100, 520}, {200, 450}, {300, 520}};
    c.knots = {0, 0, 0, 0, 1, 1, 1, 1};
    c.weights = {1, 0.8, 0.8, 1};
    d.curves.push_back(c);
    DrawingHatch h;
    h.color = "#cccccc";
    h.boundaries.push_back({{400, 10}, {500, 10}, {500, 100}});
    d.hatches.push_back(h);
    DrawingBlock symbol{"SYM", {line({-0.5, 0}, {0.5, 0}, "0")}, {h}};
    symbol.hatches[0].boundaries[0] = {{0, 0}, {0.2, 0}, {0, 0.2}};
    d.blocks.push_back(symbol);
    d.inserts.push_back({"SYM", {}, "ELECTRICAL_NEW", {550, 300}, 60, 45});
    DrawingDimension r;
    r.kind = DimensionRadius;
    r.p1 = {300, 200};
    r.p2 = {340, 200};
    d.dimensions.push_back(r);
    r.kind = DimensionDiameter;
    d.dimensions.push_back(r);
    DrawingDimension a;
    a.kind = DimensionAngle;
    a.p2 = {600, 0};
    a.p3 = {0, 400};
    a.arcPoint = {70, 70};
    d.dimensions.push_back(a);
    d.view.notes.push_back({"n", "抽屜 drawer", {}, 100, 300});
    return d;
}

QByteArray dxf(const DrawingDocument& drawing)
{
    const DrawingDocument prepared = prepareCadDocument(drawing);
    return serializeDxf(prepared, buildCadModel(prepared));
}

} // namespace

void writeDxfSeeds(const std::function<void(const QString&, const QString&, const QByteArray&)>& write)
{
    write("dxf_read_back", "box.dxf", dxf(box()));
    write("dxf_read_back", "every-kind.dxf", dxf(everyKind()));
    DrawingDocument single;
    single.curves.push_back(line({0, 0}, {0, 500}, "MODEL"));
    write("dxf_read_back", "one-line.dxf", dxf(single));
}
