// The cabinet built inside a box: boards, door profiles, finish and refusals.
#include "furniture/generators/box_cabinet.h"
#include "tests/furniture/joiner_checks.h"
#include "tests/support/error_text.h"

#include "geometry/exact/entity_shape.h"
#include "model/records/entity.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using joiner::boxOf;
using joiner::expectBox;

ruvo::Entity box1200()
{
    ruvo::Entity box(ruvo::EntityKind::Rectangle);
    // The spaces around the name are deliberate: the cabinet's root is expected to carry it
    // trimmed.
    box.name = QStringLiteral("  Wardrobe box ");
    box.width = 1200;
    box.depth = 600;
    box.height = 2000;
    // Colour, material, layer and phase are set to distinct values so that a board which fails to
    // take them over from the box shows up.
    box.color = QColor("#336699");
    box.renderMaterial = QStringLiteral("oak-veneer");
    box.layer = QStringLiteral("JOINERY");
    box.phase = QStringLiteral("Existing");
    return box;
}

ruvo::BoxFront frontOf(double w, double d, double h)
{
    // The placement keeps its default, and the tests give board positions in plain coordinates
    // starting at 0 on the left, at the front and at the bottom.
    ruvo::BoxFront f;
    f.faceIndex = 1;
    f.width = w;
    f.depth = d;
    f.height = h;
    return f;
}

ruvo::BoxCabinetLayout style(int s)
{
    ruvo::BoxCabinetLayout l;
    // Repeats by hand the values that the style panel's test expects for styles 0 to 3, so a
    // change to a style has to be made in both places.
    l.shelves = {s >= 2 ? 3 : 0, 3};
    l.doors = s == 3 ? 0 : 2;
    l.frontStyle = s == 1 ? 1 : s == 2 ? 2 : 0;
    l.finish = s == 1 ? QColor("#ede5d7") : s == 2 ? QColor("#795746") : s == 3 ? QColor("#b98c61") : QColor();
    return l;
}

std::vector<const ruvo::Entity*> boardsOf(const ruvo::QuickCabinetResult& r)
{
    // The pointers lead into r, so the result must outlive the list and its objects must not be
    // moved. The root group has no panel and is left out.
    std::vector<const ruvo::Entity*> list;
    for (const ruvo::Entity& e : r.project.objects)
        if (e.panel)
            list.push_back(&e);
    return list;
}

TEST(BoxCabinet, SlabDoorWardrobeHasTheBoardsAJoinerExpects)
{
    const ruvo::QuickCabinetResult r = ruvo::buildBoxCabinet(box1200(), frontOf(1200, 600, 2000), style(0));
    const ruvo::Entity& root = r.project.objects.front();
    EXPECT_EQ(root.id, r.rootId);
    EXPECT_EQ(root.kind, ruvo::EntityKind::Group);
    EXPECT_TRUE(root.furniture);
    EXPECT_EQ(root.name, QStringLiteral("Wardrobe box"));

    struct Expected {
        const char* name;
        double a, b, c;
    };
    // Sizes are length, width and thickness of the board, whatever way it stands. Sides lose the 9
    // mm back: 600 - 9 = 591. Top and bottom fit between the sides: 1200 - 36 = 1164. The divider
    // is 2000 - 36 = 1964 high and 591 - 20 = 571 deep, behind an 18 mm door and a 2 mm gap. A bay
    // is (1164 - 18) / 2 = 573 wide, a door (1164 - 3 × 2) / 2 = 579 wide and 1964 - 4 = 1960
    // high.
    const Expected expected[] = {
        {"左側板", 2000, 591, 18},          {"右側板", 2000, 591, 18},          {"底板", 1164, 591, 18},
        {"頂板", 1164, 591, 18},            {"直隔板 1", 1964, 571, 18},        {"第 2 格 · 層板 1", 573, 571, 18},
        {"第 2 格 · 層板 2", 573, 571, 18}, {"第 2 格 · 層板 3", 573, 571, 18}, {"背板", 1200, 2000, 9},
        {"門板 1", 579, 1960, 18},          {"門板 2", 579, 1960, 18},
    };
    const auto boards = boardsOf(r);
    // Stops the test on a wrong count, since the loop uses the same index for both lists.
    ASSERT_EQ(boards.size(), std::size(expected));
    for (std::size_t i = 0; i < boards.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(boards[i]->name, QString::fromUtf8(expected[i].name));
        EXPECT_NEAR(boards[i]->width, expected[i].a, 1e-9);
        EXPECT_NEAR(boards[i]->depth, expected[i].b, 1e-9);
        EXPECT_NEAR(boards[i]->height, expected[i].c, 1e-9);
        EXPECT_EQ(boards[i]->panel->material, QStringLiteral("Plywood"));
    }
    joiner::expectJoinable(r.project.objects);
    const auto& objects = r.project.objects;
    // Left side plus one bay: 18 + 573 = 591.
    EXPECT_NEAR(boxOf(objects, QStringLiteral("直隔板 1")).min.x, 591, 1e-9);
    // Three 18 mm shelves split the 1964 mm of clear height into four gaps of (1964 - 54) / 4 =
    // 477.5. One gap and one shelf make a step of 495.5, and the first underside is at 18 + 477.5
    // = 495.5.
    for (int k = 1; k <= 3; ++k)
        EXPECT_NEAR(boxOf(objects, QStringLiteral("第 2 格 · 層板 %1").arg(k)).min.z, 495.5 * k, 1e-9);
    // Inset doors flush with the front, 2 mm gaps all round and between them.
    expectBox(boxOf(objects, QStringLiteral("門板 1")), {20, 0, 20}, {599, 18, 1980});
    expectBox(boxOf(objects, QStringLiteral("門板 2")), {601, 0, 20}, {1180, 18, 1980});
    // Dividers and shelves stand back behind the doors.
    EXPECT_NEAR(boxOf(objects, QStringLiteral("直隔板 1")).min.y, 20, 1e-9);
    ASSERT_EQ(r.frontIds.size(), 2);
    EXPECT_NEAR(r.clearBay, 573, 1e-9);

    // Style 0 names no finish, so the root and the boards keep the box's own colour and material.
    for (const ruvo::Entity& e : objects) {
        EXPECT_EQ(e.color, QColor("#336699")) << e.name.toStdString();
        EXPECT_EQ(e.renderMaterial, QStringLiteral("oak-veneer"));
        EXPECT_EQ(e.layer, QStringLiteral("JOINERY"));
        EXPECT_EQ(e.phase, QStringLiteral("Existing"));
    }
}

