/*
 * Builds a cabinet out of boards, door groups and shelves, in the frame of a group with y running
 * from the front at 0 to the back. A plain cabinet is one section behind one set of fronts. The
 * niche form stacks a lower cabinet, an open gap and a shallower upper cabinet between the same
 * full-height sides. `buildDraftCabinet` checks the sizes and places the carcass, then hands each
 * section's inner heights to the front and shelf helpers, which have to agree on the door
 * thickness and gap.
 */
#include "ai/scene_draft/draft_cabinets.h"

#include "ai/scene_draft/draft_boards.h"
#include "ai/scene_draft/material_palette.h"
#include "model/records/entity.h"
#include "model/records/project_data.h"
#include "model/records/reply_numbers.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ruvo {

namespace {

// Every board ends at the front face of the 9 mm back board.
constexpr double kBack = 9.0;
// Doors keep this gap to the carcass and to each other.
constexpr double kGap = 2.0;

// The value is read as a double so that 2.5 can be refused rather than cut down to 2.
int shelfCount(const QJsonObject& command, const QString& key)
{
    const double count = boundedNumber(command, key, 1.0, 0.0, 8.0);
    if (count != std::floor(count))
        throw std::runtime_error("層板數量必須為整數。 / Shelf counts must be integers.");
    return static_cast<int>(count);
}

} // namespace

// The default applies only when the key is absent. A value that is not a string reads as empty
// text and is refused.
QString cabinetFrontType(const QJsonObject& command, const QString& key, const QString& defaultType)
{
    static const QStringList types{QStringLiteral("solid"), QStringLiteral("open"), QStringLiteral("glass")};
    const QString type = command.contains(key) ? command.value(key).toString() : defaultType;
    if (!types.contains(type))
        throw std::runtime_error("未知門板類型。 / Unknown cabinet front type.");
    return type;
}

// Without its own key a piece takes the carcass material.
DraftMaterial cabinetFinish(const QString& key, const QJsonObject& command, ProjectData& project,
                            const DraftMaterial& cabinet)
{
    if (!command.contains(key))
        return cabinet;
    return aiMaterialPalette(project, QJsonObject{{QStringLiteral("finish"), command.value(key)}});
}

void addCabinetFronts(SceneDraftResult& result, const QString& groupId, double x0, double z0, double width,
                      double height, double thickness, const QString& frontType, const DraftMaterial& door,
                      const DraftMaterial& frame)
{
    if (frontType == QLatin1String("open"))
        return;
    const double r = height - 2.0 * kGap;
    // From 550 mm the opening gets two leaves. A width of 764 gives (764 - 6) / 2 = 379 each, with
    // gaps at both sides and between; a width of 400 gives one leaf of 396.
    const int n = width >= 550.0 ? 2 : 1;
    const double w = (width - kGap * (n + 1)) / n;
    if (!(r > 25.0) || !(w > 25.0))
        throw std::runtime_error("門板尺寸太細。 / The door is too small.");
    const bool glass = frontType == QLatin1String("glass");
    DraftMaterial pane;
    double f = 0.0;
    double g = 0.0;
    if (glass) {
        pane = aiMaterialPalette(result.project, QJsonObject{{QStringLiteral("finish"), QStringLiteral("glass")}});
        // The frame is 34 mm wide, but at most 22 % of either side of the leaf, so at least 56 %
        // stays open for the glass: a 100 mm leaf gets a 22 mm frame.
        f = std::min({34.0, w * 0.22, r * 0.22});
        g = std::min(thickness * 0.5, 6.0);
    }
    const double t = thickness;
    for (int i = 0; i < n; ++i) {
        Entity group(EntityKind::Group);
        group.name = (glass ? QStringLiteral("玻璃門 %1") : QStringLiteral("門板 %1")).arg(i + 1);
        group.parentId = groupId;
        group.position = Vec3{x0 + kGap + i * (w + kGap), 0.0, z0 + kGap};
        // The first leaf hinges on its left edge, the second on its right.
        const double hingeX = i == 0 ? 0.0 : w;
        // The hinge axis is vertical in the leaf's own frame, from its foot to its full height r.
        // The angles differ in sign because the leaves turn about opposite edges.
        group.doorHinge = DoorHingeMetadata{Vec3{hingeX, 0.0, 0.0}, Vec3{hingeX, 0.0, r}, i == 0 ? -100.0 : 100.0};
        // The group goes in before its boards, which refer to it by id and are placed relative to
        // it.
        result.project.objects.push_back(group);
        if (!glass) {
            addDraftBoard(result, group.id, QStringLiteral("門板"), QStringLiteral("Door"), Vec3{}, Vec3{w, t, r}, door);
            continue;
        }
        // Stiles run the full leaf height, the rails sit between them.
        const QString role = QStringLiteral("Frame");
        addDraftBoard(result, group.id, QStringLiteral("左框"), role, Vec3{}, Vec3{f, t, r}, frame);
        addDraftBoard(result, group.id, QStringLiteral("右框"), role, Vec3{w - f, 0.0, 0.0}, Vec3{f, t, r}, frame);
        addDraftBoard(result, group.id, QStringLiteral("下框"), role, Vec3{f, 0.0, 0.0}, Vec3{w - 2.0 * f, t, f}, frame);
        addDraftBoard(result, group.id, QStringLiteral("上框"), role, Vec3{f, 0.0, r - f}, Vec3{w - 2.0 * f, t, f},
                      frame);
        // The pane is centred in the frame's thickness: with 18 mm frames and 6 mm glass it runs
        // from y 6 to 12.
        addDraftBoard(result, group.id, QStringLiteral("玻璃"), QStringLiteral("Glass"), Vec3{f, (t - g) / 2.0, f},
                      Vec3{w - 2.0 * f, g, r - 2.0 * f}, pane);
    }
}

