// Arc and Ellipse, drawing onto a face, the sketch join and background
// drawing jobs through the real widget, checked on the document.
#include "tests/viewport/widget_tools/tool_input_support.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_snap_state.h"
#include "viewport/widget/viewport_tool_state.h"
#include "viewport/widget/viewport_draw_state.h"
#include "viewport/widget/viewport_drawing_job_state.h"

#include "geometry/exact/brep_payload.h"
#include "geometry/exact/subshape_lookup.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Elips.hxx>

#include <cmath>
#include <numbers>

namespace {

using ruvo::Vec3;

int faceCount(const TopoDS_Shape& shape)
{
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    return faces.Extent();
}

double area(const TopoDS_Shape& shape)
{
    GProp_GProps props;
    BRepGProp::SurfaceProperties(shape, props);
    return props.Mass();
}

// The first edge of the shape as a curve.
BRepAdaptor_Curve firstEdge(const TopoDS_Shape& shape)
{
    TopExp_Explorer edges(shape, TopAbs_EDGE);
    return BRepAdaptor_Curve(TopoDS::Edge(edges.Current()));
}

class DrawingToolsTest : public wt::ToolInputTest {};

// A first click dragged 7 pixels or more (across plus down) finishes a
// rectangle, circle, polygon or board where it is let go; a shorter drag, a
// Line, a push and a move keep following the cursor for a second click.
TEST_F(DrawingToolsTest, ADraggedFirstClickFinishesTheClosedShapesOnly)
{
    lookTop({0, 0, 0}, 480);
    viewport->snapState->snapSettings.active = false; // the release point is where the cursor is
    const ruvo::Entity box = wt::box(QStringLiteral("box"), 100, -50, 0, 100, 100, 100);
    const QPointF empty = screen({-100, 0, 0});
    const QPointF onBox = screen({150, 0, 100});
    const struct {
        int tool;
        QPointF from;
        QPoint by;
        bool finished;
    } cases[] = {{2, empty, {3, 3}, false}, {2, empty, {4, 3}, true},  {3, empty, {4, 4}, true},
                 {5, empty, {4, 4}, true},  {28, empty, {4, 4}, true}, {1, empty, {30, 20}, false},
                 {6, onBox, {0, -30}, false}, {9, onBox, {30, 0}, false}};
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.tool) + " dragged " + std::to_string(c.by.manhattanLength());
        setObjects({box});
        viewport->setTool(c.tool);
        const std::size_t steps = document->undoIndex();
        drag(c.from, c.from + QPointF(c.by));
        EXPECT_EQ(document->undoIndex(), steps + (c.finished ? 1 : 0)) << what << ": " << lastMessage.toStdString();
        EXPECT_EQ(objects().size(), c.finished ? 2u : 1u) << what;
        EXPECT_EQ(viewport->transaction.active, !c.finished) << what;
        key(Qt::Key_Escape);
        key(Qt::Key_Escape);
    }
}

