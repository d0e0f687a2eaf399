/*
 * Checks the furniture builders by the parts they append to a draft: single boards, cylinders, a
 * round pedestal table and cabinets with or without an open niche. Each test starts from a new
 * draft, passes its result and group to a builder with a JSON command, then finds the parts by
 * name or order and compares their world boxes, materials and hinges with worked dimensions. Two
 * helpers test cabinets as a whole, one for boards that overlap and one for the spacing of
 * shelves. The refusal tables pin the message for each rejected command or size.
 */
#include "ai/scene_draft/draft_boards.h"
#include "ai/scene_draft/draft_cabinets.h"

#include "draft_support.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace scene_draft_test;
using ruvo::DraftMaterial;
using ruvo::SceneDraftResult;
using varno_test::errorOf;

namespace {

using Draft = DraftFixture;

} // namespace

// A board is stored lying flat, with its thinnest side as height, and is then turned to fill the
// requested box. {18, 500, 700} is thin in x, so it becomes 700 wide and 18 high, turned 90
// degrees about Y. Ties go to the earlier axis: {18, 18, 700} is treated as thin in x, and {600,
// 18, 18} as thin in y.
TEST(DraftBoards, EveryOrientationFillsItsBox)
{
    const struct {
        Vec3 size;
        Vec3 rotation;
        double width, depth, height;
    } rows[] = {
        {{18, 500, 700}, {0, 90, 0}, 700, 500, 18},
        {{600, 18, 700}, {90, 0, 0}, 600, 700, 18},
        {{600, 400, 18}, {0, 0, 0}, 600, 400, 18},
        {{18, 18, 700}, {0, 90, 0}, 700, 18, 18},
        {{600, 18, 18}, {90, 0, 0}, 600, 18, 18},
    };
    for (const auto& row : rows) {
        // Packs the three dimensions into one number to name the row: 700, 500, 18 reads
        // 700500018.
        SCOPED_TRACE(row.width * 1e6 + row.depth * 1e3 + row.height);
        Draft draft;
        const Vec3 corner{100, 200, 300};
        const QString id = ruvo::addDraftBoard(draft.result, draft.groupId, "board", "Side", corner, row.size, draft.material);
        const Entity& board = draft.objects().back();
        EXPECT_EQ(board.id, id);
        expectNear(board.rotation, row.rotation);
        EXPECT_DOUBLE_EQ(board.width, row.width);
        EXPECT_DOUBLE_EQ(board.depth, row.depth);
        EXPECT_DOUBLE_EQ(board.height, row.height);
        // The corner passed in is the lowest corner of the world box, whatever the rotation, so
        // the entity's own position may differ from it.
        expectBox(worldBox(draft.objects(), board), corner, corner + row.size, 1e-6);
        ASSERT_TRUE(board.panel.has_value());
        EXPECT_EQ(board.panel->role, "Side");
        EXPECT_EQ(board.panel->material, "oak");
        EXPECT_EQ(board.panel->grain, "Along X");
    }
    Draft draft;
    // Glass has no grain direction, so the panel must record None where oak records Along X.
    const DraftMaterial glass = ruvo::aiMaterialPalette(draft.result.project, QJsonObject{{"finish", "glass"}});
    ruvo::addDraftBoard(draft.result, draft.groupId, "pane", "Glass", {}, {300, 6, 400}, glass);
    EXPECT_EQ(draft.objects().back().panel->grain, "None");
    EXPECT_EQ(draft.objects().back().panel->material, "glass");
    EXPECT_EQ(errorOf([&] { ruvo::addDraftBoard(draft.result, draft.groupId, "b", "Side", {}, {0, 10, 10}, glass); }),
              "櫃體比例未能容納板件，請調整尺寸再試。 / The proportions leave insufficient room for boards.");
}

