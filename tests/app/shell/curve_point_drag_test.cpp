// Dragging a control point of the selected curve with the Select tool, by
// real presses, moves and releases in the view from above.
#include "tests/app/shell/shown_window_support.h"
#include "tests/viewport/widget/widget_test_support.h"

#include "geometry/exact/curve_shape.h"
#include "geometry/exact/entity_shape.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/widget/viewport.h"

#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <QStatusBar>
#include <gp_Pnt.hxx>

namespace {

using ruvo::Vec3;

// Builds a curve with a known definition and replays pointer gestures on it; the tests then
// compare the stored points, the exact shape and the undo steps.
class CurvePointDragTest : public shell_test::ShownWindowTest {
protected:
    // An interpolated curve through four points, placed at `offset`.
    static ruvo::Entity curve(const Vec3& offset)
    {
        ruvo::CurveDefinition definition;
        definition.points = {{0, 0, 0}, {100, 200, 0}, {300, 200, 0}, {400, 0, 0}};
        ruvo::Entity entity = ruvo::makeBrepEntity(ruvo::curveShape(definition), QStringLiteral("Curve"), QString(), {});
        entity.id = QStringLiteral("c");
        // The definition is kept beside the shape built from it. Its points are in the curve's own
        // frame, and only `position` carries the offset.
        entity.curve = definition;
        entity.position = offset;
        return entity;
    }

    // Hovers over the start, presses, moves halfway and then to the end with the button held, and
    // releases there.
    static void drag(ruvo::Viewport& view, QPointF from, QPointF to)
    {
        mouse(view, QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
        mouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        mouse(view, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
        mouse(view, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        mouse(view, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
};

TEST_F(CurvePointDragTest, ADraggedControlPointMovesInTheCurvesOwnFrame)
{
    // At the zero offset local and world coordinates coincide, so mixing them up would go
    // unnoticed. With (-300, -150) the pointer goes to world (-150, 180), while the stored point
    // must still become (150, 330).
    for (const Vec3 offset : {Vec3{0, 0, 0}, Vec3{-300, -150, 0}}) {
        SCOPED_TRACE(offset.x);
        ruvo::MainWindow& main = shown({curve(offset)});
        ruvo::Viewport& view = *main.viewport;
        look(view, 0, offset + Vec3{200, 100, 0}, 900);
        command(main, "tool_0");
        view.selectObject(QStringLiteral("c"));
        const std::size_t steps = main.document.steps().size();

        const Vec3 target = offset + Vec3{150, 330, 0};
        drag(view, view.projectToScreen(offset + Vec3{100, 200, 0}), view.projectToScreen(target));

        const ruvo::Entity* moved = main.document.find(QStringLiteral("c"));
        ASSERT_TRUE(moved && moved->curve) << messages.join('\n').toStdString();
        // The gesture contains two moves with the button held but must add a single undo step.
        ASSERT_EQ(main.document.steps().size(), steps + 1) << main.statusBar()->currentMessage().toStdString();
        EXPECT_EQ(main.document.steps().back().label, QStringLiteral("Move curve control point"));
        // The tolerance leaves room for the pointer's pixel rounding; the untouched point below is
        // compared exactly.
        EXPECT_NEAR(moved->curve->points[1].x, 150.0, 2.0);
        EXPECT_NEAR(moved->curve->points[1].y, 330.0, 2.0);
        EXPECT_EQ(moved->curve->points[2], (Vec3{300, 200, 0})) << "the other points stay";
        // The exact curve now passes through the moved point, in the world.
        const TopoDS_Shape world = ruvo::entityWorldShape(ruvo::worldPlacedEntity(main.document.data().objects, *moved));
        // Uses the stored point, not the aimed target, so pixel rounding drops out and the limit
        // can be tight. A shape left unchanged after the definition moved would fail here.
        const Vec3 point = offset + moved->curve->points[1];
        BRepExtrema_DistShapeShape distance(world, BRepBuilderAPI_MakeVertex(gp_Pnt(point.x, point.y, point.z)).Vertex());
        ASSERT_TRUE(distance.IsDone());
        EXPECT_LT(distance.Value(), 1e-3);
        EXPECT_EQ(view.selectedId(), QStringLiteral("c"));
        // Ends this window before the next offset opens its own; `main`, `view` and `moved` must
        // not be used after this.
        window.reset();
    }
}

TEST_F(CurvePointDragTest, APressAwayFromThePointsSelectsAsUsual)
{
    ruvo::MainWindow& main = shown({curve({0, 0, 0}), wt::box(QStringLiteral("b"), 500, 300, 0)});
    ruvo::Viewport& view = *main.viewport;
    look(view, 0, {300, 200, 0}, 1200);
    command(main, "tool_0");
    view.selectObject(QStringLiteral("c"));
    const std::size_t steps = main.document.steps().size();
    // Aims over the box, about 290 units in plan from the nearest control point at (300, 200), so
    // the press must not grab the curve although it is selected. Selecting adds no undo step.
    click(view, view.projectToScreen({550, 350, 100}));
    EXPECT_EQ(main.document.steps().size(), steps);
    EXPECT_EQ(view.selectedId(), QStringLiteral("b"));
    EXPECT_EQ(main.document.find(QStringLiteral("c"))->curve->points[1], (Vec3{100, 200, 0}));
}

} // namespace