void addCabinetShelves(const CabinetFrame& cabinet, int count, double z0, double z1, double depthOffset,
                       bool hasFront)
{
    const double t = cabinet.thickness;
    // Closed fronts fill the first `t` of the depth, so shelves start behind them with the door
    // gap to spare.
    const double setback = hasFront ? t + kGap : 0.0;
    // The free height is split evenly above, below and between shelves. From 18 to 702 with two 18
    // mm shelves, each gap is (684 - 36) / 3 = 216, which puts the shelves at 234 and 468.
    const double gap = (z1 - z0 - count * t) / (count + 1);
    const double y0 = setback + depthOffset;
    // The shelf ends at the front face of the back board, so a larger offset makes it shallower
    // rather than pushing it out at the back.
    const double shelfDepth = cabinet.depth - kBack - y0;
    // This is checked even for a count of 0, where the loop then adds nothing.
    if (!(gap > 1e-7) || !(shelfDepth > 1e-7))
        throw std::runtime_error("層板未能放入櫃格。 / The shelves do not fit in the cabinet section.");
    for (int k = 1; k <= count; ++k)
        addDraftBoard(*cabinet.result, cabinet.groupId, QStringLiteral("層板 %1").arg(k), QStringLiteral("Shelf"),
                      Vec3{t, y0, z0 + k * gap + (k - 1) * t}, Vec3{cabinet.innerWidth, shelfDepth, t},
                      cabinet.material);
}

