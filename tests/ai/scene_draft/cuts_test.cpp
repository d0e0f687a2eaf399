/*
 * Exercises two cuts on furniture parts: a rectangular notch built from a JSON command and a board
 * size, and a vertical round hole drilled into an entity held in a list. The notch builder returns
 * a payload that is decoded and measured, while the hole cutter edits the list in place and
 * returns the volume removed. Results are checked by volume, bounds and probe points, so a cut of
 * the right size in the wrong place still shows. The refusal tests pin exact messages, and the
 * hole ones also compare the list with a copy taken beforehand.
 */
#include "ai/scene_draft/corner_cut.h"
#include "ai/scene_draft/through_hole.h"

#include "draft_support.h"
#include "tests/support/error_text.h"

#include "geometry/exact/brep_payload.h"

#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace scene_draft_test;
using varno_test::errorOf;

namespace {

// A point on the surface classifies as TopAbs_ON and so counts as not inside. Probes must sit off
// every face by more than the 1e-7 tolerance to mean anything.
bool inside(const TopoDS_Shape& solid, const Vec3& p)
{
    BRepClass3d_SolidClassifier classifier(solid, gp_Pnt(p.x, p.y, p.z), 1e-7);
    return classifier.State() == TopAbs_IN;
}

// The map holds each distinct solid once, so a part split in two gives 2 even when both pieces
// come back in one compound.
int solidCount(const TopoDS_Shape& shape)
{
    TopTools_IndexedMapOfShape solids;
    TopExp::MapShapes(shape, TopAbs_SOLID, solids);
    return solids.Extent();
}

Entity board(const Vec3& size, const Vec3& position = {}, const Vec3& rotation = {})
{
    Entity entity(ruvo::EntityKind::Rectangle);
    entity.position = position;
    entity.rotation = rotation;
    entity.width = size.x;
    entity.depth = size.y;
    entity.height = size.z;
    return entity;
}

// A brep entity of the union of axis-aligned boxes, each (min, max).
Entity unionOfBoxes(std::initializer_list<std::pair<Vec3, Vec3>> boxes)
{
    TopoDS_Shape shape;
    for (const auto& [min, max] : boxes) {
        const TopoDS_Shape box = BRepPrimAPI_MakeBox(gp_Pnt(min.x, min.y, min.z), gp_Pnt(max.x, max.y, max.z)).Shape();
        // The first box is taken as it is, because there is no shape yet to fuse it with.
        shape = shape.IsNull() ? box : BRepAlgoAPI_Fuse(shape, box).Shape();
    }
    Entity entity(ruvo::EntityKind::Brep);
    std::vector<Entity> list{entity};
    // The list holds its own copy of the entity, so the shape lands on that copy and has to be
    // read back from list[0].
    ruvo::setWorldShape(list, entity.id, shape);
    return list[0];
}

} // namespace

