// Drawing on curved faces and the Curve tool through the real widget and real
// input events, checked on the shapes in the document: every finished stroke
// or curve is one undo step, and undo gives back the project as it was.
#include "tests/viewport/widget/viewport_input_support.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_snap_state.h"
#include "viewport/widget/viewport_tool_state.h"
#include "viewport/widget/viewport_draw_state.h"
#include "viewport/widget/viewport_surface_state.h"

#include "geometry/exact/brep_payload.h"
#include "geometry/exact/entity_shape.h"
#include "geometry/exact/exact_validation.h"
#include "model/document/dimension_anchors.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/snapping/surface_sketch.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include <BRepAdaptor_Surface.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>

#include <cmath>
#include <functional>

namespace {

using ruvo::Entity;
using ruvo::Vec3;

class CurvesTest : public wt::ViewportInput<> {
protected:
    void doubleClick(QPointF at)
    {
        click(at);
        mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }
    const Entity* named(const QString& name)
    {
        for (const Entity& e : objects())
            if (e.name == name)
                return &e;
        return nullptr;
    }
    // One undo step under the label, and undo returns the objects before it.
    void expectOneUndoStep(const std::vector<Entity>& before, std::size_t stepsBefore, const QString& label)
    {
        ASSERT_EQ(document->undoIndex(), stepsBefore + 1) << label.toStdString() << ": " << lastMessage.toStdString();
        EXPECT_EQ(document->steps().back().label, label);
        document->undo();
        viewport->syncDocument();
        EXPECT_TRUE(objects() == before) << label.toStdString();
        document->redo();
        viewport->syncDocument();
    }
};

// Measured as closely as the split checks itself: projected edges are approximations the plain
// integration reads only to a few parts in a million.
double area(const TopoDS_Shape& shape)
{
    GProp_GProps props;
    BRepGProp::SurfaceProperties(shape, props, 1e-9);
    return props.Mass();
}

double volume(const TopoDS_Shape& shape)
{
    GProp_GProps props;
    BRepGProp::VolumePropertiesGK(shape, props, 1e-9);
    return props.Mass();
}

double faceArea(const TopoDS_Shape& shape, int index)
{
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    return area(faces(index));
}

// The shadow of a circle of radius r, drawn in the plane touching a cylinder of radius R, on it.
double circleOnCylinder(double r, double R)
{
    double area = 0.0;
    const int n = 4000;
    for (int i = 0; i < n; ++i) {
        const double x = -r + (i + 0.5) * 2 * r / n;
        area += 2 * std::sqrt(r * r - x * x) * R / std::sqrt(R * R - x * x) * (2 * r / n);
    }
    return area;
}

} // namespace