void buildDraftCabinet(SceneDraftResult& result, const QString& groupId, const QJsonObject& command,
                       const Vec3& size, const DraftMaterial& material, bool niche)
{
    const double W = size.x;
    const double D = size.y;
    const double H = size.z;
    const double t = boundedNumber(command, QStringLiteral("thickness"), 18.0, 12.0, 35.0);
    if (!(W > 2.0 * t + 50.0) || !(D > 2.0 * t + 50.0) || !(H > 2.0 * t + 80.0))
        throw std::runtime_error("櫃體尺寸未能容納板件。 / The cabinet is too small for these boards.");
    const QString lowerFront = cabinetFrontType(command, QStringLiteral("lowerFront"), QStringLiteral("solid"));
    // A plain cabinet has no upper section, so its `upperFront` is left empty and any value in the
    // command is not checked.
    const QString upperFront =
        niche ? cabinetFrontType(command, QStringLiteral("upperFront"), QStringLiteral("glass")) : QString();
    const DraftMaterial frame = cabinetFinish(QStringLiteral("frameFinish"), command, result.project, material);
    const int lowerShelves = shelfCount(command, QStringLiteral("lowerShelves"));

    // An 800 wide, 400 deep cabinet with 18 mm boards has 764 between the sides and 391 in front
    // of the back board.
    const double iw = W - 2.0 * t;
    const double inner = D - kBack;
    addDraftBoard(result, groupId, QStringLiteral("左側板"), QStringLiteral("Side"), Vec3{}, Vec3{t, inner, H}, material);
    addDraftBoard(result, groupId, QStringLiteral("右側板"), QStringLiteral("Side"), Vec3{W - t, 0.0, 0.0},
                  Vec3{t, inner, H}, material);
    // The back covers the full width behind the sides, which is why they stop at `inner`.
    addDraftBoard(result, groupId, QStringLiteral("背板"), QStringLiteral("Back"), Vec3{0.0, inner, 0.0},
                  Vec3{W, kBack, H}, material);
    addDraftBoard(result, groupId, QStringLiteral("底板"), QStringLiteral("Bottom"), Vec3{t, 0.0, 0.0},
                  Vec3{iw, inner, t}, material);
    const CabinetFrame cabinet{&result, groupId, t, D, iw, material};

    if (!niche) {
        addDraftBoard(result, groupId, QStringLiteral("頂板"), QStringLiteral("Top"), Vec3{t, 0.0, H - t},
                      Vec3{iw, inner, t}, material);
        addCabinetFronts(result, groupId, t, t, iw, H - 2.0 * t, t, lowerFront, material, frame);
        addCabinetShelves(cabinet, lowerShelves, t, H - t, 0.0, lowerFront != QLatin1String("open"));
        return;
    }

    // With a height of 2000 and a depth of 400 the defaults give 720 for the lower part and 480
    // for the gap, leaving 800 above; the upper cabinet is 272 deep and so starts at y 128.
    const double lh = boundedNumber(command, QStringLiteral("lowerHeight"), H * 0.36, t + 45.0, H - 100.0);
    const double nh = boundedNumber(command, QStringLiteral("nicheHeight"), H * 0.24, 80.0, H - 100.0);
    const double ud = boundedNumber(command, QStringLiteral("upperDepth"), std::max(t + 55.0, D * 0.68), t + 55.0, D);
    // Each height is bounded on its own, but together they may still exceed the cabinet: 1200 and
    // 900 both pass for a height of 2000 and leave -100 for the upper part.
    if (!(lh > 2.0 * t + 35.0) || !(H - lh - nh > 2.0 * t + 35.0) || !(ud > t + 19.0))
        throw std::runtime_error("底櫃、開放格同上櫃放唔入指定高度或深度。 / Lower, open and upper sections do not fit.");
    const DraftMaterial counter = cabinetFinish(QStringLiteral("counterFinish"), command, result.project, material);
    // The counter also closes the lower section: its upper face lies at `lh`, where the open gap
    // begins.
    addDraftBoard(result, groupId, QStringLiteral("開放格枱面"), QStringLiteral("Countertop"), Vec3{t, 0.0, lh - t},
                  Vec3{iw, inner, t}, counter);
    // Starting at D - ud with a depth of ud - 9, the board ends at the front of the back board
    // like the deeper ones below.
    addDraftBoard(result, groupId, QStringLiteral("上櫃底板"), QStringLiteral("Bottom"), Vec3{t, D - ud, lh + nh},
                  Vec3{iw, ud - kBack, t}, material);
    addDraftBoard(result, groupId, QStringLiteral("上櫃頂板"), QStringLiteral("Top"), Vec3{t, D - ud, H - t},
                  Vec3{iw, ud - kBack, t}, material);

    addCabinetFronts(result, groupId, t, t, iw, lh - 2.0 * t, t, lowerFront, material, frame);
    // The upper doors sit flush with the front of the shallower upper cabinet;
    // their leaves, frames and glass follow their groups.
    const std::size_t upperStart = result.project.objects.size();
    addCabinetFronts(result, groupId, t, lh + nh + t, iw, H - lh - nh - 2.0 * t, t, upperFront, material, frame);
    for (std::size_t i = upperStart; i < result.project.objects.size(); ++i) {
        Entity& entity = result.project.objects[i];
        // Only the door groups hang directly under `groupId`. Moving their boards too would shift
        // those twice, as they are placed relative to their group.
        if (entity.parentId == groupId)
            entity.position.y += D - ud;
    }

    addCabinetShelves(cabinet, lowerShelves, t, lh - t, 0.0, lowerFront != QLatin1String("open"));
    const int upperShelves = shelfCount(command, QStringLiteral("upperShelves"));
    // The offset sets the shelves back with the upper doors. In the 400 deep example, closed
    // fronts put them at 128 + 20 = 148 and leave a depth of 243.
    addCabinetShelves(cabinet, upperShelves, lh + nh + t, H - t, D - ud, upperFront != QLatin1String("open"));
}

} // namespace ruvo
