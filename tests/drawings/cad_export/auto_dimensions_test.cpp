/*
 * Checks the dimensions that addAutoDimensions derives from a drawing's curves and the requests
 * stored in its view. The helpers build a small project, draw each object as the rectangle of its
 * projected box, and leave the tests to add inner edges, circles or hidden lines. The function
 * appends dimensions and warnings to the document it is given; the tests then look dimensions up
 * by key. Offsets are multiples of 80, so different kinds of dimension sit at different distances
 * from the object.
 */
#include "drawings/cad_export/auto_dimensions.h"

#include "drawings/views/view_choices.h"
#include "drawings/views/view_frame.h"
#include "model/records/project_data.h"

#include "qt_print.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace ruvo;

namespace {

// The name is the id in capitals, so a test can tell which of the two a message uses: keys carry
// "shelf", a warning "SHELF".
Entity box(const char* id, double w, double d, double h, Vec3 at = {}, const char* parent = "")
{
    Entity e(EntityKind::Rectangle);
    e.id = id;
    e.name = QString::fromLatin1(id).toUpper();
    e.width = w;
    e.depth = d;
    e.height = h;
    e.position = at;
    e.parentId = parent;
    return e;
}

// Has no size of its own; its extent in a drawing comes from the objects that name it as parent.
Entity group(const char* id)
{
    Entity e(EntityKind::Group);
    e.id = id;
    return e;
}

DrawingCurve segment(const QString& source, QPointF a, QPointF b, bool hidden = false)
{
    DrawingCurve c;
    c.source = source;
    c.layer = "VISIBLE";
    c.hidden = hidden;
    c.start = a;
    c.end = b;
    return c;
}

DrawingCurve circle(const QString& source, QPointF centre, double radius, bool hidden = false)
{
    DrawingCurve c;
    c.type = DrawingCircle;
    c.source = source;
    c.center = centre;
    c.radius = radius;
    c.hidden = hidden;
    return c;
}

// A drawing of the view in which every non-group object is drawn as the
// outline of its projected box, with the requests of the view.
DrawingDocument outlined(const ProjectData& project, int type, const QMap<QString, QList<QString>>& requests)
{
    DrawingDocument d;
    // The view is created first because the frame used for projecting is computed from it.
    d.view = newDrawingView(project, type, {});
    d.view.autoDimensions = requests;
    const DrawingViewFrame frame = drawingViewFrame(project, d.view);
    for (const Entity& e : project.objects) {
        if (e.kind == EntityKind::Group)
            continue;
        // Inverted infinities let the first corner set all four bounds.
        double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
        // Each bit of the index picks the far side along one axis: corner 5 (binary 101) adds the
        // width and the height but not the depth.
        for (int corner = 0; corner < 8; ++corner) {
            const QPointF p = projectToView({e.position.x + (corner & 1 ? e.width : 0.0),
                                             e.position.y + (corner & 2 ? e.depth : 0.0),
                                             e.position.z + (corner & 4 ? e.height : 0.0)},
                                            frame);
            minX = std::min(minX, p.x());
            minY = std::min(minY, p.y());
            maxX = std::max(maxX, p.x());
            maxY = std::max(maxY, p.y());
        }
        // Counter-clockwise from the lower left; the modulo below joins the last corner to the
        // first. Each object therefore takes four curves, and with a single object the first curve
        // a test adds has index 4.
        const QPointF c[] = {{minX, minY}, {maxX, minY}, {maxX, maxY}, {minX, maxY}};
        for (int i = 0; i < 4; ++i)
            d.curves.push_back(segment(e.id, c[i], c[(i + 1) % 4]));
        d.sourceIds.append(e.id);
    }
    return d;
}

QStringList keys(const DrawingDocument& d)
{
    QStringList out;
    for (const DrawingDimension& dim : d.dimensions)
        out.append(dimensionKey(dim));
    return out;
}

// The pointer refers into the document's own list, so it is valid only until dimensions are added
// or removed. Null means no such key.
const DrawingDimension* find(const DrawingDocument& d, const QString& key)
{
    for (const DrawingDimension& dim : d.dimensions)
        if (dimensionKey(dim) == key)
            return &dim;
    return nullptr;
}

// Two boxes side by side, 600 wide each, giving the group an extent of 1200 by 500 by 720.
ProjectData cabinet()
{
    ProjectData p;
    p.objects = {group("G"), box("a", 600, 500, 720, {}, "G"), box("b", 600, 500, 720, {600, 0, 0}, "G")};
    return p;
}

} // namespace

