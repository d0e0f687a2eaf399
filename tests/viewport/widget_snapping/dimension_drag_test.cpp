// Dragging and restyling a model dimension from the view: one undo step each.
#include "tests/support/error_text.h"
#include "tests/viewport/widget/viewport_input_support.h"
#include "tests/viewport/widget/widget_test_support.h"
#include "viewport/widget/viewport_snap_state.h"
#include "viewport/widget/viewport_dimension_state.h"

#include "model/document/dimension_anchors.h"

#include <QApplication>
#include <QMouseEvent>

#include <cmath>

using namespace ruvo;

namespace {

// A dimension on the lower edge of a box is grabbed by its line or its text, dragged, and written
// back as one undo step. During the drag the change lives in a separate dragged copy, and the
// document gets it when the drag is finished. Some tests call the begin, drag and finish methods
// directly with snapping off; the derived fixture sends mouse events with default snapping. Screen
// points are computed from the stored dimension, so they follow it wherever it currently lies.
class DimensionDragTest : public wt::ViewportTest {
protected:
    void SetUp() override
    {
        wt::ViewportTest::SetUp();
        if (HasFatalFailure())
            return;
        ProjectData project;
        project.objects = {wt::box("box", 0, 0, 0)};
        ModelDimension d;
        d.id = "dim";
        // The anchors are made against the project's objects, so the box has to be in the list
        // already.
        d.anchors = {makeDimensionAnchor(project.objects, "box", {0, 0, 0}),
                     makeDimensionAnchor(project.objects, "box", {100, 0, 0})};
        d.placement = {0, -50, 0};
        // Counted from the placement: the text stands at (0, -200, 0), 150 mm from the dimension
        // line, so a press on one does not meet the other.
        d.textOffset = {0, -150, 0};
        project.dimensions = {d};
        // The dimension arrives with the whole project, and the viewport is then brought up to
        // date with the new document.
        document->reset(project);
        viewport->syncDocument();
        viewport->setStandardView(0);
        CameraPose pose = viewport->cameraPose();
        pose.target = {50, -50, 0};
        pose.distance = 500;
        viewport->setCameraPose(pose);
        viewport->snapState->snapSettings.active = false; // plain plane points, so every delta is known
    }

    // Reads the document on each call, so the result follows edits and undos; it needs at least
    // one dimension to be there.
    const ModelDimension& stored() const { return document->data().dimensions.front(); }

    // A point 3/4 along the dimension line, `offset` pixels off it on screen.
    QPointF onLine(double offset) const
    {
        const auto line = linearDimensionGeometry(document->data().objects, stored());
        const QPointF a = viewport->projectToScreen(line->lineStart);
        const QPointF b = viewport->projectToScreen(line->lineEnd);
        const QPointF d = b - a;
        // The line's direction turned by a right angle and scaled to one pixel. For a line running
        // (200, 0) on screen it is (0, 1), so an offset of 6 lies 6 px below the line.
        const QPointF n = QPointF(-d.y(), d.x()) / std::hypot(d.x(), d.y());
        return a + 0.75 * d + offset * n;
    }

};

// The same dimension grabbed and dragged with the mouse, snapping as set by default.
class DimensionMouseDragTest : public wt::ViewportInput<DimensionDragTest> {
protected:
    void SetUp() override
    {
        wt::ViewportInput<DimensionDragTest>::SetUp();
        if (HasFatalFailure())
            return;
        // The base setup has switched snapping off; this must come after it to bring the defaults
        // back.
        viewport->snapState->snapSettings.restoreDefaults();
        viewport->setTool(0);
    }
    // The text's anchor on screen, worked out again on each call because the placement and offset
    // may have changed.
    QPointF text() { return screen(stored().placement + stored().textOffset); }
    void press(QPointF at) { mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton); }
    // A move names no button as its cause but reports the left one as held.
    void drag(QPointF at) { mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton); }
    void release(QPointF at) { mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); }
};

} // namespace

