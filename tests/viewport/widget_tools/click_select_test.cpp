// Click and drag selection with the Select tool through real mouse input.
#include "tests/viewport/widget_tools/tool_input_support.h"

namespace {

using ruvo::SelectionItem;

class ClickSelectTest : public wt::ToolInputTest {
protected:
    void SetUp() override
    {
        wt::ToolInputTest::SetUp();
        setObjects({wt::box("a", 0, 0, 0), wt::box("b", 300, 0, 0), wt::box("c", 600, 0, 0)});
        lookTop({350, 50, 100}, 1500);
        viewport->setTool(0);
    }
    QPointF centre(double x) { return screen({x + 50, 50, 100}); }
    QStringList ids(std::initializer_list<const char*> names)
    {
        QStringList list;
        for (const char* name : names)
            list.append(QString::fromLatin1(name));
        return list;
    }
    // The objects of the selection items in order (a click may select a face of one).
    QStringList selected()
    {
        QStringList list;
        for (const SelectionItem& item : viewport->selection.items)
            list.append(item.objectId);
        return list;
    }
};

TEST_F(ClickSelectTest, ClicksPickAndShiftToggles)
{
    click(centre(0));
    EXPECT_EQ(selected(), ids({"a"}));
    click(centre(300), Qt::ShiftModifier);
    EXPECT_EQ(selected(), ids({"a", "b"}));
    click(centre(0), Qt::ShiftModifier);
    EXPECT_EQ(selected(), ids({"b"}));
    // Empty space: Shift keeps the selection, a plain click empties it.
    const QPointF empty = screen({350, 600, 0});
    click(empty, Qt::ShiftModifier);
    EXPECT_EQ(selected(), ids({"b"}));
    click(empty);
    EXPECT_TRUE(selected().empty());
    // A release 4 px from the press (sum of both directions) is still a click.
    drag(centre(600), centre(600) + QPointF(2, 2));
    EXPECT_EQ(selected(), ids({"c"}));
}

TEST_F(ClickSelectTest, DragsSelectByWindowOrCrossing)
{
    viewport->setRegionSelectionTypes(8); // whole objects only
    // From left to right only what lies wholly inside counts.
    const QPointF left = screen({-50, -60, 0});
    const QPointF middle = screen({480, 160, 0});
    drag(left, middle);
    EXPECT_EQ(selected(), ids({"a", "b"}));
    // Over the halves of b and c: a window takes nothing, a crossing both.
    const QPointF low = screen({380, -60, 0});
    const QPointF high = screen({650, 160, 0});
    drag(low, high);
    EXPECT_TRUE(selected().empty());
    drag(high, low);
    EXPECT_EQ(selected(), ids({"b", "c"}));
    // A release 5 px from its press is a (window) drag over nothing: it empties the selection.
    const QPointF empty = screen({350, 600, 0});
    drag(empty, empty + QPointF(3, 2), Qt::ShiftModifier);
    EXPECT_EQ(selected(), ids({"b", "c"}));
    drag(empty, empty + QPointF(3, 2));
    EXPECT_TRUE(selected().empty());
    // Shift-drag over two selected and one unselected: the two leave, the third is appended.
    drag(screen({580, -60, 0}), screen({720, 160, 0}));
    drag(screen({-50, -60, 0}), screen({150, 160, 0}), Qt::ShiftModifier);
    ASSERT_EQ(selected(), ids({"c", "a"}));
    drag(left, middle, Qt::ShiftModifier); // over a (selected) and b (not)
    EXPECT_EQ(selected(), ids({"c", "b"}));
}

} // namespace
