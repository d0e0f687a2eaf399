// Push/Pull: the press on a face, the fast drag preview of the moved display
// mesh and the exact result, computed on the CAD worker before a commit.
#include "viewport/widget/viewport.h"
#include "viewport/widget/face_press_target.h"
#include "viewport/widget/viewport_gl_state.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_push_pull_state.h"
#include "viewport/widget/viewport_snap_state.h"
#include "viewport/widget/viewport_tool_state.h"
#include "viewport/widget/viewport_transform_state.h"

#include "geometry/exact/entity_shape.h"
#include "geometry/exact/subshape_lookup.h"
#include "geometry/solids/push_pull.h"
#include "model/document/cad_task.h"
#include "model/document/document.h"
#include "model/records/performance_log.h"
#include "model/records/scene_hierarchy.h"
#include "model/records/scoped_timer.h"
#include "viewport/display/display_object.h"
#include "viewport/snapping/face_alignment.h"
#include "viewport/snapping/subshape_matching.h"
#include "viewport/tools/heavy_payload.h"
#include "viewport/tools/push_pull_edit.h"
#include "viewport/tools/push_pull_preview.h"
#include "viewport/tools/tool_kind.h"

#include <BRepBuilderAPI_Transform.hxx>
#include <TopoDS.hxx>
#include <gp_Trsf.hxx>
#include <gp_Vec.hxx>

#include <cmath>
#include <stdexcept>

