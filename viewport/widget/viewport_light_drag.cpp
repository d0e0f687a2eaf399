// Dragging a render light's handles: the centre freely or along an axis, the
// arms along theirs, a spot's aim point and its beam rim. The live copy is
// recomputed from the stored light at every move and committed as one undo
// step; a drag that outlived a change of the project commits nothing.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_copy_state.h"
#include "viewport/widget/viewport_dimension_state.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_selection_state.h"
#include "viewport/widget/viewport_snap_state.h"
#include "viewport/widget/viewport_tool_state.h"
#include "viewport/widget/viewport_transform_state.h"

#include "model/document/document.h"

#include <QMouseEvent>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ruvo {

namespace {

// Moves render lights by their handles, with the running drag held in selectionState->lightDrag
// between mouse events. A press picks a light and begins a drag, moves rebuild its live copy from
// the copy taken at the press, and the end either commits that copy or drops it. Drags come in two
// forms: press, move and release, or, under tool 9, one click to start and another to finish. The
// handlers return true when they have used the event, and false to leave it to other handling.
double degrees(double radians) { return radians * 180.0 / std::numbers::pi; }
double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// Falls back to the first handle when the kind is absent, so the list must not be empty.
QPointF handleScreen(const std::vector<LightHandle>& handles, int kind)
{
    for (const LightHandle& handle : handles)
        if (handle.kind == kind)
            return handle.screen;
    return handles.front().screen;
}

// Whatever is not the X or Y arm gives the Z axis, so callers must deal with the centre, aim and
// rim handles first.
Vec3 axisVector(int handle)
{
    return handle == LightArmX ? Vec3{1, 0, 0} : handle == LightArmY ? Vec3{0, 1, 0} : Vec3{0, 0, 1};
}

} // namespace

bool Viewport::pickRenderLight(QMouseEvent* event)
{
    const int tool = toolState->tool;
    if ((tool != 0 && tool != 9) || copyState->pastePlacement || previewState->firstPoint || transaction.active)
        return false;
    // With other objects selected and no light, tool 9 leaves the press to the handling of those
    // objects.
    if (tool == 9 && !selection.items.empty() && selectionState->selectedLightId.isEmpty())
        return false;
    const QPointF at = event->position();
    if (auto& drag = selectionState->lightDrag) {
        if (!drag->clickToFinish)
            return false;
        updateLightDrag(at);
        commitLightDrag();
        // The commit has already cleared the drag, so the release belonging to this press is
        // marked to be swallowed.
        inputState->swallowRelease = true;
        return true;
    }
    const LightHandleHit hit = renderLightAt(at);
    if (tool == 9) {
        if (const auto selected = renderLight(selectionState->selectedLightId)) {
            // The selected light can be taken up from anywhere in the view: a press that misses
            // it, or hits another light, moves it by its centre.
            beginLightDrag(*selected, hit.id == selected->id ? hit.handle : int(LightCentre), at, true);
            return true;
        }
    }
    if (!hit.id.isEmpty()) {
        selectRenderLight(hit.id);
        if (const auto light = renderLight(hit.id))
            beginLightDrag(*light, hit.handle, at, false);
        return true;
    }
    // A press beside the lights deselects the light but still returns false, so the same press can
    // go on to pick something else.
    if (tool == 0 && !selectionState->selectedLightId.isEmpty())
        selectRenderLight(QString());
    return false;
}

bool Viewport::lightMouseMove(QMouseEvent* event)
{
    if (selectionState->lightDrag) {
        updateLightDrag(event->position());
        return true;
    }
    // While another interaction owns the mouse, hovering over a light must not take the move away
    // from it.
    if (copyState->pastePlacement || previewState->firstPoint || transaction.active
        || transformState->activeGizmoHandle || dimensionState->dimensionDragging
        || inputState->controlPointDragIndex >= 0 || inputState->lassoActive || inputState->boxSelecting)
        return false;
    const int tool = toolState->tool;
    if (tool != 0 && tool != 9) {
        if (!selectionState->hoveredLightId.isEmpty()) {
            selectionState->hoveredLightId.clear();
            update();
        }
        return false;
    }
    const QString hovered = renderLightAt(event->position()).id;
    if (hovered != selectionState->hoveredLightId) {
        selectionState->hoveredLightId = hovered;
        update();
    }
    if (hovered.isEmpty())
        return false;
    // Clears the model pick so that the light under the cursor is the one hover target.
    inputState->hoverPick = ViewportPick{};
    return true;
}

