#include "viewport/widget/tool_dimension.h"

#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_dimension_state.h"
#include "viewport/widget/viewport_snap_state.h"

#include "geometry/exact/entity_shape.h"
#include "model/document/dimension_anchors.h"
#include "model/records/scene_hierarchy.h"

#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <gp_Pnt.hxx>

namespace ruvo {

namespace {

// How far a picked point may stand off an object and still lie on it: face
// picks lie on the exact geometry, so this only absorbs rounding.
constexpr double kOnObjectTolerance = 1e-3;

} // namespace

ModelDimension toolDimension(const Viewport& view, const Vec3& placement)
{
    ModelDimension dimension;
    dimension.kind = static_cast<DimensionKind>(view.dimensionState->dimensionKind);
    dimension.anchors = view.dimensionState->dimensionAnchors;
    dimension.placement = placement;
    const FaceFrame frame = view.snapState->drawingFaceFrame ? *view.snapState->drawingFaceFrame : view.workPlaneFrame();
    dimension.axisU = frame.xAxis;
    dimension.axisV = frame.yAxis;
    dimension.textHeight = view.dimensionState->dimensionTextHeight;
    dimension.precision = view.dimensionState->dimensionPrecision;
    dimension.unit = view.dimensionState->dimensionUnit;
    return dimension;
}

DimensionAnchor toolDimensionAnchor(const std::vector<Entity>& objects, const ViewportSnapState& snap,
                                    const QString& id, const Vec3& point)
{
    if (snap.snapped && !snap.currentSnapObjectId.isEmpty()) {
        // A parallel or an alignment only lined the point up with the object;
        // every other snap names a point of the object itself, even one off its
        // shape such as the centre of a ring or a hole.
        const bool lineUp = snap.snapLabel.section(QStringLiteral(" · "), 0, 0) == QStringLiteral("Parallel")
            || !snap.inferenceGuides.empty();
        return makeDimensionAnchor(objects, lineUp ? QString() : snap.currentSnapObjectId, point);
    }
    // Without such a snap the object under the cursor holds the end only when
    // the point lies on it.
    const Entity* entity = findEntity(objects, id);
    if (entity && entity->kind != EntityKind::Group && entity->kind != EntityKind::Mesh) {
        const TopoDS_Shape shape = entityWorldShape(worldPlacedEntity(objects, *entity));
        const BRepExtrema_DistShapeShape distance(BRepBuilderAPI_MakeVertex(gp_Pnt(point.x, point.y, point.z)).Vertex(),
                                                  shape);
        if (distance.IsDone() && distance.Value() > kOnObjectTolerance)
            return makeDimensionAnchor(objects, QString(), point);
    }
    return makeDimensionAnchor(objects, id, point);
}

} // namespace ruvo