TEST(BoxCabinet, OpenBookcaseWithANamedFinishHasNoDoors)
{
    const ruvo::QuickCabinetResult r = ruvo::buildBoxCabinet(box1200(), frontOf(1200, 600, 2000), style(3));
    joiner::expectJoinable(r.project.objects);
    EXPECT_TRUE(r.frontIds.isEmpty());
    for (const ruvo::Entity& e : r.project.objects) {
        EXPECT_FALSE(e.doorHinge);
        // A named finish replaces the box's colour and also drops its render material; style 0
        // keeps both.
        EXPECT_EQ(e.color, QColor("#b98c61"));
        EXPECT_TRUE(e.renderMaterial.isEmpty());
    }
    // Without doors the dividers and shelves are flush with the front.
    EXPECT_NEAR(boxOf(r.project.objects, QStringLiteral("直隔板 1")).min.y, 0, 1e-9);
    // Three shelves in each of the two bays.
    EXPECT_EQ(joiner::roleCounts(r.project.objects).at(QStringLiteral("Shelf")), 6);
}

TEST(BoxCabinet, DoorProfilesAreCutIntoTheDoors)
{
    struct Case {
        int style;
        const char* suffix;
        const char* notes;
        double removed; // volume taken out of each 579 × 1960 × 18 door
    };
    // Eighteen grooves divide the 579 mm door into 19 equal steps of about 30.5 mm.
    const double pitch = 579.0 / 19.0;
    // The frame leaves a field of 459 × 1840, and 4 mm deep that is 3,378,240 mm³. The grooves run
    // the full 1960 mm height and take out 846,720 mm³.
    const Case cases[] = {
        {1, " · 內凹框面", "Recessed frame, 60 mm border, 4 mm recess.", (579 - 120) * (1960 - 120) * 4.0},
        {2, " · 直紋", "18 routed vertical grooves, 6 mm wide, 4 mm deep.", 18 * 6 * 1960 * 4.0},
    };
    // The volume above takes the grooves as 6 mm wide. That holds only while 0.27 of a step is
    // more than 6, here about 8.2; on narrower steps the groove gets narrower.
    ASSERT_GT(0.27 * pitch, 6.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        const ruvo::QuickCabinetResult r = ruvo::buildBoxCabinet(box1200(), frontOf(1200, 600, 2000), style(c.style));
        ASSERT_EQ(r.frontIds.size(), 2);
        for (int k = 0; k < 2; ++k) {
            const ruvo::Entity* door = nullptr;
            for (const ruvo::Entity& e : r.project.objects)
                if (e.id == r.frontIds[k])
                    door = &e;
            ASSERT_NE(door, nullptr);
            EXPECT_EQ(door->kind, ruvo::EntityKind::Brep);
            EXPECT_EQ(door->name, QStringLiteral("門板 %1").arg(k + 1) + QString::fromUtf8(c.suffix));
            EXPECT_EQ(door->panel->notes, QString::fromUtf8(c.notes));
            EXPECT_TRUE(door->doorHinge);
            // The profile is cut into the solid only; the door's nominal size stays that of the
            // uncut board.
            EXPECT_NEAR(door->width, 579, 1e-9);
            EXPECT_NEAR(door->depth, 1960, 1e-9);
            EXPECT_NEAR(door->height, 18, 1e-9);
            // Measured on the exact solid, so a groove that is missing, overlaps another or stops
            // short changes the result even when the notes are right.
            EXPECT_NEAR(ruvo::solidVolume(ruvo::entityShape(*door)), 579 * 1960 * 18.0 - c.removed, 1e-3);
        }
    }
}

