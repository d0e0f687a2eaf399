// The structure demos and the part makers they are built from.
#include "furniture/generators/cabinet_demo_builder.h"
#include "furniture/generators/cabinet_demos.h"
#include "tests/furniture/joiner_checks.h"
#include "tests/support/error_text.h"

#include "model/records/scene_hierarchy.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using joiner::boxOf;
using joiner::expectBox;

using varno_test::errorOf;

// The found entity is dereferenced without a null check, so each id passed in must exist in
// r.project.objects. The result keeps the order of ids, which lets callers compare order as well
// as content.
QStringList names(const ruvo::QuickCabinetResult& r, const QStringList& ids)
{
    QStringList result;
    for (const QString& id : ids)
        result.append(ruvo::findEntity(r.project.objects, id)->name);
    return result;
}

TEST(CabinetDemos, WardrobeWithDrawersAtItsDefaults)
{
    const ruvo::QuickCabinetResult r = ruvo::generateQuickCabinet(ruvo::quickCabinetDefaults(5));
    const auto& o = r.project.objects;
    // The expected order is cabinet by cabinet, lower carcass before upper. QStringList equality
    // depends on order, so building all the lower carcasses first would fail here.
    EXPECT_EQ(names(r, r.carcassIds), (QStringList{"櫃箱 1 · 抽屜地櫃", "櫃箱 1 · 上衣櫃", "櫃箱 2 · 抽屜地櫃", "櫃箱 2 · 上衣櫃"}));
    // Cabinets 870 wide on a 50 kick, drawer slots of 730 / 3.
    expectBox(boxOf(o, "櫃箱 1 · 地腳 · 前腳線"), {20, 50, 0}, {890, 70, 50});
    expectBox(boxOf(o, "櫃箱 2 · 抽屜地櫃 · 右側板"), {1740, 20, 70}, {1760, 600, 760});
    expectBox(boxOf(o, "櫃箱 1 · 抽屜地櫃 · 背板"), {40, 590, 70}, {870, 600, 760});
    // The three slots fill z 50 to 780. Fronts give up 2 mm at the outer ends and 1 mm at an inner
    // joint, so the first runs from 52 to 50 + dh - 1 and the third ends at 778.
    const double dh = 730.0 / 3;
    expectBox(boxOf(o, "櫃箱 1 · 抽屜 1 · 抽面"), {22, 0, 52}, {888, 20, 50 + dh - 1});
    expectBox(boxOf(o, "櫃箱 1 · 抽屜 2 · 抽面"), {22, 0, 50 + dh + 1}, {888, 20, 50 + 2 * dh - 1});
    expectBox(boxOf(o, "櫃箱 1 · 抽屜 3 · 抽面"), {22, 0, 50 + 2 * dh + 1}, {888, 20, 778});
    // The drawer box: 804 wide with 774 ends, its rear at 540 in front of the back at 590.
    expectBox(boxOf(o, "櫃箱 1 · 抽屜 1 · 抽底"), {53, 30, 74}, {857, 540, 84});
    expectBox(boxOf(o, "櫃箱 1 · 抽屜 1 · 右抽側"), {842, 30, 84}, {857, 540, 50 + dh - 24});
    expectBox(boxOf(o, "櫃箱 1 · 抽屜 1 · 抽箱後板"), {68, 525, 84}, {842, 540, 50 + dh - 24});
    // Wardrobe carcass 1850 high with its shelf at 2300; two doors on it.
    expectBox(boxOf(o, "櫃箱 1 · 上衣櫃 · 頂板"), {20, 20, 2610}, {890, 600, 2630});
    EXPECT_EQ(boxOf(o, "櫃箱 1 · 上層板").min.z, 2300);
    // On the 870 wide carcass the doors lose 2 at both outer edges and 2 where they meet: (870 - 4
    // - 2) / 2 = 432, so 22 to 454 and 456 to 888.
    expectBox(boxOf(o, "櫃箱 1 · 門板 1"), {22, 0, 782}, {454, 20, 2628});
    expectBox(boxOf(o, "櫃箱 1 · 門板 2"), {456, 0, 782}, {888, 20, 2628});
    expectBox(boxOf(o, "頂封板"), {0, 0, 2630}, {1780, 600, 2650});

    // The last door of a row hinges right; the hinge sits on its front face.
    int checked = 0;
    for (const QString& id : r.frontIds) {
        const ruvo::Entity* front = ruvo::findEntity(o, id);
        EXPECT_EQ(front->layer, QStringLiteral("FURNITURE_FRONT"));
        // Drawer fronts share frontIds with the doors but must carry no hinge, so they are checked
        // for that and left out of the count.
        if (front->panel->role != QLatin1String("Door")) {
            EXPECT_FALSE(front->doorHinge);
            continue;
        }
        // ASSERT rather than EXPECT, because the lines below dereference the hinge.
        ASSERT_TRUE(front->doorHinge);
        // Every cabinet here has two doors, so a name ending in 2 marks the last of its row.
        const bool right = front->name.endsWith(QLatin1Char('2'));
        // The hinge is stored in the board's own frame: x is 0 or the full width, and the axis
        // runs along y from 0 to the board's depth at z equal to its height.
        const double x = right ? front->width : 0.0;
        EXPECT_NEAR(front->doorHinge->pivot.x, x, 1e-9);
        EXPECT_NEAR(front->doorHinge->pivot.y, 0, 1e-9);
        EXPECT_NEAR(front->doorHinge->pivot.z, front->height, 1e-9);
        EXPECT_NEAR(front->doorHinge->axisEnd.y, front->depth, 1e-9);
        // The axis points the same way on both edges, so the sign of the angle has to change with
        // the hinge side.
        EXPECT_EQ(front->doorHinge->angle, right ? 100 : -100);
        ++checked;
    }
    // Two cabinets with two doors each. Without this count the loop would also pass if no front
    // had the Door role.
    EXPECT_EQ(checked, 4);
    for (const ruvo::Entity& e : o)
        if (e.panel)
            EXPECT_EQ(e.panel->notes, QStringLiteral(
                "結構 Demo · 成品尺寸 mm · 抽側 15、抽底 10、路軌每側預留 13 mm；五金及安裝餘量另定。"));
}