TEST(DraftBoards, PedestalTableStandsInItsBox)
{
    Draft draft;
    // The three parts stack without gaps: foot 0 to 25, column 25 to 720, top 720 to 750. All
    // share the centre {1300, 300}, which puts the 84 mm column at 1258 to 1342 and the 330 mm
    // foot at 1135 to 1465.
    ruvo::buildDraftPedestalTable(draft.result, draft.groupId, QJsonObject{}, Vec3{1000, 0, 0}, Vec3{600, 600, 750},
                                  draft.material);
    const auto parts = draft.solids();
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0]->name, "圓枱面");
    EXPECT_EQ(parts[1]->name, "中央枱腳");
    EXPECT_EQ(parts[2]->name, "圓底座");
    expectBox(worldBox(draft.objects(), *parts[0]), {1000, 0, 720}, {1600, 600, 750});
    expectBox(worldBox(draft.objects(), *parts[1]), {1258, 258, 25}, {1342, 342, 720});
    expectBox(worldBox(draft.objects(), *parts[2]), {1135, 135, 0}, {1465, 465, 25});
    // The box alone would also fit a square post; this volume holds only for a round one of radius
    // 42.
    EXPECT_NEAR(worldVolume(draft.objects(), *parts[1]), std::numbers::pi * 42.0 * 42.0 * 695.0, 1e-6);
    const auto charcoal = draft.result.project.renderMaterials.value(parts[1]->renderMaterial);
    EXPECT_EQ(charcoal.name, "charcoal");
    EXPECT_EQ(parts[2]->renderMaterial, parts[1]->renderMaterial);
    EXPECT_EQ(parts[0]->renderMaterial, draft.material.materialId);

    // A baseFinish that is not a string falls back to charcoal, whereas an unknown name such as
    // "steel" is refused below. The 5e-8 difference between width and depth counts as equal, while
    // 0.001 does not.
    Draft numbered;
    ruvo::buildDraftPedestalTable(numbered.result, numbered.groupId, json(R"({"baseFinish": 5})"), {},
                                  Vec3{600, 600.00000005, 750}, numbered.material);
    EXPECT_EQ(numbered.result.project.renderMaterials.value(numbered.solids()[1]->renderMaterial).name, "charcoal");

    const char* round = "圓枱闊深須相同，請檢查尺寸。 / The round table needs equal width and depth.";
    const char* range = "AI 回覆的設定超出範圍。 / An AI setting is out of range.";
    // Diameters must nest: a 601 foot is wider than the 600 top, and a 201 column is wider than
    // its 200 foot.
    const struct {
        const char* command;
        Vec3 size;
        const char* message;
    } rows[] = {
        {"{}", {600, 600.001, 750}, round},
        {"{}", {140, 140, 750}, round},
        {"{}", {600, 600, 149}, round},
        {R"({"topThickness": 200})", {600, 600, 750}, range},
        {R"({"footDiameter": 601})", {600, 600, 750}, range},
        {R"({"footDiameter": 200, "columnDiameter": 201})", {600, 600, 750}, range},
        {R"({"baseFinish": "steel"})", {600, 600, 750}, "未知材質。 / Unknown material."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        Draft refused;
        EXPECT_EQ(errorOf([&] {
                      ruvo::buildDraftPedestalTable(refused.result, refused.groupId, json(row.command), {}, row.size,
                                                    refused.material);
                  }),
                  row.message);
    }
}

TEST(DraftBoards, CylinderCornerIsItsBoundingBox)
{
    Draft draft;
    ruvo::addDraftCylinder(draft.result.project, draft.groupId, "post", {100, 200, 0}, 60, 900, draft.material);
    const Entity& post = draft.objects().back();
    // The builder takes the corner of the bounding box but stores the axis: 100 + 60 / 2 = 130 and
    // 200 + 60 / 2 = 230.
    expectNear(post.position, {130, 230, 0});
    EXPECT_DOUBLE_EQ(post.radius, 30.0);
    expectBox(worldBox(draft.objects(), post), {100, 200, 0}, {160, 260, 900});
}

