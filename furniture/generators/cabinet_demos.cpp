/*
 * Lays out three fixed cabinet structures and scales them to the requested outside size.
 * buildCabinetDemo picks the layout by kind; each layout works out its dividing lines first and
 * then calls the builder from left to right. Most heights are fractions of a reference height,
 * while board thickness is not scaled. A shelf or door joins the group opened last, so it must
 * follow its own carcass, and loose panels get a new group before they are added.
 */
#include "furniture/generators/cabinet_demos.h"

#include "furniture/generators/cabinet_demo_builder.h"

#include <stdexcept>

namespace ruvo {

namespace {

// Two cabinets between end panels, each a kick frame, a carcass of three
// drawers and a wardrobe carcass with one shelf and two doors.
void wardrobeWithDrawers(CabinetDemoBuilder& b)
{
    const QuickCabinetParameters& p = b.parameters();
    const double W = p.width, D = p.depth, H = p.height, t = b.thickness();
    // The end panels take one thickness each: 1800 mm with 18 mm boards leaves 882 mm per cabinet.
    const double cw = (W - 2 * t) / 2;
    // At a height of 2650 the plinth is 50 and the drawer carcass ends at 780, so three drawers
    // get about 243 each. At half the height, the first two figures halve.
    const double ph = 50 * H / 2650;
    const double V = 780 * H / 2650;
    const double dh = (V - ph) / 3;
    for (int c = 1; c <= 2; ++c) {
        const double x = t + (c - 1) * cw;
        const QString N = QStringLiteral("櫃箱 %1").arg(c);
        b.addPlinth(N + QStringLiteral(" · 地腳"), x, 0, cw, D, ph);
        const QString M = b.addCarcass(N + QStringLiteral(" · 抽屜地櫃"), x, 0, ph, cw, D, V - ph);
        // Drawers stack upwards from the plinth. The lowest and highest are flagged so that their
        // outer edges get a whole gap and the inner ones half.
        for (int i = 1; i <= 3; ++i)
            b.addDrawer(N + QStringLiteral(" · 抽屜 %1").arg(i), M, x, 0, ph + (i - 1) * dh, cw, dh, D - 30, i == 1,
                        i == 3);
        b.addCarcass(N + QStringLiteral(" · 上衣櫃"), x, 0, V, cw, D, H - t - V);
        // At a height of 2650 with 20 mm boards, the upper carcass is 1850 high and the shelf sits
        // 1520 above its bottom.
        b.addShelf(N + QStringLiteral(" · 上層板"), x, 0, V + 1520 * (H - t - V) / 1850, cw, D);
        b.addDoors(N, x, 0, V, cw, H - t - V, 2);
    }
    // Without this group, the outer panels would land in the last carcass.
    b.addGroup(QStringLiteral("外側板及頂封板"), b.rootId());
    b.addBox(QStringLiteral("左外側板"), QStringLiteral("EndPanel"), {0, 0, 0}, {t, D, H - t});
    b.addBox(QStringLiteral("右外側板"), QStringLiteral("EndPanel"), {W - t, 0, 0}, {t, D, H - t});
    b.addBox(QStringLiteral("頂封板"), QStringLiteral("Capping"), {0, 0, H - t}, {W, D, t});
}

// A tall cabinet, two sideboard units with wall cabinets above, a worktop
// with an open back trim between them, a filler strip and end panels.
void sideboard(CabinetDemoBuilder& b)
{
    const QuickCabinetParameters& p = b.parameters();
    const double W = p.width, D = p.depth, H = p.height, t = b.thickness();
    const double fw = 2.5 * t;
    // The tall cabinet is one unit wide and each sideboard two, five in all. A width of 2563 with
    // 18 mm boards has a 45 mm filler and units of 500.
    const double u = (W - t - fw) / 5;
    const double ph = 50 * H / 2390;
    const double R = 1600 * H / 2390;
    const double S = H - t - R;
    const double U = 980 * H / 2390;
    // V is the underside of the board that carries the drawer. At a height of 2390 it is 710,
    // between the plinth at 50 and the worktop at 980.
    const double V = ph + 660 * (U - ph) / 930;

    b.addPlinth(QStringLiteral("左高櫃 · 地腳"), t, 0, u, D, ph);
    b.addCarcass(QStringLiteral("左高櫃 · 下櫃"), t, 0, ph, u, D, R - ph);
    // At that height, the shelves start at 550 and 1050.
    for (int i = 1; i <= 2; ++i)
        b.addShelf(QStringLiteral("左高櫃 · 層板 %1").arg(i), t, 0, ph + 500 * i * (R - ph) / 1550, u, D);
    b.addDoors(QStringLiteral("左高櫃"), t, 0, ph, u, R - ph, 1);
    b.addCarcass(QStringLiteral("左高櫃 · 頂櫃"), t, 0, R, u, D, S);
    b.addDoors(QStringLiteral("左頂櫃"), t, 0, R, u, S, 1);

    for (int a = 1; a <= 2; ++a) {
        // The first sideboard starts one unit after the left end panel, the second two units
        // further on.
        const double x = t + u + (a - 1) * 2 * u;
        const QString N = QStringLiteral("餐邊櫃 %1").arg(a);
        b.addPlinth(N + QStringLiteral(" · 地腳"), x, 0, 2 * u, D, ph);
        const QString M = b.addCarcass(N + QStringLiteral(" · 地櫃"), x, 0, ph, 2 * u, D, U - ph);
        b.addShelf(N + QStringLiteral(" · 抽屜承板"), x, 0, V, 2 * u, D);
        b.addShelf(N + QStringLiteral(" · 層板"), x, 0, ph + 340 * (V - ph) / 660, 2 * u, D);
        b.addDoors(N, x, 0, ph, 2 * u, V - ph, 2);
        // The drawer stands on the shelf at V and ends under the carcass top, so two thicknesses
        // come off its height. Being alone, it counts as both first and last and gets whole gaps.
        b.addDrawer(N + QStringLiteral(" · 抽屜"), M, x, 0, V + t, 2 * u, U - V - 2 * t, D - 30, true, true);
        b.addCarcass(N + QStringLiteral(" · 吊櫃"), x, 0, R, 2 * u, D, S);
        b.addShelf(N + QStringLiteral(" · 吊櫃層板"), x, 0, R + 300 * S / 770, 2 * u, D);
        b.addDoors(N + QStringLiteral(" · 吊櫃"), x, 0, R, 2 * u, S, 2);
    }

    b.addGroup(QStringLiteral("枱面、收口及背飾板"), b.rootId());
    b.addBox(QStringLiteral("左外側板"), QStringLiteral("EndPanel"), {0, 0, 0}, {t, D, H - t});
    b.addBox(QStringLiteral("右側收口面板"), QStringLiteral("Filler"), {W - fw, 0, 0}, {fw, t, H - t});
    // The filler takes the first thickness of the depth, so the end panel starts behind it; from y
    // = 0 the two would overlap and be refused.
    b.addBox(QStringLiteral("右外側板"), QStringLiteral("EndPanel"), {W - t, t, 0}, {t, D - t, H - t});
    b.addBox(QStringLiteral("餐邊枱面"), QStringLiteral("Worktop"), {t + u, 0, U}, {4 * u, D, t});
    // The trim fills the back of the open space between the worktop's upper face and the wall
    // cabinets.
    if (p.back)
        b.addBox(QStringLiteral("開放格背飾板"), QStringLiteral("Back"), {t + u, D - t, U + t}, {4 * u, t, R - U - t});
    b.addBox(QStringLiteral("頂封板"), QStringLiteral("Capping"), {0, 0, H - t}, {W, D, t});
}

// Three base cabinets on kick frames under a double worktop, three wall
// cabinets against the back and the right end panels.
void baseAndWallCabinets(CabinetDemoBuilder& b)
{
    const QuickCabinetParameters& p = b.parameters();
    const double W = p.width, D = p.depth, H = p.height, t = b.thickness();
    const double ph = 100 * H / 2440;
    const double wd = 400 * D / 580;
    const double S1 = 1090 * (W - t) / 2070;
    const double S2 = 390 * (W - t) / 2070;
    // Taken as the remainder, so the three widths add up to W - t: 2070 splits into 1090, 390 and
    // 590.
    const double S3 = (W - t) - S1 - S2;
    const double wt = 850 * H / 2440;
    // The worktop is two boards thick and its upper face lies at wt. At a height of 2440 with 20
    // mm boards, 710 remains for the carcass.
    const double bh = wt - 2 * t - ph;
    const double sz = ph + 340 * bh / 710;
    const double wz = 1550 * H / 2440;
    const double wh = H - t - wz;

    b.addPlinth(QStringLiteral("雙門地櫃 · 地腳"), 0, 0, S1, D, ph);
    b.addCarcass(QStringLiteral("雙門地櫃"), 0, 0, ph, S1, D, bh);
    b.addShelf(QStringLiteral("雙門地櫃 · 層板"), 0, 0, sz, S1, D);
    b.addDoors(QStringLiteral("雙門地櫃"), 0, 0, ph, S1, bh, 2);

    b.addPlinth(QStringLiteral("抽屜地櫃 · 地腳"), S1, 0, S2, D, ph);
    const QString M = b.addCarcass(QStringLiteral("三抽屜地櫃"), S1, 0, ph, S2, D, bh);
    // The three drawers divide the carcass height equally, from the plinth up.
    for (int i = 1; i <= 3; ++i)
        b.addDrawer(QStringLiteral("廚櫃 · 抽屜 %1").arg(i), M, S1, 0, ph + (i - 1) * bh / 3, S2, bh / 3, D - 30, i == 1,
                    i == 3);

    b.addPlinth(QStringLiteral("單門地櫃 · 地腳"), S1 + S2, 0, S3, D, ph);
    b.addCarcass(QStringLiteral("單門地櫃"), S1 + S2, 0, ph, S3, D, bh);
    b.addShelf(QStringLiteral("單門地櫃 · 層板"), S1 + S2, 0, sz, S3, D);
    b.addDoors(QStringLiteral("單門地櫃"), S1 + S2, 0, ph, S3, bh, 1);

    // The shares 414, 828 and 828 add up to 2070, so the wall cabinets also end at the right end
    // panels.
    const double widths[] = {414 * (W - t) / 2070, 828 * (W - t) / 2070, 828 * (W - t) / 2070};
    double x = 0;
    for (int j = 1; j <= 3; ++j) {
        const double ww = widths[j - 1];
        const QString N = QStringLiteral("吊櫃 %1").arg(j);
        // Starting at D - wd puts the shallower cabinets flush with the rear: a depth of 580 gives
        // 400 deep cabinets from y = 180.
        b.addCarcass(N, x, D - wd, wz, ww, wd, wh);
        // Leaves equal openings above and below: a height of 870 with 20 mm boards gives 405 each.
        b.addShelf(N + QStringLiteral(" · 層板"), x, D - wd, wz + (wh - t) / 2, ww, wd);
        b.addDoors(N, x, D - wd, wz, ww, wh, j == 1 ? 1 : 2);
        x += ww;
    }

    b.addGroup(QStringLiteral("枱面及端板"), b.rootId());
    // The panel stops under the worktop, which covers the full width. Only the right side has end
    // panels, as the cabinets start at x = 0.
    b.addBox(QStringLiteral("右地櫃端板"), QStringLiteral("EndPanel"), {W - t, 0, 0}, {t, D, wt - 2 * t});
    b.addBox(QStringLiteral("工作枱面"), QStringLiteral("Worktop"), {0, 0, wt - 2 * t}, {W, D, 2 * t});
    b.addBox(QStringLiteral("右吊櫃端板"), QStringLiteral("EndPanel"), {W - t, D - wd, wz}, {t, wd, wh});
    b.addBox(QStringLiteral("吊櫃頂封板"), QStringLiteral("Capping"), {0, D - wd, H - t}, {W, wd, t});
}

} // namespace

QuickCabinetResult buildCabinetDemo(const QuickCabinetParameters& parameters)
{
    // The builder checks the sizes first, so bad sizes are reported before an unknown kind.
    CabinetDemoBuilder builder(parameters);
    switch (QuickCabinetKind(parameters.kind)) {
    case QuickCabinetKind::WardrobeWithDrawers:
        wardrobeWithDrawers(builder);
        break;
    case QuickCabinetKind::Sideboard:
        sideboard(builder);
        break;
    case QuickCabinetKind::BaseAndWallCabinets:
        baseAndWallCabinets(builder);
        break;
    default:
        throw std::runtime_error("Unknown cabinet structure demo");
    }
    return builder.finish();
}

} // namespace ruvo