// A circle typed at the front of a cylinder and of a sphere splits that face: the new
// face and the rest add up to the old face, the solid stays valid with its volume.
TEST_F(CurvesTest, ClosedStrokeOnACylinderOrSphereSplitsTheFace)
{
    struct Case {
        const char* name;
        std::function<TopoDS_Shape()> make;
        double patchArea;
    };
    const double r = 30.0;
    // A spherical cap under a circle of radius r: 2 pi R h with h = R - sqrt(R² - r²).
    const Case cases[] = {
        {"cylinder", [] { return BRepPrimAPI_MakeCylinder(100, 200).Shape(); }, circleOnCylinder(r, 100)},
        {"sphere", [] { return BRepPrimAPI_MakeSphere(gp_Pnt(0, 0, 100), 100).Shape(); },
         2 * M_PI * 100 * (100 - std::sqrt(100.0 * 100 - r * r))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Entity solid = ruvo::makeBrepEntity(c.make(), QStringLiteral("Solid"), QString(), {});
        solid.layer = QStringLiteral("WALLS");
        setObjects({solid});
        look(1, {0, 0, 100}, 400);
        const std::vector<Entity> before = objects();
        const TopoDS_Shape original = worldShape(before.front());

        viewport->setTool(3);
        viewport->setSurfaceDrawing(true);
        EXPECT_TRUE(viewport->surfaceDrawingActive());
        EXPECT_FALSE(viewport->runToolStep([&] { viewport->applyNumbers(QStringLiteral("30")); }));
        EXPECT_EQ(lastMessage, QStringLiteral("先喺曲面點起點 / Pick a start point on the surface first"));
        // A press beside the solid that finds a point asks for the surface. Seen from
        // above it has one on the work plane; looking level along that plane it would
        // find none and start nothing.
        look(0, {0, 0, 100}, 400);
        click(screen({200, -50, 0}));
        EXPECT_EQ(lastMessage, QStringLiteral("請點要畫圖嘅曲面 / Click the surface to draw on"));
        EXPECT_FALSE(viewport->transaction.active);
        look(1, {0, 0, 100}, 400);
        click(screen({0, -100, 100}));
        ASSERT_TRUE(viewport->surfaceDrawingPicked()) << lastMessage.toStdString();
        EXPECT_NEAR(std::abs(viewport->surfaceState->drawingSurfaceFrame->normal.y), 1.0, 1e-3);
        hover(screen({40, -100, 100}));
        // The preview follows the face: its points lie on the solid's surface.
        // One edge is sampled at 13 points; all of them land on the face here.
        const QVariantList preview = viewport->property("surfaceStrokePreview").toList();
        ASSERT_EQ(preview.size(), 1);
        EXPECT_EQ(preview.front().toList().size(), 13);
        type(QStringLiteral("30"));

        ASSERT_EQ(objects().size(), 1u) << lastMessage.toStdString();
        const TopoDS_Shape split = worldShape(objects().front());
        EXPECT_TRUE(ruvo::checkExactShape(split));
        EXPECT_EQ(ruvo::subShapeCount(split, TopAbs_FACE), ruvo::subShapeCount(original, TopAbs_FACE) + 1);
        EXPECT_NEAR(area(split), area(original), 1e-6 * area(original));
        EXPECT_NEAR(volume(split), volume(original), 1e-6 * volume(original));
        // The new face is selected.
        ASSERT_EQ(viewport->selection.items.size(), 1u);
        const ruvo::SelectionItem face = viewport->selection.items.front();
        EXPECT_EQ(face.kind, 1);
        EXPECT_NEAR(faceArea(split, face.index), c.patchArea, 2e-3 * c.patchArea);
        expectOneUndoStep(before, 0, QStringLiteral("Split surface outline"));
        viewport->setSurfaceDrawing(false);
    }
}

// Line strokes that close nothing become surface sketches on the object's layer; the stroke
// that closes the outline with them splits the face and takes the sketches away.
TEST_F(CurvesTest, LineStrokesOnACylinderJoinIntoAnOutline)
{
    Entity solid = ruvo::makeBrepEntity(BRepPrimAPI_MakeCylinder(100, 200).Shape(), QStringLiteral("Solid"), QString(), {});
    solid.layer = QStringLiteral("WALLS");
    setObjects({solid});
    look(1, {0, 0, 100}, 400);
    const TopoDS_Shape original = worldShape(objects().front());
    viewport->setTool(1);
    viewport->setSurfaceDrawing(true);

    const double x = 30.0;
    const double y = -std::sqrt(100.0 * 100 - x * x);
    const Vec3 corners[] = {{-x, y, 60}, {x, y, 60}, {x, y, 140}, {-x, y, 140}};
    click(screen(corners[0]));
    ASSERT_TRUE(viewport->surfaceDrawingPicked()) << lastMessage.toStdString();
    for (int i = 1; i < 3; ++i) {
        click(screen(corners[i]));
        ASSERT_EQ(document->undoIndex(), std::size_t(i)) << lastMessage.toStdString();
        EXPECT_EQ(document->steps().back().label, QStringLiteral("Draw on surface"));
    }
    int sketches = 0;
    for (const Entity& e : objects())
        if (e.name == ruvo::surfaceSketchName) {
            ++sketches;
            EXPECT_EQ(e.layer, QStringLiteral("WALLS"));
        }
    EXPECT_EQ(sketches, 2);
    const std::vector<Entity> before = objects();
    click(screen(corners[3]));
    // Near the first corner the cursor closes the outline exactly.
    hover(screen(corners[0]) + QPointF(3, -2));
    EXPECT_EQ(viewport->snapState->snapLabel, QStringLiteral("閉合輪廓 / Close outline"));
    ASSERT_TRUE(viewport->previewState->currentPoint);
    EXPECT_EQ(*viewport->previewState->currentPoint, viewport->drawState->lineChainPoints.front());
    click(screen(corners[0]));
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Split surface outline")) << lastMessage.toStdString();
    ASSERT_EQ(objects().size(), 1u) << "the sketches of the outline are gone";
    const TopoDS_Shape split = worldShape(objects().front());
    EXPECT_TRUE(ruvo::checkExactShape(split));
    EXPECT_EQ(ruvo::subShapeCount(split, TopAbs_FACE), ruvo::subShapeCount(original, TopAbs_FACE) + 1);
    EXPECT_NEAR(area(split), area(original), 1e-6 * area(original));
    EXPECT_NEAR(volume(split), volume(original), 1e-6 * volume(original));
}

// A stroke that closes an outline with earlier sketches takes them away, and
// what was measured on them now refers to the object whose face they split.
TEST_F(CurvesTest, ReferencesToTheSketchesOfAnOutlineFollowTheSplitObject)
{
    Entity solid = ruvo::makeBrepEntity(BRepPrimAPI_MakeCylinder(100, 200).Shape(), QStringLiteral("Solid"), QString(), {});
    solid.id = QStringLiteral("solid");
    setObjects({solid});
    look(1, {0, 0, 100}, 400);
    viewport->setTool(1);
    viewport->setSurfaceDrawing(true);
    const double x = 30.0;
    const double y = -std::sqrt(100.0 * 100 - x * x);
    const Vec3 corners[] = {{-x, y, 60}, {x, y, 60}, {x, y, 140}, {-x, y, 140}};
    for (const Vec3& corner : corners)
        click(screen(corner));
    key(Qt::Key_Escape);
    ASSERT_EQ(objects().size(), 4u) << lastMessage.toStdString();
    QString first;
    for (const Entity& e : objects())
        if (e.name == ruvo::surfaceSketchName && first.isEmpty())
            first = e.id;
    ruvo::ModelDimension measured;
    measured.id = QStringLiteral("dim");
    for (const Vec3& corner : {corners[0], corners[1]})
        measured.anchors.push_back(ruvo::makeDimensionAnchor(objects(), first, corner));
    measured.placement = {0, -150, 60};
    document->commit(QStringLiteral("Dimension"), [&](ruvo::ProjectData& p) { p.dimensions.push_back(measured); });
    viewport->syncDocument();

    // A new stroke from the last corner back to the first closes the outline.
    click(screen(corners[3]));
    click(screen(corners[0]));
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Split surface outline")) << lastMessage.toStdString();
    ASSERT_EQ(objects().size(), 1u);
    ASSERT_EQ(document->data().dimensions.size(), 1u);
    for (const ruvo::DimensionAnchor& anchor : document->data().dimensions.front().anchors) {
        EXPECT_EQ(anchor.objectId, QStringLiteral("solid"));
        const auto point = ruvo::resolveDimensionAnchor(objects(), anchor);
        ASSERT_TRUE(point);
        EXPECT_LT(std::min(ruvo::length(*point - corners[0]), ruvo::length(*point - corners[1])), 1e-3);
    }
}

// The three kinds of curve finish, by Enter or a double click, into valid exact curves that
// hold exactly the picked points, never the cursor.
TEST_F(CurvesTest, EachCurveKindFinishesToAValidCurveOfThePickedPoints)
{
    look(0, {200, 100, 0}, 1000);
    const std::vector<Vec3> points{{0, 0, 0}, {100, 200, 0}, {300, 100, 0}, {400, 300, 0}};
    // A typed number finishes the curve too, without the hovered point.
    enum class Finish { doubleClick, enter, typedNumber };
    for (const auto& [mode, finish] : {std::pair{0, Finish::enter}, std::pair{1, Finish::doubleClick},
                                       std::pair{2, Finish::enter}, std::pair{1, Finish::typedNumber},
                                       std::pair{2, Finish::typedNumber}}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode << ", finish " << int(finish));
        setObjects({});
        viewport->setCurveMode(mode);
        viewport->setTool(20);
        for (const Vec3& p : points)
            click(screen(p));
        hover(screen({450, 0, 0}));
        if (finish == Finish::doubleClick)
            doubleClick(screen(points.back()));
        else if (finish == Finish::enter)
            key(Qt::Key_Return);
        else
            type(QStringLiteral("5"));
        ASSERT_EQ(objects().size(), 1u) << lastMessage.toStdString();
        const Entity& curve = objects().front();
        EXPECT_EQ(curve.name, QStringLiteral("Curve"));
        EXPECT_EQ(curve.kind, ruvo::EntityKind::Brep);
        ASSERT_TRUE(curve.curve);
        EXPECT_EQ(curve.curve->mode, mode);
        ASSERT_EQ(curve.curve->points.size(), points.size());
        // Clicked points come through the view's single-precision projection.
        for (std::size_t i = 0; i < points.size(); ++i)
            EXPECT_NEAR(ruvo::length(curve.curve->points[i] - points[i]), 0.0, 1e-3) << i;
        const TopoDS_Shape shape = worldShape(curve);
        EXPECT_TRUE(ruvo::checkExactShape(shape));
        EXPECT_EQ(shape.ShapeType(), TopAbs_EDGE);
        // It ends at the last picked point, not at the cursor.
        TopoDS_Vertex first;
        TopoDS_Vertex last;
        TopExp::Vertices(TopoDS::Edge(shape), first, last);
        const gp_Pnt end = BRep_Tool::Pnt(last);
        EXPECT_NEAR(ruvo::length(Vec3{end.X(), end.Y(), end.Z()} - points.back()), 0.0, 1e-3);
        EXPECT_EQ(viewport->selectedId(), curve.id);
        expectOneUndoStep({}, 0, QStringLiteral("Curve"));
        document->reset(std::vector<Entity>{});
    }
}

