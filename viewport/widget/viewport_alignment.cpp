// Automatic alignment: points and straight edges the exact snap rested on
// become references whose lines the cursor later lines up with, and the
// combined snap the drawing tools ask for.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_draw_state.h"
#include "viewport/widget/viewport_input_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_snap_state.h"
#include "viewport/widget/viewport_tool_state.h"
#include "viewport/widget/viewport_transform_state.h"

#include "model/document/document.h"
#include "model/records/performance_log.h"
#include "model/records/scene_hierarchy.h"
#include "model/records/scoped_timer.h"
#include "viewport/snapping/snap_geometry.h"

#include <GeomAbs_CurveType.hxx>

#include <algorithm>
#include <cmath>

namespace ruvo {

namespace {

// Each call to snapPoint takes the exact snap first and hands it to autoAlign, which either
// returns a replacement or leaves it standing. autoAlign does two jobs in one pass: it collects
// references from what the exact snap touches, then tests the cursor against the lines of those
// already collected. A new reference waits as pending in snapState and joins the list only when a
// later call finds it has been held long enough, so collecting depends on repeated calls.
// References are checked against the current scene before their lines are used.
constexpr int maxReferences = 4;
// A point starts with three axis lines, so at most five edge directions fit beside them.
constexpr std::size_t maxReferenceLines = 8;
constexpr qint64 acquireMilliseconds = 250;

// For a tool outside this list autoAlign returns before touching the references, so they stay as
// they were.
bool alignmentTool(int tool)
{
    static const int tools[] = {1, 2, 3, 4, 5, 7, 9, 10, 11, 12, 13, 16, 20, 26, 28, 29, 30};
    return std::find(std::begin(tools), std::end(tools), tool) != std::end(tools);
}

// A point kind gives a reference its three axis lines, and it also stops alignment from replacing
// the exact snap.
bool pointKind(const QString& kind)
{
    return kind == QLatin1String("Endpoint") || kind == QLatin1String("Midpoint") || kind == QLatin1String("Center")
        || kind == QLatin1String("Quadrant") || kind == QLatin1String("Intersection")
        || kind == QLatin1String("Guide Point");
}

// An edge kind contributes only the directions of straight edges, without axis lines.
bool edgeKind(const QString& kind) { return kind == QLatin1String("On Edge") || kind == QLatin1String("Guide Line"); }

double pixelsBetween(const QPointF& a, const QPointF& b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

// The result points into the renderer's object list, so use it before that list can change. A
// hidden object counts as missing, which also invalidates references to it.
const DisplayObject* snapSceneObject(Viewport& viewport, const QString& id)
{
    viewport.ensureDisplayScene();
    for (const DisplayObject& object : viewport.groupEditRenderer.objects)
        if (object.id == id && !object.hidden)
            return &object;
    return nullptr;
}

// Finds the place on the line that looks closest to the cursor, moves it onto the plane if there
// is one, and returns nothing when the line is out of view or out of reach.
std::optional<AlignmentLine> makeAlignmentLine(Viewport& viewport, const InferenceLine& line, const QString& objectId,
                                               bool fromReference, const QPointF& cursor,
                                               const std::optional<FaceFrame>& plane)
{
    Vec3 direction = line.direction;
    const auto clipped
        = clipLineToFrustum(line.origin, direction, viewport.cameraState->viewProjectionMatrix, viewport.size());
    // A line running almost straight away from the viewer shrinks to a dot, and a position along
    // it on screen would then mean nothing.
    if (!clipped || pixelsBetween(clipped->screenStart, clipped->screenEnd) < 2.0)
        return std::nullopt;
    // Under perspective, equal steps on screen are not equal steps in space, so the w values at
    // both ends are needed to turn the screen parameter into a world one.
    const double s = segmentParameter(cursor, clipped->screenStart, clipped->screenEnd);
    Vec3 p = clipped->start + (clipped->end - clipped->start) * worldParameter(s, clipped->startW, clipped->endW);
    // With a plane, the point becomes the place where the line crosses it. For the plane z = 0 and
    // a line from (0,0,5) along (0,0,1), the factor is -5 / 1 and the point is (0,0,0). A line
    // parallel to the plane is kept only if it lies in it.
    if (plane) {
        const double facing = dot(plane->normal, direction);
        if (std::abs(facing) > 1e-9)
            p = line.origin + direction * (dot(plane->origin - line.origin, plane->normal) / facing);
        else if (std::abs(dot(line.origin - plane->origin, plane->normal)) > 1e-6)
            return std::nullopt;
    }
    // Measured after the plane step, because the crossing can be far from the cursor even when the
    // line itself passes close by.
    if (pixelsBetween(viewport.projectToScreen(p), cursor) > viewport.snapState->snapSettings.axisSensitivity)
        return std::nullopt;
    return AlignmentLine{InferenceLine{line.origin, direction, line.axis}, objectId, p, fromReference};
}

} // namespace

void Viewport::clearInference()
{
    snapState->inferenceReferences.clear();
    snapState->pendingReference.reset();
    snapState->referenceHoverTimer.invalidate();
    snapState->inferenceGuides.clear();
}

// Switching off also drops references, the held snap and the current snap, so none of them
// outlives the switch.
void Viewport::setSnappingEnabled(bool on)
{
    snapState->snapSettings.active = on;
    if (!on) {
        clearInference();
        snapState->heldSnap.reset();
        setCurrentSnap(std::nullopt);
    }
    update();
}

// A reference stores fixed coordinates, so it holds only while its object is visible and still has
// the geometry key recorded with it.
bool Viewport::isReferenceValid(const InferenceReference& reference)
{
    const DisplayObject* object = snapSceneObject(*this, reference.objectId);
    if (!object || object->geometryKey != reference.geometryKey)
        return false;
    const bool moving
        = (toolState->tool >= 9 && toolState->tool <= 11) || transformState->activeGizmoHandle.has_value();
    // While selected objects are being moved, a reference on one of them or on something beneath
    // it would be a target that travels with the drag. In copy mode this test is skipped.
    if (transaction.active && !transformState->copyMode && moving) {
        const auto& objects = document->data().objects;
        for (const SelectionItem& item : selection.items)
            if (item.kind == 0 && previewState->operandIds.contains(item.objectId)
                && descendantIds(objects, item.objectId, true).contains(reference.objectId))
                return false;
    }
    return true;
}

// Returns the snap that should replace the exact one, or nothing to keep it. Collecting comes
// before the early returns below, so references are still gathered while the exact snap wins.
std::optional<SnapResult> Viewport::autoAlign(const QPointF& cursor, const std::optional<FaceFrame>& workPlane,
                                              bool projectToPlane, const std::optional<SnapResult>& exact)
{
    if (!alignmentTool(toolState->tool))
        return std::nullopt;
    ScopedTimer timer("auto_alignment");
    if (!snapState->snapSettings.enabled(QStringLiteral("Auto Alignment"))) {
        clearInference();
        return std::nullopt;
    }
    std::erase_if(snapState->inferenceReferences, [this](const InferenceReference& r) { return !isReferenceValid(r); });

    if (snapState->pendingReference && !isReferenceValid(*snapState->pendingReference)) {
        snapState->pendingReference.reset();
        snapState->referenceHoverTimer.invalidate();
    }
    // This runs before the current snap is looked at, so a point held long enough is still
    // accepted on the very call in which the cursor has left it.
    if (snapState->pendingReference && snapState->referenceHoverTimer.isValid()
        && snapState->referenceHoverTimer.elapsed() >= acquireMilliseconds) {
        const InferenceReference acquired = *snapState->pendingReference;
        // Holding the same point again moves its reference to the newest place instead of storing
        // it twice.
        std::erase_if(snapState->inferenceReferences, [&](const InferenceReference& r) {
            return r.objectId == acquired.objectId && length(r.point - acquired.point) <= 1e-7;
        });
        snapState->inferenceReferences.push_back(acquired);
        // The oldest reference is at the front, so a fifth one pushes out the first.
        if (snapState->inferenceReferences.size() > static_cast<std::size_t>(maxReferences))
            snapState->inferenceReferences.erase(snapState->inferenceReferences.begin());
        snapState->pendingReference.reset();
        snapState->referenceHoverTimer.invalidate();
    }

    const QString kind = exact ? exact->kind() : QString();
    const bool isPoint = pointKind(kind);
    if (exact && (isPoint || edgeKind(kind)) && !exact->objectId.isEmpty()) {
        if (const DisplayObject* object = snapSceneObject(*this, exact->objectId)) {
            // The unprojected point lies on the object itself, which the edge test below needs; a
            // point projected to the work plane could miss every edge.
            const Vec3 p = exact->unprojectedPoint ? *exact->unprojectedPoint : exact->point;
            // Jitter of up to 3 pixels keeps the timer running. The distance is taken from the
            // point first recorded, so a slow slide along an edge restarts the wait once it
            // exceeds that.
            const bool samePending = snapState->pendingReference
                && snapState->pendingReference->objectId == exact->objectId
                && pixelsBetween(projectToScreen(snapState->pendingReference->point), projectToScreen(p)) <= 3.0;
            if (!samePending) {
                InferenceReference reference{p, exact->objectId, object->geometryKey, {}};
                // The last number is the axis: 1, 2 and 3 for X, Y and Z, while edge directions
                // use 0.
                if (isPoint)
                    reference.lines = {{p, {1, 0, 0}, 1}, {p, {0, 1, 0}, 2}, {p, {0, 0, 1}, 3}};
                if (object->topology) {
                    for (const DisplayEdge& edge : object->topology->displayEdges) {
                        if (reference.lines.size() >= maxReferenceLines)
                            break;
                        if (!edge.straight)
                            continue;
                        const Vec3 along = edge.end - edge.start;
                        const double size = length(along);
                        if (size <= 1e-7)
                            continue;
                        const Vec3 u = along / size;
                        // t is the distance along the edge. On an edge of length 4, a point at its
                        // end gives t = 4 and passes, while one a unit beyond gives 5 and is
                        // skipped. A corner thus picks up the straight edges that meet there.
                        const double t = dot(p - edge.start, u);
                        if (t < -1e-7 || t > size + 1e-7 || length(edge.start + u * t - p) > 1e-6)
                            continue;
                        // The absolute value makes opposite directions count as the same line. At
                        // a point, an edge running along X adds nothing to the X axis line already
                        // present.
                        const bool parallel = std::any_of(reference.lines.begin(), reference.lines.end(),
                                                          [&](const InferenceLine& l) {
                                                              return std::abs(dot(l.direction, u)) > 0.999999999;
                                                          });
                        if (!parallel)
                            reference.lines.push_back({p, u, 0});
                    }
                }
                // A snap on a curved edge may yield no lines, and such a reference would fill a
                // slot without offering anything.
                if (!reference.lines.empty() && isReferenceValid(reference)) {
                    snapState->pendingReference = std::move(reference);
                    snapState->referenceHoverTimer.start();
                }
            }
        }
    } else {
        snapState->pendingReference.reset();
        snapState->referenceHoverTimer.invalidate();
    }

    // A point, or a candidate other than the first, is kept as it is.
    if (snapState->snapCandidateIndex != 0 || isPoint)
        return std::nullopt;
    if (kind == QLatin1String("Perpendicular") || kind == QLatin1String("Tangent"))
        return std::nullopt;
    // With the cursor practically on the edge, the edge snap stays.
    if (exact && edgeKind(kind) && pixelsBetween(projectToScreen(exact->point), cursor) <= 3.0)
        return std::nullopt;
    // A kind without a priority counts as 0, and on a tie alignment may still go ahead.
    if (exact
        && snapState->snapSettings.priorities.value(kind, 0)
            > snapState->snapSettings.priorities.value(QStringLiteral("Auto Alignment"), 0))
        return std::nullopt;

    std::optional<FaceFrame> plane = projectToPlane ? workPlane : std::nullopt;
    // Horizontal drawing replaces the caller's plane with one through the first point. A lock to Z
    // is exempt, since that line has to leave the level.
    if (drawState->horizontalLineDrawing && toolState->tool == 1 && previewState->firstPoint
        && snapState->axisLock != 3) {
        FaceFrame level;
        level.origin = *previewState->firstPoint;
        plane = level;
    }
    // With no lock this falls through to Z, which is harmless because it is read only when a lock
    // is set.
    const Vec3 locked = snapState->axisLock == 2 ? Vec3{0, 1, 0}
        : snapState->axisLock == 1               ? Vec3{1, 0, 0}
                                                 : Vec3{0, 0, 1};

    // Newest references go first. A later candidate must score strictly better, so ties go to the
    // most recent reference.
    std::vector<AlignmentLine> lines;
    for (auto reference = snapState->inferenceReferences.rbegin(); reference != snapState->inferenceReferences.rend();
         ++reference)
        for (const InferenceLine& line : reference->lines)
            if (auto made = makeAlignmentLine(*this, line, reference->objectId, true, cursor, plane))
                lines.push_back(std::move(*made));
    // Checked before the first point's axes are added, because those serve only as partners for a
    // crossing and cannot align anything alone.
    if (lines.empty())
        return std::nullopt;
    if (previewState->firstPoint) {
        for (int axis = 1; axis <= 3; ++axis) {
            if (snapState->axisLock != 0 && snapState->axisLock != axis)
                continue;
            const Vec3 d = axis == 1 ? Vec3{1, 0, 0} : axis == 2 ? Vec3{0, 1, 0} : Vec3{0, 0, 1};
            if (auto made
                = makeAlignmentLine(*this, {*previewState->firstPoint, d, axis}, QString(), false, cursor, plane))
                lines.push_back(std::move(*made));
        }
    }

    std::optional<SnapResult> best;
    double bestScore = 1e100;
    const double sensitivity = snapState->snapSettings.axisSensitivity;
    // Keeps the candidate with the lowest score, which is its pixel distance less the bonus, after
    // checking that it respects the plane and the axis lock.
    auto offer = [&](const Vec3& p, double bonus, const AlignmentLine& a, const AlignmentLine* b) {
        if (plane && std::abs(plane->toLocal(p).z) > 1e-6)
            return;
        if (previewState->firstPoint && snapState->axisLock != 0) {
            // Under a lock the point must already lie on the locked axis through the first point;
            // it is rejected rather than moved there.
            const Vec3 onAxis = *previewState->firstPoint + locked * dot(p - *previewState->firstPoint, locked);
            if (length(p - onAxis) > 1e-6)
                return;
        }
        const double d = pixelsBetween(projectToScreen(p), cursor);
        // Reach is tested on the plain distance, so the bonus helps a crossing win but does not
        // extend how far it can pull.
        if (d > sensitivity || d - bonus >= bestScore)
            return;
        bestScore = d - bonus;
        QString label;
        std::vector<InferenceLine> guides{a.line};
        if (b) {
            label = QStringLiteral("對位交點 / Alignment Intersection");
            guides.push_back(b->line);
        } else if (a.line.axis >= 1 && a.line.axis <= 3) {
            label = QStringLiteral("自動對位 / From Point · %1")
                        .arg(a.line.axis == 1 ? QStringLiteral("X") : a.line.axis == 2 ? QStringLiteral("Y")
                                                                                         : QStringLiteral("Z"));
        } else {
            label = QStringLiteral("邊線延長對位 / Edge Extension");
        }
        best = SnapResult{p, a.objectId, label, std::nullopt, std::move(guides)};
    };
    // With a sensitivity of 12 the bonus is 3, so a crossing 5 pixels away scores 2 and beats a
    // single line at 2.5.
    const double crossingBonus = std::min(sensitivity / 3.0, 3.0);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const AlignmentLine& a = lines[i];
        if (a.fromReference)
            offer(a.nearestPoint, 0.0, a, nullptr);
        for (std::size_t j = i + 1; j < lines.size(); ++j) {
            const AlignmentLine& b = lines[j];
            // Reference lines come first in the list, so in an accepted pair a is from a reference
            // and its object id goes into the result.
            if (!a.fromReference && !b.fromReference)
                continue;
            const double d = dot(a.line.direction, b.line.direction);
            // Directions have unit length, so d is the cosine of the angle between them.
            // Near-parallel lines would make the divisor below almost zero.
            if (1.0 - d * d < 1e-10)
                continue;
            // Closest points of the two lines.
            const Vec3 w = a.line.origin - b.line.origin;
            // For a through (0,0,0) along X and b through (3,4,0) along Y, e = -3, f = -4 and d =
            // 0. That gives s = 3 and t = -4, and both points land on (3,0,0).
            const double e = dot(a.line.direction, w);
            const double f = dot(b.line.direction, w);
            const double denominator = 1.0 - d * d;
            const double s = (d * f - e) / denominator;
            const double t = (f - d * e) / denominator;
            const Vec3 pa = a.line.origin + a.line.direction * s;
            const Vec3 pb = b.line.origin + b.line.direction * t;
            // Lines that appear to cross on screen can pass each other in depth; only a real
            // meeting counts.
            if (length(pa - pb) > 1e-6)
                continue;
            offer(pa, crossingBonus, a, &b);
        }
    }

