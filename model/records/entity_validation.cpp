/*
 * Checks one entity against the rules of the model and throws std::runtime_error at the first one
 * it breaks; a normal return means that all of them hold. Nothing is altered or repaired. Identity
 * and the optional records come first, then the plain numbers, then the rules that tie the kind to
 * other fields, and this order decides which message appears. Many comparisons are written as a
 * negated greater-than so that NaN fails as well.
 */
#include "model/records/entity_validation.h"

#include <cmath>
#include <stdexcept>

namespace ruvo {

namespace {

[[noreturn]] void fail(const char* message)
{
    throw std::runtime_error(message);
}

// Allows 1 to 128 UTF-16 units without control characters or the listed punctuation. Spaces are
// allowed, even on their own.
bool validLayerName(const QString& layer)
{
    if (layer.isEmpty() || layer.size() > 128)
        return false;
    static const QString forbidden = QStringLiteral("<>/\\\":;?*|=,");
    for (const QChar c : layer) {
        if (c.unicode() < 0x20 || forbidden.contains(c))
            return false;
    }
    return true;
}

// The match is exact and case-sensitive. Since readEntityJson ends in this validation, changing a
// word here makes stored entities that use the old one unreadable.
bool validPhase(const QString& phase)
{
    return phase == QLatin1String("Existing") || phase == QLatin1String("Demolition")
        || phase == QLatin1String("New Construction") || phase == QLatin1String("Temporary")
        || phase == QLatin1String("Hidden / Reference");
}

bool validBand(double band)
{
    // Negative zero compares equal to zero and so passes.
    return std::isfinite(band) && band >= 0.0 && band <= 100.0;
}

} // namespace

void validateEntity(const Entity& e)
{
    if (e.id.isEmpty() || e.id.size() > 127)
        fail("Invalid object ID");
    // Trimming serves only the test for emptiness: three spaces fail, while surrounding spaces in
    // a longer name count towards the 256.
    if (e.name.trimmed().isEmpty() || e.name.size() > 256)
        fail("Name must contain 1–256 characters");
    if (!e.color.isValid())
        fail("Invalid colour");
    if (e.electrical) {
        if (e.kind != EntityKind::Brep && e.kind != EntityKind::Group)
            fail("Electrical symbol requires a group or exact strokes");
        const ElectricalMetadata& el = *e.electrical;
        // The cast to unsigned covers both ends in one test: -1 becomes 4,294,967,295 and is above
        // 25.
        const bool kindOk = static_cast<std::uint32_t>(el.kind) <= 25u;
        const bool sizeOk = std::isfinite(el.size) && el.size >= 1.0 && el.size <= 10'000.0;
        const bool angleOk = std::isfinite(el.angle) && std::fabs(el.angle) <= 360.0;
        if (!kindOk || !sizeOk || !angleOk)
            fail("Invalid electrical symbol settings");
    }
    for (auto it = e.faceColors.cbegin(); it != e.faceColors.cend(); ++it) {
        if (it.key() < 1 || !it.value().isValid())
            fail("Invalid face colour");
    }
    if (!validLayerName(e.layer))
        fail("Invalid CAD layer name");
    if (!validPhase(e.phase))
        fail("Invalid construction phase");
    if (e.revision < 1 || e.revision > maxEntityRevision)
        fail("Invalid entity revision");
    if (e.doorHinge) {
        const DoorHingeMetadata& d = *e.doorHinge;
        if (!isModelValue(d.pivot) || !isModelValue(d.axisEnd) || !isModelValue(d.angle))
            fail("Invalid door hinge");
        // The hinge axis needs a direction, so its two points must lie apart. The sign of the
        // angle is free: -90 passes, while 0 and 171 do not.
        if (!(length(d.axisEnd - d.pivot) > geometricTolerance) || d.angle == 0.0 || std::fabs(d.angle) > 170.0)
            fail("Invalid door opening angle/axis");
    }
    if (e.panel) {
        const PanelMetadata& p = *e.panel;
        // Height must exceed the tolerance because a flat rectangle is not a board, although it is
        // valid without panel data.
        if ((e.kind != EntityKind::Rectangle && e.kind != EntityKind::Brep) || !(e.height > geometricTolerance))
            fail("A panel must be a rectangular solid");
        if (p.material.trimmed().isEmpty() || p.role.trimmed().isEmpty())
            fail("Panel material/role required");
        if (p.material.size() > 256 || p.role.size() > 128 || p.notes.size() > 4096)
            fail("Panel metadata too long");
        if (p.grain != QLatin1String("Along X") && p.grain != QLatin1String("Along Y") && p.grain != QLatin1String("None"))
            fail("Invalid grain direction");
        for (double band : p.edgeBands) {
            if (!validBand(band))
                fail("Invalid edge band thickness");
        }
        // The comparison is strict so that panelCutSize always has something left: a width of 100
        // with bands of 50 and 50 is refused. An infinite width gets past this and is caught by
        // the next check.
        if (!(e.width > p.edgeBands[0] + p.edgeBands[1]) || !(e.depth > p.edgeBands[2] + p.edgeBands[3]))
            fail("Edge bands exceed panel size");
    }
    if (!isModelValue(e.position) || !isModelValue(e.rotation) || !isModelValue(e.end) || !isModelValue(e.width)
        || !isModelValue(e.depth) || !isModelValue(e.height) || !isModelValue(e.radius))
        fail("Value must be finite and within ±10,000,000");
    if (static_cast<std::uint32_t>(e.kind) > 5u)
        fail("Unknown entity kind");
    // Only end is measured, without position. A line at (5, 0, 0) whose end is (0, 0, 0) therefore
    // has no length.
    if (e.kind == EntityKind::Line && !(length(e.end) > geometricTolerance))
        fail("Line has zero length");
    if (e.kind == EntityKind::Circle && !(e.radius > geometricTolerance))
        fail("Radius must be positive");
    if (e.kind == EntityKind::Rectangle && !(e.width > geometricTolerance && e.depth > geometricTolerance))
        fail("Rectangle dimensions must be positive");
    // An empty parent passes, because the id was shown to be non-empty above. From a single entity
    // only direct self-parenting can be seen, not a longer loop.
    if (e.parentId == e.id || e.parentId.size() > 127)
        fail("Invalid parent ID");
    if (e.curve && e.kind != EntityKind::Brep)
        fail("Curve definition requires a B-Rep entity");
    if (e.kind == EntityKind::Brep && e.geometryData.isEmpty())
        fail("Missing exact B-Rep");
    if (e.kind == EntityKind::Mesh && (e.geometryData.isEmpty() || e.guide))
        fail("Missing or invalid polygon mesh");
    if (e.kind != EntityKind::Mesh && !e.meshEditing.isEmpty())
        fail("Sculpt settings need editable polygon geometry");
    if (!e.componentId.isEmpty() && e.kind != EntityKind::Group)
        fail("Component instance must be a group");
    // The infinite marker only adds to the guide flag and never replaces it, so both must be set.
    if (e.infiniteGuide && (!e.guide || (e.kind != EntityKind::Line && e.kind != EntityKind::Brep)))
        fail("An infinite guide must be reference-line geometry");
    if (e.furniture && e.kind != EntityKind::Group)
        fail("Furniture assembly must be a group");
    // Height is either exactly 0 for a flat shape or clearly above the tolerance; a sliver in
    // between is refused. Brep and Mesh are exempt from that gap, but no kind may have a negative
    // height.
    const bool flatOrSolid = e.height == 0.0 || e.height > geometricTolerance;
    if (!(e.height >= 0.0)
        || (e.kind != EntityKind::Brep && e.kind != EntityKind::Mesh && !flatOrSolid))
        fail("Extrusion must be zero or positive");
}

} // namespace ruvo
