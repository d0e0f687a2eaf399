// The Lasso Select tool, Divide and Weld, "Style selected dimension…" and the
// Free 3D switch, driven through their commands and real input.
#include "tests/app/shell/shown_window_support.h"
#include "tests/viewport/widget/widget_test_support.h"

#include "geometry/exact/entity_shape.h"
#include "model/document/dimension_anchors.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_dimension_state.h"
#include "viewport/widget/viewport_divide_state.h"
#include "viewport/widget/viewport_draw_state.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_tool_state.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepGProp.hxx>
#include <BRep_Builder.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Compound.hxx>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStatusBar>
#include <QWindow>

#include <algorithm>

namespace {

using shell_test::WindowTest;

// The lookup goes through the "commandId" property, which is separate from the object name that
// findChild matches elsewhere in these tests. The first match wins, and an unknown id gives null,
// so a caller asserts the result before using it the first time.
QAction* commandNamed(ruvo::MainWindow& main, const QString& id)
{
    for (QAction* action : main.findChildren<QAction*>())
        if (action->property("commandId").toString() == id)
            return action;
    return nullptr;
}

ruvo::Entity box(const QString& id, double x)
{
    return wt::box(id, x, 0, 0);
}

// The id is set again after the entity is built, so a test can name the object in a selection and
// find it in the document by the same short id.
ruvo::Entity exactEntity(const TopoDS_Shape& shape, const QString& id)
{
    ruvo::Entity e = ruvo::makeBrepEntity(shape, id, QString(), {});
    e.id = id;
    return e;
}

// MapShapes enters a shared subshape once, whatever its orientation, so the count is of distinct
// shapes. Two edges that share an end give 3 vertices here, while an explorer walking edge by edge
// would meet 4.
int countOf(const TopoDS_Shape& shape, TopAbs_ShapeEnum type)
{
    TopTools_IndexedMapOfShape map;
    TopExp::MapShapes(shape, type, map);
    return map.Extent();
}

class CommandsTest : public shell_test::ShownWindowTest {
protected:
    // Builds the shape from the document as it stands at the call, with the object's place in the
    // hierarchy applied, so call it again after an edit. The lookup result is dereferenced
    // directly: the id must exist.
    TopoDS_Shape worldShape(ruvo::MainWindow& main, const QString& id)
    {
        const auto& objects = main.document.data().objects;
        return ruvo::entityWorldShape(ruvo::worldPlacedEntity(objects, *ruvo::findEntity(objects, id)));
    }
};

TEST_F(CommandsTest, LassoAroundTwoOfThreeBoxesSelectsThoseTwo)
{
    ruvo::MainWindow& main = shown({box("a", 0), box("b", 200), box("c", 400)});
    ruvo::Viewport& view = *main.viewport;
    view.setStandardView(0);
    ruvo::CameraPose pose = view.cameraPose();
    pose.target = {250, 50, 50};
    pose.distance = 900;
    view.setCameraPose(pose);
    // Draws a frame with the new camera before any model point is projected to the screen.
    view.grabFramebuffer();

    // Whole objects, as the "Object" entry of the selection mode asks.
    auto* mode = main.findChild<QComboBox*>(QStringLiteral("selectionMode"));
    ASSERT_TRUE(mode);
    mode->setCurrentIndex(1);

    QAction* lasso = main.findChild<QAction*>(QStringLiteral("tool_24"));
    ASSERT_TRUE(lasso);
    ASSERT_TRUE(lasso->isEnabled());
    // Both lassos pass through "c"; drawn rightwards they keep only what they
    // enclose, let go left of where they started they take what they cross.
    struct Case {
        std::vector<ruvo::Vec3> path; // press, moves, release
        QStringList selected;
    };
    // The side at x = 450 cuts through "c", which starts at 400. The first path starts at x = -50
    // and is let go at 450, so "c" is left out; the second runs the same outline backwards, ends
    // left of its start and takes "c" as well.
    const std::vector<Case> cases{
        {{{-50, -50, 0}, {-50, 150, 0}, {450, 150, 0}, {450, -50, 0}}, {"a", "b"}},
        {{{450, -50, 0}, {450, 150, 0}, {-50, 150, 0}, {-50, -50, 0}}, {"a", "b", "c"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected.join(',').toStdString());
        // Starts from an empty selection, so the second case cannot pass on what the first one
        // left selected.
        view.setSelection({});
        lasso->trigger();
        EXPECT_EQ(view.toolState->tool, 24);
        const QPointF press = view.projectToScreen(c.path.front());
        mouse(view, QEvent::MouseMove, press, Qt::NoButton, Qt::NoButton);
        mouse(view, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
        // Sends the points between press and release, which are indices 1 and 2 of the four. A
        // move reports no button of its own but keeps the left one in the held set, as a real drag
        // does.
        for (std::size_t i = 1; i + 1 < c.path.size(); ++i)
            mouse(view, QEvent::MouseMove, view.projectToScreen(c.path[i]), Qt::NoButton, Qt::LeftButton);
        // Let go without a move there first: the release point still closes the lasso.
        const QPointF release = view.projectToScreen(c.path.back());
        mouse(view, QEvent::MouseButtonRelease, release, Qt::LeftButton, Qt::NoButton);
        QStringList ids;
        for (const ruvo::SelectionItem& item : view.selection.items) {
            EXPECT_EQ(item.kind, 0);
            ids << item.objectId;
        }
        // Lists compare in order, and the order in which the lasso adds objects is not what is
        // tested.
        ids.sort();
        EXPECT_EQ(ids, c.selected);
        EXPECT_FALSE(view.inputState->lassoActive);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(CommandsTest, DivideByATypedOrMovedCountGivesEqualPartsAsOneUndoStep)
{
    // At 600 mm the line divides evenly by the counts used below: 100 mm for 6 parts, 150 for 4
    // and 75 for 8.
    const ruvo::Entity line = exactEntity(BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, 0), gp_Pnt(600, 0, 0)).Edge(), "line");
    ruvo::MainWindow& main = shown({line});
    QAction* divide = commandNamed(main, QStringLiteral("Divide"));
    ASSERT_TRUE(divide);
    ASSERT_TRUE(divide->isEnabled());

    // Nothing selected: the refusal is shown and nothing starts.
    divide->trigger();
    // This one refusal stays in the list for the rest of the test, so the later check for a size
    // of 1 means that neither division reported anything more.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.front(),
        QStringLiteral("Operation not completed: 請選一條 Edge，或同一物件的連續線段。 / Select an edge or connected chain"));
    EXPECT_NE(main.viewport->toolState->tool, 23);

    // The count typed into the measurements box, or chosen by moving the
    // mouse 20 px per part from where Divide started and clicking.
    struct Case {
        const char* road;
        int parts;
    };
    auto* measurements = main.findChild<QLineEdit*>(QStringLiteral("measurements"));
    ASSERT_TRUE(measurements);
    // A copy by value, against which the objects are compared after each undo.
    const std::vector<ruvo::Entity> before = main.document.data().objects;
    for (const Case& c : {Case{"typed", 4}, Case{"mouse", 8}}) {
        SCOPED_TRACE(c.road);
        const QPointF start(300, 300);
        // The cursor is placed before the command starts, because the mouse case measures its 20
        // px steps from this point.
        mouse(*main.viewport, QEvent::MouseMove, start, Qt::NoButton, Qt::NoButton);
        // Kind 2 selects an edge, where the lasso test sees kind 0 for a whole object. The line
        // has one edge, and edge numbers start at 1.
        main.viewport->setSelection({ruvo::SelectionItem{"line", 2, 1}});
        divide->trigger();
        EXPECT_EQ(main.viewport->toolState->tool, 23);
        // Divide opens with 6 parts, which is why the status text gives 600 / 6 = 100 mm for each.
        EXPECT_EQ(main.viewport->divideState->divideSegments, 6);
        EXPECT_TRUE(main.statusBar()->currentMessage().contains(QStringLiteral("每段 100.000000 mm")));

        const std::size_t steps = main.document.undoIndex();
        if (QByteArray(c.road) == "typed") {
            measurements->setText(QString::number(c.parts));
            // The key event goes straight to the box, so the case does not depend on which widget
            // has the focus.
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(measurements, &enter);
        } else {
            // The offset counts from the opening 6 parts, not from zero: 8 parts need 20 * (8 - 6)
            // = 40 px to the right, from x = 300 to 340.
            const QPointF moved = start + QPointF(20 * (c.parts - 6), 0);
            mouse(*main.viewport, QEvent::MouseMove, moved, Qt::NoButton, Qt::NoButton);
            EXPECT_EQ(main.viewport->divideState->divideSegments, c.parts);
            click(*main.viewport, moved);
        }

        EXPECT_EQ(main.document.undoIndex(), steps + 1);
        EXPECT_EQ(main.document.steps().back().label, QStringLiteral("Divide edge"));
        const TopoDS_Shape divided = worldShape(main, "line");
        EXPECT_EQ(countOf(divided, TopAbs_EDGE), c.parts);
        // The mass of linear properties is the curve's length, so each part is measured by itself;
        // the edge count alone would also accept unequal parts.
        for (TopExp_Explorer edge(divided, TopAbs_EDGE); edge.More(); edge.Next()) {
            GProp_GProps props;
            BRepGProp::LinearProperties(edge.Current(), props);
            EXPECT_NEAR(props.Mass(), 600.0 / c.parts, 1e-6);
        }
        EXPECT_EQ(main.viewport->toolState->tool, 0);
        EXPECT_TRUE(main.viewport->selection.items.empty());
        EXPECT_EQ(main.statusBar()->currentMessage(),
            QStringLiteral("已建立 %1 個等弧長區段；分割點可作 Endpoint 磁吸。").arg(c.parts));
        EXPECT_EQ(messages.size(), 1);
        // Undo proves that the division was a single step, and also gives the next case an
        // undivided line to start from.
        main.undoAction->trigger();
        EXPECT_TRUE(main.document.data().objects == before);
    }
}

TEST_F(CommandsTest, WeldJoinsTwoTouchingLinesIntoOneChain)
{
    BRep_Builder builder;
    TopoDS_Compound lines;
    builder.MakeCompound(lines);
    // The two edges are built separately, so each has its own vertex at (100, 0, 0). They touch
    // without sharing anything, which makes 4 distinct vertices before the weld.
    builder.Add(lines, BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, 0), gp_Pnt(100, 0, 0)).Edge());
    builder.Add(lines, BRepBuilderAPI_MakeEdge(gp_Pnt(100, 0, 0), gp_Pnt(100, 100, 0)).Edge());
    ruvo::MainWindow& main = shown({exactEntity(lines, "lines"), box("box", 300)});
    QAction* weld = commandNamed(main, QStringLiteral("Weld"));
    ASSERT_TRUE(weld);
    ASSERT_TRUE(weld->isEnabled());
    // With no wire at the start, the one found at the end must come from the weld.
    ASSERT_EQ(countOf(worldShape(main, "lines"), TopAbs_WIRE), 0);