namespace {

// Every board is an axis-aligned box that fills its world bounds, and no two
// of them share any volume.
void expectSolidCarcass(const Draft& draft)
{
    // A board's volume equals that of its world box only when it is a full box square to the axes,
    // so a tilted or notched one fails. Boards that touch share a face of zero volume, which the
    // small tolerance lets through. Starting j after i compares each pair once.
    const auto boards = draft.solids();
    for (std::size_t i = 0; i < boards.size(); ++i) {
        const Bounds a = worldBox(draft.objects(), *boards[i]);
        EXPECT_NEAR(worldVolume(draft.objects(), *boards[i]), boxVolume(a), 1e-6) << boards[i]->name.toStdString();
        for (std::size_t j = i + 1; j < boards.size(); ++j)
            EXPECT_LT(overlapVolume(a, worldBox(draft.objects(), *boards[j])), 1e-3)
                << boards[i]->name.toStdString() << " and " << boards[j]->name.toStdString();
    }
}

// The clear gaps between the faces that bound a section and its shelves.
std::vector<double> clearGaps(const Draft& draft, double bottom, double top, double y0, double y1)
{
    // Walks upwards from bottom, recording the space below each shelf and then the space above the
    // last. With no shelves the result is the single gap top - bottom. The y limits drop shelves
    // that reach in front of y0, so a shelf that is not set back shows up as a missing gap.
    std::vector<Bounds> shelves;
    for (const Entity* board : draft.solids())
        if (board->panel && board->panel->role == QLatin1String("Shelf")) {
            const Bounds b = worldBox(draft.objects(), *board);
            if (b.min.z >= bottom && b.max.z <= top && b.min.y >= y0 - 1e-6 && b.max.y <= y1 + 1e-6)
                shelves.push_back(b);
        }
    // The walk below needs the shelves from lowest to highest, and the draft's order need not be
    // that.
    std::sort(shelves.begin(), shelves.end(), [](const Bounds& a, const Bounds& b) { return a.min.z < b.min.z; });
    std::vector<double> gaps;
    double level = bottom;
    for (const Bounds& shelf : shelves) {
        gaps.push_back(shelf.min.z - level);
        level = shelf.max.z;
    }
    gaps.push_back(top - level);
    return gaps;
}

} // namespace

TEST(DraftCabinets, PlainCabinetCarcassDoorsAndShelves)
{
    // With 18 mm boards and a 9 mm back, the sides end at y = 551 and the top spans 18 to 582
    // between them.
    Draft draft;
    ruvo::buildDraftCabinet(draft.result, draft.groupId, json(R"({"lowerShelves": 3})"), Vec3{600, 560, 720}, draft.material,
                            false);
    expectSolidCarcass(draft);
    const auto& objects = draft.objects();
    expectBox(worldBox(objects, *named(objects, "左側板")), {0, 0, 0}, {18, 551, 720});
    expectBox(worldBox(objects, *named(objects, "背板")), {0, 551, 0}, {600, 560, 720});
    expectBox(worldBox(objects, *named(objects, "頂板")), {18, 0, 702}, {582, 551, 720});

    const Entity* first = named(objects, "門板 1");
    const Entity* second = named(objects, "門板 2");
    ASSERT_TRUE(first && second);
    // Doors keep 2 mm clear of the boards and of each other. The opening is 564 wide, so each leaf
    // is (564 - 6) / 2 = 279: the first covers x 20 to 299 and the second 301 to 580.
    expectNear(first->position, {20, 0, 20});
    expectNear(second->position, {301, 0, 20});
    ASSERT_TRUE(second->doorHinge.has_value());
    // The hinge is in the door's own coordinates. The second door hangs from its far edge, x =
    // 279, and the axis runs its full height of 680. The two doors swing in opposite directions,
    // hence the opposite signs.
    expectNear(second->doorHinge->pivot, {279, 0, 0});
    expectNear(second->doorHinge->axisEnd, {279, 0, 680});
    EXPECT_DOUBLE_EQ(second->doorHinge->angle, 100.0);
    EXPECT_DOUBLE_EQ(first->doorHinge->angle, -100.0);
    const auto leaves = childrenOf(objects, second->id);
    ASSERT_EQ(leaves.size(), 1u);
    expectBox(worldBox(objects, *leaves[0]), {301, 0, 20}, {580, 18, 700});

    // Three shelves divide the section between bottom and top into equal gaps,
    // set back behind the doors.
    const std::vector<double> gaps = clearGaps(draft, 18, 702, 20, 551);
    ASSERT_EQ(gaps.size(), 4u);
    for (double gap : gaps)
        EXPECT_NEAR(gap, (684.0 - 3 * 18.0) / 4.0, 1e-9);
    const Bounds shelf = worldBox(objects, *named(objects, "層板 1"));
    expectBox(shelf, {18, 20, 18 + 157.5}, {582, 551, 18 + 157.5 + 18});
}