bool Viewport::releaseLightPress(QMouseEvent* event)
{
    auto& drag = selectionState->lightDrag;
    if (!drag)
        return false;
    // In the two-click form this release ends the starting click, so the drag stays alive until
    // the next press.
    if (drag->clickToFinish)
        return true;
    const QPointF at = event->position();
    // The distance is the sum of both offsets: 2 across and 1 down gives 3 and counts as a click,
    // 2 and 2 gives 4 and commits.
    if (std::abs(at.x() - drag->pressPoint.x()) + std::abs(at.y() - drag->pressPoint.y()) > 3.0) {
        updateLightDrag(at);
        commitLightDrag();
    } else {
        drag.reset(); // a plain click only selects
    }
    update();
    return true;
}

// Records what later moves measure against: the light as it was, the document revision, the
// grabbed point and the screen sizes at the press.
void Viewport::beginLightDrag(const RenderLight& light, int handle, const QPointF& press, bool clickToFinish)
{
    updateViewProjection();
    LightDrag drag;
    drag.before = light;
    drag.live = light;
    drag.revision = document->revision();
    drag.handle = handle;
    drag.pressPoint = press;
    drag.clickToFinish = clickToFinish;
    const std::vector<LightHandle> handles = lightHandles(light);
    Vec3 anchor = light.position;
    if (handle == LightAim)
        for (const LightHandle& each : handles)
            if (each.kind == LightAim)
                anchor = each.world;
    // The drag plane passes through the handle's anchor with the press ray as its normal, so it
    // faces the viewer and the cursor maps onto it steadily.
    drag.plane = FaceFrame{anchor, {1, 0, 0}, {0, 1, 0}, pickRay(press).direction};
    drag.grabPoint = pointOnPlane(press, drag.plane).value_or(anchor);
    drag.centreOnScreen = handleScreen(handles, LightCentre);
    if (light.spot && !(light.linearLength > 0.0)) {
        const QPointF rim = handleScreen(handles, LightBeamRim);
        // The floor of 4 keeps the later division by this radius from blowing up when the beam is
        // seen very small.
        drag.beamRadiusOnScreen
            = std::max(4.0, std::hypot(rim.x() - drag.centreOnScreen.x(), rim.y() - drag.centreOnScreen.y()));
    }
    selectionState->lightDrag = drag;
    update();
}

