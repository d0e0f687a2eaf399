// The Curve tool: picked points previewed as one smooth exact curve, finished
// by Enter or a double click and joined with the sketch lines and solids it
// touches; and the commit of an edited curve definition.
#include "viewport/widget/viewport.h"
#include "viewport/widget/curve_point_drag.h"
#include "viewport/widget/viewport_draw_state.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_snap_state.h"
#include "viewport/widget/viewport_surface_state.h"
#include "viewport/widget/viewport_tool_state.h"

#include "geometry/exact/brep_payload.h"
#include "geometry/exact/curve_shape.h"
#include "geometry/exact/entity_shape.h"
#include "model/document/cad_task.h"
#include "model/document/document.h"
#include "model/records/entity_compare.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/snapping/curve_join.h"

#include <gp_XYZ.hxx>

#include <stdexcept>

namespace ruvo {

namespace {

// Curves or groups holding more B-rep text than this are joined on the CAD worker.
constexpr qsizetype heavyJoinBytes = 131072;

// Collects picked points into a curve definition, previews it and turns the finished curve into
// joined geometry. A press adds a point and calls previewCurve, which rebuilds the shape from all
// points so far; finishCurve previews once more without the cursor, runs the join in a second
// preview and hands over to commitPreview. The points, mode and closed flag in drawState feed each
// of these steps. When a surface was picked for drawing, the shape goes to prepareSurfaceStroke
// instead and the join here is skipped. Editing a stored curve bypasses all this and changes the
// document directly.
CurveDefinition curveDefinition(int mode, const std::vector<Vec3>& points, bool closed)
{
    CurveDefinition definition;
    definition.mode = mode;
    definition.points = points;
    definition.degree = 3;
    definition.closed = closed;
    return definition;
}

} // namespace

void Viewport::setCurveMode(int mode)
{
    drawState->curveMode = mode;
    setProperty("curveKind", mode);
}

void Viewport::setCurveClosed(bool closed)
{
    drawState->curveClosed = closed;
}

void Viewport::curvePress(const QPointF& at)
{
    if (drawState->curveControlPoints.empty()) {
        std::optional<Vec3> point = inferPoint(at, true);
        if (!point)
            return; // nothing is started from a press that finds no point
        pickDrawingPlane(at);
        // On a picked surface the start is the surface's own point, replacing the one inferred
        // before the plane was known.
        if (surfaceDrawingPicked())
            point = surfaceState->drawingSurface.point;
        // Later points are inferred on the plane through this one.
        if (snapState->drawingFaceFrame)
            snapState->drawingFaceFrame->origin = *point;
        takeSelectedObjects();
        drawState->curveControlPoints.push_back(*point);
        previewState->currentPoint = point;
        previewState->firstPoint = point;
        inputState->inputStateTool = toolState->tool;
        inputState->interactionMarker = interactionPointPicked;
    } else if (const std::optional<Vec3> point = inferPoint(at, false);
               point && length(*point - drawState->curveControlPoints.back()) > 1e-7) {
        // A press within 1e-7 of the last point adds nothing, so the second press of a double
        // click on the same spot does not create a zero-length span. Only the last point is
        // compared.
        drawState->curveControlPoints.push_back(*point);
        inputState->interactionMarker = interactionPointPicked;
    }
    previewCurve(std::nullopt);
    update();
}

void Viewport::previewCurve(const std::optional<Vec3>& cursor)
{
    // The cursor joins a local copy as a trial last point: two picked points and a cursor preview
    // a three-point curve, while drawState still holds two.
    std::vector<Vec3> points = drawState->curveControlPoints;
    if (cursor && (points.empty() || length(*cursor - points.back()) > 1e-7))
        points.push_back(*cursor);
    // An open curve needs two points and a closed one three. Below that the method returns without
    // touching the current preview.
    if (points.size() < 2 || (points.size() == 2 && drawState->curveClosed))
        return;
    CurveDefinition definition = curveDefinition(drawState->curveMode, points, drawState->curveClosed);
    const TopoDS_Shape shape = curveShape(definition);

    if (surfaceDrawingPicked()) {
        prepareSurfaceStroke(shape, previewState->committing);
        update();
        return;
    }
    const QString parent = selection.editContext;
    QString id;
    transaction.preview([&](std::vector<Entity>& entities) {
        Entity curve = makeBrepEntity(shape, QStringLiteral("Curve"), parent, entities);
        if (!parent.isEmpty()) {
            // The definition lives in the curve's own frame, as its shape does.
            const gp_Trsf toParent = worldTransform(entities, parent).Inverted();
            // With a parent shifted by 100 along x and not rotated, a point at world x 130 is
            // stored as 30. The shape was already built from the world points, so changing them
            // here does not affect it.
            for (Vec3& p : definition.points) {
                gp_XYZ xyz(p.x, p.y, p.z);
                toParent.Transforms(xyz);
                p = {xyz.X(), xyz.Y(), xyz.Z()};
            }
        }
        curve.curve = definition;
        id = curve.id;
        entities.push_back(std::move(curve));
    });
    // Exactly one id is recorded; finishCurve relies on this to find the previewed curve.
    previewState->previewResultIds = {id};
    previewState->previewLabel = QStringLiteral("Curve");
    toolState->toolStage = 4;
    refreshScene();
    update();
}

void Viewport::finishCurve()
{
    const std::size_t count = drawState->curveControlPoints.size();
    if (count < 2 || (drawState->curveClosed && count < 3))
        throw std::runtime_error("曲線點數不足 / Add more curve points before finishing");
    if (surfaceDrawingPicked()) {
        const TopoDS_Shape shape
            = curveShape(curveDefinition(drawState->curveMode, drawState->curveControlPoints, drawState->curveClosed));
        // Passing true asks for the stroke as a commit, where previewCurve passes the committing
        // flag.
        prepareSurfaceStroke(shape, true);
        commitPreview();
        return;
    }
    // The committed curve holds the picked points only, never the cursor.
    previewCurve(std::nullopt);
    if (!transaction.previewValid || previewState->previewResultIds.size() != 1)
        return;
    const Entity* previewed = findEntity(transaction.previewEntities, previewState->previewResultIds.front());
    if (!previewed)
        return;
    // Copied by value, because the second preview below refills the list this pointer looks into.
    const Entity curve = *previewed;

    auto bounds = std::make_shared<QMap<QString, Bounds>>();
    for (const DisplayObject& object : sceneRenderer.objects) {
        if (!object.topology)
            continue;
        const Entity* base = findEntity(transaction.baseEntities, object.id);
        // Displayed bounds are lent to the join only when the object's signature in the base
        // equals the displayed geometry key; bounds of a different shape would mislead the contact
        // search.
        if (base && geometrySignature(worldPlacedEntity(transaction.baseEntities, *base)) == object.geometryKey)
            bounds->insert(object.id, object.topology->bounds);
    }
    // The limit is exclusive, so 131072 bytes exactly still joins directly. Besides the curve
    // itself, only entities under the same parent are weighed.
    bool heavy = curve.geometryData.size() > heavyJoinBytes;
    for (const Entity& entity : transaction.baseEntities)
        if (entity.parentId == curve.parentId && entity.geometryData.size() > heavyJoinBytes)
            heavy = true;

    const WorldBoundsCache cache = bounds;
    QString resultId;
    transaction.preview([&](std::vector<Entity>& entities) {
        std::optional<std::pair<std::vector<Entity>, QString>> joined;
        // The worker receives copies of the objects and the curve, and shares the bounds through a
        // shared pointer that keeps them alive.
        if (heavy)
            joined = cadTask(this, QStringLiteral("曲線接合及成面 / Joining the curve and forming faces"),
                             [objects = entities, curve, cache] { return joinCurveAndFormFaces(curve, cache, objects); });
        else
            joined = joinCurveAndFormFaces(curve, cache, entities);
        // Tested after the join, since the document could have moved on while a CAD task was
        // running.
        if (document->revision() != transaction.documentRevision)
            throw std::runtime_error("Document changed during curve drawing");
        if (joined) {
            entities = std::move(joined->first);
            resultId = joined->second;
        } else {
            // Without a join result the curve has to be added here, because this preview starts
            // again from a list that lacks it.
            entities.push_back(curve);
            resultId = curve.id;
        }
    });
    previewState->previewResultIds = {resultId};
    commitPreview();
}

void Viewport::editCurve(const CurveDefinition& definition)
{
    const QString id = selectedId();
    const Entity* entity = findEntity(document->data().objects, id);
    // The selected entity must carry a curve definition; a plain edge or sketch has no control
    // points to replace.
    if (!entity || !entity->curve)
        throw std::runtime_error("Select an editable curve");
    document->edit(
        id, [&](Entity& e) { applyCurveDefinition(e, definition); }, QStringLiteral("Edit curve control points"));
    syncDocument();
    if (modelEditedCallback)
        modelEditedCallback();
}

} // namespace ruvo
