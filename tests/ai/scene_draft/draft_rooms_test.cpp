/*
 * Checks that a room shell or a floor plan, given as JSON settings and a size, becomes slab and
 * wall entities at exact places, and that bad settings raise a fixed message. A test makes a
 * RoomFixture, which holds the draft, its parent group and the wall material, hands these to a
 * builder and reads the entities back. Boxes and volumes come from the placed shapes, so group
 * positions are tested too. The fixture's lists point into the draft's object vector, so they must
 * be fetched after the builder has run.
 */
#include "ai/scene_draft/draft_rooms.h"

#include "draft_support.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

using namespace scene_draft_test;
using ruvo::SceneDraftResult;
using varno_test::errorOf;

namespace {

// Rooms get white walls; their floors choose their own finish.
struct RoomFixture : DraftFixture {
    explicit RoomFixture(const Vec3& at = {}) : DraftFixture("white", at) {}
};

// Compares each pair once through an exact boolean intersection. Parts that merely share a face
// have no common volume and pass; a list of fewer than two parts passes without a check.
void expectNoOverlaps(const std::vector<Entity>& objects, const std::vector<const Entity*>& parts)
{
    for (std::size_t i = 0; i < parts.size(); ++i)
        for (std::size_t j = i + 1; j < parts.size(); ++j)
            EXPECT_NEAR(commonVolume(objects, *parts[i], *parts[j]), 0.0, 1e-3)
                << parts[i]->name.toStdString() << " and " << parts[j]->name.toStdString();
}

} // namespace

TEST(DraftRoomShell, DefaultWallsAreRearAndLeftOnTheSlab)
{
    RoomFixture room(Vec3{1000, 500, 0});
    ruvo::buildDraftRoomShell(room.result, room.groupId, QJsonObject{}, Vec3{4000, 3000, 2800}, room.material);
    const auto parts = room.solids();
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0]->name, "地台");
    EXPECT_EQ(parts[1]->name, "後牆");
    EXPECT_EQ(parts[2]->name, "左牆");
    expectBox(worldBox(room.objects(), *parts[0]), {1000, 500, 0}, {5000, 3500, 120});
    // The rear wall takes the full width and the last 120 mm of depth, 3500 - 120 = 3380. It
    // stands on the slab, but the 2800 height counts from the slab's underside.
    expectBox(worldBox(room.objects(), *parts[1]), {1000, 3380, 120}, {5000, 3500, 2800});
    // The left wall stops at y = 3380, so the corner belongs to the rear wall. Without a front
    // wall it starts at the floor's edge.
    expectBox(worldBox(room.objects(), *parts[2]), {1000, 500, 120}, {1120, 3380, 2800});
    EXPECT_EQ(room.result.project.renderMaterials.value(parts[0]->renderMaterial).name, "oak");
    EXPECT_NE(parts[0]->renderMaterial, room.material.materialId) << "the floor takes its own oak finish";
    EXPECT_EQ(parts[1]->renderMaterial, room.material.materialId);
    for (const Entity* part : parts)
        EXPECT_EQ(part->parentId, room.groupId);
}

TEST(DraftRoomShell, FourWallsMeetWithoutOverlapAndFillTheRing)
{
    RoomFixture room;
    const Vec3 size{3000, 2000, 2600};
    ruvo::buildDraftRoomShell(room.result, room.groupId,
                              json(R"({"walls": ["front", "rear", "left", "right", "rear"], "wallThickness": 100,
                                       "floorThickness": 150, "floorFinish": "stone"})"),
                              size, room.material);
    const auto parts = room.solids();
    // The repeated "rear" must not add a second rear wall: four distinct sides and the slab give
    // five solids.
    ASSERT_EQ(parts.size(), 5u);
    expectNoOverlaps(room.objects(), parts);
    // The slab is parts[0], so the sum starts at index 1. Expected is (6,000,000 - 5,040,000) mm²
    // times 2600 - 150 = 2450 mm, or 2,352,000,000 mm³. A corner built twice would raise the
    // total.
    double walls = 0.0;
    for (std::size_t i = 1; i < parts.size(); ++i)
        walls += worldVolume(room.objects(), *parts[i]);
    // The ring of walls: outer rectangle minus the inner one, over the wall height.
    EXPECT_NEAR(walls, (3000.0 * 2000.0 - 2800.0 * 1800.0) * 2450.0, 1e-3);
    expectBox(worldBox(room.objects(), *parts[3]), {0, 100, 150}, {100, 1900, 2600});
    EXPECT_EQ(room.result.project.renderMaterials.value(parts[0]->renderMaterial).name, "stone");
}