// With the snapping a fresh install has, a short stroke from open space snaps
// onto the axis lines through its own first point, and one from a line's end
// holds on to that end: either would leave no shape. The stroke is finished
// where it is let go on the drawing plane instead, measured on the result.
TEST_F(DrawingToolsTest, WithDefaultSnappingADraggedFirstClickEndsWhereItIsLetGo)
{
    ASSERT_TRUE(viewport->snapState->snapSettings.enabled(QStringLiteral("Axis Inference")));
    ASSERT_TRUE(viewport->snapState->snapSettings.enabled(QStringLiteral("Endpoint")));
    lookTop({0, 0, 0}, 480);
    const Vec3 start{-100, 0, 0};
    const double mmPerPixel = 1.0 / (screen({1, 0, 0}).x() - screen({0, 0, 0}).x());
    const ruvo::Entity line = wt::looseLine(QStringLiteral("line"), start, {-100, 200, 0});
    const struct {
        int tool;
        bool fromLineEnd;
        QPoint by;
        bool finished;
    } cases[] = {{2, false, {4, 3}, true},  {2, false, {12, 2}, true}, {2, false, {3, 3}, false},
                 {2, false, {20, 0}, false}, {28, false, {4, 3}, true}, {2, true, {8, 6}, true},
                 {3, true, {8, 6}, true},   {5, true, {8, 6}, true},   {28, true, {8, 6}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.tool) + (c.fromLineEnd ? " from the line's end" : " from open space") + " by "
                     + std::to_string(c.by.x()) + "," + std::to_string(c.by.y()));
        setObjects(c.fromLineEnd ? std::vector<ruvo::Entity>{line} : std::vector<ruvo::Entity>{});
        const std::size_t steps = document->undoIndex();
        viewport->setTool(c.tool);
        const QPointF from = screen(start);
        drag(from, from + QPointF(c.by));
        ASSERT_EQ(document->undoIndex(), steps + (c.finished ? 1 : 0)) << lastMessage.toStdString();
        if (!c.finished) {
            EXPECT_EQ(lastMessage, QStringLiteral("Rectangle has zero area"));
            EXPECT_TRUE(viewport->transaction.active);
            key(Qt::Key_Escape);
            continue;
        }
        key(Qt::Key_Escape); // the drawn shape is selected
        // The drawn faces, whether or not the stroke joined the line it touches.
        TopoDS_Compound shape;
        BRep_Builder builder;
        builder.MakeCompound(shape);
        for (const ruvo::Entity& object : objects())
            for (TopExp_Explorer it(worldShape(object), TopAbs_FACE); it.More(); it.Next())
                builder.Add(shape, it.Current());
        const double across = c.by.x() * mmPerPixel;
        const double down = c.by.y() * mmPerPixel;
        if (c.tool == 2 || c.tool == 28) {
            const ruvo::Bounds b = ruvo::shapeBounds(shape);
            EXPECT_NEAR(b.min.x, start.x, 0.01);
            EXPECT_NEAR(b.max.x, start.x + across, 0.01);
            EXPECT_NEAR(b.max.y, start.y, 0.01);
            EXPECT_NEAR(b.min.y, start.y - down, 0.01);
        } else {
            // Circle and polygon reach the release point; the line through the
            // centre may split the disc, so the faces are measured together.
            const double r = std::hypot(across, down);
            const int n = viewport->drawState->polygonSideCount;
            const double expected = c.tool == 3 ? std::numbers::pi * r * r : 0.5 * n * r * r * std::sin(2 * std::numbers::pi / n);
            EXPECT_NEAR(area(shape), expected, 0.01 * expected);
        }
        EXPECT_FALSE(viewport->transaction.active);
    }
}

// A first click that finds no point starts nothing. Looking level along the
// work plane with snapping off, the eye-high row has no work-plane point:
// neither a press on a wall facing the view nor one beside it begins the
// shape, takes the operands or picks a drawing plane. With face snapping on,
// the same press on the wall starts the shape in the wall's plane.
TEST_F(DrawingToolsTest, AFirstClickWithoutAPointStartsNothingAndKeepsThePlane)
{
    setObjects({wt::box(QStringLiteral("wall"), -500, 0, 0, 1000, 100, 1000)});
    look(1, {0, 0, 500}, 3000);
    const QPointF onWall(screen({0, 0, 500}).x(), 240);
    const QPointF beside(screen({1200, 0, 500}).x(), 240);
    for (const int tool : {1, 2, 3, 4, 5, 28, 31}) {
        for (const QPointF& at : {onWall, beside}) {
            SCOPED_TRACE(std::to_string(tool) + (at == onWall ? " on the wall" : " beside it"));
            viewport->snapState->snapSettings.active = false;
            viewport->setTool(tool);
            const std::size_t steps = document->undoIndex();
            click(at);
            EXPECT_FALSE(viewport->previewState->firstPoint);
            EXPECT_FALSE(viewport->transaction.active);
            EXPECT_FALSE(viewport->inputState->dragToDrawArmed);
            EXPECT_FALSE(viewport->snapState->drawingFaceFrame);
            EXPECT_EQ(document->undoIndex(), steps);
        }
        viewport->snapState->snapSettings.active = true;
        click(onWall);
        ASSERT_TRUE(viewport->previewState->firstPoint) << tool << ": " << lastMessage.toStdString();
        EXPECT_NEAR(viewport->previewState->firstPoint->y, 0.0, 1e-6) << tool;
        EXPECT_TRUE(viewport->transaction.active) << tool;
        ASSERT_TRUE(viewport->snapState->drawingFaceFrame) << tool;
        EXPECT_NEAR(std::abs(viewport->snapState->drawingFaceFrame->normal.y), 1.0, 1e-9) << tool;
        key(Qt::Key_Escape);
    }
}

