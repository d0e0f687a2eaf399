// Quick cabinets of kinds 0 to 3 and what every preset makes at its defaults.
#include "furniture/generators/quick_cabinet.h"
#include "tests/furniture/joiner_checks.h"
#include "tests/support/error_text.h"

#include "model/records/scene_hierarchy.h"

#include <gtest/gtest.h>

namespace {

using joiner::boxOf;
using joiner::expectBox;
using ruvo::QuickCabinetKind;

// Counts the entities that carry panel data. The root group and any carcass groups carry none, so
// adding a group leaves the expected board numbers unchanged.
int boardCount(const ruvo::QuickCabinetResult& r)
{
    int n = 0;
    for (const ruvo::Entity& e : r.project.objects)
        n += e.panel ? 1 : 0;
    return n;
}

using varno_test::errorOf;

// One row of expected results per kind. The last three fields are in mm and are compared with the
// figures the generator reports about itself, not measured from the boards.
struct PresetCase {
    int kind;
    const char* rootName;
    int boards;
    int fronts;
    int carcasses;
    double clearBay, clearShelfHeight, bodyDepth;
};

// Every preset at its defaults, checked as a joiner would.
TEST(QuickCabinetPresets, EachPresetAtItsDefaultsIsASoundPiece)
{
    // Kind 0 shows how a row adds up. Two sides, bottom, top, back, one divider, four shelves and
    // two doors make 12 boards. The clear bay is (1800 − 36 − 18) / 2 = 873, the clear shelf
    // height (2400 − 36 − 36) / 3 = 776, and the body depth 600 − 9 back − 18 door − 2 gap = 571.
    const PresetCase cases[] = {
        {0, "衣櫃", 12, 2, 0, 873, 776, 571},
        {1, "書櫃", 9, 0, 0, 864, 338.4, 291},
        {2, "地櫃", 8, 2, 0, 864, 373, 571},
        {3, "木板", 1, 0, 0, 0, 0, 400},
        {4, "上下分體衣櫃", 35, 6, 4, 472, 1804, 582},
        {5, "衣櫃連六抽屜", 73, 10, 4, 0, 0, 580},
        {6, "高低餐邊櫃", 78, 12, 6, 0, 0, 380},
        {7, "地櫃連吊櫃", 77, 11, 6, 0, 0, 560},
    };
    for (const PresetCase& c : cases) {
        // Adds the kind to each failure below; without it a failed check in this loop would not
        // say which row it came from.
        SCOPED_TRACE(c.kind);
        const ruvo::QuickCabinetParameters p = ruvo::quickCabinetDefaults(c.kind);
        EXPECT_EQ(p.kind, c.kind);
        const ruvo::QuickCabinetResult r = ruvo::generateQuickCabinet(p);
        // The root group has to be the first entity in the list, ahead of its boards.
        const ruvo::Entity& root = r.project.objects.front();
        EXPECT_EQ(root.id, r.rootId);
        EXPECT_EQ(root.kind, ruvo::EntityKind::Group);
        EXPECT_EQ(root.name, QString::fromUtf8(c.rootName));
        // Kind 3 is a single loose board, so its group is not marked as furniture.
        EXPECT_EQ(root.furniture, c.kind != 3);
        EXPECT_EQ(boardCount(r), c.boards);
        EXPECT_EQ(r.frontIds.size(), c.fronts);
        EXPECT_EQ(r.carcassIds.size(), c.carcasses);
        EXPECT_NEAR(r.clearBay, c.clearBay, 1e-9);
        EXPECT_NEAR(r.clearShelfHeight, c.clearShelfHeight, 1e-9);
        EXPECT_NEAR(r.bodyDepth, c.bodyDepth, 1e-9);
        joiner::expectJoinable(r.project.objects);

        // Everything inside the outside box, and the box filled to its edges.
        ruvo::Bounds all{{1e100, 1e100, 1e100}, {-1e100, -1e100, -1e100}};
        for (const joiner::Board& b : joiner::boards(r.project.objects))
            all.unite(b.box);
        // Kind 3 lies flat, so its extent in z is the board thickness; the other kinds stand
        // p.height tall.
        expectBox(all, {0, 0, 0}, {p.width, p.depth, c.kind == 3 ? p.thickness : p.height});
        for (const QString& id : r.frontIds) {
            const ruvo::Entity* front = ruvo::findEntity(r.project.objects, id);
            // Guards the dereference below. A failed ASSERT leaves the whole test, so the kinds
            // after this one are then not checked.
            ASSERT_TRUE(front && front->panel);
            EXPECT_TRUE(front->panel->role == QLatin1String("Door") || front->panel->role == QLatin1String("DrawerFront"));
        }
        for (const QString& id : r.carcassIds) {
            const ruvo::Entity* group = ruvo::findEntity(r.project.objects, id);
            ASSERT_TRUE(group);
            EXPECT_EQ(group->kind, ruvo::EntityKind::Group);
            // Carcass groups hang directly under the root and are not nested in each other.
            EXPECT_EQ(group->parentId, r.rootId);
        }
    }
}

TEST(QuickCabinetPresets, DefaultsOfEveryKind)
{
    const ruvo::QuickCabinetParameters base = ruvo::quickCabinetDefaults(0);
    EXPECT_EQ(base, ruvo::QuickCabinetParameters{});
    // Kinds just below and just above the valid range 0 to 7, and one far outside, fall back to
    // the defaults of kind 0 instead of failing.
    for (int outside : {-1, 8, 42}) {
        ruvo::QuickCabinetParameters p = ruvo::quickCabinetDefaults(outside);
        EXPECT_EQ(p, base) << outside;
    }
    const ruvo::QuickCabinetParameters modular = ruvo::quickCabinetDefaults(4);
    EXPECT_EQ(modular.backThickness, 18);
    EXPECT_EQ(modular.doors, 3);
    const ruvo::QuickCabinetParameters board = ruvo::quickCabinetDefaults(3);
    EXPECT_FALSE(board.back);
    // These values are shared by all eight kinds, including those whose piece has no obvious use
    // for them, such as a plinth height on a single board.
    for (int kind = 0; kind < 8; ++kind) {
        const ruvo::QuickCabinetParameters p = ruvo::quickCabinetDefaults(kind);
        EXPECT_EQ(p.gap, 2);
        EXPECT_EQ(p.material, QStringLiteral("Plywood"));
        // The outer parentheses are needed: the preprocessor would otherwise split the macro
        // arguments at the commas inside the template list and the braces.
        EXPECT_EQ((std::array<double, 5>{p.plinthHeight, p.upperHeight, p.firstWidth, p.backInset, p.trimWidth}),
                  (std::array<double, 5>{50, 600, 992, 20, 40}));
    }
}

// The wardrobe's boards where a joiner would measure them.
TEST(QuickCabinetCarcass, WardrobeBaysShelvesAndDoorGaps)
{
    const ruvo::QuickCabinetResult r = ruvo::generateQuickCabinet(ruvo::quickCabinetDefaults(0));
    const auto& o = r.project.objects;
    // The sides start at y = 20, behind an 18 door and a gap of 2, and end at 591, where the 9
    // thick back begins.
    expectBox(boxOf(o, "左側板"), {0, 20, 0}, {18, 591, 2400});
    expectBox(boxOf(o, "右側板"), {1782, 20, 0}, {1800, 591, 2400});
    // Bottom and top fit between the sides, from x = 18 to 1782, so no corner is occupied twice.
    expectBox(boxOf(o, "底板"), {18, 20, 0}, {1782, 591, 18});
    expectBox(boxOf(o, "頂板"), {18, 20, 2382}, {1782, 591, 2400});
    // The back covers the full width and height behind the carcass instead of sitting between the
    // sides.
    expectBox(boxOf(o, "背板"), {0, 591, 0}, {1800, 600, 2400});
    // Clear bays between the sides and the divider.
    const ruvo::Bounds divider = boxOf(o, "直隔板 1");
    // The divider begins one clear bay after the left side, 18 + 873 = 891, and stands between
    // bottom and top.
    expectBox(divider, {891, 20, 18}, {909, 591, 2382});
    EXPECT_NEAR(divider.min.x - 18, r.clearBay, 1e-9);
    EXPECT_NEAR(1782 - divider.max.x, r.clearBay, 1e-9);
    // Equal clear heights between bottom, shelves and top in both bays.
    for (int bay = 1; bay <= 2; ++bay) {
        // With a clear height of 776 the shelves lie at z 794 to 812 and 1588 to 1606, which
        // leaves 2382 − 1606 = 776 under the top.
        const ruvo::Bounds s1 = boxOf(o, QStringLiteral("第 %1 格 · 層板 1").arg(bay));
        const ruvo::Bounds s2 = boxOf(o, QStringLiteral("第 %1 格 · 層板 2").arg(bay));
        EXPECT_NEAR(s1.min.z - 18, r.clearShelfHeight, 1e-9);
        EXPECT_NEAR(s2.min.z - s1.max.z, r.clearShelfHeight, 1e-9);
        EXPECT_NEAR(2382 - s2.max.z, r.clearShelfHeight, 1e-9);
        EXPECT_NEAR(s1.max.x - s1.min.x, r.clearBay, 1e-9);
    }
    // Doors: gap 2 at the edges and in the middle, one slab in front.
    const ruvo::Bounds d1 = boxOf(o, "門板 1");
    const ruvo::Bounds d2 = boxOf(o, "門板 2");
    // Two doors share the width left by three gaps: (1800 − 3 × 2) / 2 = 897 each, so the first
    // ends at 899 and the second starts at 901.
    expectBox(d1, {2, 0, 2}, {899, 18, 2398});
    expectBox(d2, {901, 0, 2}, {1798, 18, 2398});
    // The door-to-body clearance equals the gap.
    EXPECT_NEAR(boxOf(o, "左側板").min.y - d1.max.y, 2, 1e-9);

    const ruvo::Entity* left = ruvo::findEntity(o, r.frontIds.at(0));
    const ruvo::Entity* right = ruvo::findEntity(o, r.frontIds.at(1));
    ASSERT_TRUE(left && left->doorHinge && right && right->doorHinge);
    EXPECT_EQ(left->doorHinge->angle, -100);
    // Hinge points are in the door's own coordinates, where y runs up the door: 2396 is its
    // height, 2398 − 2. The right door turns about x = 897, its far edge, and by the opposite
    // angle.
    EXPECT_EQ(left->doorHinge->pivot, (ruvo::Vec3{0, 0, 18}));
    EXPECT_EQ(left->doorHinge->axisEnd, (ruvo::Vec3{0, 2396, 18}));
    EXPECT_EQ(right->doorHinge->angle, 100);
    EXPECT_EQ(right->doorHinge->pivot, (ruvo::Vec3{897, 0, 18}));
    for (const ruvo::Entity& e : o) {
        if (!e.panel)
            continue;
        // In this kind the boards sit directly under the root, with no carcass group in between.
        EXPECT_EQ(e.parentId, r.rootId);
        EXPECT_EQ(e.layer, QStringLiteral("FURNITURE_PANEL"));
        EXPECT_EQ(e.panel->grain, QStringLiteral("Along X"));
        EXPECT_EQ(e.panel->notes, QStringLiteral("Quick cabinet · finished rectangular board dimensions in mm"));
        // Checked in both directions: a door must have a hinge, and a board with another role must
        // not.
        EXPECT_EQ(e.doorHinge.has_value(), e.panel->role == QLatin1String("Door"));
    }
}

// The hinge side follows the last digit of a door's number.
TEST(QuickCabinetCarcass, HingeSideFollowsTheDoorNumber)
{
    // A very wide piece is used so that door numbers reach two digits; single digits could not
    // tell a rule on the last digit from one on the whole number.
    ruvo::QuickCabinetParameters p = ruvo::quickCabinetDefaults(4);
    p.width = 13 * 600 + 80;
    p.dividers = 0;
    const ruvo::QuickCabinetResult r = ruvo::generateQuickCabinet(p);
    QStringList right;
    for (const QString& id : r.frontIds) {
        const ruvo::Entity* door = ruvo::findEntity(r.project.objects, id);
        // A positive angle marks a door hinged on the right, as in the wardrobe. The name prefix
        // keeps to one row of units, so equal numbers elsewhere in the piece do not repeat in the
        // list.
        if (door->doorHinge->angle > 0 && door->name.startsWith(QStringLiteral("下櫃")))
            right.append(door->name.section(QLatin1Char(' '), -1));
    }
    // 12 counts because it ends in 2. Being even is not enough: 6, 8 and 10 must not appear.
    EXPECT_EQ(right, (QStringList{"2", "4", "12"}));
}

TEST(QuickCabinetCarcass, VariantsOfFrontBackAndShelves)
{
    ruvo::QuickCabinetParameters p = ruvo::quickCabinetDefaults(0);
    p.doors = 0;
    ruvo::QuickCabinetResult r = ruvo::generateQuickCabinet(p);
    EXPECT_TRUE(r.frontIds.isEmpty());
    // Without doors the body also gains the door thickness and the gap: 600 − 9 = 591, starting at
    // y = 0.
    EXPECT_EQ(r.bodyDepth, 591);
    expectBox(boxOf(r.project.objects, "左側板"), {0, 0, 0}, {18, 591, 2400});

    p = ruvo::quickCabinetDefaults(0);
    p.back = false;
    r = ruvo::generateQuickCabinet(p);
    EXPECT_EQ(joiner::roleCounts(r.project.objects).count(QStringLiteral("Back")), 0u);
    // Without a back the shelves run through to the full depth of 600. Their front stays at 20
    // because the doors are still there.
    expectBox(boxOf(r.project.objects, "第 1 格 · 層板 1"), {18, 20, 18 + 776}, {891, 600, 18 + 776 + 18});

    // Shelves per bay: none in the first, three in the second.
    p = ruvo::quickCabinetDefaults(0);
    r = ruvo::generateQuickCabinet(p, {0, 3});
    // The reported height is that of the fullest bay: three shelves take 54 and leave four
    // openings of 577.5. The empty bay does not raise it.
    EXPECT_NEAR(r.clearShelfHeight, (2400 - 36 - 54) / 4.0, 1e-9);
    int first = 0, second = 0;
    for (const ruvo::Entity& e : r.project.objects) {
        first += e.name.startsWith(QStringLiteral("第 1 格")) ? 1 : 0;
        second += e.name.startsWith(QStringLiteral("第 2 格")) ? 1 : 0;
    }
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 3);
    joiner::expectJoinable(r.project.objects);

