/*
 * Drags one control point of the selected curve through a begin, drag, finish sequence. Begin
 * stores the point's index and a drawing frame in the view's state, and each drag reads that index
 * and rebuilds the curve inside the view's transaction preview. Finish commits a valid preview or
 * resets the tool, so dragging only makes sense after begin has returned true.
 */
#include "viewport/widget/curve_point_drag.h"

#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_snap_state.h"

#include "geometry/exact/brep_payload.h"
#include "geometry/exact/curve_shape.h"
#include "geometry/exact/entity_shape.h"
#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"

#include <gp_XYZ.hxx>

#include <cmath>
#include <stdexcept>

namespace ruvo {

namespace {

Vec3 transformed(const gp_Trsf& transform, const Vec3& p)
{
    gp_XYZ xyz(p.x, p.y, p.z);
    transform.Transforms(xyz);
    return {xyz.X(), xyz.Y(), xyz.Z()};
}

} // namespace

// Shape and bounds are worked out before the entity is touched, so an exception from either leaves
// it as it was. The sizes are the extents of the box: x from -10 to 30 gives width 40.
void applyCurveDefinition(Entity& entity, const CurveDefinition& definition)
{
    const TopoDS_Shape shape = curveShape(definition);
    const Bounds box = shapeBounds(shape);
    entity.curve = definition;
    entity.geometryData = writeBrep(shape);
    entity.width = box.max.x - box.min.x;
    entity.depth = box.max.y - box.min.y;
    entity.height = box.max.z - box.min.z;
}

bool beginCurvePointDrag(Viewport& view, const QPointF& at)
{
    const QString id = view.selectedId();
    const std::vector<Entity>& objects = view.document->data().objects;
    const Entity* entity = id.isEmpty() ? nullptr : findEntity(objects, id);
    if (!entity || !entity->curve)
        return false;
    // Control points are stored in the entity's own coordinates and must be taken to world space
    // before they can be compared with the cursor.
    const gp_Trsf toWorld = worldTransform(objects, id);
    const std::vector<Vec3>& points = entity->curve->points;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Vec3 world = transformed(toWorld, points[i]);
        const QPointF screen = view.projectToScreen(world);
        // The first point in list order within 8 pixels wins, not the nearest: with points 7 and 2
        // pixels away, the one listed earlier is taken.
        if (std::hypot(screen.x() - at.x(), screen.y() - at.y()) >= 8.0)
            continue;
        view.takeSelectedObjects();
        view.inputState->controlPointDragIndex = static_cast<int>(i);
        view.previewState->firstPoint = world;
        // The work plane keeps its directions but is moved to pass through the grabbed point.
        FaceFrame frame = view.workPlaneFrame();
        frame.origin = world;
        view.snapState->drawingFaceFrame = frame;
        return true;
    }
    return false;
}

void dragCurvePoint(Viewport& view, const QPointF& at)
{
    const std::optional<Vec3> point = view.inferPoint(at, false);
    // Without an inferred point the move is ignored and the last preview stays.
    if (!point)
        return;
    const QString id = view.selectedId();
    const auto index = static_cast<std::size_t>(view.inputState->controlPointDragIndex);
    view.transaction.preview([&](std::vector<Entity>& entities) {
        Entity* entity = findEntity(entities, id);
        if (!entity || !entity->curve)
            throw std::runtime_error("Select an editable curve");
        // Edited as a copy, so the entity changes only through applyCurveDefinition, which keeps
        // points, payload and sizes in step.
        CurveDefinition definition = *entity->curve;
        // The inferred point is in world space, so the inverse transform takes it back. For an
        // entity shifted 100 along X, a world x of 130 is stored as 30.
        definition.points.at(index) = transformed(worldTransform(entities, id).Inverted(), *point);
        applyCurveDefinition(*entity, definition);
    });
    view.previewState->previewResultIds = {id};
    view.previewState->previewLabel = QStringLiteral("Move curve control point");
    view.refreshScene();
    view.update();
}

void finishCurvePointDrag(Viewport& view)
{
    // A press released without any successful move has no valid preview, so nothing is committed.
    if (view.transaction.previewValid)
        view.commitPreview();
    else
        view.resetToolState();
}

} // namespace ruvo