TEST(DraftCabinets, DoorCountFollowsTheInnerWidth)
{
    // The rows sit either side of the change from one door to two. Width 584 leaves 548 inside,
    // and one leaf takes 548 - 4 = 544; width 586 leaves 550, and two leaves take (550 - 6) / 2 =
    // 272 each.
    const struct {
        double width;
        int doors;
        double leaf;
    } rows[] = {{584, 1, 544}, {586, 2, 272}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.width);
        Draft draft;
        ruvo::buildDraftCabinet(draft.result, draft.groupId, QJsonObject{}, Vec3{row.width, 560, 720}, draft.material, false);
        int doors = 0;
        // The bare name belongs to the leaf; the door that holds it carries a number, so each door
        // is counted once.
        for (const Entity& e : draft.objects())
            if (e.name == QStringLiteral("門板")) {
                ++doors;
                EXPECT_NEAR(e.width, row.leaf, 1e-9);
            }
        EXPECT_EQ(doors, row.doors);
    }
}

TEST(DraftCabinets, NicheCabinetSections)
{
    Draft draft;
    ruvo::buildDraftCabinet(draft.result, draft.groupId, json(R"({"counterFinish": "stone", "frameFinish": "walnut"})"),
                            Vec3{900, 600, 2100}, draft.material, true);
    expectSolidCarcass(draft);
    const auto& objects = draft.objects();
    // The countertop closes the lower section at 756 and the upper section starts at 1260, set
    // back to y = 192.
    expectBox(worldBox(objects, *named(objects, "開放格枱面")), {18, 0, 738}, {882, 591, 756});
    expectBox(worldBox(objects, *named(objects, "上櫃底板")), {18, 192, 1260}, {882, 591, 1278});
    expectBox(worldBox(objects, *named(objects, "上櫃頂板")), {18, 192, 2082}, {882, 591, 2100});
    EXPECT_EQ(draft.result.project.renderMaterials.value(named(objects, "開放格枱面")->renderMaterial).name, "stone");

    // The niche between countertop and upper bottom board stays empty.
    const Bounds niche{{18, 0, 756}, {882, 591, 1260}};
    for (const Entity* board : draft.solids())
        EXPECT_LT(overlapVolume(worldBox(objects, *board), niche), 1e-3) << board->name.toStdString();

    const Entity* glassDoor = named(objects, "玻璃門 2");
    ASSERT_NE(glassDoor, nullptr);
    // The leaves are (864 - 6) / 2 = 429 wide, so the second starts 431 after the first.
    expectNear(glassDoor->position, {18 + 2 + 431, 192, 1280});
    const auto members = childrenOf(objects, glassDoor->id);
    ASSERT_EQ(members.size(), 5u);
    const Entity* pane = members.back();
    EXPECT_EQ(pane->name, "玻璃");
    // The pane sits inside a 34 mm frame: 429 - 68 = 361 wide and 800 - 68 = 732 high. It is 6 mm
    // thick and lies 6 mm behind the front of the door.
    expectBox(worldBox(objects, *pane), {451 + 34, 192 + 6, 1280 + 34}, {451 + 34 + 361, 192 + 12, 1280 + 34 + 732});
    EXPECT_EQ(draft.result.project.renderMaterials.value(pane->renderMaterial).name, "glass");
    EXPECT_EQ(pane->color.alpha(), 96);
    EXPECT_EQ(draft.result.project.renderMaterials.value(members[0]->renderMaterial).name, "walnut");
    EXPECT_EQ(named(objects, "門板")->renderMaterial, draft.material.materialId) << "solid lower doors keep the cabinet's";

    // One shelf in each section: (720 - 18) / 2 = 351 below and (804 - 18) / 2 = 393 above, with
    // the upper shelf starting 20 behind the set-back front.
    EXPECT_EQ(clearGaps(draft, 18, 738, 20, 591), (std::vector<double>{351, 351}));
    EXPECT_EQ(clearGaps(draft, 1278, 2082, 212, 591), (std::vector<double>{393, 393}));
    // The upper section's shelf is the second "層板 1", behind the upper doors.
    const auto upperShelf = std::find_if(objects.rbegin(), objects.rend(),
                                         [](const Entity& e) { return e.name == QStringLiteral("層板 1"); });
    expectBox(worldBox(objects, *upperShelf), {18, 212, 1671}, {882, 591, 1689});
}

