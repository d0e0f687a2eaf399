#include "drawings/generation/drawing_generation.h"

#include "generation_support.h"
#include "model/records/polygon_mesh.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <QPolygonF>

#include <BRepPrimAPI_MakeBox.hxx>

using namespace ruvo;
using namespace generation_test;

namespace {

Entity meshCube(const char* id, double size, Vec3 at = {})
{
    PolygonMesh mesh;
    for (int i = 0; i < 8; ++i)
        mesh.vertices.push_back({i & 1 ? size : 0.0, i & 2 ? size : 0.0, i & 4 ? size : 0.0});
    mesh.triangles = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                      {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    Entity e(EntityKind::Mesh);
    e.id = id;
    e.geometryData = encodePolygonMeshData(mesh);
    e.position = at;
    return e;
}

} // namespace

TEST(GenerationRules, RefusesAViewOfAnotherProjectOrAnInvalidView)
{
    ProjectData p = project();
    p.objects = {box("box", 100, 50, 20)};
    DrawingView v = view(p, DrawingTop);
    v.sourceProjectId = "another";
    EXPECT_EQ(varno_test::errorOf([&] { generateDrawing(p, v); }), "Drawing belongs to a different project");
    v = view(p, DrawingTop);
    v.scale = 0.5;
    EXPECT_EQ(varno_test::errorOf([&] { generateDrawing(p, v); }), "Invalid drawing scale");
}

TEST(GenerationRules, SourcesVisibilityLayersAndWarnings)
{
    ProjectData p = project();
    Entity hiddenGroup = group("closed");
    hiddenGroup.visible = false;
    Entity offLayer = box("off", 10, 10, 10);
    offLayer.layer = "FURN";
    Entity demolished = box("old", 10, 10, 10);
    demolished.phase = "Demolition";
    p.objects = {box("box", 100, 50, 20), hiddenGroup, under(box("inside", 10, 10, 10), "closed"), offLayer,
                 demolished};
    p.visibility.layers.insert("FURN", false);

    // Everything eligible when the view lists no sources.
    DrawingView v = view(p, DrawingTop);
    v.notes = {DrawingNote{"n1", "Hinge side", "gone", 0, 0}, DrawingNote{"n2", "Free note", "", 0, 0},
               DrawingNote{"n3", "On the box", "box", 0, 0}};
    DrawingDocument d = generateDrawing(p, v);
    EXPECT_EQ(d.sourceIds, QList<QString>{"box"});
    EXPECT_EQ(d.sourceCount, 1);
    EXPECT_EQ(d.warnings, QList<QString>{"Check annotation: Hinge side (source deleted)"});
    EXPECT_EQ(d.view, v);
    EXPECT_EQ(d.sourceSignature.size(), 32);

    // A missing source is reported and the others are still drawn.
    v = view(p, DrawingFront, {"gone", "box"});
    d = generateDrawing(p, v);
    EXPECT_EQ(d.sourceIds, QList<QString>{"box"});
    EXPECT_EQ(d.warnings, QList<QString>{"Missing source object: gone"});
    EXPECT_NEAR(visibleLength(d), 240, 1e-6);

    // The layer of a drawn object names its curves.
    p.objects[0].layer = "CARCASS";
    d = generateDrawing(p, view(p, DrawingTop));
    ASSERT_FALSE(d.curves.empty());
    for (const DrawingCurve& c : d.curves)
        EXPECT_EQ(c.layer, "CARCASS");

    // Nothing to draw: exactly one warning and nothing else.
    ProjectData empty = project();
    d = generateDrawing(empty, view(empty, DrawingFront));
    EXPECT_EQ(d.warnings, QList<QString>{"No eligible source geometry"});
    EXPECT_TRUE(d.curves.empty());
    EXPECT_TRUE(d.dimensions.empty());
    EXPECT_EQ(d.sourceCount, 0);
}

TEST(GenerationRules, MeshesSwitchFurnitureViewsToTheirTriangles)
{
    ProjectData p = project();
    p.objects = {meshCube("m1", 100), meshCube("m2", 50, {300, 0, 0}), box("box", 100, 50, 20, {0, 500, 0})};

    // A plain drawing leaves the meshes out with one warning.
    DrawingDocument d = generateDrawing(p, view(p, DrawingFront));
    EXPECT_EQ(d.warnings, QList<QString>{"Polygon meshes are omitted from exact CAD drawings."});
    EXPECT_EQ(d.sourceIds, QList<QString>{"box"});

    // A view of chosen sources that holds a mesh projects every source
    // through triangles: the front square is visible, the back square
    // hidden on the same lines, the edges running away are dropped.
    d = generateDrawing(p, view(p, DrawingFront, {"m1"}));
    EXPECT_EQ(d.sourceIds, QList<QString>{"m1"});
    EXPECT_EQ(d.warnings, QList<QString>{QString::fromUtf8("網格按實際三角面投影，輪廓以可編輯線段表示。")});
    EXPECT_EQ(countOf(d.curves, DrawingLine, false), 4);
    EXPECT_EQ(countOf(d.curves, DrawingLine, true), 4);
    EXPECT_NEAR(visibleLength(d), 400, 1e-9);
    EXPECT_NEAR(hiddenLength(d), 400, 1e-9);
    for (const DrawingCurve& c : d.curves)
        EXPECT_EQ(c.layer, c.hidden ? "MODEL_HIDDEN" : "MODEL");

    // Exact solids in such a view are meshed: the box stands behind the
    // cube, so all of it is hidden. Each face draws its own border, so the
    // front and back squares come twice each.
    d = generateDrawing(p, view(p, DrawingFront, {"m1", "box"}));
    int boxCurves = 0;
    for (const DrawingCurve& c : d.curves) {
        if (c.source != "box")
            continue;
        ++boxCurves;
        EXPECT_TRUE(c.hidden);
        EXPECT_EQ(c.layer, "MODEL_HIDDEN");
    }
    EXPECT_GT(boxCurves, 4);
    EXPECT_NEAR(totalLength(d.curves, [](const DrawingCurve& c) { return c.source == "box"; }), 4 * 240, 1e-6);

    // Without hidden lines only the visible pieces remain.
    DrawingView v = view(p, DrawingFront, {"m1", "box"});
    v.hiddenLines = false;
    d = generateDrawing(p, v);
    EXPECT_EQ(countOf(d.curves, DrawingLine, true), 0);
    EXPECT_EQ(d.sourceIds, (QList<QString>{"m1", "box"}));

    // Sections never switch.
    d = generateDrawing(p, view(p, DrawingSection, {"m1"}));
    EXPECT_EQ(d.warnings.first(), "Polygon meshes are omitted from exact CAD drawings.");
}

TEST(GenerationRules, SectionsDrawTheCutAndItsFill)
{
    ProjectData p = project();
    p.objects = {box("box", 100, 50, 20), box("far", 10, 10, 10, {0, 400, 0})};
    DrawingView v = view(p, DrawingSection);
    v.sectionDepth = 25;
    const DrawingDocument d = generateDrawing(p, v);
    EXPECT_EQ(d.sourceIds, (QList<QString>{"box", "far"})); // the plane misses "far" but it counts
    EXPECT_NEAR(visibleLength(d), 240, 1e-6);
    EXPECT_NEAR(hiddenLength(d), 0, 1e-9);
    for (const DrawingCurve& c : d.curves)
        EXPECT_EQ(c.source, "box");
    ASSERT_EQ(d.hatches.size(), 1u);
    const DrawingHatch& fill = d.hatches[0];
    EXPECT_EQ(fill.source, "box");
    EXPECT_EQ(fill.layer, "SECTION_HATCH");
    EXPECT_TRUE(fill.color.isEmpty());
    ASSERT_EQ(fill.boundaries.size(), 1);
    const QPolygonF loop(fill.boundaries[0].begin(), fill.boundaries[0].end());
    EXPECT_NEAR(loop.boundingRect().width(), 100, 1e-6);
    EXPECT_NEAR(loop.boundingRect().height(), 20, 1e-6);
    EXPECT_EQ(fill.boundaries[0].size(), 4u);

    // A plane that misses every source draws nothing at all.
    v.sectionDepth = -100;
    const DrawingDocument missed = generateDrawing(p, v);
    EXPECT_TRUE(missed.curves.empty());
    EXPECT_TRUE(missed.hatches.empty());
    EXPECT_EQ(missed.sourceCount, 2);
}

TEST(GenerationRules, BoardDimensionsAndTheirPresentations)
{
    ProjectData p = project();
    Entity shelf = box("shelf", 600, 400, 18, {100, 0, 300});
    shelf.panel = PanelMetadata{};
    p.objects = {shelf, box("plain", 50, 50, 50, {0, 0, 0})};
    DrawingView v = view(p, DrawingFront);
    v.dimensions = true;
    DrawingDocument d = generateDrawing(p, v);
    ASSERT_EQ(d.dimensions.size(), 2u);
    const DrawingDimension& width = d.dimensions[0];
    const DrawingDimension& height = d.dimensions[1];
    EXPECT_EQ(dimensionKey(width), "shelf:X");
    EXPECT_EQ(dimensionKey(height), "shelf:Y");
    EXPECT_NEAR(width.measuredValue(), 600, 1e-9);
    EXPECT_NEAR(height.measuredValue(), 18, 1e-9);
    EXPECT_NEAR(width.p1.x(), 100, 1e-9);
    EXPECT_NEAR(width.p1.y(), 300, 1e-9);
    EXPECT_EQ(width.offset, 40.0);      // twice the scale
    EXPECT_EQ(width.textHeight, 14.0);  // 0.7 times the scale for a dimension without a source
    EXPECT_EQ(width.color, "#597e86");
    EXPECT_TRUE(std::isnan(width.rotation));

    DimensionPresentation moved;
    moved.offset = 99;
    moved.textHeight = 30;
    moved.x = 5;
    moved.color = "#112233";
    DimensionPresentation deleted;
    deleted.deleted = true;
    v.dimensionEdits = {{"shelf:X", moved}, {"shelf:Y", deleted}};
    v.scale = 50;
    d = generateDrawing(p, v);
    ASSERT_EQ(d.dimensions.size(), 1u);
    EXPECT_EQ(d.dimensions[0].offset, 99.0);
    EXPECT_EQ(d.dimensions[0].textHeight, 30.0);
    EXPECT_EQ(d.dimensions[0].textOffset, QPointF(5, 0));
    EXPECT_EQ(d.dimensions[0].color, "#112233");

    v.dimensions = false;
    EXPECT_TRUE(generateDrawing(p, v).dimensions.empty());
}

TEST(GenerationRules, AutomaticDimensionsComeAfterTheCurvesAndTakeTheirPresentations)
{
    ProjectData p = project();
    p.objects = {box("box", 100, 50, 20), box("other", 10, 10, 10, {500, 0, 0})};
    DrawingView v = view(p, DrawingFront);
    v.autoDimensions = {{"box", {"overall"}}};
    DrawingDocument d = generateDrawing(p, v);
    ASSERT_EQ(d.dimensions.size(), 2u);
    EXPECT_EQ(dimensionKey(d.dimensions[0]), "box:X");
    EXPECT_NEAR(d.dimensions[0].measuredValue(), 100, 1e-9);
    EXPECT_EQ(dimensionKey(d.dimensions[1]), "box:Y");
    EXPECT_NEAR(d.dimensions[1].measuredValue(), 20, 1e-9);
    EXPECT_EQ(d.dimensions[0].textHeight, 50.0); // 2.5 times the scale for a dimension with a source

    DimensionPresentation gone;
    gone.deleted = true;
    DimensionPresentation restyled;
    restyled.offset = 12;
    restyled.color = "#ff0000";
    v.dimensionEdits = {{"box:Y", gone}, {"box:X", restyled}};
    d = generateDrawing(p, v);
    ASSERT_EQ(d.dimensions.size(), 1u);
    EXPECT_EQ(d.dimensions[0].offset, 12.0);
    EXPECT_EQ(d.dimensions[0].color, "#ff0000");
    EXPECT_EQ(d.dimensions[0].textHeight, 14.0);

    // Board dimensions come first; the overall ones of the same keys are not added again.
    p.objects[0].panel = PanelMetadata{};
    v.dimensions = true;
    v.dimensionEdits.clear();
    d = generateDrawing(p, v);
    ASSERT_EQ(d.dimensions.size(), 2u);
    for (const DrawingDimension& dimension : d.dimensions) {
        EXPECT_TRUE(dimension.source.isEmpty());
        EXPECT_EQ(dimension.textHeight, 14.0);
    }
    EXPECT_EQ(dimensionKey(d.dimensions[1]), "box:Y");
}