// Seen level along the work plane with free-3D drawing off, open space gives
// the cursor no point. A shape started and shown in the plan, then finished
// by typed values after turning to the front, is drawn neither as the plan's
// cursor showed it nor by the values while the cursor finds no point; over the
// snapped end of a line the same values draw it.
TEST_F(DrawingToolsTest, TypedValuesWithoutAPointUnderTheCursorDrawNothing)
{
    const ruvo::Entity mark = wt::looseLine(QStringLiteral("mark"), {900, 0, 300}, {900, 0, 600});
    enum class Measure { length, area, footprint };
    const struct {
        int tool;
        std::optional<Vec3> second; // clicked after the start
        const char* typed;
        Measure measure;
        double expected;
    } cases[] = {
        {1, std::nullopt, "500", Measure::length, 500},
        {2, std::nullopt, "300,200", Measure::area, 300 * 200},
        {3, std::nullopt, "250", Measure::area, std::numbers::pi * 250 * 250},
        {5, std::nullopt, "250", Measure::area, 3 * 250 * 250 * std::sin(std::numbers::pi / 3)},
        {28, std::nullopt, "300,200", Measure::footprint, 300 * 200},
        {4, Vec3{400, 0, 0}, "500", Measure::length, 2 * 500 * std::asin(200.0 / 500.0)},
        {31, Vec3{300, 0, 0}, "200", Measure::area, std::numbers::pi * 300 * 200},
    };
    viewport->setFree3dDrawing(false);
    for (const auto& c : cases) {
        for (const bool overPoint : {false, true}) {
            SCOPED_TRACE(std::to_string(c.tool) + (overPoint ? " over the line's end" : " in open space"));
            setObjects({mark});
            const std::vector<ruvo::Entity> before = objects();
            lookTop({0, 0, 0}, 2000);
            viewport->setTool(c.tool);
            click(screen({0, 0, 0}));
            if (c.second)
                click(screen(*c.second));
            hover(screen({200, 150, 0}));
            ASSERT_TRUE(viewport->transaction.previewValid) << lastMessage.toStdString();
            look(1, {300, 0, 200}, 1500);
            hover(screen(overPoint ? Vec3{900, 0, 600} : Vec3{300, 0, 500}));
            type(QString::fromLatin1(c.typed));
            if (!overPoint) {
                expectNothingCommitted(before, 0);
                key(Qt::Key_Escape);
                continue;
            }
            ASSERT_EQ(document->undoIndex(), 1u) << lastMessage.toStdString();
            ASSERT_EQ(objects().size(), 2u);
            const TopoDS_Shape drawn = worldShape(objects().back());
            double got = 0;
            if (c.measure == Measure::length) {
                for (TopExp_Explorer it(drawn, TopAbs_EDGE); it.More(); it.Next()) {
                    GProp_GProps props;
                    BRepGProp::LinearProperties(it.Current(), props);
                    got += props.Mass();
                }
            } else if (c.measure == Measure::area) {
                got = area(drawn);
            } else {
                const ruvo::Bounds b = ruvo::shapeBounds(drawn);
                got = (b.max.x - b.min.x) * (b.max.y - b.min.y);
            }
            EXPECT_NEAR(got, c.expected, 1e-6 * c.expected);
            key(Qt::Key_Escape);
            key(Qt::Key_Escape);
        }
    }
}