// The curve lies in the plane through its first point: a first point snapped
// above the work plane carries the plane up with it, and the first point stays
// the curve's start while later points are placed.
TEST_F(CurvesTest, LaterPointsStayInThePlaneThroughTheFirstPoint)
{
    Entity raised(ruvo::EntityKind::Line);
    raised.id = QStringLiteral("raised");
    raised.position = {-300, 0, 50};
    raised.end = {200, 0, 0};
    setObjects({raised});
    look(0, {100, 100, 0}, 1000);
    viewport->setTool(20);
    const Vec3 start{-100, 0, 50}; // the raised line's end
    const std::vector<Vec3> clicked{start, {200, 120, 0}, {0, 250, 0}};
    for (const Vec3& p : clicked)
        click(screen(p));
    ASSERT_EQ(viewport->drawState->curveControlPoints.size(), 3u) << lastMessage.toStdString();
    ASSERT_TRUE(viewport->previewState->firstPoint);
    EXPECT_NEAR(ruvo::length(*viewport->previewState->firstPoint - start), 0.0, 1e-3);
    key(Qt::Key_Return);
    const Entity* curve = named(QStringLiteral("Curve"));
    ASSERT_TRUE(curve && curve->curve) << lastMessage.toStdString();
    ASSERT_EQ(curve->curve->points.size(), clicked.size());
    // Across the view within the pixel the click was rounded to, in depth exactly in the plane.
    for (std::size_t i = 0; i < clicked.size(); ++i) {
        EXPECT_NEAR(curve->curve->points[i].x, clicked[i].x, 3.0) << i;
        EXPECT_NEAR(curve->curve->points[i].y, clicked[i].y, 3.0) << i;
        EXPECT_NEAR(curve->curve->points[i].z, 50.0, 1e-6) << i;
    }
}