    // Inset doors inside the carcass opening, the carcass reaching the front.
    p = ruvo::quickCabinetDefaults(0);
    p.doors = 1;
    r = ruvo::generateQuickCabinet(p, {}, true);
    // An inset door keeps the gap to the inside of the carcass, so it runs from 18 + 2 = 20 to
    // 1780 across and from 20 to 2380 in height.
    expectBox(boxOf(r.project.objects, "門板 1"), {20, 0, 20}, {1780, 18, 2380});
    expectBox(boxOf(r.project.objects, "左側板"), {0, 0, 0}, {18, 591, 2400});
    // The divider still starts at y = 20 although the sides now reach the front; at y = 0 it would
    // cut into the single door spanning both bays.
    expectBox(boxOf(r.project.objects, "直隔板 1"), {891, 20, 18}, {909, 591, 2382});
    joiner::expectJoinable(r.project.objects);

    // A blank name gives the generic root name; the board is named like its root.
    p = ruvo::quickCabinetDefaults(3);
    p.name = QStringLiteral("   ");
    p.material = QStringLiteral("  Oak ");
    r = ruvo::generateQuickCabinet(p);
    EXPECT_EQ(r.project.objects.front().name, QStringLiteral("傢俬"));
    // One group and one board. The size must hold before objects[1] is read.
    ASSERT_EQ(r.project.objects.size(), 2u);
    EXPECT_EQ(r.project.objects[1].name, QStringLiteral("傢俬"));
    EXPECT_EQ(r.project.objects[1].panel->role, QStringLiteral("Board"));
    EXPECT_EQ(r.project.objects[1].panel->material, QStringLiteral("Oak"));
    // Root and board share this name, but boxOf looks at boards alone, so it finds the right one.
    expectBox(boxOf(r.project.objects, "傢俬"), {0, 0, 0}, {600, 400, 18});
}

