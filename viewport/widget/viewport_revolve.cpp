// The Revolve tool: a profile face or closed outline turned about an axis of
// two points in its plane by a typed angle, or 360° on Enter.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_snap_state.h"
#include "viewport/widget/viewport_tool_state.h"

#include "geometry/exact/brep_payload.h"
#include "geometry/exact/entity_shape.h"
#include "model/document/cad_task.h"
#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"
#include "surfaces/operations/revolve_profile.h"
#include "viewport/tools/profile_face.h"

#include <cmath>
#include <stdexcept>

namespace ruvo {

// Accepts the profile and stores its plane, which revolveStep() uses to flatten axis points. The
// entity check and face extraction come before any state is written, so a pick that throws leaves
// no half-chosen profile.
void Viewport::startRevolve(const ViewportPick& hit)
{
    const Entity* entity = findEntity(document->data().objects, hit.id);
    if (!entity || entity->kind == EntityKind::Group)
        throw std::runtime_error("請揀一個截面。 / Select one profile face or closed outline.");
    const TopoDS_Face face = profileFace(worldPlacedEntity(document->data().objects, *entity), hit.kind, hit.index);
    previewState->pickFrame = planarFaceFrame(face, Vec3{});
    // A non-empty id here is what tells revolveStep() that the profile is chosen and further
    // clicks define the axis.
    previewState->pickedElement = hit;
    inputState->inputStateTool = toolState->tool;
    if (toolPromptChanged)
        toolPromptChanged(QStringLiteral("點直邊中段做軸，或逐點揀兩點 / Click a straight edge or pick two axis points"));
}

// One click of the tool. The first picks the profile; after that a straight edge supplies both
// axis points at once, or two clicks supply them one by one. Once both are held, another edge
// replaces the axis and another point replaces only the second one. Shift skips the edge test so a
// point can be picked on an edge.
void Viewport::revolveStep(const QPointF& at, bool shift)
{
    if (previewState->pickedElement.id.isEmpty()) {
        ViewportPick hit = pick(at, false, false);
        if (hit.id.isEmpty())
            return;
        // Recast before startRevolve(), so the stored element and the selection refer to the same
        // thing.
        if (hit.kind == 2)
            hit = ViewportPick{hit.id, 0, 0, hit.point, hit.distance};
        startRevolve(hit);
        // Selected only after startRevolve() has returned, so a refused profile does not change
        // the selection.
        selection.select(SelectionItem{hit.id, hit.kind, hit.index}, false);
        selectionChanged();
        return;
    }
    // With one axis point held the next click is the second point, even on an edge.
    if (!shift && (!previewState->firstPoint || previewState->secondPoint)) {
        if (const std::optional<StraightEdgeHit> edge = straightEdgeAt(at)) {
            if (!edge->inProfilePlane)
                throw std::runtime_error("旋轉軸直邊要同截面喺同一平面。 / The axis edge must lie in the profile plane.");
            // Both ends are set together, so finishRevolve() can run straight after this click.
            previewState->firstPoint = edge->start;
            previewState->secondPoint = edge->end;
            snapState->snapCycle.clear();
            snapState->snapCandidateCount = 0;
            setCurrentSnap(SnapResult{edge->pick.point, edge->pick.id, QStringLiteral("旋轉軸 / Axis"), std::nullopt, {}});
            toolState->toolMessage.clear();
            toolState->toolStage = 2;
            inputState->inputStateTool = toolState->tool;
            if (toolPromptChanged)
                toolPromptChanged(QStringLiteral("已揀直邊做軸 · 輸入角度，或按 Enter 轉 360° / Axis edge selected · Type "
                                                 "an angle or press Enter for 360°"));
            update();
            return;
        }
    }
    const std::optional<Vec3> point = inferPoint(at, false);
    if (!point)
        return;
    // The inferred point may lie off the profile's plane, so its height in the face frame is
    // dropped: local (40, 25, 3) becomes (40, 25, 0). The frame is present here because
    // startRevolve() sets it before the picked element.
    const Vec3 local = previewState->pickFrame->toLocal(*point);
    const Vec3 onPlane = previewState->pickFrame->toWorld({local.x, local.y, 0.0});
    toolState->toolMessage.clear();
    if (previewState->firstPoint) {
        // Two coinciding points give no axis direction. Throwing before the assignments keeps the
        // first point held for another try.
        if (length(onPlane - *previewState->firstPoint) <= 1e-7)
            throw std::runtime_error("請揀兩個不同嘅軸點。 / Pick two distinct axis points.");
        previewState->currentPoint = onPlane;
        previewState->secondPoint = onPlane;
        if (toolPromptChanged)
            toolPromptChanged(
                QStringLiteral("輸入角度再按 Enter，或直接按 Enter 旋轉 360° / Enter an angle or press Enter for 360°"));
    } else {
        previewState->currentPoint = onPlane;
        previewState->firstPoint = onPlane;
        if (toolPromptChanged)
            toolPromptChanged(QStringLiteral("點旋轉軸第二點 / Pick the second axis point"));
    }
    // Also reached with just one axis point held, so the stage alone does not prove the axis
    // complete; finishRevolve() tests both points itself.
    toolState->toolStage = 2;
    inputState->inputStateTool = toolState->tool;
    update();
}

// Shows what a click would take. Until the first axis point is held, a straight edge in the
// profile's plane is offered as the whole axis; an edge out of that plane falls through to an
// ordinary point here, where revolveStep() would throw.
void Viewport::revolveHover(const QPointF& pos, bool shift)
{
    if (!previewState->firstPoint && !shift) {
        if (const std::optional<StraightEdgeHit> edge = straightEdgeAt(pos); edge && edge->inProfilePlane) {
            snapState->snapCycle.clear();
            snapState->snapCandidateCount = 0;
            setCurrentSnap(SnapResult{edge->pick.point, edge->pick.id, QStringLiteral("點揀旋轉軸 / Pick axis"),
                                      std::nullopt, {}});
            inputState->interactionMarker = interactionHover;
            update();
            return;
        }
    }
    previewState->currentPoint = inferPoint(pos, false);
    inputState->interactionMarker = interactionHover;
    update();
}

// Builds the solid from the held profile and axis, then adds it to the document as a new entity,
// leaving the profile in place. The angle is in degrees, from -360 to 360 without zero; its sign
// gives the direction.
void Viewport::finishRevolve(double angle)
{
    if (previewState->pickedElement.id.isEmpty() || !previewState->firstPoint || !previewState->secondPoint)
        throw std::runtime_error("請先揀截面，再揀直邊做軸或點兩個軸點。 / Choose a profile, then a straight edge or two axis "
                                 "points.");
    // The finite test is needed on its own, since NaN would pass both comparisons that follow.
    if (!std::isfinite(angle) || angle == 0.0 || std::abs(angle) > 360.0)
        throw std::runtime_error("請輸入非零角度，最多正負 360°。 / Enter a nonzero angle up to 360° in either direction.");
    waitForDrawingJobs();
    // Looked up again by id after the wait, because the profile may have been removed or changed
    // since it was picked.
    const Entity* profile = findEntity(document->data().objects, previewState->pickedElement.id);
    if (!profile || profile->kind == EntityKind::Group)
        throw std::runtime_error("請重新揀截面。 / Pick the profile again.");
    const std::uint64_t revision = document->revision();
    const Entity placed = worldPlacedEntity(document->data().objects, *profile);
    // Copied by value: the pointer leads into the document's list, which may change before the
    // colours and layer are read in the transaction.
    const Entity source = *profile;
    const int kind = previewState->pickedElement.kind;
    const int index = previewState->pickedElement.index;
    const Vec3 a = *previewState->firstPoint;
    const Vec3 b = *previewState->secondPoint;
    const QString context = selection.editContext;
    // The task captures copies only and returns the solid as BREP text, so the geometry work does
    // not read the live document.
    const QByteArray text = cadTask(this, QStringLiteral("旋轉成型 / Revolve"), [placed, kind, index, a, b, angle] {
        return writeBrep(revolveProfile(profileFace(placed, kind, index), a, b, angle));
    });
    QString id;
    document->transact(QStringLiteral("Revolve profile"), [&](std::vector<Entity>& entities) {
        // An edit made while the solid was being built changes the revision. Throwing here, before
        // the list is touched, avoids adding a solid made from an outdated profile.
        if (document->revision() != revision)
            throw std::runtime_error("模型已改動，請重新揀截面。 / The model changed. Pick the profile again.");
        if (!context.isEmpty() && isEffectivelyLocked(entities, context))
            throw std::runtime_error("群組已鎖定。 / The group is locked.");
        Entity solid = makeBrepEntity(readBrepPayload(text), QStringLiteral("Revolved solid"), context, entities);
        // A colour set on the picked face wins over the object's own colour, and the material
        // below follows the same rule.
        solid.color = source.faceColors.contains(index) ? source.faceColors.value(index) : source.color;
        solid.renderMaterial = source.renderFaceMaterials.contains(index) ? source.renderFaceMaterials.value(index)
                                                                           : source.renderMaterial;
        solid.layer = source.layer;
        // Taken before the move, after which solid no longer holds dependable contents.
        id = solid.id;
        entities.push_back(std::move(solid));
    });
    // Reached only when nothing above threw, so a refused angle leaves the profile and axis held
    // and the user can type another.
    resetToolState();
    selectObject(id);
    if (modelEditedCallback)
        modelEditedCallback();
}

} // namespace ruvo
