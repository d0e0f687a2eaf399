/*
 * Assembles a structure demo board by board in the cabinet frame, where y = 0 is the front. Groups
 * set the current parent, and each board added afterwards hangs under it, so the order of calls
 * decides the tree. All boards pass through addBox, which compares them with the occupied boxes of
 * earlier ones, across groups too. The carcass, plinth, drawer and door methods only work out
 * boxes for it, and finish() gives the result away.
 */
#include "furniture/generators/cabinet_demo_builder.h"

#include "furniture/generators/quick_board.h"
#include "model/document/scene_validation.h"
#include "model/records/scene_hierarchy.h"

#include <gp_Pnt.hxx>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ruvo {

namespace {

[[noreturn]] void fail(const char* message)
{
    throw std::runtime_error(message);
}

const QString frontLayer = QStringLiteral("FURNITURE_FRONT");
const QString demoNotes = QStringLiteral(
    "結構 Demo · 成品尺寸 mm · 抽側 15、抽底 10、路軌每側預留 13 mm；五金及安裝餘量另定。");

// Only the board's own transform is undone, so the point must be given in the frame of the board's
// parent.
Vec3 inFrameOf(const Entity& board, const Vec3& world)
{
    gp_Pnt p(world.x, world.y, world.z);
    p.Transform(localTransform(board).Inverted());
    return {p.X(), p.Y(), p.Z()};
}

} // namespace

CabinetDemoBuilder::CabinetDemoBuilder(const QuickCabinetParameters& parameters)
    : parameters_(parameters)
{
    const QuickCabinetParameters& p = parameters_;
    checkCabinetSizes(p, "外尺寸須為 1–10000 mm。");

    const QString name = p.name.trimmed();
    Entity root = makeCabinetGroup(name.isEmpty() ? quickCabinetDefaults(p.kind).name : name, {});
    root.furniture = true;
    result_.rootId = root.id;
    result_.project.objects.push_back(std::move(root));
    parent_ = result_.rootId;
    t_ = p.thickness;
    // Zero without a back, so the depth sums below need no separate case.
    backInUse_ = p.back ? p.backThickness : 0.0;
    // Fronts take the first board thickness of the depth; carcasses start behind it.
    result_.bodyDepth = p.depth - t_;
}

QString CabinetDemoBuilder::addGroup(const QString& name, const QString& parentId)
{
    Entity group = makeCabinetGroup(name, parentId.isEmpty() ? result_.rootId : parentId);
    parent_ = group.id;
    result_.project.objects.push_back(std::move(group));
    return parent_;
}

// Turns a box into a rectangle board and returns its id. The thinnest side decides how the board
// lies, and boardPlacement supplies the matching position, rotation and sizes.
QString CabinetDemoBuilder::addBox(const QString& name, const QString& role, const Vec3& minimum, const Vec3& size,
                                   const QString& layer)
{
    // Written as a negation so that a NaN size is refused as well.
    if (!(size.x > 1e-7 && size.y > 1e-7 && size.z > 1e-7))
        fail("尺寸不足以保留板厚、門縫或抽屜空間，請增加櫃尺寸或減少板厚。");
    const BoardBox box = boxAt(minimum, size);
    // Boxes collide only when they overlap on all three axes. Boards that touch pass: a side from
    // x = 0 to 18 and a shelf starting at 18 overlap by 0 in x.
    for (const BoardBox& old : occupied_) {
        const double ox = std::min(old.max.x, box.max.x) - std::max(old.min.x, box.min.x);
        const double oy = std::min(old.max.y, box.max.y) - std::max(old.min.y, box.min.y);
        const double oz = std::min(old.max.z, box.max.z) - std::max(old.min.z, box.min.z);
        if (ox >= 1e-6 && oy >= 1e-6 && oz >= 1e-6)
            fail("尺寸不足以容納此 Demo 的櫃格及板厚；請增加外尺寸或減少板厚。");
    }
    occupied_.push_back(box);

    const BoardPlacement placed = boardPlacement(thinnestOrientation(size), box);
    Entity board(EntityKind::Rectangle);
    board.name = name;
    board.parentId = parent_;
    board.layer = layer;
    board.position = placed.position;
    board.rotation = placed.rotation;
    board.width = placed.width;
    board.depth = placed.depth;
    board.height = placed.height;
    board.panel = cabinetPanel(parameters_, role, demoNotes);
    if (role == QLatin1String("Door") || role == QLatin1String("DrawerFront"))
        result_.frontIds.append(board.id);
    // The id is copied first because the board is moved into the list.
    const QString id = board.id;
    result_.project.objects.push_back(std::move(board));
    return id;
}

