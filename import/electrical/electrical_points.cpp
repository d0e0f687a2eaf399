/*
 * Builds electrical points as pairs of entities: a group that carries the placement and a B-rep
 * child that carries the symbol's edges. Both hold the same metadata and get their styling from
 * applyElectricalSymbol, which also validates them. Size and angle are baked into the child's
 * geometry, so new metadata means a rebuilt symbol, while the group's transform stays as it was.
 */
#include "import/electrical/electrical_points.h"

#include "geometry/exact/brep_payload.h"
#include "geometry/exact/entity_shape.h"
#include "import/electrical/electrical_symbols.h"
#include "model/records/entity_validation.h"
#include "model/records/scene_hierarchy.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRep_Builder.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>
#include <gp_Mat.hxx>

#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace ruvo {
namespace {

// Indexed by the numeric value of ElectricalKind, so the order must match the enum.
const std::array<const char*, 26> labels = {
    "牆出13A單蘇", "牆出13A孖蘇", "單掣", "雙掣", "三掣", "網絡位 Cat6", "電視位 TV", "地面13A單蘇",
    "單蘇連USB", "單蘇（有開關）", "鬚刨蘇", "孖蘇連USB", "20A蘇", "走線槽 HD", "電話位 Cat5", "喇叭位 SP",
    "保安制 S", "對講機 D", "單掣雙控", "雙掣雙控", "三掣雙控", "天花燈位", "牆燈位", "LED燈帶", "抽氣扇", "門鐘"};

gp_Pnt mapped(const QPointF& p, double size, double angle)
{
    // Scales, then turns about the origin by an angle in radians: (1, 0) with size 100 and a
    // quarter turn lands on (0, 100, 0).
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return gp_Pnt(size * (p.x() * c - p.y() * s), size * (p.x() * s + p.y() * c), 0.0);
}

} // namespace

QString electricalKindLabel(ElectricalKind kind)
{
    const auto k = static_cast<std::uint32_t>(kind);
    return k < labels.size() ? QString::fromUtf8(labels[k]) : QString();
}

bool isSwitchKind(ElectricalKind kind)
{
    const auto k = static_cast<std::uint32_t>(kind);
    // The mask has bits 2, 3, 4 and 18, 19, 20 set. The test k < 21 must come first, since
    // shifting a 32-bit value by 32 or more is undefined.
    return k < 21 && ((0x1C001Cu >> k) & 1u);
}

bool isSwitchOrLightKind(ElectricalKind kind)
{
    const auto k = static_cast<std::int32_t>(kind);
    return isSwitchKind(kind) || k == 21 || k == 22 || k == 23;
}

void applyElectricalSymbol(Entity& entity, const ElectricalMetadata& metadata)
{
    entity.electrical = metadata;
    const bool existing = metadata.existing;
    entity.color = QColor(existing ? QStringLiteral("#0066cc") : QStringLiteral("#e53935"));
    entity.layer = existing ? QStringLiteral("ELECTRICAL_EXISTING") : QStringLiteral("ELECTRICAL_NEW");
    entity.phase = existing ? QStringLiteral("Existing") : QStringLiteral("New Construction");
    entity.name = electricalKindLabel(metadata.kind) + (existing ? QStringLiteral(" · 原有") : QStringLiteral(" · 新造"));
    // By now the entity has been changed, so a throw leaves it half updated. The callers in this
    // file therefore pass a local entity or a copy, never one in the list.
    validateEntity(entity);
}

TopoDS_Shape electricalSymbolShape(const ElectricalMetadata& metadata)
{
    // Used only to validate the metadata, so that bad values throw before any geometry is built
    // from them.
    Entity scratch(EntityKind::Group);
    applyElectricalSymbol(scratch, metadata);

    const double s = metadata.size;
    const double a = metadata.angle * std::numbers::pi / 180.0;
    BRep_Builder builder;
    TopoDS_Compound compound;
    builder.MakeCompound(compound);
    for (const DrawingCurve& curve : electricalSymbolCurves(metadata.kind, metadata.existing)) {
        if (curve.type == DrawingLine) {
            const gp_Pnt p = mapped(curve.start, s, a);
            const gp_Pnt q = mapped(curve.end, s, a);
            builder.Add(compound, BRepBuilderAPI_MakeEdge(p, q).Edge());
            continue;
        }
        // The circle's own X axis stays on the global X axis whatever the symbol's angle. Arcs
        // therefore add the angle to both ends: a half arc from 0 to pi turned by 90 degrees runs
        // from pi/2 to 3 pi/2.
        const gp_Circ circle(gp_Ax2(mapped(curve.center, s, a), gp::DZ()), s * curve.radius);
        if (curve.type == DrawingCircle) {
            builder.Add(compound, BRepBuilderAPI_MakeEdge(circle).Edge());
        } else {
            builder.Add(compound,
                        BRepBuilderAPI_MakeEdge(circle, curve.startAngle + a, curve.endAngle + a).Edge());
        }
    }
    return compound;
}