TEST_F(DrawingToolsTest, ArcsFinishWithTheTypedRadiusOrAngle)
{
    lookTop({0, 0, 0}, 3000);
    // Two points and bulge: start, end, then a typed radius bulging toward N × chord.
    viewport->setTool(4);
    click(screen({-400, 0, 0}));
    click(screen({400, 0, 0}));
    hover(screen({0, 150, 0}));
    type(QStringLiteral("500"));
    ASSERT_EQ(objects().size(), 1u) << lastMessage.toStdString();
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Arc"));
    EXPECT_EQ(objects().front().name, QStringLiteral("Arc"));
    {
        const BRepAdaptor_Curve arc = firstEdge(worldShape(objects().front()));
        ASSERT_EQ(arc.GetType(), GeomAbs_Circle);
        EXPECT_NEAR(arc.Circle().Radius(), 500.0, 1e-6);
        const gp_Pnt middle = arc.Value(0.5 * (arc.FirstParameter() + arc.LastParameter()));
        EXPECT_NEAR(middle.Y(), 500.0 - 300.0, 1e-2); // the sagitta of the clicked 800 mm chord
    }

    // Centre mode: the typed angle turns from the start point about the normal.
    viewport->drawState->arcMode = 2;
    const struct {
        double angle;
        double turns;
        double x; // apart, so that the arcs do not touch and join
    } cases[] = {{90, 0.25, -600}, {-90, 0.75, 400}};
    for (const auto& c : cases) {
        const std::size_t before = objects().size();
        viewport->setTool(4);
        click(screen({c.x, -600, 0}));
        click(screen({c.x + 300, -600, 0}));
        hover(screen({c.x + 200, -300, 0}));
        type(QString::number(c.angle));
        ASSERT_EQ(objects().size(), before + 1) << lastMessage.toStdString();
        const BRepAdaptor_Curve arc = firstEdge(worldShape(objects().back()));
        EXPECT_NEAR(arc.Circle().Radius(), 300.0, 1e-3) << c.angle; // from the clicked points
        EXPECT_NEAR(arc.LastParameter() - arc.FirstParameter(), c.turns * 2 * std::numbers::pi, 1e-6) << c.angle;
    }

    // A radius below half the chord is refused.
    viewport->drawState->arcMode = 1;
    viewport->setTool(4);
    click(screen({-400, 600, 0}));
    click(screen({400, 600, 0}));
    EXPECT_FALSE(viewport->runToolStep([&] { viewport->applyNumbers(QStringLiteral("300")); }));
    EXPECT_EQ(lastMessage, QStringLiteral("Arc radius must be at least half the chord"));
}

TEST_F(DrawingToolsTest, EllipseTakesItsSemiAxesFromClicksAndTypedValues)
{
    lookTop({0, 0, 0}, 3000);
    viewport->setTool(31);
    click(screen({0, 0, 0}));
    EXPECT_FALSE(viewport->runToolStep([&] { viewport->applyNumbers(QStringLiteral("200")); }));
    EXPECT_EQ(lastMessage, QStringLiteral("輸入兩個半軸，或先點第一個半軸 / Enter two semi-axes or click the first axis"));

    viewport->setTool(31);
    click(screen({0, 0, 0}));
    click(screen({300, 0, 0}));
    hover(screen({100, 120, 0}));
    type(QStringLiteral("200"));
    ASSERT_EQ(objects().size(), 1u) << lastMessage.toStdString();
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Ellipse"));
    const TopoDS_Shape ellipse = worldShape(objects().front());
    EXPECT_NEAR(area(ellipse), std::numbers::pi * 300 * 200, 1e-2);
    const BRepAdaptor_Curve edge = firstEdge(ellipse);
    ASSERT_EQ(edge.GetType(), GeomAbs_Ellipse);
    EXPECT_NEAR(edge.Ellipse().MajorRadius(), 300, 1e-6);
    EXPECT_NEAR(edge.Ellipse().MinorRadius(), 200, 1e-6);
    EXPECT_NEAR(std::abs(edge.Ellipse().XAxis().Direction().X()), 1.0, 1e-9);

    // Both semi-axes typed after the centre alone.
    viewport->setTool(31);
    click(screen({0, -700, 0}));
    type(QStringLiteral("150,400"));
    ASSERT_EQ(objects().size(), 2u) << lastMessage.toStdString();
    EXPECT_NEAR(area(worldShape(objects().back())), std::numbers::pi * 150 * 400, 1e-2);
}