TEST_F(DimensionMouseDragTest, TextDraggedBesideTheLinesThroughItsStartLandsOnThem)
{
    // 100 mm along X on screen from where the text was grabbed, then off that line.
    const QPointF grab = text() + QPointF(8, -8);
    // 100 mm along X as a vector in pixels, which can be added to any grab point.
    const QPointF along = screen(stored().placement + stored().textOffset + Vec3{100, 0, 0}) - text();
    struct Case {
        const char* name;
        int key; // an arrow pressed during the drag, 0 for none
        double pixelsOff;
    };
    // At 4 px off, the line through the start attracts the text by itself; at 40 px the Right
    // arrow's lock to X has to hold it there.
    const Case cases[] = {{"inferred from the start", 0, 4.0}, {"locked to X", Qt::Key_Right, 40.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec3 before = stored().textOffset;
        press(grab);
        ASSERT_TRUE(viewport->dimensionState->dimensionDragging);
        // The drag is already under way when the arrow key arrives.
        drag(grab + 0.5 * along);
        if (c.key)
            key(c.key);
        const QPointF end = grab + along + QPointF(0, c.pixelsOff);
        drag(end);
        release(end);
        EXPECT_FALSE(viewport->dimensionState->dimensionDragging);
        EXPECT_NEAR(stored().textOffset.x, before.x + 100.0, 0.5);
        // Much tighter than the tolerance in x: the text must land on the line itself, not merely
        // near it.
        EXPECT_NEAR(stored().textOffset.y, before.y, 1e-6);
        EXPECT_EQ(stored().placement, (Vec3{0, -50, 0}));
        // Each case starts again from the original offset.
        document->undo();
        viewport->syncDocument();
    }
}

TEST_F(DimensionDragTest, LineIsGrabbedWithinSevenPixelsAndSlidesOnlySideways)
{
    ASSERT_TRUE(linearDimensionGeometry(document->data().objects, stored()));
    // Together with the press at 6 px below, this brackets the reach of seven pixels; the miss
    // selects no dimension.
    EXPECT_FALSE(viewport->beginDimensionDrag(onLine(7.2)));
    EXPECT_TRUE(viewport->dimensionState->selectedDimensionId.isEmpty());
    // An object is selected beforehand to show that grabbing the dimension clears the object
    // selection.
    viewport->selection.items = {SelectionItem{"box", 0, 0}};
    const QPointF press = onLine(6.0);
    ASSERT_TRUE(viewport->beginDimensionDrag(press));
    EXPECT_EQ(viewport->dimensionState->selectedDimensionId, QStringLiteral("dim"));
    EXPECT_FALSE(viewport->dimensionState->dimensionLabelHit);
    EXPECT_TRUE(viewport->selection.items.empty());

    // The dimension runs along X, so of this diagonal pull only the part across it, along Y, may
    // take effect.
    viewport->dragDimension(press + QPointF(40, 30)); // diagonally on screen
    const Vec3 before = stored().placement;
    // The stored dimension is unchanged until the drag is finished, so the moved position is read
    // from the dragged copy.
    EXPECT_NEAR(viewport->dimensionState->draggedDimension.placement.x, before.x, 1e-6);
    EXPECT_GT(std::fabs(viewport->dimensionState->draggedDimension.placement.y - before.y), 1.0);
    const std::size_t steps = document->undoIndex();
    viewport->finishDimensionDrag();
    EXPECT_EQ(document->undoIndex(), steps + 1);
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Move dimension"));
    EXPECT_FALSE(viewport->dimensionState->dimensionDragging);
    EXPECT_EQ(viewport->dimensionState->selectedDimensionId, QStringLiteral("dim"));
    EXPECT_NE(stored().placement, before);
    document->undo();
    // No sync is needed here, since stored() reads the document and not the viewport.
    EXPECT_EQ(stored().placement, before);
}

// Pressed with the Select tool, the dimension line is dragged; with Shift the
// same press starts a box selection instead and the dimension stays put.
TEST_F(DimensionDragTest, ShiftDragFromTheLineSelectsByBoxInsteadOfMovingIt)
{
    // The events are built by hand because this fixture has no mouse helper and the modifiers must
    // be part of each event.
    const auto mouse = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton, buttons, modifiers);
        QApplication::sendEvent(viewport.get(), &event);
    };
    const struct {
        Qt::KeyboardModifiers modifiers;
        bool moved;
        bool selects;
    } cases[] = {{Qt::NoModifier, true, false}, {Qt::ShiftModifier, false, true}};
    for (const auto& c : cases) {
        // Emptied before each pass, so items found afterwards come from this drag.
        viewport->selection.items.clear();
        const Vec3 before = stored().placement;
        const std::size_t steps = document->undoIndex();
        // Leftwards across the box, so the box touches the rectangle.
        const QPointF press = onLine(0.0);
        // From about (75, -50) to (-50, 150) the rectangle covers the box's left part; dragged
        // leftwards it is a crossing, for which touching is enough.
        const QPointF release = viewport->projectToScreen({-50, 150, 0});
        mouse(QEvent::MouseButtonPress, press, Qt::LeftButton, c.modifiers);
        mouse(QEvent::MouseMove, (press + release) / 2, Qt::LeftButton, c.modifiers);
        mouse(QEvent::MouseMove, release, Qt::LeftButton, c.modifiers);
        mouse(QEvent::MouseButtonRelease, release, Qt::NoButton, c.modifiers);
        EXPECT_EQ(stored().placement != before, c.moved) << int(c.modifiers);
        // Moving the dimension adds one step, selecting by box adds none.
        EXPECT_EQ(document->undoIndex(), steps + (c.moved ? 1 : 0)) << int(c.modifiers);
        EXPECT_EQ(!viewport->selection.items.empty(), c.selects) << int(c.modifiers);
        for (const SelectionItem& item : viewport->selection.items)
            EXPECT_EQ(item.objectId, QStringLiteral("box"));
        // The Shift pass made no step, so an undo there would not belong to it.
        if (c.moved) {
            document->undo();
            viewport->syncDocument();
        }
    }
}

