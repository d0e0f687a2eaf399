/*
 * Checks which reasons hide an entity of a scene and how hiding and unhiding are recorded. Reasons
 * are bits, with 0 for a visible entity. The tests on bits build a small group tree, change flags
 * or settings, and mostly read the result through a helper that also compares the whole-scene
 * function with the one-entity function. The tests on history work on a ProjectData instead, where
 * hiding stores a batch of ids that later calls take back. Each test builds its own data, so they
 * need no order.
 */
#include "model/document/visibility.h"

#include "model/records/scene_hierarchy.h"
#include "scene_support.h"

#include <gtest/gtest.h>

namespace ruvo {
namespace {

using scene_test::entity;
using scene_test::errorOf;

// Top: group T > group G > (a, group H > h); sibling s of G; free f.
std::vector<Entity> tree()
{
    // The third argument is the parent id. The list is flat, so the tree exists only through these
    // ids.
    return {entity("T", EntityKind::Group),           entity("G", EntityKind::Group, "T"),
            entity("a", EntityKind::Rectangle, "G"),  entity("H", EntityKind::Group, "G"),
            entity("h", EntityKind::Rectangle, "H"),  entity("s", EntityKind::Rectangle, "T"),
            entity("f")};
}

// The whole-scene bits must equal the one-entity bits for a valid list.
QHash<QString, int> reasons(const std::vector<Entity>& list, const VisibilitySettings& settings,
                            const QString& context = {})
{
    // Only for lists with a sound hierarchy: the whole-scene function throws on a missing parent
    // or a cycle, which BrokenHierarchy tests without this helper.
    const QHash<QString, int> scene = sceneVisibilityReasons(list, settings, context);
    for (const Entity& e : list)
        EXPECT_EQ(scene.value(e.id), entityVisibilityReasons(list, settings, e.id, context)) << e.id.toStdString();
    return scene;
}

TEST(Visibility, OwnAndParentFlags)
{
    std::vector<Entity> list = tree();
    findEntity(list, "G")->visible = false;
    findEntity(list, "h")->visible = false;
    const auto bits = reasons(list, {});
    // H between G and h keeps its own flag, so ParentHidden has to come down from G over two
    // levels.
    EXPECT_EQ(bits["h"], Hidden | ParentHidden);
    EXPECT_EQ(bits["a"], ParentHidden);
    EXPECT_EQ(bits["G"], Hidden);
    EXPECT_EQ(bits["f"], 0);
    EXPECT_EQ(visibilityReasonLabel(bits["h"]), "物件自身隱藏 / Hidden · 父群組隱藏 / Parent hidden");
    EXPECT_EQ(visibilityReasonLabel(0), "可見 / Visible");
    // 31 sets the five lowest bits, which give the five labels in bit order. 64 is a bit without a
    // label and must add nothing to the text.
    EXPECT_EQ(visibilityReasonLabel(31 | 64),
              "物件自身隱藏 / Hidden · 父群組隱藏 / Parent hidden · 圖層關閉 / Layer off · "
              "編輯時隱藏其他模型 / Outside edit context · 隔離模式 / Isolated out");
}

TEST(Visibility, LayersSwitchOffWholeBranches)
{
    std::vector<Entity> list = tree();
    findEntity(list, "H")->layer = "WALLS";
    findEntity(list, "h")->layer = "DOORS";
    VisibilitySettings settings;
    // A layer that is not listed counts as on. The next step shows that f lies on MODEL without
    // having been given a layer.
    EXPECT_EQ(reasons(list, settings)["f"], 0);
    settings.layers = {{"MODEL", false}};
    EXPECT_EQ(reasons(list, settings)["f"], LayerOff);
    settings.layers = {{"WALLS", false}, {"DOORS", true}};
    const auto bits = reasons(list, settings);
    // The layer of h itself is on, but its parent H lies on WALLS, which is off. An ancestor's
    // layer is enough to switch h off, while a has no ancestor on WALLS.
    EXPECT_EQ(bits["h"], LayerOff);
    EXPECT_EQ(bits["a"], 0);
}

TEST(Visibility, EditContextHidesTheRest)
{
    const std::vector<Entity> list = tree();
    VisibilitySettings settings;
    // An empty context means that nothing is being edited, so hideRest, which is on by default,
    // has no effect here.
    for (int bit : reasons(list, settings, {}).values())
        EXPECT_EQ(bit, 0);
    const auto bits = reasons(list, settings, "G");
    EXPECT_EQ(bits["a"], 0);
    EXPECT_EQ(bits["H"], 0);
    EXPECT_EQ(bits["h"], 0);
    // Only what lies below the context group is inside. G itself and its ancestor T get the bit
    // just like the unrelated s and f.
    EXPECT_EQ(bits["G"], OutsideEditContext);
    EXPECT_EQ(bits["s"], OutsideEditContext);
    EXPECT_EQ(bits["T"], OutsideEditContext);
    EXPECT_EQ(bits["f"], OutsideEditContext);
    settings.hideRest = false;
    EXPECT_EQ(reasons(list, settings, "G")["f"], 0);
}

TEST(Visibility, IsolationKeepsTheIsolatedBranchAndItsAncestors)
{
    const std::vector<Entity> list = tree();
    VisibilitySettings settings;
    settings.isolateActive = true;
    settings.isolated = {"G"};
    const auto bits = reasons(list, settings);
    for (const char* shown : {"T", "G", "a", "H", "h"})
        EXPECT_EQ(bits[shown], 0) << shown;
    EXPECT_EQ(bits["s"], IsolatedOut);
    EXPECT_EQ(bits["f"], IsolatedOut);
    // Isolation with an empty set is still active: isolateActive decides, not the set, so every
    // entity is isolated out.
    settings.isolated.clear();
    for (int bit : reasons(list, settings).values())
        EXPECT_EQ(bit, IsolatedOut);
}

TEST(Visibility, BrokenHierarchy)
{
    std::vector<Entity> list = tree();
    list.push_back(entity("o", EntityKind::Rectangle, "missing"));
    findEntity(list, "o")->visible = false;
    EXPECT_EQ(errorOf([&] { sceneVisibilityReasons(list, {}, {}); }), "Invalid scene hierarchy");
    // The one-entity function does not throw on the missing parent. It reports the entity's own
    // flag and no ParentHidden.
    EXPECT_EQ(entityVisibilityReasons(list, {}, "o", {}), Hidden);
    // An id that is not in the list counts as hidden.
    EXPECT_EQ(entityVisibilityReasons(list, {}, "nobody", {}), Hidden);
    std::vector<Entity> cycle{entity("x", EntityKind::Group, "y"), entity("y", EntityKind::Group, "x")};
    EXPECT_EQ(errorOf([&] { sceneVisibilityReasons(cycle, {}, {}); }), "Invalid scene hierarchy");
    // x and y are each other's parent, so the walk up has to end by itself. Both are visible,
    // which leaves 0.
    EXPECT_EQ(entityVisibilityReasons(cycle, {}, "x", {}), 0);
}

TEST(Visibility, HideRecordsOneBatchOfTheVisibleRoots)
{
    ProjectData project;
    project.objects = tree();
    findEntity(project.objects, "s")->visible = false;
    // Of the four ids only G is left: a lies under G, s is hidden already and nobody does not
    // exist.
    hideEntities(project, {"a", "G", "s", "nobody"});
    ASSERT_EQ(project.visibility.hiddenBatches.size(), 1u);
    EXPECT_EQ(project.visibility.hiddenBatches[0], QStringList{"G"});
    EXPECT_FALSE(findEntity(project.objects, "G")->visible);
    // The flag of a stays untouched. It is out of sight only through G and comes back with it.
    EXPECT_TRUE(findEntity(project.objects, "a")->visible);
    hideEntities(project, {"G", "s"}); // nothing visible: no batch
    EXPECT_EQ(project.visibility.hiddenBatches.size(), 1u);
}

TEST(Visibility, BatchHistoryHoldsTheNewestHundred)
{
    ProjectData project;
    project.objects = {entity("e")};
    // One object gets a new id and is shown again in each round, so each call has something to
    // hide. Of the 101 batches "0" to "100" the oldest is dropped, which leaves "1" at the front.
    for (int i = 0; i < 101; ++i) {
        project.objects[0].id = QString::number(i);
        project.objects[0].visible = true;
        hideEntities(project, {QString::number(i)});
    }
    ASSERT_EQ(project.visibility.hiddenBatches.size(), 100u);
    EXPECT_EQ(project.visibility.hiddenBatches.front(), QStringList{"1"});
}

TEST(Visibility, UnhideLastSkipsBatchesShownMeanwhile)
{
    ProjectData project;
    project.objects = {entity("a"), entity("b"), entity("c")};
    hideEntities(project, {"a"});
    hideEntities(project, {"b", "c"});
    // Showing entities changes their flags but leaves the batches alone, so the batch of b and c
    // is now out of date.
    showEntities(project, {"b", "c"});
    EXPECT_EQ(project.visibility.hiddenBatches.size(), 2u);
    // One call drops the batch of b and c, which has nothing left to show, and goes on to the
    // batch of a.
    unhideLastBatch(project);
    EXPECT_TRUE(project.visibility.hiddenBatches.empty());
    EXPECT_TRUE(findEntity(project.objects, "a")->visible);
    unhideLastBatch(project); // nothing left: no change, no error
}

TEST(Visibility, UnhideAllLeavesLayersAndIsolation)
{
    ProjectData project;
    project.objects = tree();
    project.visibility.layers = {{"MODEL", false}};
    project.visibility.isolateActive = true;
    hideEntities(project, {"a"});
    // Hidden by its flag alone, without a batch: unhideAll has to go by the flags and not just by
    // the recorded batches.
    findEntity(project.objects, "f")->visible = false;
    unhideAll(project);
    for (const Entity& e : project.objects)
        EXPECT_TRUE(e.visible);
    EXPECT_TRUE(project.visibility.hiddenBatches.empty());
    EXPECT_TRUE(project.visibility.isolateActive);
    EXPECT_EQ(project.visibility.layers.size(), 1);
}

} // namespace
} // namespace ruvo
