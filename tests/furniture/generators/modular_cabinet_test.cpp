// The modular kind: separate lower and upper carcasses, plinth platform and trim.
#include "furniture/generators/quick_cabinet.h"
#include "tests/furniture/joiner_checks.h"

#include "model/records/scene_hierarchy.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using joiner::boxOf;
using joiner::expectBox;

// Returns a fresh copy on each call, so a case can change it without affecting the next.
ruvo::QuickCabinetParameters modular()
{
    return ruvo::quickCabinetDefaults(4);
}

QStringList groupNames(const ruvo::QuickCabinetResult& r, const QStringList& ids)
{
    QStringList names;
    for (const QString& id : ids)
        names.append(ruvo::findEntity(r.project.objects, id)->name);
    return names;
}

// Lists groups directly under the root in object order; deeper groups are skipped.
QStringList childGroups(const ruvo::QuickCabinetResult& r)
{
    QStringList names;
    for (const ruvo::Entity& e : r.project.objects)
        if (e.kind == ruvo::EntityKind::Group && e.parentId == r.rootId)
            names.append(e.name);
    return names;
}

TEST(ModularCabinet, DefaultsBuildFourCarcassesOnAPlinthInsideATrim)
{
    const ruvo::QuickCabinetResult r = ruvo::generateQuickCabinet(modular());
    const auto& o = r.project.objects;
    EXPECT_EQ(o.front().name, QStringLiteral("上下分體衣櫃"));
    // Carcasses are listed column by column, lower before upper.
    EXPECT_EQ(groupNames(r, r.carcassIds), (QStringList{"下櫃 1", "頂櫃 1", "下櫃 2", "頂櫃 2"}));
    EXPECT_EQ(childGroups(r), (QStringList{"地台", "下櫃 1", "頂櫃 1", "下櫃 2", "頂櫃 2", "外圍收口"}));
    // P = 1500: carcasses 992 and 508 wide from x = 40; L = 1840 above a 50 plinth.
    expectBox(boxOf(o, "下櫃 1 · 左側板"), {40, 18, 50}, {58, 600, 50 + 1840 - 18});
    // Where the two levels meet, the lower top spans the full carcass width and the sides stop 18
    // below it. The lower bottom sits between the sides instead, from 58 to 1014.
    expectBox(boxOf(o, "下櫃 1 · 頂板"), {40, 18, 1872}, {1032, 600, 1890});
    // The bottom ends at 562, the front face of the back board. The 38 is the 18 mm back plus its
    // 20 inset from the rear at 600.
    expectBox(boxOf(o, "下櫃 1 · 底板"), {58, 18, 50}, {1014, 600 - 38, 68});
    expectBox(boxOf(o, "下櫃 1 · 背板"), {58, 562, 50}, {1014, 580, 1872});
    expectBox(boxOf(o, "頂櫃 1 · 底板"), {40, 18, 1890}, {1032, 600, 1908});
    expectBox(boxOf(o, "頂櫃 1 · 背板"), {58, 562, 1908}, {1014, 580, 2472});
    expectBox(boxOf(o, "下櫃 2 · 右側板"), {1522, 18, 50}, {1540, 600, 1872});
    expectBox(boxOf(o, "頂櫃 2 · 頂板"), {1032, 18, 2472}, {1540, 600, 2490});
    // Doors meet the body directly, with the gap at their edges.
    expectBox(boxOf(o, "下櫃 1 · 門板 1"), {42, 0, 52}, {42 + 493, 18, 1888});
    expectBox(boxOf(o, "下櫃 1 · 門板 2"), {42 + 495, 0, 52}, {1030, 18, 1888});
    expectBox(boxOf(o, "頂櫃 1 · 門板 1"), {42, 0, 1910}, {42 + 493, 18, 2488});
    expectBox(boxOf(o, "下櫃 2 · 門板 1"), {1034, 0, 52}, {1538, 18, 1888});
    // Plinth platform behind the door slab, rear ends under the outer sides.
    expectBox(boxOf(o, "地台 · 主板"), {40, 18, 0}, {1540, 580, 50});
    // Trim: fronts C wide, returns to C deep in total.
    expectBox(boxOf(o, "左收口 · 正面"), {0, 0, 0}, {40, 18, 2490});
    // The return starts behind the 18 mm front and is 22 deep, which makes the 40 total. It is one
    // board thick in x.
    expectBox(boxOf(o, "左收口 · 回邊"), {0, 18, 0}, {18, 40, 2490});
    expectBox(boxOf(o, "右收口 · 正面"), {1540, 0, 0}, {1580, 18, 2490});
    expectBox(boxOf(o, "右收口 · 回邊"), {1562, 18, 0}, {1580, 40, 2490});
    expectBox(boxOf(o, "頂收口 · 正面"), {0, 0, 2490}, {1580, 18, 2530});
    expectBox(boxOf(o, "頂收口 · 回邊"), {0, 18, 2512}, {1580, 40, 2530});

    int rearEnds = 0;
    for (const ruvo::Entity& e : o)
        rearEnds += e.name == QStringLiteral("地台 · 後端") ? 1 : 0;
    EXPECT_EQ(rearEnds, 2);
    // Automatic doors: two per level on the 992 carcass, one on the 508.
    QMap<QString, int> doors;
    for (const QString& id : r.frontIds) {
        const ruvo::Entity* door = ruvo::findEntity(o, id);
        // Doors are counted by the name of their parent group, which also proves that they hang on
        // the right carcass. QMap's operator[] starts a new name at zero.
        doors[ruvo::findEntity(o, door->parentId)->name] += 1;
    }
    EXPECT_EQ(doors, (QMap<QString, int>{{"下櫃 1", 2}, {"頂櫃 1", 2}, {"下櫃 2", 1}, {"頂櫃 2", 1}}));
    // Every board sits in a carcass, plinth or trim group.
    for (const ruvo::Entity& e : o)
        if (e.panel)
            EXPECT_NE(e.parentId, r.rootId) << e.name.toStdString();
}

