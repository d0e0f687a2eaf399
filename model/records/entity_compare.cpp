/*
 * Compares entities and render materials, and derives two values from an entity: a byte key of its
 * geometry and the cut size of a panel. The geometry blobs of two entities are compared through
 * sameBytes, so copies that still share one array cost no read. entityUnchanged builds on the
 * exact operator== and falls back on the written JSON form only when that finds a difference. The
 * signature is independent of these comparisons and follows a field order and number format of its
 * own.
 */
#include "model/records/entity_compare.h"

#include "model/records/entity_json.h"
#include "model/records/entity_validation.h"
#include "model/records/performance_log.h"
#include "model/records/render_material.h"

#include <QDataStream>
#include <QIODevice>

#include <cstring>
#include <stdexcept>

namespace ruvo {

bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    // Copies of a QByteArray share their data until one is written to, so an unedited copy ends
    // here. The sizes must have matched before, since arrays over the same address can differ in
    // length.
    if (a.constData() == b.constData())
        return true;
    return a == b;
}

// Plain numbers such as width are compared without tolerance. A field added to Entity has to be
// added here too, or entityUnchanged reports an edit to it as no change.
bool Entity::operator==(const Entity& o) const
{
    return id == o.id && name == o.name && parentId == o.parentId && componentId == o.componentId
        && memberId == o.memberId && curve == o.curve && sameBytes(geometryData, o.geometryData)
        && guide == o.guide && infiniteGuide == o.infiniteGuide && furniture == o.furniture && kind == o.kind
        && position == o.position && rotation == o.rotation && width == o.width && depth == o.depth
        && height == o.height && radius == o.radius && end == o.end && color == o.color
        && faceColors == o.faceColors && renderMaterial == o.renderMaterial
        && renderFaceMaterials == o.renderFaceMaterials && visible == o.visible && locked == o.locked
        && layer == o.layer && phase == o.phase && revision == o.revision && panel == o.panel
        && doorHinge == o.doorHinge && electrical == o.electrical && meshEditing == o.meshEditing;
}

// Identity, name, colours, layer and revision play no part. ignorePlacement drops position and
// rotation only; end still counts, because it gives a line its length.
bool Entity::sameGeometry(const Entity& o, bool ignorePlacement) const
{
    if (kind != o.kind || infiniteGuide != o.infiniteGuide || width != o.width || depth != o.depth
        || height != o.height || radius != o.radius || end != o.end)
        return false;
    if (!ignorePlacement && (position != o.position || rotation != o.rotation))
        return false;
    // Must come before the curve comparison, which dereferences the other curve after testing only
    // this one.
    if (curve.has_value() != o.curve.has_value())
        return false;
    if (!sameBytes(geometryData, o.geometryData))
        return false;
    if (curve) {
        const CurveDefinition& a = *curve;
        const CurveDefinition& b = *o.curve;
        if (a.mode != b.mode || a.degree != b.degree || a.closed != b.closed || a.weights != b.weights
            || a.knots != b.knots || a.points != b.points)
            return false;
    }
    return true;
}

bool entityUnchanged(Entity a, Entity b, bool ignoreRevision)
{
    if (!sameBytes(a.geometryData, b.geometryData))
        return false;
    // The blobs are known to be equal here, so both are emptied to keep them out of the base64
    // encoding in the JSON fallback. Only the by-value copies lose them.
    a.geometryData.clear();
    b.geometryData.clear();
    if (ignoreRevision) {
        a.revision = 0;
        b.revision = 0;
    }
    if (a == b) {
        // Counts direct matches only; entities found equal through their JSON are not added.
        PerformanceLog::instance().add(QStringLiteral("unchanged_entity_comparisons"), 1.0);
        return true;
    }
    // Equal colour maps cannot make the JSON differ, so they need not be written. Unequal ones
    // stay, because two QColor values can differ in colour model and still write the same name.
    if (a.faceColors == b.faceColors) {
        a.faceColors.clear();
        b.faceColors.clear();
    }
    return writeEntityJson(a) == writeEntityJson(b);
}

