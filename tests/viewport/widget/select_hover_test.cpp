// The Select tool's hover and Tab candidates through the shown view, right
// after the edits that change what a candidate belongs to.
#include "tests/viewport/widget/viewport_input_support.h"
#include "viewport/widget/viewport_input_state.h"

#include "model/document/components.h"
#include "model/records/groups.h"

using namespace ruvo;

namespace {

struct Target {
    QString id;
    int kind = 0;
    bool operator==(const Target&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Target& t) { return out << t.id.toStdString() << "/" << t.kind; }

class SelectHoverTest : public wt::ViewportInput<> {
protected:
    void SetUp() override
    {
        wt::ViewportInput<>::SetUp();
        viewport->setTool(0);
    }

    Target hovered()
    {
        const ViewportPick target = viewport->selectionTarget(viewport->inputState->hoverPick);
        return target.id.isEmpty() ? Target{} : Target{target.id, target.kind};
    }
    // The highlighted target on arriving at `at` and after each Tab, one press
    // more than there are candidates so the wrap shows; then a click there
    // must take the candidate highlighted last.
    std::vector<Target> cycle(QPointF at)
    {
        hover(QPointF(5, 5)); // from afar, so the cycle starts again
        hover(at);
        std::vector<Target> seen{hovered()};
        const int count = viewport->inputState->pickCandidateCount;
        for (int i = 0; i < count; ++i) {
            key(Qt::Key_Tab);
            seen.push_back(hovered());
        }
        const ViewportPick highlighted = viewport->selectionTarget(viewport->inputState->hoverPick);
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        const SelectionItem expected{highlighted.id, highlighted.kind, highlighted.index};
        EXPECT_EQ(viewport->selection.items, highlighted.id.isEmpty() ? std::vector<SelectionItem>{}
                                                                      : std::vector<SelectionItem>{expected});
        if (!highlighted.id.isEmpty())
            key(Qt::Key_Escape); // clears the selection; with none it would leave the open group
        return seen;
    }
    // Just above the bottom front edge of a box whose front face spans x0..x1 at y = -100, z = -100.
    QPointF nearBottomEdge(double x) { return screen({x, -100, -100}) + QPointF(0, -3); }

    void commitAndShow(const std::function<void(std::vector<Entity>&)>& edit)
    {
        document->transact(QStringLiteral("Edit"), edit);
        viewport->syncDocument();
    }
};

} // namespace

TEST_F(SelectHoverTest, TabCandidatesFollowEditsUndoAndAnEditInTheOpenGroup)
{
    setObjects({wt::box("a", -100, -100, -100, 200, 200, 200), wt::box("b", 200, -100, -100)});
    look(1, {0, 0, 0}, 600);
    const QPointF onA = nearBottomEdge(0);
    const QPointF onC = nearBottomEdge(-300);
    const std::vector<Target> loose{{"a", 2}, {"a", 1}, {"a", 2}};
    EXPECT_EQ(cycle(onA), loose); // the edge, the face behind it, the edge again

    viewport->selectObjects({"a", "b"});
    viewport->groupSelection();
    viewport->syncDocument();
    const QString group = document->find("a")->parentId;
    ASSERT_FALSE(group.isEmpty());
    const std::vector<Target> closed{{group, 0}, {group, 0}}; // one candidate: the closed group
    EXPECT_EQ(cycle(onA), closed);

    document->undo();
    viewport->syncDocument();
    EXPECT_EQ(cycle(onA), loose);
    document->redo();
    viewport->syncDocument();
    EXPECT_EQ(cycle(onA), closed);

    // A loose box listed first moves every other object along the list; then
    // it goes and its undo brings it back, each shown before anything else
    // looks at the new box.
    commitAndShow([](std::vector<Entity>& entities) { entities.insert(entities.begin(), wt::box("c", -350, -100, -100)); });
    EXPECT_EQ(cycle(onA), closed);
    commitAndShow([](std::vector<Entity>& entities) { entities.erase(entities.begin()); });
    EXPECT_EQ(cycle(onA), closed);
    EXPECT_EQ(cycle(onC), std::vector<Target>{{}});
    document->undo();
    viewport->syncDocument();
    EXPECT_EQ(cycle(onA), closed);
    EXPECT_EQ(cycle(onC), (std::vector<Target>{{"c", 2}, {"c", 1}, {"c", 2}}));

    // Inside the open group its members offer their elements, and a box drawn
    // into it is a candidate at once.
    viewport->enterGroup(group);
    EXPECT_EQ(cycle(onA), loose);
    EXPECT_EQ(cycle(onC), std::vector<Target>{{}}); // outside the open group
    commitAndShow([&](std::vector<Entity>& entities) {
        Entity d = wt::box("d", 150, -100, 100);
        d.parentId = group;
        entities.insert(entities.begin(), std::move(d));
    });
    EXPECT_EQ(cycle(onA), loose);
    EXPECT_EQ(cycle(screen({200, -100, 100}) + QPointF(0, -3)), (std::vector<Target>{{"d", 2}, {"d", 1}, {"d", 2}}));
}

TEST_F(SelectHoverTest, AComponentEditShowsAsCandidatesOfTheOtherInstance)
{
    ProjectData project;
    Entity first(EntityKind::Group);
    first.id = "first";
    Entity part = wt::box("part", -300, -100, -100);
    part.parentId = first.id;
    project.objects = {first, part};
    makeComponent(project, first.id);
    const QString second = duplicateEntities(project.objects, {first.id}).front();
    for (Entity& e : project.objects)
        if (e.id == second)
            e.position.x += 400; // the copy's part spans x 100..200
    document->reset(project);
    viewport->syncDocument();
    look(1, {0, 0, 0}, 600);
    // Above the parts' tops (z = 0) until the part grows in height.
    const QPointF aboveSecond = screen({150, -100, 50});
    EXPECT_EQ(cycle(aboveSecond), std::vector<Target>{{}});

    viewport->enterGroup(first.id);
    commitAndShow([&](std::vector<Entity>& entities) {
        for (Entity& e : entities)
            if (e.id == "part")
                e.height = 200;
    });
    key(Qt::Key_Escape);
    ASSERT_TRUE(viewport->selection.editContext.isEmpty());
    EXPECT_EQ(cycle(aboveSecond), (std::vector<Target>{{second, 0}, {second, 0}}));
    EXPECT_EQ(cycle(screen({-250, -100, 50})), (std::vector<Target>{{first.id, 0}, {first.id, 0}}));
}