Entity makeElectricalEntity(const ElectricalMetadata& metadata, const QString& parentId)
{
    const TopoDS_Shape shape = electricalSymbolShape(metadata);
    Entity entity(EntityKind::Brep);
    entity.geometryData = writeBrep(shape);
    entity.parentId = parentId;
    // Measured on the turned and scaled shape, so width and depth change with the angle as well as
    // the size.
    const Bounds b = shapeBounds(shape);
    entity.width = b.max.x - b.min.x;
    entity.depth = b.max.y - b.min.y;
    entity.height = 0.0;
    // Comes last because it validates, and the entity now has its geometry, parent and dimensions.
    applyElectricalSymbol(entity, metadata);
    return entity;
}

QString placeElectricalPoints(std::vector<Entity>& entities, const QString& targetGroupId, const FaceFrame& frame,
                              const ElectricalMetadata& metadata)
{
    Entity group(EntityKind::Group);
    group.parentId = targetGroupId;
    applyElectricalSymbol(group, metadata);
    if (!targetGroupId.isEmpty() && isEffectivelyLocked(entities, targetGroupId))
        throw std::runtime_error("此群組已鎖定；請先解鎖再放電掣。");

    gp_Trsf placement;
    // SetValues takes the matrix row by row, so the frame's axes form the columns: local X goes to
    // xAxis, Y to yAxis, Z to the normal, and the local origin to the frame's origin.
    placement.SetValues(frame.xAxis.x, frame.yAxis.x, frame.normal.x, frame.origin.x,
                        frame.xAxis.y, frame.yAxis.y, frame.normal.y, frame.origin.y,
                        frame.xAxis.z, frame.yAxis.z, frame.normal.z, frame.origin.z);
    gp_Trsf local = placement;
    // The group's world placement is its parent's transform times its own, hence the inverse on
    // the left. With a parent moved 1000 along X and a frame at X 1500, the local offset is 500.
    if (!targetGroupId.isEmpty())
        local = worldTransform(entities, targetGroupId).Inverted() * placement;
    setLocalTransform(group, local);

    // Built before the first push_back, so invalid metadata leaves the list unchanged.
    Entity symbol = makeElectricalEntity(metadata, group.id);
    const QString id = group.id;
    entities.push_back(std::move(group));
    entities.push_back(std::move(symbol));
    return id;
}

void updateElectricalGroup(std::vector<Entity>& entities, const QString& groupId, const ElectricalMetadata& metadata)
{
    Entity* group = findEntity(entities, groupId);
    if (!group || group->kind != EntityKind::Group || !group->electrical)
        throw std::runtime_error("請選擇 3D 電掣群組。");
    if (isEffectivelyLocked(entities, groupId))
        throw std::runtime_error("電掣已鎖定；請先解鎖。");
    // The new symbol and the updated group are both finished before the list is touched; if either
    // throws, the old point stays whole.
    Entity symbol = makeElectricalEntity(metadata, groupId);
    Entity updated = *group;
    applyElectricalSymbol(updated, metadata);
    *group = std::move(updated);
    for (Entity& e : entities) {
        // Replaces the first electrical child only. The return is needed because symbol has been
        // moved from.
        if (e.parentId == groupId && e.electrical) {
            symbol.id = e.id;
            symbol.visible = e.visible;
            symbol.locked = e.locked;
            symbol.memberId = e.memberId;
            e = std::move(symbol);
            return;
        }
    }
    // The group had no electrical child, so the symbol is added with its own new id. This may
    // reallocate the list and invalidate the group pointer.
    entities.push_back(std::move(symbol));
}

} // namespace ruvo
