// Exact snapping: the snap scene of the document's own objects, the held snap,
// Tab cycling through the candidates and the visibility test with its cache.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_display_state.h"
#include "viewport/widget/viewport_drawing_job_state.h"
#include "viewport/widget/viewport_preview_state.h"
#include "viewport/widget/viewport_snap_state.h"
#include "viewport/widget/viewport_tool_state.h"
#include "viewport/widget/viewport_transform_state.h"

#include "model/document/document.h"
#include "model/records/performance_log.h"
#include "model/records/scene_hierarchy.h"
#include "model/records/scoped_timer.h"
#include "viewport/display/display_ray.h"

#include <gp_Dir.hxx>
#include <gp_Lin.hxx>
#include <gp_Pnt.hxx>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace ruvo {

namespace {

// Finds the model point meant by the cursor. exactSnap() gathers candidates from a display scene
// that also holds the drawing job previews, filters them with snapAllowed() and picks one by the
// cycle index. A chosen point snap is held in snapState, which makes it harder to lose at the next
// cursor move. ensureDisplayScene() must run before the held snap is read, because a rebuild of
// the scene drops it. setCurrentSnap() stores a result for display, and pickPoint() falls back to
// an object hit and then the work plane.
double pixelsBetween(const QPointF& a, const QPointF& b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

bool samePoint(const Vec3& a, const Vec3& b) { return length(a - b) <= 1e-7; }

gp_Lin rayLine(const PickRay& ray)
{
    return gp_Lin(gp_Pnt(ray.origin.x, ray.origin.y, ray.origin.z),
                  gp_Dir(ray.direction.x, ray.direction.y, ray.direction.z));
}

} // namespace

struct SnapVisibilityCache {
    QSet<QString> uncached; // infinite guides: always tested afresh
    // Keyed by the point and the section flag without the object id, so candidates of different
    // objects at one point share an answer. The cache lives for one exactSnap() call, during which
    // the view is taken as fixed.
    std::map<std::tuple<double, double, double, bool>, bool> answers;
};

void Viewport::setCurrentSnap(const std::optional<SnapResult>& result)
{
    // Everything is cleared first, so an empty result leaves no old label or guides behind. The
    // current point is left as it was in that case.
    snapState->snapped = result.has_value();
    snapState->currentSnapUnprojected.reset();
    snapState->inferenceGuides.clear();
    snapState->snapLabel.clear();
    snapState->currentSnapObjectId.clear();
    if (!result)
        return;
    previewState->currentPoint = result->point;
    snapState->snapLabel = result->label;
    snapState->currentSnapObjectId = result->objectId;
    snapState->currentSnapUnprojected = result->unprojectedPoint;
    for (const InferenceLine& line : result->guides)
        snapState->inferenceGuides.push_back({line.origin, line.direction, line.axis});
}

void Viewport::ensureDisplayScene()
{
    const auto revision = static_cast<std::int64_t>(document->revision());
    // The scene depends on both the document revision and the edit context, and a change of either
    // leads to a rebuild.
    if (groupEditRevision == revision && displayState->groupEditContext == selection.editContext)
        return;
    snapState->heldSnap.reset();
    // Seeded from the main scene so that unchanged objects are reused.
    groupEditRenderer = sceneRenderer;
    groupEditRenderer.visibility = &document->data().visibility;
    std::vector<Entity> entities = document->data().objects;
    // The previews are added to a local copy, which makes them available for snapping without
    // touching the document.
    for (const DrawingJob& job : drawingJobState->drawingJobs)
        entities.push_back(job.preview);
    groupEditRenderer.rebuild(entities, selection.editContext);
    groupEditRevision = revision;
    displayState->groupEditContext = selection.editContext;
}

PreviewRenderer& Viewport::pickScene()
{
    // Outside a transaction the main scene serves for picking. During one, the scene built from
    // the document is used, the same one exactSnap() searches.
    if (!transaction.active)
        return sceneRenderer;
    ensureDisplayScene();
    return groupEditRenderer;
}

bool Viewport::isOccludedAt(const QPointF& sample, const Vec3& point)
{
    const PickRay ray = pickRay(sample);
    // Stops a zero direction before gp_Dir is built from it, which would throw. Written as a
    // negation so that a NaN length is rejected too.
    if (!(length(ray.direction) > 0.5))
        return false;
    const gp_Lin line = rayLine(ray);
    // The distance to the point along the ray, less a small margin so that the surface the point
    // lies on does not hide it. At a camera distance of 1000 the margin is 0.2, so a point 500
    // away is hidden by hits nearer than 499.8.
    const double limit = dot(point - ray.origin, ray.direction) - 0.0002 * cameraState->cameraDistance;
    // A point at or behind the ray's origin, or within the margin of it, has nothing in front of
    // it to test.
    if (limit <= 0.0)
        return false;
    PreviewRenderer& scene = pickScene();
    for (const std::int32_t index : scene.spatialCandidates(sample, 0.0, cameraState->viewProjectionMatrix, size())) {
        DisplayObject& object = scene.objects[static_cast<std::size_t>(index)];
        if (!object.topology || (object.hidden && toolState->tool != 0))
            continue;
        // On a sectioned object the nearest hit may lie in the part cut away, so the hits are
        // checked one by one for a kept one. Otherwise a single hit within the limit is enough.
        if (isSectioned(object.id)) {
            for (const DisplayRayHit& hit : displayRayHits(*object.topology, line))
                if (hit.distance >= 0.0 && hit.distance < limit && keptBySection(hit.point, object.id))
                    return true;
        } else if (displayRayHitWithin(*object.topology, line, limit)) {
            return true;
        }
    }
    return false;
}

bool Viewport::snapPointVisible(const Vec3& point, const QString& objectId)
{
    const DisplayObject* object = nullptr;
    for (const DisplayObject& o : pickScene().objects)
        if (o.id == objectId) {
            object = &o;
            break;
        }
    return object && isPointVisible(point, *object);
}

bool Viewport::snapAllowed(const SnapResult& candidate, SnapVisibilityCache* cache)
{
    const std::optional<Vec3> anchor = previewState->firstPoint;
    // For tool 33 a candidate needs some offset from the first point along the locked axis. With
    // the axis along z and the first point at z = 5, a candidate at z = 5 gives 0 and is refused.
    if (toolState->tool == 33 && anchor
        && std::fabs(dot(candidate.point - *anchor, lockedAxisDirection())) <= 1e-7)
        return false;
    // The same rule for tool 6 during a transaction, measured along the normal of the drawing
    // face.
    if (toolState->tool == 6 && transaction.active && anchor && snapState->drawingFaceFrame
        && std::fabs(dot(candidate.point - *anchor, snapState->drawingFaceFrame->normal)) <= 1e-7)
        return false;
    // A candidate that belongs to no object has no visibility to check, but it has already had to
    // pass the offset rules above.
    if (candidate.objectId.isEmpty())
        return true;
    const Vec3& p = candidate.measuredPoint();
    if (!cache || cache->uncached.contains(candidate.objectId))
        return snapPointVisible(p, candidate.objectId);
    const auto key = std::make_tuple(p.x, p.y, p.z, isSectioned(candidate.objectId));
    if (const auto it = cache->answers.find(key); it != cache->answers.end()) {
        PerformanceLog& log = PerformanceLog::instance();
        if (log.isEnabled())
            log.add(QStringLiteral("snap_visibility_cache_hits"));
        return it->second;
    }
    const bool visible = snapPointVisible(p, candidate.objectId);
    cache->answers.emplace(key, visible);
    return visible;
}

SnapGrid Viewport::snapGrid() const
{
    return SnapGrid{displayState->grid.spacing,
                    displayState->grid.plane,
                    {displayState->grid.originX, displayState->grid.originY, displayState->grid.originZ}};
}

std::optional<SnapResult> Viewport::exactSnap(const QPointF& cursor, const std::optional<FaceFrame>& workPlaneFrame,
                                              bool projectToPlane)
{
    ScopedTimer timer("snap");
    ensureDisplayScene();
    PreviewRenderer& scene = groupEditRenderer;

    std::optional<SnapResult> faceCandidate;
    const ViewportPick face = pick(cursor, false, false);
    if (!face.id.isEmpty() && face.kind == 1)
        faceCandidate = SnapResult{face.point, face.id, QStringLiteral("On Face"), std::nullopt, {}};

    QStringList excluded;
    // Tool 10 counts as moving only after its first point is set, so the selection itself can
    // supply that point.
    const bool moving = toolState->tool == 9 || toolState->tool == 11
        || (toolState->tool == 10 && previewState->firstPoint) || transformState->activeGizmoHandle.has_value();
    // Objects being moved are left out, together with their descendants, so that they do not snap
    // to themselves. In copy mode they remain available as targets.
    if (transaction.active && !transformState->copyMode && moving) {
        const auto& objects = document->data().objects;
        for (const SelectionItem& item : selection.items)
            if (item.kind == 0 && previewState->operandIds.contains(item.objectId))
                for (const QString& id : descendantIds(objects, item.objectId, true))
                    if (!excluded.contains(id))
                        excluded.append(id);
    }

    SnapSettings settings = snapState->snapSettings;
    // A held snap scales the search radius: a sensitivity of 10 and a release factor of 1.5 search
    // 15 pixels. The reach test further down still uses the unscaled 10, so the extra range serves
    // the held snap alone.
    if (snapState->heldSnap)
        settings.sensitivity *= settings.releaseFactor;

    SnapVisibilityCache cache;
    for (const DisplayObject& object : scene.objects)
        if (object.infiniteGuide)
            cache.uncached.insert(object.id);

    // QRect::right() is left + width - 1, so adding 1 restores the width: 0 to 799 gives 800.
    const QSize widgetSize(rect().right() - rect().left() + 1, rect().bottom() - rect().top() + 1);
    const std::vector<std::int32_t> spatial
        = scene.spatialCandidates(cursor, settings.sensitivity + 3.0, cameraState->viewProjectionMatrix, widgetSize);
    std::vector<SnapResult> candidates = settings.findCandidates(
        cursor, scene.objects, [this](const Vec3& p) { return projectToScreen(p); },
        [this](const QPointF& c, const FaceFrame& f) { return pointOnPlane(c, f); }, workPlaneFrame,
        previewState->firstPoint, faceCandidate, snapGrid(), excluded, spatial, projectToPlane,
        cameraState->viewProjectionMatrix, widgetSize);

    // In display mode 3 the ray's hits on the nearby objects become candidates, not just the
    // picked face, so that cycling can reach faces further back.
    if (displayState->displayMode == 3 && settings.enabled(QStringLiteral("On Face"))) {
        PickRay ray = pickRay(cursor);
        const gp_Lin line = rayLine(ray); // a zero direction throws the kernel's construction error
        struct FaceHit {
            double distance;
            SnapResult result;
        };
        std::vector<FaceHit> hits;
        for (const std::int32_t index : spatial) {
            DisplayObject& object = scene.objects[static_cast<std::size_t>(index)];
            if (!object.topology || object.hidden || excluded.contains(object.id))
                continue;
            for (const DisplayRayHit& hit : displayRayHits(*object.topology, line)) {
                if (!isPointVisible(hit.point, object))
                    continue;
                SnapResult r{hit.point, object.id, QStringLiteral("On Face"), std::nullopt, {}};
                if (projectToPlane && workPlaneFrame) {
                    const Vec3 local = workPlaneFrame->toLocal(hit.point);
                    // Dropping local z puts the point on the work plane: local (2, 3, 5) becomes
                    // (2, 3, 0), and the real hit is kept as unprojectedPoint. Hits already within
                    // 1e-7 of the plane stay unchanged.
                    if (std::fabs(local.z) > 1e-7) {
                        r.point = workPlaneFrame->toWorld({local.x, local.y, 0.0});
                        r.unprojectedPoint = hit.point;
                        r.label += projectedQualifier;
                    }
                }
                hits.push_back({hit.distance, std::move(r)});
            }
        }
        // Nearest first, so stepping through these hits goes from front to back. Hits at equal
        // distance keep the order in which they were found.
        std::stable_sort(hits.begin(), hits.end(),
                         [](const FaceHit& a, const FaceHit& b) { return a.distance < b.distance; });
        for (FaceHit& hit : hits) {
            const bool repeated = std::any_of(candidates.begin(), candidates.end(), [&](const SnapResult& c) {
                return c.label == hit.result.label && samePoint(c.point, hit.result.point);
            });
            if (!repeated)
                candidates.push_back(std::move(hit.result));
        }
    }

    snapState->snapCycle.clear();
    const int cycleIndex = std::max(0, snapState->snapCandidateIndex);
    std::optional<SnapResult> sticky;
    // The held snap counts only while the user is not cycling. It is looked up among the new
    // candidates, so one that has vanished or is no longer allowed is let go.
    if (snapState->heldSnap && cycleIndex == 0) {
        for (const SnapResult& c : candidates) {
            if (c.objectId == snapState->heldSnap->objectId && c.label == snapState->heldSnap->label
                && samePoint(c.point, snapState->heldSnap->point)) {
                if (snapAllowed(c, &cache))
                    sticky = c;
                break;
            }
        }
    }
    auto screenDistance = [&](const SnapResult& c) { return pixelsBetween(projectToScreen(c.measuredPoint()), cursor); };
    for (const SnapResult& c : candidates) {
        // Stops as soon as the wanted entry exists, which saves visibility tests: index 2 needs at
        // most three entries. The candidate count stored below is therefore the number gathered,
        // not the number available.
        if (static_cast<int>(snapState->snapCycle.size()) > cycleIndex)
            break;
        const bool inReach = screenDistance(c) <= snapState->snapSettings.sensitivity;
        const bool stickyTwin = sticky && c.label == sticky->label && samePoint(c.point, sticky->point);
        if (!inReach && !stickyTwin)
            continue;
        const bool repeated
            = std::any_of(snapState->snapCycle.begin(), snapState->snapCycle.end(),
                          [&](const SnapResult& s) { return s.label == c.label && samePoint(s.point, c.point); });
        // The cheap test for repeats comes first, because snapAllowed() may have to cast a ray.
        if (!repeated && snapAllowed(c, &cache))
            snapState->snapCycle.push_back(c);
    }
    if (sticky && cycleIndex == 0) {
        // The held snap gives way to a point snap that is more than 3 pixels nearer. Held at 9
        // pixels, it loses to a rival at 5, since 9 > 8, but stays against one at 7, since 9 is
        // not above 10.
        const bool displaced = !snapState->snapCycle.empty() && snapState->snapCycle.front().isPointKind()
            && screenDistance(*sticky) > screenDistance(snapState->snapCycle.front()) + 3.0;
        if (!displaced)
            snapState->snapCycle = {*sticky};
    }
    // The old hold has served its purpose by now. Clearing it before the early return means that
    // moving away from everything releases it.
    snapState->heldSnap.reset();
    snapState->snapCandidateCount = static_cast<int>(snapState->snapCycle.size());
    if (snapState->snapCycle.empty())
        return std::nullopt;
    // The index wraps around: with three entries, index 3 leads back to the first.
    const SnapResult chosen = snapState->snapCycle[static_cast<std::size_t>(cycleIndex) % snapState->snapCycle.size()];
    // Only point kinds are held, so a face snap does not cling and can slide along with the
    // cursor.
    if (chosen.isPointKind())
        snapState->heldSnap = chosen;
    return chosen;
}

std::optional<Vec3> Viewport::pickPoint(const QPointF& position)
{
    // An exact snap comes first, then the object under the cursor, then the work plane. If
    // snapping is on but finds nothing, the other two still apply.
    if (snapState->snapSettings.active)
        if (const auto snap = exactSnap(position, workPlaneFrame(), false))
            return snap->point;
    const ViewportPick hit = pickObject(position);
    if (!hit.id.isEmpty())
        return hit.point;
    return pointOnPlane(position, workPlaneFrame());
}

} // namespace ruvo
