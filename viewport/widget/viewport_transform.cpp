// Move, Rotate and Scale with the tools or the gumball handles: the presses
// that take the selection and anchor the operation, and the preview. While
// the cursor moves over whole, unlocked objects the display draws them through
// one matrix; everything else, typed values and the commit take the exact edit.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_draw_state.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_overlay_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_snap_state.h"
#include "viewport/widget/viewport_tool_state.h"
#include "viewport/widget/viewport_transform_state.h"

#include "model/document/document.h"
#include "model/document/selection_transforms.h"
#include "model/records/performance_log.h"
#include "model/records/scene_hierarchy.h"
#include "viewport/display/performance_count.h"
#include "viewport/tools/local_edit_batch.h"
#include "viewport/tools/tool_kind.h"

#include <QApplication>

#include <gp_Ax1.hxx>
#include <gp_Mat.hxx>
#include <gp_Trsf.hxx>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ruvo {

namespace {

// Turns presses, handle drags or typed values into one move, rotation or scale of the selection.
// In transformPress the first press opens the transaction through takeSelectedObjects and sets the
// pivot, Rotate takes a second press for its starting direction, and the next press updates the
// preview and commits. buildTransformPreview works out the parameters in one branch per kind, then
// either gives the display a matrix or runs exactTransformEdit on the entities. Points and
// operands are kept between calls in previewState, pivot and copy mode in transformState.
constexpr double kTiny = 1e-7;

enum class TransformKind { Move, Rotate, Scale };

// Every value except 1 and 2 gives Z, including 0 for no lock, so callers test for 0 first.
Vec3 axisVector(int lock)
{
    return lock == 1 ? Vec3{1, 0, 0} : lock == 2 ? Vec3{0, 1, 0} : Vec3{0, 0, 1};
}

// A vector no longer than kTiny comes back unchanged, which avoids a division by zero; the result
// then does not have length 1.
Vec3 unit(const Vec3& v)
{
    const double l = length(v);
    return l > kTiny ? v / l : v;
}

// xAxis is not made perpendicular to the normal here, so callers must pass it that way for yAxis
// to have length 1. Normal Z with xAxis X gives yAxis Y.
FaceFrame planeFrame(const Vec3& origin, const Vec3& xAxis, const Vec3& normal)
{
    FaceFrame frame;
    frame.origin = origin;
    frame.normal = unit(normal);
    frame.xAxis = unit(xAxis);
    frame.yAxis = cross(frame.normal, frame.xAxis);
    return frame;
}

// The signed angle from u to o about the axis, in degrees; multiples of 15 with Shift.
double rotationAngle(const Vec3& u, const Vec3& o, const Vec3& axis)
{
    // The lengths of u and o cancel out when the axis has length 1 and stands perpendicular to
    // both. From (1,0,0) to (0,2,0) about Z gives 90, and about -Z gives -90.
    double angle = std::atan2(dot(cross(u, o), axis), dot(u, o)) * kDegreesPerRadian;
    // With Shift, 52 degrees becomes 45 and 53 becomes 60.
    if (QApplication::keyboardModifiers() & Qt::ShiftModifier)
        angle = std::round(angle / 15.0) * 15.0;
    return angle;
}

} // namespace

// Which press this is follows from firstPoint and secondPoint alone, so clearing them starts the
// sequence again.
void Viewport::transformPress(const QPointF& at)
{
    const bool rotate = toolState->tool == int(ruvo::Tool::Rotate);
    if (!previewState->firstPoint) {
        // With nothing selected, the press first selects what lies under the cursor and then goes
        // on as the first press; over empty space it does nothing.
        if (selection.items.empty()) {
            const ViewportPick under = selectionTarget(pick(at, false, false));
            if (under.id.isEmpty())
                return;
            selectObject(under.id);
        }
        // Asked for before the transaction opens, so a press without a usable point leaves no
        // operation behind.
        const std::optional<Vec3> point = inferPoint(at, !rotate);
        if (!point)
            return;
        previewState->pickFrame = workPlaneFrame();
        // A copy mode that was switched on beforehand stays on; Alt can add it but not remove it.
        const bool keepCopy = transformState->copyMode;
        takeSelectedObjects();
        // takeSelectedObjects has already begun a transaction, so leaving needs the full reset,
        // which cancels it.
        if (previewState->operandIds.isEmpty()) {
            resetToolState();
            return;
        }
        // Alt as the press itself reported it.
        transformState->copyMode = keepCopy || (inputState->heldModifiers & Qt::AltModifier);
        previewState->firstPoint = point;
        previewState->currentPoint = point;
        // Without a custom pivot the centre of the bounds is used: corners (0,0,0) and (100,40,20)
        // give (50,20,10).
        const Bounds box = visibleBounds(previewState->operandIds);
        transformState->transformPivot
            = transformState->customPivot ? *transformState->customPivot : (box.min + box.max) * 0.5;
        // Rotate turns about the pressed point, even when a custom pivot is set.
        if (rotate) {
            transformState->transformPivot = *point;
            previewState->pickFrame->origin = *point;
        }
        inputState->interactionMarker = interactionPointPicked;
        update();
        return;
    }
    if (rotate && !previewState->secondPoint) {
        const std::optional<Vec3> point = inferPoint(at, false);
        // A point on the centre gives no starting direction. It is ignored, and the next press
        // tries again.
        if (!point || length(*point - *previewState->firstPoint) <= kTiny)
            return;
        previewState->secondPoint = point;
        update();
        return;
    }
    // The preview is brought to the press position first, so the commit takes the clicked point
    // and not the last hovered one.
    updatePreview(at, std::nullopt);
    commitPreview();
}

