// Drawing-point inference: the one place every point-placing tool asks where
// the cursor is in 3D, and the drawing plane a press of a drawing tool picks.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_copy_state.h"
#include "viewport/widget/viewport_draw_state.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_snap_state.h"
#include "viewport/widget/viewport_tool_state.h"
#include "viewport/widget/viewport_transform_state.h"

#include "geometry/exact/subshape_lookup.h"
#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/snapping/snap_geometry.h"
#include "viewport/tools/tool_kind.h"

#include <Standard_Failure.hxx>
#include <TopAbs_ShapeEnum.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>

#include <cmath>
#include <exception>
#include <stdexcept>

namespace ruvo {

namespace {

// Turns a cursor position into a 3D point for the tools and chooses the plane they draw on.
// pickDrawingPlane stores a frame in snapState->drawingFaceFrame, which inferPoint then prefers to
// the work plane. inferPoint builds its result in layers, where a later one can override an
// earlier: plane, face under the cursor, snap, inferred world axis, horizontal projection and axis
// lock. It updates the snap state on the way and leaves the final point in
// previewState->currentPoint. Surface drawing has its own routines, and both methods hand over to
// them.
constexpr int toolLine = static_cast<int>(Tool::Line);
constexpr int toolOffset = static_cast<int>(Tool::Offset);
constexpr int toolFillet = static_cast<int>(Tool::Fillet);
constexpr int toolMove = static_cast<int>(Tool::Move);
constexpr int toolTape = static_cast<int>(Tool::TapeMeasure);
constexpr int toolDimension = static_cast<int>(Tool::Dimension);
constexpr int toolPivot = static_cast<int>(Tool::SetPivot);
constexpr int toolCurve = static_cast<int>(Tool::Curve);
constexpr int toolGuide = static_cast<int>(Tool::InfiniteGuide);
constexpr int toolBoard = static_cast<int>(Tool::Board);

Vec3 axisDirection(int axis)
{
    // Axes are numbered 1 to 3 for X, Y and Z. An axisLock of 0 means no lock but would come out
    // here as Z, so callers must test for it first.
    switch (axis) {
    case 1: return {1, 0, 0};
    case 2: return {0, 1, 0};
    default: return {0, 0, 1};
    }
}

QString axisName(int axis) { return axis == 1 ? QStringLiteral("X") : axis == 2 ? QStringLiteral("Y") : QStringLiteral("Z"); }

FaceFrame horizontalFrame(const Vec3& origin)
{
    FaceFrame frame;
    frame.origin = origin;
    return frame; // world X, Y and Z
}

// The face with the 1-based index in the display object's face map.
TopoDS_Face indexedFace(const DisplayObject& object, int index)
{
    return TopoDS::Face(subShape(object.shape, TopAbs_FACE, index));
}

} // namespace

// Returns nothing when no plane, face, snap or axis gives a point. currentPoint then keeps its
// former value, although the current snap has already been cleared.
std::optional<Vec3> Viewport::inferPoint(const QPointF& point, bool faceSnapping)
{
    // Drawing on a surface takes over here while its target face is held.
    if (surfaceDrawingPicked())
        return inferSurfacePoint(point);

    FaceFrame plane = snapState->drawingFaceFrame ? *snapState->drawingFaceFrame : workPlaneFrame();
    const std::optional<Vec3> anchor = previewState->firstPoint;
    bool faceFlag = faceSnapping;

    // A free Move drags on a plane through its first point. Before there is one, the plane goes
    // through the centre of the selection's visible bounds, so a box from 0 to 10 puts it at 5.
    if (toolState->tool == toolMove && drawState->free3dDrawing && !transformState->activeGizmoHandle) {
        if (anchor) {
            plane.origin = *anchor;
        } else if (!selection.items.empty()) {
            try {
                const Bounds box = visibleBounds(selection.selectedIds());
                plane.origin = (box.min + box.max) * 0.5;
            } catch (const std::exception&) {
                // "Select visible geometry": the plane keeps its origin.
            }
        }
        const Vec3 d = viewDirection();
        // For a unit view direction, 0.15 means about 8.6 degrees between the view and the plane.
        // At such angles a small cursor move would travel very far across it.
        if (std::abs(dot(d, plane.normal)) < 0.15) {
            // The view grazes the plane: drag on one facing the camera instead.
            const Vec3 n = d / length(d);
            // x is level and square to n: n = (0, 1, 0) gives x = (-1, 0, 0) and then y = (0, 0,
            // 1). Looking straight up or down, x would be zero, so world X is used.
            Vec3 x{-n.y, n.x, 0.0};
            x = length(x) < 1e-6 ? Vec3{1, 0, 0} : x / length(x);
            plane.normal = n;
            plane.xAxis = x;
            plane.yAxis = cross(n, x);
        }
        // With the start fixed, the face lookup below is skipped and the destination follows the
        // drag plane.
        if (anchor)
            faceFlag = false;
    }

    const bool shift = inputState->heldModifiers & Qt::ShiftModifier;
    // Shift turns face snapping off for Move alone, which is why the key handlers infer the point
    // again when Shift changes.
    const bool useFace = toolState->tool == toolMove ? faceFlag && !shift : faceFlag;
    std::optional<Vec3> result = pointOnPlane(point, plane);

    if (useFace && snapState->snapSettings.enabled(QStringLiteral("On Face"))) {
        try {
            const ViewportPick hit = pick(point, false, false);
            if (!hit.id.isEmpty()) {
                // Set before the frame is looked up, so if that throws, the picked point remains
                // the result.
                result = hit.point;
                if (hit.kind == 1) {
                    const DisplayObject* object = nullptr;
                    for (const DisplayObject& o : sceneRenderer.objects)
                        if (o.id == hit.id) {
                            object = &o;
                            break;
                        }
                    if (!object)
                        throw std::runtime_error("Missing displayed face");
                    FaceFrame frame;
                    if (object->topology && object->topology->faceFrames.contains(hit.index))
                        frame = object->topology->faceFrames.value(hit.index);
                    else
                        frame = planarFaceFrame(indexedFace(*object, hit.index), hit.point);
                    result = pointOnPlane(point, frame);
                    // Only a first point may take over the face's plane. After that, snapping
                    // keeps to the plane chosen at the top.
                    if (!anchor)
                        plane = frame;
                }
            }
        } catch (const Standard_Failure&) {
        } catch (const std::exception&) {
        }
    }

    // Cleared before the snapping steps, so that a snap from the last cursor position can't linger
    // when none is found now.
    setCurrentSnap(std::nullopt);

    bool project = false;
    // A first point, a dimension, a paste and a control point drag do not ask snapPoint to
    // project. In free 3D only Offset and Fillet do; otherwise each tool does, apart from those
    // listed below.
    if (anchor && toolState->tool != toolDimension && !copyState->pastePlacement
        && inputState->controlPointDragIndex < 0) {
        if (drawState->free3dDrawing)
            project = toolState->tool == toolOffset || toolState->tool == toolFillet;
        else
            project
                = !(toolState->tool == toolLine || toolState->tool == toolMove || toolState->tool == toolTape
                    || toolState->tool == toolPivot || toolState->tool == toolCurve || toolState->tool == toolGuide);
    }

    const std::optional<SnapResult> snap = snapPoint(point, plane, project);
    if (snap)
        result = snap->point;

    // Inference may replace only the weak snaps named here; with any other snap it does not run.
    // It also needs the first snap candidate, so cycling with Tab turns it off.
    const bool inferAxes = drawState->free3dDrawing && anchor && snapState->axisLock == 0
        && snapState->snapCandidateIndex == 0 && (toolState->tool == toolLine || toolState->tool == toolGuide)
        && snapState->snapSettings.enabled(QStringLiteral("Axis Inference"))
        && (!snap || snap->label == QStringLiteral("On Face") || snap->label == QStringLiteral("Parallel")
            || snap->label == QStringLiteral("Axis Inference"));
    if (inferAxes) {
        const Vec3 r = pickRay(point).direction;
        // Starts at the pixel limit and drops to each accepted distance, so the nearest axis wins.
        // With a limit of 10 and distances of 5, 3 and 4, X is taken first, then Y, and Z is
        // refused.
        double best = snapState->snapSettings.axisSensitivity;
        for (int axis = 1; axis <= 3; ++axis) {
            if (axis == 3 && drawState->horizontalLineDrawing && toolState->tool == toolLine)
                continue;
            Vec3 a = axisDirection(axis);
            // This is the squared sine of the angle between axis and view ray. Near zero the axis
            // points at the eye and has no usable length on screen.
            if (1.0 - dot(a, r) * dot(a, r) < 1e-6)
                continue;
            const auto clipped = clipLineToFrustum(*anchor, a, cameraState->viewProjectionMatrix, size());
            if (!clipped)
                continue;
            const double s = segmentParameter(point, clipped->screenStart, clipped->screenEnd);
            const Vec3 p = clipped->start
                + (clipped->end - clipped->start) * worldParameter(s, clipped->startW, clipped->endW);
            const QPointF screen = projectToScreen(p);
            const double pixels = std::hypot(screen.x() - point.x(), screen.y() - point.y());
            // The float view matrix leaves noise well above 1e-7 mm on a line across the view:
            // a point within a hundredth of a pixel of the anchor is the anchor itself.
            const QPointF anchorScreen = projectToScreen(*anchor);
            const bool atAnchor = length(p - *anchor) <= 1e-7
                || std::hypot(screen.x() - anchorScreen.x(), screen.y() - anchorScreen.y()) <= 0.01;
            if (pixels < best && !atAnchor) {
                result = p;
                setCurrentSnap(SnapResult{p, QString(), QStringLiteral("Axis Inference · ") + axisName(axis),
                                          std::nullopt, {}});
                best = pixels;
            }
        }
    }

    if (!result)
        return std::nullopt;
    Vec3 p = *result;

    if (drawState->horizontalLineDrawing && toolState->tool == toolLine && anchor && snapState->axisLock != 3) {
        // The line keeps its start's height: a snap at height 30 with a start at 10 gives 10, and
        // the snap's real position is kept in currentSnapUnprojected. A lock on axis 3 is exempt,
        // since it asks for a vertical line.
        const double formerZ = p.z;
        p.z = anchor->z;
        if (snapState->snapped && std::abs(formerZ - p.z) > 1e-7) {
            snapState->currentSnapUnprojected = Vec3{p.x, p.y, formerZ};
            snapState->snapLabel += QStringLiteral(" · 水平投影");
        }
        // Without a snap, changing z alone would shift the point away from the cursor, so the ray
        // is met with the level plane through the start instead.
        if (!snap && !snapState->snapped)
            if (const auto level = pointOnPlane(point, horizontalFrame(*anchor)))
                p = *level;
    }

    // The lock comes last so that no other step can pull the point off the axis. With the anchor
    // at the origin and X locked, a snap at (5, 3, 0) has its foot at (5, 0, 0), 3 away, so the
    // snap is dropped and the cursor gives the distance. A snap already on the axis is kept.
    if (anchor && snapState->axisLock != 0) {
        const Vec3 a = axisDirection(snapState->axisLock);
        const Vec3 onAxis = *anchor + a * dot(p - *anchor, a);
        if (snapState->snapped && length(p - onAxis) <= 1e-6) {
            p = onAxis;
        } else {
            p = *anchor + a * distanceAlongAxis(point, *anchor, a);
            snapState->snapped = false;
        }
        snapState->snapLabel = QStringLiteral("Axis constraint");
    }

    previewState->currentPoint = p;
    return p;
}

// Sets the plane for a press. The work plane goes in first, so each early return and each face
// that fails below falls back to it.
void Viewport::pickDrawingPlane(const QPointF& cursor)
{
    snapState->drawingPlaneFace = ViewportPick{};
    snapState->drawingFaceFrame = workPlaneFrame();
    // Drawing on a surface takes over here while it is active.
    if (surfaceDrawingActive()) {
        pickDrawingSurface(cursor);
        return;
    }

    const ViewportPick hit = pick(cursor, false, false);
    if (hit.id.isEmpty())
        return;
    const std::vector<Entity>& objects = document->data().objects;
    const Entity* top = findEntity(objects, contextChild(objects, hit.id, selection.editContext));
    // The entity that stands for the hit in the open edit context is tested, not the hit itself. A
    // group there keeps the work plane, except for the Board tool.
    if (!top || (top->kind == EntityKind::Group && toolState->tool != toolBoard))
        return;
    const DisplayObject* object = nullptr;
    for (const DisplayObject& o : sceneRenderer.objects)
        if (o.id == hit.id) {
            object = &o;
            break;
        }
    if (!object)
        return;
    const Vec3 r = pickRay(cursor).direction;

    auto useFace = [&](int face) {
        // The frame is computed before either field is written, so a failure here can't leave the
        // two out of step.
        const FaceFrame frame = planarFaceFrame(indexedFace(*object, face), hit.point);
        if (toolState->tool == toolLine && std::abs(dot(frame.normal, r)) < 0.01)
            return; // seen edge-on
        snapState->drawingFaceFrame = frame;
        snapState->drawingPlaneFace = ViewportPick{hit.id, 1, face, frame.origin, hit.distance};
    };

    if (hit.kind == 2 && object->topology) {
        // An edge can border several faces, and the one facing the view most squarely wins: of 0.3
        // and 0.8, the second. The start value rejects faces seen exactly edge-on, and if none
        // qualifies chosen stays 0.
        int chosen = 0;
        double facing = 1e-8;
        const DisplayTopology& topology = *object->topology;
        for (auto it = topology.faceEdges.cbegin(); it != topology.faceEdges.cend(); ++it) {
            bool hasEdge = false;
            // faceEdges holds positions in the mesh's edge ranges, not edge indices. Each position
            // is checked against the range count and translated before it is compared with the
            // hit.
            for (const std::int32_t position : *it)
                if (position >= 0 && static_cast<std::size_t>(position) < object->mesh.edgeRanges.size()
                    && object->mesh.edgeRanges[static_cast<std::size_t>(position)].index == hit.index)
                    hasEdge = true;
            if (!hasEdge)
                continue;
            // The try is inside the loop, so a face that yields no frame is passed over and the
            // others still compete.
            try {
                const FaceFrame frame = planarFaceFrame(indexedFace(*object, it.key()), hit.point);
                const double value = std::abs(dot(frame.normal, r));
                if (value > facing) {
                    facing = value;
                    chosen = it.key();
                }
            } catch (const Standard_Failure&) {
            } catch (const std::exception&) {
            }
        }
        // The same face and point already gave a frame in the loop, unlike the direct face hit
        // below, which has its own try.
        if (chosen > 0)
            useFace(chosen);
        return;
    }
    if (hit.kind == 1) {
        try {
            useFace(hit.index);
        } catch (const Standard_Failure&) {
        } catch (const std::exception&) {
        }
    }
}

} // namespace ruvo