TEST(DraftRoomShell, WallListsAndSizeRefusals)
{
    {
        // An empty list is a valid request for no walls, unlike a missing one, which gives the
        // rear and left walls.
        RoomFixture room;
        ruvo::buildDraftRoomShell(room.result, room.groupId, json(R"({"walls": []})"), Vec3{1000, 1000, 1000},
                                  room.material);
        EXPECT_EQ(room.solids().size(), 1u);
    }
    const char* small = "房間尺寸不足以容納地台同牆身。 / The room is too small for the floor and walls.";
    // Two 120 mm walls need more than 240 mm, even when no wall is asked for, and an excess of
    // 1e-7 mm still counts as too small. A height of 120 mm leaves nothing above the slab. Side
    // names are case-sensitive.
    const struct {
        const char* command;
        Vec3 size;
        const char* message;
    } rows[] = {
        {R"({"walls": []})", {240, 1000, 1000}, small},
        {R"({})", {1000, 240.0000001, 1000}, small},
        {R"({})", {1000, 1000, 120}, small},
        {R"({"walls": "rear"})", {1000, 1000, 1000}, "牆身設定無效。 / Invalid wall list."},
        {R"({"walls": ["Rear"]})", {1000, 1000, 1000}, "未知牆身位置。 / Unknown wall side."},
        {R"({"walls": [3]})", {1000, 1000, 1000}, "未知牆身位置。 / Unknown wall side."},
        {R"({"wallThickness": 24})", {1000, 1000, 1000}, "AI 回覆的設定超出範圍。 / An AI setting is out of range."},
        {R"({"floorFinish": ""})", {1000, 1000, 1000}, "未知材質。 / Unknown material."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        RoomFixture room;
        EXPECT_EQ(errorOf([&] {
                      ruvo::buildDraftRoomShell(room.result, room.groupId, json(row.command), row.size, room.material);
                  }),
                  row.message);
    }
    // A floorFinish that is not a string falls back to oak, whereas the empty string in the table
    // above is refused as an unknown material.
    RoomFixture numberFinish;
    ruvo::buildDraftRoomShell(numberFinish.result, numberFinish.groupId, json(R"({"floorFinish": 4})"),
                              Vec3{1000, 1000, 1000}, numberFinish.material);
    EXPECT_EQ(numberFinish.result.project.renderMaterials.value(numberFinish.solids()[0]->renderMaterial).name, "oak");
}

TEST(DraftFloorPlan, DoorAndWindowLeaveTheirOpeningsEmpty)
{
    RoomFixture room;
    // 6000 x 4000 floor, 2700 mm of wall above a 120 mm slab.
    const Vec3 size{6000, 4000, 2820};
    // The window is listed before the door, yet the pieces must come out in order along the run,
    // so the order of the openings in the JSON must not matter.
    ruvo::buildDraftFloorPlan(room.result, room.groupId, json(R"({
        "runs": [{"name": "north", "axis": "x", "at": [0, 3800], "length": 6000, "thickness": 200,
                  "openings": [{"offset": 3500, "width": 1200, "bottom": 900, "top": 2100},
                               {"offset": 1000, "width": 900, "bottom": 0, "top": 2100}]}]})"),
                              size, room.material);
    const std::vector<Entity>& objects = room.objects();
    const Entity* run = named(objects, "north");
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->kind, ruvo::EntityKind::Group);
    expectNear(run->position, {0, 3800, 120});

    std::vector<QString> names;
    const auto pieces = childrenOf(objects, run->id);
    for (const Entity* piece : pieces)
        names.push_back(piece->name);
    // From x = 0: wall to 1000, lintel over the door to 1900, wall to 3500, sill and lintel at the
    // window to 4700, wall to 6000. The door has no sill because its bottom is 0.
    const std::vector<QString> expected{"牆身", "門窗上牆", "牆身", "窗台下牆", "門窗上牆", "牆身"};
    EXPECT_EQ(names, expected);

    // Independent truth: the run's box less its two openings.
    double volume = 0.0;
    for (const Entity* piece : pieces)
        volume += worldVolume(objects, *piece);
    const double full = 6000.0 * 200.0 * 2700.0;
    const double door = 900.0 * 200.0 * 2100.0;
    const double window = 1200.0 * 200.0 * 1200.0;
    EXPECT_NEAR(volume, full - door - window, 1e-3);
    expectNoOverlaps(objects, pieces);

    Bounds all = worldBox(objects, *pieces.front());
    for (const Entity* piece : pieces)
        all.unite(worldBox(objects, *piece));
    expectBox(all, {0, 3800, 120}, {6000, 4000, 2820});

    // Probes inside the door and the window opening meet no wall piece.
    const Bounds doorway{{1001, 3790, 121}, {1899, 4010, 2219}};
    const Bounds glazing{{3501, 3790, 1021}, {4699, 4010, 2219}};
    for (const Entity* piece : pieces) {
        EXPECT_EQ(overlapVolume(worldBox(objects, *piece), doorway), 0.0) << piece->name.toStdString();
        EXPECT_EQ(overlapVolume(worldBox(objects, *piece), glazing), 0.0) << piece->name.toStdString();
    }
}

