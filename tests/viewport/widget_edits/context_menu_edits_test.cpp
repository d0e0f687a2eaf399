// The structure entries of the view's context menu through a real right click:
// each chosen entry is one undo step with its label, and undo gives back the
// project; the entries are enabled by what is selected.
#include "tests/viewport/widget_edits/edits_test_support.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_selection_state.h"
#include "viewport/widget/viewport_tool_state.h"

#include "geometry/exact/subshape_lookup.h"
#include "geometry/solids/solid_fillet.h"
#include "model/document/components.h"
#include "model/records/groups.h"
#include "viewport/widget/context_menu_runner.h"

#include <BRepPrimAPI_MakeBox.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>

#include <QContextMenuEvent>
#include <QMenu>

#include <functional>

namespace {

using et::Vec3;

// Shared by the tests below: it sends a real context menu event but answers the menu from code, so
// no popup waits for input.
class ContextMenuEditsTest : public et::EditsTest {
protected:
    // Right-clicks at `at`, notes which entries are enabled and chooses `entry`.
    void rightClick(QPoint at, const QString& entry)
    {
        enabled.clear();
        // The runner stands in for showing the menu. It captures `entry` by reference, which holds
        // because sendEvent delivers the event before it returns.
        ruvo::setContextMenuRunner([&](QMenu& menu, const QPoint&) -> QAction* {
            QAction* chosen = nullptr;
            for (QAction* action : menu.actions()) {
                if (action->isSeparator())
                    continue;
                enabled[action->text()] = action->isEnabled();
                // A disabled entry is noted but not triggered, so asking for one leaves the choice
                // null, as if the menu had been dismissed.
                if (action->text() == entry && action->isEnabled())
                    chosen = action;
            }
            if (chosen)
                chosen->trigger();
            return chosen;
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport.get(), &event);
        // Uninstalled at once, since the lambda refers to arguments that are gone when this method
        // returns.
        ruvo::setContextMenuRunner({});
    }
    // The tests that click here aim the camera at the origin, where box "a" is centred.
    const QPoint centre{320, 240};
    const QPoint emptyCorner{8, 8};
    // Entry text to enabled state for the latest right click. Reading a missing text with value()
    // gives false, so an absent entry counts as disabled.
    QMap<QString, bool> enabled;
};

TEST_F(ContextMenuEditsTest, EachStructureEntryIsOneUndoStep)
{
    const TopoDS_Shape sharp = BRepPrimAPI_MakeBox(gp_Pnt(-100, -100, -100), 200, 200, 200).Shape();
    TopTools_IndexedMapOfShape edges;
    // The map keeps an edge shared by two faces only once, so the box yields 12 edges, numbered
    // from 1.
    TopExp::MapShapes(sharp, TopAbs_EDGE, edges);
    std::vector<int> all;
    for (int i = 1; i <= edges.Extent(); ++i)
        all.push_back(i);
    ruvo::Entity rounded = ruvo::makeBrepEntity(ruvo::filletGeometry(sharp, 10.0, all, {}), "a", QString(), {});
    // The checks and the undo comparison look the object up as "a", so the rounded box takes over
    // that id.
    rounded.id = QStringLiteral("a");

    struct Case {
        const char* entry;
        // The undo label can differ from the menu text: Copy records "Duplicate geometry".
        const char* label;
        // Builds the project (one box "a" at the centre and "b" beside it to start with) and the selection.
        std::function<void()> setUp;
        // Runs while the edit is still in place, before the undo comparison.
        std::function<void()> check;
    };
    const Case cases[] = {
        {"建立群組 / Make Group", "Group", [] {},
         [&] {
             // The group's id is not known beforehand, so it is reached through the new parent of
             // "a".
             const ruvo::Entity* a = document->find("a");
             const ruvo::Entity* group = document->find(a->parentId);
             ASSERT_TRUE(group);
             EXPECT_EQ(group->kind, ruvo::EntityKind::Group);
             EXPECT_EQ(viewport->selectedId(), group->id);
             // "b" was not selected and has to stay at the top level.
             EXPECT_TRUE(document->find("b")->parentId.isEmpty());
         }},
        {"建立元件 / Make Component", "Make component", [] {},
         [&] {
             const ruvo::Entity* instance = document->find(viewport->selectedId());
             ASSERT_TRUE(instance);
             EXPECT_FALSE(instance->componentId.isEmpty());
             EXPECT_EQ(document->find("a")->parentId, instance->id);
             EXPECT_EQ(document->data().definitions.size(), 1u);
         }},
        {"複製 / Copy", "Duplicate geometry", [] {},
         [&] {
             EXPECT_EQ(viewport->toolState->tool, 9); // on to Move with the copy
             const ruvo::Entity* copy = document->find(viewport->selectedId());
             ASSERT_TRUE(copy);
             EXPECT_NE(copy->id, QStringLiteral("a"));
             EXPECT_EQ(copy->name, QStringLiteral("a copy"));
             // The two starting boxes plus the copy.
             EXPECT_EQ(objects().size(), 3u);
         }},
        {"解散一層 / Explode", "Explode",
         [&] {
             ruvo::Entity group(ruvo::EntityKind::Group);
             group.id = QStringLiteral("g");
             std::vector<ruvo::Entity> next = objects();
             // "a" is the first object of the starting project. Once it has a parent, the right
             // click on it selects "g", which is what Explode needs.
             next.front().parentId = QStringLiteral("g");
             next.push_back(group);
             setObjects(next);
         },
         [&] {
             EXPECT_FALSE(document->find("g"));
             EXPECT_TRUE(document->find("a")->parentId.isEmpty());
             // After the group is gone the selection passes to the object it released.
             EXPECT_EQ(viewport->selectedId(), QStringLiteral("a"));
         }},
        {"獨立元件 / Make Unique", "Make Unique",
         [&] {
             ruvo::ProjectData project = document->data();
             ruvo::Entity group(ruvo::EntityKind::Group);
             group.id = QStringLiteral("g");
             project.objects.front().parentId = QStringLiteral("g");
             project.objects.push_back(group);
             ruvo::makeComponent(project, QStringLiteral("g"));
             // The duplicate shares the definition made for "g", so there are two instances of one
             // definition before the command runs.
             const QString copy = ruvo::duplicateEntities(project.objects, {QStringLiteral("g")}).front();
             document->reset(project);
             viewport->syncDocument();
             // With the copy already selected, the right click goes to the empty corner and leaves
             // "g" alone.
             viewport->selectObject(copy);
         },
         [&] {
             const ruvo::Entity* copy = document->find(viewport->selectedId());
             ASSERT_TRUE(copy);
             EXPECT_NE(copy->componentId, document->find("g")->componentId);
             EXPECT_FALSE(copy->componentId.isEmpty());
             // One definition stays with "g" and the second belongs to the copy.
             EXPECT_EQ(document->data().definitions.size(), 2u);
         }},
        {"圓角還原直角 / Restore Sharp Corners", "Restore sharp corners",
         [&] {
             // Swaps only "a" for its rounded form and keeps "b", the last of the two starting
             // boxes.
             setObjects({rounded, objects().back()});
         },
         [&] {
             const TopoDS_Shape restored = worldShape(*document->find("a"));
             EXPECT_EQ(ruvo::subShapeCount(restored, TopAbs_FACE), 6);
             // The full 200³ = 8,000,000 has to come back. A single edge left rounded at radius 10
             // would lose about (1 − π/4)·100·200 ≈ 4292.
             EXPECT_NEAR(ruvo::solidVolume(restored), 200.0 * 200.0 * 200.0, 1e-3);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // The cases share one viewport, and an earlier one may leave a tool active: Copy ends in
        // tool 9. Tool, selection and picking are therefore put back before the scene is rebuilt.
        viewport->resetToolState();
        viewport->setTool(0);
        viewport->selectObject(QString());
        viewport->selectionState->selectionAutoMode = false; // a click selects whole objects
        viewport->selection.pickKind = 0;
        setObjects({wt::box("a", -100, -100, -100, 200, 200, 200), wt::box("b", 600, 0, 0)});
        lookTop({0, 0, 0}, 800);
        c.setUp();
        // Taken after the case's own set-up, so undo is measured against that project and not
        // against the two plain boxes.
        const ruvo::ProjectData before = document->data();
        const std::size_t steps = document->undoIndex();
        // A right click on "a" selects it (or its group) unless something is selected already.
        rightClick(viewport->selection.items.empty() ? centre : emptyCorner, QString::fromUtf8(c.entry));
        ASSERT_TRUE(enabled.value(QString::fromUtf8(c.entry))) << lastMessage.toStdString();
        // Fatal on failure, because reading the last step's label below needs a step to exist.
        ASSERT_GT(document->undoIndex(), steps) << lastMessage.toStdString();
        EXPECT_EQ(document->steps().back().label, QString::fromLatin1(c.label));
        c.check();
        expectOneUndoStep(before, steps, c.entry);
    }
}

TEST_F(ContextMenuEditsTest, ExplodeNeedsAGroupAndMakeUniqueAnInstance)
{
    ruvo::ProjectData project;
    ruvo::Entity plain(ruvo::EntityKind::Group);
    plain.id = QStringLiteral("plain");
    ruvo::Entity instance(ruvo::EntityKind::Group);
    instance.id = QStringLiteral("instance");
    ruvo::Entity a = wt::box("a", 0, 0, 0);
    a.parentId = plain.id;
    ruvo::Entity b = wt::box("b", 300, 0, 0);
    b.parentId = instance.id;
    project.objects = {plain, instance, a, b, wt::box("c", 600, 0, 0)};
    // Turns the second group, with "b" inside, into an instance. "plain" remains an ordinary
    // group, and "c" belongs to neither.
    ruvo::makeComponent(project, instance.id);
    document->reset(project);
    viewport->syncDocument();
    lookTop({300, 50, 0}, 1200);

    const struct {
        QString first;  // the first selected object
        QString second; // an instance after it, which does not count
        // Expected state of Explode. An instance is a group as well, so its row expects both
        // entries enabled.
        bool group;
        bool instance;
    } cases[] = {
        {"c", "", false, false},
        {"plain", "", true, false},
        {"instance", "", true, true},
        {"c", "instance", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first.toStdString() + " " + c.second.toStdString());
        // Sets the items directly so that their order is exact: the last row puts "c" ahead of the
        // instance to show that the first item decides.
        viewport->selection.items = {{c.first, 0, 0}};
        if (!c.second.isEmpty())
            viewport->selection.items.push_back({c.second, 0, 0});
        // Called for the enabled states it collects; the corner click leaves the selection as set.
        rightClick(emptyCorner, QString());
        EXPECT_EQ(enabled.value("解散一層 / Explode"), c.group);
        EXPECT_EQ(enabled.value("獨立元件 / Make Unique"), c.instance);
        // Group and Copy do not depend on the kind of object, so they are expected in every row.
        EXPECT_TRUE(enabled.value("建立群組 / Make Group"));
        EXPECT_TRUE(enabled.value("複製 / Copy"));
    }
    // Nothing selected: every entry is disabled.
    viewport->selection.items.clear();
    // Nothing lies under the corner, so the right click cannot select an object and enable entries
    // by itself.
    rightClick(emptyCorner, QString());
    for (auto it = enabled.cbegin(); it != enabled.cend(); ++it)
        EXPECT_FALSE(it.value()) << it.key().toStdString();

    // Make Unique on an instance whose definition is its own still gives it a new one.
    viewport->selectObject(instance.id);
    // Kept as a separate string, because the instance's own componentId is replaced by the
    // command.
    const QString definition = document->find(instance.id)->componentId;
    rightClick(emptyCorner, QStringLiteral("獨立元件 / Make Unique"));
    EXPECT_NE(document->find(instance.id)->componentId, definition);
    // On a plain object the command refuses with the service's message and changes nothing.
    viewport->selectObject(QStringLiteral("c"));
    // The Make Unique above has already recorded a step, so the refusal is compared with the
    // current count instead of zero.
    const std::size_t steps = document->undoIndex();
    // Calls the command directly, since the menu would offer it disabled for "c" and the refusal
    // would never be reached.
    EXPECT_FALSE(run([&] { viewport->uniqueComponent(); }));
    EXPECT_EQ(lastMessage, QStringLiteral("Select a component instance"));
    EXPECT_EQ(document->undoIndex(), steps);
}

// Mirror takes whatever whole objects are selected, at any level; the lock is
// the mirror's own refusal.
TEST_F(ContextMenuEditsTest, MirrorFlipsObjectsInsideGroupsAndRefusesLockedOnes)
{
    ruvo::Entity group(ruvo::EntityKind::Group);
    group.id = QStringLiteral("g");
    ruvo::Entity a = wt::box("a", 0, 0, 0);
    a.parentId = group.id;
    ruvo::Entity locked = wt::box("locked", 0, 400, 0);
    locked.locked = true;
    // "a" starts at x = 0 and "b" spans 300 to 400, which gives the mirror below a shared extent
    // of 0 to 400.
    setObjects({group, a, wt::box("b", 300, 0, 0, 100, 200, 100), locked});
    lookTop({200, 200, 0}, 1200);
    const QString flipX = QStringLiteral("鏡像 · 左右對調 (X)");

    const ruvo::ProjectData before = document->data();
    // One locked object among the selected ones blocks the whole edit, so the unlocked "b" must
    // not move either.
    viewport->setSelection({{QStringLiteral("b"), 0, 0}, {QStringLiteral("locked"), 0, 0}});
    rightClick(emptyCorner, flipX);
    EXPECT_EQ(lastMessage, QStringLiteral("Selection contains locked geometry"));
    EXPECT_TRUE(document->data() == before);
    EXPECT_EQ(document->undoIndex(), 0u);

    // "a" lies inside "g" while the top level is the edit context.
    viewport->setSelection({{QStringLiteral("a"), 0, 0}, {QStringLiteral("b"), 0, 0}});
    rightClick(emptyCorner, flipX);
    ASSERT_EQ(document->undoIndex(), 1u) << lastMessage.toStdString();
    EXPECT_EQ(document->steps().back().label, QStringLiteral("Mirror objects"));
    // The mirror moves the geometry but leaves the object in its group.
    EXPECT_EQ(document->find(QStringLiteral("a"))->parentId, QStringLiteral("g"));
    // Both are mirrored about the middle of their joint extent, x = 200, so x becomes 400 − x.
    // "a", from 0 to 100, lands on 300 to 400, and "b" on 0 to 100: they trade places instead of
    // each flipping where it stands.
    EXPECT_NEAR(bounds(*document->find(QStringLiteral("a"))).min.x, 300, 1e-6);
    EXPECT_NEAR(bounds(*document->find(QStringLiteral("b"))).min.x, 0, 1e-6);
    expectOneUndoStep(before, 0, "mirror inside a group");
}

// Group drops the running tool operation first, also when the edit refuses.
TEST_F(ContextMenuEditsTest, GroupResetsTheToolBeforeALockedInstanceRefuses)
{
    ruvo::ProjectData project;
    ruvo::Entity instance(ruvo::EntityKind::Group);
    instance.id = QStringLiteral("instance");
    // The lock sits on the instance itself, which is the object selected for grouping.
    instance.locked = true;
    ruvo::Entity a = wt::box("a", 0, 0, 0);
    a.parentId = instance.id;
    project.objects = {instance, a};
    ruvo::makeComponent(project, instance.id);
    document->reset(project);
    viewport->syncDocument();
    lookTop({0, 0, 0}, 1200);
    const ruvo::ProjectData before = document->data();

    // Selected before the tool starts, so the right click in the corner finds the instance
    // selected and Make Group can be chosen.
    viewport->selectObject(instance.id);
    viewport->setTool(1); // a line whose first point is down
    click(screen({-400, -300, 0}));
    // Proves that an operation is running; without it the later check for a cleared first point
    // would pass with nothing to clear.
    ASSERT_TRUE(viewport->previewState->firstPoint) << lastMessage.toStdString();
    rightClick(emptyCorner, QStringLiteral("建立群組 / Make Group"));
    EXPECT_EQ(lastMessage, QStringLiteral("群組已鎖定，請先解鎖。 / Group is locked"));
    // The point is gone although the edit was refused, so the reset does not depend on the edit
    // succeeding.
    EXPECT_FALSE(viewport->previewState->firstPoint);
    EXPECT_TRUE(document->data() == before);
    // Dropping the unfinished line must not record a step either.
    EXPECT_EQ(document->undoIndex(), 0u);
}

} // namespace
