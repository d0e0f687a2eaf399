// Selection commands and the group edit context on a small document.
#include "tests/viewport/widget/widget_test_support.h"
#include "viewport/widget/viewport_selection_state.h"
#include "viewport/widget/viewport_dimension_state.h"

using namespace ruvo;

namespace {

// Runs the selection commands on a group of three boxes, one of them hidden, beside a loose box,
// and checks the resulting items, edit context and callbacks. Commands such as selectObject and
// enterGroup update the selection state themselves. Where a test writes selection.items directly,
// it must call selectionChanged for the rest to follow. After a direct document edit,
// pruneSelection brings the selection and the context back in line with the document.
class SelectionCommandsTest : public wt::ViewportTest {
protected:
    void SetUp() override
    {
        wt::ViewportTest::SetUp();
        if (HasFatalFailure())
            return;
        Entity group(EntityKind::Group);
        group.id = "group";
        Entity a = wt::box("a", 0, 0, 0);
        a.parentId = "group";
        Entity b = wt::box("b", 200, 0, 0);
        b.parentId = "group";
        Entity hidden = wt::box("hidden", 400, 0, 0);
        hidden.parentId = "group";
        // Hidden by its own flag, so selecting all inside the group has something to leave out.
        hidden.visible = false;
        setObjects({group, a, b, hidden, wt::box("loose", 0, 300, 0)});
        viewport->messageCallback = [this](const QString& text) { messages.append(text); };
    }

    QStringList messages;
};

} // namespace

TEST_F(SelectionCommandsTest, GroupContextSelectAllAndExit)
{
    // A plain box cannot be entered, and the failed call leaves the context at the top level.
    EXPECT_THROW(viewport->enterGroup("loose"), std::runtime_error);
    EXPECT_TRUE(viewport->selection.editContext.isEmpty());
    viewport->selectAll();
    // At the top level the group stands for its children, so they are not listed themselves.
    EXPECT_EQ(viewport->selection.items, (std::vector<SelectionItem>{{"group", 0, 0}, {"loose", 0, 0}}));

    viewport->enterGroup("group");
    EXPECT_EQ(viewport->selection.editContext, QStringLiteral("group"));
    EXPECT_TRUE(viewport->selection.items.empty());
    EXPECT_EQ(messages.back(), QStringLiteral("Editing group · Esc exits"));
    viewport->selectAll();
    EXPECT_EQ(viewport->selection.items, (std::vector<SelectionItem>{{"a", 0, 0}, {"b", 0, 0}}));

    viewport->exitGroup();
    EXPECT_TRUE(viewport->selection.editContext.isEmpty());
    EXPECT_TRUE(viewport->selection.items.empty());
    // Leaving when no group is open does nothing and does not throw.
    viewport->exitGroup();
    EXPECT_TRUE(viewport->selection.editContext.isEmpty());
}

TEST_F(SelectionCommandsTest, FaceItemsAndPruneAfterOutsideEdits)
{
    // Any non-empty id will do here: the test only checks that selecting a face clears it.
    viewport->dimensionState->selectedDimensionId = "d";
    viewport->selectFace("loose", 3);
    EXPECT_EQ(viewport->selection.items, (std::vector<SelectionItem>{{"loose", 1, 3}}));
    EXPECT_TRUE(viewport->dimensionState->selectedDimensionId.isEmpty());
    viewport->setSelection({{"a", 0, 0}, {"a", 0, 0}, {"nothing", 0, 0}});
    // setSelection stores the list as given, including the repeated id and the unknown one.
    EXPECT_EQ(viewport->selection.items.size(), 3u);

    viewport->enterGroup("group");
    viewport->setSelection({{"a", 0, 0}, {"b", 1, 2}});
    // An agent hides the group being edited: the context moves up and its hidden items go.
    document->edit("group", [](Entity& e) { e.visible = false; }, "Visibility");
    viewport->pruneSelection();
    EXPECT_TRUE(viewport->selection.editContext.isEmpty());
    // Both boxes still have their own visible flag set; they are dropped because their parent is
    // hidden.
    EXPECT_TRUE(viewport->selection.items.empty());
}

TEST_F(SelectionCommandsTest, EmptyIdsRepeatedIdsAndTheSelectedLight)
{
    QStringList notified;
    int lightDrops = 0;
    viewport->selectionCallback = [&](const QString& id) { notified << id; };
    viewport->lightSelectionCallback = [&] { ++lightDrops; };

    viewport->selectObject("loose");
    viewport->selectObject("");
    EXPECT_TRUE(viewport->selection.items.empty());
    // Clearing by an empty id is also reported, with the empty id.
    EXPECT_EQ(notified, (QStringList{"loose", ""}));
    viewport->selectObjects({"loose", "group", "loose"});
    // A repeated id cancels itself: loose goes in, group goes in, and the second loose takes the
    // first one out.
    EXPECT_EQ(viewport->selection.items, (std::vector<SelectionItem>{{"group", 0, 0}}));

    // The commands drop a selected light without telling its listener.
    viewport->selectionState->selectedLightId = "light";
    // A drag in progress belongs to the selected light, so it must end together with that
    // selection.
    viewport->selectionState->lightDrag = LightDrag{};
    viewport->selectObject("loose");
    EXPECT_TRUE(viewport->selectionState->selectedLightId.isEmpty());
    EXPECT_FALSE(viewport->selectionState->lightDrag.has_value());
    EXPECT_EQ(lightDrops, 0);
    // A selection made elsewhere (a click) drops it and tells; an empty one keeps it.
    viewport->selectionState->selectedLightId = "light";
    viewport->selection.items.clear();
    viewport->selectionChanged();
    EXPECT_EQ(viewport->selectionState->selectedLightId, "light");
    viewport->selection.items = {{"loose", 0, 0}};
    viewport->selectionChanged();
    EXPECT_TRUE(viewport->selectionState->selectedLightId.isEmpty());
    EXPECT_EQ(lightDrops, 1);

    viewport->selectObjects({"loose"});
    viewport->makeComponentOfSelection();
    viewport->syncDocument();
    QString component;
    // The new component's id is not known in advance, so it is found by its non-empty componentId.
    for (const Entity& e : document->data().objects)
        if (!e.componentId.isEmpty())
            component = e.id;
    // Without a component the next call would be given an empty id.
    ASSERT_FALSE(component.isEmpty());
    viewport->enterGroup(component);
    EXPECT_EQ(viewport->selection.editContext, component);
}
