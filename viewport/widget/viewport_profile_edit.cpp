// The edits a profile preview hands to the geometry transaction: a board, a
// pending stroke on a heavy face owner, an imprint into the face the stroke
// lies on, a plain preview entity on that face, or a free entity joined with
// the loose sketch geometry it touches.
#include "viewport/widget/viewport_profile_edit.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_tool_state.h"
#include "viewport/widget/viewport_draw_state.h"
#include "viewport/widget/viewport_drawing_job_state.h"

#include "geometry/exact/brep_payload.h"
#include "geometry/exact/entity_shape.h"
#include "geometry/exact/subshape_lookup.h"
#include "geometry/topology/sketch_imprint.h"
#include "geometry/topology/sketch_integration.h"
#include "model/document/cad_task.h"
#include "model/document/document.h"
#include "model/records/entity_compare.h"
#include "model/records/performance_log.h"
#include "model/records/scene_hierarchy.h"
#include "model/records/scoped_timer.h"
#include "viewport/snapping/subshape_matching.h"
#include "viewport/tools/profile_frame.h"
#include "viewport/tools/tool_kind.h"

#include <QUuid>

#include <BRep_Builder.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Ax3.hxx>

#include <stdexcept>
#include <utility>

namespace ruvo {

namespace {

// Gathers the edges of a shape into one compound and leaves its faces out. The map keeps an edge
// shared by two faces once, so a shared border is added a single time. A null or edgeless shape
// gives an empty compound, not a null one.
TopoDS_Shape edgeCompound(const TopoDS_Shape& shape)
{
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(shape, TopAbs_EDGE, edges);
    BRep_Builder builder;
    TopoDS_Compound compound;
    builder.MakeCompound(compound);
    for (int i = 1; i <= edges.Extent(); ++i)
        builder.Add(compound, edges(i));
    return compound;
}

} // namespace

// Returns the owner's shape in world coordinates, reusing the shape the renderer already holds
// when it can. The id alone is not enough for a hit: the geometry signature of the placed entity
// must match too, or a shape displayed before an edit could be returned. Without a match the shape
// is built from the entity.
TopoDS_Shape Viewport::drawingHostShape(const Entity& owner)
{
    ensureDisplayScene();
    const std::vector<Entity>& base = transaction.active ? transaction.baseEntities : document->data().objects;
    const Entity placed = worldPlacedEntity(base, owner);
    const QByteArray signature = geometrySignature(placed);
    for (const DisplayObject& object : groupEditRenderer.objects)
        if (object.id == owner.id && object.geometryKey == signature && !object.shape.IsNull()) {
            PerformanceLog::instance().add("drawing_host_cache_hits", 1);
            return object.shape;
        }
    return entityWorldShape(placed);
}

// Finds the edges of the result that came from the stroke and queues them for selection at commit.
// It compares against drawState->strokeShape, not the stroke handed to profileEdit, so that state
// has to hold the current stroke. The flag is set and the old list cleared before the early
// return, so a missing entity or null stroke leaves an empty list instead of stale edges.
void Viewport::highlightStrokeEdges(const std::vector<Entity>& entities, const QString& id)
{
    previewState->selectHighlightsOnCommit = true;
    previewState->previewHighlights.clear();
    const Entity* entity = findEntity(entities, id);
    if (!entity || drawState->strokeShape.IsNull())
        return;
    const TopoDS_Shape shape = entityWorldShape(worldPlacedEntity(entities, *entity));
    for (int index : correspondingEdges(shape, drawState->strokeShape))
        previewState->previewHighlights.push_back(SelectionItem{id, 2, index});
}

// Turns one stroke into preview entities by the first case that fits: heavy owner, join into the
// owner, plain preview on the owner, free stroke. The order matters, because a heavy owner must
// not reach the direct imprint even when join is set. Each case records in previewResultIds which
// entity counts as the result.
void Viewport::profileEdit(std::vector<Entity>& entities, const ProfileStroke& stroke)
{
    const QString context = selection.editContext;
    // Only Line and Arc may leave a stroke open. A rectangle whose closed flag is false is
    // therefore still passed on as not open.
    const bool openTool = toolState->tool == int(ruvo::Tool::Line) || toolState->tool == int(ruvo::Tool::Arc);
    const QString ownerId = stroke.target.id;

    if (!ownerId.isEmpty() && stroke.heavy) {
        // The imprint waits for a background job; the preview shows only the stroke.
        const Entity* owner = findEntity(transaction.baseEntities, ownerId);
        if (!owner)
            throw std::runtime_error("Subgeometry no longer exists");
        const TopoDS_Shape host = drawingHostShape(*owner);
        const TopoDS_Face face = TopoDS::Face(subShape(host, TopAbs_FACE, stroke.target.index));
        Entity pending = makeBrepEntity(edgeCompound(stroke.shape), QStringLiteral("待完成線／面"), context, entities);
        pending.color = QColor(QStringLiteral("#36A3FF"));
        DrawingWork work;
        work.ownerId = ownerId;
        work.label = previewState->previewLabel;
        work.faceIndex = stroke.target.index;
        work.faceFrame = planarFaceFrame(face, Vec3{});
        work.strokeBrep = writeBrep(stroke.shape);
        work.openStroke = !stroke.closed && openTool;
        // A copy, because pending itself is moved into the entity list below. It holds edges only,
        // while strokeBrep carries the whole stroke.
        work.preview = pending;
        work.queuedAtMs = 0.0;
        drawingJobState->pendingDrawingWork = std::move(work);
        entities.push_back(std::move(pending));
        // The owner is named as the result, not the pending entity, since the stroke is meant to
        // end up in the owner.
        previewState->previewResultIds = {ownerId};
        previewState->exactPreviewPending = false;
        return;
    }
    if (!ownerId.isEmpty() && stroke.join) {
        const Entity* owner = findEntity(entities, ownerId);
        if (!owner)
            throw std::runtime_error("Subgeometry no longer exists");
        const TopoDS_Shape host = entityWorldShape(worldPlacedEntity(entities, *owner));
        // The host is in world coordinates like the stroke, and setWorldShape takes the result
        // back in the same space.
        const TopoDS_Shape imprinted = imprint(host, stroke.target.index, stroke.shape, !stroke.closed && openTool);
        setWorldShape(entities, ownerId, imprinted);
        previewState->previewResultIds = {ownerId};
        highlightStrokeEdges(entities, ownerId);
        return;
    }
    if (!ownerId.isEmpty()) {
        Entity drawn = makeBrepEntity(stroke.shape, QStringLiteral("Drawing preview"), context, entities);
        // The id has to be read before the entity is moved into the list.
        previewState->previewResultIds = {drawn.id};
        entities.push_back(std::move(drawn));
        return;
    }

    // A free stroke: plain line, rectangle and circle entities where they fit.
    const FaceFrame& frame = stroke.frame;
    const Vec3 d = stroke.end - stroke.start;
    Entity entity;
    if (toolState->tool == int(ruvo::Tool::Line) && !stroke.closed) {
        entity = Entity(EntityKind::Line);
        entity.id = newId();
        entity.name = QStringLiteral("Line");
        // The end is stored relative to the start, in frame axes. With world-aligned axes, a line
        // from (1,2,0) to (4,6,0) stores (3,4,0), and placeInFrame receives (1,2,0) as the
        // position.
        entity.end = Vec3{dot(frame.xAxis, d), dot(frame.yAxis, d), dot(frame.normal, d)};
        placeInFrame(entity, entities, frame, stroke.start, context);
    } else if (toolState->tool == int(ruvo::Tool::Rectangle)) {
        const Vec3 l0 = frame.toLocal(stroke.start);
        const Vec3 l1 = frame.toLocal(stroke.end);
        entity = Entity(EntityKind::Rectangle);
        entity.id = newId();
        entity.name = QStringLiteral("Rectangle");
        // The corners may be dragged in any direction. Local points (5,1) and (2,4) give width 3,
        // depth 3 and the lower corner (2,1), which is where the entity is placed.
        entity.width = std::abs(l1.x - l0.x);
        entity.depth = std::abs(l1.y - l0.y);
        entity.height = 0.0;
        const Vec3 corner = frame.toWorld({std::min(l0.x, l1.x), std::min(l0.y, l1.y), 0.0});
        placeInFrame(entity, entities, frame, corner, context);
    } else if (toolState->tool == int(ruvo::Tool::Circle)) {
        entity = Entity(EntityKind::Circle);
        entity.id = newId();
        entity.name = QStringLiteral("Circle");
        entity.radius = length(d);
        placeInFrame(entity, entities, frame, stroke.start, context);
    } else {
        entity = makeBrepEntity(stroke.shape,
                                stroke.closed ? QStringLiteral("Closed profile") : previewState->previewLabel, context,
                                entities);
    }
    const QString strokeId = entity.id;
    entities.push_back(std::move(entity));
    previewState->previewResultIds = {strokeId};
    if (!stroke.join)
        return;

    QString holder;
    if (!stroke.backgroundJoin) {
        holder = integrateLooseSketch(entities, strokeId, {});
    } else {
        // Only bounds whose display object still matches the entity's current geometry are passed
        // on; outdated ones are left out.
        auto bounds = std::make_shared<QMap<QString, Bounds>>();
        for (const DisplayObject& object : sceneRenderer.objects) {
            if (!object.topology)
                continue;
            const Entity* e = findEntity(entities, object.id);
            if (e && object.geometryKey == geometrySignature(worldPlacedEntity(entities, *e)))
                bounds->insert(object.id, object.topology->bounds);
        }
        const std::uint64_t started = transaction.documentRevision;
        auto progress = std::make_shared<CadTaskProgress>();
        // The worker joins its own copy of the list. That copy replaces entities only after the
        // revision check, so a document changed in the meantime is not overwritten by a result
        // computed from older data.
        auto joined = cadTask(
            this, QStringLiteral("接合線／面 · 可取消 / Joining drawing geometry"),
            [copy = entities, strokeId, bounds]() mutable {
                QString id = integrateLooseSketch(copy, strokeId, *bounds);
                return std::make_pair(std::move(copy), std::move(id));
            },
            progress);
        if (document->revision() != started)
            throw std::runtime_error("Document changed during drawing");
        entities = std::move(joined.first);
        holder = joined.second;
    }
    previewState->previewResultIds = {holder};
    // The stroke stayed separate, so there are no joined edges to highlight. With 5 base entities,
    // an untouched stroke makes 6 and returns here; if it absorbed one neighbour the count is back
    // to 5 and its edges are highlighted.
    if (holder == strokeId && entities.size() > transaction.baseEntities.size())
        return;
    highlightStrokeEdges(entities, holder);
}

} // namespace ruvo
