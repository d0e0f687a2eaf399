// Guides pulled parallel to a straight edge: started from the selection or a
// Tape-measure press on the edge, dragged with snapping and axis locks, and
// placed by a click, a release or a typed distance.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_guide_state.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_snap_state.h"
#include "viewport/widget/viewport_tool_state.h"

#include "viewport/snapping/snap_geometry.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace ruvo {

namespace {

// Runs one parallel-guide drag through guideState->guideOffset, from the chosen edge to the
// finished guide. offsetPreview checks the edge and stores an anchor, a unit direction and a zero
// offset; trackAxisPoint then rewrites the offset for a cursor position, and offsetGuideDistance
// hands anchor plus offset to addInfiniteGuide. guideOffsetPress joins them: with an offset
// pending it tracks once more and commits, otherwise it may start one from the edge under the
// cursor. Tracking and committing do nothing unless an offset is pending.
const Vec3 worldAxes[3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};

// The point of a clipped line whose projection lies nearest to `q` (perspective-correct).
Vec3 nearestPoint(const ClippedLine& line, const QPointF& q)
{
    // s is a fraction of the screen segment. The two w values turn it into a fraction in space,
    // since equal steps on screen are not equal lengths under perspective.
    const double s = segmentParameter(q, line.screenStart, line.screenEnd);
    return line.start + (line.end - line.start) * worldParameter(s, line.startW, line.endW);
}

double pixelsBetween(const QPointF& a, const QPointF& b)
{
    return QLineF(a, b).length();
}

// The part of `v` across the line direction `d` (unit).
Vec3 across(const Vec3& v, const Vec3& d)
{
    // With v = (3, 4, 0) and d = (1, 0, 0) the dot product is 3 and (0, 4, 0) remains. A d that is
    // not unit length would take away the wrong amount.
    return v - d * dot(v, d);
}

} // namespace

// Starts an offset from the item's edge. Every false return comes before the first write to the
// guide, preview or tool state, so a refused edge leaves them as they were.
bool Viewport::offsetPreview(const SelectionItem& item, std::optional<QPointF> press)
{
    const DisplayObject* object = nullptr;
    for (const DisplayObject& candidate : sceneRenderer.objects)
        if (candidate.id == item.objectId && candidate.topology && !candidate.hidden) {
            object = &candidate;
            break;
        }
    if (!object)
        return false;
    const std::vector<DisplayEdge>& edges = object->topology->displayEdges;
    // Edge indices count from 1, so 0 means no edge was found. An item of kind 0 names no edge, so
    // it counts only when the object has exactly one.
    int index = 0;
    if (item.kind == 0 && edges.size() == 1)
        index = 1;
    else if (item.kind == 2)
        index = item.index;
    if (index < 1 || index > static_cast<int>(edges.size()))
        return false;
    const DisplayEdge& edge = edges[static_cast<std::size_t>(index - 1)];
    const Vec3 along = edge.end - edge.start;
    if (length(along) <= 1e-7 || !edge.straight)
        return false;
    // An infinite guide is stored as a short edge whose ends mean nothing to the user, so the end
    // zone applies to other edges only.
    if (press && !object->infiniteGuide) {
        // A press near an end measures from that end instead.
        const double zone = std::clamp(snapState->snapSettings.sensitivity, 6.0, 12.0);
        if (pixelsBetween(*press, projectToScreen(edge.start)) <= zone
            || pixelsBetween(*press, projectToScreen(edge.end)) <= zone)
            return false;
    }
    const Vec3 u = along / length(along);
    const FaceFrame plane = workPlaneFrame();
    // The side lies in the work plane, across the edge. An edge along the plane's normal, such as
    // a vertical edge over a horizontal plane, gives a zero cross product that cannot be
    // normalised, so the plane's x axis is used instead.
    Vec3 normal = cross(u, plane.normal);
    normal = length(normal) < 1e-6 ? plane.xAxis : normal / length(normal);

    Vec3 anchor = edge.middle;
    Vec3 direction = u;
    const QSize size(width(), height());
    // Only a point and a direction are passed, so the clip knows nothing of the edge's ends and
    // the anchor can fall beyond them.
    if (const std::optional<ClippedLine> line
        = clipLineToFrustum(edge.start, direction, cameraState->viewProjectionMatrix, size)) {
        const QPointF target = press ? *press : QPointF(inputState->cursorPosition);
        const Vec3 nearest = nearestPoint(*line, target);
        // A press takes the nearest point on the line at any distance, while a resting cursor must
        // be within 8 pixels of it. Otherwise the edge's middle stays the anchor, and if that is
        // off screen the line's point nearest the view centre replaces it.
        if (press || pixelsBetween(projectToScreen(nearest), target) <= 8.0) {
            anchor = nearest;
        } else if (!QRect(QPoint(0, 0), size).contains(projectToScreen(edge.middle).toPoint())) {
            anchor = nearestPoint(*line, QPointF(size.width() / 2.0, size.height() / 2.0));
        }
    }

    guideState->guideOffset = GuideOffset{anchor, u, Vec3{}, normal};
    guideState->guideSourceLine = GuideLine{anchor, u};
    snapState->axisTracking = true;
    previewState->currentPoint = anchor;
    previewState->firstPoint = anchor;
    previewState->dragDistance = 0.0;
    toolState->toolStage = 2;
    inputState->inputStateTool = toolState->tool;
    if (toolPromptChanged)
        toolPromptChanged(QStringLiteral("向所需方向拉，點一下或輸入距離 · ↑ 鎖垂直，↓ 解除 · Drag to offset · ↑ locks "
                                         "vertical, ↓ unlocks"));
    update();
    return true;
}

