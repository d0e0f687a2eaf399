/*
 * Builds a complete piece of quick furniture from its parameters. The generator checks any per-bay
 * shelf counts, hands the demo kinds to their own builder, and otherwise validates the sizes,
 * creates the root group and lets a modular, single board or carcass branch append boards through
 * a shared context. The finished records are validated before they are returned. In carcass
 * coordinates x runs left to right, y from the front to the back and z upwards, with the origin at
 * the front bottom left corner of the outside box.
 */
#include "furniture/generators/quick_cabinet.h"

#include "furniture/generators/cabinet_demos.h"
#include "furniture/generators/modular_cabinet.h"
#include "furniture/generators/quick_board.h"
#include "model/document/scene_validation.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ruvo {

namespace {

// One preset row. Rows are found by using the kind as an index, so their order must follow the
// enum values.
struct KindDefaults {
    const char* name;
    double width, depth, height, thickness, backThickness;
    int dividers, shelves, doors;
    bool back;
};

// Kinds 0 to 7, in order.
constexpr KindDefaults kindDefaults[] = {
    {"衣櫃", 1800, 600, 2400, 18, 9, 1, 2, 2, true},
    {"書櫃", 900, 300, 1800, 18, 9, 0, 4, 0, true},
    {"地櫃", 900, 600, 800, 18, 9, 0, 1, 2, true},
    {"木板", 600, 400, 18, 18, 9, 0, 0, 0, false},
    {"上下分體衣櫃", 1580, 600, 2530, 18, 18, 1, 0, 3, true},
    {"衣櫃連六抽屜", 1780, 600, 2650, 20, 10, 0, 0, 1, true},
    {"高低餐邊櫃", 2380, 400, 2390, 20, 10, 0, 0, 1, true},
    {"地櫃連吊櫃", 2090, 580, 2440, 20, 10, 0, 0, 1, true},
};

[[noreturn]] void fail(const char* message)
{
    throw std::runtime_error(message);
}

void validateCommon(const QuickCabinetParameters& p)
{
    checkCabinetSizes(p, "闊、深、高須為 1–10000 mm。");
    // The modular preset has three doors, so its limit is one higher than that of the other kinds.
    const int maxDoors = p.kind == int(QuickCabinetKind::ModularCabinet) ? 3 : 2;
    if (p.dividers < 0 || p.dividers > 6 || p.shelves < 0 || p.shelves > 12 || p.doors < 0 || p.doors > maxDoors)
        fail("層板、直隔板或門板數量超出範圍。");
}

// Sides, bottom, top, dividers, shelves, back and doors of kinds 0 to 2.
void buildCarcass(QuickBoardContext& context, const QList<int>& shelvesPerBay, bool insetDoors)
{
    const QuickCabinetParameters& p = context.parameters;
    QuickCabinetResult& result = context.result;
    const double W = p.width, D = p.depth, H = p.height, t = p.thickness, b = p.backThickness, g = p.gap;
    const int n = p.dividers;
    const int d = p.doors;
    // Depth taken by the doors and the gap behind them. With thickness 18 and gap 2 the doors fill
    // y 0 to 18 and the interior starts at 20.
    const double fz = d > 0 ? g + t : 0.0;
    const double bz = p.back ? b : 0.0;
    // Inset doors need the sides, bottom and top to reach the front edge around them. Dividers and
    // shelves still start at fz, behind the doors.
    const double y0 = insetDoors ? 0.0 : fz;
    // Bays count from 1 while the list counts from 0. An empty list gives each bay the common
    // shelf count.
    auto shelvesOf = [&](int bay) { return shelvesPerBay.isEmpty() ? p.shelves : shelvesPerBay.at(bay - 1); };
    const int sMax = shelvesPerBay.isEmpty() ? p.shelves : *std::max_element(shelvesPerBay.begin(), shelvesPerBay.end());

    result.bodyDepth = D - fz - bz;
    // Clear width of one bay. A width of 1800, thickness 18 and one divider give (1800 - 36 - 18)
    // / 2 = 873.
    const double cb = (W - 2 * t - n * t) / (n + 1);
    result.clearBay = cb;
    // Taken from the bay with the most shelves, which has the smallest openings, so one check
    // covers each bay. At height 2400 and two shelves of 18 it is (2400 - 36 - 36) / 3 = 776.
    result.clearShelfHeight = (H - 2 * t - sMax * t) / (sMax + 1);
    if (!(result.bodyDepth > 1e-7 && result.clearBay > 1e-7 && result.clearShelfHeight > 1e-7))
        fail("板件已佔滿內部空間；請增加櫃體尺寸或減少層板／直隔板／板厚。");

    using O = BoardOrientation;
    const QString side = QStringLiteral("Side");
    addQuickBoard(context, QStringLiteral("左側板"), side, O::ThinX, {{0, y0, 0}, {t, D - bz, H}});
    addQuickBoard(context, QStringLiteral("右側板"), side, O::ThinX, {{W - t, y0, 0}, {W, D - bz, H}});
    addQuickBoard(context, QStringLiteral("底板"), QStringLiteral("Bottom"), O::Flat, {{t, y0, 0}, {W - t, D - bz, t}});
    addQuickBoard(context, QStringLiteral("頂板"), QStringLiteral("Top"), O::Flat, {{t, y0, H - t}, {W - t, D - bz, H}});
    // Divider k follows k bays and k boards, counting the left side as one. With bays of 873 and
    // boards of 18 the first stands from x 891 to 909.
    for (int k = 1; k <= n; ++k)
        addQuickBoard(context, QStringLiteral("直隔板 %1").arg(k), QStringLiteral("Divider"), O::ThinX,
                      {{k * cb + k * t, fz, t}, {k * cb + (k + 1) * t, D - bz, H - t}});
    for (int j = 1; j <= n + 1; ++j) {
        const int s = shelvesOf(j);
        // Each bay spreads its own shelves evenly, so openings may differ between bays. With an
        // opening of 776 and boards of 18, shelf 1 spans z 794 to 812.
        const double h = (H - 2 * t - s * t) / (s + 1);
        const double x0 = t + (j - 1) * (cb + t);
        for (int k = 1; k <= s; ++k)
            addQuickBoard(context, QStringLiteral("第 %1 格 · 層板 %2").arg(j).arg(k), QStringLiteral("Shelf"), O::Flat,
                          {{x0, fz, t + k * h + (k - 1) * t}, {x0 + cb, D - bz, t + k * h + k * t}});
    }
    if (p.back)
        addQuickBoard(context, QStringLiteral("背板"), QStringLiteral("Back"), O::ThinY, {{0, D - b, 0}, {W, D, H}});
    if (d > 0) {
        // Inset doors lose one board thickness at each outer edge; overlay doors cover the carcass
        // edges. There is one more gap than there are doors, so two overlay doors on 1800 with gap
        // 2 are (1800 - 6) / 2 = 897 wide, and the second starts at x 901.
        const double R = insetDoors ? t : 0.0;
        const double dw = (W - 2 * R - (d + 1) * g) / d;
        for (int k = 1; k <= d; ++k) {
            const double x0 = R + g + (k - 1) * (dw + g);
            result.frontIds.append(addQuickBoard(context, QStringLiteral("門板 %1").arg(k), QStringLiteral("Door"),
                                                 O::ThinY, {{x0, 0, R + g}, {x0 + dw, t, H - R - g}}));
        }
    }
}

} // namespace