// A press that finds no point starts nothing, so a later curve is taken against
// the project as it is then; a press without a point still shows the curve of
// the points placed, without the last cursor point.
TEST_F(CurvesTest, PressesWithoutAPointStartNothingAndShowThePlacedPoints)
{
    viewport->snapState->snapSettings.active = false;
    look(1, {0, 0, 0}, 1000); // looking along the work plane: no point on it
    viewport->setTool(20);
    click({320, 240});
    EXPECT_FALSE(viewport->transaction.active);
    EXPECT_TRUE(viewport->drawState->curveControlPoints.empty());
    document->add(wt::box(QStringLiteral("box"), 1000, 1000, 0));
    viewport->syncDocument();

    look(0, {0, 0, 0}, 1000);
    click(screen({0, 0, 0}));
    click(screen({200, 0, 0}));
    hover(screen({200, 200, 0}));
    const auto previewPoints = [&] {
        for (const Entity& e : viewport->transaction.previewEntities)
            if (e.curve)
                return e.curve->points.size();
        return std::size_t{0};
    };
    ASSERT_EQ(previewPoints(), 3u);
    look(1, {0, 0, 0}, 1000);
    click({320, 240});
    EXPECT_EQ(previewPoints(), 2u);
    EXPECT_EQ(viewport->drawState->curveControlPoints.size(), 2u);
    key(Qt::Key_Return);
    ASSERT_TRUE(named(QStringLiteral("Curve"))) << lastMessage.toStdString();
    EXPECT_TRUE(named(QStringLiteral("box")));
}