TEST(DraftFloorPlan, PerimeterSidesBecomeRunsFittedBetweenFrontAndRear)
{
    RoomFixture room;
    // Left is listed before front and rear, yet its ends depend on the thickness of both, so a
    // side run cannot be placed from the entries read so far.
    ruvo::buildDraftFloorPlan(room.result, room.groupId, json(R"({
        "perimeter": [{"side": "left", "thickness": 150}, {"side": "front"},
                      {"side": "right", "openings": [{"offset": 0, "width": 1000, "bottom": 0, "top": 2000}]},
                      {"side": "rear", "thickness": 200}]})"),
                              Vec3{5000, 4000, 2620}, room.material);
    const std::vector<Entity>& objects = room.objects();
    const Entity* left = named(objects, "left");
    const Entity* right = named(objects, "right");
    ASSERT_TRUE(left && right && named(objects, "front") && named(objects, "rear"));
    expectNear(left->position, {0, 120, 120});
    const auto leftPieces = childrenOf(objects, left->id);
    ASSERT_EQ(leftPieces.size(), 1u);
    // The run starts behind the front wall's default 120 mm and ends at 4000 - 200 = 3800, where
    // the thicker rear wall begins.
    expectBox(worldBox(objects, *leftPieces[0]), {0, 120, 120}, {150, 3800, 2620});
    // The right run starts at its door: a lintel first, then the wall.
    const auto rightPieces = childrenOf(objects, right->id);
    ASSERT_EQ(rightPieces.size(), 2u);
    EXPECT_EQ(rightPieces[0]->name, "門窗上牆");
    // Offset 0 counts from the start of the fitted run at y = 120, not from the floor's corner, so
    // the door ends at y = 1120. The lintel's underside is at 120 + 2000 = 2120.
    expectBox(worldBox(objects, *rightPieces[0]), {4880, 120, 2120}, {5000, 1120, 2620});

    std::vector<const Entity*> walls;
    for (const Entity* solid : room.solids())
        if (solid->name != QStringLiteral("地台"))
            walls.push_back(solid);
    expectNoOverlaps(objects, walls);
}

TEST(DraftFloorPlan, OpeningsThatTouchOrReachTheTop)
{
    RoomFixture room;
    // The wall is 2620 - 120 = 2500 high, so the first opening leaves no room for a lintel. It
    // ends at 1500, exactly where the second starts, which counts as touching and not as
    // overlapping.
    ruvo::buildDraftFloorPlan(room.result, room.groupId, json(R"({
        "runs": [{"axis": "y", "at": [0, 0], "length": 3000, "thickness": 100,
                  "openings": [{"offset": 1000, "width": 500, "bottom": 0, "top": 2500},
                               {"offset": 1500, "width": 500, "bottom": 800, "top": 2000}]}]})"),
                              Vec3{3000, 3000, 2620}, room.material);
    const Entity* run = named(room.objects(), "牆段");
    ASSERT_NE(run, nullptr);
    std::vector<QString> names;
    for (const Entity* piece : childrenOf(room.objects(), run->id))
        names.push_back(piece->name);
    // No piece between the touching openings, none above the one reaching the top.
    const std::vector<QString> expected{"牆身", "窗台下牆", "門窗上牆", "牆身"};
    EXPECT_EQ(names, expected);
}