// The width of 2380 less a 20 side and the 50 filler leaves 2310, shared as five units of 462. The
// tall cabinet takes one unit (20 to 482) and both sideboards take two (482 to 1406 to 2330).
TEST(CabinetDemos, SideboardAtItsDefaults)
{
    const ruvo::QuickCabinetResult r = ruvo::generateQuickCabinet(ruvo::quickCabinetDefaults(6));
    const auto& o = r.project.objects;
    EXPECT_EQ(r.carcassIds.size(), 6);
    // Filler 50, unit 462.
    expectBox(boxOf(o, "右側收口面板"), {2330, 0, 0}, {2380, 20, 2370});
    expectBox(boxOf(o, "左高櫃 · 下櫃 · 左側板"), {20, 20, 70}, {40, 400, 1580});
    EXPECT_EQ(boxOf(o, "左高櫃 · 層板 1").min.z, 550);
    EXPECT_EQ(boxOf(o, "左高櫃 · 層板 2").min.z, 1050);
    expectBox(boxOf(o, "餐邊櫃 1 · 地櫃 · 頂板"), {482, 20, 960}, {1406, 400, 980});
    EXPECT_EQ(boxOf(o, "餐邊櫃 1 · 抽屜承板").min.z, 710);
    // The front stays 2 mm inside its surroundings: 1408 to 2328 within the carcass at 1406 to
    // 2330, and its top at 958 below the top board at 960.
    expectBox(boxOf(o, "餐邊櫃 2 · 抽屜 · 抽面"), {1408, 0, 732}, {2328, 20, 958});
    expectBox(boxOf(o, "餐邊櫃 1 · 吊櫃 · 頂板"), {482, 20, 2350}, {1406, 400, 2370});
    EXPECT_EQ(boxOf(o, "餐邊櫃 1 · 吊櫃層板").min.z, 1900);
    expectBox(boxOf(o, "餐邊枱面"), {482, 0, 980}, {2330, 400, 1000});
    expectBox(boxOf(o, "開放格背飾板"), {482, 380, 1000}, {2330, 400, 1600});
    // This side starts at y 20 because the filler panel covers its front edge, from x 2330 to 2380
    // and y 0 to 20.
    expectBox(boxOf(o, "右外側板"), {2360, 20, 0}, {2380, 400, 2370});
}

