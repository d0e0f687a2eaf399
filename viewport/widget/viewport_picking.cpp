// The least picking the core needs until snapping and picking land: faces
// under a widget point by ray, vertices and edges near it on the screen, and
// points on faces or on the work plane.
#include "viewport/widget/viewport.h"

#include "model/document/document.h"
#include "model/records/scene_hierarchy.h"
#include "model/records/scoped_timer.h"
#include "viewport/display/display_ray.h"
#include "viewport/widget/screen_projection.h"

#include <gp_Dir.hxx>
#include <gp_Lin.hxx>
#include <gp_Pnt.hxx>

#include <algorithm>
#include <cmath>

namespace ruvo {

namespace {

constexpr double vertexPixels = 8.0;
constexpr double edgePixels = 6.0;

// Screen distance from p to the segment ab and the segment parameter of the nearest point.
double segmentDistance(const QPointF& p, const QPointF& a, const QPointF& b, double& t)
{
    const QPointF d = b - a;
    const double lengthSquared = QPointF::dotProduct(d, d);
    t = lengthSquared > 0.0 ? std::clamp(QPointF::dotProduct(p - a, d) / lengthSquared, 0.0, 1.0) : 0.0;
    const QPointF q = a + t * d - p;
    return std::hypot(q.x(), q.y());
}

struct Candidate {
    ViewportPick pick;
    double pixels = 0.0;
};

} // namespace

std::vector<ViewportPick> Viewport::pickCandidates(const QPointF& point, bool elements, bool guides)
{
    ScopedTimer timer("picking");
    const PickRay ray = pickRay(point);
    if (!(length(ray.direction) > 0.5))
        return {};
    const gp_Lin line(gp_Pnt(ray.origin.x, ray.origin.y, ray.origin.z),
                      gp_Dir(ray.direction.x, ray.direction.y, ray.direction.z));
    const auto candidates = sceneRenderer.spatialCandidates(point, elements ? vertexPixels : 2.0, viewProjectionMatrix,
                                                            size());
    ViewportPick face;
    for (const std::int32_t index : candidates) {
        DisplayObject& object = sceneRenderer.objects[static_cast<std::size_t>(index)];
        if (!object.topology || object.hidden)
            continue;
        for (const DisplayRayHit& hit : displayRayHits(*object.topology, line)) {
            if (hit.distance >= face.distance || (section.enabled && !keptBySection(hit.point, object.id)))
                continue;
            face = ViewportPick{object.id, 1, hit.face > 0 ? hit.face : 0, hit.point, hit.distance};
        }
    }
    std::vector<ViewportPick> result;
    if (elements) {
        // Elements behind the nearest face are hidden by it; their own face's
        // boundary lies on it, within a small depth tolerance.
        const double tolerance = std::max(1.0, 0.002 * cameraDistance);
        auto visible = [&](const DisplayObject& object, const Vec3& p, double& distance) {
            distance = length(p - ray.origin);
            if (clipW(viewProjectionMatrix, p) <= 0.0f)
                return false;
            if (section.enabled && !keptBySection(p, object.id))
                return false;
            return face.id.isEmpty() || distance <= face.distance + tolerance;
        };
        std::vector<Candidate> vertices;
        std::vector<Candidate> edges;
        for (const std::int32_t index : candidates) {
            const DisplayObject& object = sceneRenderer.objects[static_cast<std::size_t>(index)];
            if (!object.topology || object.hidden || ((object.guide || object.infiniteGuide) && !guides))
                continue;
            if (object.infiniteGuide) {
                if (object.topology->displayEdges.empty())
                    continue;
                const DisplayEdge& e = object.topology->displayEdges.front();
                const auto piece = clipLineToFrustum(e.start, e.end - e.start, viewProjectionMatrix, width(), height());
                double t = 0.0;
                if (piece && segmentDistance(point, piece->first, piece->second, t) <= edgePixels)
                    edges.push_back({ViewportPick{object.id, 2, 1, e.start, length(e.start - ray.origin)},
                                     segmentDistance(point, piece->first, piece->second, t)});
                continue;
            }
            const std::vector<Vec3>& points = object.topology->vertexPoints;
            for (std::size_t j = 0; j < points.size(); ++j) {
                const QPointF s = projectToScreen(points[j]);
                const double pixels = std::hypot(s.x() - point.x(), s.y() - point.y());
                double distance = 0.0;
                if (pixels <= vertexPixels && visible(object, points[j], distance))
                    vertices.push_back({ViewportPick{object.id, 3, static_cast<int>(j) + 1, points[j], distance}, pixels});
            }
            const std::vector<MeshVertex>& linePoints = object.mesh.lineVertices;
            for (const MeshRange& range : object.mesh.edgeRanges) {
                Candidate best;
                best.pixels = edgePixels + 1.0;
                for (std::uint64_t i = range.first; i + 1 < range.first + range.count && i + 1 < linePoints.size();
                     i += 2) {
                    const auto& pa = linePoints[i].position;
                    const auto& pb = linePoints[i + 1].position;
                    const Vec3 a{pa[0], pa[1], pa[2]};
                    const Vec3 b{pb[0], pb[1], pb[2]};
                    double t = 0.0;
                    const double pixels = segmentDistance(point, projectToScreen(a), projectToScreen(b), t);
                    if (pixels >= best.pixels)
                        continue;
                    const Vec3 p = a + (b - a) * t;
                    double distance = 0.0;
                    if (visible(object, p, distance))
                        best = {ViewportPick{object.id, 2, range.index, p, distance}, pixels};
                }
                if (best.pixels <= edgePixels)
                    edges.push_back(best);
            }
        }
        auto nearest = [](const Candidate& a, const Candidate& b) { return a.pixels < b.pixels; };
        std::stable_sort(vertices.begin(), vertices.end(), nearest);
        std::stable_sort(edges.begin(), edges.end(), nearest);
        for (const Candidate& c : vertices)
            result.push_back(c.pick);
        for (const Candidate& c : edges)
            result.push_back(c.pick);
    }
    if (!face.id.isEmpty())
        result.push_back(face);
    return result;
}

ViewportPick Viewport::pick(const QPointF& point, bool elements, bool guides)
{
    const std::vector<ViewportPick> candidates = pickCandidates(point, elements, guides);
    return candidates.empty() ? ViewportPick{} : candidates.front();
}

ViewportPick Viewport::pickCycled(const QPoint& point)
{
    const std::vector<ViewportPick> candidates = pickCandidates(QPointF(point), true, true);
    pickCandidateCount = static_cast<int>(candidates.size());
    if (candidates.empty())
        return {};
    const int count = pickCandidateCount;
    return candidates[static_cast<std::size_t>(((pickCycleIndex % count) + count) % count)];
}

std::optional<Vec3> Viewport::inferPoint(const QPointF& point, bool faceSnapping)
{
    // The exact snap first: real geometry, then axis inference and the grid on the work plane.
    if (snapSettings.active) {
        if (const auto snap = snapPoint(point, workPlaneFrame(), false))
            return snap->point;
    } else {
        setCurrentSnap(std::nullopt);
    }
    if (faceSnapping) {
        const ViewportPick hit = pick(point, false, false);
        if (!hit.id.isEmpty())
            return hit.point;
    }
    return pointOnPlane(point, workPlaneFrame());
}

void Viewport::selectAll()
{
    resetToolState();
    const QList<QString> children = visibleChildren(document->data().objects, selection.editContext);
    selectObjects(children);
}

void Viewport::enterGroup(const QString& groupId)
{
    const Entity* group = findEntity(document->data().objects, groupId);
    if (!group || group->kind != EntityKind::Group)
        throw std::runtime_error("Choose a group or component ID to enter.");
    resetToolState();
    if (!findEntity(document->data().objects, groupId))
        throw std::runtime_error("The group changed before entering its edit context.");
    selection.editContext = groupId;
    selection.items.clear();
    clickTimer.invalidate(); // the click that entered must not start a double click
    syncDocument();
    selectionChanged();
    if (messageCallback)
        messageCallback(QStringLiteral("Editing group · Esc exits"));
}

void Viewport::exitGroup()
{
    const Entity* group = findEntity(document->data().objects, selection.editContext);
    selection.editContext = group ? group->parentId : QString();
    selection.items.clear();
    syncDocument();
    selectionChanged();
}

} // namespace ruvo
