/*
 * Checks a plan part's colour and name, then branches on its type word. Lofts and meshes carry
 * their own coordinates and return as stored polygon meshes before a centre or rotation is read.
 * Boxes, floors, cylinders and ellipsoids are read from a centre, a rotation and their dimensions,
 * and the box and cylinder kinds then have that centre converted into the entity's own origin. A
 * value that fails a check ends the build by exception, so the caller gets no half-filled entity.
 */
#include "ai/photo_draft/plan_parts.h"

#include "ai/photo_draft/photo_draft_result.h"
#include "mesh/core/ellipsoid_mesh.h"
#include "mesh/core/mesh_entity_store.h"
#include "mesh/core/profile_surface.h"
#include "mesh/subd/profile_loft.h"
#include "model/records/scene_hierarchy.h"

#include <QJsonArray>

#include <gp_Pnt.hxx>

#include <cmath>
#include <stdexcept>

namespace ruvo {
namespace {

constexpr double planReach = 100'000.0;

[[noreturn]] void refuse(const char* message)
{
    throw std::runtime_error(message);
}

double partNumber(const QJsonValue& value, double lowest, double highest)
{
    const double number = value.toDouble();
    if (!value.isDouble() || !std::isfinite(number) || number < lowest || number > highest)
        refuse("A generated size, coordinate or angle is outside the supported range.");
    return number;
}

PolygonMesh planLoft(const QJsonObject& part, Entity& entity, const std::atomic<bool>* cancel)
{
    const QJsonValue sectionsValue = part.value(QLatin1String("sections"));
    const QJsonArray sectionList = sectionsValue.toArray();
    const QJsonValue smooth = part.value(QLatin1String("smooth"));
    // toArray gives an empty list for a missing or mistyped value, so the count test refuses that
    // too. A missing "smooth" is refused rather than read as false.
    if (sectionList.size() < 2 || sectionList.size() > 12 || !smooth.isBool())
        refuse("Invalid generated loft sections.");
    std::vector<std::vector<Vec3>> sections;
    for (const QJsonValue& section : sectionList)
        sections.push_back(readPlanPoints(section, 3, 32));
    QJsonObject report;
    return loftProfileCage(std::move(sections), entity, true, smooth.toBool() ? 2 : 0, false, report, cancel, false);
}

PolygonMesh planMesh(const QJsonObject& part, const std::atomic<bool>* cancel)
{
    PolygonMesh mesh;
    mesh.vertices = readPlanPoints(part.value(QLatin1String("vertices")), 4, 720);
    const QJsonArray triangles = part.value(QLatin1String("triangles")).toArray();
    if (triangles.size() < 4 || triangles.size() > 1400)
        refuse("The generated triangle count is outside the draft limit.");
    // Highest valid vertex index, used as the upper bound for all three corners: with 8 vertices
    // an index may be 0 to 7.
    const double last = static_cast<double>(mesh.vertices.size()) - 1.0;
    mesh.triangles.reserve(triangles.size());
    for (const QJsonValue& value : triangles) {
        const Vec3 t = readPlanVector(value, 0.0, last);
        // The casts below drop fractions, so without this test an index of 2.5 would quietly
        // become vertex 2. The range check above has already ruled out negative values, which
        // could not be cast to an unsigned type.
        if (t.x != std::floor(t.x) || t.y != std::floor(t.y) || t.z != std::floor(t.z))
            refuse("Mesh triangle indices must be whole numbers.");
        mesh.triangles.push_back(
            {static_cast<std::uint32_t>(t.x), static_cast<std::uint32_t>(t.y), static_cast<std::uint32_t>(t.z)});
    }
    validateProfileSurface(mesh, 0, cancel, 1);
    return mesh;
}

} // namespace

Entity buildPlanPart(const QJsonObject& part, const std::atomic<bool>* cancel)
{
    const QString type = part.value(QLatin1String("type")).toString();
    const QString colour = part.value(QLatin1String("color")).toString();
    if (!isPlanColour(colour))
        refuse("A generated part has an invalid colour.");
    const bool box = type == QLatin1String("box") || type == QLatin1String("floor");
    const bool cylinder = type == QLatin1String("cylinder");
    // An unknown type word also gets the Mesh kind here; it is refused further down, once the
    // known types have been ruled out.
    Entity entity(box ? EntityKind::Rectangle : cylinder ? EntityKind::Circle : EntityKind::Mesh);
    entity.name = planName(part.value(QLatin1String("name")));
    if (entity.name.isEmpty())
        refuse("A generated part is missing a name.");
    entity.color = QColor(colour);

    if (type == QLatin1String("loft")) {
        storeMeshInEntity(entity, planLoft(part, entity, cancel));
        return entity;
    }
    if (type == QLatin1String("mesh")) {
        storeMeshInEntity(entity, planMesh(part, cancel));
        return entity;
    }

    const Vec3 center = readPlanVector(part.value(QLatin1String("center")), -planReach, planReach);
    entity.position = center;
    entity.rotation = readPlanVector(part.value(QLatin1String("rotation")), -360.0, 360.0);
    Vec3 origin;
    if (cylinder) {
        entity.radius = partNumber(part.value(QLatin1String("radius")), 0.1, 40'000.0);
        entity.height = partNumber(part.value(QLatin1String("height")), 0.1, 80'000.0);
        origin = {0.0, 0.0, entity.height / 2.0};
    } else {
        if (!box && type != QLatin1String("ellipsoid"))
            refuse("The draft contains an unsupported construction type.");
        const Vec3 size = readPlanVector(part.value(QLatin1String("size")), 0.1, 80'000.0);
        if (!box) {
            // An ellipsoid keeps the plan's centre as its position and returns before the corner
            // conversion below.
            storeMeshInEntity(entity, makeEllipsoidMesh(size / 2.0, 48, 24));
            return entity;
        }
        entity.width = size.x;
        entity.depth = size.y;
        entity.height = size.z;
        origin = size / 2.0;
    }
    // The plan gives the solid's centre; the entity's origin is its corner
    // (box) or base centre (cylinder), carried through the placement.
    const gp_Pnt moved = gp_Pnt(origin.x, origin.y, origin.z).Transformed(localTransform(entity));
    // Mirrors the moved point across the centre, which cancels the offset between the origin and
    // the solid's middle. An unrotated box of 100 x 200 x 50 centred at (0, 0, 25) has its middle
    // at (50, 100, 25); placed at the centre that moves to (50, 100, 50), so the position becomes
    // (-50, -100, 0). Position, rotation and dimensions must be set before localTransform is
    // called.
    entity.position = {2.0 * center.x - moved.X(), 2.0 * center.y - moved.Y(), 2.0 * center.z - moved.Z()};
    return entity;
}

} // namespace ruvo