TEST(CabinetDemos, BaseAndWallCabinetsAtTheirDefaults)
{
    const ruvo::QuickCabinetResult r = ruvo::generateQuickCabinet(ruvo::quickCabinetDefaults(7));
    const auto& o = r.project.objects;
    EXPECT_EQ(names(r, r.carcassIds), (QStringList{"雙門地櫃", "三抽屜地櫃", "單門地櫃", "吊櫃 1", "吊櫃 2", "吊櫃 3"}));
    expectBox(boxOf(o, "雙門地櫃 · 頂板"), {0, 20, 790}, {1090, 580, 810});
    expectBox(boxOf(o, "三抽屜地櫃 · 底板"), {1090, 20, 100}, {1480, 580, 120});
    expectBox(boxOf(o, "單門地櫃 · 右側板"), {2050, 20, 120}, {2070, 580, 790});
    EXPECT_EQ(boxOf(o, "雙門地櫃 · 層板").min.z, 440);
    expectBox(boxOf(o, "工作枱面"), {0, 0, 810}, {2090, 580, 850});
    // Wall cabinet edges divide 2070 into fifths of 414. The first cabinet takes one share and the
    // others two, which matches the 1, 2, 2 doors counted below.
    const double x[] = {0, 414, 1242, 2070};
    for (int j = 1; j <= 3; ++j) {
        const QString N = QStringLiteral("吊櫃 %1").arg(j);
        expectBox(boxOf(o, N + QStringLiteral(" · 底板")), {x[j - 1], 200, 1550}, {x[j], 580, 1570});
        EXPECT_EQ(boxOf(o, N + QStringLiteral(" · 層板")).min.z, 1975);
    }
    int wallDoors[3] = {0, 0, 0};
    for (const QString& id : r.frontIds) {
        const ruvo::Entity* front = ruvo::findEntity(o, id);
        for (int j = 1; j <= 3; ++j)
            wallDoors[j - 1] += front->name.startsWith(QStringLiteral("吊櫃 %1 ·").arg(j)) ? 1 : 0;
    }
    // Wrapped in std::array because plain C arrays would be compared by address instead of by
    // content.
    EXPECT_EQ((std::array<int, 3>{wallDoors[0], wallDoors[1], wallDoors[2]}), (std::array<int, 3>{1, 2, 2}));
    expectBox(boxOf(o, "吊櫃頂封板"), {0, 180, 2420}, {2090, 580, 2440});
}