TEST_F(DrawingToolsTest, RectangleOnASlantedFaceIsImprintedInThatPlane)
{
    // Top face falls from z 500 at x 0 to z 200 at x 600.
    const TopoDS_Shape wedge =
        wt::prism({{0, 0, 0}, {600, 0, 0}, {600, 0, 200}, {0, 0, 500}}, gp_Vec(0, 400, 0));
    setObjects({ruvo::makeBrepEntity(wedge, QStringLiteral("wedge"), {}, {})});
    const std::vector<ruvo::Entity> before = objects();
    const double volume = ruvo::solidVolume(worldShape(objects().front()));
    lookTop({300, 200, 300}, 1500);

    viewport->setTool(2);
    click(screen({200, 150, 400}));
    ASSERT_EQ(viewport->previewState->pickedElement.id, objects().front().id) << lastMessage.toStdString();
    type(QStringLiteral("200,100"));
    ASSERT_EQ(objects().size(), 1u) << lastMessage.toStdString();
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Draw on face"));
    const TopoDS_Shape drawn = worldShape(objects().front());
    EXPECT_EQ(faceCount(drawn), faceCount(wedge) + 1);
    EXPECT_NEAR(ruvo::solidVolume(drawn), volume, 1e-3);

    // The new face: 200 × 100 mm, every corner on the slanted plane z = 500 − x / 2.
    bool found = false;
    for (TopExp_Explorer it(drawn, TopAbs_FACE); it.More(); it.Next()) {
        if (std::abs(area(it.Current()) - 20000.0) > 1e-3)
            continue;
        found = true;
        for (TopExp_Explorer v(it.Current(), TopAbs_VERTEX); v.More(); v.Next()) {
            const gp_Pnt p = BRep_Tool::Pnt(TopoDS::Vertex(v.Current()));
            EXPECT_NEAR(p.Z(), 500.0 - p.X() / 2.0, 1e-6);
        }
    }
    EXPECT_TRUE(found);
    expectOneUndoStep(before, 0, "draw on face");
}

TEST_F(DrawingToolsTest, ClosingLineJoinsTheLooseLinesIntoARegion)
{
    lookTop({200, 150, 0}, 1500);
    viewport->setTool(1);
    const Vec3 corners[] = {{0, 0, 0}, {400, 0, 0}, {400, 300, 0}};
    for (const Vec3& corner : corners)
        click(screen(corner));
    const std::size_t steps = document->undoIndex();
    const std::vector<ruvo::Entity> open = objects();
    click(screen(corners[0]));
    ASSERT_EQ(document->undoIndex(), steps + 1) << lastMessage.toStdString();
    // The closing line merged with the others: one object holding the triangle's face.
    ASSERT_EQ(objects().size(), 1u);
    const TopoDS_Shape region = worldShape(objects().front());
    EXPECT_EQ(faceCount(region), 1);
    EXPECT_NEAR(area(region), 400.0 * 300.0 / 2.0, 1e-3);
    // The closing line's edge is selected on the object that now holds it.
    ASSERT_FALSE(viewport->selection.items.empty());
    EXPECT_EQ(viewport->selection.items.front().objectId, objects().front().id);
    EXPECT_EQ(viewport->selection.items.front().kind, 2);
    expectOneUndoStep(open, steps, "closing line");
}