TEST(BoxCabinet, GrooveCountsAndRecessDepthFollowTheDoor)
{
    struct Case {
        double width, thickness;
        const char* notes;
    };
    // Groove width is 0.27 of the step, at most 6. The 60 mm door has 3 grooves and a step of 60 /
    // 4 = 15, which gives 4.05; the 100 mm door has a step of 25, where 6.75 is cut back to 6. The
    // 9 mm board is cut 3 mm deep, the 12 and 18 mm boards 4 mm.
    const Case cases[] = {
        {100, 18, "3 routed vertical grooves, 6 mm wide, 4 mm deep."},
        {120, 18, "4 routed vertical grooves, 6 mm wide, 4 mm deep."},
        {60, 9, "3 routed vertical grooves, 4.05 mm wide, 3 mm deep."},
        {400, 12, "14 routed vertical grooves, 6 mm wide, 4 mm deep."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        ruvo::Entity door(ruvo::EntityKind::Rectangle);
        door.width = c.width;
        door.depth = 700;
        door.height = c.thickness;
        // The profile writes its notes into the panel data, so the board is given some first.
        door.panel = ruvo::PanelMetadata{};
        ruvo::applyDoorProfile(door, 2);
        EXPECT_EQ(door.panel->notes, QString::fromUtf8(c.notes));
    }
    ruvo::Entity flat(ruvo::EntityKind::Rectangle);
    flat.height = 18;
    const ruvo::Entity before = flat;
    ruvo::applyDoorProfile(flat, 0);
    // Neither 0, the plain front, nor the unknown style 7 may touch the board, not even by adding
    // panel data.
    ruvo::applyDoorProfile(flat, 7);
    EXPECT_EQ(flat, before);
}

TEST(BoxCabinet, LayoutsThatCannotBeBuiltAreRefused)
{
    const char* bays = "請使用 1 至 7 格。 / Use 1–7 bays.";
    const char* full = "板件已佔滿內部空間；請增加櫃體尺寸或減少層板／直隔板／板厚。";
    ruvo::BoxCabinetLayout eight = style(0);
    eight.shelves.assign(8, 1);
    ruvo::BoxCabinetLayout none = style(0);
    none.shelves.clear();
    ruvo::BoxCabinetLayout crowded = style(3);
    // Twelve shelves are an accepted number but need 12 × 18 = 216 mm, and a front 250 high leaves
    // only 250 - 36 = 214 between top and bottom.
    crowded.shelves = {12};
    ruvo::BoxCabinetLayout tooMany = style(3);
    // One shelf more than allowed. Its front is 2000 high, so there is room for all 13 and the
    // refusal can only be about the number.
    tooMany.shelves = {13};
    const struct {
        ruvo::BoxCabinetLayout layout;
        ruvo::BoxFront front;
        const char* message;
    } cases[] = {
        {eight, frontOf(1200, 600, 2000), bays},
        {none, frontOf(1200, 600, 2000), bays},
        {crowded, frontOf(600, 400, 250), full},
        {tooMany, frontOf(600, 400, 2000), "各櫃格的層板數量無效。 / Invalid shelf count for cabinet bays."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(varno_test::errorOf([&] { ruvo::buildBoxCabinet(box1200(), c.front, c.layout); }), c.message);
}

} // namespace
