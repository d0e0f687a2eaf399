// The scope of a plan: what it may see and change of the selected objects.
#include "mcp/scene_edits/ai_scene_draft_build.h"
#include "model/document/components.h"
#include "model/document/document.h"
#include "model/document/selection_manager.h"
#include "model/document/selection_transforms.h"
#include "model/records/project_data.h"
#include "model/records/scene_hierarchy.h"
#include "tests/mcp/desktop_fixture.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

using mcp_test::box;
using mcp_test::group;
using varno_test::errorOf;

namespace {

// Two limits answer with this one text: the count of copied parts, group members included, and the
// count of selected items.
constexpr const char* tooMany = "請先揀想改嗰部分物件。AI 一次最多處理 240 個選取部件。 / Select a smaller part of the model. "
                                "AI supports up to 240 selected parts per draft.";

// A document opened on these objects.
struct Opened {
    explicit Opened(std::vector<ruvo::Entity> objects)
    {
        ruvo::ProjectData project;
        project.objects = std::move(objects);
        document.reset(std::move(project));
    }
    ruvo::Document document;
};

// A group `Shelves` at x = 1000 with `count` boxes in it.
std::vector<ruvo::Entity> shelves(int count)
{
    // The group comes first, so index 0 is the group and the boards follow from index 1. The
    // boards refer to its id as their parent, and the list holds count + 1 entities.
    ruvo::Entity shelves = group("Shelves");
    shelves.position = {1000, 0, 0};
    std::vector<ruvo::Entity> objects{shelves};
    for (int i = 0; i < count; ++i)
        objects.push_back(box("Board", {0, 0, i * 20.0}, 10, shelves.id));
    return objects;
}

} // namespace

TEST(McpAiSceneScope, CopiesTheSelectedPartsDetachedAndNumbersTheLiveTargets)
{
    std::vector<ruvo::Entity> objects = shelves(2);
    objects.push_back(box("Loose", {0, 0, 0}));
    Opened opened(objects);
    // The component is made in a copy of the project data, which then replaces the document's
    // content. The object ids survive this, so the ids in `objects` remain good for looking things
    // up.
    ruvo::ProjectData linked = opened.document.data();
    ruvo::makeComponent(linked, objects[0].id);
    opened.document.reset(linked);
    const ruvo::Document& document = opened.document;
    // The link must exist in the document, or finding it empty in the copied parts would prove
    // nothing.
    ASSERT_FALSE(document.find(objects[0].id)->componentId.isEmpty());
    ruvo::SelectionManager selection;
    selection.editContext = "context";
    // An item is an object id, a selection kind and an index. The first board is selected directly
    // and also through its group, and one id has no object behind it.
    selection.items = {{objects[0].id, 0, 0}, {"vanished", 0, 0}, {objects[1].id, 1, 2}, {objects[3].id, 0, 0}};

    const ruvo::AiSceneScope scope = ruvo::aiSceneScope(document, selection);
    EXPECT_EQ(scope.editGroupId, "context");
    EXPECT_EQ(scope.revision, document.revision());
    // Group, two boards and the loose box: selecting only one board still brings in both through
    // the group, and the board selected twice is copied once.
    ASSERT_EQ(scope.parts.size(), 4u);
    EXPECT_TRUE(scope.parts[0].parentId.isEmpty());
    EXPECT_EQ(scope.parts[1].parentId, objects[0].id) << "members keep their parent";
    // The copies lose their component links, so what belongs to a component can be told only from
    // the targets' `editable` flag.
    EXPECT_TRUE(scope.parts[0].componentId.isEmpty());
    EXPECT_TRUE(scope.parts[1].memberId.isEmpty());
    ASSERT_EQ(scope.targets.size(), 3u) << "the vanished item takes no number";
    EXPECT_EQ(scope.targets[1].objectId, objects[1].id);
    EXPECT_EQ(scope.targets[1].selection, 1);
    EXPECT_EQ(scope.targets[1].index, 2);
    EXPECT_FALSE(scope.targets[0].editable) << "a component instance";
    EXPECT_FALSE(scope.targets[1].editable) << "inside a component instance";
    EXPECT_TRUE(scope.targets[2].editable);
    // The board sits at x = 0 within a group at x = 1000, so its bounds start at 1000 only if the
    // group's position is applied.
    EXPECT_EQ(ruvo::selectionBounds(scope.parts, {objects[1].id}).min.x, 1000.0) << "the group's placement kept";

    // A move of the whole group lands in the document in its parent's frame.
    Opened opening(shelves(2));
    ruvo::Document& moved = opening.document;
    ruvo::SelectionManager group;
    group.items = {{moved.data().objects[0].id, 0, 0}};
    // Edits number their targets from 1, so target 1 is the first entry of `targets`. The draft is
    // worked out on the scope's copies, and the document changes only when apply() is called on
    // it.
    const ruvo::AiSceneDraftResult built = ruvo::buildAiSceneDraft(
        ruvo::aiSceneScope(moved, group),
        {{"edits", QJsonArray{QJsonObject{{"target", 1}, {"tool", "move"}, {"delta", QJsonArray{0, 0, 100}}}}}});
    EXPECT_TRUE(moved.data().objects[0].position == (ruvo::Vec3{1000, 0, 0})) << "building changes nothing";
    built.draft.apply(moved);
    EXPECT_TRUE(moved.data().objects[0].position == (ruvo::Vec3{1000, 0, 100}));
}