TEST(CabinetDemos, SwitchesAndScaling)
{
    for (int kind : {5, 6, 7}) {
        SCOPED_TRACE(kind);
        ruvo::QuickCabinetParameters p = ruvo::quickCabinetDefaults(kind);
        const ruvo::QuickCabinetResult full = ruvo::generateQuickCabinet(p);
        // Board counts per role at the defaults, used below as the baseline for the version
        // without fronts.
        const auto fullRoles = joiner::roleCounts(full.project.objects);

        p.back = false;
        const ruvo::QuickCabinetResult open = ruvo::generateQuickCabinet(p);
        EXPECT_EQ(joiner::roleCounts(open.project.objects).count(QStringLiteral("Back")), 0u);
        joiner::expectJoinable(open.project.objects);

        // Starting again from the defaults keeps back = false from leaking into this variant.
        p = ruvo::quickCabinetDefaults(kind);
        p.doors = 0;
        const ruvo::QuickCabinetResult bare = ruvo::generateQuickCabinet(p);
        EXPECT_TRUE(bare.frontIds.isEmpty());
        // Erasing just the two front roles means that drawer boxes, carcasses and trim must
        // survive doors = 0 with unchanged counts.
        auto withoutFronts = fullRoles;
        withoutFronts.erase(QStringLiteral("Door"));
        withoutFronts.erase(QStringLiteral("DrawerFront"));
        EXPECT_EQ(joiner::roleCounts(bare.project.objects), withoutFronts) << "only the fronts go";
        joiner::expectJoinable(bare.project.objects);

        // Twice the outside size: positions double, thicknesses stay.
        p = ruvo::quickCabinetDefaults(kind);
        p.width *= 2;
        p.height *= 2;
        p.depth *= 2;
        // An empty name must fall back to the default name of the kind, which the first object
        // then carries.
        p.name = QString();
        const ruvo::QuickCabinetResult big = ruvo::generateQuickCabinet(p);
        EXPECT_EQ(big.project.objects.front().name, ruvo::quickCabinetDefaults(kind).name);
        joiner::expectJoinable(big.project.objects);
        // The smallest of the three dimensions is taken as the thickness, so the check works
        // whichever axis a board is thin along. Any thickness that doubled with the cabinet, such
        // as 15 to 30, falls outside the set.
        const std::set<double> thicknesses{10, 15, 20, 40};
        for (const joiner::Board& b : joiner::boards(big.project.objects))
            EXPECT_TRUE(thicknesses.count(std::min({b.entity->width, b.entity->depth, b.entity->height})))
                << b.entity->name.toStdString();
    }
    // Widths scale with the width: cabinets of the wardrobe are (W − 2t) / 2.
    ruvo::QuickCabinetParameters p = ruvo::quickCabinetDefaults(5);
    // (2400 - 40) / 2 = 1180, so the second cabinet spans 1200 to 2380 and its right side starts
    // at 2360.
    p.width = 2400;
    const ruvo::QuickCabinetResult wide = ruvo::generateQuickCabinet(p);
    expectBox(boxOf(wide.project.objects, "櫃箱 2 · 上衣櫃 · 右側板"), {2360, 20, 800}, {2380, 600, 2610});
}