QString CabinetDemoBuilder::addCarcass(const QString& name, double x, double y, double z, double c, double d, double h)
{
    const QString group = addGroup(name, {});
    result_.carcassIds.append(group);
    const double t = t_, b = backInUse_;
    // With no room between the sides, between bottom and top or before the back, this stops before
    // a board is made; the group already exists.
    if (!(c - 2 * t > 1e-7 && h > 2 * t && d > t + b))
        fail("櫃箱尺寸不足以容納側板、頂底板及背板。");
    // The sides stand between bottom and top, which run the full width. For 800 × 600 × 700 mm
    // with 18 mm boards, the sides are 664 high and 582 deep.
    addBox(name + QStringLiteral(" · 左側板"), QStringLiteral("Side"), {x, y + t, z + t}, {t, d - t, h - 2 * t});
    addBox(name + QStringLiteral(" · 右側板"), QStringLiteral("Side"), {x + c - t, y + t, z + t}, {t, d - t, h - 2 * t});
    addBox(name + QStringLiteral(" · 底板"), QStringLiteral("Bottom"), {x, y + t, z}, {c, d - t, t});
    addBox(name + QStringLiteral(" · 頂板"), QStringLiteral("Top"), {x, y + t, z + h - t}, {c, d - t, t});
    if (b != 0)
        addBox(name + QStringLiteral(" · 背板"), QStringLiteral("Back"), {x + t, y + d - b, z + t},
               {c - 2 * t, b, h - 2 * t});
    return group;
}

void CabinetDemoBuilder::addShelf(const QString& name, double x, double y, double z, double c, double d)
{
    // Fits between the sides and ends at the back: 800 × 600 outside, with 18 mm boards and a 9 mm
    // back, gives 764 × 573.
    addBox(name, QStringLiteral("Shelf"), {x + t_, y + t_, z}, {c - 2 * t_, d - t_ - backInUse_, t_});
}

void CabinetDemoBuilder::addPlinth(const QString& name, double x, double y, double c, double pd, double h)
{
    addGroup(name, {});
    const double t = t_;
    // The toe recess is 15 % of the depth, at most 50 mm: 300 gives 45, 600 gives 50.
    const double f = std::min(0.15 * pd, 50.0);
    if (!(pd > 2 * t + f && c > 2 * t))
        fail("地腳尺寸不足，請增加櫃闊或櫃深。");
    const QString role = QStringLiteral("Plinth");
    // The front board runs the full width, the sides start behind it and the back fits between
    // them, so no corner is filled twice.
    addBox(name + QStringLiteral(" · 前腳線"), role, {x, y + f, 0}, {c, t, h});
    addBox(name + QStringLiteral(" · 左腳線"), role, {x, y + f + t, 0}, {t, pd - f - t, h});
    addBox(name + QStringLiteral(" · 右腳線"), role, {x + c - t, y + f + t, 0}, {t, pd - f - t, h});
    addBox(name + QStringLiteral(" · 後腳線"), role, {x + t, y + pd - t, 0}, {c - 2 * t, t, h});
}