TEST(AutoDimensions, OverallDimensionsOfAGroup)
{
    const ProjectData p = cabinet();
    // The second id exists nowhere in the project; it yields a warning and does not stop the group
    // from being dimensioned.
    DrawingDocument d = outlined(p, DrawingFront, {{"G", {"overall"}}, {"nothing", {"overall"}}});
    addAutoDimensions(p, d);
    EXPECT_EQ(keys(d), (QStringList{"G:X", "G:Y"}));
    EXPECT_EQ(d.warnings, QStringList{"Missing auto-dimension source: nothing"});
    const DrawingDimension& x = d.dimensions[0];
    EXPECT_EQ(x.p1, QPointF(0, 0));
    EXPECT_EQ(x.p2, QPointF(1200, 0));
    EXPECT_TRUE(x.horizontal);
    EXPECT_EQ(x.offset, 80);
    EXPECT_EQ(x.textHeight, 14);
    EXPECT_EQ(x.color, "#597e86");
    EXPECT_EQ(x.id, "G");
    // Horizontal and vertical dimensions leave the rotation unset as NaN; a slanted edge carries a
    // real angle.
    EXPECT_TRUE(std::isnan(x.rotation));
    const DrawingDimension& y = d.dimensions[1];
    EXPECT_EQ(y.p1, QPointF(0, 0));
    EXPECT_EQ(y.p2, QPointF(0, 720));
    EXPECT_FALSE(y.horizontal);

    // A second run over the same drawing adds nothing.
    addAutoDimensions(p, d);
    // Dimensions whose key is already present are skipped, so running again is harmless.
    EXPECT_EQ(d.dimensions.size(), 2u);
}

// X and Y in a key are axes of the sheet, not of the model: depth becomes G:X from the right but
// G:Y from above. A size that points along the line of sight gives no dimension, while
// "horizontal" and "vertical" name the sheet axes directly.
TEST(AutoDimensions, OverallTokensFollowTheView)
{
    const ProjectData p = cabinet();
    struct Case {
        int view;
        const char* token;
        QStringList keys;
    } cases[] = {
        {DrawingRight, "width", {}},        {DrawingLeft, "width", {}},
        {DrawingRight, "depth", {"G:X"}},   {DrawingLeft, "height", {"G:Y"}},
        {DrawingTop, "depth", {"G:Y"}},     {DrawingTop, "height", {}},
        {DrawingTop, "width", {"G:X"}},     {DrawingFront, "height", {"G:Y"}},
        {DrawingFront, "depth", {}},        {DrawingRight, "horizontal", {"G:X"}},
        {DrawingBack, "vertical", {"G:Y"}},
    };
    for (const Case& c : cases) {
        DrawingDocument d = outlined(p, c.view, {{"G", {c.token}}});
        addAutoDimensions(p, d);
        EXPECT_EQ(keys(d), c.keys) << c.view << " " << c.token;
    }
}

TEST(AutoDimensions, InternalChainsLinkNeighbouringMarks)
{
    ProjectData p;
    p.objects = {box("a", 1200, 500, 720)};
    DrawingDocument plain = outlined(p, DrawingFront, {{"a", {"internal"}}});
    addAutoDimensions(p, plain);
    // With nothing between the two outer edges, the single span would just repeat the overall
    // width, so no chain is made.
    EXPECT_TRUE(plain.dimensions.empty());

    // One inner upright splits the width in two; a second one 5e-8 away is
    // the same mark.
    for (const bool twin : {false, true}) {
        DrawingDocument d = outlined(p, DrawingFront, {{"a", {"internal"}}});
        // The marks are then 0, 300 and 1200, which gives spans of 300 and 900.
        d.curves.push_back(segment("a", {300, 0}, {300, 720}));
        // Without merging, the twin would add a third dimension of practically zero length.
        if (twin)
            d.curves.push_back(segment("a", {300 + 5e-8, 0}, {300 + 5e-8, 720}));
        // If it counted, the 900 span would be split into 500 and 400.
        d.curves.push_back(segment("a", {800, 0}, {800, 720}, true)); // hidden: no mark
        addAutoDimensions(p, d);
        ASSERT_EQ(d.dimensions.size(), 2u) << twin;
        EXPECT_NEAR(d.dimensions[0].measuredValue(), 300, 1e-9);
        EXPECT_NEAR(d.dimensions[1].measuredValue(), 900, 1e-9);
        for (const DrawingDimension& dim : d.dimensions) {
            EXPECT_TRUE(dim.source.startsWith("a:internal:X:")) << dim.source.toStdString();
            // Two steps of 80, one further out than the overall dimensions.
            EXPECT_EQ(dim.offset, 160);
            EXPECT_TRUE(dim.horizontal);
        }
        // Index 4 is the upright at 300, so a span's key refers to the curve at its far end.
        EXPECT_TRUE(d.dimensions[0].source.endsWith(":" + curveReference(d.curves[4])));
    }
}