TEST(CabinetDemos, PartMakersAndTheirRefusals)
{
    ruvo::QuickCabinetParameters p = ruvo::quickCabinetDefaults(5);
    {
        // Touching boxes are fine; a shared volume of 1e-6 along every axis is not.
        ruvo::CabinetDemoBuilder b(p);
        b.addBox("a", "Side", {0, 0, 0}, {20, 100, 100});
        b.addBox("b", "Side", {20, 0, 0}, {20, 100, 100});
        // Overlaps b by 1e-7 along x, which is under the tolerance and accepted. The next box
        // overlaps this one by about 1.9e-6 along x and by 1 along y and z, so it is refused.
        b.addBox("c", "Side", {40 - 1e-7, 0, 0}, {20, 100, 100});
        EXPECT_EQ(errorOf([&] { b.addBox("d", "Side", {60 - 2e-6, 99, 99}, {20, 100, 100}); }),
                  "尺寸不足以容納此 Demo 的櫃格及板厚；請增加外尺寸或減少板厚。");
        // Placed at z 200, clear of the boxes above, so the refusal can come just from the zero
        // depth.
        EXPECT_EQ(errorOf([&] { b.addBox("e", "Side", {0, 0, 200}, {20, 0, 100}); }),
                  "尺寸不足以保留板厚、門縫或抽屜空間，請增加櫃尺寸或減少板厚。");
    }
    {
        // Kick frames set their front back by 15 % of their depth, at most 50.
        ruvo::CabinetDemoBuilder b(p);
        // 15 % of 600 is 90, which the limit cuts to 50. For the 200 deep frame it is 30, below
        // the limit.
        b.addPlinth("deep", 0, 0, 500, 600, 80);
        b.addPlinth("shallow", 1000, 0, 500, 200, 80);
        const ruvo::QuickCabinetResult r = b.finish();
        EXPECT_EQ(boxOf(r.project.objects, "deep · 前腳線").min.y, 50);
        EXPECT_EQ(boxOf(r.project.objects, "shallow · 前腳線").min.y, 30);
        expectBox(boxOf(r.project.objects, "shallow · 後腳線"), {1020, 180, 0}, {1480, 200, 80});
        // A width of 40 is used up by one 20 mm board at either end, leaving no length for the
        // kick boards between them.
        EXPECT_EQ(errorOf([&] { ruvo::CabinetDemoBuilder(p).addPlinth("n", 0, 0, 40, 600, 80); }),
                  "地腳尺寸不足，請增加櫃闊或櫃深。");
    }
    const char* drawer = "抽屜空間不足以容納抽箱及路軌預留，請增加櫃尺寸或減少櫃板厚度。";
    // These four calls vary one size at a time. Width 96 less 40 for the carcass sides and 26 for
    // the runners is exactly two 15 mm drawer sides. Height 58 less 24 below, 10 for the base and
    // 24 above leaves sides of zero height. Depth is refused both when too small (70) and when too
    // large (621).
    EXPECT_EQ(errorOf([&] { ruvo::CabinetDemoBuilder(p).addDrawer("d", {}, 0, 0, 0, 870, 200, 70, true, true); }), drawer);
    EXPECT_EQ(errorOf([&] { ruvo::CabinetDemoBuilder(p).addDrawer("d", {}, 0, 0, 0, 96, 200, 500, true, true); }), drawer);
    EXPECT_EQ(errorOf([&] { ruvo::CabinetDemoBuilder(p).addDrawer("d", {}, 0, 0, 0, 870, 58, 500, true, true); }), drawer);
    EXPECT_EQ(errorOf([&] { ruvo::CabinetDemoBuilder(p).addDrawer("d", {}, 0, 0, 0, 870, 200, 621, true, true); }), drawer);
    // A width of 40 equals the two 20 mm sides, so nothing is left between them.
    EXPECT_EQ(errorOf([&] { ruvo::CabinetDemoBuilder(p).addCarcass("c", 0, 0, 0, 40, 600, 500); }),
              "櫃箱尺寸不足以容納側板、頂底板及背板。");
    EXPECT_EQ(errorOf([&] { ruvo::CabinetDemoBuilder(p).addCarcass("c", 0, 0, 0, 400, 30, 500); }),
              "櫃箱尺寸不足以容納側板、頂底板及背板。");

    p.kind = 2;
    EXPECT_EQ(errorOf([&] { (void)ruvo::buildCabinetDemo(p); }), "Unknown cabinet structure demo");
    // Rows change the defaults of their kind and go through generateQuickCabinet, so they cover
    // its input checks as well as refusals raised while parts are being made. The back thickness
    // is checked even with the back switched off.
    const struct {
        int kind;
        std::function<void(ruvo::QuickCabinetParameters&)> change;
        const char* message;
    } cases[] = {
        {5, [](auto& q) { q.height = 0; }, "外尺寸須為 1–10000 mm。"},
        {6, [](auto& q) { q.depth = NAN; }, "尺寸必須是有限數字。"},
        {7, [](auto& q) { q.backThickness = 0.5; q.back = false; }, "請檢查板厚、背板厚度及門縫。"},
        {6, [](auto& q) { q.height = 300; }, "尺寸不足以容納此 Demo 的櫃格及板厚；請增加外尺寸或減少板厚。"},
        {5, [](auto& q) { q.height = 500; }, drawer},
        {7, [](auto& q) { q.width = 100; }, "地腳尺寸不足，請增加櫃闊或櫃深。"},
        {5, [](auto& q) { q.height = 140; }, "櫃箱尺寸不足以容納側板、頂底板及背板。"},
    };
    for (const auto& c : cases) {
        ruvo::QuickCabinetParameters q = ruvo::quickCabinetDefaults(c.kind);
        c.change(q);
        EXPECT_EQ(errorOf([&] { (void)ruvo::generateQuickCabinet(q); }), c.message) << c.kind;
    }
}

} // namespace