namespace ruvo {

// The first press picks a face and stores the anchor, the second finishes the edit. The second
// press updates the preview at its own position before committing, because the commit takes the
// distance last stored by the preview.
void Viewport::pushPullPress(const QPointF& at)
{
    if (previewState->firstPoint) {
        updatePreview(at, std::nullopt);
        commitPreview();
        return;
    }
    const ViewportPick hit = pickObject(at);
    if (hit.id.isEmpty())
        return;
    if (!faceToolMayStart(*this, hit))
        return;
    const Entity* entity = findEntity(document->data().objects, hit.id);
    if (!entity || hit.kind != 1 || hit.index < 1)
        throw std::runtime_error("Select a face first");
    // The shape is placed in the world so that the face frame and the hit point share one
    // coordinate system.
    const TopoDS_Shape shape = entityWorldShape(worldPlacedEntity(document->data().objects, *entity));
    previewState->pickFrame = faceFrame(TopoDS::Face(subShape(shape, TopAbs_FACE, hit.index)));
    // Distances are measured from the point that was clicked, so the frame keeps its normal but
    // moves its origin there.
    previewState->pickFrame->origin = hit.point;
    previewState->pickedElement = hit;
    previewState->firstPoint = hit.point;
    previewState->currentPoint = hit.point;
    selection.select(SelectionItem{hit.id, 1, hit.index}, false);
    selectionChanged();
    takeSelectedObjects();
    // Set after takeSelectedObjects so that the operands end up as just the picked object.
    previewState->operandIds = {hit.id};
    previewState->previewResultIds = previewState->operandIds;
    pushPullState->lastPushPullPoint = at;
    // The seam edges belong to one face. Clearing them makes the next preview frame compute them
    // for the new pick.
    pushPullState->seamEdges.reset();
    inputState->interactionMarker = interactionPointPicked;
    update();
}

// Routes Fillet and Offset to their own previews and handles the push here. A typed distance comes
// first, then the stored drag distance when committing, otherwise the cursor is measured. Typed
// and committed distances go through pushPullExact; a plain drag only moves the display mesh,
// which keeps each frame cheap.
void Viewport::buildGeometryPreview(const QPointF& cursor, const std::optional<std::vector<double>>& typed)
{
    if (previewState->pickedElement.id.isEmpty() || !previewState->firstPoint)
        return;
    previewState->selectHighlightsOnCommit = false;
    previewState->previewHighlights.clear();
    if (toolState->tool == int(ruvo::Tool::Fillet)) {
        filletPreview(cursor, typed);
        return;
    }
    if (toolState->tool == int(ruvo::Tool::Offset)) {
        offsetPreview(cursor, typed);
        return;
    }
    const FaceFrame frame = previewState->pickFrame ? *previewState->pickFrame : workPlaneFrame();
    const Vec3 n = frame.normal;
    const Vec3 anchor = *previewState->firstPoint;
    const bool hasTyped = typed && !typed->empty();
    const bool exact = hasTyped || previewState->committing;
    // Drops the snap of the previous frame; pushPullDragDistance may set a new one, and the test
    // on snapped below depends on that.
    setCurrentSnap(std::nullopt);

    const DisplayObject* display = nullptr;
    for (const DisplayObject& object : sceneRenderer.objects)
        if (object.id == previewState->pickedElement.id && object.topology) {
            display = &object;
            break;
        }
    // A face without a stored frame is treated as curved. If the object is not displayed this
    // stays false and the face counts as flat.
    const bool curvedFace = display
        && (display->topology->faceFrames.isEmpty()
            || !display->topology->faceFrames.contains(previewState->pickedElement.index));

    double distance = 0.0;
    if (hasTyped) {
        distance = typed->front();
    } else if (previewState->committing) {
        // A commit reuses the distance of the last preview instead of measuring the cursor again,
        // so the result matches what was shown.
        distance = previewState->dragDistance;
    } else {
        distance = pushPullDragDistance(cursor, anchor, n, curvedFace);
        // The side shown in the prompt changes only beyond 1e-4, so it doesn't flicker while the
        // cursor hovers around zero.
        if (std::abs(distance) > 1e-4)
            pushPullState->positiveBasis = distance >= 0.0 ? 1 : -1;
    }
    if (!snapState->snapped)
        previewState->currentPoint = anchor + n * distance;
    if (toolPromptChanged) {
        const auto side = [](bool inward) { return inward ? QStringLiteral("向內 / Inward") : QStringLiteral("向外 / Outward"); };
        toolPromptChanged(QStringLiteral("Push/Pull · 結果 / Result: %1 %2 mm · 正數基準 / Positive basis: %3；- 向內，+ "
                                         "向外 / - inward, + outward")
                              .arg(side(distance < 0.0), QString::number(std::abs(distance), 'f', 3),
                                   side(pushPullState->positiveBasis < 0))
                          + (pushPullState->keepSeam ? QStringLiteral(" · 保留分件線 / Keep seam · Ctrl 切換")
                                                     : QStringLiteral(" · 無新增分件線 / Merge seam · Ctrl 切換")));
    }
    previewState->previewLabel = QStringLiteral("Push/Pull");

    if (exact) {
        pushPullExact(n, distance);
        return;
    }
    if (std::abs(distance) < 1e-7)
        throw std::runtime_error("Push/Pull distance is zero");
    if (PerformanceLog::instance().isEnabled())
        PerformanceLog::instance().add(QStringLiteral("pushpull_preview_frames"));
    if (!display)
        return; // nothing shown for an object the scene does not draw
    // The seams depend on the face and normal but not on the distance, so they are computed once
    // per pick and reused for the frames that follow.
    if (!pushPullState->seamEdges)
        pushPullState->seamEdges = pushPullSeamEdges(*display->topology, previewState->pickedElement.index, n);
    const auto edges = display->topology->faceEdges.value(previewState->pickedElement.index);
    // With keepSeam set, an empty list is passed so no seam edge is singled out. The mesh is
    // stored under the object's id, by which applyPreviewMesh finds the object to change.
    pushPullState->previewMesh.emplace(
        display->id,
        pushPullPreviewMesh(display->mesh, edges, previewState->pickedElement.index, n, distance,
                            pushPullState->keepSeam ? std::vector<std::int32_t>{} : *pushPullState->seamEdges));
    transaction.previewValid = true; // the entities stay as they were; only the mesh moves
    // Marks that only the mesh has moved so far; pushPullExact clears it once the real geometry is
    // computed.
    previewState->exactPreviewPending = true;
    previewState->dragDistance = distance;
}

// Measures how far the cursor pushes along n, with n expected to be a unit vector. A snap is tried
// first; without a usable one, a curved face seen head-on uses vertical mouse movement and other
// views use the distance along the axis.
double Viewport::pushPullDragDistance(const QPointF& cursor, const Vec3& anchor, const Vec3& n, bool curvedFace)
{
    const QPointF a = projectToScreen(anchor);
    // 0.996 is the cosine of about 5 degrees, and the absolute value accepts a normal pointing
    // towards or away from the viewer.
    const bool headOn = curvedFace && std::abs(dot(pickRay(a).direction, n)) > 0.996;

    std::optional<SnapResult> snap;
    if (snapState->snapSettings.active) {
        snap = exactSnap(cursor, std::nullopt, false);
        // Face alignment is tried only when no exact snap was found, so a precise point takes
        // precedence over a face plane.
        if (!snap && snapState->snapSettings.enabled(QStringLiteral("On Face"))) {
            const ViewportPick under = pick(cursor, false, false);
            std::optional<FaceReference> underCursor;
            if (!under.id.isEmpty() && under.kind == 1)
                underCursor = FaceReference{under.id, 1, under.index};
            snap = alignToFace(
                snapState->snapSettings, cursor, anchor, n, pickScene().objects,
                [this](const Vec3& p) { return projectToScreen(p); }, underCursor,
                FaceReference{previewState->pickedElement.id, 1, previewState->pickedElement.index});
        }
    }
    if (snap && snap->objectId == previewState->pickedElement.id) {
        // Head-on, the pushed object lies under the cursor wherever it goes; and
        // its points in the face's own plane (the face as it was) can only say 0.
        if (headOn || std::abs(dot(snap->point - anchor, n)) <= 1e-7)
            snap.reset();
    }
    if (snap) {
        // The snap may lie beside the axis, and only its component along n counts. With anchor
        // (0,0,10), normal Z and a snap at (3,4,25), d is 15 and the point on the axis (0,0,25).
        // It is 5 away from the snap, so the real point is kept as reference and the label says it
        // was projected.
        const double d = dot(snap->point - anchor, n);
        const Vec3 onAxis = anchor + n * d;
        // An existing unprojected point takes precedence, so a second projection doesn't replace
        // the real reference with an intermediate one.
        const Vec3 reference = snap->unprojectedPoint ? *snap->unprojectedPoint : snap->point;
        snap->point = onAxis;
        if (length(onAxis - reference) > 1e-7) {
            snap->unprojectedPoint = reference;
            snap->label += QStringLiteral(" · 沿推拉方向");
        } else {
            snap->unprojectedPoint.reset();
        }
        setCurrentSnap(snap);
        return d;
    }
    if (headOn) {
        // The axis runs along the view: one pixel up pulls out by one pixel's world size.
        FaceFrame plane;
        plane.origin = anchor;
        plane.normal = pickRay(a).direction;
        const std::optional<Vec3> above = pointOnPlane(QPointF(a.x(), a.y() - 1.0), plane);
        if (!above)
            return 0.0;
        // Screen y grows downward, so a cursor above the anchor gives a positive distance. If one
        // pixel spans 0.5 at the anchor, 20 pixels up means 10.
        return (a.y() - cursor.y()) * length(*above - anchor);
    }
    return distanceAlongAxis(cursor, anchor, n);
}

// Computes the real geometry on the CAD worker, puts it into the transaction and finds the pushed
// face in the result to select it. Everything the worker needs is copied into locals first, so its
// lambdas don't read viewport state while they run.
void Viewport::pushPullExact(const Vec3& n, double distance)
{
    const QString id = previewState->pickedElement.id;
    const int face = previewState->pickedElement.index;
    const bool seams = pushPullState->keepSeam;
    const Entity* picked = findEntity(transaction.baseEntities, id);
    if (!picked)
        throw std::runtime_error("Select a face first");
    const Entity placed = worldPlacedEntity(transaction.baseEntities, *picked);
    // Such a profile can take the push as a plain height and remain a parametric entity, instead
    // of being replaced by an exact shape.
    const bool parametric
        = toolState->tool == int(ruvo::Tool::PushPull) && flatProfileStaysParametric(*picked, distance);

    // Large objects are pushed inside a copy of the list and meshed on the worker too.
    std::optional<std::vector<Entity>> resultList;
    std::optional<DisplayObject> resultDisplay;
    TopoDS_Shape resultShape;
    if (picked->geometryData.size() > heavyPayloadBytes) {
        std::vector<Entity> base = transaction.baseEntities;
        auto done = cadTask(this, QStringLiteral("計算精確 Push/Pull…"),
                            [base = std::move(base), id, face, distance, seams]() mutable {
                                ScopedTimer timer("pushpull_commit");
                                if (PerformanceLog::instance().isEnabled())
                                    PerformanceLog::instance().add(QStringLiteral("exact_pushpull_commits"));
                                pushPullEdit(base, id, face, distance, seams);
                                const Entity* pushed = findEntity(base, id);
                                // The display object has to be built before base is moved out,
                                // because pushed points into that list.
                                DisplayObject shown = prepareDisplayObject(worldPlacedEntity(base, *pushed), nullptr);
                                return std::make_pair(std::move(base), std::move(shown));
                            });
        // This result is an entire entity list. Applying it after the document has changed would
        // overwrite the newer entities with old copies.
        if (document->revision() != transaction.documentRevision)
            throw std::runtime_error("Document changed during Push/Pull");
        resultList = std::move(done.first);
        resultDisplay = std::move(done.second);
        sceneRenderer.preparedObjects.insert_or_assign(id, *resultDisplay);
    } else {
        resultShape = cadTask(this, QStringLiteral("計算精確 Push/Pull…"), [placed, face, distance, seams, parametric] {
            ScopedTimer timer("pushpull_commit");
            if (PerformanceLog::instance().isEnabled())
                PerformanceLog::instance().add(QStringLiteral("exact_pushpull_commits"));
            // A flat profile pulled out only gets a height; its shape is not needed.
            return parametric ? TopoDS_Shape() : pushPullFace(entityWorldShape(placed), face, distance, seams);
        });
    }
    // The moved mesh was only a substitute until the exact result existed, so both it and its flag
    // are dropped here.
    previewState->exactPreviewPending = false;
    pushPullState->previewMesh.reset();

    // The pushed face where it went, to select it in the result.
    TopoDS_Shape before;
    // The displayed topology usually has the face at hand, which saves rebuilding the shape. The
    // index is checked against the extent because FindKey accepts only 1 up to that count.
    for (const DisplayObject& object : sceneRenderer.objects)
        if (object.id == id && object.topology && face <= object.topology->faces.Extent()) {
            before = object.topology->faces.FindKey(face);
            break;
        }
    if (before.IsNull())
        before = subShape(entityWorldShape(placed), TopAbs_FACE, face);
    gp_Trsf shift;
    shift.SetTranslation(gp_Vec(n.x * distance, n.y * distance, n.z * distance));
    // The copy flag builds the shift into new geometry, so the displayed face that before refers
    // to stays where it is.
    const TopoDS_Shape highlight = BRepBuilderAPI_Transform(before, shift, true).Shape();

    transaction.preview([&](std::vector<Entity>& entities) {
        if (resultList)
            entities = *resultList;
        else if (parametric) {
            // Only the height changes, but a locked profile stays as it is, as a locked solid does.
            if (isEffectivelyLocked(entities, id))
                throw std::runtime_error("Object is locked");
            findEntity(entities, id)->height = distance;
        }
        else
            setWorldShape(entities, id, resultShape);
        previewState->previewResultIds = {id};
        previewState->selectHighlightsOnCommit = true;
        // In the parametric case no shape was computed, so the search shape is null and is built
        // from the entity, which has its new height by then.
        TopoDS_Shape search = resultDisplay ? resultDisplay->shape : resultShape;
        if (search.IsNull())
            search = entityWorldShape(worldPlacedEntity(entities, *findEntity(entities, id)));
        // Face indices start at 1, so anything lower means no match. The push still stands then,
        // just without a face to select.
        if (const int index = matchingSubshapeIndex(search, highlight, TopAbs_FACE); index > 0)
            previewState->previewHighlights.push_back(SelectionItem{id, 1, index});
    });
    previewState->dragDistance = distance;
}

// Puts the moved mesh from buildGeometryPreview into the matching display object. The object is
// copied to liveEditOriginal before its mesh is replaced, as the earlier mesh would otherwise be
// lost. Its upload is forgotten afterwards, so that the new mesh is the one sent for drawing. With
// no stored mesh or no matching id, nothing changes.
void Viewport::applyPreviewMesh()
{
    if (!pushPullState->previewMesh)
        return;
    for (DisplayObject& object : sceneRenderer.objects) {
        if (object.id != pushPullState->previewMesh->first)
            continue;
        transformState->liveEditOriginal = object;
        object.mesh = pushPullState->previewMesh->second;
        forgetObjectUpload(object.id);
        break;
    }
}

} // namespace ruvo