// Recomputes the pending offset for a cursor position. An axis lock comes first, then an inferred
// world axis, then auto-alignment or a snap, and last a plane facing the camera. The anchor never
// moves here, and if nothing gives a point the former offset stays.
void Viewport::trackAxisPoint(const QPointF& position)
{
    if (!guideState->guideOffset)
        return;
    const Vec3 a = guideState->guideOffset->anchor;
    const Vec3 d = guideState->guideOffset->lineDirection;
    Vec3 offset = guideState->guideOffset->offset;
    const Vec3 view = pickRay(position).direction;
    const QSize size(width(), height());

    // Axis inference: the world axis through the anchor nearest the cursor on screen.
    std::optional<Vec3> inferred;
    int inferredAxis = 0;
    const double anchorPixels = pixelsBetween(projectToScreen(a), position);
    // Cycling to another snap candidate or locking an axis turns inference off. So does a cursor
    // within 8 pixels of the anchor, where all three axes pass close by.
    if (snapState->snapCandidateIndex == 0 && snapState->axisLock == 0
        && snapState->snapSettings.enabled(QStringLiteral("Axis Inference")) && anchorPixels >= 8.0) {
        // The tolerance grows with the distance from the anchor: at 40 pixels it is 6, unless
        // axisSensitivity is smaller. Each accepted axis lowers it to its own distance, so the
        // nearest one wins.
        double tolerance = std::min(0.15 * anchorPixels, snapState->snapSettings.axisSensitivity);
        for (int k = 0; k < 3; ++k) {
            Vec3 axis = worldAxes[k];
            // An axis along the edge would only slide the guide along itself, and one along the
            // view ray shrinks to a point on screen.
            if (std::abs(dot(axis, d)) >= 0.9999 || std::abs(dot(axis, view)) >= 0.9999)
                continue;
            const std::optional<ClippedLine> line = clipLineToFrustum(a, axis, cameraState->viewProjectionMatrix, size);
            if (!line || pixelsBetween(line->screenStart, line->screenEnd) < 2.0)
                continue;
            const Vec3 point = nearestPoint(*line, position);
            const double pixels = pixelsBetween(projectToScreen(point), position);
            if (pixels < tolerance) {
                inferred = point;
                inferredAxis = k + 1;
                tolerance = pixels;
            }
        }
    }

    std::optional<SnapResult> snap = exactSnap(position, std::nullopt, true);
    // At the first candidate, weak snaps give way to the axis handling below. Once Tab has raised
    // the index, the chosen snap is kept whatever its kind.
    if (snap && snapState->snapCandidateIndex == 0) {
        const QString kind = snap->kind();
        if (kind == QLatin1String("Axis Inference") || kind == QLatin1String("Parallel")
            || ((snapState->axisLock != 0 || inferredAxis != 0) && kind == QLatin1String("On Face")))
            snap.reset();
    }

    if (snapState->axisLock >= 1 && snapState->axisLock <= 3) {
        const Vec3 axis = worldAxes[snapState->axisLock - 1];
        if (std::abs(dot(axis, d)) < 0.9999) {
            // Only the snap's distance along the axis counts: from an anchor at the origin, X
            // locked and a snap at (5, 3, 0) give (5, 0, 0). Without a snap the cursor gives the
            // distance. Looking straight down the axis the cursor can't, so the former offset's
            // part along it is kept.
            if (snap)
                offset = axis * dot(snap->point - a, axis);
            else if (std::abs(dot(axis, view)) < 0.9999)
                offset = axis * distanceAlongAxis(position, a, axis);
            else
                offset = axis * dot(offset, axis);
        } else {
            // Locked along the edge itself: no offset is possible.
            offset = Vec3{};
            snap.reset();
        }
        // This sets the side for a typed distance while the offset is still zero; a real offset
        // replaces it further down.
        guideState->guideOffset->offsetNormal = axis;
    } else if (inferred) {
        offset = snap ? across(snap->point - a, d) : *inferred - a;
    } else {
        if (const std::optional<SnapResult> aligned = autoAlign(position, std::nullopt, false, snap))
            snap = aligned;
        if (snap) {
            // Dropping the part along the edge does not move the line, so the guide still passes
            // through the snapped point.
            offset = across(snap->point - a, d);
        } else {
            // A plane through the anchor facing the camera, square to a world axis when nearly so.
            Vec3 normal = pickRay(QPointF(size.width() / 2.0, size.height() / 2.0)).direction;
            for (const Vec3& axis : worldAxes) {
                const double c = dot(normal, axis);
                if (std::abs(c) > 0.99999) {
                    normal = c > 0 ? axis : axis * -1.0;
                    break;
                }
            }
            FaceFrame plane;
            plane.origin = a;
            plane.normal = normal;
            if (const std::optional<Vec3> hit = pointOnPlane(position, plane))
                offset = across(*hit - a, d);
        }
    }

    guideState->guideOffset->offset = offset;
    // This is the length of the offset, not the gap between the lines. For an edge at 45 degrees
    // to a locked X axis, an offset of 10 along X leaves the lines about 7.07 apart.
    previewState->dragDistance = length(offset);
    // A zero offset has no direction, so the former side is kept for a typed distance.
    if (previewState->dragDistance > 1e-7)
        guideState->guideOffset->offsetNormal = offset / previewState->dragDistance;
    setCurrentSnap(snap);
    previewState->currentPoint = a + offset;
    // Under a lock the guide may miss the snapped point, so that point is kept as the inference
    // anchor.
    if (snap && snapState->axisLock != 0 && length(a + offset - snap->point) > 1e-7)
        snapState->inferenceAnchor = snap->point;
    const int shownAxis = snapState->axisLock != 0 ? snapState->axisLock : inferredAxis;
    if (!snap && shownAxis != 0)
        snapState->snapLabel = QStringLiteral("軸向 / Axis · %1").arg(QLatin1Char("XYZ"[shownAxis - 1]));
    update();
}