TEST_F(DrawingToolsTest, BoardInAnOpenGroupKeepsItsIdAndTheGroupFrame)
{
    ruvo::Entity group(ruvo::EntityKind::Group);
    group.id = QStringLiteral("g");
    group.position = {1000, 0, 0};
    setObjects({group, wt::box("member", 1000, 600, 0)});
    document->edit(QStringLiteral("member"), [](ruvo::Entity& e) { e.parentId = QStringLiteral("g"); e.position = {0, 600, 0}; },
                   QStringLiteral("Move"));
    viewport->syncDocument();
    viewport->enterGroup(QStringLiteral("g"));
    lookTop({1300, 300, 0}, 2000);
    const std::size_t steps = document->undoIndex();

    viewport->setTool(28);
    click(screen({1100, 100, 0}));
    hover(screen({1300, 200, 0}));
    const QList<QString> first = viewport->previewState->previewResultIds;
    ASSERT_EQ(first.size(), 1);
    hover(screen({1400, 300, 0}));
    EXPECT_EQ(viewport->previewState->previewResultIds, first); // one board from preview to preview
    type(QStringLiteral("600,400,25"));
    ASSERT_EQ(document->undoIndex(), steps + 1) << lastMessage.toStdString();
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Draw board"));
    const ruvo::Entity* board = document->find(first.front());
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->parentId, QStringLiteral("g"));
    EXPECT_EQ(board->name, QStringLiteral("木板"));
    EXPECT_EQ(board->layer, QStringLiteral("FURNITURE_PANEL"));
    ASSERT_TRUE(board->panel.has_value());
    EXPECT_EQ(board->panel->role, QStringLiteral("Board"));
    // Placed in the group's frame: in the world it starts where it was clicked.
    const ruvo::Bounds b = ruvo::shapeBounds(worldShape(*board));
    EXPECT_NEAR(b.min.x, 1100, 2.0);
    EXPECT_NEAR(b.min.y, 100, 2.0);
    EXPECT_NEAR(b.max.x - b.min.x, 600, 1e-6);
    EXPECT_NEAR(b.max.y - b.min.y, 400, 1e-6);
    EXPECT_NEAR(b.max.z - b.min.z, 25, 1e-6);
    // The next board is a new one.
    viewport->setTool(28);
    click(screen({1100, 700, 0}));
    hover(screen({1300, 800, 0}));
    ASSERT_EQ(viewport->previewState->previewResultIds.size(), 1);
    EXPECT_NE(viewport->previewState->previewResultIds.front(), first.front());
}

TEST_F(DrawingToolsTest, SurfaceResultsReplaceTheirSourcesInThePreview)
{
    setObjects({wt::box("a", 0, 0, 0), wt::box("b", 300, 0, 0)});
    ruvo::Entity piece = wt::box("piece", 0, 0, 200);
    piece.faceColors[1] = QColor(Qt::red);
    piece.renderMaterial = QStringLiteral("oak");
    viewport->previewSurfaceResults(std::span(&piece, 1), {QStringLiteral("a"), QStringLiteral("missing")});
    ASSERT_TRUE(viewport->transaction.active);
    {
        const std::vector<ruvo::Entity>& shown = viewport->sceneObjects();
        ASSERT_EQ(shown.size(), 3u);
        EXPECT_FALSE(ruvo::findEntity(shown, "a")->visible);
        EXPECT_TRUE(ruvo::findEntity(shown, "b")->visible);
        const ruvo::Entity* result = ruvo::findEntity(shown, "piece");
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->color, QColor(QStringLiteral("#32B5F1")));
        EXPECT_TRUE(result->faceColors.isEmpty());
        EXPECT_TRUE(result->renderMaterial.isEmpty());
    }
    // Again from the same base: the earlier result and hiding are replaced.
    viewport->previewSurfaceResults({}, {QStringLiteral("b")});
    const std::vector<ruvo::Entity>& shown = viewport->sceneObjects();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(ruvo::findEntity(shown, "a")->visible);
    EXPECT_FALSE(ruvo::findEntity(shown, "b")->visible);
    EXPECT_EQ(document->undoIndex(), 0u);
    EXPECT_TRUE(document->find("a")->visible);
}

