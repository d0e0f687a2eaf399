// Draw on Surface: the target face and its tangent frame, point inference in
// that plane, the sampled preview of a stroke on the face and the exact
// result computed on the CAD worker and handed to the geometry transaction.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_draw_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_snap_state.h"
#include "viewport/widget/viewport_surface_state.h"
#include "viewport/widget/viewport_tool_state.h"

#include "geometry/exact/brep_payload.h"
#include "geometry/exact/entity_shape.h"
#include "geometry/exact/subshape_lookup.h"
#include "model/document/cad_task.h"
#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"
#include "model/records/scoped_timer.h"
#include "viewport/snapping/subshape_matching.h"
#include "viewport/snapping/surface_sketch.h"
#include "viewport/snapping/surface_stroke.h"

#include <QVariant>
#include <QVector3D>

#include <BRepAdaptor_Curve.hxx>
#include <IntCurvesFace_Intersector.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <gp_Dir.hxx>
#include <gp_Lin.hxx>

#include <cmath>
#include <stdexcept>

namespace ruvo {

namespace {

// Line, Rectangle, Circle, Arc, Polygon, Curve and Ellipse.
bool twoDimensionalTool(int tool)
{
    // One bit per tool number: a set bit marks a tool that draws flat shapes. The literals are
    // unsigned because bit 31 would not fit a signed int.
    constexpr std::uint32_t mask = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 5) | (1u << 20) | (1u << 31);
    // The range test comes before the shift, since shifting a 32-bit value by a negative count or
    // by 32 and more is undefined. Tool 4 shifts its bit down to 1 and passes; tool 6 finds 0 and
    // fails.
    return tool >= 0 && tool <= 31 && ((mask >> tool) & 1u);
}

// Linear search by id. The pointer refers into scene.objects, so it must not be kept across a
// change to that vector; null means the id is not displayed.
const DisplayObject* displayObjectOf(const PreviewRenderer& scene, const QString& id)
{
    for (const DisplayObject& object : scene.objects)
        if (object.id == id)
            return &object;
    return nullptr;
}

double pixelsBetween(const QPointF& a, const QPointF& b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

} // namespace

// The mode is held in a dynamic property. Until setSurfaceDrawing writes it, the property is an
// invalid QVariant and toBool gives false, so the mode starts switched off.
bool Viewport::surfaceDrawingActive() const
{
    return property("surfaceDrawing").toBool() && twoDimensionalTool(toolState->tool);
}

void Viewport::setSurfaceDrawing(bool on)
{
    // The reset runs while the flag still has its old value, so code reached from it sees the mode
    // being left and not the one being entered.
    resetToolState();
    setProperty("surfaceDrawing", on);
}

// The frame alone does not prove that a face was chosen: pickDrawingSurface stores the work plane
// there before it looks for a hit. The non-empty id is what marks a completed pick.
bool Viewport::surfaceDrawingPicked() const
{
    return surfaceDrawingActive() && !surfaceState->drawingSurface.id.isEmpty()
        && surfaceState->drawingSurfaceFrame.has_value();
}

// Picks the face under the cursor and builds its tangent frame. Each rejection throws, and the
// pick itself is stored last, so a failed attempt leaves an empty id and surfaceDrawingPicked
// stays false.
void Viewport::pickDrawingSurface(const QPointF& point)
{
    // Forget the earlier face first; otherwise a throw further down would leave the old target in
    // use.
    surfaceState->drawingSurface = ViewportPick{QString(), 1, 0, Vec3{}, 1e100};
    surfaceState->drawingSurfaceFrame = workPlaneFrame();
    ViewportPick hit = pickObject(point);
    if (hit.id.isEmpty())
        throw std::runtime_error("請點要畫圖嘅曲面 / Click the surface to draw on");
    // An object inside a group that is not open for editing resolves to an id other than its own,
    // and is refused here.
    if (contextChild(document->data().objects, hit.id, selection.editContext) != hit.id)
        throw std::runtime_error("請先進入群組 / Enter the group first");
    if (const std::optional<SnapResult> end = surfaceSketchEndpoint(point, hit)) {
        // Moving the hit onto the existing sketch end makes the tangent frame start from that end
        // instead of the raw click position.
        hit.point = end->point;
        setCurrentSnap(end);
    }
    const DisplayObject* object = displayObjectOf(sceneRenderer, hit.id);
    if (!object || !object->topology)
        throw std::runtime_error("請重新選取曲面 / Select the surface again");
    // Indexed maps of OCCT count from 1, so hit.index is passed on unchanged; the 0 of a cleared
    // pick names no face.
    const TopoDS_Face face = TopoDS::Face(object->topology->faces.FindKey(hit.index));
    surfaceState->drawingSurfaceFrame = surfacePointFrame(face, hit.point);
    surfaceState->drawingSurface = hit;
    if (messageCallback)
        messageCallback(QStringLiteral("沿選定曲面畫圖 · 輸入尺寸以切平面為準 / Draw on the surface · dimensions use its "
                                       "tangent plane"));
}

// Finds the open sketch end nearest the cursor that lies on the given face. It serves tools 1 and
// 4, the same two whose strokes prepareSurfaceStroke offers for joining.
std::optional<SnapResult> Viewport::surfaceSketchEndpoint(const QPointF& point, const ViewportPick& surface)
{
    if (!snapState->snapSettings.enabled(QStringLiteral("Endpoint")) || surface.id.isEmpty()
        || (toolState->tool != 1 && toolState->tool != 4))
        return std::nullopt;
    // Starts as the snap sensitivity and shrinks to the distance of each accepted end, so the
    // nearest one wins. With a sensitivity of 10 and ends at 7, 9 and 3 pixels, 7 is taken, 9 is
    // refused and 3 replaces 7.
    double radius = snapState->snapSettings.sensitivity;
    std::optional<SnapResult> result;
    const std::vector<std::int32_t> candidates
        = sceneRenderer.spatialCandidates(point, radius, cameraState->viewProjectionMatrix, size());
    for (const std::int32_t index : candidates) {
        const DisplayObject& object = sceneRenderer.objects[static_cast<std::size_t>(index)];
        if (!isOpenSurfaceSketch(object, selection.editContext))
            continue;
        const auto ends = wireEndPoints(TopoDS::Wire(object.shape));
        if (!ends)
            continue;
        for (const Vec3& end : {ends->first, ends->second}) {
            const QPointF screen = projectToScreen(end);
            const double pixels = pixelsBetween(screen, point);
            // The distance test comes before the pick below, so that a scene pick is spent just on
            // ends close to the cursor.
            if (pixels > radius)
                continue;
            // The end must be seen on the target face, not hidden behind other geometry.
            const ViewportPick there = pickObject(screen);
            // The pick at the projected end must return the same object and face, and its point
            // must lie within 0.02 model units of the end.
            if (there.id != surface.id || there.index != surface.index || length(there.point - end) > 0.02)
                continue;
            result = SnapResult{end, object.id, QStringLiteral("Endpoint · Surface sketch"), std::nullopt, {}};
            radius = pixels;
        }
    }
    return result;
}

// Turns a cursor position into a point of the tangent plane and records it as the current point.
// drawingSurfaceFrame must hold a value, as it is dereferenced without a test;
// surfaceDrawingPicked tells whether it does.
std::optional<Vec3> Viewport::inferSurfacePoint(const QPointF& point)
{
    const FaceFrame& frame = *surfaceState->drawingSurfaceFrame;
    if (toolState->tool == 1 && drawState->lineChainPoints.size() > 2
        && pixelsBetween(projectToScreen(drawState->lineChainPoints.front()), point)
            <= snapState->snapSettings.sensitivity) {
        // With three or more chain points, a cursor near the first one returns that point itself,
        // without a trip through local coordinates, so the outline ends exactly where it began.
        const Vec3 first = drawState->lineChainPoints.front();
        setCurrentSnap(SnapResult{
            first, surfaceState->drawingSurface.id, QStringLiteral("閉合輪廓 / Close outline"), std::nullopt, {}});
        previewState->currentPoint = first;
        return first;
    }
    std::optional<Vec3> candidate;
    const ViewportPick hit = pickObject(point);
    if (hit.id == surfaceState->drawingSurface.id && hit.index == surfaceState->drawingSurface.index) {
        // On the target face the order of preference is a sketch end, then an ordinary snap
        // belonging to the same object, then the bare hit point.
        if (const auto end = surfaceSketchEndpoint(point, surfaceState->drawingSurface)) {
            setCurrentSnap(end);
            candidate = end->point;
        } else if (const auto snap = snapPoint(point, std::nullopt, false);
                   snap && snap->objectId == surfaceState->drawingSurface.id) {
            setCurrentSnap(snap);
            candidate = snap->point;
        } else {
            setCurrentSnap(SnapResult{hit.point, hit.id, QStringLiteral("曲面 / Surface"), std::nullopt, {}});
            candidate = hit.point;
        }
    } else {
        setCurrentSnap(std::nullopt);
        // Off the face there is nothing to snap to, so the cursor is placed on the tangent plane,
        // which lets a stroke run past the border of the face.
        candidate = pointOnPlane(point, frame);
        if (!candidate)
            return std::nullopt;
    }
    // Everything is drawn in the tangent plane; only the projection brings it onto the face.
    Vec3 local = frame.toLocal(*candidate);
    // Dropping the local height flattens the point: (3, 4, 0.5) becomes (3, 4, 0). On a curved
    // face the result can therefore differ from the point held by the current snap.
    local.z = 0.0;
    const Vec3 result = frame.toWorld(local);
    previewState->currentPoint = result;
    return result;
}

// Without commit, the stroke is sampled onto the displayed face and published as polylines,
// leaving the entities as they were. With commit, a CAD task computes the exact shape and the
// transaction previews the changed entities.
void Viewport::prepareSurfaceStroke(const TopoDS_Shape& stroke, bool commit)
{
    ScopedTimer timer(commit ? "surface_stroke_exact" : "surface_stroke_preview");
    // Both properties are cleared up front, so an exception later on cannot leave the drawing of
    // an earlier stroke behind.
    setProperty("surfaceStrokePreview", QVariant());
    setProperty("surfaceOutlineStrokes", QVariant());
    previewState->exactPreviewPending = !commit;
    previewState->previewLabel = QStringLiteral("Draw on surface");
    previewState->previewHighlights.clear();
    previewState->selectHighlightsOnCommit = false;
    const FaceFrame frame = surfaceState->drawingSurfaceFrame ? *surfaceState->drawingSurfaceFrame : workPlaneFrame();

    if (!commit) {
        QVariantList polylines;
        if (const DisplayObject* object = displayObjectOf(sceneRenderer, surfaceState->drawingSurface.id);
            object && object->topology) {
            DisplayTopology& topology = *object->topology;
            // The index must still name a face of the shown object; the kernel says why not.
            TopoDS::Face(topology.faces.FindKey(surfaceState->drawingSurface.index));
            const Bounds& box = topology.bounds;
            // The box diagonal plus 1 stays positive even for an empty extent. A box of 30 by 40
            // by 0 gives 51, so each test line is 102 long.
            const double range = length(box.max - box.min) + 1.0;
            const gp_Dir direction(frame.normal.x, frame.normal.y, frame.normal.z);
            TopTools_IndexedMapOfShape edges;
            TopExp::MapShapes(stroke, TopAbs_EDGE, edges);
            const int n = edges.Extent();
            // Keeps the work near 48 intervals: 3 edges get 12 each, 6 edges get 8, and from 25
            // edges on each gets 1. The first case also covers zero edges, which would otherwise
            // divide by zero.
            const int samples = n < 4 ? 12 : n < 49 ? 48 / n : 1;
            for (int e = 1; e <= n; ++e) {
                const BRepAdaptor_Curve curve(TopoDS::Edge(edges(e)));
                QVariantList polyline;
                // A single point makes no line, so shorter runs are discarded. Calling this on a
                // miss splits the stroke where it leaves the face instead of bridging the gap.
                auto endPolyline = [&] {
                    if (polyline.size() > 1)
                        polylines.append(QVariant(polyline));
                    polyline.clear();
                };
                for (int j = 0; j <= samples; ++j) {
                    const double t = static_cast<double>(j) / samples;
                    const gp_Pnt p = curve.Value(curve.FirstParameter() + (curve.LastParameter() - curve.FirstParameter()) * t);
                    // The line through the sample along the normal, over [-range, range].
                    const gp_Lin line(p.Translated(gp_Vec(direction) * -range), direction);
                    gp_Pnt best;
                    bool hit = false;
                    double bestParameter = range;
                    try {
                        IntCurvesFace_Intersector& hits
                            = topology.faceIntersector(surfaceState->drawingSurface.index, line, 2 * range);
                        if (hits.IsDone())
                            for (int i = 1; i <= hits.NbPnt(); ++i) {
                                // The line starts range before the sample, so parameter range is
                                // the sample itself. With range 51, hits at 49 and 90 lie 2 and 39
                                // away, and the first is kept.
                                const double along = std::abs(hits.WParameter(i) - range);
                                if (along < bestParameter) {
                                    bestParameter = along;
                                    best = hits.Pnt(i);
                                    hit = true;
                                }
                            }
                    } catch (const Standard_Failure&) {
                        // The exception may come after a hit was already recorded, so the flag is
                        // reset and the sample counts as a miss.
                        hit = false;
                    }
                    if (!hit) {
                        endPolyline();
                        continue;
                    }
                    polyline.append(QVariant(QVector3D(float(best.X()), float(best.Y()), float(best.Z()))));
                }
                endPolyline();
            }
        }
        setProperty("surfaceStrokePreview", polylines);
        // The preview entities stay equal to the base ones; the stroke is visible through the
        // property alone.
        transaction.previewEntities = transaction.baseEntities;
        transaction.previewValid = true;
        previewState->previewResultIds.clear();
        return;
    }

    const Entity* found = findEntity(transaction.baseEntities, surfaceState->drawingSurface.id);
    if (!found)
        throw std::runtime_error("請重新選取曲面 / Select the surface again");
    SurfaceStrokeInput input;
    // The target is taken in world placement, to agree with the stroke and the frame, which are in
    // world coordinates too.
    input.target = worldPlacedEntity(transaction.baseEntities, *found);
    input.stroke = writeBrep(stroke);
    input.frame = frame;
    input.faceIndex = surfaceState->drawingSurface.index;
    const QString context = selection.editContext;
    // A one-edge stroke may continue sketches drawn earlier, so these are passed along as
    // candidates for an outline.
    if ((toolState->tool == 1 || toolState->tool == 4) && subShapeCount(stroke, TopAbs_EDGE) == 1) {
        QHash<QString, std::pair<Vec3, Vec3>> candidates;
        for (const DisplayObject& object : pickScene().objects)
            if (isOpenSurfaceSketch(object, context))
                if (const auto ends = wireEndPoints(TopoDS::Wire(object.shape)))
                    candidates.insert(object.id, *ends);
        // The display objects supplied the end points; the entity records now decide on name,
        // parent and lock. Both vectors are filled together, so equal positions describe the same
        // sketch.
        for (const Entity& entity : transaction.baseEntities) {
            if (!candidates.contains(entity.id) || entity.name != surfaceSketchName || entity.parentId != context
                || isEffectivelyLocked(transaction.baseEntities, entity.id))
                continue;
            input.sketches.push_back(worldPlacedEntity(transaction.baseEntities, entity));
            input.sketchEnds.push_back(candidates.value(entity.id));
        }
    }
    const SurfaceStrokeResult result = cadTask(this, QStringLiteral("沿曲面建立輪廓 / Drawing on surface"),
                                               [input] { return runSurfaceStrokeTask(input); });
    // The result belongs to the revision the transaction started from. If the document has moved
    // on, it is discarded by throwing before an entity is touched.
    if (document->revision() != transaction.documentRevision)
        throw std::runtime_error("曲面已改動 / The surface changed");

    const Entity target = input.target;
    // When the task reports no consumed strokes, the ids already collected for the outline are
    // used instead.
    const QList<QString> consumed = result.consumed.isEmpty() ? surfaceState->outlineStrokeIds : result.consumed;
    // A nonzero newFace means that the target was split; zero means that the stroke becomes a
    // sketch entity of its own.
    if (result.newFace != 0) {
        int matched = 0;
        transaction.preview([&](std::vector<Entity>& entities) {
            const TopoDS_Shape split = readBrepPayload(result.shape);
            setWorldShape(entities, target.id, split);
            const Entity* updated = findEntity(entities, target.id);
            const TopoDS_Shape placed = entityWorldShape(worldPlacedEntity(entities, *updated));
            // newFace counts within the split shape, while the selection needs the index in the
            // shape as stored and placed again. The patch is therefore matched between the two,
            // with 0 for no match.
            matched = matchingSubshapeIndex(placed, subShape(split, TopAbs_FACE, result.newFace), TopAbs_FACE);
            if (matched == 0)
                throw std::runtime_error("無法重新揀選曲面 / Could not resolve the new surface patch");
            // The strokes are removed after the match has succeeded, as they are now part of the
            // split face.
            std::erase_if(entities, [&](const Entity& e) { return consumed.contains(e.id); });
        });
        previewState->previewLabel = QStringLiteral("Split surface outline");
        previewState->previewResultIds = {target.id};
        previewState->previewHighlights = {SelectionItem{target.id, 1, matched}};
        previewState->selectHighlightsOnCommit = true;
        setProperty("surfaceOutlineStrokes", QVariant(QStringList(consumed)));
        return;
    }
    QString id;
    transaction.preview([&](std::vector<Entity>& entities) {
        Entity sketch = makeBrepEntity(readBrepPayload(result.shape), surfaceSketchName, context, entities);
        // The sketch takes the layer of the face it was drawn on, and the edit context as its
        // parent.
        sketch.layer = target.layer;
        id = sketch.id;
        entities.push_back(std::move(sketch));
    });
    previewState->previewResultIds = {id};
}

} // namespace ruvo