// One change to the defaults, with the direct child groups in order and the total number of boards
// it should give. check may stay empty when those two say enough.
struct Variant {
    const char* what;
    std::function<void(ruvo::QuickCabinetParameters&)> change;
    QStringList groups;
    int boards;
    std::function<void(const ruvo::QuickCabinetResult&)> check;
};

TEST(ModularCabinet, StructureSizesSwitchPartsOnAndOff)
{
    // The counts are written as plinth + carcasses with doors + trim. The defaults give 3 + 26 +
    // 6: a platform with two rear ends, four carcasses of 5 boards plus 6 doors, and three fronts
    // with three returns. A trim just one board wide has no returns, so its last term is 3.
    const Variant cases[] = {
        {"no upper row", [](auto& p) { p.upperHeight = 0; }, {"地台", "下櫃 1", "下櫃 2", "外圍收口"}, 3 + 13 + 6,
         [](const auto& r) { expectBox(boxOf(r.project.objects, "下櫃 1 · 頂板"), {40, 18, 2472}, {1032, 600, 2490}); }},
        {"no plinth", [](auto& p) { p.plinthHeight = 0; }, {"下櫃 1", "頂櫃 1", "下櫃 2", "頂櫃 2", "外圍收口"}, 26 + 6,
         [](const auto& r) { EXPECT_EQ(boxOf(r.project.objects, "下櫃 1 · 底板").min.z, 0); }},
        {"no trim", [](auto& p) { p.trimWidth = 0; }, {"地台", "下櫃 1", "頂櫃 1", "下櫃 2", "頂櫃 2"}, 3 + 26,
         [](const auto& r) {
             // Without trim the lower carcass gains 40 in height: 2530 - 50 - 600 = 1880. Its top
             // is at 1930 and the sides end 18 lower, at 1912.
             expectBox(boxOf(r.project.objects, "下櫃 1 · 左側板"), {0, 18, 50}, {18, 600, 1912});
             expectBox(boxOf(r.project.objects, "頂櫃 2 · 頂板"), {992, 18, 2512}, {1580, 600, 2530});
         }},
        {"trim one board wide", [](auto& p) { p.trimWidth = 18; }, {"地台", "下櫃 1", "頂櫃 1", "下櫃 2", "頂櫃 2", "外圍收口"},
         3 + 26 + 3, {}},
        {"no back", [](auto& p) { p.back = false; }, {"地台", "下櫃 1", "頂櫃 1", "下櫃 2", "頂櫃 2", "外圍收口"}, 1 + 22 + 6,
         [](const auto& r) {
             expectBox(boxOf(r.project.objects, "下櫃 1 · 底板"), {58, 18, 50}, {1014, 600, 68});
             // With no back there is no inset, so the platform reaches the full depth and the two
             // rear ends disappear.
             expectBox(boxOf(r.project.objects, "地台 · 主板"), {40, 18, 0}, {1540, 600, 50});
         }},
        {"no doors", [](auto& p) { p.doors = 0; }, {"地台", "下櫃 1", "頂櫃 1", "下櫃 2", "頂櫃 2", "外圍收口"}, 3 + 20 + 6,
         [](const auto& r) {
             EXPECT_TRUE(r.frontIds.isEmpty());
             // The body moves forward into the space of the 18 mm doors, so bodyDepth equals the
             // outside depth.
             EXPECT_EQ(boxOf(r.project.objects, "下櫃 2 · 左側板").min.y, 0);
             EXPECT_EQ(r.bodyDepth, 600);
         }},
        {"three equal carcasses with shelves",
         [](auto& p) {
             // A first width of 0 means equal carcasses. Two dividers make three columns of 1500 /
             // 3 = 500, narrow enough for one door per level.
             p.firstWidth = 0;
             p.dividers = 2;
             p.shelves = 3;
         },
         {"地台", "下櫃 1", "頂櫃 1", "下櫃 2", "頂櫃 2", "下櫃 3", "頂櫃 3", "外圍收口"}, 3 + 3 * (5 + 3 + 1 + 5 + 1) + 6,
         [](const auto& r) {
             for (int i = 1; i <= 3; ++i) {
                 const ruvo::Bounds side = boxOf(r.project.objects, QStringLiteral("下櫃 %1 · 左側板").arg(i));
                 EXPECT_NEAR(side.min.x, 40 + (i - 1) * 500, 1e-9);
             }
             EXPECT_NEAR(r.clearBay, 464, 1e-9);
             // 36 is the top and bottom, 54 the three shelves, and the rest is split into four
             // openings of 437.5.
             const double ch = (1840 - 36 - 54) / 4.0;
             EXPECT_NEAR(r.clearShelfHeight, ch, 1e-9);
             const ruvo::Bounds s2 = boxOf(r.project.objects, "下櫃 2 · 層板 2");
             // Shelf 2 has two openings and one shelf below it: 68 + 875 + 18 = 961.
             EXPECT_NEAR(s2.min.z, 50 + 18 + 2 * ch + 18, 1e-9);
         }},
    };
    for (const Variant& c : cases) {
        SCOPED_TRACE(c.what);
        ruvo::QuickCabinetParameters p = modular();
        c.change(p);
        const ruvo::QuickCabinetResult r = ruvo::generateQuickCabinet(p);
        EXPECT_EQ(childGroups(r), c.groups);
        EXPECT_EQ(int(joiner::boards(r.project.objects).size()), c.boards);
        // Calling an empty std::function throws, so rows without a check are skipped.
        if (c.check)
            c.check(r);
        joiner::expectJoinable(r.project.objects);
    }
}