QByteArray geometrySignature(const Entity& e, const PolygonMeshParts& parts)
{
    QByteArray bytes;
    // A mesh blob runs to megabytes: sized once, the stream neither grows
    // the array step by step nor touches fresh pages for each step.
    bytes.reserve(e.geometryData.size() + 256);
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Byte order and precision are fixed so that equal fields give equal bytes. Lists are preceded
    // by their counts, which keeps neighbouring lists from running into each other. Changing the
    // order or a width changes every key.
    out.setByteOrder(QDataStream::BigEndian);
    out.setFloatingPointPrecision(QDataStream::DoublePrecision);
    auto flag = [&out](bool b) { out << static_cast<qint8>(b ? 1 : 0); };
    auto vec = [&out](const Vec3& v) { out << v.x << v.y << v.z; };

    flag(e.infiniteGuide);
    out << static_cast<qint32>(e.kind);
    // A null array would be written with the length 0xffffffff; empty is empty.
    constexpr qsizetype copyPart = qsizetype{1} << 20;
    // The threshold is 2 MiB, 2,097,152 bytes; a blob of exactly that size still takes the plain
    // path. Both paths yield the same bytes.
    if (parts && e.geometryData.size() > 2 * copyPart) {
        // The bytes QDataStream writes for the array: its length, then the array.
        const QByteArray& blob = e.geometryData;
        out << static_cast<quint32>(blob.size());
        const qsizetype at = bytes.size();
        // The array grows behind the stream's back. The flag, kind and length take 1 + 4 + 4
        // bytes, so the blob starts at offset 9. The pointer is taken after the resize, which may
        // move the data.
        bytes.resize(at + blob.size());
        char* const to = bytes.data() + at;
        // Each call writes its own range only, so parts may overlap in time. The captured locals
        // require that all copying is finished when parts returns.
        parts(static_cast<std::size_t>(blob.size()), copyPart, [&](std::size_t, std::size_t begin, std::size_t end) {
            std::memcpy(to + begin, blob.constData() + begin, end - begin);
        });
        // The stream still stands just after the length; without the seek the width would
        // overwrite the start of the blob.
        out.device()->seek(bytes.size());
    } else {
        out << (e.geometryData.isEmpty() ? QByteArray("") : e.geometryData);
    }
    out << e.width << e.depth << e.height << e.radius;
    vec(e.end);
    vec(e.position);
    vec(e.rotation);
    flag(e.curve.has_value());
    if (e.curve) {
        const CurveDefinition& c = *e.curve;
        out << static_cast<qint32>(c.mode) << static_cast<qint32>(c.degree);
        flag(c.closed);
        out << static_cast<qint64>(c.points.size());
        for (const Vec3& p : c.points)
            vec(p);
        out << static_cast<qint64>(c.weights.size());
        for (double w : c.weights)
            out << w;
        out << static_cast<qint64>(c.knots.size());
        for (double k : c.knots)
            out << k;
    }
    return bytes;
}

// Validation runs first and guarantees that both differences are above zero. A width of 600 with
// bands of 2 and 1 gives 597; bands 2 and 3 come off the depth in the same way.
Vec3 panelCutSize(const Entity& e)
{
    validateEntity(e);
    if (!e.panel)
        throw std::runtime_error("Not a furniture panel");
    const auto& b = e.panel->edgeBands;
    return {e.width - b[0] - b[1], e.depth - b[2] - b[3], e.height};
}

// No tolerance is applied here, so the smallest difference in one field makes two materials
// unequal.
bool RenderMaterial::operator==(const RenderMaterial& o) const
{
    return name == o.name && category == o.category && tint == o.tint && roughness == o.roughness
        && metallic == o.metallic && bump == o.bump && normalStrength == o.normalStrength && coat == o.coat
        && transmission == o.transmission && ior == o.ior && glassThickness == o.glassThickness
        && mirror == o.mirror && width == o.width && height == o.height && angle == o.angle
        && offsetU == o.offsetU && offsetV == o.offsetV && albedo == o.albedo && normal == o.normal
        && roughnessMap == o.roughnessMap && heightMap == o.heightMap && mirrored == o.mirrored
        && normalFlipY == o.normalFlipY && roughnessIsGloss == o.roughnessIsGloss
        && roughnessChannel == o.roughnessChannel;
}

} // namespace ruvo