void Viewport::updateLightDrag(const QPointF& cursor)
{
    auto& drag = selectionState->lightDrag;
    if (!drag)
        return;
    if (drag->revision != document->revision()) {
        drag.reset();
        update();
        return;
    }
    const RenderLight& before = drag->before;
    RenderLight& live = drag->live;
    const RenderLight shown = live;
    // Starting again from the stored light keeps offsets from adding up over moves; the last shown
    // state is kept aside for a move that cannot be resolved.
    live = before;
    toolState->toolMessage.clear(); // a refusal stands only for the move that met it
    if (drag->handle == LightBeamRim) {
        const double s = std::hypot(cursor.x() - drag->centreOnScreen.x(), cursor.y() - drag->centreOnScreen.y());
        // The tangent of the half angle grows in step with the cursor's distance from the centre.
        // With a 60 degree beam and a radius of 100, a cursor at 200 gives tan 30 times 2, about
        // 1.155, hence about 98 degrees.
        const double outer = std::clamp(
            degrees(2.0 * std::atan(std::tan(radians(before.outerAngle) / 2.0) * std::max(s, 1.0)
                                    / drag->beamRadiusOnScreen)),
            2.0, 175.0);
        live.outerAngle = outer;
        // The inner angle keeps its share of the outer one, so 30 of 60 becomes about 49 of 98,
        // and it stays at least 0.1 below the outer.
        live.innerAngle = std::min(std::max(before.innerAngle / before.outerAngle * outer, 1.0), outer - 0.1);
        update();
        return;
    }
    const std::optional<Vec3> onPlane = pointOnPlane(cursor, drag->plane);
    const std::optional<SnapResult> snap = snapPoint(cursor, std::nullopt, false);
    if (!snap && !onPlane) {
        update();
        return;
    }
    const Vec3 point = snap ? snap->point : *onPlane;
    if (drag->handle == LightAim) {
        const Vec3 v = point - before.position;
        // An aim point on the light itself has no direction, so the angles stay as they were. An
        // offset of (0, 1, 1) gives azimuth 90 and elevation 45.
        if (length(v) > 1e-7) {
            live.azimuth = degrees(std::atan2(v.y, v.x));
            live.elevation = degrees(std::atan2(v.z, std::hypot(v.x, v.y)));
        }
        update();
        return;
    }
    int handle = drag->handle;
    // An axis lock turns a centre drag into an arm drag; lock 2 becomes LightArmX + 1, which
    // relies on the arm values being consecutive.
    if (handle == LightCentre && snapState->axisLock >= 1 && snapState->axisLock <= 3)
        handle = LightArmX + snapState->axisLock - 1;
    Vec3 offset;
    if (handle == LightCentre) {
        offset = point - drag->grabPoint;
    } else {
        const Vec3 axis = axisVector(handle);
        double along = 0.0;
        if (snap) {
            // Just the part of the snap offset along the axis counts, so the light stays on its
            // line even when the snapped point lies off it.
            along = dot(snap->point - drag->grabPoint, axis);
        } else if (!runToolStep([&] {
                          // Subtracting the press position's own distance stops a jump at the
                          // start: with 2 at the press and 7 now, the light moves 5.
                          along = distanceAlongAxis(cursor, drag->grabPoint, axis)
                              - distanceAlongAxis(drag->pressPoint, drag->grabPoint, axis);
                      })) {
            // Looking along the arm: the light stays where it was for this move.
            live = shown;
            update();
            return;
        }
        offset = axis * along;
    }
    live.position = before.position + offset;
    previewState->dragDistance = length(offset);
    update();
}

void Viewport::commitLightDrag()
{
    auto& held = selectionState->lightDrag;
    if (!held)
        return;
    // The drag is copied out before the reset, since held refers to the state being cleared.
    const LightDrag drag = *held;
    held.reset();
    setCurrentSnap(std::nullopt);
    snapState->axisLock = 0;
    if (drag.revision != document->revision()) {
        update();
        if (messageCallback)
            messageCallback(QStringLiteral("工程已改變；已取消舊燈光預覽，請重新拖動。"));
        return;
    }
    // An unmoved light commits nothing, so no empty undo step appears, and copy mode makes no
    // duplicate on the same spot.
    if (drag.live != drag.before) {
        RenderLight light = drag.live;
        const bool copy = transformState->copyMode;
        if (copy) {
            light.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            light.name += QStringLiteral(" 副本 / Copy");
        }
        document->commit(copy ? QStringLiteral("Copy light") : QStringLiteral("Edit light control"),
                         [&light, copy](ProjectData& project) {
                             // A copy is appended and the original keeps its stored place, as the
                             // drag changed the live copy alone.
                             if (copy) {
                                 project.renderLights.push_back(light);
                                 return;
                             }
                             for (RenderLight& each : project.renderLights)
                                 if (each.id == light.id)
                                     each = light;
                         });
        selectionState->selectedLightId = light.id;
        if (modelEditedCallback)
            modelEditedCallback();
    }
    // Copy mode lasts for one drag; the next one moves the light unless the mode is set again.
    transformState->copyMode = false;
    if (lightSelectionCallback)
        lightSelectionCallback();
    update();
}

} // namespace ruvo