TEST(QuickCabinetCarcass, RefusalsNameTheirCause)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const char* shelves = "各櫃格的層板數量無效。 / Invalid shelf count for cabinet bays.";
    const char* counts = "層板、直隔板或門板數量超出範圍。";
    const char* sizes = "請檢查板厚、背板厚度及門縫。";
    // Each case takes the defaults of a kind, spoils one thing and expects the first cause
    // reported. Values at a limit show the order of checks: 12 shelves or 6 dividers pass the
    // count check and fail later for lack of room. The 5 wide cabinet has an interior of 3, but
    // its two doors would share 5 − 3 × 2 = −1.
    const struct {
        int kind;
        std::function<void(ruvo::QuickCabinetParameters&)> change;
        // Shelf counts per bay. The wardrobe has two bays, so three counts are refused, as are a
        // count of 13 and a negative one; kind 1 refuses even a list with one entry.
        QList<int> perBay;
        const char* message;
    } cases[] = {
        {0, {}, {0, 3, 1}, shelves},
        {1, {}, {0}, shelves},
        {0, {}, {13, 0}, shelves},
        {0, {}, {-1, 0}, shelves},
        {0, [&](auto& p) { p.depth = nan; }, {}, "尺寸必須是有限數字。"},
        {0, [](auto& p) { p.gap = std::numeric_limits<double>::infinity(); }, {}, "尺寸必須是有限數字。"},
        {0, [](auto& p) { p.width = 0.5; }, {}, "闊、深、高須為 1–10000 mm。"},
        {2, [](auto& p) { p.height = 10001; }, {}, "闊、深、高須為 1–10000 mm。"},
        {0, [](auto& p) { p.thickness = 101; }, {}, sizes},
        {0, [](auto& p) { p.back = false; p.backThickness = 0; }, {}, sizes},
        {0, [](auto& p) { p.gap = 21; }, {}, sizes},
        {0, [](auto& p) { p.doors = 3; }, {}, counts},
        {0, [](auto& p) { p.dividers = 7; }, {}, counts},
        {1, [](auto& p) { p.shelves = 13; }, {}, counts},
        {0, [](auto& p) { p.doors = -1; }, {}, counts},
        {0, [](auto& p) { p.width = 100; p.dividers = 6; }, {}, "板件已佔滿內部空間；請增加櫃體尺寸或減少層板／直隔板／板厚。"},
        {1, [](auto& p) { p.height = 100; p.shelves = 12; }, {}, "板件已佔滿內部空間；請增加櫃體尺寸或減少層板／直隔板／板厚。"},
        {0, [](auto& p) { p.depth = 20; }, {}, "板件已佔滿內部空間；請增加櫃體尺寸或減少層板／直隔板／板厚。"},
        {0, [](auto& p) { p.width = 5; p.dividers = 0; p.gap = 2; p.doors = 2; p.thickness = 1; }, {},
         "尺寸不足，請增加櫃體尺寸或減少板件數量。"},
        {0, [](auto& p) { p.name = QString(300, QLatin1Char('n')); }, {}, ""},
    };
    for (const auto& c : cases) {
        ruvo::QuickCabinetParameters p = ruvo::quickCabinetDefaults(c.kind);
        // Cases that spoil just the shelf list have no change function, and calling an empty
        // std::function would throw std::bad_function_call.
        if (c.change)
            c.change(p);
        const std::string error = errorOf([&] { (void)ruvo::generateQuickCabinet(p, c.perBay); });
        // Where no message is given, some error is enough, since the wording belongs to another
        // check.
        if (*c.message)
            EXPECT_EQ(error, c.message) << c.kind;
        else
            EXPECT_FALSE(error.empty()) << "an over-long name is refused by the entity checks";
    }
}

} // namespace
