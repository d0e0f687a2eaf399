// Push/Pull and Offset pressed on the faces of a closed group and of a loose
// box, with the tools chosen from the window and real clicks in the view.
#include "tests/app/shell/shown_window_support.h"
#include "tests/viewport/widget/widget_test_support.h"

#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_tool_state.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/subshape_lookup.h"
#include "model/records/scene_hierarchy.h"

#include <QLineEdit>
#include <QStatusBar>

namespace {

class FaceToolPressTest : public shell_test::ShownWindowTest {
protected:
    // A box inside the group "g" at the origin and a loose box beside it.
    ruvo::MainWindow& scene()
    {
        std::vector<ruvo::Entity> objects = groupedBox(QStringLiteral("g"), QStringLiteral("in"), 0);
        objects.push_back(wt::box(QStringLiteral("loose"), 300, 0, 0));
        ruvo::MainWindow& main = shown(objects);
        look(*main.viewport, 5, {200, 50, 50}, 1400);
        return main;
    }
    static QPointF top(ruvo::Viewport& view, double x) { return view.projectToScreen({x + 50, 50, 100}); }
};

TEST_F(FaceToolPressTest, AClosedGroupIsEnteredBeforeItsFacesArePushedOrOffset)
{
    ruvo::MainWindow& main = scene();
    ruvo::Viewport& view = *main.viewport;
    for (const char* tool : {"tool_6", "tool_7"}) {
        SCOPED_TRACE(tool);
        command(main, tool);
        main.statusBar()->clearMessage();
        click(view, top(view, 0));
        EXPECT_EQ(main.statusBar()->currentMessage(), QStringLiteral("Double-click the group to edit its faces"));
        EXPECT_FALSE(view.previewState->firstPoint.has_value()) << "nothing was started";
        EXPECT_TRUE(view.selection.items.empty());
        EXPECT_FALSE(view.transaction.active);
    }

    // Entered, the same press starts a push of the box's top face.
    command(main, "tool_0");
    doubleClick(view, top(view, 0));
    ASSERT_EQ(view.selection.editContext, QStringLiteral("g"));
    command(main, "tool_6");
    click(view, top(view, 0));
    ASSERT_TRUE(view.previewState->firstPoint.has_value()) << main.statusBar()->currentMessage().toStdString();
    EXPECT_NEAR(view.previewState->firstPoint->z, 100.0, 1e-6);
    ASSERT_EQ(view.selection.items.size(), 1u);
    EXPECT_EQ(view.selection.items.front().objectId, QStringLiteral("in"));
    EXPECT_EQ(view.selection.items.front().kind, 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(FaceToolPressTest, OffsetSelectsTheFaceItStartsFrom)
{
    ruvo::MainWindow& main = scene();
    ruvo::Viewport& view = *main.viewport;
    command(main, "tool_7");
    ASSERT_TRUE(view.selection.items.empty());
    click(view, top(view, 300));
    ASSERT_TRUE(view.previewState->firstPoint.has_value()) << main.statusBar()->currentMessage().toStdString();
    ASSERT_EQ(view.selection.items.size(), 1u);
    const ruvo::SelectionItem picked = view.selection.items.front();
    EXPECT_EQ(picked.objectId, QStringLiteral("loose"));
    EXPECT_EQ(picked.kind, 1);
    EXPECT_EQ(picked.index, view.previewState->pickedElement.index);
    ASSERT_TRUE(view.previewState->pickFrame.has_value());
    EXPECT_NEAR(std::abs(view.previewState->pickFrame->normal.z), 1.0, 1e-9);

    // An object that is already selected keeps the selection it has.
    key(view, Qt::Key_Escape);
    view.selectObjects({QStringLiteral("loose")});
    command(main, "tool_7");
    click(view, top(view, 300));
    ASSERT_TRUE(view.previewState->firstPoint.has_value());
    ASSERT_EQ(view.selection.items.size(), 1u);
    EXPECT_EQ(view.selection.items.front().kind, 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

} // namespace

namespace {

class PushJoinTest : public shell_test::ShownWindowTest {};

TEST_F(PushJoinTest, APushThatJoinsANeighbourKeepsThePushedFaceSelected)
{
    // The low box "n" stands against the back of "a"; pushing the top of "a"
    // up joins the two, and the top face stays the selection on the joined solid.
    ruvo::MainWindow& main = shown({wt::box(QStringLiteral("a"), 0, 0, 0), wt::box(QStringLiteral("n"), 0, 100, 0, 100, 100, 50)});
    ruvo::Viewport& view = *main.viewport;
    look(view, 5, {50, 100, 50}, 1400);
    command(main, "tool_6");
    click(view, view.projectToScreen({50, 50, 100}));
    ASSERT_TRUE(view.previewState->firstPoint.has_value()) << main.statusBar()->currentMessage().toStdString();
    auto* box = main.findChild<QLineEdit*>(QStringLiteral("measurements"));
    ASSERT_TRUE(box);
    box->setFocus();
    box->setText(QStringLiteral("50"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(box, &enter);

    const auto& objects = main.document.data().objects;
    ASSERT_EQ(objects.size(), 1u) << messages.join('\n').toStdString();
    ASSERT_EQ(view.selection.items.size(), 1u);
    const ruvo::SelectionItem face = view.selection.items.front();
    EXPECT_EQ(face.objectId, objects.front().id);
    ASSERT_EQ(face.kind, 1);
    const TopoDS_Shape joined = ruvo::entityWorldShape(ruvo::worldPlacedEntity(objects, objects.front()));
    const ruvo::Bounds top = ruvo::shapeBounds(ruvo::subShape(joined, TopAbs_FACE, face.index));
    EXPECT_NEAR(top.min.z, 150.0, 1e-6);
    EXPECT_NEAR(top.max.z, 150.0, 1e-6);
    EXPECT_NEAR(top.max.y, 100.0, 1e-6);
}

} // namespace
