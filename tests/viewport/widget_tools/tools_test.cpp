// The drawing and edit tools through the real widget and real input events,
// checked on the document: each operation is one undo step, and undo gives
// back the project as it was.
#include "tests/viewport/widget_tools/tool_input_support.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_tool_state.h"
#include "viewport/widget/viewport_transform_state.h"
#include "viewport/widget/viewport_draw_state.h"

#include "geometry/exact/brep_payload.h"
#include "geometry/exact/entity_shape.h"
#include "geometry/exact/subshape_lookup.h"
#include "model/records/scene_hierarchy.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRep_Builder.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include "model/document/project_document.h"
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace {

using ruvo::Vec3;

// Drives a live viewport with synthetic mouse and key events, then reads the results back from the
// document as exact geometry. A test sets up a scene, aims the view, picks a tool, and clicks,
// hovers or types. The aiming comes first because screen() turns world points into widget
// positions for the view in use. Snapshots of objects() taken before an operation go to
// expectOneUndoStep together with the undo index before it, and the helper leaves the operation
// applied. The methods here measure entities in world space.
class ToolsTest : public wt::ViewportInput<> {
protected:
    // Measures the solid after placing it through the current object list, so call it while
    // objects() still holds the scene the entity belongs to.
    double volume(const ruvo::Entity& e) { return ruvo::solidVolume(ruvo::entityWorldShape(worldPlaced(e))); }
    ruvo::Entity worldPlaced(const ruvo::Entity& e) { return ruvo::worldPlacedEntity(objects(), e); }
    ruvo::Bounds bounds(const ruvo::Entity& e) { return ruvo::shapeBounds(ruvo::entityWorldShape(worldPlaced(e))); }
};

// The typed pair has to win over the hovered corner: the cursor shows 400 by 200, yet the
// rectangle comes out 1200 by 600. The rectangle is flat, with height 0, until Push/Pull gives it
// a height.
TEST_F(ToolsTest, TypedRectangleIsPulledIntoABox)
{
    lookTop({600, 300, 0}, 3000);
    viewport->setTool(2);
    click(screen({0, 0, 0}));
    ASSERT_TRUE(viewport->transaction.active) << lastMessage.toStdString();
    hover(screen({400, 200, 0}));
    type(QStringLiteral("1200,600"));
    ASSERT_EQ(objects().size(), 1u);
    const ruvo::Entity rectangle = objects().front();
    EXPECT_EQ(rectangle.kind, ruvo::EntityKind::Rectangle);
    EXPECT_NEAR(rectangle.width, 1200, 1e-6);
    EXPECT_NEAR(rectangle.depth, 600, 1e-6);
    EXPECT_NEAR(rectangle.height, 0, 1e-12);
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Rectangle"));
    EXPECT_EQ(document->undoIndex(), 1u);
    // Snapshot with the rectangle already drawn. Push/pull is the second step, so its check starts
    // from undo index 1, and undoing it must bring back the flat rectangle, not an empty scene.
    const std::vector<ruvo::Entity> flat = objects();

    viewport->setTool(6);
    const ruvo::Bounds b = bounds(rectangle);
    // The middle of the bounds, (600, 300, 0), lies well inside the face and away from its edges
    // and corners, so the click picks the face to pull.
    click(screen((b.min + b.max) * 0.5));
    ASSERT_FALSE(viewport->previewState->pickedElement.id.isEmpty()) << lastMessage.toStdString();
    type(QStringLiteral("720"));
    ASSERT_EQ(objects().size(), 1u);
    const ruvo::Entity box = objects().front();
    EXPECT_NEAR(box.height, 720, 1e-9);
    // The rectangle itself gains the height, so there is still one object, now of 1200 x 600 x 720
    // = 518,400,000 cubic mm.
    EXPECT_NEAR(volume(box), 1200.0 * 600.0 * 720.0, 1e-2);
    const ruvo::Bounds size = bounds(box);
    EXPECT_NEAR(size.max.x - size.min.x, 1200, 1e-6);
    EXPECT_NEAR(size.max.y - size.min.y, 600, 1e-6);
    EXPECT_NEAR(size.max.z - size.min.z, 720, 1e-6);
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Push/Pull"));
    expectOneUndoStep(flat, 1, "push/pull");
}

// Types the distance while the mouse button is still down. A negative value pushes the face into
// the solid: the top goes from 200 down to 150, and 400 x 300 x 150 = 18,000,000 cubic mm remain.
TEST_F(ToolsTest, DraggedPushPullOfASolidFaceIsExact)
{
    setObjects({wt::box("b", 0, 0, 0, 400, 300, 200)});
    lookTop({200, 150, 200}, 1500);
    const std::vector<ruvo::Entity> before = objects();
    viewport->setTool(6);
    const QPointF top = screen({200, 150, 200});
    mouse(QEvent::MouseMove, top, Qt::NoButton, Qt::NoButton);
    mouse(QEvent::MouseButtonPress, top, Qt::LeftButton, Qt::LeftButton);
    ASSERT_TRUE(viewport->transaction.active) << lastMessage.toStdString();
    // Head-on from the top the axis is along the view; the typed value decides.
    type(QStringLiteral("-50"));
    // The button comes up after the value was typed. The release must not push the face again or
    // add a second step, which the exact volume and the single undo step check together.
    mouse(QEvent::MouseButtonRelease, top, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(objects().size(), 1u);
    EXPECT_NEAR(volume(objects().front()), 400.0 * 300.0 * 150.0, 1e-2);
    EXPECT_NEAR(bounds(objects().front()).max.z, 150.0, 1e-6);
    expectOneUndoStep(before, 0, "push");
}

// The cases build on one another: each starts from the box as the previous one left it, so their
// order and expected bounds belong together. Changing one case shifts the bounds of those after
// it.
TEST_F(ToolsTest, MoveRotateAndScaleByTypedValues)
{
    setObjects({wt::box("b", 0, 0, 0, 200, 100, 50)});
    lookTop({100, 50, 0}, 2000);
    struct Case {
        int tool;
        const char* typed;
        const char* label;
        Vec3 min;
        Vec3 max;
    };
    // The move adds 500 to x. The quarter turn about (500, 0, 0) sends the 200 mm side along +y
    // and the 100 mm side along -x, giving x 400 to 500 and y 0 to 200. Scaling by 2 works about
    // the box's centre (450, 100, 25), so the half sizes 50, 100, 25 become 100, 200, 50 and z
    // runs from -25 to 75.
    const Case cases[] = {{9, "500,0,0", "Move", {500, 0, 0}, {700, 100, 50}},
                          // A lone object turns about its own origin, the moved corner (500, 0, 0).
                          {10, "90", "Rotate", {400, 0, 0}, {500, 200, 50}},
                          {11, "2", "Scale", {350, -100, -25}, {550, 300, 75}}};
    for (const Case& c : cases) {
        const std::vector<ruvo::Entity> before = objects();
        // Read before the operation, since earlier cases have left their own steps on the undo
        // stack and the index is no longer 0.
        const std::size_t steps = document->undoIndex();
        viewport->selectObjects({QStringLiteral("b")});
        viewport->setTool(c.tool);
        type(QString::fromLatin1(c.typed));
        ASSERT_EQ(objects().size(), 1u) << c.label;
        const ruvo::Bounds b = bounds(objects().front());
        // Compares both corners of the bounds with one set of checks; a wrong pivot shows up here
        // even when the size is right.
        for (const auto& [got, want] : {std::pair{b.min, c.min}, std::pair{b.max, c.max}}) {
            EXPECT_NEAR(got.x, want.x, 1e-6) << c.label;
            EXPECT_NEAR(got.y, want.y, 1e-6) << c.label;
            EXPECT_NEAR(got.z, want.z, 1e-6) << c.label;
        }
        EXPECT_EQ(document->steps().back().label, QString::fromLatin1(c.label));
        expectOneUndoStep(before, steps, c.label);
    }
    // A click-anchored move along a locked axis by a typed distance.
    const std::vector<ruvo::Entity> before = objects();
    viewport->selectObjects({QStringLiteral("b")});
    viewport->setTool(9);
    const ruvo::Bounds start = bounds(objects().front());
    // The anchor at x = 600 lies beside the box, which now ends at x = 550. A move takes its
    // direction from the anchor and the cursor, so the anchor need not touch the object.
    click(screen({600, 50, 75}));
    hover(screen({900, 80, 75}));
    // The cursor stands 300 mm along x and 30 mm along y from the anchor. With the lock on x, the
    // typed 250 goes wholly into x and the 30 mm of sideways drift must vanish.
    key(Qt::Key_Right);
    type(QStringLiteral("250"));
    const ruvo::Bounds moved = bounds(objects().front());
    EXPECT_NEAR(moved.min.x - start.min.x, 250, 1e-6);
    EXPECT_NEAR(moved.min.y - start.min.y, 0, 1e-9);
    expectOneUndoStep(before, document->undoIndex() - 1, "click move");
    // Rotate reads angles: a length unit is refused and nothing changes.
    const std::vector<ruvo::Entity> unrotated = objects();
    viewport->setTool(10);
    // Calls the tool through runToolStep, whose false result marks a refused step and leaves the
    // reason in lastMessage. The object comparison afterwards makes sure that the refusal changed
    // nothing.
    EXPECT_FALSE(viewport->runToolStep([&] { viewport->applyNumbers(QStringLiteral("45mm")); }));
    EXPECT_EQ(lastMessage, QStringLiteral("Angles and scale factors cannot use length units"));
    EXPECT_TRUE(objects() == unrotated);
}

// Checks the rounding by the volume it removes, which depends on the radius and on the length of
// the selected edge.
TEST_F(ToolsTest, FilletRoundsTheSelectedEdgeByATypedRadius)
{
    setObjects({wt::box("b", 0, 0, 0, 400, 300, 200)});
    const std::vector<ruvo::Entity> before = objects();
    const TopoDS_Shape shape = ruvo::entityWorldShape(objects().front());
    // The box's edges run parallel to the axes, so the diagonal of an edge's bounds is its length.
    // This is measured rather than written down because the numbering decides which edge has index
    // 1.
    const ruvo::Bounds edge = ruvo::shapeBounds(ruvo::subShape(shape, TopAbs_EDGE, 1));
    const double edgeLength = length(edge.max - edge.min);
    // Kind 2 is an edge and 1 is its index, the same one used for the length above. Writing to the
    // items directly bypasses selectObjects, so selectionChanged has to follow before the tool is
    // set.
    viewport->selection.items = {ruvo::SelectionItem{QStringLiteral("b"), 2, 1}};
    viewport->selectionChanged();
    viewport->setTool(8);
    type(QStringLiteral("R20"));
    ASSERT_EQ(objects().size(), 1u);
    // The 400 in the last term is the radius squared, 20 x 20, not the box's width. A fillet on a
    // square edge removes a square of side r less a quarter disc, (1 - pi/4) x 400 = about 85.84
    // square mm, along the edge's length.
    EXPECT_NEAR(volume(objects().front()), 400.0 * 300.0 * 200.0 - (1.0 - M_PI / 4.0) * 400.0 * edgeLength, 1e-2);
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Fillet"));
    expectOneUndoStep(before, 0, "fillet");

    // A whole solid without an edge is refused and nothing changes.
    viewport->selectObjects({QStringLiteral("b")});
    viewport->setTool(8);
    EXPECT_FALSE(viewport->runToolStep([&] { viewport->applyNumbers(QStringLiteral("R20")); }));
    EXPECT_EQ(lastMessage, QStringLiteral("3D Fillet requires selected edges, not a face or whole solid"));
}

// Two loose lines meeting at a corner are rounded from two clicks: the first
// line waits for the second, the second click adds it and starts the fillet.
TEST_F(ToolsTest, FilletOfTwoTouchingLinesStartsFromAClickOnEach)
{
    // Both lines leave their start at its default and so share the corner at the origin; one runs
    // 200 mm along x, the other 200 mm along y.
    ruvo::Entity a(ruvo::EntityKind::Line);
    a.id = QStringLiteral("a");
    a.end = {200, 0, 0};
    ruvo::Entity b(ruvo::EntityKind::Line);
    b.id = QStringLiteral("b");
    b.end = {0, 200, 0};
    setObjects({a, b});
    lookTop({100, 100, 0}, 600);
    viewport->setTool(8);
    // Clicks 120 mm from the corner, where the other line is out of reach, so that the pick cannot
    // be ambiguous.
    click(screen({120, 0, 0}));
    ASSERT_EQ(viewport->selection.items.size(), 1u) << lastMessage.toStdString();
    EXPECT_EQ(lastMessage, QStringLiteral("已選 1 條邊 · 請選擇第二條邊線"));
    click(screen({0, 120, 0}));
    ASSERT_EQ(viewport->selection.items.size(), 2u);
    // The selection keeps the order of the clicks, and the second click adds to the first line
    // instead of replacing it.
    EXPECT_EQ(viewport->selection.items[0].objectId, QStringLiteral("a"));
    EXPECT_EQ(viewport->selection.items[1].objectId, QStringLiteral("b"));
    EXPECT_EQ(lastMessage, QStringLiteral("移動滑鼠預覽圓角 · 輸入 R50 · 點擊或 Enter 確認"));
    type(QStringLiteral("R50"));

    // The corner is now a quarter circle of 50 mm between the shortened lines.
    double total = 0.0;
    int arcs = 0;
    // Walks the edges of every object, so the check does not depend on how the result is divided
    // into objects. It counts the arcs and adds up the lengths of the edges.
    for (const ruvo::Entity& e : objects())
        for (TopExp_Explorer it(worldShape(e), TopAbs_EDGE); it.More(); it.Next()) {
            const BRepAdaptor_Curve curve(TopoDS::Edge(it.Current()));
            total += GCPnts_AbscissaPoint::Length(curve);
            if (curve.GetType() == GeomAbs_Circle) {
                ++arcs;
                EXPECT_NEAR(curve.Circle().Radius(), 50.0, 1e-6);
            }
        }
    EXPECT_EQ(arcs, 1);
    // At a right angle the arc touches each line one radius from the corner, so 50 mm goes from
    // both. That leaves 2 x 150 of straight line plus a quarter circle of about 78.54, together
    // about 378.54 mm.
    EXPECT_NEAR(total, 2 * (200.0 - 50.0) + M_PI / 2 * 50.0, 1e-6);
}

// The sign of the typed distance chooses the result: negative grows a separate profile outside the
// sheet, positive draws an outline inside it that divides the sheet's own face.
TEST_F(ToolsTest, OffsetMakesAnOuterProfileOrSplitsTheFaceInside)
{
    ruvo::Entity sheet(ruvo::EntityKind::Rectangle);
    sheet.id = QStringLiteral("s");
    sheet.width = 1200;
    sheet.depth = 600;
    sheet.height = 0;
    setObjects({sheet});
    lookTop({600, 300, 0}, 3000);
    const std::vector<ruvo::Entity> before = objects();

    viewport->selectObjects({QStringLiteral("s")});
    viewport->setTool(7);
    hover(screen({300, 300, 0}));
    type(QStringLiteral("-50"));
    ASSERT_EQ(objects().size(), 2u);
    // The new profile is appended after the sheet. At 50 mm on every side it measures 1300 by 700.
    const ruvo::Entity& outer = objects().back();
    EXPECT_EQ(outer.name, QStringLiteral("Offset profile"));
    const ruvo::Bounds b = bounds(outer);
    EXPECT_NEAR(b.max.x - b.min.x, 1300, 1e-4);
    EXPECT_NEAR(b.max.y - b.min.y, 700, 1e-4);
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Offset"));
    expectOneUndoStep(before, 0, "offset outwards");
    // The step check leaves the offset applied, so it is undone here to give the inward case the
    // plain sheet and an undo index of 0. syncDocument then brings the widget in line, as the undo
    // was made on the document directly.
    document->undo();
    viewport->syncDocument();

    viewport->selectObjects({QStringLiteral("s")});
    viewport->setTool(7);
    hover(screen({300, 300, 0}));
    type(QStringLiteral("50"));
    ASSERT_EQ(objects().size(), 1u);
    const TopoDS_Shape split = ruvo::entityWorldShape(worldPlaced(objects().front()));
    // The sheet stays one object but now has two faces, a 1100 by 500 middle and the ring around
    // it. Their areas must still add up to the full 720,000 square mm, so nothing was lost or
    // overlaps.
    EXPECT_EQ(ruvo::subShapeCount(split, TopAbs_FACE), 2);
    EXPECT_NEAR(ruvo::surfaceArea(split), 1200.0 * 600.0, 1e-3);
    // The new inner outline is the selection, not the sheet.
    ASSERT_EQ(viewport->selection.items.size(), 4u);
    // Gathers the four selected edges in one compound so that a single bounding box describes the
    // whole outline, whatever order the edges come in.
    BRep_Builder builder;
    TopoDS_Compound edges;
    builder.MakeCompound(edges);
    for (const ruvo::SelectionItem& item : viewport->selection.items) {
        EXPECT_EQ(item.objectId, QStringLiteral("s"));
        // Stops the test if the item is not an edge, because the index is used next to look up an
        // edge of the split shape and would mean something else for another kind.
        ASSERT_EQ(item.kind, 2);
        builder.Add(edges, ruvo::subShape(split, TopAbs_EDGE, item.index));
    }
    const ruvo::Bounds inner = ruvo::shapeBounds(edges);
    EXPECT_NEAR(inner.min.x, 50, 1e-4);
    EXPECT_NEAR(inner.min.y, 50, 1e-4);
    EXPECT_NEAR(inner.max.x, 1150, 1e-4);
    EXPECT_NEAR(inner.max.y, 550, 1e-4);
    expectOneUndoStep(before, 0, "offset inwards");
}

// An offset started and dragged in the plan, then typed after turning to the
// front with free-3D drawing off: in open space the cursor finds no point and
// the typed distance offsets nothing, not even as far as the plan's cursor
// dragged it; over a snapped corner of another box the same distance applies.
TEST_F(ToolsTest, ATypedOffsetWithoutAPointUnderTheCursorOffsetsNothing)
{
    const ruvo::Entity sheet = wt::box(QStringLiteral("s"), 0, 0, 0, 1200, 600, 0);
    viewport->setFree3dDrawing(false);
    // The open-space pass commits nothing; the pass over the corner commits one step. setObjects
    // gives both a fresh scene, which is why both count from undo index 0.
    for (const bool overCorner : {false, true}) {
        SCOPED_TRACE(overCorner ? "over a corner" : "in open space");
        setObjects({sheet, wt::box(QStringLiteral("ref"), 1400, 0, 300, 100, 100, 100)});
        const std::vector<ruvo::Entity> before = objects();
        lookTop({600, 300, 0}, 3000);
        viewport->setTool(7);
        click(screen({300, 300, 0}));
        hover(screen({400, 300, 0}));
        // The drag has to leave a valid preview first. Without it the open-space pass would prove
        // nothing, since there would be no old distance that a typed value could wrongly commit.
        ASSERT_TRUE(viewport->transaction.previewValid) << lastMessage.toStdString();
        look(1, {600, 0, 200}, 1500);
        // (1400, 0, 400) is the top corner of the reference box nearest the sheet, which can be
        // snapped to. (600, 0, 600) lies above everything in the scene, so no geometry is under
        // the cursor.
        hover(screen(overCorner ? Vec3{1400, 0, 400} : Vec3{600, 0, 600}));
        type(QStringLiteral("50"));
        if (!overCorner) {
            expectNothingCommitted(before, 0);
            // Ends the offset that is still running, so it does not carry over into the next pass.
            key(Qt::Key_Escape);
            continue;
        }
        ASSERT_EQ(document->undoIndex(), 1u) << lastMessage.toStdString();
        const TopoDS_Shape split = ruvo::entityWorldShape(worldPlaced(*ruvo::findEntity(objects(), sheet.id)));
        ASSERT_EQ(ruvo::subShapeCount(split, TopAbs_FACE), 2);
        std::vector<double> areas;
        for (TopExp_Explorer it(split, TopAbs_FACE); it.More(); it.Next())
            areas.push_back(ruvo::surfaceArea(it.Current()));
        // The order of the faces in the shape is not relied on. Sorted, the ring of 720,000 -
        // 550,000 = 170,000 square mm comes first and the inner 550,000 second.
        std::sort(areas.begin(), areas.end());
        EXPECT_NEAR(areas.front(), 1200.0 * 600.0 - 1100.0 * 500.0, 1e-3);
        EXPECT_NEAR(areas.back(), 1100.0 * 500.0, 1e-3);
        key(Qt::Key_Escape);
    }
}

// A guide needs a start and a direction. The direction comes either from a second, different point
// or from a typed vector, and the tool stays active after a guide is made.
TEST_F(ToolsTest, GuidesThroughTwoClicksOrATypedDirection)
{
    lookTop({500, 0, 0}, 3000);
    viewport->setTool(26);
    click(screen({0, 0, 0}));
    click(screen({0, 0, 0}));
    EXPECT_EQ(lastMessage, QStringLiteral("請選擇另一點決定對位線方向。"));
    EXPECT_TRUE(viewport->previewState->firstPoint.has_value()); // the first point stays
    click(screen({1000, 0, 0}));
    ASSERT_EQ(objects().size(), 1u);
    const ruvo::Entity guide = objects().front();
    EXPECT_TRUE(guide.guide && guide.infiniteGuide);
    EXPECT_EQ(guide.layer, QStringLiteral("GUIDES"));
    const ruvo::Bounds b = bounds(guide);
    EXPECT_NEAR(b.max.x - b.min.x, 1.0, 1e-4); // a 1 mm edge along +x stands for the line
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Create"));
    EXPECT_EQ(viewport->toolState->tool, 26);

    // The finished guide has used up its first point, so a typed direction has no start yet and is
    // refused, even though the tool is still on.
    EXPECT_FALSE(viewport->runToolStep([&] { viewport->applyNumbers(QStringLiteral("0,0,1")); }));
    EXPECT_EQ(lastMessage, QStringLiteral("先點起點，再輸入方向 dx,dy,dz，例如 0,0,1。"));
    click(screen({500, 0, 0}));
    type(QStringLiteral("0,0,1"));
    ASSERT_EQ(objects().size(), 2u);
    const ruvo::Bounds vertical = bounds(objects().back());
    EXPECT_NEAR(vertical.max.z - vertical.min.z, 1.0, 1e-4);
    // The start is a clicked point and carries the rounding of the screen position, hence the
    // tolerance of 1 mm, much looser than that of the typed direction's length.
    EXPECT_NEAR(vertical.min.x, 500.0, 1.0);
    const std::vector<ruvo::Entity> one{guide};
    expectOneUndoStep(one, 1, "typed guide");
}

// A first point clicked again is the same point, whatever guide or edge runs
// through it and however the view looks at it: the tool asks for another point
// and makes no guide. A click further along a guide's direction then makes the
// parallel guide through the first point.
TEST_F(ToolsTest, TheFirstGuidePointClickedAgainAsksForAnotherPoint)
{
    // Builds a guide in the form the tool stores it: a short line flagged as infinite on the
    // GUIDES layer. The direction must have length 1 to match the 1 mm edge. The id is fixed, so a
    // scene can hold one such guide.
    auto guide = [](const Vec3& from, const Vec3& along) {
        ruvo::Entity g = wt::looseLine(QStringLiteral("g"), from, from + along);
        g.guide = g.infiniteGuide = true;
        g.layer = QStringLiteral("GUIDES");
        return g;
    };
    const Vec3 up{0, 0, 1};
    // Dividing by the square root of 1 + 4 + 9 = 14 makes the direction a unit vector.
    const Vec3 slant = Vec3{1, 2, 3} / std::sqrt(14.0);
    const ruvo::Entity vertical = guide({2000, 0, 0}, up);
    const ruvo::Entity skew = guide({2000, 0, 0}, slant);
    const ruvo::Entity box = wt::box(QStringLiteral("b"), 0, 0, 0, 400, 400, 400);
    // Each case pairs a scene with a view. A guide seen from an angle or in perspective crosses
    // the screen near the clicked point, so a second click could be taken for a point further
    // along it. Cases without a direction end after the repeated click.
    const struct {
        const char* name;
        std::vector<ruvo::Entity> scene;
        int view; // 0 from the top, 5 slanted
        bool perspective;
        Vec3 at;
        std::optional<Vec3> along; // the guide's direction, to draw a parallel to it
    } cases[] = {
        {"nothing, from the top", {}, 0, false, {-700, -500, 0}, std::nullopt},
        {"a vertical guide, slanted", {vertical}, 5, false, {-700, -500, 0}, up},
        {"a vertical guide, from the top in perspective", {vertical}, 0, true, {-700, -500, 0}, up},
        {"a vertical guide, slanted in perspective", {vertical}, 5, true, {-700, -500, 0}, up},
        {"a skew guide, slanted", {skew}, 5, false, {-700, -500, 0}, slant},
        {"a vertical guide, on a box's top, slanted", {vertical, box}, 5, false, {150, 250, 400}, std::nullopt},
        {"a box's edges, slanted", {box}, 5, false, {-700, -500, 0}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setObjects(c.scene);
        look(c.view, {0, 0, 0}, 3000);
        if (c.perspective) {
            ruvo::CameraPose pose = viewport->cameraPose();
            pose.perspective = true;
            viewport->setCameraPose(pose);
            // Renders a frame with the changed pose before any world point is turned into a click.
            viewport->grabFramebuffer();
        }
        viewport->setTool(26);
        const QPointF at = screen(c.at);
        click(at);
        ASSERT_TRUE(viewport->previewState->firstPoint) << lastMessage.toStdString();
        // Snapping may shift the point a little from the one aimed at, so the later checks start
        // from the point the tool really took. The 10 mm limit only makes sure it is not some
        // other place.
        const Vec3 first = *viewport->previewState->firstPoint;
        EXPECT_NEAR(ruvo::length(first - c.at), 0, 10);
        // Cleared so that the message checked next must come from the second click and not from an
        // earlier one.
        lastMessage.clear();
        click(at);
        EXPECT_EQ(lastMessage, QStringLiteral("請選擇另一點決定對位線方向。"));
        EXPECT_EQ(objects().size(), c.scene.size());
        EXPECT_EQ(viewport->previewState->firstPoint, std::optional<Vec3>(first)); // kept
        if (c.along && viewport->previewState->firstPoint) {
            // Aims 600 mm along the guide's direction. The distance only sets the direction: the
            // edge made must still be 1 mm long, so for the vertical guide it rises from the first
            // point's z to z + 1.
            click(screen(first + *c.along * 600));
            ASSERT_EQ(objects().size(), c.scene.size() + 1) << lastMessage.toStdString();
            // The new guide's 1 mm edge runs from the first point along the direction.
            const ruvo::Bounds made = bounds(objects().back());
            const Vec3 end = first + *c.along;
            for (const auto& [got, want] : {std::pair{made.min.x, std::min(first.x, end.x)},
                                            std::pair{made.min.y, std::min(first.y, end.y)},
                                            std::pair{made.min.z, std::min(first.z, end.z)},
                                            std::pair{made.max.x, std::max(first.x, end.x)},
                                            std::pair{made.max.y, std::max(first.y, end.y)},
                                            std::pair{made.max.z, std::max(first.z, end.z)}})
                EXPECT_NEAR(got, want, 1e-6);
        }
        key(Qt::Key_Escape);
    }
}

// Selecting the section and the path beforehand is enough: the preview is ready as soon as the
// tool is set, and Enter commits it without a click.
TEST_F(ToolsTest, FollowMeSweepsTheSectionAlongThePath)
{
    ruvo::Entity section(ruvo::EntityKind::Rectangle);
    section.id = QStringLiteral("section");
    section.width = 100;
    section.depth = 50;
    section.height = 0;
    // The quarter turn about X keeps the width of 100 along X and raises the depth of 50 along Z,
    // so the face stands square to the path, which runs along Y.
    section.rotation = {90, 0, 0}; // standing in the XZ plane, facing along Y
    ruvo::Entity path(ruvo::EntityKind::Line);
    path.id = QStringLiteral("path");
    path.end = {0, 1000, 0};
    setObjects({section, path});
    const std::vector<ruvo::Entity> before = objects();
    // The section is given as its face 1 and the path as a whole object, kind 0 with index 0.
    viewport->selection.items = {ruvo::SelectionItem{QStringLiteral("section"), 1, 1},
                                 ruvo::SelectionItem{QStringLiteral("path"), 0, 0}};
    viewport->selectionChanged();
    viewport->setTool(14);
    ASSERT_TRUE(viewport->transaction.previewValid) << lastMessage.toStdString();
    // Enter is meant for the view here, so the view needs the keyboard focus first.
    viewport->setFocus();
    key(Qt::Key_Return);
    ASSERT_EQ(objects().size(), 2u);
    // The solid takes over the section's id and the path remains, which is why there are still two
    // objects. Its volume is the section's 5,000 square mm times the 1,000 mm path.
    const ruvo::Entity* swept = document->find(QStringLiteral("section"));
    ASSERT_TRUE(swept);
    EXPECT_NEAR(volume(*swept), 100.0 * 50.0 * 1000.0, 1e-2);
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Follow Me"));
    expectOneUndoStep(before, 0, "follow me");
}

// Covers the recess sized by the mouse and the free sphere sized by typing. The second part starts
// from the untouched wall, so the recess is undone and the form is set back in between.
TEST_F(ToolsTest, SpheresAndAHemisphericalRecessFromTypedSizes)
{
    setObjects({wt::box("wall", 0, 0, 0, 400, 300, 200)});
    lookTop({200, 150, 200}, 2000);
    const std::vector<ruvo::Entity> before = objects();
    viewport->setTool(29);
    viewport->setProperty("sphereForm", 4); // inward into the face, as the window's form box sets it
    click(screen({200, 150, 200}));
    ASSERT_TRUE(viewport->previewState->pickFrame.has_value());
    const QPointF rim = screen({250, 150, 200});
    hover(rim);
    // The radius is read from the tool instead of being taken as 50, since the cursor position is
    // rounded to the screen. The second click uses the same point, so the cut has this radius and
    // removes two thirds of pi r cubed.
    const double r = viewport->previewState->dragDistance;
    ASSERT_GT(r, 40.0);
    click(rim);
    ASSERT_EQ(objects().size(), 1u);
    EXPECT_NEAR(volume(objects().front()), 400.0 * 300.0 * 200.0 - 2.0 / 3.0 * M_PI * r * r * r, 1.0);
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Cut hemispherical recess"));
    // A solid host stays one solid, not a compound holding it.
    EXPECT_EQ(ruvo::readBrepPayload(objects().front().geometryData).ShapeType(), TopAbs_SOLID);
    expectOneUndoStep(before, 0, "recess");
    document->undo();
    viewport->syncDocument();
    viewport->setProperty("sphereForm", 0);
    // Half a ball of radius 50, about 261,799 cubic mm. The typed 100 is a diameter, so the full
    // sphere is twice this, about 523,599.
    const double half = 2.0 / 3.0 * M_PI * 50.0 * 50.0 * 50.0;

    viewport->setTool(29);
    click(screen({1000, 800, 0}));
    ASSERT_TRUE(viewport->previewState->firstPoint.has_value());
    type(QStringLiteral("100")); // a diameter
    ASSERT_EQ(objects().size(), 2u);
    EXPECT_NEAR(volume(objects().back()), 2.0 * half, 1.0);
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Draw sphere"));
    // The centre was used up by the sphere just drawn, so a size on its own is refused even though
    // the tool is still set.
    EXPECT_FALSE(viewport->runToolStep([&] { viewport->applySphereSize(QStringLiteral("R50"), 0); }));
    EXPECT_EQ(lastMessage, QStringLiteral("請先點選球心。 / Pick the sphere centre first."));
}

TEST_F(ToolsTest, RevolveTurnsAProfileAboutTwoAxisPoints)
{
    setObjects({wt::standingProfile()});
    lookFront({0, 0, 50}, 600);
    viewport->setWorkPlane(1, 0.0); // axis points are picked on the front plane
    const std::vector<ruvo::Entity> before = objects();
    // Area times the path of its centre: a 100 by 50 profile whose middle is 150 mm from the axis
    // travels 2 pi x 150, which gives about 4,712,389 cubic mm. The half turn gives half of that.
    const double ring = 2.0 * M_PI * 150.0 * 100.0 * 50.0;
    struct Case {
        const char* typed; // empty: Enter in the view for a full turn
        double volume;
    };
    for (const Case& c : {Case{"", ring}, Case{"180", ring / 2.0}}) {
        viewport->selectObjects({QStringLiteral("profile")});
        viewport->setTool(30);
        ASSERT_FALSE(viewport->previewState->pickedElement.id.isEmpty()) << lastMessage.toStdString();
        // The two clicks set the axis, here the Z axis through the origin. Only after the second
        // can an angle be typed or a full turn confirmed.
        click(screen({0, 0, 0}));
        click(screen({0, 0, 100}));
        ASSERT_TRUE(viewport->previewState->secondPoint.has_value()) << lastMessage.toStdString();
        if (QString::fromLatin1(c.typed).isEmpty()) {
            viewport->setFocus();
            key(Qt::Key_Return);
        } else {
            type(QString::fromLatin1(c.typed));
        }
        ASSERT_EQ(objects().size(), 2u) << c.typed << lastMessage.toStdString();
        EXPECT_EQ(objects().back().name, QStringLiteral("Revolved solid"));
        // Compares the size of the volume without its sign, so the check does not depend on which
        // way the solid's faces are oriented.
        EXPECT_NEAR(std::abs(volume(objects().back())), c.volume, 1.0) << c.typed;
        EXPECT_EQ(document->steps().back().label, QStringLiteral("Revolve profile"));
        expectOneUndoStep(before, document->undoIndex() - 1, "revolve");
        // Removes the solid so that the next angle starts with the profile alone; the count of two
        // objects above relies on this.
        document->undo();
        viewport->syncDocument();
    }
}

TEST_F(ToolsTest, CopyPutsTheSelectionOnTheClipboardForOtherPrograms)
{
    setObjects({wt::box("a", 0, 0, 0), wt::box("b", 300, 0, 0)});
    viewport->selectObjects({QStringLiteral("b")});
    viewport->copySelection();
    EXPECT_EQ(lastMessage, QStringLiteral("Copied 1 selected elements · Ctrl+V to place"));
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    ASSERT_TRUE(mime && mime->hasFormat(QStringLiteral("application/x-solvane-selection")));
    // Reads the clipboard data back as a project of its own. It must hold b and nothing else,
    // although a is in the scene too.
    const ruvo::ProjectData local = ruvo::readProjectJson(mime->data(QStringLiteral("application/x-solvane-selection")));
    ASSERT_EQ(local.objects.size(), 1u);
    EXPECT_EQ(local.objects.front().id, QStringLiteral("b"));
    // Another process reads the same bytes off the X clipboard.
    if (!QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty()) {
        QProcess xclip;
        xclip.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", "application/x-solvane-selection", "-o"});
        QElapsedTimer wait;
        wait.start();
        // Waits in slices of 20 ms for at most 10 seconds. One long blocking wait would stall,
        // because xclip finishes only after this process has answered its request for the data.
        while (xclip.state() != QProcess::NotRunning && wait.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20); // this process serves the clipboard
            xclip.waitForFinished(20);
        }
        ASSERT_EQ(xclip.exitCode(), 0) << xclip.readAllStandardError().toStdString();
        const ruvo::ProjectData outside = ruvo::readProjectJson(xclip.readAllStandardOutput());
        ASSERT_EQ(outside.objects.size(), 1u);
        EXPECT_TRUE(outside.objects == local.objects);
    }
    viewport->selection.items.clear();
    EXPECT_FALSE(viewport->runToolStep([&] { viewport->copySelection(); }));
    EXPECT_EQ(lastMessage, QStringLiteral("Select geometry to copy"));
}

// A count typed right after a copying move arrays that copy: *4 repeats the 400 mm spacing four
// times, while /4 divides the 400 mm into four parts. Both give the original and four copies.
TEST_F(ToolsTest, MoveCopyIsRepeatedAndDividedByTypedCounts)
{
    // Narrower than the divided spacing, so the copies do not touch and join.
    setObjects({wt::box("b", 0, 0, 0, 50, 100, 100)});
    lookTop({300, 50, 0}, 2000);
    viewport->selectObjects({QStringLiteral("b")});
    viewport->setTool(9);
    // Pressing and releasing Ctrl switches copying on, and it stays on after the release, as the
    // check on copyMode shows. The events go straight to the view, so they do not depend on the
    // focus.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    QApplication::sendEvent(viewport.get(), &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    QApplication::sendEvent(viewport.get(), &release);
    ASSERT_TRUE(viewport->transformState->copyMode);
    type(QStringLiteral("400,0,0"));
    ASSERT_EQ(objects().size(), 2u);
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Copy and move"));
    const std::vector<ruvo::Entity> single = objects();
    const std::size_t steps = document->undoIndex();

    type(QStringLiteral("*4"));
    ASSERT_EQ(objects().size(), 5u);
    std::vector<double> xs;
    for (const ruvo::Entity& e : objects())
        xs.push_back(bounds(e).min.x);
    std::sort(xs.begin(), xs.end());
    // Four copies at 400 mm from one another: the typed distance is the spacing, and the last copy
    // lies at 4 x 400 = 1600.
    const std::vector<double> repeated{0, 400, 800, 1200, 1600};
    for (std::size_t i = 0; i < xs.size(); ++i)
        EXPECT_NEAR(xs[i], repeated[i], 1e-6);
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Repeat Move Copy spacing"));

    // A second count replaces the first, rebuilt from before the copy.
    type(QStringLiteral("/4"));
    ASSERT_EQ(objects().size(), 5u);
    xs.clear();
    for (const ruvo::Entity& e : objects())
        xs.push_back(bounds(e).min.x);
    std::sort(xs.begin(), xs.end());
    // Now 400 is the whole span, so the spacing is 400 / 4 = 100. The boxes are 50 wide, which
    // leaves a gap of 50 between them.
    const std::vector<double> divided{0, 100, 200, 300, 400};
    for (std::size_t i = 0; i < xs.size(); ++i)
        EXPECT_NEAR(xs[i], divided[i], 1e-6);
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Divide Move Copy spacing"));
    // Replacing the array is a step of its own on top of the first one. Two undos therefore lead
    // back past both arrays to the single copy.
    EXPECT_EQ(document->undoIndex(), steps + 2);
    document->undo();
    document->undo();
    viewport->syncDocument();
    EXPECT_TRUE(objects() == single);
    // After an undo the remembered copy is stale.
    EXPECT_FALSE(viewport->runToolStep([&] { viewport->applyCopyArray(QStringLiteral("*3")); }));
    EXPECT_EQ(lastMessage, QStringLiteral("先用 M + Ctrl 移動複製一次，再輸入 *數量 或 /等份。"));
}

// Copies of a selected face or edge, arrayed by a typed count, are objects of
// their own and stay selected as faces or edges.
TEST_F(ToolsTest, MoveCopiesOfFacesAndEdgesAreArrayedAndStaySubElements)
{
    const struct {
        int kind;
        TopAbs_ShapeEnum type;
    } cases[] = {{1, TopAbs_FACE}, {2, TopAbs_EDGE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        setObjects({wt::box("b", 0, 0, 0, 100, 100, 100)});
        lookTop({600, 50, 0}, 2500);
        // The highest piece of its kind: the top face, or an edge of the top.
        const TopoDS_Shape shape = ruvo::entityWorldShape(worldPlaced(objects().front()));
        int top = 0;
        // Indices start at 1, so 0 can stand for nothing found. Requiring the lowest point to be
        // above 99.9 keeps pieces that lie entirely in the top at z = 100 and rules out the
        // vertical edges, which start at 0. The search stops at the first match.
        for (int i = 1; i <= ruvo::subShapeCount(shape, c.type) && top == 0; ++i)
            if (ruvo::shapeBounds(ruvo::subShape(shape, c.type, i)).min.z > 99.9)
                top = i;
        ASSERT_GT(top, 0);
        viewport->selection.items = {ruvo::SelectionItem{QStringLiteral("b"), c.kind, top}};
        viewport->selectionChanged();
        viewport->setTool(9);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
        QApplication::sendEvent(viewport.get(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
        QApplication::sendEvent(viewport.get(), &release);
        type(QStringLiteral("400,0,0"));
        // The copied face or edge becomes an object beside the box, which itself stays as it was.
        ASSERT_EQ(objects().size(), 2u) << lastMessage.toStdString();

        type(QStringLiteral("*3"));
        ASSERT_EQ(objects().size(), 4u) << lastMessage.toStdString();
        EXPECT_EQ(document->steps().back().label, QStringLiteral("Repeat Move Copy spacing"));
        std::vector<double> xs;
        for (const ruvo::Entity& e : objects()) {
            if (e.id == QStringLiteral("b"))
                continue;
            EXPECT_EQ(e.name, QStringLiteral("Array geometry"));
            // A copy of a face or an edge must hold no solid; if it did, the whole box would have
            // been copied instead of the selected piece.
            EXPECT_EQ(ruvo::subShapeCount(ruvo::entityWorldShape(worldPlaced(e)), TopAbs_SOLID), 0);
            xs.push_back(bounds(e).min.x);
        }
        std::sort(xs.begin(), xs.end());
        ASSERT_EQ(xs.size(), 3u);
        // The box is left out of the list, so the first entry is the copy at 400, followed by 800
        // and 1200.
        for (std::size_t i = 0; i < xs.size(); ++i)
            EXPECT_NEAR(xs[i], 400.0 * double(i + 1), 1e-6);
        ASSERT_EQ(viewport->selection.items.size(), 3u);
        for (const ruvo::SelectionItem& item : viewport->selection.items) {
            // The selection moves to the three copies and keeps its kind, so a following tool
            // still works on faces or edges and not on whole objects.
            EXPECT_EQ(item.kind, c.kind);
            EXPECT_NE(item.objectId, QStringLiteral("b"));
        }
        key(Qt::Key_Escape);
    }
}

TEST_F(ToolsTest, EraseGroupAndComponentAreOneUndoStepEach)
{
    setObjects({wt::box("a", 0, 0, 0), wt::box("b", 200, 0, 0), wt::box("c", 400, 0, 0)});
    struct Case {
        const char* label;
        std::function<void()> run;
    };
    // Each operation is undone at the end of its pass, so all four start from the same three boxes
    // and their order does not matter. The label is the one the step must carry in the history.
    const Case cases[] = {
        {"Group", [this] { viewport->groupSelection(); }},
        {"Make component", [this] { viewport->makeComponentOfSelection(); }},
        {"Delete selection", [this] { viewport->eraseSelection(); }},
        {"Duplicate geometry", [this] { viewport->duplicateSelection(); }}};
    for (const Case& c : cases) {
        const std::vector<ruvo::Entity> before = objects();
        const std::size_t steps = document->undoIndex();
        // Selects again on every pass, since an operation such as grouping or deleting changes
        // what is selected.
        viewport->selectObjects({QStringLiteral("a"), QStringLiteral("b")});
        ASSERT_TRUE(viewport->runToolStep(c.run)) << c.label << ": " << lastMessage.toStdString();
        EXPECT_EQ(document->steps().back().label, QString::fromLatin1(c.label));
        expectOneUndoStep(before, steps, c.label);
        document->undo();
        viewport->syncDocument();
    }
    const std::vector<ruvo::Entity> before = objects();
    viewport->selectObjects({QStringLiteral("a"), QStringLiteral("b")});
    viewport->groupSelection();
    // After grouping, the new group is the selection, which is how the test learns its id. Its two
    // descendants are a and b; c stays outside.
    const QString group = viewport->selectedId();
    const ruvo::Entity* made = document->find(group);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->kind, ruvo::EntityKind::Group);
    EXPECT_EQ(ruvo::descendantIds(objects(), group, false).size(), 2);
    viewport->selection.items.clear();
    // With nothing selected Delete has nothing to take: no step, no refusal; grouping refuses.
    const std::vector<ruvo::Entity> grouped = objects();
    const std::size_t steps = document->undoIndex();
    // Deleting nothing counts as success and not as a refusal, so the result is true while the
    // undo index and the objects stay the same.
    EXPECT_TRUE(viewport->runToolStep([&] { viewport->eraseSelection(); })) << lastMessage.toStdString();
    EXPECT_EQ(document->undoIndex(), steps);
    EXPECT_TRUE(objects() == grouped);
    EXPECT_FALSE(viewport->runToolStep([&] { viewport->groupSelection(); }));
    EXPECT_EQ(lastMessage, QStringLiteral("請先選取要建立群組／元件的幾何。 / Select geometry first"));
}

TEST_F(ToolsTest, BoardThicknessBoundsAndTypedValuesNeedAnOperation)
{
    const std::size_t count = objects().size();
    // Board thickness bounds.
    for (double bad : {0.05, 1000.5, std::nan("")})
        EXPECT_THROW(viewport->setBoardThickness(bad), std::runtime_error);
    // Both ends of the range are accepted: 0.1 and 1000 pass, while 0.05 and 1000.5 throw. NaN has
    // to be refused as well, although it compares as neither too small nor too large.
    viewport->setBoardThickness(0.1);
    viewport->setBoardThickness(1000);
    EXPECT_DOUBLE_EQ(viewport->drawState->boardThickness, 1000);
    // Typed values need a running operation or a tool that can start one.
    viewport->setTool(0);
    EXPECT_FALSE(viewport->runToolStep([&] { viewport->applyNumbers(QStringLiteral("20")); }));
    EXPECT_EQ(lastMessage, QStringLiteral("Start a drawing or editing operation first"));
    // The rectangle tool can start from typed values alone, but it needs two. A single 20 is
    // refused with a message naming what is missing, and no object is made.
    viewport->setTool(2);
    EXPECT_FALSE(viewport->runToolStep([&] { viewport->applyNumbers(QStringLiteral("20")); }));
    EXPECT_EQ(lastMessage, QStringLiteral("Rectangle needs width, depth"));
    EXPECT_EQ(objects().size(), count);
}

} // namespace
