/*
 * Cuts a vertical cylinder out of one entity's exact shape, working in world coordinates
 * throughout. Centre and diameter are checked against the shape's bounding box, and the cut is
 * then judged by the volume removed and the solids left. The entity list is written only in the
 * last step, after the checks.
 */
#include "ai/scene_draft/through_hole.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/exact_validation.h"
#include "model/records/reply_numbers.h"
#include "model/records/scene_hierarchy.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <QJsonArray>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <gp_Ax2.hxx>

#include <stdexcept>

namespace ruvo {

namespace {

constexpr double kTolerance = 1e-7;

bool hasGeometry(const TopoDS_Shape& shape)
{
    // A compound can be non-null and still empty, so at least one vertex is required.
    return !shape.IsNull() && (TopExp_Explorer(shape, TopAbs_VERTEX).More());
}

} // namespace

double cutThroughHole(std::vector<Entity>& entities, const QString& id, const QJsonObject& edit)
{
    const Entity* target = findEntity(entities, id);
    if (!target)
        throw std::runtime_error("Missing scene object");
    const TopoDS_Shape shape = entityWorldShape(worldPlacedEntity(entities, *target));
    // A group or mesh has no exact shape to bound: it counts as flat, so the
    // diameter-and-solid check below refuses it.
    const Bounds bounds = hasGeometry(shape) ? shapeBounds(shape) : Bounds{};

    double cx = (bounds.min.x + bounds.max.x) / 2.0;
    double cy = (bounds.min.y + bounds.max.y) / 2.0;
    if (edit.contains(QStringLiteral("centre"))) {
        const QJsonValue centre = edit.value(QStringLiteral("centre"));
        if (!centre.isArray() || centre.toArray().size() != 2)
            throw std::runtime_error("圓孔中心需要 X、Y。 / A hole centre needs X and Y.");
        const QJsonArray xy = centre.toArray();
        // Padded with a zero z so that the three-number reader can check the pair.
        const Vec3 point = jsonVec3(QJsonArray{xy.at(0), xy.at(1), 0.0}, -1000000.0, 1000000.0);
        cx = point.x;
        cy = point.y;
    }
    // A missing diameter becomes 0 and is refused below.
    const double diameter = boundedNumber(edit, QStringLiteral("diameter"), 0.0, 0.1, 20000.0);
    const double height = bounds.max.z - bounds.min.z;
    if (!(diameter > 0.0) || !(height > kTolerance))
        throw std::runtime_error("穿孔需要直徑同立體物件。 / A through-hole needs a diameter and a solid.");
    const double r = diameter / 2.0;
    // Tested against the box, not the outline. On x from 0 to 100, diameter 40 at 50 spans 30 to
    // 70 and passes; at 20 it starts at 0 and is refused.
    if (!(cx - r > bounds.min.x + kTolerance && cx + r < bounds.max.x - kTolerance
          && cy - r > bounds.min.y + kTolerance && cy + r < bounds.max.y - kTolerance))
        throw std::runtime_error("圓孔唔喺物件內。 / The hole must fit within the object.");

    // The drill overshoots the object by 1 mm below and above.
    const gp_Ax2 axis(gp_Pnt(cx, cy, bounds.min.z - 1.0), gp_Dir(0.0, 0.0, 1.0));
    const TopoDS_Shape drill = BRepPrimAPI_MakeCylinder(axis, r, height + 2.0).Shape();
    BRepAlgoAPI_Cut cut(shape, drill);
    if (!cut.IsDone() || cut.Shape().IsNull())
        throw std::runtime_error("未能建立穿孔。 / The hole could not be cut.");
    const TopoDS_Shape result = cut.Shape();
    TopTools_IndexedMapOfShape solids;
    TopExp::MapShapes(result, TopAbs_SOLID, solids);
    // A drill through an empty part of the box removes nothing, and one that splits the object
    // leaves several solids; both are refused.
    const double removed = solidVolume(shape) - solidVolume(result);
    if (!(removed > kTolerance) || solids.Extent() != 1 || !checkExactShape(result))
        throw std::runtime_error("穿孔未能形成一件有效實體。 / The hole must leave one valid solid.");
    // Stores the bare solid without any compound around it; map indices start at 1.
    setWorldShape(entities, id, solids(1));
    return removed;
}

} // namespace ruvo
