// Picking: what lies under a widget pixel. Surfaces by ray, edges and guides
// within 8 pixels on the screen, and points on planes built from pick rays.
#include "viewport/widget/viewport.h"
#include "viewport/widget/viewport_camera_state.h"
#include "viewport/widget/viewport_display_state.h"
#include "viewport/widget/viewport_tool_state.h"

#include "model/records/scoped_timer.h"
#include "viewport/display/display_ray.h"
#include "viewport/display/performance_count.h"
#include "viewport/display/polygon_mesh_picker.h"
#include "viewport/snapping/snap_geometry.h"

#include <gp_Dir.hxx>
#include <gp_Lin.hxx>
#include <gp_Pnt.hxx>

#include <QVector3D>
#include <QVector4D>

#include <algorithm>
#include <cmath>

namespace ruvo {

namespace {

// Turns a widget position into a ray, narrows the scene to spatial candidates and tests those
// exactly. pick layers three searches, guides, surfaces and edge segments, and its flags decide
// which answer wins. Surface and edge hits that the section cuts away are dropped. The searches
// read the camera's view-projection matrix and the widget size as they stand, so both must be up
// to date before a call. The plane helpers build on the same rays, which keeps their points in
// line with what is picked.
constexpr double pickPixels = 8.0;

gp_Lin rayLine(const PickRay& ray)
{
    // A zero direction is the kernel's construction failure, passed on to the caller.
    return gp_Lin(gp_Pnt(ray.origin.x, ray.origin.y, ray.origin.z),
                  gp_Dir(ray.direction.x, ray.direction.y, ray.direction.z));
}

// The perspective-correct world parameter of screen parameter s between ends of clip w w1 and w2.
// Unit normal of a mesh triangle; (0, 0, 1) for a degenerate one.
Vec3 triangleNormal(const PolygonMeshPicker& picker, std::int32_t triangle)
{
    // The at() calls throw on a bad index instead of reading past the arrays. Corner order sets
    // the side: (0,0,0), (1,0,0), (0,1,0) give the normal (0,0,1).
    const auto& corners = picker.triangles().at(static_cast<std::size_t>(triangle));
    const std::vector<Vec3>& v = picker.vertices();
    const Vec3 n = cross(v.at(corners[1]) - v.at(corners[0]), v.at(corners[2]) - v.at(corners[0]));
    const double size = length(n);
    return size > 0.0 ? n / size : Vec3{0, 0, 1};
}

} // namespace

// Keeps the nearest hit over the candidates, starting from the default distance of 1e100. An empty
// id in the result means that nothing was hit.
ViewportPick Viewport::pickExactObjects(const QPointF& position, bool includeMeshes)
{
    const PickRay ray = pickRay(position);
    const gp_Lin line = rayLine(ray);
    ViewportPick best;
    PreviewRenderer& scene = pickScene();
    for (const std::int32_t index : scene.spatialCandidates(position, 0.0, cameraState->viewProjectionMatrix, size())) {
        DisplayObject& object = scene.objects[static_cast<std::size_t>(index)];
        // Hidden objects can still be picked while tool is 0.
        if (!object.topology || (object.hidden && toolState->tool != 0))
            continue;
        if (object.topology->meshPicker && !includeMeshes)
            continue;
        addPerformanceCount("exact_pick_objects");
        for (const DisplayRayHit& hit : displayRayHits(*object.topology, line)) {
            // The distance limit shrinks with each accepted hit, and of two equal distances the
            // first found stays. A negative distance lies behind the ray's origin.
            if (hit.distance < 0.0 || hit.distance >= best.distance || !keptBySection(hit.point, object.id))
                continue;
            // A face number above 0 gives kind 1 with that face. Other hits, such as mesh
            // triangles, name only the object, with kind 0 and index 0.
            best = hit.face > 0 ? ViewportPick{object.id, 1, hit.face, hit.point, hit.distance}
                                : ViewportPick{object.id, 0, 0, hit.point, hit.distance};
        }
    }
    return best;
}

ViewportPick Viewport::pickObject(const QPointF& position) { return pickExactObjects(position, false); }

// With takeGuides, a guide within reach is returned at once. Otherwise a surface hit is returned
// unless preferEdges is set, in which case an edge within 8 pixels beats it and the surface is the
// fallback.
ViewportPick Viewport::pick(const QPointF& point, bool preferEdges, bool takeGuides)
{
    ScopedTimer timer("picking");
    const PickRay ray = pickRay(point);
    PreviewRenderer& scene = pickScene();
    const QSize widgetSize = size();
    const std::vector<std::int32_t> candidates
        = scene.spatialCandidates(point, pickPixels, cameraState->viewProjectionMatrix, widgetSize);

    if (takeGuides) {
        ViewportPick guide;
        double best = pickPixels;
        for (const std::int32_t index : candidates) {
            const DisplayObject& object = scene.objects[static_cast<std::size_t>(index)];
            if (!object.infiniteGuide || (object.hidden && toolState->tool != 0) || !object.topology
                || object.topology->displayEdges.empty())
                continue;
            const DisplayEdge& e = object.topology->displayEdges.front();
            Vec3 direction = e.end - e.start;
            // The guide has no ends, so it is cut to the part inside the view volume; only then
            // are there two screen points to measure against.
            const auto clipped = clipLineToFrustum(e.start, direction, cameraState->viewProjectionMatrix, widgetSize);
            if (!clipped)
                continue;
            const double s = segmentParameter(point, clipped->screenStart, clipped->screenEnd);
            // Halfway on the screen is not halfway in the world under perspective: between clip w
            // 1 and 3, s = 0.5 lies a quarter of the way along.
            const double t = worldParameter(s, clipped->startW, clipped->endW);
            const Vec3 p = clipped->start + (clipped->end - clipped->start) * t;
            const QPointF screen = projectToScreen(p);
            const double d = std::hypot(screen.x() - point.x(), screen.y() - point.y());
            if (d < best) {
                best = d;
                guide = ViewportPick{object.id, 2, 1, p, dot(p - ray.origin, ray.direction)};
            }
        }
        // Returned before surfaces are looked at, so a guide behind a solid still wins.
        if (!guide.id.isEmpty())
            return guide;
    }

    // Objects with a mesh picker take part in the surface pick only for these four tools.
    const bool meshTools
        = toolState->tool == 0 || toolState->tool == 9 || toolState->tool == 10 || toolState->tool == 11;
    const ViewportPick surface = pickExactObjects(point, meshTools);
    if (!preferEdges && !surface.id.isEmpty())
        return surface;

    ViewportPick edge;
    double nearest = pickPixels;
    for (const std::int32_t index : candidates) {
        const DisplayObject& object = scene.objects[static_cast<std::size_t>(index)];
        if (object.infiniteGuide || (object.hidden && toolState->tool != 0) || !object.topology
            || object.topology->meshPicker)
            continue;
        const std::vector<MeshVertex>& linePoints = object.mesh.lineVertices;
        for (const MeshRange& range : object.mesh.edgeRanges) {
            // The range is cut to the vertices present, so it cannot read past the buffer.
            // Vertices come in pairs, one pair for each segment, and an odd last one is left out.
            const std::size_t last = std::min<std::size_t>(range.first + range.count, linePoints.size());
            for (std::size_t i = range.first; i + 1 < last; i += 2) {
                const auto& pa = linePoints[i].position;
                const auto& pb = linePoints[i + 1].position;
                const ScreenSegmentFoot foot = nearestOnScreen(cameraState->viewProjectionMatrix, widgetSize, point,
                                                               Vec3{pa[0], pa[1], pa[2]}, Vec3{pb[0], pb[1], pb[2]});
                const double d = foot.pixels;
                // A segment up to half a pixel worse than the nearest stays in play so that depth
                // can decide: with nearest at 3.0, 3.4 goes on and 3.6 is dropped.
                if (d > pickPixels || d > nearest + 0.5)
                    continue;
                const Vec3 p = foot.point;
                const double depth = dot(p - ray.origin, ray.direction);
                if (depth < 0.0 || !keptBySection(p, object.id))
                    continue;
                // Visibility may take five occlusion tests, so it comes after the cheaper
                // rejections. Display mode 3 goes without it.
                if (displayState->displayMode != 3 && !isPointVisible(p, object))
                    continue;
                // Within half a pixel the edge nearer to the eye wins.
                if (!edge.id.isEmpty() && std::abs(d - nearest) <= 0.5 && depth > edge.distance)
                    continue;
                edge = ViewportPick{object.id, 2, range.index, p, depth};
                // The minimum stops the limit from creeping outwards: an edge taken at 3.4 because
                // it is closer to the eye leaves nearest at 3.0.
                nearest = std::min(nearest, d);
            }
        }
    }
    return edge.id.isEmpty() ? surface : edge;
}

// Rejects in order of cost: section, clip volume, widget rectangle, then occlusion.
bool Viewport::isPointVisible(const Vec3& point, const DisplayObject& object)
{
    if (!keptBySection(point, object.id))
        return false;
    const QVector4D clip = cameraState->viewProjectionMatrix
        * QVector4D(QVector3D(static_cast<float>(point.x), static_cast<float>(point.y), static_cast<float>(point.z)),
                    1.0f);
    // Written as a negation so that a NaN w is rejected too. OpenGL's depth volume runs from -w to
    // w.
    if (!(clip.w() > 0.0f) || clip.z() < -clip.w() || clip.z() > clip.w())
        return false;
    const QPointF screen = projectToScreen(point);
    if (!QRectF(0.0, 0.0, width(), height()).contains(screen))
        return false;
    if (displayState->displayMode == 3 || object.infiniteGuide)
        return true;
    // One blocked sample of the five makes the point hidden, and the first one blocked ends the
    // loop.
    for (const QPointF offset : {QPointF(0, 0), QPointF(0.001, 0.001), QPointF(-0.001, 0.001), QPointF(0.001, -0.001),
                                 QPointF(-0.001, -0.001)})
        if (isOccludedAt(screen + offset, point))
            return false;
    return true;
}

// Looks in sceneRenderer itself, where pick goes through pickScene(). Faces and mesh triangles
// compete by distance, but only a mesh triangle is reported.
std::optional<SurfaceHit> Viewport::pickSurfaceHit(const QPointF& position)
{
    const PickRay ray = pickRay(position);
    const gp_Lin line = rayLine(ray);
    const DisplayObject* nearestObject = nullptr;
    DisplayRayHit nearest;
    nearest.distance = 1e12;
    for (const std::int32_t index :
         sceneRenderer.spatialCandidates(position, 0.0, cameraState->viewProjectionMatrix, size())) {
        DisplayObject& object = sceneRenderer.objects[static_cast<std::size_t>(index)];
        if (!object.topology || object.hidden || object.guide || object.infiniteGuide)
            continue;
        for (const DisplayRayHit& hit : displayRayHits(*object.topology, line)) {
            if (hit.distance < 0.0 || hit.distance >= nearest.distance || !keptBySection(hit.point, object.id))
                continue;
            nearest = hit;
            nearestObject = &object;
        }
    }
    // A face in front hides a mesh behind it.
    if (!nearestObject || nearest.face >= 0)
        return std::nullopt;
    // Mesh hits carry the triangle number as its bitwise complement, which keeps them below zero
    // and apart from faces: -1 is triangle 0, -6 is triangle 5.
    const std::int32_t triangle = ~nearest.face;
    return SurfaceHit{nearestObject->id, triangle, nearest.point,
                      triangleNormal(*nearestObject->topology->meshPicker, triangle)};
}

Vec3 Viewport::viewDirection() const { return pickRay(QPointF(width() / 2.0, height() / 2.0)).direction; }

// The plane passes through the anchor and faces along the central view ray, so the returned point
// keeps the anchor's depth in the view.
std::optional<Vec3> Viewport::pointOnScreenPlane(const QPointF& position, const Vec3& anchor) const
{
    FaceFrame plane;
    plane.origin = anchor;
    plane.normal = viewDirection();
    return pointOnPlane(position, plane);
}

std::optional<Viewport::PickPlane> Viewport::screenLinePlane(const QPointF& first, const QPointF& second) const
{
    const PickRay a = pickRay(first);
    const PickRay b = pickRay(second);
    const QVector3D o1(static_cast<float>(a.origin.x), static_cast<float>(a.origin.y), static_cast<float>(a.origin.z));
    const QVector3D o2(static_cast<float>(b.origin.x), static_cast<float>(b.origin.y), static_cast<float>(b.origin.z));
    const QVector3D d1(static_cast<float>(a.direction.x), static_cast<float>(a.direction.y),
                       static_cast<float>(a.direction.z));
    // The plane holds the step between the two ray origins and the first ray's direction. A step
    // of (3,0,0) with direction (0,0,-1) gives (0,3,0), scaled below to (0,1,0).
    QVector3D n = QVector3D::crossProduct(o2 - o1, d1);
    const float size = n.length();
    if (size <= 1e-5f)
        n = QVector3D();
    else if (std::abs(size - 1.0f) > 1e-5f)
        n /= size;
    // By now the normal has length one or zero, so 0.5 tells them apart. Zero means that the
    // origins coincide or the step runs along the ray.
    if (n.lengthSquared() < 0.5f)
        return std::nullopt;
    return PickPlane{a.origin, Vec3{n.x(), n.y(), n.z()}};
}

// Returns a null shape for an unknown id, where displayShape returns a null pointer.
TopoDS_Shape Viewport::displayedShape(const QString& id) const
{
    for (const DisplayObject& object : sceneRenderer.objects)
        if (object.id == id)
            return object.shape;
    return {};
}

} // namespace ruvo
