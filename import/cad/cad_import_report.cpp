/*
 * Moves an imported drawing near the origin, checks that its geometry fits the exact coordinate
 * limit, and turns its counters into JSON. All three steps work on one CadImportResult, whose
 * bounds stay in source coordinates even after a move. The limit check therefore subtracts the
 * origin itself and must be given the same origin that the move used, or zero when there was none.
 */
#include "import/cad/cad_import_report.h"

#include "geometry/exact/brep_payload.h"
#include "model/document/scene_validation.h"

#include <BRepBuilderAPI_Transform.hxx>
#include <gp_Trsf.hxx>

#include <QJsonArray>

#include <cmath>
#include <stdexcept>

namespace ruvo {
namespace {

QJsonArray point(const Vec3& v)
{
    return QJsonArray{v.x, v.y, v.z};
}

QJsonObject counts(const QMap<QString, int>& types)
{
    QJsonObject object;
    for (auto it = types.cbegin(); it != types.cend(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

} // namespace

void recentreCadImport(CadImportResult& result, const std::optional<Vec3>& origin)
{
    const Vec3 o = origin.value_or(result.boundsMin);
    const Vec3 t = Vec3{} - o; // a zero origin moves by +0, not -0
    gp_Trsf move;
    move.SetTranslation(gp_Vec(t.x, t.y, t.z));
    // The work is done on a copy and swapped in only after validation, so a throw on the way
    // leaves result as it was.
    std::vector<Entity> moved = result.entities;
    // Passing true bakes the move into the geometry's own coordinates instead of setting a
    // location on the shape.
    for (Entity& e : moved)
        if (e.kind == EntityKind::Brep)
            e.geometryData = writeBrep(BRepBuilderAPI_Transform(readBrepPayload(e.geometryData), move, true).Shape());
    validateEntities(moved);
    result.entities = std::move(moved);
    for (CadBlockPlacement& placement : result.blockPlacements)
        placement.position -= o;
    result.warnings.append(QStringLiteral("Recentered by (%1, %2, %3) mm; recorded bounds refer to source coordinates")
                               .arg(QString::number(t.x, 'g', 16), QString::number(t.y, 'g', 16),
                                    QString::number(t.z, 'g', 16)));
}

void requireCadImportWithinLimit(const CadImportResult& result, const Vec3& origin)
{
    const Vec3 low = result.boundsMin - origin;
    const Vec3 high = result.boundsMax - origin;
    // The negated comparison also rejects NaN, which would slip through a plain greater-than test.
    for (const double c : {low.x, low.y, low.z, high.x, high.y, high.z})
        if (!(std::abs(c) <= exactCoordinateLimit))
            throw std::runtime_error(exactCoordinateMessage);
}

QJsonObject cadImportReport(const CadImportResult& result)
{
    return QJsonObject{
        {QStringLiteral("block_placements"), qint64(result.blockPlacements.size())},
        {QStringLiteral("bounds_max"), point(result.boundsMax)},
        {QStringLiteral("bounds_min"), point(result.boundsMin)},
        {QStringLiteral("converted_entities"), result.convertedEntities},
        {QStringLiteral("edges"), result.edges},
        {QStringLiteral("millimeters_per_unit"), result.millimetersPerUnit},
        {QStringLiteral("read_types"), counts(result.readTypes)},
        {QStringLiteral("skipped_types"), counts(result.skippedTypes)},
        {QStringLiteral("source_entities"), result.sourceEntities},
        {QStringLiteral("units_code"), result.unitsCode},
        {QStringLiteral("warnings"), QJsonArray::fromStringList(result.warnings)},
    };
}

} // namespace ruvo
