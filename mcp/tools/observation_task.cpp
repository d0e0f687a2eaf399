/*
 * Turns a checked observation job into its JSON reply. It takes the job's cached scene or builds
 * one, settles a common scale if asked, then makes a cropped camera frame per view and either
 * renders it to a PNG or casts a ray through one pixel. Both actions share the same frame and crop
 * steps, so a picked pixel meets the geometry that the captured image showed there. A pick meets
 * the display triangles first; for objects that are not meshes, the exact CAD face then refines
 * the hit. The scene goes back to the caller for reuse.
 */
#include "mcp/tools/observation_task.h"

#include "ai/observation/ray_queries.h"
#include "geometry/exact/entity_shape.h"
#include "geometry/exact/subshape_lookup.h"
#include "mcp/observation/observation_camera.h"
#include "mcp/tools/tool_replies.h"
#include "model/document/cad_task.h"
#include "model/records/reply_numbers.h"
#include "model/records/scene_hierarchy.h"

#include <QElapsedTimer>
#include <QJsonArray>

#include <IntCurvesFace_ShapeIntersector.hxx>
#include <Standard_Failure.hxx>
#include <gp_Lin.hxx>

#include <algorithm>
#include <cmath>

namespace ruvo::mcp_observation {

namespace {

using model_observation::Scene;
using model_observation::ViewFrame;

// Null for the modes without a decoding rule, such as Gray; the reply then has no "pixel_encoding"
// member.
const char* pixelEncoding(ObservationImageMode mode)
{
    switch (mode) {
    case ObservationImageMode::Normal:
        return "World-space unit normals. Each RGB channel decodes as (channel / 255) * 2 - 1. Black = background.";
    case ObservationImageMode::Depth:
        // Value 1 decodes to near_mm and 65535 to far_mm, as (65535 - 1) / 65534 = 1, which leaves
        // 0 free for the background.
        return "16-bit PNG. 0 = background. z_mm = near_mm + (value - 1) * (far_mm - near_mm) / 65534.";
    case ObservationImageMode::Silhouette:
        return "White = visible surface; black = background.";
    case ObservationImageMode::ObjectId:
        return "Exact RGB codes in the object palette for visible surfaces. Black = background.";
    default:
        return nullptr;
    }
}

// Transforms `p` as a point, so translation applies; a direction must go through gp_Vec instead,
// which ignores it.
Vec3 placed(const Vec3& p, const gp_Trsf& transform)
{
    gp_Pnt point(p.x, p.y, p.z);
    point.Transform(transform);
    return {point.X(), point.Y(), point.Z()};
}

// The crop window of the full frame, magnified by the crop scale.
void applyCrop(ViewFrame& frame, const ObservationJob& job)
{
    // The full sizes are read first because the lines below overwrite them while the later ones
    // still need them.
    const double fullWidth = frame.width;
    const double fullHeight = frame.height;
    const int cw = job.cropRight - job.cropLeft + 1;
    const int ch = job.cropBottom - job.cropTop + 1;
    const double halfWidth = frame.halfWidth;
    const double halfHeight = frame.halfHeight;
    frame.width = cw * job.cropScale;
    frame.height = ch * job.cropScale;
    frame.halfWidth = halfWidth * cw / fullWidth;
    frame.halfHeight = halfHeight * ch / fullHeight;
    // Moves the window centre, in units of the half extents. With a full width of 480, cropLeft
    // 240 and cw 120, the centre is column 300, so the shift is 2 * 300 / 480 - 1 = 0.25 of the
    // half width. A crop of the full image shifts by 0. The y term has the opposite sign because
    // rows count downwards.
    frame.shiftX += (2.0 * (job.cropLeft + cw / 2.0) / fullWidth - 1.0) * halfWidth;
    frame.shiftY += (1.0 - 2.0 * (job.cropTop + ch / 2.0) / fullHeight) * halfHeight;
}

// Describes a hit that was found: `hit.triangle` must not be negative, since it indexes the scene
// directly. Position comes from the ray, and the normal from the corner normals weighted by the
// barycentric coordinates.
QJsonObject pickHit(const Scene& scene, const ObservationJob& job, const ViewFrame& frame, const Vec3& origin,
                    const Vec3& direction, const RayHit& hit)
{
    const model_observation::SceneTriangle& tri = scene.triangles[static_cast<std::size_t>(hit.triangle)];
    const model_observation::SceneObject& object = scene.objects[static_cast<std::size_t>(tri.object)];
    const bool mesh = object.kind == static_cast<std::int32_t>(EntityKind::Mesh);
    const double w0 = 1.0 - hit.u - hit.v;
    const Vec3 world = origin + direction * hit.t;
    Vec3 normal = tri.normalA * w0 + tri.normalB * hit.u + tri.normalC * hit.v;
    // Corner normals that cancel out give a zero normal instead of a division by zero.
    normal = length(normal) > 1e-15 ? normal / length(normal) : Vec3{};
    QJsonObject result{{"object_id", object.id},
                       {"part", mesh ? "mesh_triangle" : "cad_face"},
                       {"index", tri.face},
                       {"index_base", mesh ? 0 : 1},
                       {"world_mm", toJsonArray(world)},
                       {"local_mm", toJsonArray(placed(world, object.inverseTransform))},
                       {"world_normal", toJsonArray(normal)},
                       {"depth_mm", hit.t},
                       {"location", mesh ? "indexed_mesh_surface" : "cad_display_tessellation"},
                       {"barycentric", QJsonArray{w0, hit.u, hit.v}}};
    if (!mesh)
        addExactFaceHit(result, job, object, frame, origin, direction, hit.t, tri.face);
    return result;
}

} // namespace

// Moves the ray into the object's local space, intersects the exact face there and moves the
// chosen point back to world space. Each early return leaves `hit` without the extra member, so a
// reader must expect it to be absent.
void addExactFaceHit(QJsonObject& hit, const ObservationJob& job, const model_observation::SceneObject& object,
                     const ViewFrame& frame, const Vec3& origin, const Vec3& direction, double t, int face)
{
    try {
        const Entity* entity = findEntity(job.project.objects, object.id);
        if (!entity)
            return;
        const TopoDS_Shape exact = subShape(entityShape(*entity), TopAbs_FACE, face);
        gp_Pnt localOrigin(origin.x, origin.y, origin.z);
        localOrigin.Transform(object.inverseTransform);
        gp_Vec localDirection(direction.x, direction.y, direction.z);
        localDirection.Transform(object.inverseTransform);
        // gp_Dir normalises the direction, so the intersector measures in local lengths, and `s`
        // converts between these and the ray's own `t`. For an object scaled up by 2 and a unit
        // direction, s is 0.5: a depth range of 100 to 1000 becomes 50 to 500, and a local
        // parameter of 200 is depth 400.
        const double s = localDirection.Magnitude();
        // Must come before gp_Dir, which raises an error for a zero vector; the negated test also
        // stops a NaN.
        if (exact.IsNull() || !(s > 0.0))
            return;
        IntCurvesFace_ShapeIntersector intersector;
        intersector.Load(exact, 1e-7);
        intersector.Perform(gp_Lin(localOrigin, gp_Dir(localDirection)), frame.nearDistance * s, frame.farDistance * s);
        if (!intersector.IsDone() || intersector.NbPnt() == 0)
            return;
        // A curved face can meet the ray more than once. The point closest to the displayed depth
        // `t` wins, not the one closest to the viewer. Intersector points count from 1.
        int best = 1;
        for (int i = 2; i <= intersector.NbPnt(); ++i) {
            if (std::abs(intersector.WParameter(i) / s - t) < std::abs(intersector.WParameter(best) / s - t))
                best = i;
        }
        const gp_Pnt point = intersector.Pnt(best);
        const double depth = intersector.WParameter(best) / s;
        const Vec3 local{point.X(), point.Y(), point.Z()};
        hit.insert("cad_exact_hit", QJsonObject{{"local_mm", toJsonArray(local)},
                                                {"world_mm", toJsonArray(placed(local, object.inverseTransform.Inverted()))},
                                                {"surface_uv", QJsonArray{intersector.UParameter(best), intersector.VParameter(best)}},
                                                {"depth_mm", depth},
                                                {"display_deviation_mm", std::abs(depth - t) * length(direction)}});
    } catch (const Standard_Failure&) {
    } catch (const std::runtime_error&) {
        // The displayed hit stands on its own when the exact face cannot be read.
    }
}

// `job.progress` must be set, as it is dereferenced for cancelling, rendering and counting. Throws
// when the images together grow too large for a reply.
std::pair<QJsonObject, std::shared_ptr<const Scene>> runObservation(const ObservationJob& job)
{
    QElapsedTimer timer;
    timer.start();
    std::shared_ptr<const Scene> scene = job.cachedScene;
    if (!scene)
        scene = std::make_shared<const Scene>(model_observation::buildScene(
            job.project, job.objectIds, job.context, job.isolate, job.progress->cancelled, job.sceneOptions));
    // The enum value doubles as the index into the mode names, so both must keep the same order.
    const auto modeIndex = static_cast<qsizetype>(job.mode);
    QJsonObject reply{
        {"project_id", job.project.projectId},
        {"revision", job.revision},
        {"units", "mm"},
        {"observation_id", job.observationId},
        {"request", job.request},
        {"isolated", job.isolate},
        {"mode", job.modeNames.value(modeIndex)},
        {"focus_bounds",
         QJsonObject{{"min_mm", toJsonArray(scene->focusBounds.min)}, {"max_mm", toJsonArray(scene->focusBounds.max)}}},
        {"geometry_ms", timer.elapsed()},
        {"triangle_count", static_cast<qint64>(scene->triangles.size())},
        {"edge_segments_prepared", static_cast<qint64>(scene->edges.size())},
        {"shared_scale", job.sharedScale},
        {"geometry_cache_hit", job.cachedScene != nullptr},
    };
    if (const char* encoding = pixelEncoding(job.mode))
        reply.insert("pixel_encoding", encoding);
    if (job.mode == ObservationImageMode::ObjectId) {
        QJsonArray palette;
        for (std::size_t i = 0; i < scene->objects.size(); ++i) {
            // The position in the scene's object list picks the colour. The code packs red, green
            // and blue from high to low byte: 0x0102FF is listed as [1, 2, 255].
            const std::uint32_t code = objectPaletteColour(static_cast<std::int32_t>(i));
            palette.append(QJsonObject{{"object_id", scene->objects[i].id},
                                       {"rgb", QJsonArray{int(code >> 16), int((code >> 8) & 0xFF), int(code & 0xFF)}}});
        }
        reply.insert("object_palette", palette);
    }

    // With a shared scale every view takes the largest fitted distance and height.
    double distance = job.distance;
    double orthoHeight = job.orthoHeight;
    // Values the job gives are kept, and those left at 0 are fitted. The loop covers all views
    // even for a pick, because leaving some out could change the maximum and move the picked frame
    // away from the captured one.
    if (job.sharedScale && (job.distance == 0.0 || job.orthoHeight == 0.0)) {
        for (const NamedView& view : job.views) {
            const ViewFrame fitted = model_observation::viewFrame(*scene, job.width, job.height, view.yawDeg,
                                                                  view.pitchDeg, view.usePerspective, job.fieldOfView,
                                                                  0, 0, job.target);
            if (job.distance == 0.0)
                distance = std::max(distance, fitted.distance);
            if (!view.usePerspective && job.orthoHeight == 0.0)
                orthoHeight = std::max(orthoHeight, 2.0 * fitted.halfHeight);
        }
    }

    QJsonArray frames;
    QJsonArray images;
    qsizetype imageText = 0;
    for (std::size_t j = 0; j < job.views.size(); ++j) {
        // Skips views instead of shortening the list, so "image_index" is the same number in a
        // capture and a pick.
        if (job.pick && static_cast<int>(j) != job.pickImageIndex)
            continue;
        const NamedView& view = job.views[j];
        ViewFrame frame = model_observation::viewFrame(*scene, job.width, job.height, view.yawDeg, view.pitchDeg,
                                                       view.usePerspective, job.fieldOfView, distance, orthoHeight,
                                                       job.target);
        // Has to precede the ray and the rendering: pick columns and rows count in the cropped,
        // magnified image.
        applyCrop(frame, job);
        QJsonObject description = observationCameraJson(frame);
        if (job.request.contains("crop_px")) {
            description.insert("source_size_px", QJsonArray{job.width, job.height});
            description.insert("crop_px", job.request.value("crop_px"));
            description.insert("crop_scale", job.cropScale);
        }
        description.insert("view", view.name);
        description.insert("image_index", static_cast<int>(j));
        if (job.pick) {
            Vec3 origin;
            Vec3 direction;
            model_observation::pixelRay(frame, job.pickColumn, job.pickRow, origin, direction);
            const RayHit hit = nearestSceneHit(*scene, origin, direction, frame.nearDistance, frame.farDistance);
            // A miss is reported as an explicit null, so "hit" is present in every pick reply.
            reply.insert("hit", hit.triangle < 0 ? QJsonValue(QJsonValue::Null)
                                                 : QJsonValue(pickHit(*scene, job, frame, origin, direction, hit)));
            reply.insert("pixel", QJsonArray{job.pickColumn, job.pickRow});
        } else {
            QElapsedTimer render;
            render.start();
            const QString png = encodeObservationPng(renderObservationImage(*scene, frame, job.mode, *job.progress));
            imageText += png.size();
            // Tested after each image on the running total, so an oversized request stops before
            // further views are rendered.
            if (imageText >= maxObservationImageText)
                throw std::runtime_error(
                    "Observation exceeds the MCP response limit. Reduce the resolution or number of views.");
            images.append(png);
            description.insert("render_ms", render.elapsed());
        }
        job.progress->current.fetch_add(1);
        frames.append(description);
    }
    reply.insert("frames", frames);
    reply.insert("elapsed_ms", timer.elapsed());
    if (!job.pick)
        reply.insert("images_png", images);
    return {reply, scene};
}

} // namespace ruvo::mcp_observation