void CabinetDemoBuilder::addDrawer(const QString& name, const QString& parentId, double x, double y, double z, double c,
                                   double h, double sd, bool first, bool last)
{
    addGroup(name, parentId);
    const double t = t_, g = parameters_.gap;
    // A door count of zero leaves out drawer fronts too; the drawer box is still built.
    if (parameters_.doors != 0) {
        // Between two drawers of a stack the fronts are one gap apart.
        const double gl = first ? g : g / 2;
        const double gu = last ? g : g / 2;
        addBox(name + QStringLiteral(" · 抽面"), QStringLiteral("DrawerFront"), {x + g, y, z + gl},
               {c - 2 * g, t, h - gl - gu}, frontLayer);
    }
    // 13 mm runner clearance each side inside the carcass sides.
    const double bw = c - 2 * t - 26;
    // The limits keep the box height positive, leave room between two 15 mm sides and stop the box
    // before the back. With y = 0, t = 18, depth 600, sd 570 and a 9 mm back, it ends at 538,
    // before 591.
    const bool fits = sd > 70 && h > 2 * t + 18 && bw > 30
        && (y + t + 10) + (sd - 60) <= y + parameters_.depth - backInUse_ + 1e-6;
    if (!fits)
        fail("抽屜空間不足以容納抽箱及路軌預留，請增加櫃尺寸或減少櫃板厚度。");
    const double bx = x + t + 13, by = y + t + 10, bz = z + t + 4;
    // The sides stand on the 10 mm bottom and end at z + h - t - 4, so one board thickness plus 4
    // mm stays free above and below.
    const double bd = sd - 60, sh = h - 2 * t - 18;
    addBox(name + QStringLiteral(" · 抽底"), QStringLiteral("DrawerBottom"), {bx, by, bz}, {bw, bd, 10});
    addBox(name + QStringLiteral(" · 左抽側"), QStringLiteral("DrawerSide"), {bx, by, bz + 10}, {15, bd, sh});
    addBox(name + QStringLiteral(" · 右抽側"), QStringLiteral("DrawerSide"), {bx + bw - 15, by, bz + 10}, {15, bd, sh});
    addBox(name + QStringLiteral(" · 抽箱前板"), QStringLiteral("DrawerEnd"), {bx + 15, by, bz + 10}, {bw - 30, 15, sh});
    addBox(name + QStringLiteral(" · 抽箱後板"), QStringLiteral("DrawerEnd"), {bx + 15, by + bd - 15, bz + 10},
           {bw - 30, 15, sh});
    // Later boards belong to the carcass again, not to this drawer.
    parent_ = parentId.isEmpty() ? result_.rootId : parentId;
}

void CabinetDemoBuilder::addDoors(const QString& name, double x, double y, double z, double c, double h, int e)
{
    if (parameters_.doors == 0 || e < 1)
        return;
    const double g = parameters_.gap, t = t_;
    // The doors share the width with one more gap than there are doors: 800 mm, two doors and 2 mm
    // gaps give 397 mm each, starting at 2 and 401.
    const double dw = (c - (e + 1) * g) / e;
    for (int k = 1; k <= e; ++k) {
        const double x0 = x + g + (k - 1) * (dw + g);
        addBox(name + QStringLiteral(" · 門板 %1").arg(k), QStringLiteral("Door"), {x0, y, z + g}, {dw, t, h - 2 * g},
               frontLayer);
        // This reference holds only until the next board is added, as the list may then
        // reallocate.
        Entity& door = result_.project.objects.back();
        // Only the last door of a row of two or more hinges on the right; a single door hinges on
        // the left.
        const bool right = e >= 2 && k == e;
        const double edge = right ? x0 + dw : x0;
        // The hinge line runs up the front edge and is stored in the door's own coordinates; the
        // angle's sign follows the hinge side.
        door.doorHinge = DoorHingeMetadata{inFrameOf(door, {edge, y, z + g}), inFrameOf(door, {edge, y, z + h - g}),
                                           right ? 100.0 : -100.0};
    }
}

QuickCabinetResult CabinetDemoBuilder::finish()
{
    validateEntityRecords(result_.project.objects);
    result_.clearBay = 0.0;
    result_.clearShelfHeight = 0.0;
    // The move empties the result, so the builder must not be used after this.
    return std::move(result_);
}

} // namespace ruvo