TEST(ModularCabinet, RefusalsNameTheirCause)
{
    const char* widths = "每個櫃箱要容納自己的兩塊側板；請調整左櫃闊或櫃箱數。";
    // Several rows sit just past a limit. A first width of 1500 leaves nothing for the second
    // carcass, and 30 is less than two 18 mm sides. Twelve shelves need 216 plus 36 for top and
    // bottom, but a height of 250 leaves 210 under the trim.
    const struct {
        std::function<void(ruvo::QuickCabinetParameters&)> change;
        const char* message;
    } cases[] = {
        {[](auto& p) { p.upperHeight = NAN; }, "結構尺寸必須是有限數字。"},
        {[](auto& p) { p.backInset = -1; }, "地台、頂櫃、左櫃、背板內縮及收口不可為負數。"},
        {[](auto& p) { p.trimWidth = 601; }, "收口深度不能超過整件傢俬外深。"},
        {[](auto& p) { p.trimWidth = 10; }, "收口闊度不可小於板厚；輸入 0 可取消收口。"},
        {[](auto& p) { p.height = 700; }, "外尺寸不足以容納櫃箱、地台、頂櫃及收口。"},
        {[](auto& p) { p.width = 110; }, "外尺寸不足以容納櫃箱、地台、頂櫃及收口。"},
        {[](auto& p) { p.backInset = 570; }, "外尺寸不足以容納櫃箱、地台、頂櫃及收口。"},
        {[](auto& p) { p.upperHeight = 30; }, "頂櫃高度須大於兩塊板厚；輸入 0 可取消頂櫃。"},
        {[](auto& p) { p.firstWidth = 1500; }, widths},
        {[](auto& p) { p.firstWidth = 30; }, widths},
        {[](auto& p) { p.shelves = 12; p.height = 250; p.upperHeight = 0; p.plinthHeight = 0; },
         "層板已佔滿下櫃空間，請減少層板或增加高度。"},
        {[](auto& p) { p.doors = 4; }, "層板、直隔板或門板數量超出範圍。"},
    };
    for (const auto& c : cases) {
        ruvo::QuickCabinetParameters p = modular();
        c.change(p);
        try {
            (void)ruvo::generateQuickCabinet(p);
            // Records a failure without leaving the loop, so the remaining rows still run.
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const std::exception& e) {
            // Compares the text, since EXPECT_EQ on two C strings would compare pointers.
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

} // namespace