class DrawingJobsTest : public wt::ToolInputTest {
protected:
    void SetUp() override
    {
        wt::ToolInputTest::SetUp();
        const ruvo::Entity solid = wt::heavyDrum();
        ASSERT_GT(solid.geometryData.size(), 131072);
        setObjects({solid});
        lookTop({0, 0, 300}, 2000);
        viewport->toolPromptChanged = [this](const QString& text) { prompts.append(text); };
    }
    void rectangleOnTop(const Vec3& corner, const QString& size)
    {
        if (viewport->toolState->tool != 2)
            viewport->setTool(2); // a tool change would wait for the queue
        click(screen(corner));
        ASSERT_EQ(viewport->previewState->pickedElement.id, objects().front().id) << lastMessage.toStdString();
        type(size);
    }
    int drumFaces() { return faceCount(worldShape(objects().front())); }

    QStringList prompts;
};

TEST_F(DrawingJobsTest, StrokesOnAHeavySolidCommitInOrderOnceEach)
{
    const int faces = drumFaces();
    rectangleOnTop({-200, -100, 300}, QStringLiteral("150,80"));
    // Queued: the document waits, the view shows the pending stroke over the drum.
    ASSERT_EQ(viewport->drawingJobState->drawingJobs.size(), 1u) << lastMessage.toStdString();
    EXPECT_EQ(document->undoIndex(), 0u);
    const auto& shown = viewport->sceneObjects();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown.back().name, QStringLiteral("待完成線／面"));
    EXPECT_EQ(viewport->sceneRenderer.visibilityAliases.value(shown.back().id), objects().front().id);

    rectangleOnTop({100, 50, 300}, QStringLiteral("120,90"));
    EXPECT_EQ(prompts.back(), QStringLiteral("完成精確線／面中：2 · 可以繼續畫線及移動畫面"));

    viewport->waitForDrawingJobs();
    EXPECT_TRUE(viewport->drawingJobState->drawingJobs.empty());
    ASSERT_EQ(document->undoIndex(), 2u);
    EXPECT_EQ(document->steps()[0].label, QStringLiteral("Draw on face"));
    EXPECT_EQ(drumFaces(), faces + 2);
    EXPECT_EQ(prompts.back(), QStringLiteral("線／面已完成 · 可繼續繪圖"));
    // The last stroke's four edges are selected on the drum.
    ASSERT_EQ(viewport->selection.items.size(), 4u);
    for (const ruvo::SelectionItem& item : viewport->selection.items)
        EXPECT_EQ(item.kind, 2);
    // Nothing is committed twice.
    viewport->pollDrawingJob();
    EXPECT_EQ(document->undoIndex(), 2u);
    document->undo();
    EXPECT_EQ(drumFaces(), faces + 1);
}

TEST_F(DrawingJobsTest, AJobIsRefusedAfterTheDocumentMovedOn)
{
    const ruvo::Entity drum = objects().front();
    rectangleOnTop({-200, -100, 300}, QStringLiteral("150,80"));
    ASSERT_EQ(viewport->drawingJobState->drawingJobs.size(), 1u) << lastMessage.toStdString();
    // A change that reaches the document without waiting for the queue.
    document->setListener(viewport.get(), [] {});
    document->add(wt::box(QStringLiteral("other"), 900, 0, 0));
    const QString refusal = QStringLiteral("Document changed; pending drawing was not applied to a different revision");
    try {
        viewport->waitForDrawingJobs();
        ADD_FAILURE() << "the job was applied to another revision";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(QString::fromUtf8(error.what()), refusal);
    }
    EXPECT_TRUE(viewport->drawingJobState->drawingJobs.empty());
    ASSERT_FALSE(prompts.isEmpty());
    EXPECT_EQ(prompts.back(), QStringLiteral("未完成的線／面已取消；之前完成的步驟仍保留：") + refusal);
    EXPECT_EQ(document->undoIndex(), 1u); // only the outside change
    EXPECT_TRUE(*document->find(drum.id) == drum);
    // The failure is raised once; the next wait goes through.
    EXPECT_NO_THROW(viewport->waitForDrawingJobs());
}

} // namespace