TEST_F(CurvesTest, ClosedCurveNeedsThreePointsAndTooFewPointsAreRefused)
{
    look(0, {200, 100, 0}, 1000);
    viewport->setTool(20);
    viewport->setCurveClosed(true);
    click(screen({0, 0, 0}));
    click(screen({200, 0, 0}));
    key(Qt::Key_Return);
    EXPECT_TRUE(objects().empty());
    EXPECT_EQ(lastMessage, QStringLiteral("曲線點數不足 / Add more curve points before finishing"));
    // The picked points stay: one more makes a closed planar curve, which becomes a face.
    click(screen({100, 200, 0}));
    key(Qt::Key_Return);
    ASSERT_EQ(objects().size(), 1u) << lastMessage.toStdString();
    const TopoDS_Shape shape = worldShape(objects().front());
    EXPECT_TRUE(ruvo::checkExactShape(shape));
    EXPECT_GT(ruvo::surfaceArea(shape), 1000.0);
}

// An open curve that closes a loop of loose lines is joined with them into a face, and the
// object holding it is selected.
TEST_F(CurvesTest, CurveClosingLooseLinesFormsAFace)
{
    auto line = [](const Vec3& a, const Vec3& b) {
        return ruvo::makeBrepEntity(BRepBuilderAPI_MakeEdge(gp_Pnt(a.x, a.y, a.z), gp_Pnt(b.x, b.y, b.z)).Edge(),
                                    QStringLiteral("Line"), QString(), {});
    };
    setObjects({line({0, 0, 0}, {400, 0, 0}), line({400, 0, 0}, {400, 400, 0})});
    look(0, {200, 200, 0}, 1000);
    const std::vector<Entity> before = objects();
    viewport->setTool(20);
    click(screen({400, 400, 0}));
    click(screen({150, 300, 0}));
    click(screen({0, 0, 0}));
    key(Qt::Key_Return);
    const Entity* holder = ruvo::findEntity(objects(), viewport->selectedId());
    ASSERT_TRUE(holder) << lastMessage.toStdString();
    const TopoDS_Shape shape = worldShape(*holder);
    EXPECT_GE(ruvo::subShapeCount(shape, TopAbs_FACE), 1);
    EXPECT_TRUE(ruvo::checkExactShape(shape));
    EXPECT_GT(ruvo::surfaceArea(shape), 400.0 * 400 / 2);
    expectOneUndoStep(before, 0, QStringLiteral("Curve"));
}