// Computes the parameters and shows them without committing. Some paths return early when no point
// is found, leaving the earlier preview, while others throw with a text for the user. Three typed
// values are a vector for Move and factors for Scale; in other cases only the first typed value
// counts.
void Viewport::buildTransformPreview(const QPointF& cursor, const std::optional<std::vector<double>>& typed)
{
    if (previewState->operandIds.isEmpty())
        throw std::runtime_error("Select objects first");
    const bool hasTyped = typed && !typed->empty();
    const bool three = hasTyped && typed->size() == 3;
    const double first = hasTyped ? typed->front() : 0.0;
    Vec3 t;
    Vec3 s{1.0, 1.0, 1.0};
    double v = 0.0;
    Vec3 a = previewState->pickFrame ? previewState->pickFrame->normal : workPlaneFrame().normal;

    const std::optional<GizmoHandle>& drag = transformState->activeGizmoHandle;
    int handle = -1;
    TransformKind kind = toolState->tool == int(ruvo::Tool::Rotate) ? TransformKind::Rotate
        : toolState->tool == int(ruvo::Tool::Scale)                 ? TransformKind::Scale
                                                                    : TransformKind::Move;
    // A dragged handle decides the kind, whatever tool is active. Handle 2 rotates and handles
    // from 3 up scale; of the remaining ones, 0 moves along one axis and the others move in a
    // plane.
    if (drag) {
        handle = int(drag->kind);
        if (handle == int(GizmoHandleKind::pivot))
            return;
        kind = handle == 2 ? TransformKind::Rotate : handle >= 3 ? TransformKind::Scale : TransformKind::Move;
        a = drag->direction;
    }
    const Vec3 pivot = transformState->transformPivot;

    if (kind == TransformKind::Move) {
        if (!drag) {
            if (!three) {
                if (!previewState->firstPoint)
                    return;
                const std::optional<Vec3> point = inferPoint(cursor, true);
                if (!point) {
                    // No point, no move; a typed distance must not commit the one an earlier point showed.
                    if (hasTyped)
                        transaction.previewValid = false;
                    return;
                }
                previewState->currentPoint = point;
                t = *point - *previewState->firstPoint;
                // With a lock only the part along that axis stays: a move of (30,40,0) locked to 1
                // becomes (30,0,0).
                if (snapState->axisLock != 0) {
                    const Vec3 axis = axisVector(snapState->axisLock);
                    t = dot(t, axis) * axis;
                }
            }
        } else if (handle == 0) {
            const Vec3 axis = unit(drag->direction);
            if (hasTyped) {
                t = first * axis;
            } else {
                // Both positions are measured along the same axis, so the move starts at zero
                // wherever the handle was gripped: 130 now and 120 at the press give 10.
                double along = distanceAlongAxis(cursor, pivot, axis)
                    - distanceAlongAxis(transformState->gumballPressPoint, pivot, axis);
                // A snap replaces the cursor distance by its projection on the axis. From (0,0,0)
                // along X, a snap at (30,40,0) gives 30 and the current point (30,0,0). Because
                // the snap lies off that line, it is kept as the inference anchor.
                if (const std::optional<SnapResult> snap = snapPoint(cursor, std::nullopt, false);
                    snap && previewState->firstPoint) {
                    along = dot(snap->point - *previewState->firstPoint, axis);
                    previewState->currentPoint = *previewState->firstPoint + along * axis;
                    snapState->axisSnapped = true;
                    overlayState->hoverText = snap->label;
                    if (length(snap->point - *previewState->currentPoint) > kTiny) {
                        snapState->inferenceAnchor = snap->unprojectedPoint ? *snap->unprojectedPoint : snap->point;
                        overlayState->hoverText += QStringLiteral(" · 沿移動軸");
                    }
                }
                t = along * axis;
            }
        } else {
            // The plane passes through the pivot and is spanned by the two handle directions, so
            // their cross product is its normal.
            const FaceFrame plane = planeFrame(pivot, drag->direction, cross(drag->direction, drag->secondDirection));
            const std::optional<Vec3> q0 = pointOnPlane(transformState->gumballPressPoint, plane);
            std::optional<Vec3> q1 = pointOnPlane(cursor, plane);
            // Without a hit on the plane for both the press and the cursor there is no move to
            // measure.
            if (!q0 || !q1)
                throw std::runtime_error("Orbit the view to see this movement plane");
            if (!three)
                if (const std::optional<SnapResult> snap = snapPoint(cursor, plane, true))
                    q1 = snap->point;
            t = *q1 - *q0;
        }
        if (three) {
            t = Vec3{(*typed)[0], (*typed)[1], (*typed)[2]};
        } else if (hasTyped && !(drag && handle == 0)) {
            // A typed distance follows the current direction: a move of (3,4,0) with 100 typed
            // becomes (60,80,0). With the cursor still at the start, the last direction is used.
            // The single-axis handle is left out because it has already applied the typed value
            // along its axis.
            const Vec3 direction = length(t) > kTiny ? t / length(t) : transformState->lastMoveDirection;
            t = first * direction;
        }
        // A zero move has no direction, so it leaves the remembered one alone.
        if (length(t) > kTiny)
            transformState->lastMoveDirection = t / length(t);
        previewState->dragDistance = length(t);
        previewState->previewLabel
            = transformState->copyMode ? QStringLiteral("Copy and move") : QStringLiteral("Move");
        transformState->translation = t;
    } else if (kind == TransformKind::Rotate) {
        Vec3 u;
        Vec3 o;
        if (!drag) {
            if (!previewState->firstPoint || !previewState->secondPoint)
                throw std::runtime_error("Choose rotation centre and starting direction");
            transformState->transformPivot = *previewState->firstPoint;
            const Vec3 centre = *previewState->firstPoint;
            const std::optional<Vec3> point = inferPoint(cursor, false);
            if (!point) {
                // No point, no turn; a typed angle must not commit the one an earlier point showed.
                if (hasTyped)
                    transaction.previewValid = false;
                return;
            }
            u = *previewState->secondPoint - centre;
            o = *point - centre;
            // In free 3D the axis is perpendicular to the starting and current directions instead
            // of to the work plane. If the two are parallel and point the same way, the plane
            // normal stays.
            if (drawState->free3dDrawing && !hasTyped) {
                Vec3 n = cross(u, o);
                // At exactly half a turn the cross product vanishes. The plane normal is then used
                // without its part along u: u (1,0,0) and normal (1,0,1) give (0,0,1). If nothing
                // is left of it, the frame's xAxis supplies the second direction.
                if (length(n) <= kTiny && dot(u, o) < 0.0 && length(u) > kTiny) {
                    n = a - (dot(a, u) / dot(u, u)) * u;
                    if (length(n) <= kTiny)
                        n = cross(u, previewState->pickFrame ? previewState->pickFrame->xAxis : workPlaneFrame().xAxis);
                }
                if (length(n) > kTiny) {
                    n = n / length(n);
                    // Keeps the axis on the side of the plane normal, so the angle carries the
                    // sign of the turn. From (1,0,0) to (0,-1,0) with normal Z, the axis -Z is
                    // flipped to Z and the angle is -90.
                    a = dot(n, a) < 0.0 ? -n : n;
                }
            }
        } else {
            const FaceFrame ring = planeFrame(pivot, drag->secondDirection, drag->direction);
            const std::optional<Vec3> q0 = pointOnPlane(transformState->gumballPressPoint, ring);
            std::optional<Vec3> q1 = pointOnPlane(cursor, ring);
            if (!q0 || !q1)
                throw std::runtime_error("Orbit the view to see this rotation plane");
            if (!hasTyped)
                if (const std::optional<SnapResult> snap = snapPoint(cursor, ring, true))
                    q1 = snap->point;
            u = *q0 - pivot;
            o = *q1 - pivot;
        }
        // A typed angle is taken in degrees as it stands; the Shift rounding applies only to
        // angles from the cursor.
        v = hasTyped ? first : rotationAngle(u, o, a);
        previewState->dragDistance = v;
        previewState->previewLabel = QStringLiteral("Rotate");
    } else {
        double f = 1.0;
        if (hasTyped) {
            f = first;
        } else if (!drag) {
            if (!previewState->firstPoint)
                return;
            const std::optional<Vec3> point = inferPoint(cursor, false);
            if (!point)
                return;
            // The ratio of the distances from the pivot: 50 at the first press and 75 now give
            // 1.5. The lower limit avoids a division by zero when the first press was on the
            // pivot.
            f = length(*point - pivot) / std::max(length(*previewState->firstPoint - pivot), kTiny);
        } else if (handle == 3) {
            const Vec3 axis = unit(drag->direction);
            double d = distanceAlongAxis(cursor, pivot, axis);
            if (const std::optional<SnapResult> snap = snapPoint(cursor, std::nullopt, false))
                d = dot(snap->point - pivot, axis);
            const double l = dot(drag->position - pivot, axis);
            // The distance along the axis divided by the handle's own: 30 over 20 gives 1.5. A
            // handle level with the pivot has no usable distance, so a tenth of the camera
            // distance takes its place.
            f = d / (std::abs(l) < kTiny ? 0.1 * cameraPose().distance : l);
        } else {
            const std::optional<SnapResult> snap = snapPoint(cursor, std::nullopt, false);
            if (snap) {
                Vec3 sv = snap->point - pivot;
                Vec3 k = drag->position - pivot;
                // Handle 4 leaves its own axis unscaled, so that component is removed from both
                // vectors before they are compared.
                if (handle == 4) {
                    const Vec3 n = unit(drag->direction);
                    sv = sv - dot(sv, n) * n;
                    k = k - dot(k, n) * n;
                }
                // The snapped point is projected on the line from pivot to handle: (15,8,0)
                // against a handle at (10,0,0) gives 1.5. A handle on the pivot gives 1.
                f = dot(k, k) > kTiny * kTiny ? dot(sv, k) / dot(k, k) : 1.0;
            } else {
                // Without a snap the same projection is made in screen coordinates. If pivot and
                // handle fall on the same screen point, the factor is 1.
                const QPointF pa = projectToScreen(pivot);
                const QPointF pb = projectToScreen(drag->position);
                const QPointF ab = pb - pa;
                const QPointF ac = cursor - pa;
                const double ab2 = QPointF::dotProduct(ab, ab);
                f = ab2 > 0.0 ? QPointF::dotProduct(ac, ab) / ab2 : 1.0;
            }
        }
        if (hasTyped && !(f > 0.0))
            throw std::runtime_error("Scale factor must be positive");
        // Dragging to or past the pivot would give zero or a negative factor, which would flatten
        // or mirror the object.
        f = std::max(f, 0.001);
        if (three) {
            s = Vec3{(*typed)[0], (*typed)[1], (*typed)[2]};
        } else if (handle == 3) {
            const int axis = std::clamp(int(drag->axis), 0, 2);
            s = Vec3{axis == 0 ? f : 1.0, axis == 1 ? f : 1.0, axis == 2 ? f : 1.0};
        } else {
            s = Vec3{f, f, f};
            // The factor of the handle's own axis goes back to 1: f = 2 with axis 2 gives (2,2,1).
            if (handle == 4) {
                const int axis = std::clamp(int(drag->axis), 0, 2);
                (axis == 0 ? s.x : axis == 1 ? s.y : s.z) = 1.0;
            }
        }
        if (drag && !hasTyped && snapState->axisSnapped && previewState->currentPoint) {
            // Where the handle goes under the scale, as the reference the cursor follows.
            gp_Mat m(s.x, 0, 0, 0, s.y, 0, 0, 0, s.z);
            if (transformState->gumballLocalAxes && previewState->operandIds.size() == 1) {
                const gp_Mat r
                    = worldTransform(transaction.baseEntities, previewState->operandIds.front()).VectorialPart();
                // With local axes the factors apply along the object's own axes: turn into its
                // frame, scale, and turn back. This is done only for a single operand, since
                // several objects share no common frame.
                m = r * m * r.Inverted();
            }
            const gp_XYZ k = m * gp_XYZ(drag->position.x - pivot.x, drag->position.y - pivot.y, drag->position.z - pivot.z);
            const Vec3 reference = pivot + Vec3{k.X(), k.Y(), k.Z()};
            // The snapped point and the scaled handle can differ. The current point then moves to
            // the handle, and the snapped point is kept as the anchor unless one is already set.
            if (length(reference - *previewState->currentPoint) > kTiny) {
                if (!snapState->inferenceAnchor)
                    snapState->inferenceAnchor = previewState->currentPoint;
                previewState->currentPoint = reference;
                overlayState->hoverText += QStringLiteral(" · 縮放參考");
            }
        }
        previewState->dragDistance = f;
        previewState->previewLabel = QStringLiteral("Scale");
    }

    TransformParameters parameters;
    parameters.rotate = kind == TransformKind::Rotate;
    parameters.axis = a;
    parameters.angle = v;
    parameters.translation = t;
    parameters.scale = kind == TransformKind::Scale;
    parameters.factors = s;
    // The local pivot was read before the Rotate tool set transformPivot to its centre, so a
    // rotation must read it again.
    parameters.pivot = kind == TransformKind::Rotate ? transformState->transformPivot : pivot;
    parameters.localAxes = transformState->gumballLocalAxes;

    // Typed values and commits skip the matrix path even for whole objects, so what gets committed
    // comes from the exact edit.
    const bool live = previewState->wholeObjectsOnly && !previewState->committing && !hasTyped;
    if (live) {
        gp_GTrsf shown;
        if (kind == TransformKind::Scale) {
            gp_Mat m(s.x, 0, 0, 0, s.y, 0, 0, 0, s.z);
            if (transformState->gumballLocalAxes && previewState->operandIds.size() == 1) {
                const gp_Mat r
                    = worldTransform(transaction.baseEntities, previewState->operandIds.front()).VectorialPart();
                m = r * m * r.Inverted();
            }
            // The translation c - m * c keeps the pivot in place. With the pivot at x = 10 and
            // factor 2 it is -10, so 10 stays 10 and 15 becomes 20.
            const gp_XYZ c(pivot.x, pivot.y, pivot.z);
            shown.SetVectorialPart(m);
            shown.SetTranslationPart(c - m * c);
            // The edit is empty: the scale appears only in the display matrix, and the entities
            // get it later from the exact edit.
            transaction.preview([](std::vector<Entity>&) {});
        } else {
            const gp_GTrsf rigid = ownerTransform(QString(), parameters, transaction.baseEntities);
            // The conversion holds because only a rotation or translation arrives here; a gp_GTrsf
            // with uneven scaling cannot become a gp_Trsf. The entities are moved along with the
            // display.
            const gp_Trsf move = rigid.Trsf();
            const QList<QString> ids = previewState->operandIds;
            transaction.preview([&](std::vector<Entity>& entities) { transformSelection(entities, ids, move); });
            shown = rigid;
        }
        transformState->transformPreview.active = true;
        transformState->transformPreview.copy = transformState->copyMode;
        transformState->transformPreview.ids = previewState->wholeOperandIds;
        transformState->transformPreview.transform = shown;
        // Records that the display is showing a matrix and the exact edit is still owed.
        previewState->exactPreviewPending = true;
        previewState->previewResultIds = previewState->operandIds;
        previewState->selectHighlightsOnCommit = false;
        addPerformanceCount(kind == TransformKind::Scale ? "affine_scale_preview_frames" : "rigid_preview_frames");
        return;
    }

    // The matrix is switched off before the exact edit, otherwise the objects would be shown with
    // the transform applied twice.
    transformState->transformPreview = TransformPreview();
    bool allEdges = true;
    bool anySubElement = false;
    for (const SelectionItem& item : selection.items) {
        allEdges = allEdges && item.kind == 2;
        anySubElement = anySubElement || item.kind != 0;
    }
    // An object and an item of kind 2 selected together give true for a move but false for a copy,
    // where every item must be of kind 2.
    previewState->selectHighlightsOnCommit
        = selection.items.empty() || (transformState->copyMode ? allEdges : anySubElement);
    previewState->previewHighlights.clear();
    std::vector<DisplayObject> displays;
    transaction.preview(
        [&](std::vector<Entity>& entities) { exactTransformEdit(entities, parameters, hasTyped, displays); });
    for (DisplayObject& display : displays) {
        // The id is copied out first because the display object that holds it is moved away in the
        // same call. An entry already stored under that id is replaced.
        QString id = display.id;
        sceneRenderer.preparedObjects.insert_or_assign(std::move(id), std::move(display));
    }
}

} // namespace ruvo