TEST(McpAiSceneScope, RefusesMoreThan240PartsOr48Items)
{
    // 239 boards and their group make exactly 240 parts, although just one item is selected.
    const Opened fullOpened(shelves(239));
    const ruvo::Document& full = fullOpened.document;
    ruvo::SelectionManager one;
    one.items = {{full.data().objects[0].id, 0, 0}};
    EXPECT_EQ(ruvo::aiSceneScope(full, one).parts.size(), 240u);

    // One more board gives 241 parts, the first count that is refused.
    const Opened overOpened(shelves(240));
    const ruvo::Document& over = overOpened.document;
    one.items = {{over.data().objects[0].id, 0, 0}};
    EXPECT_EQ(errorOf([&] { ruvo::aiSceneScope(over, one); }), tooMany);

    ruvo::SelectionManager items;
    // The 49 items all point at the same board and differ only in their index, so a single part is
    // involved and it is the number of items that is refused.
    for (int i = 0; i < 49; ++i)
        items.items.push_back({full.data().objects[1].id, 1, i + 1});
    EXPECT_EQ(errorOf([&] { ruvo::aiSceneScope(full, items); }), tooMany);
}

TEST(McpAiSceneScope, CopiesBeyond240NewEntitiesAreRefused)
{
    // 199 boards and the group are 200 entities. One copy adds 200, which is within 240, while two
    // copies in one draft would add 400.
    const Opened opened(shelves(199));
    const ruvo::Document& document = opened.document;
    ruvo::SelectionManager selection;
    selection.items = {{document.data().objects[0].id, 0, 0}};
    const QJsonObject copy{{"target", 1}, {"tool", "copy"}, {"delta", QJsonArray{0, 1000, 0}}};
    const ruvo::AiSceneScope scope = ruvo::aiSceneScope(document, selection);
    EXPECT_EQ(ruvo::buildAiSceneDraft(scope, {{"edits", QJsonArray{copy}}}).draft.addedEntities.size(), 200u);
    EXPECT_EQ(errorOf([&] { ruvo::buildAiSceneDraft(scope, {{"edits", QJsonArray{copy, copy}}}); }),
              "AI 建議嘅副本太多。 / Too many copies in one AI draft.");
    // 25 copies would add 5000 entities and so break the copy limit as well. Getting the list
    // message instead shows that the length of the list is checked before the copies are counted.
    // A list that is no array gets the same message.
    QJsonArray edits;
    for (int i = 0; i < 25; ++i)
        edits.append(copy);
    EXPECT_EQ(errorOf([&] { ruvo::buildAiSceneDraft(scope, {{"edits", edits}}); }), "AI 修改指令無效。 / Invalid edit list.");
    EXPECT_EQ(errorOf([&] { ruvo::buildAiSceneDraft(scope, {{"edits", 3}}); }), "AI 修改指令無效。 / Invalid edit list.");
}