// Editing the definition rebuilds the exact shape in one undo step; an invalid one is refused.
TEST_F(CurvesTest, EditedControlPointsRebuildTheCurve)
{
    look(0, {200, 100, 0}, 1000);
    viewport->setTool(20);
    for (const Vec3& p : {Vec3{0, 0, 0}, Vec3{200, 200, 0}, Vec3{400, 0, 0}})
        click(screen(p));
    key(Qt::Key_Return);
    ASSERT_EQ(objects().size(), 1u) << lastMessage.toStdString();
    viewport->setTool(0);
    viewport->selectObject(objects().front().id);
    const std::vector<Entity> before = objects();
    ruvo::CurveDefinition edited = *before.front().curve;
    edited.points[1].y = 300;
    viewport->editCurve(edited);
    ASSERT_EQ(objects().size(), 1u);
    EXPECT_EQ(*objects().front().curve, edited);
    EXPECT_NEAR(objects().front().depth, ruvo::shapeBounds(worldShape(objects().front())).max.y, 1e-3);
    EXPECT_GT(ruvo::shapeBounds(worldShape(objects().front())).max.y, 250.0);
    expectOneUndoStep(before, 1, QStringLiteral("Edit curve control points"));

    ruvo::CurveDefinition single = edited;
    single.points.resize(1);
    const std::size_t steps = document->undoIndex();
    EXPECT_FALSE(viewport->runToolStep([&] { viewport->editCurve(single); }));
    EXPECT_EQ(lastMessage, QStringLiteral("Curve requires 2–200 control points and matching weights"));
    EXPECT_EQ(document->undoIndex(), steps);
}

// Inside an edited group the curve's points and shape are stored relative to the group.
TEST_F(CurvesTest, CurveInsideAGroupIsStoredRelativeToIt)
{
    Entity group(ruvo::EntityKind::Group);
    group.id = QStringLiteral("g");
    group.name = QStringLiteral("Group");
    group.position = {1000, 0, 0};
    setObjects({group});
    viewport->enterGroup(QStringLiteral("g"));
    look(0, {1200, 100, 0}, 1000);
    viewport->setTool(20);
    const std::vector<Vec3> points{{1000, 0, 0}, {1200, 200, 0}, {1400, 0, 0}};
    for (const Vec3& p : points)
        click(screen(p));
    key(Qt::Key_Return);
    const Entity* curve = named(QStringLiteral("Curve"));
    ASSERT_TRUE(curve) << lastMessage.toStdString();
    EXPECT_EQ(curve->parentId, QStringLiteral("g"));
    ASSERT_TRUE(curve->curve);
    for (std::size_t i = 0; i < points.size(); ++i)
        EXPECT_NEAR(ruvo::length(curve->curve->points[i] - (points[i] - Vec3{1000, 0, 0})), 0.0, 1e-3) << i;
    const ruvo::Bounds world = ruvo::shapeBounds(worldShape(*curve));
    EXPECT_NEAR(world.min.x, 1000, 1e-3);
    EXPECT_NEAR(world.max.x, 1400, 1e-3);
}

TEST_F(CurvesTest, SurfaceDrawingAppliesToTheTwoDimensionalToolsOnly)
{
    viewport->setSurfaceDrawing(true);
    for (int tool = 0; tool <= 35; ++tool) {
        viewport->toolState->tool = tool;
        const bool drawing = tool == 1 || tool == 2 || tool == 3 || tool == 4 || tool == 5 || tool == 20 || tool == 31;
        EXPECT_EQ(viewport->surfaceDrawingActive(), drawing) << tool;
    }
    viewport->toolState->tool = 3;
    viewport->setSurfaceDrawing(false);
    EXPECT_FALSE(viewport->surfaceDrawingActive());
}

// An edit that lands while the exact stroke is computed on the CAD worker makes the commit refuse.
TEST_F(CurvesTest, DocumentEditDuringTheExactStrokeRefusesTheCommit)
{
    setObjects({ruvo::makeBrepEntity(BRepPrimAPI_MakeCylinder(100, 200).Shape(), QStringLiteral("Solid"), QString(), {})});
    look(1, {0, 0, 100}, 400);
    const Entity cylinder = objects().front();
    viewport->setTool(3);
    viewport->setSurfaceDrawing(true);
    click(screen({0, -100, 100}));
    ASSERT_TRUE(viewport->surfaceDrawingPicked()) << lastMessage.toStdString();
    hover(screen({40, -100, 100}));
    // Served by the event loop that waits for the worker, as an agent's request would be.
    QTimer::singleShot(0, [this] { document->add(wt::box(QStringLiteral("elsewhere"), 500, 0, 0)); });
    EXPECT_FALSE(viewport->runToolStep([&] { viewport->applyNumbers(QStringLiteral("30")); }));
    EXPECT_EQ(lastMessage, QStringLiteral("曲面已改動 / The surface changed"));
    ASSERT_EQ(objects().size(), 2u);
    EXPECT_TRUE(objects().front() == cylinder);
    EXPECT_EQ(document->undoIndex(), 1u);
}