TEST_F(DimensionDragTest, TextDragMovesOnlyTheTextOffset)
{
    // Eight pixels right of and above the text's anchor, a spot the label hit below confirms.
    const QPointF label = viewport->projectToScreen(stored().placement + stored().textOffset) + QPointF(8, -8);
    ASSERT_TRUE(viewport->beginDimensionDrag(label));
    EXPECT_TRUE(viewport->dimensionState->dimensionLabelHit);
    const QPointF right = viewport->projectToScreen(stored().placement + stored().textOffset + Vec3{100, 0, 0})
        - viewport->projectToScreen(stored().placement + stored().textOffset);
    viewport->dragDimension(label + right);
    // The offset started at x = 0, so a pull of 100 mm gives 100; y keeps its -150.
    EXPECT_NEAR(viewport->dimensionState->draggedDimension.textOffset.x, 100, 0.5);
    EXPECT_NEAR(viewport->dimensionState->draggedDimension.textOffset.y, -150, 0.5);
    EXPECT_EQ(viewport->dimensionState->draggedDimension.placement, stored().placement);
    viewport->finishDimensionDrag();
    EXPECT_NEAR(stored().textOffset.x, 100, 0.5);
}

TEST_F(DimensionDragTest, RestyleIsOneStepAndRefusesAngularSwitches)
{
    // Nothing has been selected yet, so the call is refused before any style is applied.
    EXPECT_EQ(varno_test::errorOf([&] { viewport->styleDimension(20, Qt::red, DimensionKind::Vertical); }),
              "Select a dimension first");
    viewport->dimensionState->selectedDimensionId = "dim";
    const std::size_t steps = document->undoIndex();
    EXPECT_EQ(varno_test::errorOf([&] { viewport->styleDimension(20, Qt::red, DimensionKind::Angular); }),
              "Changing between angular and linear dimensions requires new references");
    // The refused switch to angular must leave no step behind, not even for the size and colour
    // passed with it.
    EXPECT_EQ(document->undoIndex(), steps);
    viewport->styleDimension(20, QColor(Qt::red), DimensionKind::Vertical);
    // Height, colour and kind change together in a single step.
    EXPECT_EQ(document->undoIndex(), steps + 1);
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Dimension style"));
    EXPECT_EQ(stored().kind, DimensionKind::Vertical);
    EXPECT_EQ(stored().textHeight, 20);
    EXPECT_EQ(stored().color, QColor(Qt::red));
    document->undo();
    // The setup never sets a kind, so one undo returns to the default of a new dimension.
    EXPECT_EQ(stored().kind, DimensionKind::Aligned);
}
