/*
 * Turns one drawing command into a single entity. A circle keeps its radius and height as plain
 * fields, a sphere comes from the sphere tool's own builder, and the rest become a wire, or a
 * swept profile, stored as BREP text. The shape stays in local coordinates; place and turn are
 * held in the entity's fields.
 */
#include "ai/scene_draft/draft_primitives.h"

#include "ai/scene_draft/draft_entity.h"
#include "geometry/exact/brep_payload.h"
#include "geometry/exact/entity_shape.h"
#include "geometry/exact/subshape_lookup.h"
#include "geometry/solids/sweep.h"
#include "model/records/reply_numbers.h"
#include "viewport/tools/sphere_geometry.h"

#include <BRepPrimAPI_MakePrism.hxx>
#include <QJsonArray>
#include <gp_Vec.hxx>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace ruvo {

namespace {

constexpr double kTolerance = 1e-7;

TopoDS_Shape pointChainShape(const QJsonObject& command, bool profile)
{
    const QJsonArray points = command.value(QStringLiteral("points")).toArray();
    const qsizetype fewest = profile ? 3 : 2;
    if (points.size() < fewest || points.size() > 48)
        throw std::runtime_error("輪廓未有足夠嘅點。 / The drawing needs more profile points.");
    std::vector<Vec3> chain;
    chain.reserve(static_cast<std::size_t>(points.size()) + 1);
    for (const QJsonValue& value : points) {
        const Vec3 point = jsonVec3(value, -30000.0, 30000.0);
        if (profile && std::fabs(point.z) > kTolerance)
            throw std::runtime_error("輪廓點必須喺同一個 XY 平面。 / Profile points must be in the XY plane.");
        chain.push_back(point);
    }
    // A closing point given by the caller is dropped before the first point is repeated, so both
    // styles give one loop: (0,0), (100,0), (100,50), (0,0) becomes three points, then three
    // edges.
    if (profile) {
        if (length(chain.back() - chain.front()) <= kTolerance)
            chain.pop_back();
        if (chain.size() < 3)
            throw std::runtime_error("輪廓未有足夠嘅不同點。 / The drawing needs distinct points.");
        chain.push_back(chain.front());
    }
    std::vector<TopoDS_Shape> edges;
    edges.reserve(chain.size() - 1);
    for (std::size_t i = 1; i < chain.size(); ++i) {
        const Vec3 step = chain[i] - chain[i - 1];
        // The closing edge is tested here too, so a profile that ends with its first point twice
        // still fails. The negated comparison also rejects a NaN length.
        if (!(length(step) > kTolerance))
            throw std::runtime_error("相鄰兩點重疊。 / Consecutive points overlap.");
        Entity edge(EntityKind::Line);
        edge.position = chain[i - 1];
        // A line's end is an offset from its position: from (100,0) to (100,50) it is (0,50,0).
        edge.end = step;
        edges.push_back(entityWorldShape(edge));
    }
    TopoDS_Shape shape = buildPathWire(edges, profile);
    if (profile) {
        // Without a height the profile stays a flat wire; otherwise it is swept straight up, from
        // a copy of the wire.
        const double height = boundedNumber(command, QStringLiteral("height"), 0.0, 0.0, 20000.0);
        if (height > kTolerance)
            shape = BRepPrimAPI_MakePrism(shape, gp_Vec(0.0, 0.0, height), Standard_True).Shape();
    }
    return shape;
}

} // namespace

Entity buildDraftPrimitive(const QJsonObject& command, const QString& parentId, const QString& name,
                           const QString& tool, const Vec3& at, double yaw, const DraftMaterial& material)
{
    const bool circle = tool == QLatin1String("circle");
    const bool sphere = tool == QLatin1String("sphere");
    Entity entity(circle ? EntityKind::Circle : EntityKind::Brep);
    if (sphere) {
        if (!command.contains(QStringLiteral("radius")))
            throw std::runtime_error("未有球體半徑。 / A sphere radius is required.");
        if (command.contains(QStringLiteral("size")))
            throw std::runtime_error("請用半徑設定球體尺寸。 / Use radius to size the sphere.");
        const double radius = boundedNumber(command, QStringLiteral("radius"), 0.0, 0.1, 10000.0);
        entity = makeSphereEntity(radius, SphereForm::FullSphere);
    }
    // Must follow the sphere branch, which replaces the whole entity and would wipe the name,
    // parent and place.
    setDraftFields(entity, name, parentId, at, yaw, material);

    if (circle) {
        entity.radius = boundedNumber(command, QStringLiteral("radius"), 0.0, 0.1, 10000.0);
        if (!(entity.radius > 0.0))
            throw std::runtime_error("未有圓形半徑。 / A circle radius is required.");
        entity.height = boundedNumber(command, QStringLiteral("height"), 0.0, 0.0, 20000.0);
        return entity;
    }
    // Tool words other than circle, sphere and profile are drawn as an open path.
    if (!sphere)
        entity.geometryData = writeBrep(pointChainShape(command, tool == QLatin1String("profile")));
    validateEntityGeometry(entity);
    return entity;
}

} // namespace ruvo