// Beside a heavy object the join runs on the CAD worker; an edit landing meanwhile refuses the finish.
TEST_F(CurvesTest, EditDuringAHeavyCurveJoinRefusesTheFinish)
{
    TopoDS_Compound many;
    BRep_Builder builder;
    builder.MakeCompound(many);
    for (int i = 0; i < 200; ++i)
        builder.Add(many, BRepPrimAPI_MakeBox(gp_Pnt(2000 + 30 * (i % 20), 30 * (i / 20), 0), 20, 20, 20).Shape());
    const Entity heavy = ruvo::makeBrepEntity(many, QStringLiteral("Heavy"), QString(), {});
    ASSERT_GT(heavy.geometryData.size(), 131072);
    setObjects({heavy});
    look(0, {200, 100, 0}, 1000);
    viewport->setTool(20);
    for (const Vec3& p : {Vec3{0, 0, 0}, Vec3{200, 200, 0}, Vec3{400, 0, 0}})
        click(screen(p));
    QTimer::singleShot(0, [this] { document->add(wt::box(QStringLiteral("elsewhere"), -500, 0, 0)); });
    key(Qt::Key_Return);
    EXPECT_EQ(lastMessage, QStringLiteral("Document changed during curve drawing"));
    EXPECT_EQ(objects().size(), 2u);
    EXPECT_FALSE(named(QStringLiteral("Curve")));
    EXPECT_EQ(document->undoIndex(), 1u);
}

// While drawing on a surface the Curve tool's points become a stroke on the face: an open curve a
// surface sketch, a closed one a new face.
TEST_F(CurvesTest, CurveOnAPickedSurfaceBecomesASurfaceStroke)
{
    Entity solid = ruvo::makeBrepEntity(BRepPrimAPI_MakeCylinder(100, 200).Shape(), QStringLiteral("Solid"), QString(), {});
    solid.layer = QStringLiteral("WALLS");
    setObjects({solid});
    look(1, {0, 0, 100}, 400);
    const TopoDS_Shape original = worldShape(objects().front());
    viewport->setTool(20);
    viewport->setSurfaceDrawing(true);
    auto at = [](double x, double z) { return Vec3{x, -std::sqrt(100.0 * 100 - x * x), z}; };

    for (const Vec3& p : {at(-40, 80), at(0, 120), at(40, 90)})
        click(screen(p));
    ASSERT_TRUE(viewport->surfaceDrawingPicked()) << lastMessage.toStdString();
    key(Qt::Key_Return);
    ASSERT_EQ(document->undoIndex(), 1u) << lastMessage.toStdString();
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Draw on surface"));
    const Entity* sketch = named(ruvo::surfaceSketchName);
    ASSERT_TRUE(sketch);
    EXPECT_EQ(sketch->layer, QStringLiteral("WALLS"));
    EXPECT_FALSE(named(QStringLiteral("Curve")));

    viewport->setCurveClosed(true);
    for (const Vec3& p : {at(-30, 40), at(30, 40), at(30, 70), at(-30, 70)})
        click(screen(p));
    key(Qt::Key_Return);
    ASSERT_EQ(document->undoIndex(), 2u) << lastMessage.toStdString();
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Split surface outline"));
    const TopoDS_Shape split = worldShape(*named(QStringLiteral("Solid")));
    EXPECT_TRUE(ruvo::checkExactShape(split));
    EXPECT_EQ(ruvo::subShapeCount(split, TopAbs_FACE), ruvo::subShapeCount(original, TopAbs_FACE) + 1);
    EXPECT_NEAR(area(split), area(original), 1e-6 * area(original));
    EXPECT_NEAR(volume(split), volume(original), 1e-6 * volume(original));
}
