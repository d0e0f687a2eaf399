/*
 * Tries the finished curve against the existing geometry in the function's own copy of the object
 * list, and hands that list back when the merged object contains a face.
 */
#include "viewport/snapping/curve_join.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/topology/sketch_integration.h"
#include "model/records/scene_hierarchy.h"

#include <TopExp_Explorer.hxx>

namespace ruvo {

std::optional<std::pair<std::vector<Entity>, QString>> joinCurveAndFormFaces(const Entity& curve,
                                                                             const WorldBoundsCache& bounds,
                                                                             std::vector<Entity> objects)
{
    objects.push_back(curve);
    // An absent cache becomes an empty bounds map, so the join runs either way.
    const QString holder = integrateLooseSketch(objects, curve.id, bounds ? *bounds : QMap<QString, Bounds>());
    const Entity* joined = findEntity(objects, holder);
    if (!joined)
        return std::nullopt;
    const TopoDS_Shape shape = entityWorldShape(worldPlacedEntity(objects, *joined));
    // One face is enough, so the explorer is asked for its first hit and goes no further.
    if (shape.IsNull() || !TopExp_Explorer(shape, TopAbs_FACE).More())
        return std::nullopt;
    return std::make_pair(std::move(objects), holder);
}

} // namespace ruvo