TEST(DraftFloorPlan, Refusals)
{
    const char* noRuns = "請提供有效的平面圖牆段。 / Supply valid floor plan wall runs.";
    const char* range = "AI 回覆的設定超出範圍。 / An AI setting is out of range.";
    std::string manyRuns = R"({"runs": [)";
    for (int i = 0; i < 21; ++i)
        manyRuns += std::string(i ? "," : "") + R"({"axis": "x", "at": [0, 0], "length": 100, "thickness": 100})";
    manyRuns += "]}";
    // Two rows break more than one rule and so fix the order of the checks: the empty run on a 120
    // mm height is refused for its height, and five perimeter sides for their number, although
    // front is repeated.
    const struct {
        std::string command;
        // The 120 mm slab comes off the height, so 2800 leaves 2680 of wall and a top of
        // 2680.0000002 is refused. An opening from 1000 with width 900 ends at 1900, so one
        // starting at 1899.999999 overlaps it.
        Vec3 size;
        // The whole text is compared. A name is shown with its spaces collapsed, and one that
        // contains %1 or %2 must come out unchanged instead of being filled in as a placeholder. A
        // missing length is shown as 0.
        const char* message;
    } rows[] = {
        {R"({"runs": [{}]})", {4000, 4000, 120}, "牆身高度不足。 / Wall height must be above the slab."},
        {R"({})", {4000, 4000, 2800}, noRuns},
        {R"({"runs": "north"})", {4000, 4000, 2800}, noRuns},
        {manyRuns, {4000, 4000, 2800}, noRuns},
        {R"({"perimeter": [{"side": "front"}, {"side": "rear"}, {"side": "left"}, {"side": "right"}, {"side": "front"}]})",
         {4000, 4000, 2800}, noRuns},
        {R"({"perimeter": [{"side": "front"}, {"side": "front"}]})", {4000, 4000, 2800},
         "外牆方向不明或重複。 / Unknown or duplicate perimeter wall."},
        {R"({"perimeter": [{"side": "north"}]})", {4000, 4000, 2800},
         "外牆方向不明或重複。 / Unknown or duplicate perimeter wall."},
        {R"({"runs": [{"axis": "z", "at": [0, 0], "length": 100, "thickness": 100}]})", {4000, 4000, 2800},
         "牆段方向必須為 X 或 Y。 / Wall runs must be parallel to X or Y."},
        {R"({"runs": [{"axis": "x", "at": [0, 0, 0], "length": 100, "thickness": 100}]})", {4000, 4000, 2800},
         "牆段缺少平面座標。 / A wall run is missing its plan location."},
        {R"({"runs": [{"axis": "x", "at": [-1, 0], "length": 100, "thickness": 100}]})", {4000, 4000, 2800},
         "AI 回覆的尺寸或位置超出範圍。 / AI returned a size or position out of range."},
        {R"({"runs": [{"axis": "x", "at": [0, 0], "length": 100, "thickness": 24}]})", {4000, 4000, 2800}, range},
        {R"({"runs": [{"name": "  long   wall ", "axis": "x", "at": [0, 0], "length": 4000.001, "thickness": 100}]})",
         {4000, 4000, 2800},
         "Wall ‘long wall’ (0, 0), axis x, length 4000.001 and thickness 100 mm exceeds floor 4000 × 4000 mm or has "
         "invalid dimensions."},
        {R"({"runs": [{"name": "%2 and %1", "axis": "y", "at": [0, 2.5], "thickness": 100}]})", {4000, 4000, 2800},
         "Wall ‘%2 and %1’ (0, 2.5), axis y, length 0 and thickness 100 mm exceeds floor 4000 × 4000 mm or has "
         "invalid dimensions."},
        {R"({"runs": [{"axis": "y", "at": [0, 2.5], "thickness": 100}]})", {4000, 4000, 2800},
         "Wall ‘’ (0, 2.5), axis y, length 0 and thickness 100 mm exceeds floor 4000 × 4000 mm or has invalid "
         "dimensions."},
        {R"({"runs": [{"axis": "x", "at": [0, 0], "length": 3000, "thickness": 100, "openings": {}}]})",
         {4000, 4000, 2800}, "牆段開口設定無效。 / Invalid wall opening list."},
        {R"({"runs": [{"axis": "x", "at": [0, 0], "length": 3000, "thickness": 100,
                       "openings": [{"offset": 0, "width": 10, "bottom": 0}]}]})",
         {4000, 4000, 2800}, "門窗洞口資料不完整。 / A wall opening is missing dimensions."},
        {R"({"runs": [{"name": "w", "axis": "x", "at": [0, 0], "length": 3000, "thickness": 100,
                       "openings": [{"offset": 1000, "width": 900, "bottom": 0, "top": 2680.0000002}]}]})",
         {4000, 4000, 2800},
         "Wall ‘w’ length 3000 and height 2680 mm cannot contain opening with offset 1000, width 900, bottom 0 and "
         "top 2680.0000002 mm."},
        {R"({"runs": [{"axis": "x", "at": [0, 0], "length": 3000, "thickness": 100,
                       "openings": [{"offset": 1000, "width": 900, "bottom": 0, "top": 2000},
                                    {"offset": 1899.999999, "width": 100, "bottom": 0, "top": 2000}]}]})",
         {4000, 4000, 2800}, "門窗洞口互相重疊。 / Wall openings overlap."},
        {R"({"runs": [{"axis": "x", "at": [0, 0], "length": 3000, "thickness": 100,
                       "openings": [{"offset": 0, "width": 3000, "bottom": 0, "top": 2680}]}]})",
         {4000, 4000, 2800}, "洞口移除了整段牆。 / An opening removed the whole wall run."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        RoomFixture room;
        EXPECT_EQ(errorOf([&] {
                      ruvo::buildDraftFloorPlan(room.result, room.groupId, json(row.command.c_str()), row.size,
                                                room.material);
                  }),
                  row.message);
    }
}