TEST(AutoDimensions, PanelThicknessWhereTheViewShowsIt)
{
    ProjectData p;
    // A panel's thickness is its height.
    p.objects = {group("G"), box("shelf", 600, 500, 18, {}, "G"), box("post", 18, 500, 18, {0, 0, 100}, "G")};
    for (Entity& e : p.objects)
        if (e.kind != EntityKind::Group)
            e.panel = PanelMetadata{};
    DrawingDocument front = outlined(p, DrawingFront, {{"G", {"thickness"}}});
    addAutoDimensions(p, front);
    EXPECT_EQ(keys(front), (QStringList{"G:thickness:shelf", "G:thickness:post"}));
    EXPECT_FALSE(find(front, "G:thickness:shelf")->horizontal);
    EXPECT_NEAR(find(front, "G:thickness:shelf")->measuredValue(), 18, 1e-9);
    EXPECT_EQ(find(front, "G:thickness:shelf")->offset, 240);
    EXPECT_TRUE(find(front, "G:thickness:post")->horizontal); // both sizes match: the horizontal one
    EXPECT_TRUE(front.warnings.isEmpty());

    DrawingDocument plan = outlined(p, DrawingTop, {{"G", {"thickness"}}});
    addAutoDimensions(p, plan);
    EXPECT_EQ(keys(plan), QStringList{"G:thickness:post"});
    // The warning shows the object's name, whereas the keys above use its id.
    EXPECT_EQ(plan.warnings, QStringList{"Panel thickness is not visible in this view: SHELF"});
}

TEST(AutoDimensions, HolesArePlacedFromTheSourceCornerAndSpaced)
{
    ProjectData p;
    p.objects = {box("a", 400, 18, 400)};
    DrawingDocument d = outlined(p, DrawingFront, {{"a", {"holes"}}});
    d.curves.push_back(circle("a", {100, 100}, 5));
    d.curves.push_back(circle("a", {300, 100}, 5));
    d.curves.push_back(circle("a", {200, 300}, 5));
    // Gets position dimensions of its own, but adds no further point to the spacing chain.
    d.curves.push_back(circle("a", {200, 300}, 8)); // same centre: one spacing point
    // Hidden circles are ignored; otherwise there would be five offsets in each list below.
    d.curves.push_back(circle("a", {50, 50}, 5, true));
    addAutoDimensions(p, d);

    const double u = 80;
    std::vector<double> xOffsets, yOffsets;
    for (const DrawingDimension& dim : d.dimensions) {
        if (dim.source.startsWith("a:hole:") && dim.source.endsWith(":X"))
            xOffsets.push_back(dim.offset / u);
        else if (dim.source.startsWith("a:hole:") && dim.source.endsWith(":Y"))
            yOffsets.push_back(dim.offset / u);
    }
    // Four visible circles take one step each. The X row starts at 3 and the Y row at 4.
    EXPECT_EQ(xOffsets, (std::vector<double>{3, 4, 5, 6}));
    EXPECT_EQ(yOffsets, (std::vector<double>{4, 5, 6, 7}));
    const DrawingDimension* first = find(d, "a:hole-spacing:1");
    const DrawingDimension* second = find(d, "a:hole-spacing:2");
    ASSERT_TRUE(first && second);
    // Three distinct centres make two links.
    EXPECT_EQ(find(d, "a:hole-spacing:3"), nullptr);
    EXPECT_EQ(first->p1, QPointF(100, 100));
    // The chain runs from left to right, not in the order of drawing: the centre at x = 200 was
    // added after the one at 300.
    EXPECT_EQ(first->p2, QPointF(200, 300));
    EXPECT_EQ(second->p2, QPointF(300, 100));
    EXPECT_EQ(first->offset, 4 * u);
    // Spacing is measured straight from centre to centre, about 223.6 here, not along an axis.
    EXPECT_NEAR(first->measuredValue(), std::hypot(100, 200), 1e-9);
    const DrawingDimension* hole = find(d, "a:hole:" + curveReference(d.curves[4]) + ":X");
    ASSERT_TRUE(hole);
    // Starts at the outline's left edge, level with the hole, so it measures the distance from
    // that edge.
    EXPECT_EQ(hole->p1, QPointF(0, 100));
    EXPECT_EQ(hole->p2, QPointF(100, 100));
}