TEST(DraftCabinets, OpenFrontsHaveNoDoorsAndFullDepthShelves)
{
    Draft draft;
    ruvo::buildDraftCabinet(draft.result, draft.groupId, json(R"({"lowerFront": "open", "lowerShelves": 0})"),
                            Vec3{600, 560, 720}, draft.material, false);
    EXPECT_EQ(named(draft.objects(), "門板 1"), nullptr);
    EXPECT_EQ(named(draft.objects(), "層板 1"), nullptr);
    Draft shelved;
    ruvo::buildDraftCabinet(shelved.result, shelved.groupId, json(R"({"lowerFront": "open"})"), Vec3{600, 560, 720},
                            shelved.material, false);
    // Leaving out lowerShelves gives one shelf, at 18 + (684 - 18) / 2 = 351. With no doors to
    // clear, it starts at y = 0.
    expectBox(worldBox(shelved.objects(), *named(shelved.objects(), "層板 1")), {18, 0, 351}, {582, 551, 369});
}

TEST(DraftCabinets, Refusals)
{
    const char* small = "櫃體尺寸未能容納板件。 / The cabinet is too small for these boards.";
    const char* range = "AI 回覆的設定超出範圍。 / An AI setting is out of range.";
    const char* front = "未知門板類型。 / Unknown cabinet front type.";
    // Neighbouring rows separate the checks. Nine shelves are out of range, but eight pass that
    // test and fail on space: 8 * 35 = 280 does not go into 200 - 70 = 130. A lowerHeight of 62 is
    // out of range, while 71 is accepted as a setting and then fails to fit. An unknown
    // frameFinish is refused even when the front is open.
    const struct {
        const char* command;
        Vec3 size;
        bool niche;
        const char* message;
    } rows[] = {
        {"{}", {86, 560, 720}, false, small},
        {"{}", {600, 86, 720}, false, small},
        {"{}", {600, 560, 116}, false, small},
        {R"({"thickness": 11})", {600, 560, 720}, false, range},
        {R"({"thickness": 36})", {600, 560, 720}, false, range},
        {R"({"lowerShelves": 2.5})", {600, 560, 720}, false, "層板數量必須為整數。 / Shelf counts must be integers."},
        {R"({"lowerShelves": 9})", {600, 560, 720}, false, range},
        {R"({"lowerShelves": "2"})", {600, 560, 720}, false, range},
        {R"({"lowerFront": "Glass"})", {600, 560, 720}, false, front},
        {R"({"lowerFront": 1})", {600, 560, 720}, false, front},
        {R"({"upperFront": "door"})", {900, 600, 2100}, true, front},
        {R"({"lowerFront": "open", "frameFinish": "gold"})", {600, 560, 720}, false, "未知材質。 / Unknown material."},
        {R"({"lowerHeight": 71})", {900, 600, 2100}, true,
         "底櫃、開放格同上櫃放唔入指定高度或深度。 / Lower, open and upper sections do not fit."},
        {R"({"lowerHeight": 62})", {900, 600, 2100}, true, range},
        {R"({"thickness": 35, "lowerShelves": 8})", {600, 560, 200}, false,
         "層板未能放入櫃格。 / The shelves do not fit in the cabinet section."},
        {R"({"upperShelves": 1.5})", {900, 600, 2100}, true, "層板數量必須為整數。 / Shelf counts must be integers."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        // A new draft for each row keeps parts from one attempt out of the next.
        Draft draft;
        EXPECT_EQ(errorOf([&] {
                      ruvo::buildDraftCabinet(draft.result, draft.groupId, json(row.command), row.size, draft.material,
                                              row.niche);
                  }),
                  row.message);
    }
}
