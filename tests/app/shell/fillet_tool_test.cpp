// The Fillet tool chosen from the window: edges and faces picked with real
// clicks, the radius typed into the measurements box, and the rounded
// geometry measured on the committed document.
#include "tests/app/shell/shown_window_support.h"
#include "tests/viewport/widget/widget_test_support.h"

#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_preview_state.h"

#include "geometry/exact/entity_shape.h"
#include "model/records/scene_hierarchy.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepGProp.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>

#include <QStatusBar>

#include <cmath>
#include <numbers>

namespace {

using ruvo::Vec3;
using wt::line;

constexpr double pi = std::numbers::pi;

// What the edges of a shape measure: their summed length and the radii of the circular ones.
struct EdgeMeasure {
    double length = 0.0;
    std::vector<double> radii;
};

EdgeMeasure measureEdges(const TopoDS_Shape& shape)
{
    EdgeMeasure measure;
    TopTools_IndexedMapOfShape edges; // each edge once, however many faces share it
    TopExp::MapShapes(shape, TopAbs_EDGE, edges);
    for (int i = 1; i <= edges.Extent(); ++i) {
        const BRepAdaptor_Curve curve(TopoDS::Edge(edges(i)));
        measure.length += GCPnts_AbscissaPoint::Length(curve);
        if (curve.GetType() == GeomAbs_Circle)
            measure.radii.push_back(curve.Circle().Radius());
    }
    return measure;
}

class FilletToolTest : public shell_test::ShownWindowTest {
protected:
    ruvo::MainWindow& start(std::vector<ruvo::Entity> objects, const Vec3& target, double size)
    {
        ruvo::MainWindow& main = shown(std::move(objects));
        QApplication::setActiveWindow(&main);
        look(*main.viewport, 0, target, size);
        main.viewport->setFocus(Qt::OtherFocusReason);
        return main;
    }
    static void shiftClick(ruvo::Viewport& view, QPointF at)
    {
        for (const auto& [type, button, buttons] :
             {std::tuple{QEvent::MouseMove, Qt::NoButton, Qt::MouseButtons(Qt::NoButton)},
              std::tuple{QEvent::MouseButtonPress, Qt::LeftButton, Qt::MouseButtons(Qt::LeftButton)},
              std::tuple{QEvent::MouseButtonRelease, Qt::LeftButton, Qt::MouseButtons(Qt::NoButton)}}) {
            QMouseEvent event(type, at, view.mapToGlobal(at), button, buttons, Qt::ShiftModifier);
            QApplication::sendEvent(&view, &event);
        }
    }
    static void hover(ruvo::Viewport& view, QPointF at)
    {
        mouse(view, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    }
    static QPointF at(ruvo::Viewport& view, const Vec3& point) { return view.projectToScreen(point); }
    static TopoDS_Shape placedShape(const ruvo::MainWindow& main, const ruvo::Entity& e)
    {
        return ruvo::entityWorldShape(ruvo::worldPlacedEntity(main.document.data().objects, e));
    }
};

// Separate lines picked one by one become one path kept by the first line,
// rounded at each corner; the lines merged into it are results of the preview.
TEST_F(FilletToolTest, SeparateLinesBecomeOnePathRoundedAtItsCorners)
{
    const struct Case {
        const char* name;
        Vec3 points[4];
        int corners;
    } cases[] = {{"U", {{0, 200, 0}, {0, 0, 0}, {300, 0, 0}, {300, 200, 0}}, 2},
                 {"L", {{0, 200, 0}, {0, 0, 0}, {150, 0, 0}, {300, 0, 0}}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList ids{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        std::vector<ruvo::Entity> lines;
        double drawn = 0.0;
        for (int i = 0; i < 3; ++i) {
            lines.push_back(line(ids[i], c.points[i], c.points[i + 1]));
            drawn += length(c.points[i + 1] - c.points[i]);
        }
        ruvo::MainWindow& main = start(lines, {150, 100, 0}, 800);
        ruvo::Viewport& view = *main.viewport;
        const std::vector<ruvo::Entity> before = main.document.data().objects;
        const std::size_t steps = main.document.undoIndex();
        command(main, "tool_8");
        const auto middle = [&](int i) { return at(view, (c.points[i] + c.points[i + 1]) * 0.5); };
        for (int i = 0; i < 3; ++i)
            shiftClick(view, middle(i));
        ASSERT_EQ(view.selection.items.size(), 3u) << main.statusBar()->currentMessage().toStdString();
        click(view, middle(2)); // a click on a chosen line starts the fillet of all three
        ASSERT_TRUE(view.previewState->firstPoint) << main.statusBar()->currentMessage().toStdString();

        const Vec3 start = *view.previewState->firstPoint;
        hover(view, at(view, start + Vec3{-30, 0, 0}));
        ASSERT_TRUE(view.transaction.previewValid) << main.statusBar()->currentMessage().toStdString();
        for (const QString& id : ids)
            EXPECT_TRUE(view.previewState->previewResultIds.contains(id)) << id.toStdString();

        enter(main, QStringLiteral("R50"));
        const auto& objects = main.document.data().objects;
        ASSERT_EQ(objects.size(), 1u) << messages.join('\n').toStdString();
        EXPECT_EQ(objects.front().id, QStringLiteral("a"));
        const EdgeMeasure path = measureEdges(placedShape(main, objects.front()));
        ASSERT_EQ(path.radii.size(), std::size_t(c.corners));
        for (double radius : path.radii)
            EXPECT_NEAR(radius, 50.0, 1e-6);
        EXPECT_NEAR(path.length, drawn - c.corners * (2 * 50.0 - pi / 2 * 50.0), 1e-6);
        EXPECT_TRUE(view.selection.items.empty()); // picked edges are not carried over
        EXPECT_EQ(main.document.undoIndex(), steps + 1);
        EXPECT_EQ(main.document.steps().back().label, QStringLiteral("Fillet"));
        main.document.undo();
        EXPECT_TRUE(main.document.data().objects == before);
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        window.reset();
    }
}

// The lines a fillet started on stay its operands when the selection is
// narrowed to one of them in the outliner while the fillet runs.
TEST_F(FilletToolTest, TheLinesItStartedOnStayItsOperandsWhenTheSelectionNarrows)
{
    ruvo::MainWindow& main = start({line(QStringLiteral("a"), {0, 200, 0}, {0, 0, 0}),
                                    line(QStringLiteral("b"), {0, 0, 0}, {300, 0, 0})},
                                   {150, 100, 0}, 800);
    ruvo::Viewport& view = *main.viewport;
    command(main, "tool_8");
    click(view, at(view, {0, 100, 0}));
    EXPECT_EQ(main.statusBar()->currentMessage(), QStringLiteral("已選 1 條邊 · 請選擇第二條邊線"));
    click(view, at(view, {150, 0, 0}));
    ASSERT_TRUE(view.previewState->firstPoint) << main.statusBar()->currentMessage().toStdString();

    chooseInOutliner(main, QStringLiteral("a"));
    enter(main, QStringLiteral("R50"));
    const auto& objects = main.document.data().objects;
    ASSERT_EQ(objects.size(), 1u) << messages.join('\n').toStdString();
    EXPECT_EQ(objects.front().id, QStringLiteral("a"));
    const EdgeMeasure path = measureEdges(placedShape(main, objects.front()));
    ASSERT_EQ(path.radii.size(), 1u);
    EXPECT_NEAR(path.radii.front(), 50.0, 1e-6);
    EXPECT_NEAR(path.length, 500.0 - 2 * 50.0 + pi / 2 * 50.0, 1e-6);
    // The whole line chosen last is the selection again, without the line merged into it.
    EXPECT_EQ(view.selection.items, (std::vector<ruvo::SelectionItem>{{QStringLiteral("a"), 0, 0}}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// A press on the face of a sheet chosen whole rounds every corner of that face
// by the distance the cursor then moved, and a second click commits it.
TEST_F(FilletToolTest, AFacePressedOnAWholeSheetRoundsItsCornersByTheDraggedRadius)
{
    const double w = 400, d = 300;
    ruvo::Entity sheet(ruvo::EntityKind::Rectangle);
    sheet.id = QStringLiteral("s");
    sheet.width = w;
    sheet.depth = d;
    sheet.height = 0;
    sheet.position = {100, 50, 0};
    ruvo::MainWindow& main = start({sheet}, {300, 200, 0}, 1000);
    ruvo::Viewport& view = *main.viewport;
    chooseInOutliner(main, QStringLiteral("s"));
    command(main, "tool_8");
    const Vec3 press{340, 160, 0};
    const Vec3 release{340, 190, 0};
    click(view, at(view, press));
    ASSERT_TRUE(view.previewState->firstPoint) << main.statusBar()->currentMessage().toStdString();
    const Vec3 start = *view.previewState->firstPoint;
    hover(view, at(view, release));
    ASSERT_TRUE(view.previewState->currentPoint);
    const Vec3 cursor = *view.previewState->currentPoint;
    click(view, at(view, release));

    const auto& objects = main.document.data().objects;
    ASSERT_EQ(objects.size(), 1u) << messages.join('\n').toStdString();
    EXPECT_EQ(main.document.steps().back().label, QStringLiteral("Fillet"));
    const TopoDS_Shape rounded = placedShape(main, objects.front());
    // The clicks land on whole pixels, so the dragged radius is 30 mm to within a pixel.
    const double dragged = length(cursor - start);
    EXPECT_NEAR(dragged, length(release - press), 2.0);
    const EdgeMeasure outline = measureEdges(rounded);
    ASSERT_EQ(outline.radii.size(), 4u);
    for (double radius : outline.radii)
        EXPECT_NEAR(radius, dragged, 1e-6);
    GProp_GProps area;
    BRepGProp::SurfaceProperties(rounded, area);
    EXPECT_NEAR(area.Mass(), w * d - 4 * (1 - pi / 4) * dragged * dragged, 1e-3);
    EXPECT_NEAR(outline.length, 2 * (w + d) - 8 * dragged + 2 * pi * dragged, 1e-6);
    const ruvo::Bounds placed = ruvo::shapeBounds(rounded); // rounded where it lay
    for (const auto& [got, want] : {std::pair{placed.min, Vec3{100, 50, 0}}, std::pair{placed.max, Vec3{500, 350, 0}}}) {
        EXPECT_NEAR(got.x, want.x, 1e-6);
        EXPECT_NEAR(got.y, want.y, 1e-6);
        EXPECT_NEAR(got.z, want.z, 1e-6);
    }
    EXPECT_EQ(view.selection.items, (std::vector<ruvo::SelectionItem>{{QStringLiteral("s"), 0, 0}}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// A press on an edge of a solid seen from above drags the radius in the plane
// of the face the edge bounds there, not on the ground far below it.
TEST_F(FilletToolTest, AnEdgePressedAtTheTopOfABoxDragsTheRadiusInTheTopFace)
{
    const double w = 400, d = 300, h = 200;
    ruvo::MainWindow& main = start({wt::box(QStringLiteral("b"), 0, 0, 0, w, d, h)}, {150, 100, h}, 500);
    ruvo::Viewport& view = *main.viewport;
    command(main, "tool_8");
    click(view, at(view, {150, 0, h}));
    ASSERT_TRUE(view.previewState->firstPoint) << main.statusBar()->currentMessage().toStdString();
    const Vec3 start = *view.previewState->firstPoint;
    EXPECT_NEAR(start.z, h, 1e-6);
    const Vec3 release{150, 40, h};
    hover(view, at(view, release));
    ASSERT_TRUE(view.previewState->currentPoint);
    const Vec3 cursor = *view.previewState->currentPoint;
    EXPECT_NEAR(cursor.z, h, 1e-6);
    click(view, at(view, release));

    const auto& objects = main.document.data().objects;
    ASSERT_EQ(objects.size(), 1u);
    ASSERT_EQ(main.document.steps().size(), 1u) << main.statusBar()->currentMessage().toStdString();
    EXPECT_EQ(main.document.steps().back().label, QStringLiteral("Fillet"));
    const double r = length(cursor - start);
    EXPECT_NEAR(r, 40.0, 2.0); // the clicks land on whole pixels
    const TopoDS_Shape rounded = placedShape(main, objects.front());
    const EdgeMeasure edges = measureEdges(rounded);
    ASSERT_EQ(edges.radii.size(), 2u); // the two ends of the rounded face
    for (double radius : edges.radii)
        EXPECT_NEAR(radius, r, 1e-6);
    GProp_GProps volume;
    BRepGProp::VolumeProperties(rounded, volume);
    EXPECT_NEAR(volume.Mass(), w * d * h - (1 - pi / 4) * r * r * w, 1e-2);
    EXPECT_TRUE(view.selection.items.empty()); // the picked edge is gone with the fillet
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

} // namespace