TEST(AutoDimensions, SelectedAndAlignedEdges)
{
    ProjectData p;
    p.objects = {box("a", 400, 18, 400)};
    DrawingDocument d = outlined(p, DrawingFront, {});
    // A 3-4-5 triangle, so its length is exactly 500.
    const DrawingCurve slanted = segment("a", {0, 0}, {300, 400});
    DrawingCurve arc = circle("a", {200, 200}, 50);
    arc.type = DrawingArc;
    arc.startAngle = M_PI / 2;
    arc.endAngle = M_PI;
    DrawingCurve spline;
    spline.type = DrawingSpline;
    spline.source = "a";
    // Degree 1 makes this spline geometrically straight, yet it is still not accepted as a line.
    spline.degree = 1;
    spline.points = {{0, 0}, {10, 10}};
    spline.knots = {0, 0, 1, 1};
    const DrawingCurve hiddenLine = segment("a", {0, 10}, {100, 10}, true);
    d.curves.insert(d.curves.end(), {slanted, arc, spline, hiddenLine});
    const QString edge = "edge:" + curveReference(slanted);
    const QString arcEdge = "edge:" + curveReference(arc);
    const QString splineEdge = "edge:" + curveReference(spline);
    const QString hiddenEdge = "edge:" + curveReference(hiddenLine);
    // Five requests, of which the line and the arc can be met. The others are a spline, a hidden
    // line and a reference that matches no curve.
    d.view.autoDimensions = {{"a", {edge, arcEdge, splineEdge, hiddenEdge, "edge:a:gone"}}};
    addAutoDimensions(p, d);

    EXPECT_EQ(keys(d), (QStringList{edge, arcEdge}));
    const DrawingDimension* line = find(d, edge);
    // The rotation is in degrees, here about 53.13.
    EXPECT_NEAR(line->rotation, std::atan2(400, 300) * 180 / M_PI, 1e-12);
    EXPECT_NEAR(line->measuredValue(), 500, 1e-9);
    EXPECT_EQ(line->offset, 240);
    const DrawingDimension* radius = find(d, arcEdge);
    // A selected arc is dimensioned by its radius, not its length.
    EXPECT_EQ(radius->kind, DimensionRadius);
    EXPECT_NEAR(radius->measuredValue(), 50, 1e-9);
    // The spline causes two warnings, first for its type and then as an unmet reference; the
    // hidden line is reported just like a missing one.
    EXPECT_EQ(d.warnings,
              (QStringList{"Selected edge is not a line/circular arc; use a 3D reference dimension: a",
                           "Missing or changed selected-edge reference: " + splineEdge,
                           "Missing or changed selected-edge reference: " + hiddenEdge,
                           "Missing or changed selected-edge reference: edge:a:gone"}));

    // "aligned" dimensions every visible straight edge once, whatever else selects it.
    DrawingDocument all = d;
    // The copy brings the results of the first run along; they must go, or existing keys and old
    // warnings would distort the counts.
    all.dimensions.clear();
    all.warnings.clear();
    all.view.autoDimensions = {{"a", {"aligned", edge}}};
    addAutoDimensions(p, all);
    EXPECT_EQ(all.dimensions.size(), 5u); // the outline's four sides and the slanted line
    // Under "aligned" the arc, the spline and the hidden line are passed over without a warning,
    // since nobody asked for them by reference.
    EXPECT_TRUE(all.warnings.isEmpty());
}

// An object drawn only by hidden lines still takes part in its overall size.
TEST(AutoDimensions, HiddenCurvesCountAsDrawn)
{
    ProjectData p;
    p.objects = {group("G"), box("front", 600, 18, 720, {}, "G"), box("back", 600, 18, 900, {0, 400, 0}, "G")};
    DrawingDocument d = outlined(p, DrawingFront, {{"G", {"vertical"}}});
    // The taller object, 900 against 720, is the hidden one, so an end point at 900 proves that it
    // was counted.
    for (DrawingCurve& c : d.curves)
        c.hidden = c.source == "back";
    addAutoDimensions(p, d);
    ASSERT_EQ(keys(d), QStringList{"G:Y"});
    EXPECT_EQ(d.dimensions[0].p2, QPointF(0, 900));

    DrawingDocument none = outlined(p, DrawingFront, {{"G", {"overall"}}});
    // The object itself stays in the project, so the warning differs from the one for an unknown
    // id.
    none.curves.clear();
    addAutoDimensions(p, none);
    EXPECT_TRUE(none.dimensions.empty());
    EXPECT_EQ(none.warnings, QStringList{"No projected geometry for auto dimensions: G"});
}

TEST(AutoDimensions, BelongingToASource)
{
    const ProjectData p = cabinet();
    EXPECT_TRUE(belongsToSource(p, "G", "G"));
    EXPECT_TRUE(belongsToSource(p, "a", "G"));
    // The relation runs from child up to parent, never down. An object belongs to itself, and
    // siblings do not belong to each other.
    EXPECT_FALSE(belongsToSource(p, "G", "a"));
    EXPECT_TRUE(belongsToSource(p, "a", "a"));
    EXPECT_FALSE(belongsToSource(p, "b", "a"));
}
