/*
 * Builds a cabinet from separate carcasses standing side by side, with an optional plinth, upper
 * carcasses and surrounding trim. All sizes are derived and checked first, so a bad combination
 * throws before a board is added. The build then walks from left to right, adding a lower carcass
 * and its upper one at the same x before moving on by the carcass width. Boards are boxes with x
 * across, y from front to back and z upwards, and door fronts start at y = 0.
 */
#include "furniture/generators/modular_cabinet.h"

#include "furniture/generators/quick_board.h"

#include <cmath>
#include <stdexcept>

namespace ruvo {

namespace {

[[noreturn]] void fail(const char* message)
{
    throw std::runtime_error(message);
}

struct ModularSizes {
    double fz = 0; // door slab in front
    double B = 0;  // back inset plus back board
    double P = 0;  // inner width between the trims
    double L = 0;  // outside height of a lower carcass
    int m = 1;     // carcasses across
    double firstWidth = 0;
    double otherWidth = 0;
    double shelfGap = 0;
};

// Besides returning the sizes, this writes the body depth, clear bay and clear shelf height into
// the result. With height 2400, trim 50, plinth 80 and upper 400, L is 1870.
ModularSizes validatedSizes(const QuickCabinetParameters& p, QuickCabinetResult& result)
{
    const double t = p.thickness;
    // Finiteness comes first because NaN would pass the negative test that follows.
    for (double v : {p.plinthHeight, p.upperHeight, p.firstWidth, p.backInset, p.trimWidth})
        if (!std::isfinite(v))
            fail("結構尺寸必須是有限數字。");
    for (double v : {p.plinthHeight, p.upperHeight, p.firstWidth, p.backInset, p.trimWidth})
        if (v < 0)
            fail("地台、頂櫃、左櫃、背板內縮及收口不可為負數。");
    const double C = p.trimWidth;
    if (C > p.depth)
        fail("收口深度不能超過整件傢俬外深。");
    if (C != 0 && C < t)
        fail("收口闊度不可小於板厚；輸入 0 可取消收口。");

    ModularSizes s;
    // Doors take one board thickness at the front, so carcasses start behind them and lose that
    // depth.
    s.fz = p.doors > 0 ? t : 0.0;
    s.B = p.back ? p.backInset + p.backThickness : 0.0;
    s.P = p.width - 2 * C;
    s.L = p.height - C - p.plinthHeight - p.upperHeight;
    result.bodyDepth = p.depth - s.fz;
    // Written as a negated "all hold" so that a NaN in the sums also fails.
    if (!(s.P > 2 * t && result.bodyDepth > t && p.depth - s.B - s.fz > 1e-7 && s.L > 2 * t))
        fail("外尺寸不足以容納櫃箱、地台、頂櫃及收口。");
    if (p.upperHeight != 0 && !(p.upperHeight > 2 * t))
        fail("頂櫃高度須大於兩塊板厚；輸入 0 可取消頂櫃。");

    const int n = p.dividers;
    s.m = n + 1;
    // The dividers count gives one more carcass than its value, and a first width of 0 means equal
    // shares. With P = 1100 and one divider, 0 gives 550 and 550, while 400 gives 400 and 700.
    // Without dividers the first width is ignored.
    s.firstWidth = n == 0 ? s.P : (p.firstWidth != 0 ? p.firstWidth : s.P / s.m);
    s.otherWidth = n == 0 ? s.firstWidth : (s.P - s.firstWidth) / n;
    if (!(s.firstWidth > 2 * t && s.otherWidth > 2 * t))
        fail("每個櫃箱要容納自己的兩塊側板；請調整左櫃闊或櫃箱數。");
    result.clearBay = s.m == 1 ? s.P - 2 * t : std::min(s.firstWidth, s.otherWidth) - 2 * t;
    // Shelves split the lower height into one more gap than there are shelves: L 1870, boards of
    // 18 and 3 shelves give (1870 − 36 − 54) / 4 = 445.
    s.shelfGap = (s.L - 2 * t - p.shelves * t) / (p.shelves + 1);
    if (!(s.shelfGap > 1e-7))
        fail("層板已佔滿下櫃空間，請減少層板或增加高度。");
    result.clearShelfHeight = s.shelfGap;
    return s;
}

// The main board is as thick as the plinth is high and stops short of the back by the inset. Two
// end pieces fill that strip under the outermost side panels, which run the full depth.
void addPlinthPlatform(QuickBoardContext& context, const ModularSizes& s)
{
    const QuickCabinetParameters& p = context.parameters;
    const double D = p.depth, C = p.trimWidth, t = p.thickness, Ph = p.plinthHeight;
    const double V = p.back ? p.backInset : 0.0;
    const QString role = QStringLiteral("Plinth");
    addQuickGroup(context, QStringLiteral("地台"));
    addQuickBoard(context, QStringLiteral("地台 · 主板"), role, BoardOrientation::Flat,
                  {{C, s.fz, 0}, {C + s.P, D - V, Ph}});
    if (V > 0) {
        for (double x : {C, C + s.P - t})
            addQuickBoard(context, QStringLiteral("地台 · 後端"), role, BoardOrientation::Flat,
                          {{x, D - V, 0}, {x + t, D, Ph}});
    }
}

// One carcass level of carcass `index` standing at x with outside width w.
void addCarcassLevel(QuickBoardContext& context, const ModularSizes& s, int index, double x, double w, bool upper)
{
    const QuickCabinetParameters& p = context.parameters;
    QuickCabinetResult& result = context.result;
    const double D = p.depth, t = p.thickness, b = p.backThickness, g = p.gap, Ib = p.backInset;
    const double zB = upper ? p.plinthHeight + s.L : p.plinthHeight;
    const double Hc = upper ? p.upperHeight : s.L;
    // An upper carcass stands its sides on a full-width bottom, so they start one thickness
    // higher. In a lower one the sides reach the base and the bottom fits between them, stopping
    // in front of the back board.
    const double Z = upper ? t : 0.0;
    const double fz = s.fz;

    const QString group = QStringLiteral("%1 %2").arg(upper ? QStringLiteral("頂櫃") : QStringLiteral("下櫃")).arg(index);
    result.carcassIds.append(addQuickGroup(context, group));
    auto board = [&](const char* suffix, const char* role, BoardOrientation o, const BoardBox& box) {
        return addQuickBoard(context, group + QString::fromUtf8(suffix), QString::fromLatin1(role), o, box);
    };
    using O = BoardOrientation;
    board(" · 左側板", "Side", O::ThinX, {{x, fz, zB + Z}, {x + t, D, zB + Hc - t}});
    board(" · 右側板", "Side", O::ThinX, {{x + w - t, fz, zB + Z}, {x + w, D, zB + Hc - t}});
    board(" · 頂板", "Top", O::Flat, {{x, fz, zB + Hc - t}, {x + w, D, zB + Hc}});
    if (upper)
        board(" · 底板", "Bottom", O::Flat, {{x, fz, zB}, {x + w, D, zB + t}});
    else
        board(" · 底板", "Bottom", O::Flat, {{x + t, fz, zB}, {x + w - t, D - s.B, zB + t}});
    if (p.back)
        board(" · 背板", "Back", O::ThinY, {{x + t, D - Ib - b, zB + Z}, {x + w - t, D - Ib, zB + Hc - t}});
    if (!upper) {
        const double ch = s.shelfGap;
        // Shelf k has k gaps and k − 1 shelves beneath it. With a base at 80, boards of 18 and
        // gaps of 445, shelf 1 starts at 543 and shelf 2 at 1006.
        for (int k = 1; k <= p.shelves; ++k)
            addQuickBoard(context, group + QStringLiteral(" · 層板 %1").arg(k), QStringLiteral("Shelf"), O::Flat,
                          {{x + t, fz, zB + t + k * ch + (k - 1) * t}, {x + w - t, D - s.B, zB + t + k * ch + k * t}});
    }
    // Automatic doors: one per started 600 mm of the carcass's outside width.
    const int c = p.doors == 3 ? int(std::ceil(w / 600.0)) : p.doors;
    if (c > 0) {
        // Gaps lie between doors and at both outer edges. Width 700, two doors and gap 3 give
        // 345.5 each, starting 3 and 351.5 from the carcass edge.
        const double dw = (w - (c + 1) * g) / c;
        for (int k = 1; k <= c; ++k) {
            const double x0 = x + g + (k - 1) * (dw + g);
            result.frontIds.append(addQuickBoard(context, group + QStringLiteral(" · 門板 %1").arg(k),
                                                 QStringLiteral("Door"), O::ThinY,
                                                 {{x0, 0, zB + Z + g}, {x0 + dw, t, zB + Hc - g}}));
        }
    }
}

// Side strips stop at H − C and the top strip spans the full width above them, so they meet
// without overlapping. The return pieces run from y = t to y = C and are left out when C equals t,
// where they would have no depth.
void addTrim(QuickBoardContext& context)
{
    const QuickCabinetParameters& p = context.parameters;
    const double W = p.width, H = p.height, C = p.trimWidth, t = p.thickness;
    const QString role = QStringLiteral("Trim");
    using O = BoardOrientation;
    addQuickGroup(context, QStringLiteral("外圍收口"));
    const struct {
        const char* front;
        const char* back;
        double x0, x1;
    } sides[] = {{"左收口 · 正面", "左收口 · 回邊", 0.0, 0.0}, {"右收口 · 正面", "右收口 · 回邊", W - C, W - t}};
    for (const auto& side : sides) {
        addQuickBoard(context, QString::fromUtf8(side.front), role, O::ThinY, {{side.x0, 0, 0}, {side.x0 + C, t, H - C}});
        if (C > t)
            addQuickBoard(context, QString::fromUtf8(side.back), role, O::ThinX, {{side.x1, t, 0}, {side.x1 + t, C, H - C}});
    }
    addQuickBoard(context, QStringLiteral("頂收口 · 正面"), role, O::ThinY, {{0, 0, H - C}, {W, t, H}});
    if (C > t)
        addQuickBoard(context, QStringLiteral("頂收口 · 回邊"), role, O::Flat, {{0, t, H - t}, {W, C, H}});
}

} // namespace

void buildModularCabinet(QuickBoardContext& context)
{
    const QuickCabinetParameters& p = context.parameters;
    const ModularSizes s = validatedSizes(p, context.result);
    if (p.plinthHeight > 0)
        addPlinthPlatform(context, s);
    // Starting after the left trim, the widths add up to P, so the last carcass ends where the
    // right trim begins.
    double x = p.trimWidth;
    for (int i = 1; i <= s.m; ++i) {
        const double w = i == 1 ? s.firstWidth : s.otherWidth;
        addCarcassLevel(context, s, i, x, w, false);
        if (p.upperHeight > 0)
            addCarcassLevel(context, s, i, x, w, true);
        x += w;
    }
    if (p.trimWidth > 0)
        addTrim(context);
}

} // namespace ruvo
