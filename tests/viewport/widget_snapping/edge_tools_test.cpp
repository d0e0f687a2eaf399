// Divide and weld from the viewport: each an undoable commit on the exact shape.
#include "tests/support/error_text.h"
#include "tests/viewport/widget/widget_test_support.h"
#include "viewport/widget/viewport_tool_state.h"
#include "viewport/widget/viewport_divide_state.h"

#include "geometry/exact/entity_shape.h"
#include "model/records/scene_hierarchy.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <TopAbs_ShapeEnum.hxx>

using namespace ruvo;

namespace {

// Builds a straight edge from the origin along +X, so arc length equals x and the nth division
// point can be checked by its x alone.
Entity lineEntity(const QString& id, double lengthMm)
{
    Entity e = makeBrepEntity(BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, 0), gp_Pnt(lengthMm, 0, 0)).Edge(), id, QString(), {});
    e.id = id;
    return e;
}

class EdgeToolsTest : public wt::ViewportTest {
protected:
    void SetUp() override
    {
        wt::ViewportTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the code below would run on a viewport that may not exist.
        if (HasFatalFailure())
            return;
        setObjects({lineEntity("line", 600), wt::box("box", 0, 200, 0)});
        viewport->messageCallback = [this](const QString& text) { messages.append(text); };
    }

    // Counts edges in the document's stored shape, so it sees committed geometry and not a running
    // divide's preview. The id must exist, because the lookup result is dereferenced unchecked.
    int edgesOf(const QString& id) const
    {
        return subShapeCount(entityWorldShape(*findEntity(document->data().objects, id)), TopAbs_EDGE);
    }

    QStringList messages;
};

} // namespace

TEST_F(EdgeToolsTest, DivideALineIntoEqualPartsAsOneUndoStep)
{
    // The line is picked with 0, 0 instead of as an edge (2, 1). That is enough here, while the
    // same kind of item on the box is refused in the next test.
    viewport->selection.items = {SelectionItem{"line", 0, 0}};
    viewport->startDivide();
    EXPECT_EQ(viewport->toolState->tool, 23);
    EXPECT_EQ(viewport->divideState->divideSegments, 6);
    // Six segments need seven points, both ends included; 600 / 6 puts the second one at x = 100.
    ASSERT_EQ(viewport->divideState->divisionPoints.size(), 7u);
    EXPECT_NEAR(viewport->divideState->divisionPoints[1].x, 100.0, 1e-9);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.back().contains(QStringLiteral("每段 100.000000 mm"))) << messages.back().toStdString();

    EXPECT_EQ(varno_test::errorOf([&] { viewport->setDivideSegments(1); }), "Segments 範圍為 2–1000。");
    EXPECT_EQ(varno_test::errorOf([&] { viewport->setDivideSegments(1001); }), "Segments 範圍為 2–1000。");
    // Both limits are themselves accepted: a throw from either call would fail the test.
    viewport->setDivideSegments(1000);
    viewport->setDivideSegments(2);
    // The results fit one segment per 20 px of travel, counted from the 6 at the start and not
    // from the 2 just set: 79 px holds three whole steps, giving 9, and 20000 px would give 1006
    // but is held at 1000.
    const int x = viewport->divideState->divideStartX;
    EXPECT_EQ(divideCountForCursor(*viewport->divideState, x + 40), 8);
    EXPECT_EQ(divideCountForCursor(*viewport->divideState, x + 79), 9);
    EXPECT_EQ(divideCountForCursor(*viewport->divideState, x - 80), 2);
    EXPECT_EQ(divideCountForCursor(*viewport->divideState, x + 20000), 1000);
    // Finishing uses the current count, so it goes back to 6 before the commit.
    viewport->setDivideSegments(6);

    const std::size_t steps = document->undoIndex();
    viewport->finishDivide();
    EXPECT_EQ(document->undoIndex(), steps + 1);
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Divide edge"));
    EXPECT_EQ(edgesOf("line"), 6);
    EXPECT_EQ(viewport->toolState->tool, 0);
    // An empty list and a first item without an object id both count as nothing selected.
    EXPECT_TRUE(viewport->selection.items.empty() || viewport->selection.items.front().objectId.isEmpty());
    EXPECT_EQ(messages.back(), QStringLiteral("已建立 6 個等弧長區段；分割點可作 Endpoint 磁吸。"));

    // Weld two neighbouring parts back into one edge chain, then undo it.
    const QByteArray divided = findEntity(document->data().objects, "line")->geometryData;
    // Edge items carry 2 and an edge number starting at 1, so these are the first two parts.
    viewport->selection.items = {SelectionItem{"line", 2, 1}, SelectionItem{"line", 2, 2}};
    viewport->weldSelectedEdges();
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Weld edges"));
    // The edge count stays at 6 after a weld, so only the changed geometry bytes show that it did
    // something.
    EXPECT_NE(findEntity(document->data().objects, "line")->geometryData, divided);
    EXPECT_EQ(edgesOf("line"), 6); // the parts stay, joined into one chain
    EXPECT_TRUE(viewport->selection.items.empty() || viewport->selection.items.front().objectId.isEmpty());
    // Weld and divide are separate steps: the first undo restores the divided bytes exactly, the
    // second the single edge.
    document->undo();
    EXPECT_EQ(findEntity(document->data().objects, "line")->geometryData, divided);
    document->undo();
    EXPECT_EQ(edgesOf("line"), 1);
}