// Top means high y and right means high x: a 100 by 50 notch at top_right spans x 500 to 600 and y
// 350 to 400, with its probe {550, 375} in the middle. cutAt gives the notch's lowest corner
// instead, so [250, 175] reaches [350, 225] and leaves an opening enclosed by the board.
TEST(CornerCut, NotchGoesThroughTheWholeHeight)
{
    const struct {
        const char* command;
        Vec3 inNotch;
        Vec3 kept;
    } rows[] = {
        {R"({"cutSize": [100, 50], "anchor": "top_right"})", {550, 375, 9}, {450, 375, 9}},
        {R"({"cutSize": [100, 50], "anchor": "top_left"})", {50, 375, 9}, {150, 375, 9}},
        {R"({"cutSize": [100, 50], "anchor": "bottom_left"})", {50, 25, 9}, {50, 75, 9}},
        {R"({"cutSize": [100, 50], "anchor": "bottom_right"})", {550, 25, 1}, {550, 75, 17}},
        {R"({"cutSize": [100, 50], "cutAt": [250, 175]})", {300, 200, 9}, {240, 200, 9}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        const TopoDS_Shape solid = ruvo::readBrepPayload(ruvo::cornerCutBrep(json(row.command), Vec3{600, 400, 18}));
        EXPECT_EQ(solidCount(solid), 1);
        EXPECT_NEAR(ruvo::solidVolume(solid), 600.0 * 400.0 * 18.0 - 100.0 * 50.0 * 18.0, 1e-6);
        // A notch takes only part of an edge, so the bounds must stay those of the uncut board.
        expectBox(ruvo::shapeBounds(solid), {0, 0, 0}, {600, 400, 18});
        EXPECT_FALSE(inside(solid, row.inNotch));
        // From z = 9 this reaches 17.9, just under the top face at 18, so a notch that stopped
        // short of the top would fail. The bottom_right row starts at z = 1 to probe near the
        // underside as well.
        EXPECT_FALSE(inside(solid, row.inNotch + Vec3{0, 0, 8.9}));
        EXPECT_TRUE(inside(solid, row.kept));
    }
}

// Each command breaks one rule. A cut at x = 550 that is 100 wide would end at 650 on a 600 board,
// and a 50 by 400 cut at x = 100 fits but leaves two pieces, 0 to 100 and 150 to 600. Giving both
// cutAt and anchor is refused, and anchor names are case-sensitive.
TEST(CornerCut, Refusals)
{
    const char* position = "開口需要一個位置。 / Supply one cut position.";
    const char* oneSolid = "切割後必須保留一件有效實體。 / The cut must leave one valid solid.";
    const char* range = "AI 回覆的尺寸或位置超出範圍。 / AI returned a size or position out of range.";
    const struct {
        const char* command;
        const char* message;
    } rows[] = {
        {R"({"anchor": "top_left"})", "開口需要闊度同深度。 / The cut needs a width and depth."},
        {R"({"cutSize": [100, 50, 18], "anchor": "top_left"})", "開口需要闊度同深度。 / The cut needs a width and depth."},
        {R"({"cutSize": [0, 50], "anchor": "top_left"})", range},
        {R"({"cutSize": ["100", 50], "anchor": "top_left"})", range},
        {R"({"cutSize": [100, 50], "cutAt": [0, 0], "anchor": "top_left"})", position},
        {R"({"cutSize": [100, 50], "cutAt": [0]})", position},
        {R"({"cutSize": [100, 50], "cutAt": [-1, 0]})", range},
        {R"({"cutSize": [100, 50], "anchor": "Top_Right"})", "請指定開口所在角落。 / Specify the corner to cut."},
        {R"({"cutSize": [100, 50]})", "請指定開口所在角落。 / Specify the corner to cut."},
        {R"({"cutSize": [700, 50], "anchor": "top_left"})", "開口超出板件。 / The cut exceeds the bounds of the part."},
        {R"({"cutSize": [100, 50], "cutAt": [550, 0]})", "開口超出板件。 / The cut exceeds the bounds of the part."},
        {R"({"cutSize": [600, 400], "anchor": "top_left"})", oneSolid},
        {R"({"cutSize": [50, 400], "cutAt": [100, 0]})", oneSolid},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        EXPECT_EQ(errorOf([&] { ruvo::cornerCutBrep(json(row.command), Vec3{600, 400, 18}); }), row.message);
    }
}

TEST(ThroughHole, RemovesTheCylinderThroughTheBoard)
{
    // Without a centre the hole goes through the middle of the board's box, here x = 1000 + 300
    // and y = 200.
    std::vector<Entity> entities{board({600, 400, 18}, {1000, 0, 720})};
    const QString id = entities[0].id;
    const double removed = ruvo::cutThroughHole(entities, id, json(R"({"diameter": 60})"));
    const double expected = std::numbers::pi * 30.0 * 30.0 * 18.0;
    EXPECT_NEAR(removed, expected, 1e-6);
    // Guards the formula itself against a typing slip: pi * 900 * 18 is about 50893.8.
    EXPECT_NEAR(expected, 50894.0, 1.0);
    const TopoDS_Shape result = ruvo::entityWorldShape(entities[0]);
    EXPECT_EQ(entities[0].kind, ruvo::EntityKind::Brep);
    EXPECT_NEAR(ruvo::solidVolume(result), 600.0 * 400.0 * 18.0 - expected, 1e-6);
    expectBox(ruvo::shapeBounds(result), {1000, 0, 720}, {1600, 400, 738});
    EXPECT_FALSE(inside(result, {1300, 200, 729}));
    // 40 mm from the axis, beyond the 30 mm radius, so the material must remain.
    EXPECT_TRUE(inside(result, {1300, 240, 729}));

    // An explicit centre, near the corner but inside.
    std::vector<Entity> second{board({600, 400, 18})};
    // With radius 10 the hole stays 10 mm clear of both nearby edges.
    EXPECT_NEAR(ruvo::cutThroughHole(second, second[0].id, json(R"({"diameter": 20, "centre": [20, 380]})")),
                std::numbers::pi * 100.0 * 18.0, 1e-6);
    EXPECT_FALSE(inside(ruvo::entityWorldShape(second[0]), {20, 380, 9}));
}

TEST(ThroughHole, TiltedObjectIsDrilledVerticallyInTheWorld)
{
    // A 1000 mm cube turned 45 degrees about X inside a group placed at x = 5000.
    Entity group(ruvo::EntityKind::Group);
    group.position = Vec3{5000, 0, 0};
    Entity cube = board({1000, 1000, 1000}, {}, {45, 0, 0});
    cube.parentId = group.id;
    std::vector<Entity> entities{group, cube};
    // Taken before the cut, because the cut replaces the entity's geometry.
    const Bounds before = worldBox(entities, entities[1]);
    const double removed = ruvo::cutThroughHole(entities, cube.id, json(R"({"diameter": 100})"));
    // The turned cube's section across X is a diamond: a vertical chord at
    // distance y from the middle holds sqrt(2) * 1000 - 2|y| mm of material.
    // Over the disc of radius r that integrates to pi r² sqrt(2) 1000 - 8r³/3.
    const double r = 50.0;
    // About 11107207 - 333333 = 10773874 mm³. A hole along the cube's own tilted axis would remove
    // a plain cylinder 1000 long, about 7853982.
    EXPECT_NEAR(removed, std::numbers::pi * r * r * std::sqrt(2.0) * 1000.0 - 8.0 * r * r * r / 3.0, 1e-3);
    const TopoDS_Shape result = ruvo::entityWorldShape(ruvo::worldPlacedEntity(entities, entities[1]));
    const Vec3 middle = (before.min + before.max) / 2.0;
    EXPECT_FALSE(inside(result, middle));
    // Still within the diamond, whose top edge is about 707 above the middle. A hole that followed
    // the cube's tilt would miss this point by some 424 mm.
    EXPECT_FALSE(inside(result, middle + Vec3{0, 0, 600}));
    EXPECT_TRUE(inside(result, middle + Vec3{0, 80, 0}));
    EXPECT_EQ(entities[1].parentId, group.id);
    // The new shape must be stored relative to the group; otherwise the 5000 offset would be
    // applied twice or lost.
    expectNear(worldBox(entities, entities[1]).min, before.min, 1e-6);
}

TEST(ThroughHole, RefusalsLeaveTheListAsItWas)
{
    const char* fit = "圓孔唔喺物件內。 / The hole must fit within the object.";
    const char* centre = "圓孔中心需要 X、Y。 / A hole centre needs X and Y.";
    const char* oneSolid = "穿孔未能形成一件有效實體。 / The hole must leave one valid solid.";
    const char* needs = "穿孔需要直徑同立體物件。 / A through-hole needs a diameter and a solid.";

    // An L whose bounding box's middle lies in empty space, and a dumbbell
    // whose neck a hole that fits the box cuts in two.
    const Entity ell = unionOfBoxes({{{0, 0, 0}, {1000, 200, 50}}, {{0, 0, 0}, {200, 1000, 50}}});
    const Entity dumbbell = unionOfBoxes(
        {{{0, 0, 0}, {100, 100, 50}}, {{100, 45, 0}, {200, 55, 50}}, {{200, 0, 0}, {300, 100, 50}}});

    // A hole that only touches the edge is refused too: diameter 400 equals the board's depth, and
    // a radius of 30 centred at x = 30 reaches x = 0. In the dumbbell, radius 20 around y = 50
    // covers 30 to 70 and swallows the neck between 45 and 55.
    const struct {
        Entity target;
        const char* edit;
        const char* message;
    } rows[] = {
        {board({600, 400, 18}), R"({"diameter": 400})", fit},
        {board({600, 400, 18}), R"({"diameter": 60, "centre": [30, 200]})", fit},
        {board({600, 400, 18}), R"({"diameter": 60, "centre": [300, 200, 0]})", centre},
        {board({600, 400, 18}), R"({"diameter": 60, "centre": [300]})", centre},
        {board({600, 400, 18}), R"({"diameter": 60, "centre": "middle"})", centre},
        {board({600, 400, 18}), R"({"diameter": 60, "centre": ["300", "200"]})",
         "AI 回覆的尺寸或位置超出範圍。 / AI returned a size or position out of range."},
        {board({600, 400, 18}), R"({"diameter": 0.05})", "AI 回覆的設定超出範圍。 / An AI setting is out of range."},
        {board({600, 400, 18}), R"({})", needs},
        {board({600, 400, 0}), R"({"diameter": 60})", needs},
        {Entity(ruvo::EntityKind::Group), R"({"diameter": 60})", needs},
        {ell, R"({"diameter": 60})", oneSolid},
        {dumbbell, R"({"diameter": 40})", oneSolid},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.edit);
        // A new list for each row, so that one row's outcome cannot affect the comparison in the
        // next.
        std::vector<Entity> entities{row.target};
        const std::vector<Entity> before = entities;
        EXPECT_EQ(errorOf([&] { ruvo::cutThroughHole(entities, row.target.id, json(row.edit)); }), row.message);
        EXPECT_TRUE(entities == before);
    }

    Entity locked = board({600, 400, 18});
    locked.locked = true;
    std::vector<Entity> entities{locked};
    EXPECT_EQ(errorOf([&] { ruvo::cutThroughHole(entities, locked.id, json(R"({"diameter": 60})")); }),
              "Object is locked");
    EXPECT_TRUE(entities[0] == locked);
}