QuickCabinetParameters quickCabinetDefaults(int kind)
{
    QuickCabinetParameters p;
    // Kind 0 takes the initial values in QuickCabinetParameters and not the table's first row, so
    // a changed preset must be edited in both places. For the other kinds, fields without a table
    // column, such as the gap, keep those initial values too.
    if (kind < 1 || kind > 7)
        return p;
    const KindDefaults& k = kindDefaults[kind];
    p.kind = kind;
    p.name = QString::fromUtf8(k.name);
    p.width = k.width;
    p.depth = k.depth;
    p.height = k.height;
    p.thickness = k.thickness;
    p.backThickness = k.backThickness;
    p.dividers = k.dividers;
    p.shelves = k.shelves;
    p.doors = k.doors;
    p.back = k.back;
    return p;
}

QuickCabinetResult generateQuickCabinet(const QuickCabinetParameters& parameters, const QList<int>& shelvesPerBay,
                                        bool insetDoors)
{
    // One divider makes two bays and so needs exactly two entries. The carcass builder indexes the
    // list by bay and relies on this check.
    if (!shelvesPerBay.isEmpty()) {
        const bool valid = parameters.kind == int(QuickCabinetKind::Wardrobe) && parameters.dividers >= 0
            && shelvesPerBay.size() == parameters.dividers + 1
            && std::all_of(shelvesPerBay.begin(), shelvesPerBay.end(), [](int s) { return s >= 0 && s <= 12; });
        if (!valid)
            fail("各櫃格的層板數量無效。 / Invalid shelf count for cabinet bays.");
    }
    const int kind = parameters.kind;
    // These kinds leave before validateCommon, so the limits set there are not applied to them
    // here.
    if (kind >= int(QuickCabinetKind::WardrobeWithDrawers) && kind <= int(QuickCabinetKind::BaseAndWallCabinets))
        return buildCabinetDemo(parameters);
    validateCommon(parameters);

    QuickCabinetResult result;
    const QString name = parameters.name.trimmed();
    Entity root = makeCabinetGroup(name.isEmpty() ? QStringLiteral("傢俬") : name, {});
    root.furniture = kind != int(QuickCabinetKind::Board);
    result.rootId = root.id;
    // The root must be the first object: the board branch reads its name from the front of the
    // list, and callers are promised this order. Its id is saved before the move.
    result.project.objects.push_back(std::move(root));
    QuickBoardContext context{parameters, result, result.rootId};

    if (kind == int(QuickCabinetKind::ModularCabinet)) {
        buildModularCabinet(context);
    } else if (kind == int(QuickCabinetKind::Board)) {
        // A single board lies flat and uses the thickness as its height. The height parameter does
        // not shape it but must still pass validation.
        const double t = parameters.thickness;
        addQuickBoard(context, result.project.objects.front().name, QStringLiteral("Board"), BoardOrientation::Flat,
                      {{0, 0, 0}, {parameters.width, parameters.depth, t}});
        result.bodyDepth = parameters.depth;
    } else {
        buildCarcass(context, shelvesPerBay, insetDoors);
    }
    // The boards are rectangles of positive size: their solids are valid by
    // construction, and the commit that places them checks them once more.
    validateEntityRecords(result.project.objects);
    return result;
}

} // namespace ruvo