// Places the guide and so ends the drag. A vector with no part across the edge would put the guide
// on the edge itself, so it brings up a prompt and the drag stays pending.
void Viewport::offsetGuideDistance(const Vec3& vector)
{
    if (!guideState->guideOffset)
        return;
    const Vec3 offset = vector; // the caller may pass the pending offset, which the commit drops
    const Vec3 anchor = guideState->guideOffset->anchor;
    const Vec3 direction = guideState->guideOffset->lineDirection;
    if (length(across(offset, direction)) <= 1e-7) {
        if (toolPromptChanged)
            toolPromptChanged(QStringLiteral("請向直線另一側拉，或選另一條偏移軸 · Drag away from the source line or "
                                             "choose another axis"));
        return;
    }
    addInfiniteGuide(anchor + offset, direction);
    // Set after addInfiniteGuide because that call resets the tool state on its way.
    previewState->dragDistance = length(offset);
}

// Returns true when the press has been used and the caller must not pick a point with it. That
// includes a press whose offset was refused as too small.
bool Viewport::guideOffsetPress(const QPointF& at, bool alt)
{
    if (guideState->guideOffset) {
        trackAxisPoint(at);
        offsetGuideDistance(guideState->guideOffset->offset);
        return true;
    }
    // A first point already picked belongs to another measurement, and offsetPreview would
    // overwrite it.
    if (toolState->tool != 12 || !guideState->tapeCreatesGuides || previewState->firstPoint || alt)
        return false;
    const ViewportPick hit = pick(at, true, true);
    if (hit.id.isEmpty() || hit.kind != 2 || !offsetPreview(SelectionItem{hit.id, hit.kind, hit.index}, at))
        return false;
    guideState->parallelGuideDrag = true;
    update();
    return true;
}

} // namespace ruvo
