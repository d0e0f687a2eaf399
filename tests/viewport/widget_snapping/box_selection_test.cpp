// Box and lasso selection over a box and a line seen from above.
#include "tests/viewport/widget/viewport_input_support.h"
#include "viewport/widget/viewport_selection_state.h"

#include "geometry/exact/entity_shape.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <QPolygonF>
#include <TopoDS_Edge.hxx>

#include <algorithm>

using namespace ruvo;

namespace {

// Region selection is checked against a fixed scene in top view: a box at the origin and a
// slanting line to its right. The fixture turns world points into screen rectangles or lassos,
// hands them straight to the viewport, and compares the returned items with the expected ones. An
// item is an id, a kind (0 whole object, 1 face, 2 edge, 3 vertex) and an index. The last test
// goes through real mouse events instead, because there the drag direction decides between window
// and crossing.
class BoxSelectionTest : public wt::ViewportTest {
protected:
    void SetUp() override
    {
        wt::ViewportTest::SetUp();
        if (HasFatalFailure())
            return;
        // The line runs from x = 200 to x = 260, so a region that ends at x = 110 or 150 leaves it
        // out and one that ends at 300 takes it in.
        Entity line = makeBrepEntity(BRepBuilderAPI_MakeEdge(gp_Pnt(200, 20, 0), gp_Pnt(260, 80, 0)).Edge(), "line",
                                     QString(), {});
        line.id = "line";
        setObjects({wt::box("box", 0, 0, 0), line});
        viewport->setStandardView(0);
        // The pose is read after the standard view is set, so the view's direction is kept and
        // only target and distance are replaced.
        CameraPose pose = viewport->cameraPose();
        pose.target = {130, 50, 0};
        pose.distance = 500;
        viewport->setCameraPose(pose);
        // With auto mode off and kind 0, hits are whole objects; tests that want elements change
        // these two fields themselves.
        viewport->selectionState->selectionAutoMode = false;
        viewport->selection.pickKind = 0;
    }

    // The screen rectangle spanned by two world points on z = 0.
    QRectF span(Vec3 a, Vec3 b) const
    {
        // The second point can project left of or above the first, which would give a negative
        // width or height; normalized() swaps the sides.
        return QRectF(viewport->projectToScreen(a), viewport->projectToScreen(b)).normalized();
    }

    static bool has(const std::vector<SelectionItem>& items, const QString& id, int kind)
    {
        // The index is left out of the comparison, so one element of the given kind is enough.
        return std::any_of(items.begin(), items.end(),
                           [&](const SelectionItem& i) { return i.objectId == id && i.kind == kind; });
    }
};

} // namespace

TEST_F(BoxSelectionTest, WindowAndCrossingInObjectMode)
{
    const QRectF all = span({-10, -10, 0}, {110, 110, 0});
    EXPECT_EQ(viewport->boxSelect(all, false), (std::vector<SelectionItem>{{"box", 0, 0}}));
    // This rectangle cuts the box at x = 50: a window must hold the object whole and finds
    // nothing, a crossing needs only to touch it.
    const QRectF half = span({50, -10, 0}, {150, 110, 0});
    EXPECT_TRUE(viewport->boxSelect(half, false).empty());
    EXPECT_EQ(viewport->boxSelect(half, true), (std::vector<SelectionItem>{{"box", 0, 0}}));
    const QRectF both = span({-10, -10, 0}, {300, 110, 0});
    // The vectors are compared in order, so the box must come before the line.
    EXPECT_EQ(viewport->boxSelect(both, false), (std::vector<SelectionItem>{{"box", 0, 0}, {"line", 0, 0}}));
}

TEST_F(BoxSelectionTest, AutoModeGivesElementsAndFaceModeTakesCurvesByEdges)
{
    viewport->selectionState->selectionAutoMode = true;
    // The same half rectangle as a crossing now yields the touched faces, edges and vertices in
    // one list.
    const auto hits = viewport->boxSelect(span({50, -10, 0}, {150, 110, 0}), true);
    EXPECT_TRUE(has(hits, "box", 1));
    EXPECT_TRUE(has(hits, "box", 2));
    EXPECT_TRUE(has(hits, "box", 3));
    // Element indices start at 1 and whole objects carry 0, so this also shows that no whole
    // object slipped into the list.
    for (const SelectionItem& item : hits)
        EXPECT_GE(item.index, 1);

    viewport->selectionState->selectionAutoMode = false;
    viewport->selection.pickKind = 1;
    // A window around both objects in face mode: the box gives its faces, while the line has none
    // and is represented by its edge.
    const auto faces = viewport->boxSelect(span({-10, -10, 0}, {300, 110, 0}), false);
    EXPECT_TRUE(has(faces, "box", 1));
    EXPECT_FALSE(has(faces, "box", 2));
    // Counts the box's items of whatever kind, so an extra edge or vertex would upset the six as
    // well as a missing face.
    EXPECT_EQ(std::count_if(faces.begin(), faces.end(), [](const SelectionItem& i) { return i.objectId == "box"; }), 6);
    EXPECT_TRUE(has(faces, "line", 2));
}