    // Edges of two objects are refused and change nothing.
    const std::size_t steps = main.document.undoIndex();
    main.viewport->setSelection({ruvo::SelectionItem{"lines", 2, 1}, ruvo::SelectionItem{"box", 2, 1}});
    weld->trigger();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.front(), QStringLiteral("Operation not completed: Weld 需要同一物件的相連 Edge。"));
    EXPECT_EQ(main.document.undoIndex(), steps);

    main.viewport->setSelection({ruvo::SelectionItem{"lines", 2, 1}, ruvo::SelectionItem{"lines", 2, 2}});
    weld->trigger();
    // Still the single message from the refused attempt, so the accepted weld reported nothing.
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(main.document.undoIndex(), steps + 1);
    EXPECT_EQ(main.document.steps().back().label, QStringLiteral("Weld edges"));
    const TopoDS_Shape welded = worldShape(main, "lines");
    EXPECT_EQ(countOf(welded, TopAbs_WIRE), 1);
    EXPECT_EQ(countOf(welded, TopAbs_EDGE), 2);
    EXPECT_EQ(countOf(welded, TopAbs_VERTEX), 3) << "the touching ends become one vertex";
    EXPECT_TRUE(main.viewport->selection.items.empty());
}

TEST_F(CommandsTest, StyleSelectedDimensionAsksForAColourOnlyWithADimensionSelected)
{
    ruvo::MainWindow& main = shown({box("box", 0)});
    ruvo::ProjectData project = main.document.data();
    ruvo::ModelDimension dimension;
    dimension.id = QStringLiteral("dim");
    // The anchors lie 100 mm apart on the box's edge along x, and the placement moves the
    // dimension line to y = -50. Its middle is therefore (50, -50, 0), the point clicked below to
    // select it.
    dimension.anchors = {ruvo::makeDimensionAnchor(project.objects, "box", {0, 0, 0}),
        ruvo::makeDimensionAnchor(project.objects, "box", {100, 0, 0})};
    dimension.placement = {0, -50, 0};
    project.dimensions = {dimension};
    // The dimension enters by replacing the whole project, so the window has to be refreshed
    // before the camera is set and anything is clicked.
    main.document.reset(project);
    main.refresh();
    main.viewport->setStandardView(0);
    ruvo::CameraPose pose = main.viewport->cameraPose();
    pose.target = {50, 0, 0};
    pose.distance = 500;
    main.viewport->setCameraPose(pose);
    main.viewport->grabFramebuffer();

    QAction* style = commandNamed(main, QStringLiteral("Style selected dimension…"));
    ASSERT_TRUE(style);
    ASSERT_TRUE(style->isEnabled());
    int asked = 0;
    QColor answer;
    // Replaces the colour dialog. The answer is captured by reference, so each case sets it before
    // triggering the command, and its default, an invalid colour, stands for Cancel. The initial
    // colour is expected to be the same on each call, even after the dimension has been turned
    // red.
    ruvo::shellDialogs().colour = [&](QWidget*, const QColor& initial, const QString& title) {
        ++asked;
        EXPECT_EQ(initial, QColor(QStringLiteral("#AEDDCB")));
        EXPECT_TRUE(title.isEmpty());
        return answer;
    };
    const std::size_t steps = main.document.undoIndex();
    style->trigger();
    // Without a selected dimension the command refuses before it opens the dialog.
    EXPECT_EQ(asked, 0);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.front(), QStringLiteral("Operation not completed: Click a dimension line or text first"));

    struct Case {
        const char* kindEntry; // chosen first from the Dimension type submenu
        QColor colour;         // the dialog's answer, invalid for Cancel
        const char* refusal;   // empty when the style is applied
        ruvo::DimensionKind kind;
    };
    // The order matters. The first two rows, a cancel and a refused change of kind, leave the
    // dimension untouched, so it can be compared with the original; after an applied row that
    // comparison would fail. The last two rows each add one step.
    const Case cases[] = {{"Vertical · 垂直", QColor(), "", ruvo::DimensionKind::Aligned},
        {"Angular · 角度", QColor(Qt::red), "Changing between angular and linear dimensions requires new references",
            ruvo::DimensionKind::Aligned},
        {"Vertical · 垂直", QColor(Qt::red), "", ruvo::DimensionKind::Vertical},
        {"Radius · 半徑", QColor(Qt::blue), "", ruvo::DimensionKind::Radius}};
    std::size_t applied = 0;
    // Set once in the viewport, this height must reach the stored dimension when a style is
    // applied, and must not when it is cancelled or refused.
    main.viewport->dimensionState->dimensionTextHeight = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kindEntry);
        messages.clear();
        commandNamed(main, QString::fromUtf8(c.kindEntry))->trigger();
        // Select the dimension by clicking its line with the Select tool.
        main.viewport->setTool(0);
        click(*main.viewport, main.viewport->projectToScreen({50, -50, 0}));
        EXPECT_EQ(main.viewport->dimensionState->selectedDimensionId, QStringLiteral("dim"));
        answer = c.colour;
        const int before = asked;
        style->trigger();
        // The dialog is asked for in the refused row too: the change of kind is rejected after the
        // colour has been chosen.
        EXPECT_EQ(asked, before + 1);
        const ruvo::ModelDimension& now = main.document.data().dimensions.front();
        EXPECT_EQ(now.kind, c.kind);
        if (QByteArray(c.refusal).isEmpty() && c.colour.isValid()) {
            EXPECT_TRUE(messages.isEmpty());
            // The macro evaluates its arguments once, so the counter rises by one per applied row:
            // steps + 1 for Vertical, then steps + 2 for Radius.
            EXPECT_EQ(main.document.undoIndex(), steps + ++applied);
            EXPECT_EQ(main.document.steps().back().label, QStringLiteral("Dimension style"));
            EXPECT_EQ(now.color, c.colour);
            EXPECT_EQ(now.textHeight, 20.0);
        } else {
            // A cancel is silent, while a refusal gives exactly one message; neither adds an undo
            // step.
            EXPECT_EQ(messages.size(), QByteArray(c.refusal).isEmpty() ? 0 : 1);
            if (!messages.isEmpty())
                EXPECT_EQ(messages.front(), QStringLiteral("Operation not completed: ") + QString::fromUtf8(c.refusal));
            EXPECT_EQ(main.document.undoIndex(), steps + applied);
            EXPECT_EQ(now, dimension);
        }
    }
}