    PerformanceLog& log = PerformanceLog::instance();
    if (log.isEnabled()) {
        log.add(QStringLiteral("alignment_references"), static_cast<double>(snapState->inferenceReferences.size()));
        log.add(QStringLiteral("alignment_candidates"), static_cast<double>(lines.size()));
    }
    return best;
}

// Whatever is returned is also stored as the current snap, including an empty result, so the two
// stay in step.
std::optional<SnapResult> Viewport::snapPoint(const QPointF& cursor, const std::optional<FaceFrame>& workPlaneFrame,
                                              bool projectToPlane)
{
    if (toolState->tool == 9 && (inputState->heldModifiers & Qt::ShiftModifier)) {
        // Shift moves freely.
        snapState->heldSnap.reset();
        // The candidates for cycling are dropped as well, so none remain from before the free
        // move.
        snapState->snapCycle.clear();
        snapState->snapCandidateCount = 0;
        setCurrentSnap(std::nullopt);
        return std::nullopt;
    }
    std::optional<SnapResult> result = exactSnap(cursor, workPlaneFrame, projectToPlane);
    // Alignment needs the exact result both as a source of new references and as the rival it has
    // to beat, so it must run second.
    if (auto aligned = autoAlign(cursor, workPlaneFrame, projectToPlane, result))
        result = std::move(aligned);
    setCurrentSnap(result);
    return result;
}

} // namespace ruvo