TEST_F(BoxSelectionTest, TypeFilterAndLasso)
{
    const QRectF all = span({-10, -10, 0}, {300, 110, 0});
    viewport->setRegionSelectionTypes(0);
    // The crossing covers both objects, so the empty result comes from the type filter and not
    // from the geometry.
    EXPECT_TRUE(viewport->boxSelect(all, true).empty());
    EXPECT_EQ(QSettings().value("selection/regionTypes").toInt(), 0);
    viewport->setRegionSelectionTypes(8 | 16);
    // The mask asked for is 24, but object mode shows 8 of it, the same value it shows below once
    // the filter is cleared.
    EXPECT_EQ(viewport->regionTypesShown(), 8);
    EXPECT_EQ(viewport->boxSelect(all, false), (std::vector<SelectionItem>{{"box", 0, 0}, {"line", 0, 0}}));
    // An empty optional removes the stored key, whereas 0 is stored as a real choice of no types.
    viewport->setRegionSelectionTypes(std::nullopt);
    EXPECT_FALSE(QSettings().contains("selection/regionTypes"));
    EXPECT_EQ(viewport->regionTypesShown(), 8);

    // A lasso inside the box's outline encloses nothing; one around it encloses the box.
    const auto p = [&](double x, double y) { return viewport->projectToScreen({x, y, 0}); };
    const QPolygonF small{p(20, 20), p(80, 20), p(80, 80), p(20, 80)};
    EXPECT_TRUE(viewport->regionSelect(small, 0).empty());
    // The second argument 1 means crossing: the lasso lies over the box, which is enough even
    // though it reaches none of the outline.
    EXPECT_EQ(viewport->regionSelect(small, 1), (std::vector<SelectionItem>{{"box", 0, 0}}));
    // Five corners with a peak at (60, -60) make a shape that is no rectangle; it ends at x = 140,
    // short of the line.
    const QPolygonF around{p(-20, -20), p(60, -60), p(140, -20), p(140, 140), p(-20, 140)};
    EXPECT_EQ(viewport->regionSelect(around, 0), (std::vector<SelectionItem>{{"box", 0, 0}}));
    // Two points enclose no area, so even a crossing across the box's diagonal selects nothing.
    EXPECT_TRUE(viewport->regionSelect(QPolygonF{p(0, 0), p(100, 100)}, 1).empty());

    // Shift toggles: hits already selected go, the others are appended.
    viewport->selection.items = {{"box", 0, 0}};
    viewport->applyRegionHits({{"box", 0, 0}, {"line", 0, 0}}, true);
    EXPECT_EQ(viewport->selection.items, (std::vector<SelectionItem>{{"line", 0, 0}}));
}

// A 3000 mm line seen so closely that both its ends lie off the view: a drag
// over its middle from right to left crosses it and selects it, whichever way
// the line was drawn; from left to right the window does not hold it whole.
class OffScreenEndsTest : public wt::ViewportInput<> {};

TEST_F(OffScreenEndsTest, ACrossingDragOverTheMiddleSelectsTheLine)
{
    struct Case {
        const char* name;
        Vec3 from;
        Vec3 to;
    };
    const Case lines[] = {{"drawn left to right", {0, 0, 0}, {3000, 0, 0}},
                          {"drawn right to left", {3000, 0, 0}, {0, 0, 0}}};
    for (const Case& c : lines) {
        for (const bool crossing : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (crossing ? ", crossing" : ", window"));
            setObjects({wt::line("line", c.from, c.to)});
            // The camera looks at the middle of the line, which leaves 1500 mm to either end.
            lookTop({1500, 0, 0}, 500);
            // Guards the premise: with an end in view, the passes below would no longer be about
            // ends off the screen.
            ASSERT_FALSE(viewport->rect().contains(screen(c.from).toPoint()));
            ASSERT_FALSE(viewport->rect().contains(screen(c.to).toPoint()));
            viewport->setTool(0);
            viewport->selectionState->selectionAutoMode = false;
            viewport->selection.pickKind = 0;
            // Empties the selection, so that a line selected by the crossing pass cannot count as
            // a hit in the window pass.
            viewport->selectObjects({});
            // The two corners lie 100 mm above and below the line, so it passes through the
            // rectangle between them in both directions of drag.
            const QPointF right = screen({1600, 100, 0});
            const QPointF left = screen({1400, -100, 0});
            const QPointF press = crossing ? right : left;
            const QPointF release = crossing ? left : right;
            mouse(QEvent::MouseMove, press, Qt::NoButton, Qt::NoButton);
            mouse(QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
            mouse(QEvent::MouseMove, release, Qt::NoButton, Qt::LeftButton);
            // On release the button is named as the cause but is no longer among the buttons held.
            mouse(QEvent::MouseButtonRelease, release, Qt::LeftButton, Qt::NoButton);
            const std::vector<SelectionItem> expected
                = crossing ? std::vector<SelectionItem>{{"line", 0, 0}} : std::vector<SelectionItem>{};
            EXPECT_EQ(viewport->selection.items, expected);
        }
    }
}