TEST_F(CommandsTest, FreeThreeDimensionalDrawingSwitchIsStoredAndExplained)
{
    ruvo::MainWindow& main = withProject({});
    auto* free3d = main.findChild<QCheckBox*>(QStringLiteral("freeDrawingToggle"));
    ASSERT_TRUE(free3d);
    EXPECT_TRUE(free3d->isEnabled());
    EXPECT_TRUE(free3d->isChecked());
    EXPECT_TRUE(main.viewport->drawState->free3dDrawing);
    EXPECT_NE(free3d->statusTip(), QStringLiteral("Not available in this build"));

    free3d->click();
    EXPECT_FALSE(main.viewport->drawState->free3dDrawing);
    // The fallback is the opposite of the expected value, so a setting that was never written
    // fails here instead of passing by default. The check after the second click does the same
    // with false.
    EXPECT_FALSE(QSettings().value(QStringLiteral("drawing/free3d"), true).toBool());
    EXPECT_EQ(main.statusBar()->currentMessage(), QStringLiteral("工作平面鎖定：平面工具會投影到目前工作平面。"));
    // The second click tests the way back, and leaves the stored setting on, the state the test
    // found at its start.
    free3d->click();
    EXPECT_TRUE(main.viewport->drawState->free3dDrawing);
    EXPECT_TRUE(QSettings().value(QStringLiteral("drawing/free3d"), false).toBool());
    EXPECT_EQ(main.statusBar()->currentMessage(), QStringLiteral("自由 3D：磁吸保留真實高度；方向鍵可鎖軸，下鍵解鎖。"));
    EXPECT_TRUE(messages.isEmpty());
}

} // namespace