TEST_F(EdgeToolsTest, RefusalsLeaveTheModelAsItWas)
{
    const std::size_t steps = document->undoIndex();
    viewport->selection.items.clear();
    EXPECT_EQ(varno_test::errorOf([&] { viewport->startDivide(); }), "請選一條 Edge，或同一物件的連續線段。 / Select an edge or connected chain");
    viewport->selection.items = {SelectionItem{"box", 0, 0}};
    EXPECT_EQ(varno_test::errorOf([&] { viewport->startDivide(); }), "Divide 需要 Edge，不是 Face 或 Solid。");
    // Edges of two different objects are refused by divide and weld alike, each with its own
    // message.
    viewport->selection.items = {SelectionItem{"line", 2, 1}, SelectionItem{"box", 2, 1}};
    EXPECT_EQ(varno_test::errorOf([&] { viewport->startDivide(); }), "Divide 請一次選取同一物件的相連邊線。");
    EXPECT_EQ(varno_test::errorOf([&] { viewport->weldSelectedEdges(); }), "Weld 需要同一物件的相連 Edge。");
    // The failed starts above left no divide running, so there is no count to change.
    EXPECT_EQ(varno_test::errorOf([&] { viewport->setDivideSegments(4); }), "請先選取線條並啟動 Divide。");
    viewport->selection.items.clear();
    EXPECT_EQ(varno_test::errorOf([&] { viewport->weldSelectedEdges(); }), "請選取同一物件的相連 Edge。");

    // The model changes under a running divide: the finish refuses.
    viewport->selection.items = {SelectionItem{"line", 2, 1}};
    viewport->startDivide();
    // Editing the box, not the divided line, is already enough to make the running divide stale.
    document->edit("box", [](Entity& e) { e.width = 150; }, QStringLiteral("Properties"));
    EXPECT_EQ(varno_test::errorOf([&] { viewport->finishDivide(); }), "模型已改變，請重新選取線條後 Divide。");
    EXPECT_EQ(edgesOf("line"), 1);
    // The one extra step is the box edit; the refused finish adds none.
    EXPECT_EQ(document->undoIndex(), steps + 1);
}

TEST_F(EdgeToolsTest, ATypedWholeCountDividesAtOnce)
{
    viewport->selection.items = {SelectionItem{"line", 0, 0}};
    viewport->startDivide();
    const auto typed = [&](const char* text) {
        // Yields the error text, or an empty string when the input is accepted.
        return varno_test::errorOf([&] { viewport->applyNumbers(QString::fromUtf8(text)); });
    };
    const std::size_t steps = document->undoIndex();
    // A fraction and a pair of numbers get the same refusal.
    for (const char* bad : {"2.5", "3,4"})
        EXPECT_EQ(typed(bad), "Segments 必須是整數 / Enter an integer segment count") << bad;
    EXPECT_EQ(typed("1"), "Segments 範圍為 2–1000。");
    EXPECT_EQ(document->undoIndex(), steps);
    // The refused entries left the divide running, so this one commits straight away, with no
    // restart and no call to finishDivide.
    EXPECT_EQ(typed("4"), "");
    EXPECT_EQ(document->undoIndex(), steps + 1);
    EXPECT_EQ(edgesOf("line"), 4);
}