TEST(DraftFloorPlan, RunThatFillsTheFloorExactlyAndTheObjectLimit)
{
    {
        RoomFixture room;
        // Both limits are inclusive: a 4000 run fits a 4000 floor, and an opening may be as wide
        // as the run and reach its top at 2800 - 120 = 2680. The sill keeps the run from being
        // empty.
        ruvo::buildDraftFloorPlan(room.result, room.groupId,
                                  json(R"({"runs": [{"axis": "x", "at": [0, 0], "length": 4000, "thickness": 100,
                                           "openings": [{"offset": 0, "width": 4000, "bottom": 900, "top": 2680}]}]})"),
                                  Vec3{4000, 4000, 2800}, room.material);
        const auto pieces = childrenOf(room.objects(), named(room.objects(), "牆段")->id);
        ASSERT_EQ(pieces.size(), 1u);
        EXPECT_EQ(pieces[0]->name, "窗台下牆");
    }
    // The room group, the slab and twenty runs of a group and eleven pieces
    // each make 242 objects: the last run, valid itself, passes the limit.
    std::string runs = R"({"runs": [)";
    for (int i = 0; i < 20; ++i) {
        runs += std::string(i ? "," : "") + R"({"axis": "x", "at": [0, )" + std::to_string(i * 150)
            + R"(], "length": 10000, "thickness": 100, "openings": [)";
        // Doors span 500 to 1500, 2500 to 3500 and so on up to 8500 to 9500. Five doors leave six
        // full-height walls and five lintels, which are the eleven pieces.
        for (int k = 0; k < 5; ++k)
            runs += std::string(k ? "," : "") + R"({"offset": )" + std::to_string(500 + k * 2000)
                + R"(, "width": 1000, "bottom": 0, "top": 2000})";
        runs += "]}";
    }
    runs += "]}";
    RoomFixture room;
    EXPECT_EQ(errorOf([&] {
                  ruvo::buildDraftFloorPlan(room.result, room.groupId, json(runs.c_str()), Vec3{10000, 4000, 2800},
                                            room.material);
              }),
              "AI 建議嘅物件太多，請拆開幾部分生成。 / Split this design into smaller parts.");
    // The refusal comes after the last run's objects were added and does not take them out again,
    // so the draft still holds 242.
    EXPECT_EQ(room.objects().size(), 242u);
}
